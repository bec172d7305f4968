#ifndef BBCLOCK_H
#define BBCLOCK_H

#include <cstdint>

// Milliseconds for the Bb link's deadlines. By default it reads the
// program's monotonic clock, so a change of the system time neither
// stretches nor cuts a time-out; a driven clock stands still until its
// owner moves it, which lets tests and benchmarks step two links through
// their time-outs without waiting.
class BbClock
{
public:
    // Reads the program's monotonic clock.
    BbClock() = default;

    // A clock that shows `start` until set() or advance() moves it.
    static BbClock driven(std::int64_t start = 0);
    // The monotonic clock that links use unless given another one.
    static const BbClock& program();

    std::int64_t now() const;
    // For a driven clock only; a monotonic one ignores both.
    void set(std::int64_t milliseconds);
    void advance(std::int64_t milliseconds);

    bool isDriven() const { return isDrivenClock; }

private:
    bool isDrivenClock = false;
    std::int64_t drivenNow = 0;
};

#endif // BBCLOCK_H
