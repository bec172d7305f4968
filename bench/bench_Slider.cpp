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
        Writer writer;
        writer.connectOutput(&signal);
        const PaintedStream stream =
            streamPaintedAt10kHzFor2s(slider, [&writer](quint64 value) { writer.write(value); });
        stream.report(state);
        state.counters["last shown"] = slider->sliderPosition() == int(stream.writes) ? 1.0 : 0.0;
        writer.disconnectOutput(nullptr);
        item->connectInput(nullptr);
        releaseBenchItem(item);

        QSlider reference(Qt::Horizontal);
        reference.setRange(0, rangeEnd);
        showAndSettle(&reference);
        streamPaintedAt10kHzFor2s(&reference, [&reference](quint64 value) { reference.setValue(int(value)); })
            .report(state, "QSlider::setValue ");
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
