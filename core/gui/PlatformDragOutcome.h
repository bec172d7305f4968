#ifndef PLATFORMDRAGOUTCOME_H
#define PLATFORMDRAGOUTCOME_H

#include "qvkavrio_export.h"

#include <QObject>

#include <functional>

// The part of the platform layer that tells how a drag that ended in another
// program came out.
//
// On X11 a drag's loop returns at the button's release with the action the
// target last said it would take, before the target has read the data or
// decided anything: a source that let go of its item then would take the
// item's data with it, and learn nothing of a target that turns the drop
// down. The target's real answer comes later, in its "XdndFinished" message
// (whether it took the drop, and as which action). This class waits for that
// answer. Where the platform gives no such answer the wait never ends, so a
// source keeps what it would otherwise have let go.
//
// GUI thread only; one drag at a time, as the user makes them.
class QVKAVRIO_EXPORT PlatformDragOutcome
{
public:
    // Starts following the drag about to run: call it just before
    // QDrag::exec. Forgets any answer still awaited from an earlier drag.
    static void beginDrag();
    // After QDrag::exec returned a move to a target outside the program:
    // calls `moved` from the event loop once that target has said it took the
    // drop as a move, and never when it refused it, took it otherwise or
    // never answers, when the next drag begins first, or once `context` is
    // gone.
    static void whenMovedAway(QObject* context, std::function<void()> moved);
};

#endif // PLATFORMDRAGOUTCOME_H
