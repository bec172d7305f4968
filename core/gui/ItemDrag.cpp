#include "ItemDrag.h"

#include "DragPayload.h"
#include "DragReleaseWatch.h"
#include "DropRules.h"
#include "LogBox.h"
#include "NestedLoopGuard.h"
#include "PlatformDragOutcome.h"
#include "Plugin_GuiItem_Widget.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QtDebug>

namespace {

// A drag edits the panel and leaves none of its controls with the keyboard:
// the press that started it on a control gave that control the focus (Qt
// does so before any filter sees the press), and keys typed after the drop
// would go on into it and write its signal. The control takes the focus
// out silently, as it never learnt of the press: a line edit would
// otherwise finish an edit nobody made.
void takeFocusFromPanelControls(QWidget* window)
{
    QWidget* focused = window ? window->focusWidget() : nullptr;
    if (!focused || !Plugin_GuiItem_Widget::getGuiElementFromWidget(focused))
        return;
    const QSignalBlocker silent(focused);
    focused->clearFocus();
}

} // namespace

std::unique_ptr<QMimeData> ItemDrag::createData(Plugin_GuiItem_Widget* item, const QPoint& offset)
{
    if (!item)
        return nullptr;
    const QString text = item->exportToText(DragPayload::itemVersion());
    if (text.isEmpty())
        return nullptr;
    const QByteArray payload = DragPayload::instanceBytes(item, text, offset, item->busyMoveRefusal());
    auto data = std::make_unique<QMimeData>();
    data->setData(DragPayload::instanceFormat, payload);
    return data;
}

void ItemDrag::run(Plugin_GuiItem_Widget* item, QMouseEvent* event)
{
    const QPoint offset = event && item ? event->pos() - item->pos() : QPoint();
    std::unique_ptr<QMimeData> data = createData(item, offset);
    if (!data)
        return;
    // The drag's loop goes on with timers, scripts and incoming data until
    // the drop, and any of them may delete the item.
    const QPointer<Plugin_GuiItem_Widget> dragged(item);
    // The drag is the item's child, so that drops in this program learn its
    // source; the item outlives it until the drop is over.
    auto* drag = new QDrag(item);
    // Kept past the drag, which frees its own: a refused move says why.
    QMimeData kept;
    kept.setData(DragPayload::instanceFormat, data->data(DragPayload::instanceFormat));
    const Qt::MouseButtons buttons = event ? event->buttons() : QGuiApplication::mouseButtons();
    drag->setMimeData(data.release());
    if (event)
        drag->setHotSpot(offset);
    // Another program reads the item's data only after the drag's loop has
    // returned, and may still turn the drop down: there the item goes once
    // that program has said it took this drop as a move, and stays
    // otherwise.
    PlatformDragOutcome::MoveAway away;
    away.context = item;
    away.name = DropRules::itemName(item);
    away.moved = [item] { item->emitRemoveMe(); };
    // Busy by the time the answer comes, it stays.
    away.refusal = [item] { return item->busyMoveRefusal(); };
    PlatformDragOutcome::Result result;
    DragReleaseWatch end(buttons);
    takeFocusFromPanelControls(item->window());
    {
        NestedLoopGuard loop;
        result = PlatformDragOutcome::exec(drag, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, away);
    }
    if (result.action == Qt::IgnoreAction && dragged && end.released()) {
        const QString refusal = Plugin_GuiItem_Widget::refusedMoveAt(dragged, &kept, buttons, end.releasedAt());
        if (!refusal.isEmpty())
            qCWarning(editRefusals).noquote() << refusal;
    }
    if (result.action != Qt::MoveAction || !result.droppedHere || !dragged)
        return;
    // The press that started the drag is still on its way: Qt follows a
    // right-button press with a context-menu event to the widget under the
    // pointer, the item or one of its own. The item goes once that is over,
    // and not at all when something else deleted it first.
    Plugin_GuiItem_Widget* moved = dragged.data();
    QMetaObject::invokeMethod(
        moved, [moved] { moved->emitRemoveMe(); }, Qt::QueuedConnection);
}
