#ifndef PLATFORMEVENT_H
#define PLATFORMEVENT_H

#include "qvkavrio_export.h"

// An auto-reset event that another party (the PCAN adapter library) signals
// and one thread waits on. On Linux it is an eventfd: its descriptor is the
// handle handed to the party that signals it, a wait that sees it signalled
// reads it back to not signalled, and set() signals it from this process
// (to wake the waiting thread early).
class QVKAVRIO_EXPORT PlatformEvent
{
public:
    // Creates the event, not signalled; isValid() tells whether that worked.
    PlatformEvent();
    ~PlatformEvent();

    PlatformEvent(const PlatformEvent&) = delete;
    PlatformEvent& operator=(const PlatformEvent&) = delete;

    bool isValid() const { return descriptor >= 0; }
    // The value to hand to the signalling party; -1 when there is no event.
    int handle() const { return descriptor; }

    // Waits at most timeoutMs for the event. True when it was signalled, and
    // then it is reset. Anything else (the time ran out, the wait failed, no
    // event) is false, and a failed wait still takes its time, so a caller
    // that loops on wait never spins.
    bool wait(int timeoutMs);
    // Signals the event.
    void set();
    // Closes the descriptor; the event is invalid from then on.
    void close();

private:
    int descriptor = -1;
};

#endif // PLATFORMEVENT_H
