#ifndef BENCHPLUGINMAIN_H
#define BENCHPLUGINMAIN_H

#include "PluginManager.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>

// The main of a benchmark that loads the real plug-ins into a core
// application. The wiring's notices would drown the figures, so Qt's
// messages are dropped. After the run, `release` lets go of what the
// benchmarks kept of the plug-ins (their projects), and the plug-ins are
// unloaded.
inline int runPluginBenchmarks(int argc, char** argv, const std::function<void()>& release = {})
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (release)
        release();
    PluginManager::unloadAll();
    return 0;
}

#endif // BENCHPLUGINMAIN_H
