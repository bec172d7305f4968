// The label item of the real GUI item plug-in (loaded from the plug-in folder
// by the template collector): writes per second of a uint32 signal into a
// shown, bound label, next to a bare QLabel::setText of the same texts. A
// second figure streams values at 10 kHz (10 writes on a 1 ms timer) for 2 s
// into a shown label and counts the paints of its value label: the label
// refreshes at most once per screen frame and ends on the last value.
#include "BenchItemTemplate.h"
#include "BenchStream.h"
#include "BenchWidgetMain.h"
#include "DataItemUint32.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

namespace {

using Writer = PortWriter<Signal_PortOutUint32>;

// A clone of the plug-in's label, or null with the benchmark failed.
Plugin_GuiItem_Widget* newLabel(benchmark::State& state)
{
    Plugin_GuiItem_Widget* prototype = benchItemTemplate(QStringLiteral("label"));
    if (!prototype) {
        state.SkipWithError("the GUI item plug-in offers no label");
        return nullptr;
    }
    return prototype->clone();
}

void showAndSettle(QWidget* widget)
{
    widget->resize(200, 40);
    widget->show();
    QApplication::processEvents();
}

void BM_LabelWrite(benchmark::State& state)
{
    DataItemUint32 signal;
    Plugin_GuiItem_Widget* label = newLabel(state);
    if (!label)
        return;
    label->connectInput(&signal);
    showAndSettle(label);
    Writer writer;
    writer.connectOutput(&signal);
    quint64 value = 0;
    for (auto _ : state)
        writer.write(++value & 0xffffffff);
    state.SetItemsProcessed(state.iterations());
    state.counters["newest"] = label->getValue() == QString::number(value & 0xffffffff) ? 1.0 : 0.0;
    label->connectInput(nullptr);
    releaseBenchItem(label);
}
BENCHMARK(BM_LabelWrite);

// Reference: the same texts put into a shown QLabel, one setText per value.
void BM_ReferenceQLabelSetText(benchmark::State& state)
{
    QLabel label;
    showAndSettle(&label);
    quint64 value = 0;
    for (auto _ : state)
        label.setText(QString::number(++value & 0xffffffff));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceQLabelSetText);

// 10 kHz for 2 s into a shown label: paints of its value label per second and
// whether the last value is what shows at the end.
void BM_LabelStream10kHz(benchmark::State& state)
{
    for (auto _ : state) {
        DataItemUint32 signal;
        Plugin_GuiItem_Widget* label = newLabel(state);
        if (!label)
            return;
        label->connectInput(&signal);
        showAndSettle(label);
        auto* valueLabel = label->findChild<QLabel*>(QStringLiteral("__label"));
        Writer writer;
        writer.connectOutput(&signal);
        const PaintedStream stream =
            streamPaintedAt10kHzFor2s(valueLabel, [&writer](quint64 value) { writer.write(value); });
        stream.report(state);
        state.counters["last shown"] = valueLabel->text() == QString::number(stream.writes) ? 1.0 : 0.0;
        label->connectInput(nullptr);
        releaseBenchItem(label);
    }
}
BENCHMARK(BM_LabelStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The item templates stay until the program ends: they belong to the
    // plug-in, which stays loaded as long.
    return runWidgetBenchmarks(argc, argv);
}
