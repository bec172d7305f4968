// The program's window, its start and its central object.
#include "BrowserBox.h"
#include "BrowserTreeModel.h"
#include "CommandLine.h"
#include "ConfigHandler.h"
#include "DataItemPool.h"
#include "DataMap.h"
#include "DragPayload.h"
#include "EditRefusals.h"
#include "GuiItemPool.h"
#include "LogBox.h"
#include "LogWindow.h"
#include "MainWindow.h"
#include "QvLog_Interface.h"
#include "MessageCapture.h"
#include "SettingsHome.h"
#include "Plugin_GuiItem_Widget.h"
#include "SignalFixtures.h"
#include "WaitLimits.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDockWidget>
#include <QDataStream>
#include <QDomDocument>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QLayout>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QWindow>
#include <QScreen>
#include <QPointer>
#include <QTreeView>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString configHome = settingsHome();

// --- The program's command line ---------------------------------------------------------

struct ProgramRun
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    QString out;
    QString err;
};

// Runs the program with its output read through pipes, in an environment
// without a display unless a platform is given.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& platform = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // The program's own abort is what the test looks for, not a report.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:handle_abort=0"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    ProgramRun run;
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString simplified(const QString& text)
{
    return text.simplified();
}

TEST(Program, VersionAndHelpNeedNoDisplay)
{
    const ProgramRun version = runProgram(QStringLiteral(KAVRIO_PROGRAM), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "kavrio 2.38.0\n");

    const ProgramRun help = runProgram(QStringLiteral(KAVRIO_PROGRAM), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    // The help wraps long lines; the texts are compared word for word.
    const QString text = simplified(help.out);
    EXPECT_TRUE(text.contains("Kavrio GUI")) << text.toStdString();
    EXPECT_TRUE(text.contains("-f, --file <value> Absolute path to the configuration file to be loaded. Optional."));
    EXPECT_TRUE(text.contains("-s, --kavrio-stylesheet <value> Stylesheet to be used. Values={default, blue, lumeno, "
                              "absolute-path-to-file}.Optional."));
    EXPECT_TRUE(text.contains("-v, --version"));
}

TEST(Program, BadCommandLinesEndWithoutAWindow)
{
    for (const QStringList& arguments : {QStringList{"--no-such-option"}, QStringList{"-f"}, QStringList{"-x", "1"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = runProgram(QStringLiteral(KAVRIO_PROGRAM), arguments);
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.startsWith("kavrio: ")) << run.err.toStdString();
    }
}

// Without the widget plug-in the program cannot make its default items and
// stops; the reason reaches a pipe on standard output before it aborts.
TEST(Program, MissingWidgetPluginStopsWithItsReasonOnStandardOutput)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("kavrio"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVRIO_PROGRAM), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);

    const ProgramRun run = runProgram(copy, {}, QStringLiteral("offscreen"));
    EXPECT_EQ(run.exitStatus, QProcess::CrashExit);
    EXPECT_TRUE(run.out.contains(">>> FATAL    : GuiItem item checkBox not found. Can not create default check box "
                                 "item. Check that the software has been properly installed.\n"))
        << run.out.toStdString() << run.err.toStdString();
}

// The window as the program builds it from its command line (the program's
// name and `arguments`), in a fresh profile.
struct FreshWindow
{
    explicit FreshWindow(const QStringList& arguments = {})
    {
        QSettings().clear();
        describeCommandLine(parser);
        parsed = parser.parse(QStringList{QStringLiteral("kavrio")} + arguments);
        window = std::make_unique<MainWindow>(&parser);
    }

    QCommandLineParser parser;
    bool parsed = false;
    std::unique_ptr<MainWindow> window;
};

// --- The window ------------------------------------------------------------------------

class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        describeCommandLine(parser);
        parser.parse({QStringLiteral("kavrio")});
        window = std::make_unique<MainWindow>(&parser);
    }

    void TearDown() override
    {
        window->close();
        window.reset();
    }

    template <typename T>
    T* named(const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    QCommandLineParser parser;
    std::unique_ptr<MainWindow> window;
};

TEST_F(Window, StartsWithItsFormStatusBarAndHiddenLogDock)
{
    window->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(window->objectName(), "MainWindow");
    EXPECT_EQ(window->windowTitle(), "Kavrio");
    EXPECT_EQ(window->size(), QSize(1105, 670));
    EXPECT_NE(named<QWidget>("centralWidget"), nullptr);
    EXPECT_NE(named<QLayout>("verticalLayout"), nullptr);
    EXPECT_NE(named<QLayout>("verticalLayout_2"), nullptr);
    EXPECT_NE(named<QMenuBar>("menuBar"), nullptr);
    EXPECT_NE(named<QStatusBar>("statusBar"), nullptr);
    auto* logo = named<QLabel>("logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->isHidden());
    EXPECT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull());
    auto* scrollArea = named<QScrollArea>("scrollArea");
    ASSERT_NE(scrollArea, nullptr);
    EXPECT_EQ(scrollArea->widget(), named<QWidget>("userWidget"));
    EXPECT_FALSE(window->windowIcon().isNull());

    // The version first, then the size label, still empty.
    QList<QLabel*> labels;
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        labels << label;
    ASSERT_GE(labels.size(), 2);
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    EXPECT_EQ(labels[0]->text(), "Kavrio Version 2.38.0");
    EXPECT_EQ(labels[1]->text(), "");

    // The log dock stays hidden but has the messages of the start.
    auto* logDock = named<LogBox>("__logBox");
    ASSERT_NE(logDock, nullptr);
    // The view takes the waiting messages one pass after they arrive.
    QCoreApplication::processEvents();
    EXPECT_TRUE(logDock->isHidden());
    EXPECT_EQ(window->dockWidgetArea(logDock), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(logDock->textEdit->toPlainText().contains("Plugin loaded: ")) << logDock->textEdit->toPlainText().toStdString();
    EXPECT_TRUE(logDock->textEdit->toPlainText().contains("PGuiItem_Basic"));

    if (qEnvironmentVariableIsSet("KAVRIO_GRAB"))
        window->grab().save(qEnvironmentVariable("KAVRIO_GRAB"));
}

TEST_F(Window, DocksStartHiddenAtTheirPlaces)
{
    const QPair<const char*, Qt::DockWidgetArea> places[] = {
        {"toolBox", Qt::LeftDockWidgetArea},
        {"__propertyBox", Qt::RightDockWidgetArea},
        {"__browserBox", Qt::LeftDockWidgetArea}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.first);
        auto* dock = named<QDockWidget>(place.first);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(window->dockWidgetArea(dock), place.second);
        EXPECT_FALSE(dock->isFloating());
        EXPECT_TRUE(dock->isHidden());
        EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        // The start applies the stored edit mode, off here: the entries
        // show, disabled.
        EXPECT_TRUE(dock->toggleViewAction()->isVisible());
        EXPECT_FALSE(dock->toggleViewAction()->isEnabled());
    }
    auto* help = named<QDockWidget>("__helpBox");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isFloating());
    EXPECT_EQ(help->windowTitle(), "Kavrio help");
    EXPECT_EQ(help->size(), QSize(1000, 800));
    EXPECT_EQ(named<QDockWidget>("__propertyBox")->windowTitle(), "Property box");
    EXPECT_EQ(named<QDockWidget>("toolBox")->windowTitle(), "Tool box");
    EXPECT_EQ(named<QDockWidget>("__browserBox")->windowTitle(), "Browser box");

    // The view menu gets the edit docks, the help menu the help box.
    QMenu options, helpMenu, view;
    window->getDataMap()->setMenu(&options, &helpMenu, &view);
    EXPECT_TRUE(options.actions().isEmpty());
    ASSERT_EQ(view.actions().size(), 3);
    EXPECT_EQ(view.actions()[0], named<QDockWidget>("__browserBox")->toggleViewAction());
    EXPECT_EQ(view.actions()[1], named<QDockWidget>("toolBox")->toggleViewAction());
    EXPECT_EQ(view.actions()[2], named<QDockWidget>("__propertyBox")->toggleViewAction());
    ASSERT_EQ(helpMenu.actions().size(), 1);
    EXPECT_EQ(helpMenu.actions()[0], help->toggleViewAction());
}

// Leaving edit mode remembers which edit docks were shown and hides them;
// entering it shows those again. The help box is left alone.
TEST_F(Window, EditModeShowsTheEditDocksAsTheUserLeftThem)
{
    window->show();
    DataMap* dataMap = window->getDataMap();
    auto* toolBox = named<QDockWidget>("toolBox");
    auto* propertyBox = named<QDockWidget>("__propertyBox");
    auto* browserBox = named<QDockWidget>("__browserBox");
    auto* help = named<QDockWidget>("__helpBox");
    QSignalSpy state(dataMap, &DataMap::sigStateChanged);
    QSignalSpy editMode(dataMap->getConfigHandler(), &ConfigHandler::editMode);

    // Turned on before anything was captured: no edit dock shows.
    dataMap->setEditMode(true);
    EXPECT_TRUE(dataMap->isEditMode());
    EXPECT_TRUE(toolBox->isHidden());
    EXPECT_TRUE(propertyBox->isHidden());
    EXPECT_TRUE(browserBox->isHidden());
    EXPECT_TRUE(toolBox->toggleViewAction()->isVisible());
    EXPECT_TRUE(toolBox->toggleViewAction()->isEnabled());

    propertyBox->show();
    help->show();
    dataMap->setEditMode(false);
    EXPECT_FALSE(dataMap->isEditMode());
    EXPECT_TRUE(propertyBox->isHidden());
    EXPECT_FALSE(propertyBox->toggleViewAction()->isEnabled());
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->toggleViewAction()->isEnabled());

    dataMap->setEditMode(true);
    EXPECT_TRUE(propertyBox->isVisible());
    EXPECT_TRUE(toolBox->isHidden());
    EXPECT_TRUE(browserBox->isHidden());
    EXPECT_TRUE(help->isVisible());

    ASSERT_EQ(state.count(), 3);
    EXPECT_EQ(state.at(0).at(0).toString(), "");
    ASSERT_EQ(editMode.count(), 3);
    EXPECT_EQ(editMode.at(1).at(0).toBool(), false);
}

// The GUI timer pushes held values to owners that take them on request.
TEST_F(Window, GuiTimerUpdatesOwnersOnRequest)
{
    DataItemPool pool;
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<signals><var name=\"u16\" type=\"uint16\"/></signals>")));
    const Version version(2, 38, 0);
    pool.importChildFromXmlX(document.documentElement().firstChild(), version, -1);
    QString path = QStringLiteral("u16");
    DataItem* signal = pool.findChildByPath(path);
    ASSERT_NE(signal, nullptr);

    DataMap* dataMap = window->getDataMap();
    ConfigHandler* project = dataMap->getConfigHandler();
    project->dataItemPool = &pool;
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_onRequest, 1);
    ASSERT_TRUE(reader.attach(signal));
    RecordingOwner writer;
    ASSERT_TRUE(writer.attach(signal));
    writer.write(7);
    EXPECT_TRUE(reader.values.isEmpty());

    dataMap->getGuiTimer()->setInterval(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.values.isEmpty(); }, waitLimitMs));
    EXPECT_EQ(reader.values.value(0), 7u);
    project->dataItemPool = nullptr;
}

// A loaded project sets the GUI timer's period when it is one the timer can
// run with; others leave it as it is, with a warning.
TEST_F(Window, ProjectSetsTheTimerPeriodWhenItCanRun)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DataMap* dataMap = window->getDataMap();
    auto load = [&](const QString& period) {
        const QString path = folder.filePath(QStringLiteral("p%1.Kavrio").arg(qHash(period)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<root version=\"2.38\"><signals/><layout/><config update-timer-period=\"%1\"/>"
                                  "</root>")
                       .arg(period)
                       .toUtf8());
        file.close();
        return dataMap->load(path);
    };
    MessageCapture messages;
    ASSERT_TRUE(load(QStringLiteral("100")));
    EXPECT_EQ(dataMap->getGuiTimer()->interval(), 100);
    EXPECT_TRUE(dataMap->getGuiTimer()->isActive());
    for (const char* period : {"0", "-5", "abc"}) {
        SCOPED_TRACE(period);
        messages.clear();
        ASSERT_TRUE(load(QString::fromLatin1(period)));
        EXPECT_EQ(dataMap->getGuiTimer()->interval(), 100);
        EXPECT_TRUE(dataMap->getGuiTimer()->isActive());
        EXPECT_FALSE(messages.texts(QtWarningMsg).filter("Update timer period").isEmpty());
    }
    // Closing keeps the period of the last project.
    dataMap->close();
    EXPECT_EQ(dataMap->getGuiTimer()->interval(), 100);
}

// The sample project shows live values without a target: its generator is on
// at load, and the sine (1500 +- 1000, truncated into a sint16) reaches the
// label and the graph channel bound to the wave.
TEST_F(Window, SampleProjectShowsTheGeneratedWave)
{
    ASSERT_TRUE(window->getDataMap()->load(QStringLiteral(KAVRIO_SAMPLE_PROJECT)));
    window->show();
    auto* label = named<Plugin_GuiItem_Widget>("waveShown");
    ASSERT_NE(label, nullptr);
    auto* shown = label->findChild<QLabel*>(QStringLiteral("__label"));
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->text().isEmpty(); }, waitLimitMs));
    const QString first = shown->text();
    bool isNumber = false;
    const int value = first.toInt(&isNumber);
    EXPECT_TRUE(isNumber && value >= 500 && value <= 2500) << first.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->text() != first; }, waitLimitMs)) << "the wave stands still";

    bool graphed = false;
    for (Plugin_GuiItem_Widget* item : window->findChildren<Plugin_GuiItem_Widget*>())
        graphed = graphed
                  || (item->getObjectType() == QLatin1String("channel") && item->getNameIn() == QLatin1String("wave")
                      && item->inPort() && item->inPort()->getSignal());
    EXPECT_TRUE(graphed);
}

// The sample's on/off signal is a single bit: dropped from the browser onto
// the panel, it becomes a check box bound to it, as the drop makes for one.
TEST_F(Window, SampleOnOffSignalDropsAsACheckBox)
{
    ASSERT_TRUE(window->getDataMap()->load(QStringLiteral(KAVRIO_SAMPLE_PROJECT)));
    window->show();
    window->getDataMap()->setEditMode(true);
    QCoreApplication::processEvents();
    ConfigHandler* root = window->getDataMap()->getConfigHandler();
    DataItem* pump = root->getDataItem(QStringLiteral("pump"));
    ASSERT_NE(pump, nullptr);
    const QModelIndex row = root->model->findIndex(pump, true);
    ASSERT_TRUE(row.isValid());
    const std::unique_ptr<QMimeData> data(root->model->mimeData({row}));
    auto* panel = window->findChild<GuiItemPool*>();
    ASSERT_NE(panel, nullptr);
    const auto bound = [&](const char* kind) {
        int count = 0;
        for (Plugin_GuiItem_Widget* item : panel->findChildren<Plugin_GuiItem_Widget*>())
            count += item->getObjectType() == QLatin1String(kind) && item->getNameIn() == QLatin1String("pump");
        return count;
    };
    const int checkBoxes = bound("checkBox");

    const QPoint foot(panel->width() / 2, panel->height() - 2);
    QDragEnterEvent enter(foot, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(foot, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents();
    EXPECT_EQ(bound("checkBox"), checkBoxes + 1);
    EXPECT_EQ(bound("lineEdit"), 0);
}

// A group of many labels deleted as a drop on the tool box deletes it
// leaves the panel drawn: what the screen shows of the label above it is
// the label, not what stood there before or nothing.
TEST_F(Window, DeletedFilledGroupLeavesThePanelDrawn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString project = folder.filePath(QStringLiteral("filled.Kavrio"));
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray labels;
    for (int i = 0; i < 2000; ++i)
        labels += "<label title=\"Value\"/>";
    file.write("<root version=\"2.38\"><signals/><layout><label id=\"above\" title=\"Above\"/>"
               "<group id=\"filled\" title=\"Filled\">" + labels + "</group></layout><config/></root>");
    file.close();
    ASSERT_TRUE(window->getDataMap()->load(project));
    window->resize(1000, 700);
    window->show();
    window->getDataMap()->setEditMode(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto settle = [] {
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    settle();
    auto* group = named<Plugin_GuiItem_Widget>("filled");
    ASSERT_NE(group, nullptr);
    const QPointer<Plugin_GuiItem_Widget> going(group);
    emit group->removeMe(group);
    settle();
    ASSERT_TRUE(going.isNull());
    auto* above = named<QWidget>("above");
    ASSERT_NE(above, nullptr);
    ASSERT_TRUE(above->isVisible());
    // The screen's pixels, as the window last put them there, against the
    // label as it draws itself.
    const QImage drawn = above->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto shownOnScreen = [&] {
        const QRect place(above->mapTo(window.get(), QPoint()), above->size());
        return window->windowHandle()
            ->screen()
            ->grabWindow(window->winId(), place.x(), place.y(), place.width(), place.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnScreen() == drawn; }, waitLimitMs));
}

// A project opened after another leaves nothing of the one before behind:
// after rounds of the sample and a tutorial in turn, the window holds as
// many objects, and the program as many widgets, as after the first round.
TEST_F(Window, ProjectsOpenedInTurnLeaveNothingBehind)
{
    const QStringList projects{QStringLiteral(KAVRIO_SAMPLE_PROJECT), QStringLiteral(KAVRIO_TUTORIAL_PROJECT)};
    const auto settle = [] {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    const auto openInTurn = [&] {
        for (const QString& path : projects) {
            EXPECT_TRUE(window->getDataMap()->load(path)) << path.toStdString();
            settle();
        }
    };
    window->show();
    openInTurn();
    const int objects = window->findChildren<QObject*>().size();
    const int widgets = QApplication::allWidgets().size();
    for (int round = 0; round < 4; ++round)
        openInTurn();
    EXPECT_EQ(window->findChildren<QObject*>().size(), objects);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
}

// How far the pixels of the bar's middle line from `from` to `to` lie, on
// average, from the lightness of `base`.
double contrastOn(const QImage& image, int y, int from, int to, const QColor& base)
{
    double sum = 0;
    int count = 0;
    for (int x = from; x <= to; ++x, ++count)
        sum += qAbs(image.pixelColor(x, y).lightness() - base.lightness());
    return count > 0 ? sum / count : 0;
}

// The browser box's tree scrolls sideways with one bar, whose thumb, as the
// window's style draws it, stands where the view is: at the left while the
// first columns show, at the right once the last ones do. The thumb is what
// stands out from the tree beside it; the groove, the rest, is plainer.
TEST_F(Window, BrowserTreeThumbStandsWhereTheViewIs)
{
    ASSERT_TRUE(window->getDataMap()->load(QStringLiteral(KAVRIO_SAMPLE_PROJECT)));
    window->show();
    window->getDataMap()->setEditMode(true);
    auto* browser = named<BrowserBox>("__browserBox");
    ASSERT_NE(browser, nullptr);
    browser->show();
    window->resizeDocks({browser}, {280}, Qt::Horizontal);
    QCoreApplication::processEvents();
    QTreeView* tree = browser->getTreeView();
    QScrollBar* bar = tree->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the columns fit: nothing to scroll";

    QList<QScrollBar*> sideways;
    for (QScrollBar* other : browser->findChildren<QScrollBar*>())
        if (other->orientation() == Qt::Horizontal && other->isVisible())
            sideways << other;
    EXPECT_EQ(sideways, QList<QScrollBar*>{bar});

    for (const bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "last columns shown" : "first columns shown");
        bar->setValue(atEnd ? bar->maximum() : 0);
        QCoreApplication::processEvents();
        const QImage image = bar->grab().toImage();
        const QColor base = tree->viewport()->grab().toImage().pixelColor(tree->viewport()->width() / 2,
                                                                          tree->viewport()->height() - 4);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Horizontal;
        option.state |= QStyle::State_Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        option.subControls = QStyle::SC_All;
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        ASSERT_TRUE(groove.isValid() && thumb.isValid());
        // Where the style puts the thumb.
        if (atEnd)
            EXPECT_GT(thumb.center().x(), groove.center().x());
        else
            EXPECT_LT(thumb.center().x(), groove.center().x());
        // What the user sees there: the thumb stands out, the groove beside
        // it does not (a few pixels off its ends for rounded corners).
        const int y = bar->height() / 2;
        const double onThumb = contrastOn(image, y, thumb.left() + 4, thumb.right() - 4, base);
        const double onGroove = atEnd ? contrastOn(image, y, groove.left() + 2, thumb.left() - 3, base)
                                      : contrastOn(image, y, thumb.right() + 3, groove.right() - 2, base);
        EXPECT_GT(onThumb, onGroove + 20) << "thumb " << onThumb << ", groove " << onGroove;
        if (qEnvironmentVariableIsSet("KAVRIO_GRAB"))
            window->grab().save(qEnvironmentVariable("KAVRIO_GRAB") + (atEnd ? "-end.png" : "-start.png"));
    }

    // Squeezed under the tool box, as low and narrow as it goes, the box
    // still scrolls with the tree's own bars and no others.
    auto* toolBox = named<QDockWidget>("toolBox");
    ASSERT_NE(toolBox, nullptr);
    toolBox->show();
    window->resizeDocks({browser}, {1}, Qt::Vertical);
    window->resizeDocks({browser}, {1}, Qt::Horizontal);
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    for (QScrollBar* other : browser->findChildren<QScrollBar*>()) {
        if (other->isVisible()) {
            EXPECT_TRUE(other == bar || other == tree->verticalScrollBar())
                << "a bar of " << other->parentWidget()->parentWidget()->metaObject()->className() << " "
                << browser->height() << " high";
        }
    }
}

// The sample project with its graph in strips, eight of them: a panel far
// taller than the window at its default size.
QString writeTallProject(const QTemporaryDir& folder)
{
    QFile sample(QStringLiteral(KAVRIO_SAMPLE_PROJECT));
    if (!sample.open(QIODevice::ReadOnly))
        return QString();
    QByteArray text = sample.readAll();
    const QByteArray lastChannel = R"(<channel data-in="wave" color="red" pen-width="2" unit-per-division-y="500"/>)";
    const QByteArray graph = R"(<graph legend-pos="right")";
    if (!text.contains(lastChannel) || !text.contains(graph))
        return QString();
    QByteArray extra;
    for (int i = 0; i < 6; ++i)
        extra += R"(<channel data-in="setpoint" color="green" pen-width="1"/>)";
    text.replace(lastChannel, lastChannel + extra);
    text.replace(graph, R"(<graph multi-channel="true" legend-pos="right")");
    const QString path = folder.filePath(QStringLiteral("tall.Kavrio"));
    QFile project(path);
    if (!project.open(QIODevice::WriteOnly) || project.write(text) != text.size())
        return QString();
    return path;
}

// The log box keeps a few lines' height at the window's default size when a
// project whose panel is far taller is opened, whichever way it is opened
// and whatever docks are open: the panel scrolls instead.
TEST(WindowLog, KeepsItsHeightBesideATallPanel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString tall = writeTallProject(folder);
    ASSERT_FALSE(tall.isEmpty());
    const struct
    {
        const char* name;
        bool fromCommandLine;
        QStringList docks;
        const char* style;
    } cases[] = {
        {"recent list, no docks", false, {}, nullptr},
        {"recent list, browser and property box", false, {"__browserBox", "__propertyBox"}, nullptr},
        {"command line, no docks", true, {}, nullptr},
        {"command line, all docks", true, {"toolBox", "__browserBox", "__propertyBox"}, nullptr},
        {"recent list, lumeno style", false, {"__browserBox", "__propertyBox"}, "lumeno"},
        {"command line, blue style", true, {}, "blue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        QCommandLineParser parser;
        describeCommandLine(parser);
        QStringList arguments{QStringLiteral("kavrio")};
        if (c.fromCommandLine)
            arguments << QStringLiteral("-f") << tall;
        if (c.style)
            arguments << QStringLiteral("-s") << QString::fromLatin1(c.style);
        ASSERT_TRUE(parser.parse(arguments));
        MainWindow window(&parser);
        window.show();
        window.getDataMap()->setEditMode(true);
        for (const QString& name : c.docks)
            window.findChild<QDockWidget*>(name)->show();
        LogBox* log = window.getLogDock();
        log->show();
        QCoreApplication::processEvents();
        if (!c.fromCommandLine) {
            QAction recent(tall);
            recent.setData(tall);
            window.openLastConfiguration(&recent);
        }
        ASSERT_EQ(window.getDataMap()->path(), tall);
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(log->isVisible());
        const int lines = LogBox::minimumLines * log->textEdit->fontMetrics().lineSpacing();
        EXPECT_GE(log->textEdit->viewport()->height(), lines) << "log box " << log->height() << " high";
        auto* panel = window.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        ASSERT_NE(panel, nullptr);
        EXPECT_GT(panel->verticalScrollBar()->maximum(), 0) << "the panel does not scroll";
        // Made as low as the window goes, it still shows those lines.
        window.resize(window.width(), 1);
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(log->isVisible());
        EXPECT_GE(log->textEdit->viewport()->height(), lines)
            << "log box " << log->height() << " high in a window " << window.height() << " high";
        // Nor does the splitter above it push it below them.
        window.resizeDocks({log}, {1}, Qt::Vertical);
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        EXPECT_GE(log->textEdit->viewport()->height(), lines) << "log box " << log->height() << " high";
        window.close();
    }
}

// Lets the window lay itself out and the log view take its waiting lines.
void settleWindow()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Whether the view shows its last line whole at its foot (the lines before
// it above, as far as there are), and that line, or one just before it, is
// `text` (the offscreen platform adds its own warnings).
bool showsLastLine(const QPlainTextEdit* view, const QString& text)
{
    const QTextBlock last = view->document()->lastBlock();
    const QRect line = view->cursorRect(QTextCursor(last));
    const bool near = last.text() == text || last.previous().text() == text;
    const int height = view->viewport()->height();
    const bool allFit = view->verticalScrollBar()->maximum() == 0;
    return near && line.top() >= 0 && line.bottom() <= height && (allFit || line.bottom() > height - 2 * line.height());
}

// Squeezed by the three edit docks, the log box shows its newest line
// through new lines and every resize of the window, also when the lines
// came while it was hidden. Scrolled up by the user, it stays where they
// put it, through new lines and resizes, until they scroll back to the end.
TEST(WindowLog, ShowsItsNewestLineUntilTheUserScrollsUp)
{
    FreshWindow fresh;
    ASSERT_TRUE(fresh.parsed);
    MainWindow& window = *fresh.window;
    window.resize(1280, 900);
    window.show();
    window.getDataMap()->setEditMode(true);
    for (const char* name : {"toolBox", "__browserBox", "__propertyBox"})
        window.findChild<QDockWidget*>(QString::fromLatin1(name))->show();
    settleWindow();
    LogBox* log = window.getLogDock();
    QPlainTextEdit* view = log->textEdit;
    ASSERT_TRUE(log->isHidden());
    int count = 0;
    const auto addLines = [&count](int lines) {
        for (int index = 0; index < lines; ++index)
            qInfo().noquote() << QStringLiteral("line %1").arg(++count);
        settleWindow();
    };
    const auto newest = [&count] { return QStringLiteral("line %1").arg(count); };

    addLines(60);
    log->show();
    settleWindow();
    EXPECT_TRUE(showsLastLine(view, newest()));
    log->hide();
    settleWindow();
    addLines(1);
    log->show();
    settleWindow();
    EXPECT_TRUE(showsLastLine(view, newest()));
    for (const QSize size : {QSize(1280, 720), QSize(1366, 768), QSize(1280, 900), QSize(1280, 720)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        settleWindow();
        EXPECT_TRUE(showsLastLine(view, newest())) << "log box " << log->height() << " high";
        addLines(3);
        EXPECT_TRUE(showsLastLine(view, newest()));
    }

    // The user scrolls up a page: the view stays there.
    QScrollBar* bar = view->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    const int scrolledTo = bar->value();
    ASSERT_LT(scrolledTo, bar->maximum());
    addLines(5);
    window.resize(1366, 768);
    settleWindow();
    EXPECT_EQ(bar->value(), scrolledTo);
    EXPECT_FALSE(showsLastLine(view, newest()));
    // Back at the end, it follows again.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    addLines(2);
    window.resize(1280, 720);
    settleWindow();
    EXPECT_TRUE(showsLastLine(view, newest()));
    // The keys scroll as the scroll bar does: the text cursor taken to the
    // first line stays there, taken to the last line follows again.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    settleWindow();
    EXPECT_TRUE(showsLastLine(view, newest()));
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    settleWindow();
    ASSERT_EQ(bar->value(), 0);
    addLines(3);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    settleWindow();
    addLines(3);
    EXPECT_TRUE(showsLastLine(view, newest()));
    window.close();
}

// An editing refusal says why in the status bar at once and moves nothing
// on the screen: the log box keeps the line but stays hidden, so that the
// panel and the tool box stay where they were under the pointer, whatever
// the style (the status bar's own labels make way for the line). Plain lines
// and other warnings leave the status bar alone.
TEST(WindowLog, EditingRefusalShowsInTheStatusBarAndMovesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString project = folder.filePath(QStringLiteral("panel.Kavrio"));
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<root version="2.38">
  <signals/>
  <layout><label id="top" title="Top label"/><group id="box" title="Box"><label id="inner" title="Inner"/></group></layout>
  <config/>
</root>
)");
    file.close();
    for (const char* style : {"default", "blue", "lumeno"}) {
        SCOPED_TRACE(style);
        FreshWindow fresh({QStringLiteral("-f"), project, QStringLiteral("-s"), QString::fromLatin1(style)});
        ASSERT_TRUE(fresh.parsed);
        MainWindow& window = *fresh.window;
        window.resize(1280, 900);
        window.show();
        window.getDataMap()->setEditMode(true);
        settleWindow();
        window.statusBar()->clearMessage();
        settleWindow();
        LogBox* log = window.getLogDock();
        ASSERT_TRUE(log->isHidden());
        const auto placeOf = [&window](const char* name) {
            auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
            return widget ? QRect(widget->mapTo(&window, QPoint()), widget->size()) : QRect();
        };
        const QStringList watched{"top", "box", "inner", "toolBox"};
        QList<QRect> before;
        for (const QString& name : watched)
            before << placeOf(qPrintable(name));
        ASSERT_FALSE(before.contains(QRect()));

        qInfo().noquote() << QStringLiteral("Saving file");
        qWarning().noquote() << QStringLiteral("a warning that is no refusal");
        EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());

        const QString refusal = QStringLiteral("Label 'Top label' was not moved: it is logging");
        qCWarning(editRefusals).noquote() << refusal;
        EXPECT_EQ(window.statusBar()->currentMessage(), refusal);
        settleWindow();
        EXPECT_TRUE(log->isHidden());
        EXPECT_EQ(logLines(log->textEdit).filter(refusal),
                  QStringList{QStringLiteral(">>> WARNING  : %1").arg(refusal)});
        QList<QRect> after;
        for (const QString& name : watched)
            after << placeOf(qPrintable(name));
        EXPECT_EQ(after, before);
        window.close();
    }
}

// A drop refused on the panel says why in the status bar, and the log box,
// still hidden, keeps the line: a signal right-dragged onto a label with
// Shift (bind its input) and released there without it (auto-connect, which
// the signal's access does not allow).
TEST(WindowLog, RefusedDropSaysWhyInTheStatusBar)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString project = folder.filePath(QStringLiteral("refusal.Kavrio"));
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<root version="2.38">
  <signals><var name="hidden" type="uint16" access="none"/></signals>
  <layout><label id="shown" title="Shown"/></layout>
  <config/>
</root>
)");
    file.close();
    FreshWindow fresh({QStringLiteral("-f"), project});
    ASSERT_TRUE(fresh.parsed);
    MainWindow& window = *fresh.window;
    window.show();
    window.getDataMap()->setEditMode(true);
    settleWindow();
    LogBox* log = window.getLogDock();
    ASSERT_TRUE(log->isHidden());
    auto* label = window.findChild<Plugin_GuiItem_Widget*>(QStringLiteral("shown"));
    ASSERT_NE(label, nullptr);

    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << QStringLiteral("hidden") << false << false;
    QMimeData data;
    data.setData(DragPayload::signalFormat, payload);
    const QPoint centre = label->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::RightButton, Qt::ShiftModifier);
    QApplication::sendEvent(label, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(label, &drop);
    EXPECT_FALSE(drop.isAccepted());
    const QString reason = QStringLiteral("Label 'Shown' was not bound to signal 'hidden' (uint16) through "
                                          "auto-connect: the signal's access matches no binding of Label");
    EXPECT_EQ(window.statusBar()->currentMessage(), reason);
    settleWindow();
    EXPECT_TRUE(log->isHidden());
    EXPECT_EQ(logLines(log->textEdit).filter(reason), QStringList{QStringLiteral(">>> WARNING  : %1").arg(reason)});
    EXPECT_EQ(label->getNameIn(), "");
    window.close();
}

// Shown again at the size it had, after a line came while it was hidden,
// the box fills its view up to the newest line: no resize tells the view
// then how many lines fit.
TEST(WindowLog, ShownAgainItFillsItsViewUpToTheNewestLine)
{
    LogBox box(nullptr);
    box.resize(600, 200);
    box.show();
    QPlainTextEdit* view = box.textEdit;
    for (int line = 1; line <= 30; ++line)
        view->appendPlainText(QStringLiteral("line %1").arg(line));
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsLastLine(view, QStringLiteral("line 30")));
    box.hide();
    QCoreApplication::processEvents();
    view->appendPlainText(QStringLiteral("line 31"));
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box.size(), QSize(600, 200));
    EXPECT_TRUE(showsLastLine(view, QStringLiteral("line 31")))
        << view->cursorRect(QTextCursor(view->document()->lastBlock())).bottom() << " of "
        << view->viewport()->height();
}

// The room kept for the lines follows the font a style sheet gives the log.
TEST(WindowLog, RoomFollowsTheFontOfTheStyle)
{
    for (const int pixels : {8, 40}) {
        SCOPED_TRACE(pixels);
        LogBox box(nullptr);
        box.setStyleSheet(QStringLiteral("QPlainTextEdit { font-size: %1px; }").arg(pixels));
        box.show();
        QCoreApplication::processEvents();
        const int lines = LogBox::minimumLines * box.textEdit->fontMetrics().lineSpacing();
        EXPECT_GE(box.textEdit->minimumHeight(), lines);
        EXPECT_LT(box.textEdit->minimumHeight(), lines + 4 * box.textEdit->fontMetrics().lineSpacing());
        box.resize(box.width(), 1);
        QCoreApplication::processEvents();
        EXPECT_GE(box.textEdit->viewport()->height(), lines);
    }
}

// The whole window can be built, closed and destroyed again in one process,
// with its message routing and log sink taken down with it.
TEST(WindowLife, BuiltAndClosedTwice)
{
    for (int round = 0; round < 2; ++round) {
        QCommandLineParser parser;
        describeCommandLine(parser);
        parser.parse({QStringLiteral("kavrio")});
        auto window = std::make_unique<MainWindow>(&parser);
        window->show();
        QCoreApplication::processEvents();
        ASSERT_NE(window->getDataMap(), nullptr);
        // Closed with the sample project open.
        EXPECT_TRUE(window->getDataMap()->load(QStringLiteral(KAVRIO_SAMPLE_PROJECT)));
        QCoreApplication::processEvents();
        window->close();
        EXPECT_EQ(window->getDataMap(), nullptr);
        window.reset();
        EXPECT_EQ(qvLog, nullptr);
        // Messages take Qt's own path again.
        qInfo("after the window");
    }
}

} // namespace
