// The label item of the real GUI item plug-in (loaded from the plug-in folder
// by the template collector): writes per second of a uint32 signal into a
// shown, bound label, next to a bare QLabel::setText of the same texts. A
// second figure streams values at 10 kHz (10 writes on a 1 ms timer) for 2 s
// into a shown label and counts the paints of its value label: the label
// refreshes at most once per screen frame and ends on the last value.
#include "BenchStream.h"
#include "DataItemUint32.h"
#include "GuiItemTemplates.h"
#include "PaintCounter.h"
#include "Plugin_GuiItem_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortOwner.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using Writer = PortWriter<Signal_PortOutUint32>;

// The plug-in's templates, collected once; every label is a clone.
QList<AbstractTreeItem*> templates;

Plugin_GuiItem_Widget* labelTemplate()
{
    for (AbstractTreeItem* item : qAsConst(templates)) {
        if (item->getObjectType() == QLatin1String("label"))
            return dynamic_cast<Plugin_GuiItem_Widget*>(item);
    }
    return nullptr;
}

Plugin_GuiItem_Widget* newLabel()
{
    return labelTemplate()->clone();
}

void release(Plugin_GuiItem_Widget* item)
{
    item->getPlugin()->deleteWidget(item);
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
    Plugin_GuiItem_Widget* label = newLabel();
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
    release(label);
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
        Plugin_GuiItem_Widget* label = newLabel();
        label->connectInput(&signal);
        showAndSettle(label);
        auto* valueLabel = label->findChild<QLabel*>(QStringLiteral("__label"));
        PaintCounter counter;
        valueLabel->installEventFilter(&counter);
        Writer writer;
        writer.connectOutput(&signal);

        quint64 value = 0;
        const double seconds = streamAt10kHzFor2s([&] { writer.write(++value); });

        state.counters["writes/s"] = double(value) / seconds;
        state.counters["paints/s"] = double(counter.paints) / seconds;
        state.counters["last shown"] = valueLabel->text() == QString::number(value) ? 1.0 : 0.0;
        valueLabel->removeEventFilter(&counter);
        label->connectInput(nullptr);
        release(label);
    }
}
BENCHMARK(BM_LabelStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GuiItemTemplates::getGuiItemTemplates(templates);
    if (!labelTemplate()) {
        std::fprintf(stderr, "bench_Label: the GUI item plug-in offers no label\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (AbstractTreeItem* item : qAsConst(templates))
        release(dynamic_cast<Plugin_GuiItem_Widget*>(item));
    return 0;
}
