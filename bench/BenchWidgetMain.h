#ifndef BENCHWIDGETMAIN_H
#define BENCHWIDGETMAIN_H

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

// The main of a benchmark that shows widgets: offscreen unless a platform
// is named, and without Qt's messages, which would drown the figures in
// thousands of item notices.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#endif // BENCHWIDGETMAIN_H
