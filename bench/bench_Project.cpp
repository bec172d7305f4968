// Project files and the program's start.
//  - Open and save a project of 500 signals and 500 bound labels, next to
//    QDomDocument parsing the same bytes.
//  - Start-up: a fresh process that shows the workbench's window with the
//    sample project (its generator switched off) until its first paint, next
//    to a fresh process that shows an empty QMainWindow, each timed by the
//    process itself from its own start; median of 20 starts each, taken in
//    turns, and their ratio.
//  - Memory kept by projects opened in turn (the sample and a tutorial), per
//    open, next to the heap the open sample takes.
//  - Idle: CPU time, wake-ups and threads of the workbench in 10 s with the
//    sample open, its generator off and on, next to an empty event loop and
//    a bare timer of the generator's interval.
// The benchmark starts itself as the child process of the last two.
#include "BenchHeap.h"
#include "BenchProjectFile.h"
#include "CommandLine.h"
#include "ConfigHandler.h"
#include "DataMap.h"
#include "MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDomDocument>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Both children start the clock here, at this program's first own code, once its libraries are linked and loaded.
const double processStartMs = monotonicMs();

const char* const sampleProject = KAVRIO_SAMPLE_PROJECT;

void BM_ReferenceParseProject(benchmark::State& state)
{
    const QByteArray bytes = projectText(int(state.range(0))).toUtf8();
    for (auto _ : state) {
        QDomDocument document;
        benchmark::DoNotOptimize(document.setContent(bytes));
    }
}
BENCHMARK(BM_ReferenceParseProject)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_OpenAndSaveProject(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("project.Kavrio"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(projectText(int(state.range(0))).toUtf8());
    file.close();
    QWidget userWidget;
    userWidget.setLayout(new QVBoxLayout());
    userWidget.resize(1000, 800);
    userWidget.show();
    ConfigHandler root;
    root.userWidget = &userWidget;
    for (auto _ : state) {
        if (!root.load(nullptr, path) || !root.save()) {
            state.SkipWithError("the project did not load and save");
            break;
        }
        QApplication::processEvents();
    }
    root.close();
}
BENCHMARK(BM_OpenAndSaveProject)->Arg(500)->Unit(benchmark::kMillisecond);

// The heap in use, in bytes, with what freeing put off done first.
double heapInUse()
{
    benchSettleHeap();
    return double(mallinfo2().uordblks);
}

// Memory kept by projects opened one after another in a shown workbench
// window: the sample and a tutorial in turn, 100 opens. The heap in use
// after the first 20 opens and after all of them; their difference per open
// is what each opened project leaves behind (goal: about 0), beside the
// heap the open sample itself takes, measured in the same run (the
// reference). The log box, which keeps the opens' lines, is cleared before
// each reading.
void BM_ProjectsOpenedInTurnHeap(benchmark::State& state)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.parse({QStringLiteral("kavrio")});
    MainWindow window(&parser);
    window.show();
    DataMap* dataMap = window.getDataMap();
    const QStringList projects{QString::fromUtf8(sampleProject), QStringLiteral(KAVRIO_TUTORIAL_PROJECT)};
    const auto settle = [] {
        for (int pass = 0; pass < 3; ++pass) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    };
    const auto reading = [&window, &settle] {
        for (QPlainTextEdit* log : window.findChildren<QPlainTextEdit*>())
            log->clear();
        settle();
        return heapInUse();
    };
    int opens = 0;
    const auto openNext = [&] {
        const bool loaded = dataMap->load(projects.at(opens++ % projects.size()));
        settle();
        return loaded;
    };
    double warm = 0;
    double last = 0;
    double sample = 0;
    for (auto _ : state) {
        while (opens < 20)
            if (!openNext()) {
                state.SkipWithError("a project did not open");
                return;
            }
        warm = reading();
        while (opens < 100)
            if (!openNext()) {
                state.SkipWithError("a project did not open");
                return;
            }
        last = reading();
        dataMap->close();
        settle();
        const double closed = reading();
        dataMap->load(projects.at(0));
        settle();
        sample = reading() - closed;
        dataMap->close();
        settle();
    }
    state.counters["kept_per_open_KB"] = (last - warm) / 80 / 1024;
    state.counters["open_sample_KB"] = sample / 1024;
}
BENCHMARK(BM_ProjectsOpenedInTurnHeap)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Child processes -----------------------------------------------------------------

// The sample's signal generator, switched as a user would through its "on"
// property once the project is open.
const QString generatorId = QStringLiteral("waveGenerator");
// The generator's update interval in the sample, for the bare timer beside it.
constexpr int generatorIntervalMs = 100;
// How long an idle child is watched.
constexpr int idleSeconds = 10;

// Ends the event loop at the first paint of the window it watches and says,
// on its standard output, how long the process took to get there, so that
// the teardown is not timed. Idle children go on running instead and only
// note when the first paint has been handled.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget* window, bool quitOnPaint, std::function<void()> afterPaint = {})
        : quitOnPaint(quitOnPaint)
        , afterPaint(std::move(afterPaint))
    {
        window->installEventFilter(this);
    }

    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || painted)
            return QObject::eventFilter(watched, event);
        painted = true;
        if (quitOnPaint) {
            const double wallMs = monotonicMs() - processStartMs;
            // The CPU time too: on a busy machine it varies less than the
            // wall time.
            timespec cpu{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            std::printf("painted %f %f\n", wallMs, double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        } else if (afterPaint) {
            // Once this paint has been handled.
            QTimer::singleShot(0, this, afterPaint);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitOnPaint;
    std::function<void()> afterPaint;
};

// CPU seconds of the whole process so far, from /proc as top shows them.
double processCpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which ends at the last ')': state
    // first, so utime and stime (fields 14 and 15) are at 11 and 12 here.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The same to the nanosecond: /proc counts in ticks of 10 ms, coarse beside
// the few milliseconds an idle second costs.
double processCpuSecondsPrecise()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
}

// Times this process's threads gave up the CPU to wait, all threads alike.
long processWakeUps()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

int processThreads()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Modes: "empty" and "sample" end at the first paint; "idle" (sample, its
// generator off), "idleGenerator" (sample, generator on), "idleEmpty" (an
// empty window) and "idleTimer" (an empty window with a bare timer of the
// generator's interval) stay 10 s from their first paint and print the CPU
// seconds from /proc, the wake-ups, the threads of the process and the CPU
// seconds to the nanosecond.
int runChild(int argc, char** argv, const QString& mode)
{
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    QCommandLineParser parser;
    QTimer bareTimer;
    const bool withSample = mode == QLatin1String("sample") || mode == QLatin1String("idle")
                            || mode == QLatin1String("idleGenerator");
    if (!withSample) {
        window = std::make_unique<QMainWindow>();
        if (mode == QLatin1String("idleTimer")) {
            bareTimer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&bareTimer, &QTimer::timeout, [] {});
            bareTimer.start(generatorIntervalMs);
        }
    } else {
        describeCommandLine(parser);
        parser.parse({QStringLiteral("kavrio")});
        auto workbench = std::make_unique<MainWindow>(&parser);
        DataMap* dataMap = workbench->getDataMap();
        dataMap->load(QString::fromUtf8(sampleProject));
        if (mode != QLatin1String("idleGenerator"))
            dataMap->onGuiById(generatorId, QStringLiteral("on"), QStringLiteral("false"));
        window = std::move(workbench);
    }

    const bool idle = mode.startsWith(QLatin1String("idle"));
    double cpuBefore = 0;
    double preciseCpuBefore = 0;
    long wakeUpsBefore = 0;
    FirstPaintWatch watch(window.get(), !idle, [&] {
        cpuBefore = processCpuSeconds();
        preciseCpuBefore = processCpuSecondsPrecise();
        wakeUpsBefore = processWakeUps();
        QTimer::singleShot(idleSeconds * 1000, &app, &QApplication::quit);
    });
    // A window that never paints fails the run rather than hanging it.
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(1); });
    window->show();
    const int result = watch.painted && !idle ? 0 : QApplication::exec();
    if (idle && result == 0)
        std::printf("%f %ld %d %f\n", processCpuSeconds() - cpuBefore, processWakeUps() - wakeUpsBefore,
                    processThreads(), processCpuSecondsPrecise() - preciseCpuBefore);
    return result;
}

QString program;

struct StartTimes
{
    // From the child's own start to its first paint, as the child timed it;
    // negative when it did not paint.
    double wallMs = -1;
    // The child's own CPU time until then, the loading of its libraries
    // included.
    double cpuMs = -1;
};

StartTimes startMilliseconds(const char* mode)
{
    StartTimes times;
    QProcess child;
    child.start(program, {QStringLiteral("--child"), QString::fromLatin1(mode)});
    while (child.waitForReadyRead(60000)) {
        if (!child.canReadLine())
            continue;
        const QList<QByteArray> figures = child.readLine().trimmed().split(' ');
        if (figures.size() == 3 && figures.at(0) == "painted") {
            times.wallMs = figures.at(1).toDouble();
            times.cpuMs = figures.at(2).toDouble();
            break;
        }
    }
    child.waitForFinished(60000);
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Start-up to the first paint of the window with the sample, its generator
// switched off after loading, next to an empty QMainWindow. The two kinds
// start in turns, so that a busy spell of the machine falls on both alike.
void BM_StartWorkbenchWithSample(benchmark::State& state)
{
    constexpr int starts = 20;
    for (auto _ : state) {
        std::vector<double> wall[2];
        std::vector<double> cpu[2];
        for (int i = 0; i < starts; ++i) {
            for (int kind = 0; kind < 2; ++kind) {
                const StartTimes times = startMilliseconds(kind == 0 ? "sample" : "empty");
                if (times.wallMs < 0) {
                    state.SkipWithError("the window did not paint");
                    return;
                }
                wall[kind].push_back(times.wallMs);
                cpu[kind].push_back(times.cpuMs);
            }
        }
        const double sampleMs = median(wall[0]);
        const double emptyMs = median(wall[1]);
        state.counters["median ms"] = sampleMs;
        state.counters["median CPU ms"] = median(cpu[0]);
        state.counters["empty median ms"] = emptyMs;
        state.counters["empty median CPU ms"] = median(cpu[1]);
        state.counters["ratio"] = sampleMs / emptyMs;
        std::printf("Start-up to the first paint, each process timed from its own start, median of %d: "
                    "workbench with the sample %.1f ms, empty QMainWindow %.1f ms, ratio %.1f\n",
                    starts, sampleMs, emptyMs, sampleMs / emptyMs);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_StartWorkbenchWithSample)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10 s after the first paint: the share of one core used, the wake-ups a
// second and the threads of the process at the end.
void idle(benchmark::State& state, const char* mode)
{
    for (auto _ : state) {
        QProcess child;
        child.start(program, {QStringLiteral("--child"), QString::fromLatin1(mode)});
        child.waitForFinished(60000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || figures.size() != 4) {
            state.SkipWithError("the idle child did not report");
            return;
        }
        state.counters["CPU % of a core"] = figures.at(0).toDouble() / idleSeconds * 100.0;
        state.counters["wake-ups/s"] = figures.at(1).toDouble() / idleSeconds;
        state.counters["threads"] = figures.at(2).toDouble();
        state.counters["CPU % precise"] = figures.at(3).toDouble() / idleSeconds * 100.0;
    }
}

// The sample with its generator switched off.
void BM_IdleWithSample(benchmark::State& state)
{
    idle(state, "idle");
}
BENCHMARK(BM_IdleWithSample)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An empty window's event loop, measured alike.
void BM_ReferenceIdleEmptyLoop(benchmark::State& state)
{
    idle(state, "idleEmpty");
}
BENCHMARK(BM_ReferenceIdleEmptyLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sample with its generator on: the generator's own cost is this less
// the sample with it off, beside the bare timer less the empty loop.
void BM_IdleWithSampleGeneratorOn(benchmark::State& state)
{
    idle(state, "idleGenerator");
}
BENCHMARK(BM_IdleWithSampleGeneratorOn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bare precise timer of the generator's interval in an empty window's loop.
void BM_ReferenceIdleBareTimer(benchmark::State& state)
{
    idle(state, "idleTimer");
}
BENCHMARK(BM_ReferenceIdleBareTimer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(1, argv, QString::fromLatin1(argv[2]));
    QApplication app(argc, argv);
    // The workbench's messages are not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    program = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
