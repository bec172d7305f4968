// The plain text edit and the text edit items of the real GUI item plug-in
// (loaded from the plug-in folder by the template collector), shown and
// bound to a char signal, each beside a bare view of its kind (the text
// edit's figures next to QTextEdit::append):
//  - bytes per second printed into its view through the signal, for 16 KiB
//    values of 80-character lines, for 1-byte values of the same lines and
//    for one 1 MiB value without a line feed, each next to the bare view's
//    append (QPlainTextEdit::appendPlainText, QTextEdit::append) of the same
//    bytes into a view set up alike (line limit, wrapping): per value, and for the 1-byte values per
//    line, as a line log appends them. A round ends when the last text is
//    on screen. Rounds alternate between reference and item and their
//    medians are compared. Goal for 16 KiB values: at least 1 MB/s and
//    within 3x of the reference.
//  - a char signal written at 10 kHz (10 writes on a 1 ms timer) for 2 s:
//    paints of the view per second (goal: at most 60) and whether the last
//    value shows, next to the paints of a view that appends every value.
#include "BenchItemTemplate.h"
#include "BenchRounds.h"
#include "BenchStream.h"
#include "BenchWidgetMain.h"
#include "DataItemChar.h"
#include "GuiItemTemplates.h"
#include "PaintCounter.h"
#include "Plugin_GuiItem_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Writer = PortWriter<Signal_PortOutChar>;

// The view's settings the reference copies.
constexpr int maximumLines = 100000;
constexpr int lineLength = 80;
// The event loop runs after every this many bytes written, as when they come
// from a device.
constexpr qint64 loopEvery = 64 * 1024;
const QString endMarker = QStringLiteral("#end");

// What differs between the two items: the kind, the view's object name and
// how a bare view appends a line.
template <typename View>
struct ViewKind;

template <>
struct ViewKind<QPlainTextEdit>
{
    static constexpr const char* kind = "plainTextEdit";
    static constexpr const char* area = "__plainTextEdit";
    static constexpr const char* reference = "appendPlainText";
    static void append(QPlainTextEdit& view, const QString& line) { view.appendPlainText(line); }
};

template <>
struct ViewKind<QTextEdit>
{
    static constexpr const char* kind = "textEdit";
    static constexpr const char* area = "__textEdit";
    static constexpr const char* reference = "append";
    static void append(QTextEdit& view, const QString& line) { view.append(line); }
};

// A bare view set up as both items set up theirs: line limit and wrapping.
template <typename View>
void setUpAlike(View& view)
{
    view.document()->setMaximumBlockCount(maximumLines);
    view.setWordWrapMode(QTextOption::WrapAnywhere);
}

template <typename View>
Plugin_GuiItem_Widget* itemTemplate()
{
    return benchItemTemplate(QString::fromLatin1(ViewKind<View>::kind));
}

template <typename View>
View* areaOf(Plugin_GuiItem_Widget* item)
{
    return item->findChild<View*>(QString::fromLatin1(ViewKind<View>::area));
}

void showAndSettle(QWidget* widget)
{
    widget->resize(480, 320);
    widget->show();
    QApplication::processEvents();
}

// What one round prints: the values the signal carries, the pieces the
// reference appends, and the line that must end up last before the marker.
struct Workload
{
    std::vector<QByteArray> values;
    std::vector<QString> referencePieces;
    qint64 bytes = 0;
    QString lastLine;
};

// Lines of 79 numbered characters and a line feed, `total` bytes.
QByteArray lines(qint64 total)
{
    QByteArray text;
    text.reserve(int(total));
    for (int line = 0; text.size() < total; ++line)
        text += QByteArray::number(line).leftJustified(lineLength - 1, '.') + '\n';
    text.truncate(int(total));
    return text;
}

Workload valuesOf(qint64 total, int valueSize)
{
    Workload load;
    const QByteArray text = lines(total);
    for (int at = 0; at < text.size(); at += valueSize) {
        load.values.push_back(text.mid(at, valueSize));
        load.referencePieces.push_back(QString::fromUtf8(load.values.back()));
    }
    load.bytes = text.size();
    load.lastLine = QString::fromUtf8(text.mid(text.lastIndexOf('\n') + 1));
    return load;
}

Workload bytesOfLines(qint64 total)
{
    Workload load;
    const QByteArray text = lines(total);
    for (char byte : text)
        load.values.push_back(QByteArray(1, byte));
    // A line log appends line by line.
    for (const QByteArray& line : text.split('\n'))
        load.referencePieces.push_back(QString::fromUtf8(line));
    load.bytes = text.size();
    load.lastLine = QString::fromUtf8(text.mid(text.lastIndexOf('\n') + 1));
    return load;
}

Workload oneLongLine()
{
    Workload load;
    load.values.push_back(QByteArray(1 << 20, 'y'));
    load.referencePieces.push_back(QString(1 << 20, QLatin1Char('y')));
    load.bytes = 1 << 20;
    load.lastLine = load.referencePieces.back();
    return load;
}

// Runs the event loop until the marker line is on screen (a minute at most).
template <typename View>
bool waitForMarker(View* view, const QElapsedTimer& clock)
{
    while (view->document()->lastBlock().text() != endMarker) {
        if (clock.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::processEvents();
    return true;
}

template <typename View>
double throughItem(const Workload& load, bool& intact)
{
    DataItemChar signal;
    Plugin_GuiItem_Widget* item = itemTemplate<View>()->clone();
    item->connectInput(&signal);
    showAndSettle(item);
    View* view = areaOf<View>(item);
    Writer writer;
    writer.connectOutput(&signal);

    QElapsedTimer clock;
    clock.start();
    qint64 sinceLoop = 0;
    for (const QByteArray& value : load.values) {
        writer.out.setValue(value);
        sinceLoop += value.size();
        if (sinceLoop >= loopEvery) {
            QApplication::processEvents();
            sinceLoop = 0;
        }
    }
    writer.out.setValue(QByteArray("\n") + endMarker.toUtf8());
    const bool arrived = waitForMarker(view, clock);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    const QTextBlock last = view->document()->lastBlock().previous();
    intact = arrived && last.text() == load.lastLine;
    writer.disconnectOutput(nullptr);
    item->connectInput(nullptr);
    item->getPlugin()->deleteWidget(item);
    return arrived ? double(load.bytes) / seconds : -1.0;
}

template <typename View>
double throughBareView(const Workload& load, bool& intact)
{
    View view;
    setUpAlike(view);
    showAndSettle(&view);
    const qint64 piecesPerLoop = std::max<qint64>(1, qint64(load.referencePieces.size()) * loopEvery / load.bytes);

    QElapsedTimer clock;
    clock.start();
    qint64 sinceLoop = 0;
    for (const QString& piece : load.referencePieces) {
        ViewKind<View>::append(view, piece);
        if (++sinceLoop >= piecesPerLoop) {
            QApplication::processEvents();
            sinceLoop = 0;
        }
    }
    ViewKind<View>::append(view, endMarker);
    const bool arrived = waitForMarker(&view, clock);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    const QTextBlock last = view.document()->lastBlock().previous();
    intact = arrived && last.text() == load.lastLine;
    return arrived ? double(load.bytes) / seconds : -1.0;
}

template <typename View>
void measure(benchmark::State& state, const Workload& load, int rounds)
{
    if (!itemTemplate<View>()) {
        state.SkipWithError("the GUI item plug-in offers no such text view");
        return;
    }
    BenchRounds figure;
    bool carried = true;
    for (auto _ : state) {
        carried = figure.run(
            rounds, [&](bool& intact) { return throughBareView<View>(load, intact); },
            [&](bool& intact) { return throughItem<View>(load, intact); });
    }
    if (!carried) {
        state.SkipWithError("a round did not print everything within a minute");
        return;
    }
    figure.report(state, "item", ViewKind<View>::reference, "MB/s", 1e-6, "intact");
}

void BM_PlainTextEdit16KiBValues(benchmark::State& state)
{
    measure<QPlainTextEdit>(state, valuesOf(8 << 20, 16 * 1024), 5);
}
BENCHMARK(BM_PlainTextEdit16KiBValues)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextEdit16KiBValues(benchmark::State& state)
{
    measure<QTextEdit>(state, valuesOf(8 << 20, 16 * 1024), 5);
}
BENCHMARK(BM_TextEdit16KiBValues)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTextEdit1ByteValues(benchmark::State& state)
{
    measure<QPlainTextEdit>(state, bytesOfLines(256 * 1024), 5);
}
BENCHMARK(BM_PlainTextEdit1ByteValues)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextEdit1ByteValues(benchmark::State& state)
{
    measure<QTextEdit>(state, bytesOfLines(256 * 1024), 5);
}
BENCHMARK(BM_TextEdit1ByteValues)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTextEdit1MiBWithoutLineFeed(benchmark::State& state)
{
    measure<QPlainTextEdit>(state, oneLongLine(), 3);
}
BENCHMARK(BM_PlainTextEdit1MiBWithoutLineFeed)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextEdit1MiBWithoutLineFeed(benchmark::State& state)
{
    measure<QTextEdit>(state, oneLongLine(), 3);
}
BENCHMARK(BM_TextEdit1MiBWithoutLineFeed)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10 kHz for 2 s, one numbered line a value: paints of the item's view per
// second and whether its last line is the last value; then the same stream
// appended value by value to a bare view.
template <typename View>
void stream10kHz(benchmark::State& state)
{
    if (!itemTemplate<View>()) {
        state.SkipWithError("the GUI item plug-in offers no such text view");
        return;
    }
    for (auto _ : state) {
        DataItemChar signal;
        Plugin_GuiItem_Widget* item = itemTemplate<View>()->clone();
        item->connectInput(&signal);
        showAndSettle(item);
        View* view = areaOf<View>(item);
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        Writer writer;
        writer.connectOutput(&signal);

        quint64 value = 0;
        const double seconds =
            streamAt10kHzFor2s([&] { writer.out.setValue(QByteArray::number(++value) + '\n'); });
        state.counters["writes/s"] = double(value) / seconds;
        state.counters["paints/s"] = double(counter.paints) / seconds;
        state.counters["last shown"] =
            view->document()->lastBlock().previous().text() == QString::number(value) ? 1.0 : 0.0;
        view->viewport()->removeEventFilter(&counter);
        writer.disconnectOutput(nullptr);
        item->connectInput(nullptr);
        item->getPlugin()->deleteWidget(item);

        View reference;
        setUpAlike(reference);
        showAndSettle(&reference);
        PaintCounter referenceCounter;
        reference.viewport()->installEventFilter(&referenceCounter);
        quint64 referenceValue = 0;
        const double referenceSeconds = streamAt10kHzFor2s(
            [&] { ViewKind<View>::append(reference, QString::number(++referenceValue)); });
        state.counters[std::string(ViewKind<View>::reference) + " paints/s"] =
            double(referenceCounter.paints) / referenceSeconds;
        reference.viewport()->removeEventFilter(&referenceCounter);
    }
}

void BM_PlainTextEditStream10kHz(benchmark::State& state)
{
    stream10kHz<QPlainTextEdit>(state);
}
BENCHMARK(BM_PlainTextEditStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextEditStream10kHz(benchmark::State& state)
{
    stream10kHz<QTextEdit>(state);
}
BENCHMARK(BM_TextEditStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The item templates stay until the program ends: they belong to the
    // plug-in, which stays loaded as long.
    return runWidgetBenchmarks(argc, argv);
}
