// The window's file dialogs and message boxes run event loops of their own:
// a project that a script of the open project asks for, or a close asked
// for, meanwhile waits until the question is answered and the command that
// asked it is done; a window deleted meanwhile is not touched again.
#include "CommandLine.h"
#include "ConfigHandler.h"
#include "DataMap.h"
#include "MainWindow.h"
#include "QtPrinters.h"
#include "SettingsHome.h"
#include "WaitLimits.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

const QString configHome = settingsHome();

// Answers the window's questions after a loop of its own, as a dialog
// would, in which the test's request is made.
class LoopingWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;

    std::function<void()> inLoop;
    QString fileAnswer;
    // The project open while each question was asked.
    QStringList pathsInLoop;

protected:
    QString askOpenFileName(const QString&, const QString&, const QString&) override
    {
        runLoop();
        return fileAnswer;
    }
    QString askSaveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        runLoop();
        return fileAnswer;
    }
    int askMessageBox(QMessageBox&) override
    {
        runLoop();
        return QMessageBox::Ok;
    }

private:
    void runLoop()
    {
        QEventLoop loop;
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                if (inLoop)
                    inLoop();
                QMetaObject::invokeMethod(
                    &loop,
                    [&] {
                        pathsInLoop << QFileInfo(getDataMap()->path()).fileName();
                        loop.quit();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        loop.exec();
    }
};

struct QuestionCase
{
    const char* name;
    const char* command; // the action triggered
    const char* answer;  // the file chosen in the dialog
    // "script": the open project's script asks for b.Kavrio; "close": the
    // close action, as its shortcut would.
    const char* request;
    // The questions asked, each with the request made while it is open.
    int questions;
    // The project open once the command is done, and in the end.
    const char* afterCommand;
    const char* final;
    // The signal of the project written to the chosen file; null: none.
    const char* written;
};

void PrintTo(const QuestionCase& row, std::ostream* out)
{
    *out << row.name;
}

const QuestionCase questionCases[] = {
    {"Open", "&Load Configuration...", "c.Kavrio", "script", 1, "c.Kavrio", "b.Kavrio", nullptr},
    // The copy is of the project the user saved, not of the one asked for.
    {"SaveAs", "&Save Configuration As...", "copy.Kavrio", "script", 1, "copy.Kavrio", "b.Kavrio", "a"},
    {"New", "&New Configuration...", "new.Kavrio", "close", 1, "new.Kavrio", "", nullptr},
    // The open dialog, then the "File not found" box.
    {"FileNotFound", "&Load Configuration...", "missing.Kavrio", "close", 2, "a.Kavrio", "", nullptr},
};

class NestedLoops : public ::testing::TestWithParam<QuestionCase>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(configHome.isEmpty());
        ASSERT_TRUE(folder.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("Brevanta"));
        QCoreApplication::setApplicationName(QStringLiteral("Kavrio"));
        QSettings().clear();
        describeCommandLine(parser);
        ASSERT_TRUE(parser.parse({QStringLiteral("kavrio")}));
        window = std::make_unique<LoopingWindow>(&parser);
        for (const char* name : {"a", "b", "c"})
            writeProject(QString::fromLatin1(name));
    }

    void TearDown() override
    {
        window->close();
        window.reset();
    }

    // A project whose one signal is named after the file.
    void writeProject(const QString& name)
    {
        QFile file(folder.filePath(name + ".Kavrio"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<root version=\"2.38\"><signals><var name=\"%1\" type=\"uint8\"/></signals></root>")
                       .arg(name)
                       .toUtf8());
    }

    QAction* action(const QString& text) const
    {
        for (QAction* candidate : window->findChildren<QAction*>())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    QString openFile() const { return QFileInfo(window->getDataMap()->path()).fileName(); }

    QTemporaryDir folder;
    QCommandLineParser parser;
    std::unique_ptr<LoopingWindow> window;
};

TEST_P(NestedLoops, RequestWaitsForTheQuestion)
{
    const QuestionCase& row = GetParam();
    DataMap* map = window->getDataMap();
    ASSERT_TRUE(map->load(folder.filePath("a.Kavrio")));
    map->setupAction();
    QAction* close = action("&Close Configuration");
    if (QByteArray(row.request) == "script")
        window->inLoop = [map] { map->getConfigHandler()->executeScript("{openProject:b.Kavrio}"); };
    else
        window->inLoop = [close] { close->trigger(); };
    window->fileAnswer = folder.filePath(QString::fromLatin1(row.answer));

    action(QString::fromLatin1(row.command))->trigger();
    QStringList unchanged;
    for (int question = 0; question < row.questions; ++question)
        unchanged << QStringLiteral("a.Kavrio");
    EXPECT_EQ(window->pathsInLoop, unchanged);
    EXPECT_EQ(openFile(), QString::fromLatin1(row.afterCommand));
    if (row.written) {
        QFile file(window->fileAnswer);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.contains("name=\"" + QByteArray(row.written) + "\"")) << text.constData();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return openFile() == row.final; }, waitLimitMs)) << openFile().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(openFile(), QString::fromLatin1(row.final));
}

INSTANTIATE_TEST_SUITE_P(Questions, NestedLoops, ::testing::ValuesIn(questionCases),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

// Qt's own dialogs and boxes, in whose loop the window is deleted, as a
// queued request could: the dialog goes with the window, the box is answered
// after it, and the command returns without touching the window again.
struct DeletedCase
{
    const char* name;
    // The action triggered; null: the recent entry of a missing file, whose
    // box asks whether to forget it.
    const char* command;
};

void PrintTo(const DeletedCase& row, std::ostream* out)
{
    *out << row.name;
}

const DeletedCase deletedCases[] = {
    {"New", "&New Configuration..."},
    {"SaveAs", "&Save Configuration As..."},
    {"Open", "&Load Configuration..."},
    {"FileNotFoundInTheHistory", nullptr},
};

class WindowDeletedInTheLoop : public ::testing::TestWithParam<DeletedCase>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(configHome.isEmpty());
        ASSERT_TRUE(folder.isValid());
        // Qt's own widgets, which the offscreen platform shows.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QCoreApplication::setOrganizationName(QStringLiteral("Brevanta"));
        QCoreApplication::setApplicationName(QStringLiteral("Kavrio"));
        QSettings settings;
        settings.clear();
        settings.beginWriteArray(QStringLiteral("fileHistory"));
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("path"), folder.filePath(QStringLiteral("gone.Kavrio")));
        settings.endArray();
        settings.sync();
        describeCommandLine(parser);
        ASSERT_TRUE(parser.parse({QStringLiteral("kavrio")}));
        QFile file(folder.filePath(QStringLiteral("a.Kavrio")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<root version=\"2.38\"><signals><var name=\"a\" type=\"uint8\"/></signals></root>");
    }

    QTemporaryDir folder;
    QCommandLineParser parser;
};

TEST_P(WindowDeletedInTheLoop, CommandLeavesTheDeletedWindowAlone)
{
    const DeletedCase& row = GetParam();
    auto window = std::make_unique<MainWindow>(&parser);
    ASSERT_TRUE(window->getDataMap()->load(folder.filePath(QStringLiteral("a.Kavrio"))));
    window->getDataMap()->lastPath = folder.path();

    bool answered = false;
    QTimer::singleShot(0, [&] {
        const QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        const bool fileDialog = qobject_cast<QFileDialog*>(modal.data()) != nullptr;
        EXPECT_EQ(fileDialog, row.command != nullptr);
        window.reset();
        if (auto* box = qobject_cast<QMessageBox*>(modal.data()))
            box->button(QMessageBox::Yes)->click();
        // The file dialog was the window's child.
        EXPECT_EQ(modal.isNull(), fileDialog);
        answered = true;
    });

    const QString missing = folder.filePath(QStringLiteral("gone.Kavrio"));
    QAction* trigger = nullptr;
    for (QAction* candidate : window->findChildren<QAction*>())
        if (row.command ? candidate->text() == QLatin1String(row.command) : candidate->data().toString() == missing)
            trigger = candidate;
    ASSERT_NE(trigger, nullptr);
    trigger->trigger();

    EXPECT_TRUE(answered);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Nothing was written: the project went with the window.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"a.Kavrio"});
}

INSTANTIATE_TEST_SUITE_P(Questions, WindowDeletedInTheLoop, ::testing::ValuesIn(deletedCases),
                         [](const ::testing::TestParamInfo<DeletedCase>& info) { return info.param.name; });

} // namespace
