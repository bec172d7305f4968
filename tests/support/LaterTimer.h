#ifndef LATERTIMER_H
#define LATERTIMER_H

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>
#include <QTimer>

// Known later events for checks that something did not happen, or that all
// that was under way has ended, without a wall-clock window that a loaded
// machine stretches.

// Runs the event loop until a timer started now, `milliseconds` long, has
// fired. Timers fire in the order they fall due, so every timer already
// running with a shorter wait (an item's refresh, one screen frame away; a
// generator's tick) has fired before it, and the events posted meanwhile are
// handled. False only when the timer had not fired after a minute.
inline bool runPastTimer(int milliseconds)
{
    bool fired = false;
    QObject context;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &context, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, 60000);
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
// gone. False when a child still ran after a minute.
inline bool waitForChildProcessesToEnd()
{
    if (!QTest::qWaitFor([] { return childProcessCount() == 0; }, 60000))
        return false;
    const bool passed = runPastTimer(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return passed;
}

#endif // LATERTIMER_H
