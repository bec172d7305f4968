#ifndef NESTEDLOOPGUARD_H
#define NESTEDLOOPGUARD_H

#include "qvkavrio_export.h"

#include <functional>

class QObject;

// Marks an event loop that the workbench's own code runs inside another: a
// context menu's, a dialog's or a message box's exec(). Such a loop goes on
// handling queued calls, timers and incoming data, so work that would tear
// down what the loop's caller still holds (opening, creating or closing a
// project) goes through putOff() first, which keeps it, while such a loop
// runs, until the outermost of these loops has ended and its caller has
// returned to the event loop.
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

    // While a guarded loop runs, keeps `work` to be called from the event
    // loop once none runs, in the order the calls were made, and answers
    // true: the caller returns and leaves the rest to `work`. Work whose
    // context is deleted before its turn is dropped; work that finds a
    // guarded loop running again by the time it runs is put off again.
    // False, with nothing kept, while none runs.
    static bool putOff(QObject* context, std::function<void()> work);
};

#endif // NESTEDLOOPGUARD_H
