#ifndef BENCHWIDGETMAIN_H
#define BENCHWIDGETMAIN_H

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>

// The main of a benchmark that shows widgets: offscreen unless a platform
// is named, and without Qt's messages, which would drown the figures in
// thousands of item notices. `run` runs the benchmarks, inside whatever
// they share that needs the application.
inline int runWidgetBenchmarks(int argc, char** argv,
                               const std::function<void()>& run = [] { benchmark::RunSpecifiedBenchmarks(); })
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    run();
    return 0;
}

#endif // BENCHWIDGETMAIN_H
