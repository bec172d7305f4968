#include "PropertyBox.h"

#include "AbstractTreeItem.h"
#include "AbstractTreeItem_PropertyEditor.h"
#include "KavrioProperty.h"
#include "TreeItemWidgetItem.h"

#include <QScrollArea>
#include <QVBoxLayout>

PropertyBox::PropertyBox(const QString& title, QWidget* parent)
    : QDockWidget(title, parent)
{
    setObjectName(QStringLiteral("__propertyBox"));
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    scrollArea = new QScrollArea(content);
    scrollArea->setWidgetResizable(true);
    // Room for a property's name and its editor side by side, also when
    // the dock first opens empty.
    scrollArea->setMinimumWidth(40 * fontMetrics().averageCharWidth());
    layout->addWidget(scrollArea);
    setWidget(content);
}

PropertyBox::~PropertyBox()
{
    // Nobody follows a box that goes.
    blockSignals(true);
    setItem(nullptr);
    enabled = false;
}

AbstractTreeItem* PropertyBox::currentItem() const
{
    return editorGuard.alive() ? item : nullptr;
}

void PropertyBox::onSetItem(AbstractTreeItem* newItem)
{
    setItem(newItem);
}

void PropertyBox::onUnsetItem(AbstractTreeItem* oldItem)
{
    if (oldItem == currentItem())
        setItem(nullptr);
}

void PropertyBox::onEnable()
{
    enabled = true;
}

void PropertyBox::onDisable()
{
    setItem(nullptr);
    enabled = false;
}

void PropertyBox::setItem(AbstractTreeItem* newItem)
{
    if (!enabled)
        return;

    // The editor closes itself and schedules its widget for deletion; taken
    // out of the scroll area, it leaves the dock empty at once and is not
    // deleted a second time. An editor that closed elsewhere has already
    // scheduled its widget: only the widget is taken then, the item (which
    // may be gone) is not touched.
    QWidget* shownWidget = scrollArea->takeWidget();
    if (AbstractTreeItem* shown = currentItem())
        shown->getPropertyEditor()->close();
    else if (shownWidget)
        shownWidget->deleteLater();
    item = nullptr;
    editorGuard = LifeGuard();

    AbstractTreeItem_PropertyEditor* editor = newItem ? newItem->getPropertyEditor() : nullptr;
    QWidget* editorWidget = editor ? editor->createWidget() : nullptr;
    if (editorWidget) {
        item = newItem;
        editorGuard = editor->watchOpenEditor();
        scrollArea->setWidget(editorWidget);
        for (TreeItemWidgetItem* row : editor->getRows()) {
            if (row->getProperty()->getInputType() == KavrioProperty::InputType_signalSelection)
                connect(row, &TreeItemWidgetItem::sigSelectSignal, this, &PropertyBox::sigSelectSignal,
                        Qt::UniqueConnection);
        }
    }
    // Last: a receiver may move the browser's current row, which asks for
    // an item to be shown in turn.
    emit itemShown(item);
}
