// The logger item of the GUI item plug-in (its classes linked in, the items
// cloned from the plug-in's templates as the workbench makes them) with 8
// channels, each bound to a float signal that a writer feeds through its
// output port, the way a decoder or a generator writes:
//  - full rows: the settable clock steps 1 ms per 8 values, so every value
//    fills a cell and every 8 make a line; next to the same lines formatted
//    with QString::number through a bare QTextStream into a file, in
//    alternating rounds of the same run (BenchRounds); the two files must
//    be equal byte for byte. Goal: at most twice the reference's time;
//  - overwrites: all values in one millisecond, each replacing its column's
//    cell; next to QString::number of the same values alone. Goal: at least
//    1,000,000 values/s;
//  - the heap (malloc's bytes in use, and the bytes operator new holds
//    through a counting allocator) after 10,000 and after 10 M values in
//    full rows: goal equal; the file then holds every expected byte;
//  - a shown logger fed 10,000 writes/s into each of its 8 channels for 2 s
//    on the real clock: every value taken (each column's values rising, the
//    last line the last write) and the item repainting at most 60 times/s.
#include "BenchLinkedTemplates.h"
#include "BenchRounds.h"
#include "BenchStream.h"
#include "BenchWorkbench.h"
#include "DataItemFloat.h"
#include "PGuiItem_LoggerChannel_Widget.h"
#include "PGuiItem_Logger_Widget.h"
#include "PGuiItem_TimeOfDay.h"
#include "SignalFixtures.h"
#include "Signal_Data.h"
#include "Signal_PortTyped.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Bytes that operator new handed out and that are not yet deleted.
std::atomic<long long> liveNewBytes{0};

} // namespace

void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1)) {
        liveNewBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    if (p)
        liveNewBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

#include "BenchRounds.h"

namespace {

constexpr int channelCount = 8;
constexpr int rounds = 5;
constexpr int rowsPerRound = 25000;
constexpr int overwritesPerRound = 1000000;
constexpr qint64 memoryEarly = 10000;
constexpr qint64 memoryLate = 10000000;
constexpr double goalOverwritesPerSecond = 1000000.0;
constexpr double goalRepaintsPerSecond = 60.0;
const QTime firstRowTime(1, 0, 0);

// The values written, in turn: texts of 1 to 8 significant digits, in and
// out of exponent form.
class Values
{
public:
    Values()
    {
        for (int i = 0; i < count; ++i) {
            const double wave = std::sin(i * 0.37);
            const float value = float(std::pow(10.0, (i % 13) - 6) * wave * 1234.5678);
            values.push_back(i % 7 == 0 ? float(i % 100) : value);
            texts.push_back(QString::number(double(values.back()), 'g', 8));
        }
    }
    float at(qint64 index) const { return values[size_t(index % count)]; }
    const QString& textAt(qint64 index) const { return texts[size_t(index % count)]; }

private:
    static constexpr int count = 1009;
    std::vector<float> values;
    std::vector<QString> texts;
};

const Values& values()
{
    static const Values table;
    return table;
}

// A logger with 8 channels, channel k bound to float signal k, which writer
// k feeds; the file lies in a temporary folder.
class Bench
{
public:
    ~Bench()
    {
        writers.clear();
        if (logger) {
            logger->stopLogging();
            for (PGuiItem_LoggerChannel_Widget* channel : qAsConst(logger->channels))
                channel->connectInput(nullptr);
            // The logger deletes its channels.
            logger->getPlugin()->deleteWidget(logger);
        }
    }

    bool build()
    {
        Plugin_GuiItem_Widget* prototype = BenchLinkedTemplates::find(QStringLiteral("logger"));
        Plugin_GuiItem_Widget* channelPrototype = BenchLinkedTemplates::find(QStringLiteral("loggerChannel"));
        if (!folder.isValid() || !prototype || !channelPrototype)
            return false;
        logger = dynamic_cast<PGuiItem_Logger_Widget*>(prototype->clone());
        if (!logger)
            return false;
        logger->registerChilds({channelPrototype});
        for (int k = 0; k < channelCount; ++k) {
            signalItems.push_back(std::make_unique<DataItemFloat>());
            Plugin_GuiItem_Widget* channel = channelPrototype->clone();
            if (!channel->setTreeItemParent(logger, -1)) {
                channel->getPlugin()->deleteWidget(channel);
                return false;
            }
            writers.push_back(std::make_unique<PortWriter<Signal_PortOutFloat>>());
            if (!channel->connectInput(signalItems.back().get())
                || !writers.back()->connectOutput(signalItems.back().get()))
                return false;
        }
        logger->setKavrioProperty(QStringLiteral("path"), filePath());
        return logger->channels.size() == channelCount;
    }

    QString filePath() const { return folder.filePath(QStringLiteral("logger.txt")); }

    // One value into channel k through its signal.
    void write(int k, float value)
    {
        Signal_Data data;
        writers[size_t(k)]->out.toSignalData(value, data);
        writers[size_t(k)]->out.setValue(data);
    }

    // Values from `first` on, channel 0 to 7 and again, the clock stepping
    // 1 ms per 8 values from firstRowTime.
    void writeRows(qint64 first, qint64 count)
    {
        const Values& table = values();
        for (qint64 index = first; index < first + count; ++index) {
            if (index % channelCount == 0)
                PGuiItem_TimeOfDay::pin(firstRowTime.addMSecs(int(index / channelCount)));
            write(int(index % channelCount), table.at(index));
        }
    }

    QTemporaryDir folder;
    PGuiItem_Logger_Widget* logger = nullptr;
    std::vector<std::unique_ptr<DataItemFloat>> signalItems;
    std::vector<std::unique_ptr<PortWriter<Signal_PortOutFloat>>> writers;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The header line the logger writes for its channels.
QByteArray headerOf(Bench& bench)
{
    if (!bench.logger->startLogging())
        return QByteArray();
    bench.logger->stopLogging();
    return contents(bench.filePath());
}

// Rows of values from index 0 on, as the logger should write them: formatted
// with QString::number through a bare QTextStream into a file.
void writeReference(const QString& path, const QByteArray& header, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << header;
    const Values& table = values();
    qint64 index = 0;
    for (int row = 0; row < rows; ++row) {
        out << firstRowTime.addMSecs(row).toString(QStringLiteral("hh:mm:ss.zzz")) << '\t';
        for (int k = 0; k < channelCount; ++k, ++index)
            out << QString::number(double(table.at(index)), 'g', 8) << '\t';
        out << '\n';
    }
    out.flush();
    file.close();
}

// Full rows through the logger against the same lines through a bare
// QTextStream; both files must be equal.
void BM_FullRows(benchmark::State& state)
{
    Bench bench;
    if (!bench.build()) {
        state.SkipWithError("the plug-in offers no logger with channels to build on");
        return;
    }
    const QByteArray header = headerOf(bench);
    const QString referencePath = bench.folder.filePath(QStringLiteral("reference.txt"));
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& intact) {
                QElapsedTimer clock;
                clock.start();
                writeReference(referencePath, header, rowsPerRound);
                const double seconds = double(clock.nsecsElapsed()) / 1e9;
                intact = !header.isEmpty();
                return double(rowsPerRound) * channelCount / seconds;
            },
            [&](bool& intact) {
                QElapsedTimer clock;
                clock.start();
                if (!bench.logger->startLogging())
                    return -1.0;
                bench.writeRows(0, qint64(rowsPerRound) * channelCount);
                bench.logger->stopLogging();
                const double seconds = double(clock.nsecsElapsed()) / 1e9;
                intact = contents(bench.filePath()) == contents(referencePath);
                return double(rowsPerRound) * channelCount / seconds;
            });
    }
    PGuiItem_TimeOfDay::unpin();
    if (!carried) {
        state.SkipWithError("logging did not start");
        return;
    }
    measured.report(state, "logger", "QTextStream", "values/s", 1.0, "files equal");
    // Time ratio = reference rate / logger rate.
    state.counters["goal met"] = state.counters["logger/QTextStream"].value >= 0.5 ? 1.0 : 0.0;
}
BENCHMARK(BM_FullRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// All values in one millisecond, each replacing its column's cell, against
// QString::number of the same values.
void BM_Overwrites(benchmark::State& state)
{
    Bench bench;
    if (!bench.build()) {
        state.SkipWithError("the plug-in offers no logger with channels to build on");
        return;
    }
    const QByteArray header = headerOf(bench);
    const Values& table = values();
    PGuiItem_TimeOfDay::pin(firstRowTime);
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& intact) {
                QString cell;
                QElapsedTimer clock;
                clock.start();
                for (qint64 index = 0; index < overwritesPerRound; ++index) {
                    cell = QString::number(double(table.at(index)), 'g', 8);
                    benchmark::DoNotOptimize(cell.constData());
                }
                const double seconds = double(clock.nsecsElapsed()) / 1e9;
                intact = cell == table.textAt(overwritesPerRound - 1);
                return overwritesPerRound / seconds;
            },
            [&](bool& intact) {
                QElapsedTimer clock;
                clock.start();
                if (!bench.logger->startLogging())
                    return -1.0;
                for (qint64 index = 0; index < overwritesPerRound; ++index)
                    bench.write(int(index % channelCount), table.at(index));
                const double seconds = double(clock.nsecsElapsed()) / 1e9;
                bench.logger->stopLogging();
                // One line: the last value of every column.
                QByteArray line = firstRowTime.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8() + '\t';
                for (qint64 index = overwritesPerRound - channelCount; index < overwritesPerRound; ++index)
                    line += table.textAt(index).toUtf8() + '\t';
                intact = contents(bench.filePath()) == header + line + '\n';
                return overwritesPerRound / seconds;
            });
    }
    PGuiItem_TimeOfDay::unpin();
    if (!carried) {
        state.SkipWithError("logging did not start");
        return;
    }
    measured.report(state, "logger", "QString::number", "values/s", 1.0, "line as expected");
    state.counters["goal met"] = state.counters["logger_values/s"].value >= goalOverwritesPerSecond ? 1.0 : 0.0;
}
BENCHMARK(BM_Overwrites)->Iterations(1)->Unit(benchmark::kMillisecond);

// The file's size and last line after `count` values from index 0 in full
// rows under `header`.
qint64 expectedSize(const QByteArray& header, qint64 count, QByteArray& lastLine)
{
    const Values& table = values();
    qint64 size = header.size();
    for (qint64 first = 0; first < count; first += channelCount) {
        const bool last = first + channelCount >= count;
        QByteArray line;
        qint64 length = 12 + 1 + 1;
        for (qint64 index = first; index < first + channelCount; ++index) {
            length += table.textAt(index).size() + 1;
            if (last)
                line += table.textAt(index).toUtf8() + '\t';
        }
        if (last)
            lastLine = firstRowTime.addMSecs(int(first / channelCount)).toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8()
                       + '\t' + line + '\n';
        size += length;
    }
    return size;
}

// The heap after 10,000 and after 10 M values in full rows.
void BM_HeapAfter10MValues(benchmark::State& state)
{
    for (auto _ : state) {
        Bench bench;
        if (!bench.build()) {
            state.SkipWithError("the plug-in offers no logger with channels to build on");
            return;
        }
        const QByteArray header = headerOf(bench);
        if (!bench.logger->startLogging()) {
            state.SkipWithError("logging did not start");
            return;
        }
        bench.writeRows(0, memoryEarly);
        const size_t mallocEarly = mallinfo2().uordblks;
        const long long newEarly = liveNewBytes.load();
        bench.writeRows(memoryEarly, memoryLate - memoryEarly);
        const size_t mallocLate = mallinfo2().uordblks;
        const long long newLate = liveNewBytes.load();
        bench.logger->stopLogging();
        PGuiItem_TimeOfDay::unpin();

        state.counters["malloc bytes after 10k"] = double(mallocEarly);
        state.counters["malloc bytes grown by 10M"] = double(qint64(mallocLate) - qint64(mallocEarly));
        state.counters["new bytes grown by 10M"] = double(newLate - newEarly);
        QByteArray lastLine;
        const qint64 size = expectedSize(header, memoryLate, lastLine);
        QFile file(bench.filePath());
        bool whole = file.size() == size && file.open(QIODevice::ReadOnly);
        if (whole) {
            file.seek(size - lastLine.size());
            whole = file.readAll() == lastLine;
        }
        state.counters["file bytes"] = double(file.size());
        state.counters["file whole"] = whole ? 1.0 : 0.0;
        state.counters["goal met"] = mallocLate == mallocEarly && newLate == newEarly ? 1.0 : 0.0;
    }
}
BENCHMARK(BM_HeapAfter10MValues)->Iterations(1)->Unit(benchmark::kMillisecond);

// Whether the file is what a stream of writes n = 1, 2, ... (channel k
// getting n * 8 + k) left on the real clock: every value in its own column,
// each column rising line by line, and the last line ending with the last
// write in every column.
bool streamLogged(const QByteArray& written, quint64 writes)
{
    QList<QByteArray> lines = written.split('\n');
    if (lines.size() < 3 || !lines.last().isEmpty())
        return false;
    lines.removeFirst();
    lines.removeLast();
    std::vector<double> previous(channelCount, -1.0);
    for (const QByteArray& line : qAsConst(lines)) {
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() != channelCount + 2)
            return false;
        for (int k = 0; k < channelCount; ++k) {
            const QByteArray& cell = cells[k + 1];
            if (cell.isEmpty())
                continue;
            bool isNumber = false;
            const double value = cell.toDouble(&isNumber);
            if (!isNumber || value <= previous[size_t(k)] || qint64(value) % channelCount != k)
                return false;
            previous[size_t(k)] = value;
        }
    }
    for (int k = 0; k < channelCount; ++k) {
        if (previous[size_t(k)] != double(writes * channelCount + quint64(k)))
            return false;
    }
    return true;
}

// A shown logger under 10,000 writes/s into each channel for 2 s, on the
// real clock.
void BM_Stream10kHz(benchmark::State& state)
{
    for (auto _ : state) {
        Bench bench;
        if (!bench.build()) {
            state.SkipWithError("the plug-in offers no logger with channels to build on");
            return;
        }
        bench.logger->resize(400, 300);
        bench.logger->show();
        benchDrainEvents();
        if (!bench.logger->startLogging()) {
            state.SkipWithError("logging did not start");
            return;
        }
        const PaintedStream painted = streamPaintedAt10kHzFor2s(bench.logger, [&bench](quint64 n) {
            for (int k = 0; k < channelCount; ++k)
                bench.write(k, float(n * channelCount + quint64(k)));
        });
        bench.logger->stopLogging();
        painted.report(state, std::string(), "repaints/s");
        state.counters["values/s"] = double(painted.writes) * channelCount / painted.seconds;
        state.counters["every value taken"] = streamLogged(contents(bench.filePath()), painted.writes) ? 1.0 : 0.0;
        state.counters["goal met"] = painted.paintsPerSecond() <= goalRepaintsPerSecond ? 1.0 : 0.0;
    }
}
BENCHMARK(BM_Stream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runLinkedItemBenchmarks(argc, argv);
}
