// The main window's commands: actions by project state, the configuration
// commands and their dialogs, recent files, settings and the window's close.
#include "CommandLine.h"
#include "DataItem.h"
#include "DataMap.h"
#include "ConfigHandler.h"
#include "LogBox.h"
#include "LogWindow.h"
#include "MainWindow.h"
#include "QtPrinters.h"
#include "SettingsHome.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>


namespace {

const QString configHome = settingsHome();

// The window with its modal questions answered by the test: file dialogs
// take the next prepared answer, message boxes are recorded and answered.
class TestWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;

    struct Box
    {
        QString text;
        QString informativeText;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    QStringList fileAnswers;
    QList<QStringList> fileQuestions;
    QMessageBox::StandardButton boxAnswer = QMessageBox::No;
    QList<Box> boxes;

protected:
    QString askOpenFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return answerFile(QStringLiteral("open"), caption, folder, filter);
    }
    QString askSaveFileName(const QString& caption, const QString& folder, const QString& filter,
                            const QString& defaultSuffix) override
    {
        return answerFile(QStringLiteral("save"), caption, folder, filter, defaultSuffix);
    }
    int askMessageBox(QMessageBox& box) override
    {
        QMessageBox::StandardButton defaultButton =
            box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
        boxes.append({box.text(), box.informativeText(), box.standardButtons(), defaultButton});
        return box.standardButtons() == (QMessageBox::Yes | QMessageBox::No) ? boxAnswer : QMessageBox::Ok;
    }

private:
    QString answerFile(const QString& kind, const QString& caption, const QString& folder, const QString& filter,
                       const QString& defaultSuffix = QString())
    {
        fileQuestions.append({kind, caption, folder, filter});
        if (kind == QLatin1String("save"))
            fileQuestions.last() << defaultSuffix;
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
};

class Commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(configHome.isEmpty());
        ASSERT_TRUE(projects.isValid());
        // The names the window keys its settings by; each test starts empty.
        QCoreApplication::setOrganizationName(QStringLiteral("Brevanta"));
        QCoreApplication::setApplicationName(QStringLiteral("Kavrio"));
        QSettings().clear();
    }

    void TearDown() override
    {
        for (auto& window : windows)
            window->close();
        windows.clear();
    }

    TestWindow* makeWindow(const QStringList& arguments = {})
    {
        auto parser = std::make_unique<QCommandLineParser>();
        describeCommandLine(*parser);
        EXPECT_TRUE(parser->parse(QStringList{QStringLiteral("kavrio")} + arguments));
        windows.push_back(std::make_unique<TestWindow>(parser.get()));
        parsers.push_back(std::move(parser));
        return windows.back().get();
    }

    // A copy of a project file of the test data, which the test may change.
    QString copyFixture(const QString& name)
    {
        const QString path = projects.filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(KAVRIO_PROJECT_FIXTURES "/") + name, path)) << name.toStdString();
        return path;
    }

    // A small project file with a "signals" section.
    QString writeProject(const QString& name)
    {
        const QString path = projects.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<root version=\"2.38\">\n <signals>\n  <var name=\"u8\" type=\"uint8\"/>\n </signals>\n</root>\n");
        return path;
    }

    static QAction* action(QWidget* window, const QString& text)
    {
        for (QAction* candidate : window->findChildren<QAction*>())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    static QMenu* recentMenu(QWidget* window)
    {
        for (QMenu* menu : window->findChildren<QMenu*>())
            if (menu->title() == QLatin1String("Recent Files"))
                return menu;
        return nullptr;
    }

    // The recent files as the submenu lists them, with its fixed tail checked.
    static QStringList history(QWidget* window)
    {
        QMenu* menu = recentMenu(window);
        if (!menu) {
            ADD_FAILURE() << "no Recent Files menu";
            return {};
        }
        const QList<QAction*> entries = menu->actions();
        EXPECT_GE(entries.size(), 2);
        if (entries.size() < 2)
            return {};
        EXPECT_TRUE(entries[entries.size() - 2]->isSeparator());
        EXPECT_EQ(entries.last()->text(), "Delete History");
        EXPECT_EQ(menu->isEnabled(), entries.size() > 2);
        QStringList paths;
        for (int i = 0; i < entries.size() - 2; ++i) {
            EXPECT_EQ(entries[i]->text(), entries[i]->data().toString());
            EXPECT_EQ(entries[i]->statusTip(), "Load " + entries[i]->text());
            paths << entries[i]->data().toString();
        }
        return paths;
    }

    static void chooseRecent(QWidget* window, const QString& path)
    {
        for (QAction* entry : recentMenu(window)->actions())
            if (entry->data().toString() == path) {
                entry->trigger();
                return;
            }
        ADD_FAILURE() << "no recent entry " << path.toStdString();
    }

    static QString sizeLabelText(QMainWindow* window)
    {
        // The version label and the size label; the latter is the other one.
        for (QLabel* label : window->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (!label->text().startsWith(QLatin1String("Kavrio Version")))
                return label->text();
        return QStringLiteral("<no size label>");
    }

    static void sendResize(QWidget* window, QSize size)
    {
        QResizeEvent event(size, window->size());
        QApplication::sendEvent(window, &event);
    }

    static void seedHistory(const QStringList& paths)
    {
        QSettings settings;
        settings.beginWriteArray(QStringLiteral("fileHistory"));
        for (int i = 0; i < paths.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("path"), paths[i]);
        }
        settings.endArray();
    }

    QTemporaryDir projects;
    std::vector<std::unique_ptr<QCommandLineParser>> parsers;
    std::vector<std::unique_ptr<TestWindow>> windows;
};

// --- Actions, menus and the state of the project -----------------------------------

TEST_F(Commands, MenusAndActionsWithoutAProject)
{
    TestWindow* window = makeWindow();

    QStringList menus;
    for (QAction* entry : window->menuBar()->actions())
        menus << (entry->isSeparator() ? QStringLiteral("|") : entry->text());
    EXPECT_EQ(menus, QStringList({"&File", "|", "Options", "View", "&Help"}));

    QMenu* file = window->menuBar()->actions()[0]->menu();
    QStringList entries;
    for (QAction* entry : file->actions())
        entries << (entry->isSeparator() ? QStringLiteral("|") : entry->text());
    EXPECT_EQ(entries, QStringList({"&New Configuration...", "&Load Configuration...", "&Save Configuration...",
                                    "&Save Configuration As...", "&Close Configuration", "|", "Recent Files", "|",
                                    "&Exit"}));
    // The log dock's entry first, the styles after the window's own entries;
    // About heads Help.
    QStringList view;
    for (QAction* entry : window->menuBar()->actions()[3]->menu()->actions())
        view << entry->text();
    EXPECT_EQ(view.mid(1, 2), QStringList({"Reset Windows", "Styles"}));
    EXPECT_EQ(window->menuBar()->actions()[4]->menu()->actions().value(0)->text(), "&About");
    EXPECT_EQ(action(window, "&About")->statusTip(), "Show the application's About box");
    EXPECT_EQ(action(window, "&New Configuration...")->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(action(window, "&Close Configuration")->statusTip(), "Close current configuration");
    EXPECT_TRUE(action(window, "Edit Mode")->isCheckable());

    for (const char* enabled : {"&New Configuration...", "&Load Configuration...", "Edit Mode", "&Exit"})
        EXPECT_TRUE(action(window, enabled)->isEnabled()) << enabled;
    for (const char* disabled : {"&Save Configuration...", "&Save Configuration As...", "&Close Configuration"})
        EXPECT_FALSE(action(window, disabled)->isEnabled()) << disabled;
    EXPECT_TRUE(history(window).isEmpty());
    EXPECT_FALSE(recentMenu(window)->isEnabled());

    // A cancelled dialog does nothing; the dialogs start in the last folder.
    window->getDataMap()->lastPath = projects.path();
    action(window, "&Load Configuration...")->trigger();
    action(window, "&New Configuration...")->trigger();
    ASSERT_EQ(window->fileQuestions.size(), 2);
    EXPECT_EQ(window->fileQuestions[0],
              QStringList({"open", "Load configuation file", projects.path(), "*.Kavrio"}));
    EXPECT_EQ(window->fileQuestions[1],
              QStringList({"save", "Select new configuation file", projects.path(), "*.Kavrio", "Kavrio"}));
    EXPECT_FALSE(window->getDataMap()->isFileLoaded());
    EXPECT_TRUE(window->boxes.isEmpty());
}

TEST_F(Commands, ActionsFollowNewEditModeAndClose)
{
    TestWindow* window = makeWindow();
    const QString path = projects.filePath("new.Kavrio");
    window->fileAnswers << path;
    action(window, "&New Configuration...")->trigger();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(window->getDataMap()->path(), path);
    EXPECT_EQ(window->statusBar()->currentMessage(), "New configuration file created.");
    for (const char* enabled : {"&Save Configuration...", "&Save Configuration As...", "&Close Configuration"})
        EXPECT_TRUE(action(window, enabled)->isEnabled()) << enabled;
    // A new file is not a recent one until it is saved.
    EXPECT_TRUE(history(window).isEmpty());

    // Edit mode shows the window's size while it is resized; leaving it clears it.
    action(window, "Edit Mode")->trigger();
    EXPECT_TRUE(window->getDataMap()->isEditMode());
    EXPECT_TRUE(action(window, "&Save Configuration...")->isEnabled());
    sendResize(window, QSize(800, 600));
    EXPECT_EQ(sizeLabelText(window), "800, 600");
    action(window, "Edit Mode")->trigger();
    EXPECT_FALSE(window->getDataMap()->isEditMode());
    EXPECT_EQ(sizeLabelText(window), "");
    sendResize(window, QSize(810, 610));
    EXPECT_EQ(sizeLabelText(window), "");

    action(window, "&Save Configuration...")->trigger();
    EXPECT_EQ(history(window), QStringList{path});

    action(window, "&Close Configuration")->trigger();
    EXPECT_FALSE(window->getDataMap()->isFileLoaded());
    EXPECT_EQ(window->statusBar()->currentMessage(), "Configuration closed.");
    for (const char* disabled : {"&Save Configuration...", "&Save Configuration As...", "&Close Configuration"})
        EXPECT_FALSE(action(window, disabled)->isEnabled()) << disabled;
}

// --- Qt's own save dialog ----------------------------------------------------------------

// New and Save As answered in Qt's own dialog as a user would: a name typed
// without a suffix is saved with the project suffix, which the load dialog's
// filter shows.
struct TypedNameCase
{
    const char* name;
    const char* command;
    const char* typed;
    const char* written;
};

void PrintTo(const TypedNameCase& row, std::ostream* out)
{
    *out << row.name;
}

const TypedNameCase typedNameCases[] = {
    {"New", "&New Configuration...", "mypanel", "mypanel.Kavrio"},
    {"SaveAs", "&Save Configuration As...", "mypanel", "mypanel.Kavrio"},
    {"SaveAsWithTheSuffix", "&Save Configuration As...", "mypanel.Kavrio", "mypanel.Kavrio"},
};

class SaveDialogs : public Commands, public ::testing::WithParamInterface<TypedNameCase>
{
};

TEST_P(SaveDialogs, TypedNameIsSavedWithTheProjectSuffix)
{
    const TypedNameCase& row = GetParam();
    // Qt's own widgets, which the offscreen platform shows and a test can
    // type into.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QCommandLineParser parser;
    describeCommandLine(parser);
    ASSERT_TRUE(parser.parse({QStringLiteral("kavrio")}));
    MainWindow window(&parser);
    DataMap* map = window.getDataMap();
    ASSERT_TRUE(map->load(writeProject(QStringLiteral("opened.Kavrio"))));
    map->lastPath = projects.path();

    QStringList asked;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog shown";
            return;
        }
        asked << dialog->windowTitle() << dialog->directory().absolutePath() << dialog->nameFilters();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "no file name field";
            dialog->reject();
            return;
        }
        name->setText(QString::fromLatin1(row.typed));
        // The dialog's own accept, as its Save button calls it.
        static_cast<QDialog*>(dialog)->accept();
    });
    action(&window, QString::fromLatin1(row.command))->trigger();

    EXPECT_EQ(asked, QStringList({"Select new configuation file", projects.path(), "*.Kavrio"}));
    EXPECT_EQ(map->path(), projects.filePath(QString::fromLatin1(row.written)));
    window.close();
    EXPECT_EQ(QDir(projects.path()).entryList(QDir::Files, QDir::Name),
              QStringList({QString::fromLatin1(row.written), "opened.Kavrio"}));
}

INSTANTIATE_TEST_SUITE_P(TypedNames, SaveDialogs, ::testing::ValuesIn(typedNameCases),
                         [](const ::testing::TestParamInfo<TypedNameCase>& info) { return info.param.name; });

// --- What reading and writing project files logs ---------------------------------

// A project file that cannot be read as it is shows the log dock, hidden at
// start, with the reason in it, and the status bar names the file with the
// outcome. A file read without a problem leaves the dock hidden.
struct ProblemFileCase
{
    const char* name;
    const char* fixture; // null: a sound project
    const char* logLine; // a pattern, %1 the file's path; null: none expected
    const char* state;
};

void PrintTo(const ProblemFileCase& row, std::ostream* out)
{
    *out << row.name;
}

const char* const xmlError = R"(>>> CRITICAL : Error in the xml file '%1': .+\. line \d+, column \d+)";

const ProblemFileCase problemFileCases[] = {
    {"Malformed", "malformed.Kavrio", xmlError, "Configuration not loaded."},
    {"Truncated", "truncated.Kavrio", xmlError, "Configuration not loaded."},
    {"Empty", "empty.Kavrio", xmlError, "Configuration not loaded."},
    {"UnknownItemKind", "unknownKind.Kavrio", ">>> CRITICAL : GuiItem 'noSuchKind' unknown\\.",
     "Configuration loaded with errors."},
    {"Sound", nullptr, nullptr, "Configuration loaded."},
};

// The log's lines but the offscreen platform's own warning, which showing a
// window or a dock gives there.
QStringList logLinesOf(LogBox* log)
{
    QStringList lines = logLines(log->textEdit);
    lines.removeAll(QStringLiteral(">>> WARNING  : This plugin does not support propagateSizeHints()"));
    return lines;
}

class ProblemFiles : public Commands, public ::testing::WithParamInterface<ProblemFileCase>
{
};

TEST_P(ProblemFiles, ShowTheLogDockWithTheReason)
{
    const ProblemFileCase& row = GetParam();
    TestWindow* window = makeWindow();
    window->show();
    QCoreApplication::processEvents();
    LogBox* log = window->getLogDock();
    ASSERT_TRUE(log->isHidden());

    const QString path = row.fixture ? copyFixture(QString::fromLatin1(row.fixture))
                                     : writeProject(QStringLiteral("sound.Kavrio"));
    window->fileAnswers << path;
    action(window, "&Load Configuration...")->trigger();

    if (!row.logLine) {
        EXPECT_TRUE(log->isHidden());
        EXPECT_EQ(window->statusBar()->currentMessage(), row.state);
        return;
    }
    EXPECT_TRUE(log->isVisible());
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QString::fromLatin1(row.logLine).replace(QLatin1String("%1"), QRegularExpression::escape(path))));
    const QStringList lines = logLinesOf(log);
    EXPECT_FALSE(lines.filter(pattern).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("%1 (%2)").arg(row.state, path));
}

INSTANTIATE_TEST_SUITE_P(Files, ProblemFiles, ::testing::ValuesIn(problemFileCases),
                         [](const ::testing::TestParamInfo<ProblemFileCase>& info) { return info.param.name; });

// The settings put the docks back as the last run left them, the log dock
// hidden; the project of the command line is loaded before, and when it
// fails the dock stays shown.
TEST_F(Commands, FailingProjectOfTheCommandLineKeepsTheLogDockShown)
{
    makeWindow()->close();
    ASSERT_TRUE(QSettings().contains(QStringLiteral("state")));
    TestWindow* window = makeWindow({QStringLiteral("-f"), copyFixture(QStringLiteral("malformed.Kavrio"))});
    EXPECT_FALSE(window->getLogDock()->isHidden());
}

// The log's lines stand in the order they were made, whichever way they
// came (Qt's messages or the log sink): File > New, then the first save over
// a file whose load refused an item, which keeps the file as it was and
// shows the log again, then a save with nothing to report.
TEST_F(Commands, LogOfNewAndSavesInTheOrderOfEvents)
{
    TestWindow* window = makeWindow();
    window->show();
    QCoreApplication::processEvents();
    LogBox* log = window->getLogDock();
    log->textEdit->clear();

    const QString fresh = projects.filePath(QStringLiteral("new.Kavrio"));
    window->fileAnswers << fresh;
    action(window, "&New Configuration...")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(logLinesOf(log),
              QStringList({"New config file '" + fresh + "'", "Saving file: " + fresh, "File saved..."}));
    EXPECT_TRUE(log->isHidden());

    const QString refused = copyFixture(QStringLiteral("unknownKind.Kavrio"));
    window->fileAnswers << refused;
    action(window, "&Load Configuration...")->trigger();
    ASSERT_TRUE(log->isVisible());
    log->hide();
    log->textEdit->clear();
    action(window, "&Save Configuration...")->trigger();
    EXPECT_TRUE(log->isVisible());
    QCoreApplication::processEvents();
    const QString kept = ">>> WARNING  : Parts of '" + refused
                         + "' could not be loaded; the file as it was is kept as '" + refused + ".bak'";
    EXPECT_EQ(logLinesOf(log), QStringList({kept, "Saving file: " + refused, "File saved..."}));
    EXPECT_EQ(window->statusBar()->currentMessage(), "Configuration saved. (" + refused + ")");
    EXPECT_TRUE(QFileInfo::exists(refused + ".bak"));

    log->hide();
    action(window, "&Save Configuration...")->trigger();
    EXPECT_TRUE(log->isHidden());
    EXPECT_EQ(window->statusBar()->currentMessage(), "Configuration saved.");
}

// A file refused while it is read, opened with File > Open or from Recent
// Files, leaves the open project as it was, its unsaved edits included, and
// the history too: the file is read and checked before the project closes.
TEST_F(Commands, RefusedFileLeavesTheOpenProjectAsItWas)
{
    QByteArray declarations;
    for (int i = 0; i < 2000; ++i)
        declarations += "<!ENTITY e" + QByteArray::number(i) + " \"x\">";
    const struct
    {
        const char* what;
        QString path;
        QString line; // the critical line, %1 the path
    } cases[] = {
        {"malformed", copyFixture(QStringLiteral("malformed.Kavrio")),
         R"(>>> CRITICAL : Error in the xml file '%1': .+\. line \d+, column \d+)"},
        {"2000 entity declarations", projects.filePath(QStringLiteral("declarations.Kavrio")),
         R"(>>> CRITICAL : Error in the xml file '%1': more than 256 entity declarations\. line \d+, column \d+)"},
        {"a version too old", projects.filePath(QStringLiteral("old.Kavrio")),
         R"(>>> CRITICAL : The version of the configuration file '1\.5\.0' is not supported by this version of Kavrio)"},
    };
    {
        QFile file(cases[2].path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<root version=\"1.5\"><signals/><layout/><config/></root>");
    }
    // The version's refusal shows its compatibility box: answered at once.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(10);
    {
        QFile file(cases[1].path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE root [" + declarations + "]><root version=\"2.38\"><signals/></root>");
    }
    const QString open = writeProject(QStringLiteral("open.Kavrio"));
    seedHistory({cases[0].path, cases[1].path, cases[2].path});
    TestWindow* window = makeWindow();
    window->show();
    window->fileAnswers << open;
    action(window, "&Load Configuration...")->trigger();
    DataMap* map = window->getDataMap();
    ASSERT_EQ(map->path(), open);
    DataItem* signal = map->getConfigHandler()->getDataItem(QStringLiteral("u8"));
    ASSERT_NE(signal, nullptr);
    signal->unit = QStringLiteral("edited");
    const QStringList historyBefore = history(window);

    for (const auto& c : cases) {
        for (bool recent : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (recent ? " from Recent Files" : " with File > Open"));
            window->getLogDock()->textEdit->clear();
            if (recent) {
                chooseRecent(window, c.path);
            } else {
                window->fileAnswers << c.path;
                action(window, "&Load Configuration...")->trigger();
            }
            EXPECT_EQ(map->path(), open);
            EXPECT_EQ(map->getConfigHandler()->getDataItem(QStringLiteral("u8")), signal);
            EXPECT_EQ(signal->unit, QStringLiteral("edited"));
            EXPECT_EQ(history(window), historyBefore);
            EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("Configuration not loaded.")))
                << window->statusBar()->currentMessage().toStdString();
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(
                QString(c.line).replace(QLatin1String("%1"), QRegularExpression::escape(c.path))));
            const QStringList lines = logLinesOf(window->getLogDock());
            EXPECT_EQ(lines.filter(pattern).size(), 1) << lines.join('\n').toStdString();
        }
    }
    EXPECT_TRUE(window->boxes.isEmpty());
}

// --- Recent files ------------------------------------------------------------------------

TEST_F(Commands, RecentFilesNewestFirstAtMostTen)
{
    TestWindow* window = makeWindow();
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files << writeProject(QStringLiteral("p%1.Kavrio").arg(i));

    for (int i = 0; i < 3; ++i) {
        window->fileAnswers << files[i];
        action(window, "&Load Configuration...")->trigger();
    }
    ASSERT_EQ(window->getDataMap()->path(), files[2]);
    EXPECT_EQ(history(window), QStringList({files[2], files[1], files[0]}));

    // The third entry comes to the front, once.
    chooseRecent(window, files[0]);
    EXPECT_EQ(window->getDataMap()->path(), files[0]);
    EXPECT_EQ(history(window), QStringList({files[0], files[2], files[1]}));
    // So does a saved one.
    window->fileAnswers << files[1];
    action(window, "&Load Configuration...")->trigger();
    window->fileAnswers << files[2];
    action(window, "&Load Configuration...")->trigger();
    chooseRecent(window, files[0]);
    EXPECT_EQ(history(window), QStringList({files[0], files[2], files[1]}));
    window->fileAnswers << files[1];
    action(window, "&Save Configuration As...")->trigger();
    EXPECT_EQ(history(window), QStringList({files[1], files[0], files[2]}));

    // Eight more distinct files make eleven: the oldest, files[2], drops out.
    for (int i = 3; i < 11; ++i) {
        window->fileAnswers << files[i];
        action(window, "&Load Configuration...")->trigger();
    }
    QStringList expected{files[10], files[9], files[8], files[7], files[6], files[5], files[4], files[3], files[1],
                         files[0]};
    EXPECT_EQ(history(window), expected);
    EXPECT_TRUE(window->boxes.isEmpty());

    action(window, "Delete History")->trigger();
    EXPECT_TRUE(history(window).isEmpty());
    EXPECT_FALSE(recentMenu(window)->isEnabled());
}

// A file opened with the command line's "file" joins the history the
// settings bring, at its front as one opened from the menu, and its folder
// is where the next file dialog opens; one already in the history moves to
// the front.
TEST_F(Commands, FileOfTheCommandLineJoinsTheHistory)
{
    const QString older = writeProject(QStringLiteral("older.Kavrio"));
    const QString oldest = projects.filePath(QStringLiteral("oldest.Kavrio"));
    QDir(projects.path()).mkdir(QStringLiteral("sub"));
    const QString opened = projects.filePath(QStringLiteral("sub/opened.Kavrio"));
    QFile::rename(writeProject(QStringLiteral("opened.Kavrio")), opened);
    const struct
    {
        const char* name;
        QString file;
        QStringList history;
        QString folder;
    } rows[] = {
        {"new to the history", opened, {opened, older, oldest}, projects.filePath(QStringLiteral("sub"))},
        {"already in it", older, {older, oldest}, projects.path()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QSettings().clear();
        seedHistory({older, oldest});
        QSettings().setValue(QStringLiteral("lastPath"), QStringLiteral("/seeded"));
        TestWindow* window = makeWindow({QStringLiteral("-f"), row.file});
        EXPECT_EQ(history(window), row.history);
        EXPECT_EQ(window->getDataMap()->lastPath, row.folder);
        window->close();
    }
}

// Closed with its shortcut while a control of the panel has the keyboard,
// the project goes and the window keeps the keyboard: the next shortcut
// works without a click.
TEST_F(Commands, ShortcutsWorkRightAfterTheCloseShortcut)
{
    const QString path = projects.filePath(QStringLiteral("typed.Kavrio"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<root version="2.38"><signals><var name="a" type="uint16"/></signals>
  <layout><label id="top" title="Top"/><lineEdit id="typed" data-in="a" data-out="a"/></layout><config/></root>)");
    file.close();
    TestWindow* window = makeWindow({QStringLiteral("-f"), path});
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* field = window->findChild<QWidget*>(QStringLiteral("typed"))->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("55"));

    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    ASSERT_FALSE(window->getDataMap()->isFileLoaded());
    QCoreApplication::processEvents();
    QWidget* keyboard = QApplication::focusWidget();
    EXPECT_TRUE(keyboard && keyboard->window() == window && keyboard->isVisible())
        << (keyboard ? keyboard->metaObject()->className() : "no widget has the keyboard");
    EXPECT_EQ(QApplication::activeWindow(), window);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(window->fileQuestions.size(), 1);
    EXPECT_EQ(window->fileQuestions[0][0], "save");
}

// A missing file is never handed to the project; one in the history may be
// removed from it.
TEST_F(Commands, MissingFileAsksWhetherToForgetIt)
{
    const QString gone = projects.filePath("gone.Kavrio");
    const QString other = projects.filePath("other.Kavrio");
    seedHistory({other, gone});
    TestWindow* window = makeWindow();
    ASSERT_EQ(history(window), QStringList({other, gone}));
    ASSERT_TRUE(recentMenu(window)->isEnabled());

    window->boxAnswer = QMessageBox::No;
    chooseRecent(window, gone);
    ASSERT_EQ(window->boxes.size(), 1);
    EXPECT_EQ(window->boxes[0].text, "File not found: " + gone);
    EXPECT_EQ(window->boxes[0].informativeText, "Delete the file from the history?");
    EXPECT_EQ(window->boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(window->boxes[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(history(window), QStringList({other, gone}));

    window->boxAnswer = QMessageBox::Yes;
    chooseRecent(window, gone);
    ASSERT_EQ(window->boxes.size(), 2);
    EXPECT_EQ(history(window), QStringList{other});

    // Neither a missing file nor a folder outside the history is asked about.
    for (const QString& path : {gone, projects.path()}) {
        window->fileAnswers << path;
        action(window, "&Load Configuration...")->trigger();
        ASSERT_FALSE(window->boxes.isEmpty());
        EXPECT_EQ(window->boxes.last().text, "File not found: " + path);
        EXPECT_EQ(window->boxes.last().informativeText, "");
        EXPECT_FALSE(window->boxes.last().buttons & QMessageBox::Yes);
    }
    EXPECT_EQ(window->boxes.size(), 4);
    EXPECT_EQ(history(window), QStringList{other});
    EXPECT_FALSE(window->getDataMap()->isFileLoaded());
}

// --- Settings -------------------------------------------------------------------------------

TEST_F(Commands, SettingsAreWrittenOnCloseAndRestoredOnRestart)
{
    // The store is the test's own folder, never the user's.
    EXPECT_TRUE(QSettings().fileName().startsWith(configHome + "/")) << QSettings().fileName().toStdString();

    // Without settings: no edit mode, no history, the home folder.
    TestWindow* first = makeWindow();
    EXPECT_FALSE(first->getDataMap()->isEditMode());
    EXPECT_FALSE(action(first, "Edit Mode")->isChecked());
    EXPECT_EQ(first->getDataMap()->lastPath, QDir(QDir::homePath()).path());

    const QStringList paths{projects.filePath("b.Kavrio"), projects.filePath("a.Kavrio")};
    {
        QSettings settings;
        for (const char* old : {"lastConfiguration", "pos", "size"})
            settings.setValue(QLatin1String(old), QStringLiteral("old"));
    }
    seedHistory(paths);
    first->close();

    // What the first window wrote, with the old keys gone.
    {
        QSettings settings;
        EXPECT_EQ(settings.value("editMode").toBool(), false);
        EXPECT_FALSE(settings.value("geometry").toByteArray().isEmpty());
        EXPECT_FALSE(settings.value("state").toByteArray().isEmpty());
        EXPECT_EQ(settings.value("lastPath").toString(), QDir(QDir::homePath()).path());
        EXPECT_EQ(settings.beginReadArray("fileHistory"), 0);
        settings.endArray();
        for (const char* old : {"lastConfiguration", "pos", "size"})
            EXPECT_FALSE(settings.contains(QLatin1String(old))) << old;
    }

    seedHistory(paths);
    TestWindow* second = makeWindow();
    EXPECT_EQ(history(second), paths);
    second->show();
    second->resize(700, 450);
    QCoreApplication::processEvents();
    action(second, "Edit Mode")->trigger();
    second->getDataMap()->lastPath = projects.path();
    second->close();
    {
        QSettings settings;
        EXPECT_EQ(settings.value("editMode").toBool(), true);
        EXPECT_EQ(settings.value("lastPath").toString(), projects.path());
        ASSERT_EQ(settings.beginReadArray("fileHistory"), 2);
        for (int i = 0; i < 2; ++i) {
            settings.setArrayIndex(i);
            EXPECT_EQ(settings.value("path").toString(), paths[i]);
        }
        settings.endArray();
    }

    // A restart in the same process restores geometry, edit mode and history.
    TestWindow* third = makeWindow();
    EXPECT_EQ(third->size(), QSize(700, 450));
    EXPECT_TRUE(action(third, "Edit Mode")->isChecked());
    EXPECT_TRUE(third->getDataMap()->isEditMode());
    EXPECT_EQ(history(third), paths);
    EXPECT_EQ(third->getDataMap()->lastPath, projects.path());
}

// Once closed, the window has no central object; a second close, a late
// resize or state change and the commands leave it alone.
TEST_F(Commands, SecondCloseAndLateEventsAfterClose)
{
    TestWindow* window = makeWindow();
    window->show();
    action(window, "Edit Mode")->trigger();
    window->close();
    ASSERT_EQ(window->getDataMap(), nullptr);

    window->close();
    sendResize(window, QSize(640, 480));
    EXPECT_EQ(sizeLabelText(window), "");
    window->onStateChanged(QStringLiteral("late"));
    EXPECT_FALSE(action(window, "&Save Configuration...")->isEnabled());
    EXPECT_FALSE(action(window, "&Close Configuration")->isEnabled());
    for (const char* command : {"&New Configuration...", "&Load Configuration...", "&Save Configuration...",
                                "&Close Configuration", "Edit Mode", "Reset Windows"})
        action(window, command)->trigger();
    EXPECT_TRUE(window->fileQuestions.isEmpty());

    // The values of the first close stay.
    EXPECT_EQ(QSettings().value("editMode").toBool(), true);
}

TEST_F(Commands, RelativeFileOnTheCommandLineIsMadeAbsolute)
{
    const QString path = writeProject(QStringLiteral("cli.Kavrio"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(projects.path()));
    TestWindow* window = makeWindow({QStringLiteral("-f"), QStringLiteral("./cli.Kavrio")});
    QDir::setCurrent(previous);
    EXPECT_EQ(window->getDataMap()->path(), path);
    // The history names it as the file it is.
    EXPECT_EQ(history(window), QStringList{path});
}

// The project of the command line loads before the window shows; its
// status message then hides the status labels for its time rather than
// being drawn over them.
TEST_F(Commands, StatusMessageOfTheStartHidesTheStatusLabels)
{
    TestWindow* window = makeWindow({QStringLiteral("-f"), writeProject(QStringLiteral("start.Kavrio"))});
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->statusBar()->currentMessage(), "Configuration loaded.");
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(label->isHidden()) << label->text().toStdString();
}

} // namespace
