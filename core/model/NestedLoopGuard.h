#ifndef NESTEDLOOPGUARD_H
#define NESTEDLOOPGUARD_H

#include "qvkavrio_export.h"

#include <functional>

class QObject;

// Marks an event loop that the workbench's own code runs inside another: a
// context menu's, a dialog's or a message box's exec(). Such a loop goes on
// handling queued calls, timers and incoming data, so work that would tear
// down what the loop's caller still holds (opening, creating or closing a
// project) asks isRunning() first and, while it is true, waits through
// afterLoops() until the outermost of these loops has ended and its caller
// has returned to the event loop.
//
// Put one on the stack around each exec(). GUI thread only.
class QVKAVRIO_EXPORT NestedLoopGuard
{
public:
    NestedLoopGuard();
    // The last guard to go hands the waiting work to the event loop.
    ~NestedLoopGuard();
    NestedLoopGuard(const NestedLoopGuard&) = delete;
    NestedLoopGuard& operator=(const NestedLoopGuard&) = delete;

    // True while at least one guarded loop runs.
    static bool isRunning();

    // Calls `work` from the event loop once no guarded loop runs, in the
    // order the calls were made; queued at once when none runs now. Work
    // whose context is deleted before its turn is dropped. Work that finds
    // a guarded loop running again by the time it runs asks again.
    static void afterLoops(QObject* context, std::function<void()> work);
};

#endif // NESTEDLOOPGUARD_H
