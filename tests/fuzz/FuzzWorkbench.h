#ifndef FUZZWORKBENCH_H
#define FUZZWORKBENCH_H

#include "ConfigHandler.h"
#include "DataMap.h"
#include "PluginManager.h"

#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

// The workbench as the fuzz targets that open projects need it: a main
// window with its central object (DataMap) and the real plug-ins, opening
// project files from a temporary folder. Message boxes are closed as soon
// as their loop runs, so that no input waits for a user. Made once, in
// LLVMFuzzerInitialize, after the application.
class FuzzWorkbench
{
public:
    FuzzWorkbench()
    {
        userWidget = new QWidget();
        userWidget->setLayout(new QVBoxLayout());
        window.setCentralWidget(userWidget);
        window.resize(800, 600);
        map = std::make_unique<DataMap>(&window, userWidget, &parser);
        // Runs in every event loop, the message boxes' included.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(0);
        if (!folder.isValid())
            std::abort();
    }
    ~FuzzWorkbench()
    {
        closer.stop();
        map.reset();
    }

    // The QApplication (offscreen, Qt's messages dropped) and the workbench,
    // for LLVMFuzzerInitialize.
    static FuzzWorkbench* start(int* argc, char*** argv)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        // Lives to the end: Qt's own statics are gone by the time exit
        // handlers run.
        new QApplication(*argc, *argv);
        // Kept to the end and reachable, not deleted at exit: by then Qt has
        // let go of what its windows' destructors need. The plug-in table
        // (made while the workbench loads its templates) is emptied before
        // the exit's leak check.
        static FuzzWorkbench* made = nullptr;
        made = new FuzzWorkbench;
        // The scratch folder goes with every run that ends normally: its
        // owner is never deleted.
        std::atexit([] {
            made->folder.remove();
            PluginManager::unloadAll();
        });
        return made;
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // Writes the project file and opens it as the main window does.
    bool open(const QString& path, const QByteArray& bytes)
    {
        if (!write(path, bytes))
            std::abort();
        const bool loaded = map->load(path);
        map->setupAction();
        QCoreApplication::processEvents();
        return loaded;
    }

    ConfigHandler* root() const { return map->getConfigHandler(); }

    QTemporaryDir folder;
    QMainWindow window;
    QWidget* userWidget = nullptr;
    QCommandLineParser parser;
    QTimer closer;
    std::unique_ptr<DataMap> map;
};

#endif // FUZZWORKBENCH_H
