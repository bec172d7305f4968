// The workbench's look, its About dialog and its optional test plug-in, in
// the real window. This program runs from a folder of its own, so that it
// alone sees the test plug-in files it puts beside itself.
#include "AboutDialog.h"
#include "CommandLine.h"
#include "ConfigHandler.h"
#include "DataMap.h"
#include "GuiItemPool.h"
#include "KeptGrab.h"
#include "LogBox.h"
#include "MainWindow.h"
#include "QtPrinters.h"
#include "SettingsHome.h"

#include <QActionGroup>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Builds the real main window from command-line arguments and checks what the user then sees: the
// style sheet in force, the checked entry of the Styles menu, the logo, the log, pixels of grabbed
// pictures, the About dialog and the entries of the Options menu. The Styles fixture holds one
// window at a time together with its parser and a temporary folder, and a test starts by calling
// makeWindow, since the lookup helpers read the current window. TestPlugin extends that fixture
// with a library file beside the executable, which the tests put in place before they make the
// window.
const QString configHome = settingsHome();

// The sheet is read from the same built-in resource that the tests expect the window to apply. A
// name without a resource fails the test but still returns, with an empty string, so a caller that
// compares against the result should know that it is not empty.
QString resourceText(const QString& name)
{
    QFile file(QStringLiteral(":/stylesheet-%1.qss").arg(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

class Styles : public ::testing::Test
{
protected:
    // The settings are cleared once per test and not in makeWindow, so a second window built
    // within one test would find whatever the first one stored.
    void SetUp() override
    {
        ASSERT_TRUE(!configHome.isEmpty() && files.isValid());
        QSettings().clear();
    }

    // A test that made no window, or a failed SetUp, leaves the pointer null, hence the check
    // before closing.
    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
    }

    // Replaces the current window, so pointers taken from an earlier one (actions, labels, the
    // data map) dangle after this call.
    MainWindow* makeWindow(const QStringList& arguments = {})
    {
        if (window)
            window->close();
        // The old window was given a pointer to the old parser, so it has to be gone before the
        // next line destroys that parser.
        window.reset();
        parser = std::make_unique<QCommandLineParser>();
        describeCommandLine(*parser);
        // The parser takes the first entry of the list as the program's name, so the arguments
        // proper start after it.
        EXPECT_TRUE(parser->parse(QStringList{QStringLiteral("kavrio")} + arguments));
        window = std::make_unique<MainWindow>(parser.get());
        return window.get();
    }

    // Although const, this runs the event loop, so other queued work of the window proceeds as
    // well.
    QString logText() const
    {
        // Messages reach the window queued, and the view takes them one pass
        // after they arrive.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        return window->getLogDock()->textEdit->toPlainText();
    }

    // Null when the window has no such label; the callers use the result unchecked.
    QLabel* logo() const { return window->findChild<QLabel*>(QStringLiteral("logo")); }

    // The title has to match exactly, with its mnemonic: "&Help" is found, "Help" is not. A miss
    // is recorded as a failure that does not stop the test, so the caller still gets null back.
    QMenu* menu(const QString& title) const
    {
        for (QMenu* candidate : window->findChildren<QMenu*>())
            if (candidate->title() == title)
                return candidate;
        ADD_FAILURE() << "no menu " << title.toStdString();
        return nullptr;
    }

    // When the Styles menu is missing, the loop runs over an empty list, and the test records two
    // failures, one from menu and one from here.
    QAction* styleAction(const QString& text) const
    {
        QMenu* styles = menu(QStringLiteral("Styles"));
        for (QAction* action : styles ? styles->actions() : QList<QAction*>())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no style action " << text.toStdString();
        return nullptr;
    }

    // The text of the one checked style action, empty when none is.
    QString checkedStyle() const
    {
        QString checked;
        for (QAction* action : menu(QStringLiteral("Styles"))->actions()) {
            if (action->isChecked()) {
                // A second checked action is reported here, and the later one is then returned.
                EXPECT_TRUE(checked.isEmpty()) << "two style actions checked";
                checked = action->text();
            }
        }
        return checked;
    }

    // Writes the bytes by their stored length, so a NUL among them does not cut the file short.
    // The file is closed when the function returns, and the path that comes back can be opened at
    // once.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Members are destroyed in reverse order: the window first, then the parser it points to, then
    // the folder with the files it may have loaded.
    QTemporaryDir files;
    std::unique_ptr<QCommandLineParser> parser;
    std::unique_ptr<MainWindow> window;
};

// --- The style option ------------------------------------------------------------

TEST_F(Styles, CommandLineOptionResolvesToItsSheetActionLogoAndWarning)
{
    const QByteArray fileSheet = "QLabel { color: #123456; }\n";
    const QString filePath = writeFile(QStringLiteral("mine.qss"), fileSheet);
    // The length is given because the constructor would otherwise stop at the first NUL. The 30
    // bytes are 22 of visible sheet, the NUL, 6 of "hidden" and the literal's own terminator; the
    // row below expects just the first 22 to be applied.
    const QString nulPath = writeFile(QStringLiteral("nul.qss"), QByteArray("QLabel { color: red; }\0hidden", 30));
    // The single byte E9 followed by a quote is not valid UTF-8. The expected text is decoded with
    // fromUtf8 too, so it holds the same replacement character that the window's sheet should.
    const QByteArray latin1 = "QLabel { font-family: \"Caf\xe9\"; }";
    const QString latin1Path = writeFile(QStringLiteral("latin1.qss"), latin1);
    const QString folder = files.path();

    // One set of arguments and the state it should lead to: the window's whole style sheet, the
    // text of the checked action (empty for none), whether the logo shows, and whether the log
    // warns of an invalid option.
    struct Case
    {
        const char* title;
        QStringList arguments;
        QString text;
        const char* checked;
        bool logo;
        bool warning;
    };
    const QString defaultText = resourceText(QStringLiteral("default"));
    // A built-in name matches by exact case and gives its own sheet, so "Blue" falls back to the
    // default with a warning. An existing file gives its contents and checks no action. The device
    // row also guards against reading without a limit, because such a read would never end.
    const Case cases[] = {
        {"default", {"-s", "default"}, defaultText, "Default", false, false},
        {"blue", {"-s", "blue"}, resourceText(QStringLiteral("blue")), "Blue", false, false},
        {"lumeno", {"--kavrio-stylesheet", "lumeno"}, resourceText(QStringLiteral("lumeno")), "Lumeno", true, false},
        {"unset", {}, defaultText, "Default", false, false},
        {"wrong case", {"-s", "Blue"}, defaultText, "Default", false, true},
        {"resource path", {"-s", ":/stylesheet-blue.qss"}, defaultText, "Default", false, true},
        {"missing path", {"-s", files.filePath("missing.qss")}, defaultText, "Default", false, true},
        // A file's sheet leaves every style action as it was: none checked.
        {"file", {"-s", filePath}, QString::fromUtf8(fileSheet), "", false, false},
        {"NUL byte", {"-s", nulPath}, QStringLiteral("QLabel { color: red; }"), "", false, false},
        {"not UTF-8", {"-s", latin1Path}, QString::fromUtf8(latin1), "", false, false},
        // Paths that exist but are no readable file: the default, silently.
        {"folder", {"-s", folder}, defaultText, "Default", false, false},
        {"endless device", {"-s", "/dev/zero"}, defaultText, "Default", false, false},
    };
    // An empty default text would let the rows that fall back to it pass for a window without any
    // sheet.
    ASSERT_FALSE(defaultText.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new window for each row gives an empty log view to start from; otherwise the warning
        // of one row would still be found in the next.
        makeWindow(c.arguments);
        EXPECT_EQ(window->styleSheet(), c.text);
        EXPECT_EQ(checkedStyle(), QString::fromLatin1(c.checked));
        // The window is not shown in this test, so isVisible would be false for any label in it.
        // isHidden tells whether the label itself is hidden.
        EXPECT_EQ(!logo()->isHidden(), c.logo);
        EXPECT_EQ(logText().contains(">>> WARNING  : Invalid style option"), c.warning) << logText().toStdString();
    }
}

// --- Menu and script ---------------------------------------------------------------

TEST_F(Styles, MenuAndScriptChooseAmongTheBuiltInStyles)
{
    makeWindow();
    QActionGroup* group = styleAction(QStringLiteral("Default"))->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    // The lists are compared in order, so the menu must hold exactly the group's actions, with no
    // extra entry or separator.
    EXPECT_EQ(group->actions(), menu(QStringLiteral("Styles"))->actions());

    // Lumeno comes twice, each time followed by a style without the logo, so the logo has to
    // appear, go, come back and go again.
    const struct
    {
        const char* action;
        const char* style;
        bool logo;
    } steps[] = {{"Lumeno", "lumeno", true}, {"Blue", "blue", false}, {"Lumeno", "lumeno", true},
                 {"Default", "default", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        styleAction(QString::fromLatin1(step.action))->trigger();
        EXPECT_EQ(checkedStyle(), step.action);
        EXPECT_EQ(!logo()->isHidden(), step.logo);
        EXPECT_EQ(window->styleSheet(), resourceText(QString::fromLatin1(step.style)));
    }

    // A script's style request takes the same way as the menu entry.
    emit window->getDataMap()->loadStyleSheet(QStringLiteral("lumeno"));
    EXPECT_EQ(checkedStyle(), "Lumeno");
    EXPECT_FALSE(logo()->isHidden());
    EXPECT_EQ(window->styleSheet(), resourceText(QStringLiteral("lumeno")));
    // The unknown name arrives while Lumeno is in force, so the fallback shows as a real change:
    // the default is checked and the logo disappears.
    emit window->getDataMap()->loadStyleSheet(QStringLiteral("nosuch"));
    EXPECT_EQ(checkedStyle(), "Default");
    EXPECT_TRUE(logo()->isHidden());
    EXPECT_TRUE(logText().contains(">>> WARNING  : Invalid style option"));
}

// The label's sheet contains [:CWD:], which has to become the project's folder at load and again
// after each style change, whichever of the three routes asks for it.
TEST_F(Styles, EveryChangeReappliesItemSheetsWithTheProjectFolder)
{
    const QString project = writeFile(QStringLiteral("cwd.Kavrio"), R"(<root version="2.38">
 <signals><var name="u8" type="uint8"/></signals>
 <layout><label data-in="u8" style-sheet="QLabel { background-image: url([:CWD:]/bg.png) }"/></layout>
</root>
)");
    makeWindow({QStringLiteral("-f"), project});
    ASSERT_TRUE(window->getDataMap()->isFileLoaded());
    Plugin_GuiItem_Widget* label = nullptr;
    for (Plugin_GuiItem_Widget* item : window->findChildren<Plugin_GuiItem_Widget*>())
        if (item->styleSheet().contains(QLatin1String("bg.png")))
            label = item;
    ASSERT_NE(label, nullptr);
    const QString expected = QStringLiteral("QLabel { background-image: url(%1/bg.png) }").arg(files.path());
    EXPECT_EQ(label->styleSheet(), expected);

    // The script route first: a line of the project's own script language.
    const QList<std::function<void()>> changes = {
        [this] { window->getDataMap()->getConfigHandler()->onExecuteScript(QStringLiteral("{loadStyleSheet:blue}")); },
        [this] { styleAction(QStringLiteral("Lumeno"))->trigger(); },
        [this] { window->onLoadStyleSheet(QStringLiteral("default")); }};
    // Runs parallel to the list of changes: entry i names the action that should be checked after
    // change i.
    const char* checked[] = {"Blue", "Lumeno", "Default"};
    for (int i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(checked[i]);
        // Emptied first, so that finding the expected text afterwards proves that the change
        // applied it again and that it was not merely left from the load.
        label->setStyleSheet(QString());
        changes.at(i)();
        EXPECT_EQ(checkedStyle(), checked[i]);
        EXPECT_EQ(label->styleSheet(), expected);
    }
}

// Pictures of the sample project under the three styles, with the colours the
// styles promise probed where they show: the menu bar right of its titles and
// the panel's margin above its items. Blue keeps the default's menus.
TEST_F(Styles, SampleProjectShowsEachStylesColours)
{
    makeWindow({QStringLiteral("-f"), QStringLiteral(KAVRIO_SAMPLE_PROJECT)});
    ASSERT_TRUE(window->getDataMap()->isFileLoaded());
    // The sample's generator, on at load, would make every picture
    // different: it is switched off before the event loop runs a tick.
    int generators = 0;
    for (Plugin_GuiItem_Widget* item : window->findChildren<Plugin_GuiItem_Widget*>()) {
        if (item->getObjectType() != QLatin1String("signalGenerator"))
            continue;
        item->setKavrioProperty(QStringLiteral("on"), false);
        // Read back, because a property that did not take would leave the generator running and
        // the pictures varying.
        EXPECT_EQ(item->getKavrioProperty(QStringLiteral("on")), QVariant(false));
        ++generators;
    }
    // The count ties the test to the sample: with no generator found, the loop above would have
    // switched nothing off unnoticed.
    EXPECT_EQ(generators, 1);
    window->show();
    QCoreApplication::processEvents();
    auto* panel = window->findChild<GuiItemPool*>();
    ASSERT_NE(panel, nullptr);
    // The pictures show the panel, not the passing "Configuration loaded.".
    window->statusBar()->clearMessage();

    // A default-constructed QColor is invalid and means that the spot is not probed; here the
    // panel's colour is checked for Default alone.
    const struct
    {
        const char* action;
        QColor menuBar;
        QColor panel;
    } styles[] = {{"Default", QColor("#5EA290"), QColor("#F0F0F0")},
                  {"Blue", QColor("#5EA290"), QColor()},
                  {"Lumeno", QColor("#e9e6e7"), QColor()}};
    for (const auto& style : styles) {
        SCOPED_TRACE(style.action);
        styleAction(QString::fromLatin1(style.action))->trigger();
        QCoreApplication::processEvents();
        const QImage picture = window->grab().toImage();
        keepGrab(picture, QStringLiteral("style-%1.png").arg(QString::fromLatin1(style.action).toLower()));
        const QMenuBar* bar = window->menuBar();
        // The point lies 8 pixels from the bar's right end at half its height, translated into the
        // window's coordinates because the picture is of the whole window. It serves directly as a
        // pixel position, which holds at a device pixel ratio of 1.
        const QPoint barPoint = bar->mapTo(window.get(), QPoint(bar->width() - 8, bar->height() / 2));
        if (style.menuBar.isValid()) {
            // Compared by name, which is #rrggbb in lower case, so alpha and the way the colour
            // was specified play no part.
            EXPECT_EQ(picture.pixelColor(barPoint).name(), style.menuBar.name());
        }
        // The panel's own margin above its group of items.
        const QPoint panelPoint = panel->mapTo(window.get(), QPoint(panel->width() / 2, 6));
        if (style.panel.isValid()) {
            EXPECT_EQ(picture.pixelColor(panelPoint).name(), style.panel.name());
        }
    }
}

namespace {

// The relative luminance of a colour, as contrast between colours is
// measured for legibility.
double luminance(const QColor& colour)
{
    // Undoes the sRGB encoding of one channel, from 0 to 1: linear near black, a power curve
    // above. 0 stays 0 and 1 stays 1.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so the result runs from 0 for black to 1 for white.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The order of the arguments does not matter, as the lighter colour always goes on top. Equal
// colours give 1, black against white gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor& one, const QColor& other)
{
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

// The line that says why an edit was refused stands out from the status
// bar's background in every built-in style: the text's strongest pixel
// against the bar at least 3 : 1 (the measure for large text).
TEST_F(Styles, RefusalLineIsReadableInEveryStyle)
{
    makeWindow();
    window->resize(900, 500);
    window->show();
    QCoreApplication::processEvents();
    QMenu* styles = menu(QStringLiteral("Styles"));
    ASSERT_NE(styles, nullptr);
    int checkedStyles = 0;
    for (QAction* action : styles->actions()) {
        // Skipped entries are not counted, so the check after the loop fails if fewer or more than
        // three styles were measured.
        if (!action->isCheckable())
            continue;
        SCOPED_TRACE(action->text().toStdString());
        action->trigger();
        QCoreApplication::processEvents();
        window->showEditRefusal(QStringLiteral("WWWWWWWW was not moved: MMMMMMMM"));
        QCoreApplication::processEvents();
        QStatusBar* bar = window->statusBar();
        const QImage picture = bar->grab().toImage();
        keepGrab(picture, QStringLiteral("refusal-%1.png").arg(action->text().toLower()));
        // The bar where no text is: its right part, clear of the size grip.
        const QColor background = picture.pixelColor(picture.width() * 3 / 4, picture.height() / 2);
        // 1.0 is the lowest contrast there is, so a bar on which no text was drawn fails the check
        // below. The maximum is taken because the smoothed edges of letters blend into the
        // background and would pull an average down.
        double strongest = 1.0;
        for (int y = 0; y < picture.height(); ++y) {
            // Just the left half is searched, where the message begins. In a picture 900 wide that
            // is x from 0 to 449, while the background was taken at 675, outside the searched
            // part.
            for (int x = 0; x < picture.width() / 2; ++x)
                strongest = std::max(strongest, contrast(picture.pixelColor(x, y), background));
        }
        EXPECT_GE(strongest, 3.0) << "background " << background.name().toStdString();
        ++checkedStyles;
    }
    EXPECT_EQ(checkedStyles, 3);
}

// --- About -------------------------------------------------------------------------

TEST_F(Styles, AboutIsOneDialogShowingTheVersion)
{
    makeWindow();
    auto* dialog = window->findChild<AboutDialog*>();
    // The dialog exists as a child of the window before anyone asks for it.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "__aboutDialog");
    EXPECT_EQ(dialog->windowTitle(), "About Kavrio");
    EXPECT_EQ(dialog->size(), QSize(400, 300));
    auto* version = dialog->findChild<QLabel*>(QStringLiteral("lVersion"));
    ASSERT_NE(version, nullptr);
    // Until the first showing the label holds its placeholder; the loop below expects the number
    // after the action has run.
    EXPECT_EQ(version->text(), "Version");

    const struct
    {
        const char* name;
        const char* text;
    } labels[] = {{"label_6", "Kavrio"}, {"label_4", "Version"}, {"label_3", "License"}, {"label", "See License.txt"}};
    for (const auto& label : labels) {
        auto* widget = dialog->findChild<QLabel*>(QString::fromLatin1(label.name));
        ASSERT_NE(widget, nullptr) << label.name;
        EXPECT_EQ(widget->text(), label.text);
    }
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("label_8"))->text().isEmpty());
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("label_5"))->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_NE(dialog->findChild<QGroupBox*>(QStringLiteral("groupBox")), nullptr);
    EXPECT_NE(dialog->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout")), nullptr);
    EXPECT_NE(dialog->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout_2")), nullptr);
    EXPECT_NE(dialog->findChild<QFormLayout*>(QStringLiteral("formLayout")), nullptr);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Close);

    // value(0) gives null for an empty menu, where at(0) would be out of range.
    QAction* about = menu(QStringLiteral("&Help"))->actions().value(0);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "&About");
    // The second round shows that a closed dialog can be opened again and that it is the same
    // object, not a second one.
    for (int round = 0; round < 2; ++round) {
        about->trigger();
        // Reached while the dialog is still open, so the action must show it without waiting for
        // it to be closed.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(version->text(), "2.38.0");
        keepGrab(dialog->grab().toImage(), QStringLiteral("about.png"));
        EXPECT_EQ(window->findChildren<AboutDialog*>().size(), 1);
        buttons->button(QDialogButtonBox::Close)->click();
        EXPECT_FALSE(dialog->isVisible());
    }
}

// --- The optional test plug-in -----------------------------------------------------

class TestPlugin : public Styles
{
protected:
    void TearDown() override
    {
        // The window goes first, then the library file, so the next test finds no plug-in left
        // over.
        Styles::TearDown();
        QFile::remove(pluginPath());
    }

    // The folder of the running executable, which is why this program needs one of its own:
    // another test program beside it would see the file as well.
    static QString pluginPath()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kavrioTest.so"));
    }

    // Puts a file of its own (a fresh inode) where the window looks.
    static void place(const QString& source)
    {
        // QFile::copy does not overwrite, so an existing file has to go first. A failed copy ends
        // this function but not the calling test.
        QFile::remove(pluginPath());
        ASSERT_TRUE(QFile::copy(source, pluginPath())) << source.toStdString();
    }

    // The texts keep the menu's order, which the tests rely on when they trigger the entry at
    // index 1.
    QStringList optionEntries() const
    {
        QStringList texts;
        for (QAction* action : menu(QStringLiteral("Options"))->actions())
            texts << action->text();
        return texts;
    }

    // The count is a property of the application object and outlives a window, so tests compare it
    // with an earlier reading. A property never set reads as 0.
    static int runs() { return qApp->property("kavrioTestRuns").toInt(); }
};

TEST_F(TestPlugin, AbsentFileOffersNothingAndLogsNothing)
{
    // A run that was cut short may have left the file behind.
    QFile::remove(pluginPath());
    makeWindow();
    EXPECT_EQ(optionEntries(), QStringList{"Edit Mode"});
    EXPECT_FALSE(logText().contains("kavrioTest")) << logText().toStdString();
}

TEST_F(TestPlugin, LoadedPluginRunsOncePerTrigger)
{
    place(QStringLiteral(KAVRIO_TEST_RECORDER));
    makeWindow();
    // Split into lines, so that the message has to make up a whole line and not just part of one.
    EXPECT_TRUE(logText().split('\n').contains("Plugin loaded: " + pluginPath())) << logText().toStdString();
    // Stops the test on a mismatch, because the entry at index 1 is used below.
    ASSERT_EQ(optionEntries(), (QStringList{"Edit Mode", "Run test"}));
    const int before = runs();
    menu(QStringLiteral("Options"))->actions().at(1)->trigger();
    EXPECT_EQ(runs(), before + 1);
}

TEST_F(TestPlugin, FileThatIsNoPluginOffersNothing)
{
    // The file is present under the right name but cannot be loaded as a library, and the outcome
    // has to be the same as with no file at all.
    place(writeFile(QStringLiteral("garbage.so"), "not a shared library"));
    makeWindow();
    EXPECT_EQ(optionEntries(), QStringList{"Edit Mode"});
    EXPECT_FALSE(logText().contains("kavrioTest"));
}

// A library once loaded stays mapped under its path for the rest of the
// process, so a second plug-in under the same file name needs a process of
// its own: ctest runs this case apart, with the variable set.
TEST_F(TestPlugin, PluginWithoutTheTestInterfaceOffersAnEntryThatDoesNothing)
{
    // The skip comes before place, so in the shared process this test leaves the plug-in file
    // untouched until TearDown.
    if (!qEnvironmentVariableIsSet("KAVRIO_TEST_PLUGIN_APART"))
        GTEST_SKIP() << "runs in a process of its own";
    place(QStringLiteral(KAVRIO_TEST_NO_INTERFACE));
    makeWindow();
    // The entry appears because the library loads; the missing interface shows only when the entry
    // is triggered, which must leave the count as it was.
    ASSERT_EQ(optionEntries(), (QStringList{"Edit Mode", "Run test"}));
    const int before = runs();
    menu(QStringLiteral("Options"))->actions().at(1)->trigger();
    EXPECT_EQ(runs(), before);
}

} // namespace
