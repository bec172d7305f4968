/*
 * Builds a form from an item's properties and keeps it reloadable until it is closed.
 * createWidget() makes the container, the state view and the rows, refresh() reloads those same
 * rows, and close() takes everything down; createWidget() and the destructor run close() too. The
 * widget pointers turn null by themselves when a container deletes the widgets, but the rows and
 * the anchor stay until close().
 */
#include "AbstractTreeItem_PropertyEditor.h"

#include "AbstractTreeItem.h"
#include "KavrioProperty.h"
#include "TreeItemWidgetItem.h"

#include <QFormLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Rows are built for the properties the program itself writes.
const Version programVersion = Version::program();
// Room for a few lines of state at a glance.
constexpr int stateViewMinimumHeight = 200;
} // namespace

AbstractTreeItem_PropertyEditor::AbstractTreeItem_PropertyEditor(AbstractTreeItem* owner)
    : owner(owner)
{
}

AbstractTreeItem_PropertyEditor::~AbstractTreeItem_PropertyEditor()
{
    close();
    owner = nullptr;
}

bool AbstractTreeItem_PropertyEditor::isOpen() const
{
    return !widget.isNull();
}

QWidget* AbstractTreeItem_PropertyEditor::getWidget() const
{
    return widget.data();
}

QTextEdit* AbstractTreeItem_PropertyEditor::getStateView() const
{
    return stateView.data();
}

LifeGuard AbstractTreeItem_PropertyEditor::watchOpenEditor()
{
    return openAnchor ? LifeGuard(*openAnchor) : LifeGuard();
}

QWidget* AbstractTreeItem_PropertyEditor::createWidget()
{
    close();
    if (!owner)
        return nullptr;

    auto* editor = new QWidget;
    auto* layout = new QVBoxLayout(editor);
    auto* form = new QWidget(editor);
    auto* formRows = new QFormLayout(form);
    layout->addWidget(form);
    widget = editor;
    formWidget = form;
    formLayout = formRows;
    // close() dropped the former anchor above, so guards on the earlier editor stay dead while new
    // ones follow this editor.
    openAnchor = std::make_unique<LifeGuard::Anchor>();

    owner->resetTreeItem();
    const QString state = owner->getState();
    // The view is made only if there is state at this moment. refresh() updates an existing view
    // but adds none, so state that appears later needs a new createWidget().
    if (!state.isEmpty()) {
        auto* view = new QTextEdit(editor);
        view->setReadOnly(true);
        view->setMinimumHeight(stateViewMinimumHeight);
        view->setHtml(state);
        layout->addWidget(view);
        stateView = view;
    }

    formRows->addRow(owner->getObjectGroup() + QLatin1Char(':'), new QLabel(owner->getObjectType(), form));

    for (KavrioProperty* property : owner->getKavrioProperties()) {
        if (!property->isEnabled() || !property->isValidForVersion(programVersion))
            continue;
        auto* row = new TreeItemWidgetItem(owner, property, form);
        QWidget* field = row->getEditor();
        if (!field) {
            // No row kind for this input type.
            delete row;
            continue;
        }
        rows.append(row);
        const QString doc = property->getDoc();
        if (QLabel* label = row->getLabel()) {
            formRows->addRow(label, field);
            label->setToolTip(doc);
            // A tool tip would cover the text being written.
            if (property->getInputType() != KavrioProperty::InputType_textEdit)
                field->setToolTip(doc);
        } else {
            field->setToolTip(doc);
            // Without a label the field spans both columns of the form.
            formRows->addRow(field);
        }
    }
    return editor;
}

void AbstractTreeItem_PropertyEditor::close()
{
    // Rows first: they may still be tied to widgets a container deleted.
    qDeleteAll(rows);
    rows.clear();
    // The widget lives on until the event loop deletes it, so the pointers are cleared by hand
    // below: isOpen() has to answer false at once.
    if (widget)
        widget->deleteLater();
    widget = nullptr;
    formLayout = nullptr;
    formWidget = nullptr;
    stateView = nullptr;
    openAnchor.reset();
}

void AbstractTreeItem_PropertyEditor::refresh()
{
    if (!widget || !owner)
        return;
    owner->resetTreeItem();
    for (TreeItemWidgetItem* row : rows)
        row->refresh();
    if (stateView)
        stateView->setHtml(owner->getState());
}
