#include "ItemDrag.h"

#include "DragPayload.h"
#include "DropLanding.h"
#include "DropWording.h"
#include "EditRefusals.h"
#include "MoveClaim.h"
#include "MoveClaims.h"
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

#include <utility>

namespace {

// A drag edits the panel and leaves none of its controls with the keyboard:
// keys typed after the drop would go on into the control and write its
// signal. A control that the press starting the drag gave the focus (Qt
// does so before any filter sees the press) takes it out silently, as it
// never learnt of the press: a line edit would otherwise finish an edit
// nobody made. A control that had the focus before was in use (a line edit
// being typed in): its edit ends as a focus-out ends it, so that it writes
// nothing and shows its signal's value again.
void takeFocusFromPanelControls(QWidget* window, bool pressGaveFocus)
{
    QWidget* focused = window ? window->focusWidget() : nullptr;
    if (!focused || !Plugin_GuiItem_Widget::getGuiElementFromWidget(focused))
        return;
    if (!pressGaveFocus) {
        focused->clearFocus();
        return;
    }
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
    if (!item)
        return;
    // The drag's loop goes on with timers, scripts and incoming data until
    // the drop, and any of them may delete the item.
    const QPointer<Plugin_GuiItem_Widget> dragged(item);
    // First, so that the payload holds what an ended edit set; the
    // focus-out may run what the control does at the end of an edit, and
    // the item is looked at again after it.
    takeFocusFromPanelControls(item->window(), std::exchange(item->dragPressTookFocus, false));
    if (!dragged)
        return;
    const QPoint offset = event ? event->pos() - item->pos() : QPoint();
    std::unique_ptr<QMimeData> data = createData(item, offset);
    if (!data)
        return;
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
    // An item dropped into another program leaves only when that program
    // claims this very drag (MoveClaims): the drag carries its ticket.
    MoveClaims& claims = MoveClaims::instance();
    const QByteArray ticket = claims.open(item);
    if (!ticket.isEmpty())
        drag->mimeData()->setData(MoveClaim::format, MoveClaim::ticketBytes({ticket, claims.serverName()}));
    PlatformDragOutcome::Result result;
    {
        NestedLoopGuard loop;
        result = PlatformDragOutcome::exec(drag, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, buttons);
    }
    MoveClaims::DragEnd end;
    end.droppedHere = result.droppedHere;
    end.released = result.released;
    end.askedForMove = result.askedForMove;
    end.qtAction = result.action;
    claims.dragEnded(ticket, end);
    // A copy leaves the item where it is, busy or not: only a refused move
    // says why it did not move.
    if (result.action == Qt::IgnoreAction && dragged && result.askedForMove) {
        const QString refusal = DropLanding::refusedMoveAt(dragged, &kept, buttons, result.releasedAt);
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
