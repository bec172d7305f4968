// The push button item of the real GUI item plug-in (loaded from the plug-in
// folder by the template collector), checkable, shown and bound to a uint8
// signal that switches it on and off:
//  - writes per second of the signal into the item, next to a bare shown
//    QPushButton taking the same states through setChecked and setText, one
//    call pair per value;
//  - the signal written at 10 kHz (10 writes on a 1 ms timer) for 2 s: paints
//    of the button per second (goal: at most 60, the item's refresh being
//    coalesced to the screen frame) and whether it ends on the last state,
//    next to the paints of a bare button set value by value.
#include "BenchItemTemplate.h"
#include "BenchStream.h"
#include "BenchWidgetMain.h"
#include "DataItemUint8.h"
#include "GuiItemTemplates.h"
#include "PaintCounter.h"
#include "Plugin_GuiItem_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

using Writer = PortWriter<Signal_PortOutUint8>;

const QString onText = QStringLiteral("Running");
const QString offText = QStringLiteral("Stopped");

// The state of the n-th value: it changes every 7 values, so that a stream
// of 10 values a tick leaves a different state from one tick to the next.
bool stateOf(quint64 value)
{
    return (value / 7) % 2 != 0;
}

Plugin_GuiItem_Widget* pushButtonTemplate()
{
    return benchItemTemplate(QStringLiteral("pushButton"));
}

void showAndSettle(QWidget* widget)
{
    widget->resize(200, 40);
    widget->show();
    QApplication::processEvents();
}

// A shown, checkable item that reads the signal.
Plugin_GuiItem_Widget* newButtonItem(DataItemUint8& signal)
{
    Plugin_GuiItem_Widget* item = pushButtonTemplate()->clone();
    item->setKavrioProperty(QStringLiteral("checkable"), QStringLiteral("true"));
    item->setKavrioProperty(QStringLiteral("title"), onText);
    item->setKavrioProperty(QStringLiteral("title-off"), offText);
    item->connectInput(&signal);
    showAndSettle(item);
    return item;
}

QPushButton* buttonOf(Plugin_GuiItem_Widget* item)
{
    return item->findChild<QPushButton*>(QStringLiteral("__pushButton"));
}

void release(Plugin_GuiItem_Widget* item)
{
    item->connectInput(nullptr);
    item->getPlugin()->deleteWidget(item);
}

// The bare button takes a state as the item shows it.
void setBare(QPushButton& button, bool on)
{
    button.setChecked(on);
    button.setText(on ? onText : offText);
}

bool showsState(QPushButton* button, bool on)
{
    return button->isChecked() == on && button->text() == (on ? onText : offText);
}

void BM_PushButtonWrite(benchmark::State& state)
{
    if (!pushButtonTemplate()) {
        state.SkipWithError("the GUI item plug-in offers no push button");
        return;
    }
    DataItemUint8 signal;
    Plugin_GuiItem_Widget* item = newButtonItem(signal);
    Writer writer;
    writer.connectOutput(&signal);
    quint64 value = 0;
    for (auto _ : state)
        writer.write(stateOf(++value) ? 1 : 0);
    state.SetItemsProcessed(state.iterations());
    state.counters["newest"] = item->getValue() == (stateOf(value) ? "true" : "false") ? 1.0 : 0.0;
    writer.disconnectOutput(nullptr);
    release(item);
}
BENCHMARK(BM_PushButtonWrite);

// Reference: the same states put into a shown QPushButton, setChecked and
// setText per value.
void BM_ReferenceQPushButtonSetCheckedSetText(benchmark::State& state)
{
    QPushButton button;
    button.setCheckable(true);
    showAndSettle(&button);
    quint64 value = 0;
    for (auto _ : state)
        setBare(button, stateOf(++value));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceQPushButtonSetCheckedSetText);

// 10 kHz for 2 s: paints of the item's button per second and whether it
// shows the last state; then the same stream into a bare button.
void BM_PushButtonStream10kHz(benchmark::State& state)
{
    if (!pushButtonTemplate()) {
        state.SkipWithError("the GUI item plug-in offers no push button");
        return;
    }
    for (auto _ : state) {
        DataItemUint8 signal;
        Plugin_GuiItem_Widget* item = newButtonItem(signal);
        QPushButton* button = buttonOf(item);
        PaintCounter counter;
        button->installEventFilter(&counter);
        Writer writer;
        writer.connectOutput(&signal);

        quint64 value = 0;
        const double seconds = streamAt10kHzFor2s([&] { writer.write(stateOf(++value) ? 1 : 0); });
        state.counters["writes/s"] = double(value) / seconds;
        state.counters["paints/s"] = double(counter.paints) / seconds;
        state.counters["last shown"] = showsState(button, stateOf(value)) ? 1.0 : 0.0;
        button->removeEventFilter(&counter);
        writer.disconnectOutput(nullptr);
        release(item);

        QPushButton reference;
        reference.setCheckable(true);
        showAndSettle(&reference);
        PaintCounter referenceCounter;
        reference.installEventFilter(&referenceCounter);
        quint64 referenceValue = 0;
        const double referenceSeconds = streamAt10kHzFor2s([&] { setBare(reference, stateOf(++referenceValue)); });
        state.counters["bare writes/s"] = double(referenceValue) / referenceSeconds;
        state.counters["bare paints/s"] = double(referenceCounter.paints) / referenceSeconds;
        reference.removeEventFilter(&referenceCounter);
    }
}
BENCHMARK(BM_PushButtonStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The item templates stay until the program ends: they belong to the
    // plug-in, which stays loaded as long.
    return runWidgetBenchmarks(argc, argv);
}
