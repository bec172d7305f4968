// The slider item of the real GUI item plug-in (loaded from the plug-in
// folder by the template collector), shown and bound to a 32-bit signal
// written at 10 kHz (10 writes on a 1 ms timer) for 2 s: writes per second
// absorbed, paints of the slider per second (goal: at most 60) and whether
// the handle ends on the last value; next to a bare QSlider shown alike
// whose value is set by every write, in the same run.
#include "BenchItemTemplate.h"
#include "BenchStream.h"
#include "BenchWidgetMain.h"
#include "DataItemUint32.h"
#include "PaintCounter.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"

#include <QApplication>
#include <QSlider>

#include <benchmark/benchmark.h>

namespace {

using Writer = PortWriter<Signal_PortOutUint32>;

// Wider than 2 s of values at 10 kHz: every write moves the handle.
constexpr int rangeEnd = 100000;

void showAndSettle(QWidget* widget)
{
    widget->resize(400, 60);
    widget->show();
    QApplication::processEvents();
}

void BM_SliderStream10kHz(benchmark::State& state)
{
    Plugin_GuiItem_Widget* prototype = benchItemTemplate(QStringLiteral("slider"));
    if (!prototype) {
        state.SkipWithError("the GUI item plug-in offers no slider");
        return;
    }
    for (auto _ : state) {
        DataItemUint32 signal;
        Plugin_GuiItem_Widget* item = prototype->clone();
        item->setKavrioProperty(QStringLiteral("max"), QString::number(rangeEnd));
        item->connectInput(&signal);
        showAndSettle(item);
        auto* slider = item->findChild<QSlider*>(QStringLiteral("__slider"));
        PaintCounter counter;
        slider->installEventFilter(&counter);
        Writer writer;
        writer.connectOutput(&signal);

        quint64 value = 0;
        const double seconds = streamAt10kHzFor2s([&] { writer.write(++value); });
        state.counters["writes/s"] = double(value) / seconds;
        state.counters["paints/s"] = double(counter.paints) / seconds;
        state.counters["last shown"] = slider->sliderPosition() == int(value) ? 1.0 : 0.0;
        slider->removeEventFilter(&counter);
        writer.disconnectOutput(nullptr);
        item->connectInput(nullptr);
        item->getPlugin()->deleteWidget(item);

        QSlider reference(Qt::Horizontal);
        reference.setRange(0, rangeEnd);
        showAndSettle(&reference);
        PaintCounter referenceCounter;
        reference.installEventFilter(&referenceCounter);
        int referenceValue = 0;
        const double referenceSeconds = streamAt10kHzFor2s([&] { reference.setValue(++referenceValue); });
        state.counters["QSlider::setValue writes/s"] = double(referenceValue) / referenceSeconds;
        state.counters["QSlider::setValue paints/s"] = double(referenceCounter.paints) / referenceSeconds;
        reference.removeEventFilter(&referenceCounter);
    }
}
BENCHMARK(BM_SliderStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The item templates stay until the program ends: they belong to the
    // plug-in, which stays loaded as long.
    return runWidgetBenchmarks(argc, argv);
}
