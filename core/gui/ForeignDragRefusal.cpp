#include "ForeignDragRefusal.h"

#include "DragPayload.h"
#include "EditRefusals.h"
#include "PlatformDragPointer.h"
#include "DropLanding.h"
#include "Plugin_GuiItem_Widget.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>
#include <QtDebug>

#include <utility>

void ForeignDragRefusal::note(QWidget* item, const QDropEvent* event, bool refused)
{
    const QMimeData* data = event->mimeData();
    // Read once per drag: the refusal costs nothing at every further step.
    const QString refusal = refused && !event->source() ? DragPayload::refusal(data) : QString();
    const bool signalRow = data && data->hasFormat(DragPayload::signalFormat);
    if (!refused || event->source() || !data || (refusal.isEmpty() && !signalRow)) {
        if (watch)
            watch->kept = Kept();
        return;
    }
    if (!watch) {
        watch = new ForeignDragRefusal(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }
    watch->kept.item = item;
    watch->kept.refusal = refusal;
    // The row as read for the drag, not fetched again: each fetch of
    // another program's data is a transfer through the window system.
    if (refusal.isEmpty()) {
        const DragPayload::Signal row = DragPayload::signalOf(data);
        watch->kept.signalPayload = DragPayload::signalBytes(row.path, row.singleBit, row.hasEnumeration);
    } else {
        watch->kept.signalPayload.clear();
    }
    watch->kept.buttons = event->mouseButtons();
    watch->kept.modifiers = event->keyboardModifiers();
}

bool ForeignDragRefusal::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the kept item may be in the middle of its
    // destruction, and the events that come then are none of these.
    if ((event->type() != QEvent::Drop && event->type() != QEvent::DragLeave) || !watched->isWindowType()
        || !kept.item)
        return false;
    if (event->type() == QEvent::Drop)
        kept = Kept();
    else if (event->type() == QEvent::DragLeave && kept.item->window()->windowHandle() == watched)
        left(std::exchange(kept, Kept()));
    return false;
}

void ForeignDragRefusal::left(const Kept& left)
{
    const PlatformDragPointer::PointerState pointer = PlatformDragPointer::pointerState();
    // Unknown, or still held: Escape, or a move elsewhere.
    if (!pointer.known || left.buttons == Qt::NoButton || (pointer.buttons & left.buttons))
        return;
    QWidget* under = QApplication::widgetAt(pointer.globalPos);
    if (!under || (under != left.item && !left.item->isAncestorOf(under)))
        return;
    QString line = left.refusal;
    if (line.isEmpty()) {
        QMimeData data;
        data.setData(DragPayload::signalFormat, left.signalPayload);
        line = DropLanding::refusedSignalDropAt(&data, left.buttons, left.modifiers, pointer.globalPos);
    }
    if (!line.isEmpty())
        qCWarning(editRefusals).noquote() << line;
}
