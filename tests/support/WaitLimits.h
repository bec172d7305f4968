#ifndef WAITLIMITS_H
#define WAITLIMITS_H

// Waits that hold on a loaded machine: a wait for what must come returns as
// soon as it has come, and a check that something did not happen waits for a
// known later event instead of a stretch of wall-clock time. Header only.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

// The limit of a wait for something bound to happen: the wait returns as
// soon as it has, so the limit only matters when it never does (a hang), and
// a machine busy with other work may stretch every step many times over.
constexpr int waitLimitMs = 60000;

// Runs the event loop until `done` holds and returns true at once then;
// false when the limit passed first. It looks again every millisecond or so,
// without spinning.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = waitLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// Lets the event loop run until a timer of `interval` ms, started here, has
// fired `count` times (at most waitLimitMs). Timers fire in the order they
// fall due: a timer of that interval or a shorter one that is still running
// fires in the same passes of the loop, so "that timer did nothing
// meanwhile" is a proof however slowly the machine runs; so is "nothing
// posted before this call was left undelivered". False when the limit
// passed first.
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

// Runs the event loop until a timer started now, `milliseconds` long, has
// fired: every timer already running with a shorter wait (an item's
// refresh, one screen frame away; a generator's tick) has fired before it.
inline bool runPastTimer(int milliseconds)
{
    return runTimerTurns(milliseconds, 1);
}

// Runs the event loop until every event and queued call posted now has been
// handled, and those they post in turn, `rounds` deep: what a drop, a read
// or a closing port queued is done by then, however slow the machine.
inline bool runPostedEvents(int rounds = 2)
{
    for (int round = 0; round < rounds; ++round) {
        bool reached = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&reached] { return reached; }, waitLimitMs))
            return false;
    }
    return true;
}

// The number of child processes of this program, running or ended and not
// yet reaped.
inline int childProcessCount()
{
    int count = 0;
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(thread));
        if (children.open(QIODevice::ReadOnly))
            count += QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    }
    return count;
}

// Runs the event loop until every child process (a viewer the code under
// test started) has ended and its QProcess has taken the end: no child is
// left, and a timer started after that has fired, so the end reported
// through the process's file descriptor and the objects deleted on it are
// gone. False when a child still ran after the limit.
inline bool waitForChildProcessesToEnd()
{
    if (!QTest::qWaitFor([] { return childProcessCount() == 0; }, waitLimitMs))
        return false;
    const bool passed = runPastTimer(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return passed;
}

#endif // WAITLIMITS_H
