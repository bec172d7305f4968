#ifndef BENCHRATE_H
#define BENCHRATE_H

#include <QElapsedTimer>
#include <QtGlobal>

// The clock of one round that pumps units (bytes, frames, datagrams) into a
// reader: the round may take a minute at most, and its rate is measured
// after the first `warmUp` units, once the reader runs at speed (a device
// that sat idle while a project loaded starts slower for a while).
class BenchRate
{
public:
    explicit BenchRate(qint64 warmUp)
        : warmUp(warmUp)
    {
        clock.start();
    }

    // False once the round has taken longer than a minute.
    bool inTime() const { return clock.elapsed() <= 60000; }

    // Notes how many units the reader has received so far; the first count
    // past the warm-up starts the measurement.
    void received(qint64 count)
    {
        if (markCount < 0 && count >= warmUp) {
            markCount = count;
            markNanoseconds = clock.nsecsElapsed();
        }
    }

    // Units per second since the warm-up, or a negative number when nothing
    // was measured.
    double perSecond(qint64 count) const
    {
        if (markCount < 0 || count == markCount)
            return -1.0;
        return double(count - markCount) * 1e9 / double(clock.nsecsElapsed() - markNanoseconds);
    }

private:
    QElapsedTimer clock;
    qint64 warmUp;
    qint64 markCount = -1;
    qint64 markNanoseconds = 0;
};

#endif // BENCHRATE_H
