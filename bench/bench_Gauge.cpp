// The gauges of the real GUI item plug-in (loaded from the plug-in folder by
// the template collector). For each gauge: a repaint into a QImage at its
// default size, and the rebuild after a property change, at defaults and
// with mark increments just under the mark cap (one mark per pixel of
// scale), each against a frame at 60 Hz (16 ms); and a shown gauge under a
// 10 kHz signal for 2 s, whose repaints are counted beside a bare
// QWidget::update at the same rate in the same run.
#include "BenchItemTemplate.h"
#include "BenchPaintCounter.h"
#include "BenchStream.h"
#include "BenchWidgetMain.h"
#include "DataItemUint32.h"
#include "PluginInterface_GuiItem.h"
#include "SignalFixtures.h"
#include "Signal_PortTyped.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using Writer = PortWriter<Signal_PortOutUint32>;

constexpr double frameMs = 16.0;

void release(Plugin_GuiItem_Widget* item)
{
    item->getPlugin()->deleteWidget(item);
}

// Reports the slowest round in milliseconds and whether it fits a frame.
class FrameBudget
{
public:
    void start() { clock.start(); }
    void stop() { slowest = std::max(slowest, clock.nsecsElapsed() / 1e6); }
    void report(benchmark::State& state) const
    {
        state.counters["slowest ms"] = slowest;
        state.counters["within 16 ms"] = slowest <= frameMs ? 1.0 : 0.0;
    }

private:
    QElapsedTimer clock;
    double slowest = 0.0;
};

// ---------------------------------------------------------------------------
// Bar gauge
// ---------------------------------------------------------------------------

// Increments of the near-cap runs: 25 / 0.125 = 200 marks (and labels) over
// the 200-pixel scale, the most the gauge draws of one kind.
const char* const nearCapIncrement = "0.125";

Plugin_GuiItem_Widget* newBarGauge(bool nearCap)
{
    Plugin_GuiItem_Widget* prototype = benchItemTemplate(QStringLiteral("barGauge"));
    if (!prototype)
        return nullptr;
    Plugin_GuiItem_Widget* bar = prototype->clone();
    if (nearCap) {
        for (const char* key : {"tick-inc-minor", "tick-inc-major", "tick-inc-label"})
            bar->setKavrioProperty(QString::fromLatin1(key), QString::fromLatin1(nearCapIncrement));
    }
    bar->receiveDefault(12.5f);
    return bar;
}

// One full repaint of the gauge (frame, marks, labels, texts, needle, bar)
// into an image of its default size.
void BM_BarGaugeRepaint(benchmark::State& state)
{
    Plugin_GuiItem_Widget* bar = newBarGauge(state.range(0) != 0);
    if (!bar) {
        state.SkipWithError("the plug-in offers no bar gauge");
        return;
    }
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    FrameBudget budget;
    for (auto _ : state) {
        budget.start();
        image.fill(Qt::white);
        bar->render(&image);
        budget.stop();
    }
    budget.report(state);
    state.counters["width"] = bar->width();
    state.counters["height"] = bar->height();
    release(bar);
}
BENCHMARK(BM_BarGaugeRepaint)->ArgName("nearCap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A property change: the frame and marks are rebuilt and a repaint is asked
// for; "max" alternates so that every round is a change.
void BM_BarGaugeRebuild(benchmark::State& state)
{
    Plugin_GuiItem_Widget* bar = newBarGauge(state.range(0) != 0);
    if (!bar) {
        state.SkipWithError("the plug-in offers no bar gauge");
        return;
    }
    const QString key = QStringLiteral("max");
    const QVariant values[] = {QStringLiteral("25"), QStringLiteral("24.5")};
    int round = 0;
    FrameBudget budget;
    for (auto _ : state) {
        budget.start();
        benchmark::DoNotOptimize(bar->setKavrioProperty(key, values[++round % 2]));
        budget.stop();
    }
    budget.report(state);
    release(bar);
}
BENCHMARK(BM_BarGaugeRebuild)->ArgName("nearCap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10 kHz for 2 s into a shown, bound bar gauge: repaints per second (at most
// one per screen frame), writes per second, and whether it ends on the last
// value.
void BM_BarGaugeStream10kHz(benchmark::State& state)
{
    for (auto _ : state) {
        DataItemUint32 signal;
        Plugin_GuiItem_Widget* bar = newBarGauge(false);
        if (!bar) {
            state.SkipWithError("the plug-in offers no bar gauge");
            return;
        }
        bar->connectInput(&signal);
        bar->show();
        QApplication::processEvents();
        PaintCounter counter;
        bar->installEventFilter(&counter);
        Writer writer;
        writer.connectOutput(&signal);

        quint64 value = 0;
        const double seconds = streamAt10kHzFor2s([&] { writer.write(++value); });

        state.counters["writes/s"] = double(value) / seconds;
        state.counters["repaints/s"] = double(counter.paints) / seconds;
        state.counters["last shown"] = bar->getValue() == QString::number(double(float(value)), 'g', 6) ? 1.0 : 0.0;
        bar->removeEventFilter(&counter);
        bar->connectInput(nullptr);
        release(bar);
    }
}
BENCHMARK(BM_BarGaugeStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// Clock gauge
// ---------------------------------------------------------------------------

// Increments of the dial's near-cap runs: 25 / 0.07 = 357 ticks on the
// default dial's scale, whose arc (radius 68 over 305 degrees) is 363 pixels
// long, the most the dial draws of one kind; labels, one per text height of
// arc at the most (17 at its font, 21 pixels high), 25 / 1.6 = 15 of them.
const char* const dialNearCapIncrement = "0.07";
const char* const dialNearCapLabelIncrement = "1.6";

Plugin_GuiItem_Widget* newClockGauge(bool nearCap)
{
    Plugin_GuiItem_Widget* prototype = benchItemTemplate(QStringLiteral("clockGauge"));
    if (!prototype)
        return nullptr;
    Plugin_GuiItem_Widget* dial = prototype->clone();
    dial->resize(dial->minimumSize());
    if (nearCap) {
        for (const char* key : {"tick-inc-minor", "tick-inc-major"})
            dial->setKavrioProperty(QString::fromLatin1(key), QString::fromLatin1(dialNearCapIncrement));
        dial->setKavrioProperty(QStringLiteral("tick-inc-label"), QString::fromLatin1(dialNearCapLabelIncrement));
    }
    dial->receiveDefault(12.5f);
    return dial;
}

// One full repaint of the dial (face, marks, label outlines, texts, needle,
// value arc) into an image of its default size.
void BM_ClockGaugeRepaint(benchmark::State& state)
{
    Plugin_GuiItem_Widget* dial = newClockGauge(state.range(0) != 0);
    if (!dial) {
        state.SkipWithError("the plug-in offers no clock gauge");
        return;
    }
    QImage image(dial->size(), QImage::Format_ARGB32_Premultiplied);
    FrameBudget budget;
    for (auto _ : state) {
        budget.start();
        image.fill(Qt::white);
        dial->render(&image);
        budget.stop();
    }
    budget.report(state);
    state.counters["width"] = dial->width();
    state.counters["height"] = dial->height();
    release(dial);
}
BENCHMARK(BM_ClockGaugeRepaint)->ArgName("nearCap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A property change: outline, needle, marks and every label's text outline
// are rebuilt; "max" alternates so that every round is a change.
void BM_ClockGaugeRebuild(benchmark::State& state)
{
    Plugin_GuiItem_Widget* dial = newClockGauge(state.range(0) != 0);
    if (!dial) {
        state.SkipWithError("the plug-in offers no clock gauge");
        return;
    }
    const QString key = QStringLiteral("max");
    const QVariant values[] = {QStringLiteral("25"), QStringLiteral("24.9")};
    int round = 0;
    FrameBudget budget;
    for (auto _ : state) {
        budget.start();
        benchmark::DoNotOptimize(dial->setKavrioProperty(key, values[++round % 2]));
        budget.stop();
    }
    budget.report(state);
    release(dial);
}
BENCHMARK(BM_ClockGaugeRebuild)->ArgName("nearCap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10 kHz for 2 s into a shown, bound dial: repaints per second (at most one
// per screen frame), writes per second, and whether it ends on the last
// value.
void BM_ClockGaugeStream10kHz(benchmark::State& state)
{
    for (auto _ : state) {
        DataItemUint32 signal;
        Plugin_GuiItem_Widget* dial = newClockGauge(false);
        if (!dial) {
            state.SkipWithError("the plug-in offers no clock gauge");
            return;
        }
        dial->connectInput(&signal);
        dial->show();
        QApplication::processEvents();
        PaintCounter counter;
        dial->installEventFilter(&counter);
        Writer writer;
        writer.connectOutput(&signal);

        quint64 value = 0;
        const double seconds = streamAt10kHzFor2s([&] { writer.write(++value); });

        state.counters["writes/s"] = double(value) / seconds;
        state.counters["repaints/s"] = double(counter.paints) / seconds;
        state.counters["last shown"] = dial->getValue() == QString::number(double(float(value)), 'g', 6) ? 1.0 : 0.0;
        dial->removeEventFilter(&counter);
        dial->connectInput(nullptr);
        release(dial);
    }
}
BENCHMARK(BM_ClockGaugeStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: a bare widget of the bar gauge's size asked for an update at
// the same rate; Qt merges the requests on its own.
void BM_ReferenceWidgetUpdate10kHz(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget widget;
        widget.resize(200, 250);
        widget.show();
        QApplication::processEvents();
        PaintCounter counter;
        widget.installEventFilter(&counter);
        quint64 calls = 0;
        const double seconds = streamAt10kHzFor2s([&] {
            ++calls;
            widget.update();
        });
        state.counters["writes/s"] = double(calls) / seconds;
        state.counters["repaints/s"] = double(counter.paints) / seconds;
        widget.removeEventFilter(&counter);
    }
}
BENCHMARK(BM_ReferenceWidgetUpdate10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
