// The gauges of the real GUI item plug-in (loaded from the plug-in folder by
// the template collector). For each gauge: a repaint into a QImage at its
// default size, and the rebuild after a property change, at defaults and
// with mark increments just under the mark cap (one mark per pixel of
// scale), each against a frame at 60 Hz (16 ms); and a shown gauge under a
// 10 kHz signal for 2 s, whose repaints are counted beside a bare
// QWidget::update at the same rate in the same run.
#include "BenchItemTemplate.h"
#include "BenchStream.h"
#include "BenchWidgetMain.h"
#include "DataItemUint32.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using Writer = PortWriter<Signal_PortOutUint32>;

constexpr double frameMs = 16.0;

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

// A gauge kind and its runs just under the caps: the bar draws at most one
// mark (and label) per pixel of its 200-pixel scale, 25 / 0.125 = 200; the
// dial one tick per pixel of its arc (radius 68 over 305 degrees, 363
// pixels), 25 / 0.07 = 357, and one label per text height of arc (17 at its
// font, 21 pixels high), 25 / 1.6 = 15. "max" alternates between 25 and
// `otherMax` so that every rebuild round is a change.
struct Gauge
{
    const char* kind;
    const char* name;
    const char* nearCapTickIncrement;
    const char* nearCapLabelIncrement;
    const char* otherMax;
    // The dial's default size is its minimum; a fresh widget is larger.
    bool atMinimumSize;
};

const Gauge barGauge{"barGauge", "bar gauge", "0.125", "0.125", "24.5", false};
const Gauge clockGauge{"clockGauge", "clock gauge", "0.07", "1.6", "24.9", true};

Plugin_GuiItem_Widget* newGauge(const Gauge& gauge, bool nearCap)
{
    Plugin_GuiItem_Widget* prototype = benchItemTemplate(QString::fromLatin1(gauge.kind));
    if (!prototype)
        return nullptr;
    Plugin_GuiItem_Widget* item = prototype->clone();
    if (gauge.atMinimumSize)
        item->resize(item->minimumSize());
    if (nearCap) {
        for (const char* key : {"tick-inc-minor", "tick-inc-major"})
            item->setKavrioProperty(QString::fromLatin1(key), QString::fromLatin1(gauge.nearCapTickIncrement));
        item->setKavrioProperty(QStringLiteral("tick-inc-label"), QString::fromLatin1(gauge.nearCapLabelIncrement));
    }
    item->receiveDefault(12.5f);
    return item;
}

Plugin_GuiItem_Widget* newGaugeOrSkip(benchmark::State& state, const Gauge& gauge, bool nearCap)
{
    Plugin_GuiItem_Widget* item = newGauge(gauge, nearCap);
    if (!item)
        state.SkipWithError((std::string("the plug-in offers no ") + gauge.name).c_str());
    return item;
}

// One full repaint of the gauge (frame, marks, labels, texts, needle, bar or
// value arc) into an image of its default size.
void repaint(benchmark::State& state, const Gauge& gauge)
{
    Plugin_GuiItem_Widget* item = newGaugeOrSkip(state, gauge, state.range(0) != 0);
    if (!item)
        return;
    QImage image(item->size(), QImage::Format_ARGB32_Premultiplied);
    FrameBudget budget;
    for (auto _ : state) {
        budget.start();
        image.fill(Qt::white);
        item->render(&image);
        budget.stop();
    }
    budget.report(state);
    state.counters["width"] = item->width();
    state.counters["height"] = item->height();
    releaseBenchItem(item);
}

// A property change: frame, marks and labels are rebuilt and a repaint is
// asked for.
void rebuild(benchmark::State& state, const Gauge& gauge)
{
    Plugin_GuiItem_Widget* item = newGaugeOrSkip(state, gauge, state.range(0) != 0);
    if (!item)
        return;
    const QString key = QStringLiteral("max");
    const QVariant values[] = {QStringLiteral("25"), QString::fromLatin1(gauge.otherMax)};
    int round = 0;
    FrameBudget budget;
    for (auto _ : state) {
        budget.start();
        benchmark::DoNotOptimize(item->setKavrioProperty(key, values[++round % 2]));
        budget.stop();
    }
    budget.report(state);
    releaseBenchItem(item);
}

// 10 kHz for 2 s into a shown, bound gauge: repaints per second (at most one
// per screen frame), writes per second, and whether it ends on the last
// value.
void stream(benchmark::State& state, const Gauge& gauge)
{
    for (auto _ : state) {
        DataItemUint32 signal;
        Plugin_GuiItem_Widget* item = newGaugeOrSkip(state, gauge, false);
        if (!item)
            return;
        item->connectInput(&signal);
        item->show();
        QApplication::processEvents();
        Writer writer;
        writer.connectOutput(&signal);
        const PaintedStream painted =
            streamPaintedAt10kHzFor2s(item, [&writer](quint64 value) { writer.write(value); });
        painted.report(state, std::string(), "repaints/s");
        state.counters["last shown"] =
            item->getValue() == QString::number(double(float(painted.writes)), 'g', 6) ? 1.0 : 0.0;
        item->connectInput(nullptr);
        releaseBenchItem(item);
    }
}

void BM_BarGaugeRepaint(benchmark::State& state)
{
    repaint(state, barGauge);
}
BENCHMARK(BM_BarGaugeRepaint)->ArgName("nearCap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BarGaugeRebuild(benchmark::State& state)
{
    rebuild(state, barGauge);
}
BENCHMARK(BM_BarGaugeRebuild)->ArgName("nearCap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BarGaugeStream10kHz(benchmark::State& state)
{
    stream(state, barGauge);
}
BENCHMARK(BM_BarGaugeStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClockGaugeRepaint(benchmark::State& state)
{
    repaint(state, clockGauge);
}
BENCHMARK(BM_ClockGaugeRepaint)->ArgName("nearCap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ClockGaugeRebuild(benchmark::State& state)
{
    rebuild(state, clockGauge);
}
BENCHMARK(BM_ClockGaugeRebuild)->ArgName("nearCap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ClockGaugeStream10kHz(benchmark::State& state)
{
    stream(state, clockGauge);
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
        streamPaintedAt10kHzFor2s(&widget, [&widget](quint64) { widget.update(); })
            .report(state, std::string(), "repaints/s");
    }
}
BENCHMARK(BM_ReferenceWidgetUpdate10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
