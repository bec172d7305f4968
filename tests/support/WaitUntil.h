#ifndef WAITUNTIL_H
#define WAITUNTIL_H

// Waiting for what a test expects to come, on a machine of any load. Header
// only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

// The most a test waits for something that is bound to come: only a hang
// reaches it, never a slow or busy machine, since every wait returns as soon
// as what it waits for holds.
constexpr int hangLimitMs = 60000;

// Runs the event loop until `done` holds and returns true at once then;
// false when the limit passed first.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = hangLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

#endif // WAITUNTIL_H
