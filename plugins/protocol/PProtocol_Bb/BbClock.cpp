/*
 * Serves one of two time sources behind the same call: the steady clock, or a stored number that
 * only set and advance change.
 */
#include "BbClock.h"

#include <chrono>

BbClock BbClock::driven(std::int64_t start)
{
    BbClock clock;
    clock.isDrivenClock = true;
    clock.drivenNow = start;
    return clock;
}

const BbClock& BbClock::program()
{
    static const BbClock clock;
    return clock;
}

std::int64_t BbClock::now() const
{
    if (isDrivenClock)
        return drivenNow;
    using namespace std::chrono;
    // The count is cut to whole milliseconds, and its zero point has no calendar meaning.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void BbClock::set(std::int64_t milliseconds)
{
    if (isDrivenClock)
        drivenNow = milliseconds;
}

void BbClock::advance(std::int64_t milliseconds)
{
    if (isDrivenClock)
        drivenNow += milliseconds;
}
