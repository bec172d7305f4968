// The signal generator of the real GUI item plug-in (loaded from the plug-in
// folder by the template collector) with sine channels into float signals,
// one consumer on each:
//  - ticks called directly: values per second through 1, 8 and 64 channels,
//    next to the same writes of precomputed values through the same ports
//    (each channel's own data-out), in alternating rounds of the same run
//    (BenchRounds). Goals: at least 1,000,000 values/s, at most twice the
//    reference's time, a 64-channel tick within 100 us (a tenth of the
//    shortest interval);
//  - the real timer (BM_GeneratorJitter10s, 10 s each, filter it out for a
//    quick run): at 1, 10 and 100 ms with 8 channels, p50/p99/max of
//    |interval - nominal| between the values reaching the first consumer, and
//    the tick count, next to a bare Qt::PreciseTimer of the same interval in
//    the same run. Goals: p99 within 1 ms and within the bare timer's p99 +
//    0.2 ms, the count within 1 % of the bare one's;
//  - a 1 ms generator driving 8 shown labels for 2 s: the paints per second
//    of their value labels stay at most 60.
#include "BenchItemTemplate.h"
#include "BenchRounds.h"
#include "BenchSignalReader.h"
#include "BenchWidgetMain.h"
#include "DataItemFloat.h"
#include "PaintCounter.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMetaMethod>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 5;

// Takes the float values of one signal: counts them and hands each to an
// optional callback.
class FloatReader : public BenchSignalReader
{
public:
    using BenchSignalReader::receiveValue;
    void receiveValue(Signal_PortIn*, float value, bool) override
    {
        ++count;
        last = value;
        if (onFloat)
            onFloat(value);
    }

    qint64 count = 0;
    float last = 0.0f;
    std::function<void(float)> onFloat;
};

// A generator cloned from the plug-in's prototype with `channels` sine
// channels, channel k writing the float signal k, which one reader takes.
class Bench
{
public:
    ~Bench()
    {
        readers.clear();
        if (generator) {
            generator->setKavrioProperty(QStringLiteral("on"), false);
            // The generator deletes its channels.
            releaseBenchItem(generator);
        }
    }

    bool build(int count)
    {
        Plugin_GuiItem_Widget* prototype = benchItemTemplate(QStringLiteral("signalGenerator"));
        Plugin_GuiItem_Widget* sine = benchItemTemplate(QStringLiteral("signalGeneratorChannelSine"));
        if (!prototype || !sine)
            return false;
        generator = prototype->clone();
        generator->registerChilds({sine});
        const int index = generator->metaObject()->indexOfSlot("onTimer()");
        if (index < 0)
            return false;
        tick = generator->metaObject()->method(index);
        for (int k = 0; k < count; ++k)
            signalItems.push_back(std::make_unique<DataItemFloat>());
        for (int k = 0; k < count; ++k) {
            Plugin_GuiItem_Widget* channel = sine->clone();
            if (!channel->setTreeItemParent(generator, -1)) {
                releaseBenchItem(channel);
                return false;
            }
            // One period in 10 s, each channel a little later.
            channel->setKavrioProperty(QStringLiteral("phase"), 0.1f * float(k));
            if (!channel->connectOutput(signalItems[size_t(k)].get()))
                return false;
            channels.push_back(channel);
            readers.push_back(std::make_unique<FloatReader>());
            if (!readers.back()->attach(signalItems[size_t(k)].get()))
                return false;
        }
        return true;
    }

    void runTick() { tick.invoke(generator, Qt::DirectConnection); }

    void resetCounts()
    {
        for (auto& reader : readers)
            reader->count = 0;
    }

    bool eachReaderTook(qint64 values) const
    {
        for (const auto& reader : readers)
            if (reader->count != values)
                return false;
        return true;
    }

    Plugin_GuiItem_Widget* generator = nullptr;
    QMetaMethod tick;
    std::vector<std::unique_ptr<DataItemFloat>> signalItems;
    std::vector<Plugin_GuiItem_Widget*> channels;
    std::vector<std::unique_ptr<FloatReader>> readers;
};

// Values/s through the generator's ticks against the same writes of
// precomputed values through the channels' own ports.
void BM_GeneratorTick(benchmark::State& state)
{
    const int channels = int(state.range(0));
    Bench bench;
    if (!bench.build(channels)) {
        state.SkipWithError("the plug-in offers no signal generator with sine channels to build on");
        return;
    }
    const int ticks = channels >= 64 ? 2000 : 20000;
    std::vector<float> values(static_cast<size_t>(channels), 0.0f);
    for (int k = 0; k < channels; ++k)
        values[size_t(k)] = std::sin(0.1f * float(k));
    std::vector<Signal_PortOut*> ports;
    for (Plugin_GuiItem_Widget* channel : bench.channels)
        ports.push_back(channel->outPort());

    const auto round = [&](bool& intact, const std::function<void()>& oneTick) {
        bench.resetCounts();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < ticks; ++i)
            oneTick();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        intact = bench.eachReaderTook(ticks);
        return double(ticks) * channels / seconds;
    };
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& intact) {
                return round(intact, [&] {
                    for (int k = 0; k < channels; ++k) {
                        Signal_Data data;
                        ports[size_t(k)]->toSignalData(values[size_t(k)], data);
                        ports[size_t(k)]->setValue(data);
                    }
                });
            },
            [&](bool& intact) { return round(intact, [&] { bench.runTick(); }); });
    }
    if (!carried) {
        state.SkipWithError("a round lost values");
        return;
    }
    measured.report(state, "generator", "writes", "values/s", 1.0, "intact");
    // The tick's time from the measured median rate.
    state.counters["tick_us"] = 1e6 * channels / state.counters["generator_values/s"].value;
}
BENCHMARK(BM_GeneratorTick)->ArgName("channels")->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(
    benchmark::kMillisecond);

// |interval - nominal| in ms of successive moments (ns), sorted.
std::vector<double> deviations(const std::vector<qint64>& moments, int nominalMs)
{
    std::vector<double> result;
    for (size_t i = 1; i < moments.size(); ++i)
        result.push_back(std::fabs(double(moments[i] - moments[i - 1]) / 1e6 - nominalMs));
    std::sort(result.begin(), result.end());
    return result;
}

double quantile(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return 0.0;
    return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
}

void reportJitter(benchmark::State& state, const std::string& prefix, const std::vector<qint64>& moments,
                  int nominalMs)
{
    const std::vector<double> sorted = deviations(moments, nominalMs);
    state.counters[prefix + "p50_ms"] = quantile(sorted, 0.50);
    state.counters[prefix + "p99_ms"] = quantile(sorted, 0.99);
    state.counters[prefix + "max_ms"] = sorted.empty() ? 0.0 : sorted.back();
    state.counters[prefix + "ticks"] = double(moments.size());
}

// Runs the event loop for the given time.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

constexpr int jitterMs = 10000;

void BM_GeneratorJitter10s(benchmark::State& state)
{
    const int intervalMs = int(state.range(0));
    for (auto _ : state) {
        // The bare timer first, alone.
        std::vector<qint64> bareMoments;
        bareMoments.reserve(size_t(jitterMs / intervalMs + 100));
        QElapsedTimer clock;
        clock.start();
        {
            QTimer bare;
            bare.setTimerType(Qt::PreciseTimer);
            QObject::connect(&bare, &QTimer::timeout, [&] { bareMoments.push_back(clock.nsecsElapsed()); });
            bare.start(intervalMs);
            runFor(jitterMs);
        }

        Bench bench;
        if (!bench.build(8)) {
            state.SkipWithError("the plug-in offers no signal generator with sine channels to build on");
            return;
        }
        std::vector<qint64> moments;
        moments.reserve(bareMoments.capacity());
        bench.readers.front()->onFloat = [&](float) { moments.push_back(clock.nsecsElapsed()); };
        bench.generator->setKavrioProperty(QStringLiteral("update-interval"), intervalMs);
        bench.generator->setKavrioProperty(QStringLiteral("on"), true);
        runFor(jitterMs);
        bench.generator->setKavrioProperty(QStringLiteral("on"), false);
        reportJitter(state, "", moments, intervalMs);
        reportJitter(state, "bare_", bareMoments, intervalMs);
        state.counters["ticks/bare"] = bareMoments.empty() ? 0.0 : double(moments.size()) / double(bareMoments.size());
        state.counters["intact"] = bench.eachReaderTook(qint64(moments.size())) ? 1.0 : 0.0;
    }
}
BENCHMARK(BM_GeneratorJitter10s)->ArgName("ms")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(
    benchmark::kMillisecond)->UseRealTime();

// A 1 ms generator into 8 shown labels for 2 s.
void BM_GeneratorLabels(benchmark::State& state)
{
    constexpr int labels = 8;
    for (auto _ : state) {
        Bench bench;
        Plugin_GuiItem_Widget* prototype = benchItemTemplate(QStringLiteral("label"));
        if (!prototype || !bench.build(labels)) {
            state.SkipWithError("the plug-in offers no label or no signal generator to build on");
            return;
        }
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        std::vector<Plugin_GuiItem_Widget*> shown;
        std::vector<std::unique_ptr<PaintCounter>> counters;
        for (int k = 0; k < labels; ++k) {
            Plugin_GuiItem_Widget* label = prototype->clone();
            label->connectInput(bench.signalItems[size_t(k)].get());
            layout->addWidget(label);
            shown.push_back(label);
        }
        panel.resize(200, 40 * labels);
        panel.show();
        QApplication::processEvents();
        for (Plugin_GuiItem_Widget* label : shown) {
            counters.push_back(std::make_unique<PaintCounter>());
            label->findChild<QLabel*>(QStringLiteral("__label"))->installEventFilter(counters.back().get());
        }

        bench.generator->setKavrioProperty(QStringLiteral("update-interval"), 1);
        bench.generator->setKavrioProperty(QStringLiteral("on"), true);
        QElapsedTimer clock;
        clock.start();
        runFor(2000);
        bench.generator->setKavrioProperty(QStringLiteral("on"), false);
        const double seconds = clock.elapsed() / 1000.0;
        int most = 0;
        for (const auto& counter : counters)
            most = std::max(most, counter->paints);
        state.counters["ticks/s"] = double(bench.readers.front()->count) / seconds;
        state.counters["max_paints/s"] = double(most) / seconds;
        for (Plugin_GuiItem_Widget* label : shown) {
            label->connectInput(nullptr);
            layout->removeWidget(label);
            label->setParent(nullptr);
            releaseBenchItem(label);
        }
    }
}
BENCHMARK(BM_GeneratorLabels)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The item templates stay until the program ends: they belong to the
    // plug-in, which stays loaded as long.
    return runWidgetBenchmarks(argc, argv);
}
