#ifndef BENCHWORKBENCH_H
#define BENCHWORKBENCH_H

#include "ConfigHandler.h"
#include "DataMap.h"

#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QFile>
#include <QMainWindow>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// Runs the event loop until it has nothing left: layouts, paints and the
// objects whose deletion was put off.
inline void benchDrainEvents()
{
    for (int pass = 0; pass < 4; ++pass) {
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The workbench's main window with its central object, and a project file
// written into a temporary folder for it to open; `written` says whether the
// file is whole. The project open at the end is closed on the way out. As in
// the main window, the panel sits in a scroll area that resizes it, so a big
// panel scrolls instead of growing the window.
struct BenchWorkbench
{
    BenchWorkbench(const QString& fileName, const QByteArray& bytes, const QSize& size)
    {
        path = folder.filePath(fileName);
        QFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        file.close();
        userWidget = new QWidget();
        userWidget->setLayout(new QVBoxLayout());
        auto* scrollArea = new QScrollArea();
        scrollArea->setWidgetResizable(true);
        scrollArea->setWidget(userWidget);
        window.setCentralWidget(scrollArea);
        window.resize(size);
        map = std::make_unique<DataMap>(&window, userWidget, &parser);
    }

    ~BenchWorkbench() { close(); }

    BenchWorkbench(const BenchWorkbench&) = delete;
    BenchWorkbench& operator=(const BenchWorkbench&) = delete;

    // Closes the project as the main window does, with the deletions it puts
    // off.
    void close()
    {
        map->close();
        benchDrainEvents();
    }

    ConfigHandler* root() const { return map->getConfigHandler(); }

    QTemporaryDir folder;
    QString path;
    bool written = false;
    QMainWindow window;
    QWidget* userWidget = nullptr;
    QCommandLineParser parser;
    std::unique_ptr<DataMap> map;
};

#endif // BENCHWORKBENCH_H
