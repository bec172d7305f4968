#ifndef SCRIPTPROJECT_H
#define SCRIPTPROJECT_H

// A workbench (main window, central object) opening real project files from
// a temporary folder, for the script and action tests; Watchdog.h ends a test
// program stuck in a script that never stops.
#include "ConfigHandler.h"
#include "DataItemPool.h"
#include "DataMap.h"
#include "GuiItemPool.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "QtPrinters.h"
#include "WaitLimits.h"
#include "Watchdog.h"
#include "Plugin_GuiItem_Widget.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "<root version="2.38">" around the sections given.
inline QByteArray projectText(const QByteArray& sections)
{
    return "<root version=\"2.38\">" + sections + "</root>";
}

// Public: the rows of data-driven tests check through it.
class ScriptProject : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        userWidget = new QWidget();
        userWidget->setLayout(new QVBoxLayout());
        window.setCentralWidget(userWidget);
        window.resize(800, 600);
        map = std::make_unique<DataMap>(&window, userWidget, &parser);
    }

    void TearDown() override
    {
        map.reset();
        PluginManager::unloadAll();
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Writes the project file and opens it as the main window does.
    bool open(const QByteArray& sections, const QString& name = QStringLiteral("project.Kavrio"))
    {
        if (!writeFile(path(name), projectText(sections)))
            return false;
        const bool loaded = map->load(path(name));
        map->setupAction();
        QCoreApplication::processEvents();
        messages.clear();
        log.clear();
        return loaded;
    }

    // open(), then the window shown and exposed, so that clicks and paints
    // reach the items.
    bool openShown(const QByteArray& sections)
    {
        if (!open(sections))
            return false;
        window.show();
        return QTest::qWaitForWindowExposed(&window, waitLimitMs);
    }

    ConfigHandler* root() const { return map->getConfigHandler(); }

    DataItem* signal(const char* path) const { return root()->getDataItem(QString::fromLatin1(path)); }

    Plugin_GuiItem_Widget* item(const char* id) const
    {
        return root()->layout ? root()->layout->findChild<Plugin_GuiItem_Widget*>(QString::fromLatin1(id)) : nullptr;
    }

    // The Qt widget of that name inside the item, or null.
    template <typename Widget>
    Widget* widgetOf(const char* id, const char* name) const
    {
        Plugin_GuiItem_Widget* found = item(id);
        return found ? found->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
    }

    // The info lines of the executor's detail level, in order.
    QStringList detailLines() const { return messages.texts(QtInfoMsg).filter(QRegularExpression("^\\[2\\]")); }

    QTemporaryDir folder;
    QMainWindow window;
    QWidget* userWidget = nullptr;
    QCommandLineParser parser;
    LogCapture log;
    MessageCapture messages;
    std::unique_ptr<DataMap> map;
};

#endif // SCRIPTPROJECT_H
