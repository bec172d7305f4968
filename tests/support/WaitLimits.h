#ifndef WAITLIMITS_H
#define WAITLIMITS_H

// Waits that hold on a loaded machine. Header only.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

// The limit of a wait for something bound to happen: the wait returns as
// soon as it has, so the limit only matters when it never does, and a
// machine busy with other work may stretch every step many times over.
constexpr int waitLimitMs = 30000;

// Lets the event loop run until a timer of `interval` ms, started here, has
// fired `count` times (at most waitLimitMs). A timer of that interval or a
// shorter one that is still running is due in the same passes of the loop
// and fires in them, so "that timer did nothing meanwhile" is a proof
// however slowly the machine runs; so is "nothing posted before this call
// was left undelivered". False when the limit passed first.
inline bool runTimerTurns(int interval, int count)
{
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    int fired = 0;
    QObject::connect(&probe, &QTimer::timeout, [&fired] { ++fired; });
    probe.start(interval);
    QTimer limit;
    limit.setSingleShot(true);
    bool late = false;
    QObject::connect(&limit, &QTimer::timeout, [&late] { late = true; });
    limit.start(waitLimitMs);
    while (fired < count && !late) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // As QTest::qWait does: deletions put off are done on the way.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return fired >= count;
}

#endif // WAITLIMITS_H
