#ifndef BENCHSTEPCLOCK_H
#define BENCHSTEPCLOCK_H

#include <algorithm>
#include <ctime>
#include <vector>

// The CPU time of the calling thread, in milliseconds. Loads, drops and
// closes run wholly on the GUI thread, and on a machine shared with other
// work the thread's own time keeps the figures of one size comparable with
// another.
inline double benchThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Measures one step in the GUI thread's CPU time.
class BenchStepClock
{
public:
    void restart() { start = benchThreadMilliseconds(); }
    double milliseconds() const { return benchThreadMilliseconds() - start; }

private:
    double start = benchThreadMilliseconds();
};

inline double benchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

#endif // BENCHSTEPCLOCK_H
