#ifndef BENCHSTREAM_H
#define BENCHSTREAM_H

#include "BenchWorkbench.h"
#include "PaintCounter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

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

// What a 10 kHz stream into a shown widget came to: the writes made and the
// paints the widget took in the seconds the stream ran.
struct PaintedStream
{
    quint64 writes = 0;
    int paints = 0;
    double seconds = 0.0;

    // The counters "<prefix>writes/s" and "<prefix><paintsName>".
    void report(benchmark::State& state, const std::string& prefix = std::string(),
                const char* paintsName = "paints/s") const
    {
        state.counters[prefix + "writes/s"] = double(writes) / seconds;
        state.counters[prefix + paintsName] = paintsPerSecond();
    }

    double paintsPerSecond() const { return double(paints) / seconds; }
};

// streamAt10kHzFor2s while the paints of `painted` are counted. `write` is
// given the number of its call, from 1 on: the last number written is the
// count of writes.
inline PaintedStream streamPaintedAt10kHzFor2s(QWidget* painted, const std::function<void(quint64)>& write)
{
    PaintCounter counter;
    painted->installEventFilter(&counter);
    PaintedStream stream;
    stream.seconds = streamAt10kHzFor2s([&] { write(++stream.writes); });
    painted->removeEventFilter(&counter);
    stream.paints = counter.paints;
    return stream;
}

// The reference of a shown item's stream: a bare shown widget of the size
// asked for an update at every write of a 10 kHz stream for 2 s, reported
// as "QWidget::update writes/s" and "QWidget::update repaints/s".
inline void reportBareUpdateStream(benchmark::State& state, const QSize& size)
{
    QWidget reference;
    reference.resize(size);
    reference.show();
    benchDrainEvents();
    streamPaintedAt10kHzFor2s(&reference, [&reference](quint64) { reference.update(); })
        .report(state, "QWidget::update ", "repaints/s");
}

#endif // BENCHSTREAM_H
