#include "PlatformDragOutcome.h"

#include "DragReleaseWatch.h"

#include <QDrag>
#include <QPointer>

PlatformDragOutcome::Result PlatformDragOutcome::exec(QDrag* drag, Qt::DropActions supported,
                                                      Qt::DropAction defaultAction, Qt::MouseButtons buttons)
{
    Result result;
    if (!drag)
        return result;
    const QPointer<QDrag> followed(drag);
    // The release, the one watch of the drag's end.
    const DragReleaseWatch end(buttons);
    result.action = drag->exec(supported, defaultAction);
    result.released = end.released();
    result.releasedAt = end.releasedAt();
    result.askedForMove = end.released() && end.askedForMove();
    // A drop in this program names the widget that took it, and has been
    // carried out by now; a drop in another program names none.
    result.droppedHere = followed && followed->target();
    return result;
}
