// GUI item values: writes per second of a uint16 signal through its port into
// a bound value display that formats each value with a custom format string
// (field width, fill character), next to the same write into a bare
// recording owner. A second figure streams values at 10 kHz (10 writes on a
// 1 ms timer) for 2 s into a shown display and counts the paints of its
// value label: the base refreshes at most once per screen frame.
#include "BenchStream.h"
#include "DataItemUint16.h"
#include "PGuiItem_Test_Display.h"
#include "SignalFixtures.h"
#include "Signal_PortOwner.h"
#include "Signal_PortTyped.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

namespace {

using Writer = PortWriter<Signal_PortOutUint16>;

class Recorder : public Signal_PortOwner
{
public:
    Recorder()
        : Signal_PortOwner(UpdateRule_onNewData, false)
        , in(this)
    {
    }
    ~Recorder() override { in.setConnection(nullptr); }
    bool connectInput(DataItem* signal) override { return in.setConnection(signal); }
    bool connectOutput(DataItem*) override { return false; }
    bool disconnectInput(DataItem*) override { return in.setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return true; }
    void reload() override {}
    QString name() const override { return QStringLiteral("recorder"); }
    int inputPortBufferDepth() override { return 0; }
    void receiveValue(Signal_PortIn*, quint64 value, bool) override { last = value; }

    Signal_PortInUint16 in;
    quint64 last = 0;
};

void formatCustom(PGuiItem_Test_Display& display)
{
    display.setKavrioProperty(QStringLiteral("format"), QStringLiteral("custom"));
    display.setKavrioProperty(QStringLiteral("format-string"), QStringLiteral("T=%1 C"));
    display.setKavrioProperty(QStringLiteral("format-field-width"), 6);
    display.setKavrioProperty(QStringLiteral("format-fill-char"), QStringLiteral("0"));
}

void BM_DisplayFormattedWrite(benchmark::State& state)
{
    DataItemUint16 signal;
    PGuiItem_Test_Display display(nullptr);
    formatCustom(display);
    display.connectInput(&signal);
    Writer writer;
    writer.connectOutput(&signal);
    quint64 value = 0;
    for (auto _ : state)
        writer.write(++value & 0xffff);
    benchmark::DoNotOptimize(display.getValue());
    state.SetItemsProcessed(state.iterations());
    display.connectInput(nullptr);
}
BENCHMARK(BM_DisplayFormattedWrite);

// Reference: the same write into an owner that only records the value.
void BM_ReferenceRecordingOwner(benchmark::State& state)
{
    DataItemUint16 signal;
    Recorder recorder;
    recorder.connectInput(&signal);
    Writer writer;
    writer.connectOutput(&signal);
    quint64 value = 0;
    for (auto _ : state)
        writer.write(++value & 0xffff);
    benchmark::DoNotOptimize(recorder.last);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceRecordingOwner);

// 10 kHz for 2 s into a shown display: paints of the value label per second
// and whether the last value is what shows at the end.
void BM_DisplayStream10kHz(benchmark::State& state)
{
    for (auto _ : state) {
        DataItemUint16 signal;
        PGuiItem_Test_Display display(nullptr);
        display.connectInput(&signal);
        display.resize(200, 40);
        display.show();
        QApplication::processEvents();
        Writer writer;
        writer.connectOutput(&signal);

        const int paintsBefore = display.paintCount();
        const int refreshesBefore = display.refreshCount();
        quint64 value = 0;
        const double seconds = streamAt10kHzFor2s([&] { writer.write(++value & 0xffff); });

        state.counters["writes/s"] = double(value) / seconds;
        state.counters["paints/s"] = double(display.paintCount() - paintsBefore) / seconds;
        state.counters["refreshes/s"] = double(display.refreshCount() - refreshesBefore) / seconds;
        state.counters["last shown"] =
            display.valueLabel()->text() == QString::number(value & 0xffff) ? 1.0 : 0.0;
        display.connectInput(nullptr);
    }
}
BENCHMARK(BM_DisplayStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
