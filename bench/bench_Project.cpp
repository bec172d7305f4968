// Project files and the program's start.
//  - Open and save a project of 500 signals and 500 bound labels, next to
//    QDomDocument parsing the same bytes.
//  - Start-up: a fresh process that shows the workbench's window with the
//    sample project, next to a fresh process that shows an empty
//    QMainWindow; median of 20 starts each.
//  - Idle: CPU time the workbench uses in 10 s with the sample open.
// The benchmark starts itself as the child process of the last two.
#include "CommandLine.h"
#include "ConfigHandler.h"
#include "DataMap.h"
#include "MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const sampleProject = KAVRIO_SAMPLE_PROJECT;

QString projectText(int count)
{
    QString signalsText;
    QString items;
    for (int i = 0; i < count; ++i) {
        signalsText += QStringLiteral("<var name=\"s%1\" type=\"uint16\" title=\"Value %1\"/>").arg(i);
        items += QStringLiteral("<label id=\"l%1\" data-in=\"s%1\"/>").arg(i);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root version=\"2.38\"><signals>%1</signals>"
                          "<layout>%2</layout><config/></root>")
        .arg(signalsText, items);
}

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

// --- Child processes -----------------------------------------------------------------

// Shows the workbench with the sample, or an empty window, and ends once it
// is on screen; with "idle" it stays 10 s and prints the CPU seconds used.
int runChild(int argc, char** argv, const char* mode)
{
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    QCommandLineParser parser;
    if (std::strcmp(mode, "empty") == 0) {
        window = std::make_unique<QMainWindow>();
    } else {
        describeCommandLine(parser);
        parser.parse({QStringLiteral("kavrio")});
        auto workbench = std::make_unique<MainWindow>(&parser);
        workbench->getDataMap()->load(QString::fromUtf8(sampleProject));
        window = std::move(workbench);
    }
    window->show();
    if (std::strcmp(mode, "idle") == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QTimer::singleShot(10000, &app, &QApplication::quit);
        QApplication::exec();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
        const double used = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime)
                            - seconds(before.ru_stime);
        std::printf("%f\n", used);
        return 0;
    }
    // Shown once the event loop has run with the window mapped.
    QTimer::singleShot(0, &app, &QApplication::quit);
    return QApplication::exec();
}

QString program;

double startMilliseconds(const char* mode)
{
    QElapsedTimer clock;
    clock.start();
    QProcess child;
    child.start(program, {QStringLiteral("--child"), QString::fromLatin1(mode)});
    child.waitForFinished(60000);
    return double(clock.nsecsElapsed()) / 1e6;
}

void startup(benchmark::State& state, const char* mode)
{
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < 20; ++i)
            times.push_back(startMilliseconds(mode));
        std::sort(times.begin(), times.end());
        state.counters["median ms"] = times[times.size() / 2];
    }
}

void BM_StartWorkbenchWithSample(benchmark::State& state)
{
    startup(state, "sample");
}
BENCHMARK(BM_StartWorkbenchWithSample)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceStartEmptyWindow(benchmark::State& state)
{
    startup(state, "empty");
}
BENCHMARK(BM_ReferenceStartEmptyWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleWithSample(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess child;
        child.start(program, {QStringLiteral("--child"), QStringLiteral("idle")});
        child.waitForFinished(60000);
        const double used = child.readAllStandardOutput().trimmed().toDouble();
        state.counters["CPU % of a core"] = used / 10.0 * 100.0;
    }
}
BENCHMARK(BM_IdleWithSample)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(1, argv, argv[2]);
    QApplication app(argc, argv);
    // The workbench's messages are not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    program = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
