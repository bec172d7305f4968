#ifndef PLATFORMDRAGOUTCOME_H
#define PLATFORMDRAGOUTCOME_H

#include "qvkavrio_export.h"

#include <QPoint>
#include <Qt>

class QDrag;

// Runs the program's drags (the panel's items, the tool box's kinds, the
// browser's rows) and tells how each ended: the action Qt reports, whether
// a widget of this program took the drop, and the release that ended it.
//
// What Qt reports for a drop in another program says nothing of what that
// program did with it: on X11 the drag's loop returns at the release, with
// the action the other window last said it would take, before that window
// has read the data. An item dragged into another program therefore leaves
// only when that program claims the drag's ticket (MoveClaims), never on
// what this returns.
//
// GUI thread only.
class QVKAVRIO_EXPORT PlatformDragOutcome
{
public:
    struct Result
    {
        Qt::DropAction action = Qt::IgnoreAction;
        // A widget of this program took the drop, and has carried it out.
        bool droppedHere = false;
        // Whether the drag ended by its button's release, not by Escape;
        // where, in global coordinates; and whether the keys held then asked
        // for a move (DragReleaseWatch).
        bool released = false;
        QPoint releasedAt;
        bool askedForMove = false;
    };

    // Runs the drag (QDrag::exec with these actions, the drag started with
    // `buttons`). The drag may be gone when this returns.
    static Result exec(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction,
                       Qt::MouseButtons buttons);
};

#endif // PLATFORMDRAGOUTCOME_H
