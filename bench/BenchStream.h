#ifndef BENCHSTREAM_H
#define BENCHSTREAM_H

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Calls `write` ten times per 1 ms timer tick (a 10 kHz signal) for two
// seconds while the event loop runs, then lets the last refresh land.
// Returns the seconds the stream ran.
inline double streamAt10kHzFor2s(const std::function<void()>& write)
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        for (int i = 0; i < 10; ++i)
            write();
    });
    QElapsedTimer clock;
    clock.start();
    ticker.start(1);
    while (clock.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ticker.stop();
    const double seconds = clock.elapsed() / 1000.0;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return seconds;
}

#endif // BENCHSTREAM_H
