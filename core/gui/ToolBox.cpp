#include "ToolBox.h"

#include "AbstractTreeItem.h"
#include "DragPayload.h"
#include "DropLanding.h"
#include "GuiItemTemplates.h"
#include "EditRefusals.h"
#include "NestedLoopGuard.h"
#include "PlatformDragOutcome.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "Version.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <QtDebug>

namespace {

const char* const initProperty = "init";
const char* const iconProperty = "icon";

// An item of this program's panel: the dock deletes no other. An item
// dragged from another program's window comes with no source here, and its
// own program would delete it on an accepted move.
bool isOwnItem(const QDropEvent* event)
{
    return event->mimeData()->hasFormat(DragPayload::instanceFormat)
           && qobject_cast<Plugin_GuiItem_Widget*>(event->source());
}

// A move of an item of the panel over the dock is taken: the item goes.
// A copy (Ctrl) would delete nothing, and shows as refused; anything else
// is refused too.
bool takesDrop(const QDropEvent* event)
{
    return isOwnItem(event) && event->proposedAction() == Qt::MoveAction;
}

void takeItemsAsMoves(QDragMoveEvent* event)
{
    if (takesDrop(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace

ToolBox::ToolBox(QWidget* parent)
    : QDockWidget(QStringLiteral("Tool box"), parent)
{
    setObjectName(QStringLiteral("toolBox"));

    auto* content = new QWidget(this);
    setWidget(content);
    auto* contentLayout = new QVBoxLayout(content);
    auto* scrollArea = new QScrollArea(content);
    scrollArea->setWidgetResizable(true);
    contentLayout->addWidget(scrollArea);

    listWidget = new QWidget(this);
    listLayout = new QVBoxLayout(listWidget);
    scrollArea->setWidget(listWidget);

    setMinimumSize(200, 400);
    setAcceptDrops(true);

    // The templates are only read, so the shared set serves; without a
    // keeper it goes back to the plug-ins when this handle ends.
    QList<AbstractTreeItem*> templates;
    const std::shared_ptr<void> sharedTemplates = GuiItemTemplates::shareGuiItemTemplates(templates);
    const Version version = Version::program();
    for (AbstractTreeItem* templateItem : qAsConst(templates)) {
        const QString iconPath = templateItem->getIconPath();
        auto* entry = new QLabel(this);
        entry->setText(QStringLiteral("<img src=%1> %2").arg(iconPath, templateItem->getDisplayName()));
        entry->setProperty(initProperty, QVariant(templateItem->exportToText(version)));
        entry->setProperty(iconProperty, QVariant(iconPath));
        entry->setToolTip(templateItem->getBriefDoc(version));
        listLayout->addWidget(entry);
    }
    // The entries stay together at the top; below them lies the empty part.
    listLayout->addStretch();
}

ToolBox::~ToolBox() = default;

std::unique_ptr<QMimeData> ToolBox::createDragData(const QLabel* entry)
{
    if (!entry)
        return nullptr;
    const QVariant init = entry->property(initProperty);
    if (!init.isValid())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setData(DragPayload::initFormat, DragPayload::templateBytes(init.toString()));
    return data;
}

void ToolBox::mousePressEvent(QMouseEvent* event)
{
    auto* entry = qobject_cast<QLabel*>(childAt(event->pos()));
    std::unique_ptr<QMimeData> data = createDragData(entry);
    if (!data) {
        QDockWidget::mousePressEvent(event);
        return;
    }
    // Kept past the drag, which frees its own.
    const std::unique_ptr<QMimeData> kind = createDragData(entry);
    const Qt::MouseButtons buttons = event->buttons();
    // Qt frees the drag once it has ended.
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->setPixmap(QPixmap(entry->property(iconProperty).toString()));
    // Where the entry was taken, in the entry's own coordinates: the list
    // sits below the title and scrolls, so the dock's point is not it.
    drag->setHotSpot(entry->mapFrom(this, event->pos()));
    PlatformDragOutcome::Result result;
    {
        // The drag's loop goes on running timers, scripts and queued work:
        // project loads wait for its end, and as the loop may still delete
        // this dock, nothing of it is touched after the loop.
        NestedLoopGuard loop;
        // Another program answers the drop of a kind as any other; its answer
        // must not be taken for a moved item's.
        result = PlatformDragOutcome::exec(drag, Qt::CopyAction, Qt::CopyAction, buttons);
    }
    // A replace refused over an item showed as refused and ended with no
    // drop: released there, the log says why. Cancelled or released
    // elsewhere, nothing was asked of the item.
    if (result.action == Qt::IgnoreAction && result.released) {
        const QString refusal = DropLanding::refusedKindAt(kind.get(), buttons, result.releasedAt);
        if (!refusal.isEmpty())
            qCWarning(editRefusals).noquote() << refusal;
    }
}

void ToolBox::dragEnterEvent(QDragEnterEvent* event)
{
    takeItemsAsMoves(event);
}

void ToolBox::dragMoveEvent(QDragMoveEvent* event)
{
    takeItemsAsMoves(event);
}

void ToolBox::dropEvent(QDropEvent* event)
{
    // The dropped item's own drag removes it when the drop ends as a move.
    if (takesDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}
