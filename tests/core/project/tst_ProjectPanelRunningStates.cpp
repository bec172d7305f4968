// What an item is doing, and what the user set on its face, through the
// three gestures that put an item somewhere else: a move (an item dropped in
// the same window, its payload read as another program reads it), a Ctrl
// copy and a replace by its own kind. What a new item of the text can not
// take on (a recording into its file, a connected program) refuses the move
// and the replace with one line and goes on; a copy starts idle beside it.
// What the face shows (Run/Stop, zoom and frozen lines, Run and trigger, the
// current page) survives a move as it survives a replace.
#include "DropLanding.h"
#include "MoveClaim.h"
#include "MoveClaims.h"
#include "KavrioProperty.h"
#include "QtPrinters.h"
#include "RunningProject.h"
#include "SignalFixtures.h"
#include "Signal_Data.h"
#include "xyGraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMimeData>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

const Version fileVersion(2, 38, 0);

enum class Gesture
{
    move,
    copy,
    replace
};

const char* gestureName(Gesture gesture)
{
    return gesture == Gesture::move ? "move" : gesture == Gesture::copy ? "copy" : "replace";
}

// The pipe name of one test: the same folder for all runs, another name for
// every test and program.
QString uniquePipeName()
{
    static int counter = 0;
    return QStringLiteral("kavrio-states-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

class MovedItems;

// One kind with a running state: the item "subject" (in the panel, beside
// the group "column" that moved and copied items are dropped into), how its
// state is started, and what each gesture must leave.
struct RunningCase
{
    const char* name;
    const char* kind;
    QByteArray item;
    std::vector<Gesture> gestures;
    std::function<void(MovedItems&)> start;
    // `original` is the item before the gesture (null once deleted), `made`
    // the item the gesture made (null when it made none).
    std::function<void(MovedItems&, Gesture, Plugin_GuiItem_Widget* original, Plugin_GuiItem_Widget* made)> expect;
};

std::ostream& operator<<(std::ostream& out, const RunningCase& row)
{
    return out << row.name;
}

class MovedItems : public RunningProject
{
public:
    bool load(const QByteArray& item)
    {
        pipeName = uniquePipeName();
        QByteArray text = R"(
          <signals>
            <var name="speed" type="uint16"/>
            <var name="toPipe" type="char"/>
            <var name="fromPipe" type="char"/>
            <var name="scopeIn" type="char"/>
            <var name="scopeOut" type="char"/>
          </signals>
          <layout>
            <group id="column" title="Column" layout="vertical"><label id="first" title="First"/></group>
            )" + item + R"(
          </layout>
          <config/>)";
        text.replace("PIPE", pipeName.toUtf8());
        if (!openShown(text))
            return false;
        root()->setEditMode(true);
        speed = std::make_unique<RecordingOwner>(QStringLiteral("speed writer"));
        toPipe = std::make_unique<RecordingOwner>(QStringLiteral("pipe writer"));
        settle();
        return speed->attach(signal("speed")) && toPipe->attach(signal("toPipe"));
    }

    void TearDown() override
    {
        clients.clear();
        speed.reset();
        toPipe.reset();
        RunningProject::TearDown();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    // Drags the item's payload over "first" in "column", as Qt delivers a
    // drag (enter and move at the widget under the point, passed up to the
    // item that takes it), and drops it there; a move then removes the
    // original as the drag does. A move refused there gets no drop; its
    // drop is then tried as another program's late answer may bring it:
    // the drag was taken as a copy, the release comes as a move. The item
    // the gesture made, or null.
    Plugin_GuiItem_Widget* dragInto(Plugin_GuiItem_Widget* original, Gesture gesture)
    {
        const std::unique_ptr<QMimeData> data = Plugin_GuiItem_Widget::createDragData(original, QPoint());
        EXPECT_TRUE(data);
        if (!data)
            return nullptr;
        // A drag of this program: its drops carry no source here, but name
        // the program's own claims.
        MoveClaims& claims = MoveClaims::instance();
        const QByteArray ticket = claims.open(original);
        data->setData(MoveClaim::format, MoveClaim::ticketBytes({ticket, claims.serverName()}));
        Plugin_GuiItem_Widget* column = item("column");
        Plugin_GuiItem_Widget* first = item("first");
        const QPoint point = first->mapTo(column, first->rect().center());
        QWidget* receiver = column->childAt(point);
        const QPoint local = receiver->mapFrom(column, point);
        const int before = column->getTreeItemChildCount();
        const auto enter = [&](Qt::KeyboardModifiers modifiers, Qt::DropActions actions) {
            QDragEnterEvent entered(local, actions, data.get(), Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(receiver, &entered);
            QDragMoveEvent moved(local, actions, data.get(), Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(receiver, &moved);
            return entered.isAccepted() && moved.isAccepted();
        };
        const auto dropped = [&](Qt::KeyboardModifiers modifiers, Qt::DropActions actions) {
            QDropEvent drop(local, actions, data.get(), Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(receiver, &drop);
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        };

        Qt::DropAction action = Qt::IgnoreAction;
        if (gesture == Gesture::copy) {
            shownTaken = enter(Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction);
            action = dropped(Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction);
        } else {
            shownTaken = enter(Qt::NoModifier, Qt::MoveAction);
            if (!shownTaken && enter(Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction))
                action = dropped(Qt::NoModifier, Qt::MoveAction);
            else if (shownTaken)
                action = dropped(Qt::NoModifier, Qt::MoveAction);
        }
        claims.dragEnded(ticket, MoveClaims::DragEnd{true, true, gesture != Gesture::copy, action});
        dropTaken = action != Qt::IgnoreAction;
        if (action == Qt::MoveAction)
            emit original->removeMe(original);
        settle();
        return column->getTreeItemChildCount() > before ? dynamic_cast<Plugin_GuiItem_Widget*>(
                                                              column->getTreeItemChildAt(1))
                                                        : nullptr;
    }

    Plugin_GuiItem_Widget* replace(Plugin_GuiItem_Widget* original, const QString& kind)
    {
        Plugin_GuiItem_Widget* parent = original->getParentGuiElement();
        const int index = parent->indexOfTreeItemChild(original);
        root()->onSwap(original, kindElement(kind), fileVersion);
        settle();
        auto* now = dynamic_cast<Plugin_GuiItem_Widget*>(parent->getTreeItemChildAt(index));
        return now != original ? now : nullptr;
    }

    // Clicks a check box on its indicator, as a user does.
    static void clickBox(QCheckBox* box)
    {
        ASSERT_NE(box, nullptr);
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
    }

    template <typename Widget>
    static Widget* part(const Plugin_GuiItem_Widget* item, const char* name)
    {
        return item ? item->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
    }

    static QCheckBox* runStopBox(const Plugin_GuiItem_Widget* graph)
    {
        for (QCheckBox* box : graph->findChildren<QCheckBox*>()) {
            if (box->text() == QLatin1String("Run/Stop"))
                return box;
        }
        return nullptr;
    }

    static xyGraph* canvasOf(const Plugin_GuiItem_Widget* item)
    {
        for (QWidget* widget : item->findChildren<QWidget*>()) {
            if (qstrcmp(widget->metaObject()->className(), "xyGraph") == 0)
                return static_cast<xyGraph*>(widget);
        }
        return nullptr;
    }

    static std::vector<QPointF> pointsOf(const xyGraph* canvas)
    {
        std::vector<QPointF> points;
        if (canvas && !canvas->channels.isEmpty()) {
            for (const QPointF& point : canvas->channels.first()->points)
                points.push_back(point);
        }
        return points;
    }

    // The socket through which the pipe item talks to its peer, when it has
    // a connected one.
    static QLocalSocket* itemSocket(const Plugin_GuiItem_Widget* item)
    {
        for (QLocalSocket* socket : item->findChildren<QLocalSocket*>()) {
            if (socket->state() == QLocalSocket::ConnectedState)
                return socket;
        }
        return nullptr;
    }

    // A program that connects to the pipe; true once the item serves it.
    bool connectClient(const Plugin_GuiItem_Widget* server)
    {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(pipeName);
        return QTest::qWaitFor([&] { return itemSocket(server) != nullptr; }, waitLimitMs);
    }

    // Bytes written to the item's data-in reach the newest client, and
    // bytes the client writes reach the item's data-out.
    bool clientIsServed()
    {
        QLocalSocket* client = clients.back().get();
        if (client->state() != QLocalSocket::ConnectedState)
            return false;
        toPipe->write(QByteArray("pong"));
        QByteArray arrived;
        return QTest::qWaitFor(
            [&] {
                arrived += client->readAll();
                return arrived == "pong";
            },
            waitLimitMs);
    }

    std::string warnings() const
    {
        QStringList lines = messages.texts(QtWarningMsg);
        lines.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        return lines.join('\n').toStdString();
    }

    QString pipePath() const { return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + pipeName; }

    QString pipeName;
    std::unique_ptr<RecordingOwner> speed;
    std::unique_ptr<RecordingOwner> toPipe;
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    // Whether the drag showed as taken, and whether the drop was taken.
    bool shownTaken = false;
    bool dropTaken = false;
    // What the face showed when the gesture began.
    double zoomX = 0.0;
    double zoomY = 0.0;
    std::vector<QPointF> points;
    decltype(Signal_Data::currentTime()) wroteAt{};
};

// --- The kinds -------------------------------------------------------------------

const QByteArray loggerItem = R"(
  <logger id="subject" title="Recorder" path="rec.txt"><loggerChannel id="speedColumn" data-in="speed"/></logger>)";

void startLogging(MovedItems& test, Plugin_GuiItem_Widget* logger)
{
    MovedItems::clickBox(MovedItems::part<QCheckBox>(logger, "__enable"));
    ASSERT_TRUE(MovedItems::part<QCheckBox>(logger, "__enable")->isChecked());
    test.speed->write(7);
    test.wroteAt = Signal_Data::currentTime();
}

// The logger went on into its file: a value written now is a row below the
// one before the gesture, once logging stops.
void expectRecordingWentOn(MovedItems& test, Plugin_GuiItem_Widget* logger)
{
    ASSERT_NE(logger, nullptr);
    QCheckBox* box = MovedItems::part<QCheckBox>(logger, "__enable");
    ASSERT_TRUE(box->isChecked());
    // A value of another millisecond is a row of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Signal_Data::currentTime() != test.wroteAt; }, waitLimitMs));
    test.speed->write(8);
    MovedItems::clickBox(box);
    QFile file(test.path(QStringLiteral("rec.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4) << lines.join('|').constData();
    EXPECT_EQ(lines[0], "time\tspeed\t");
    EXPECT_TRUE(lines[1].endsWith("\t7\t")) << lines[1].constData();
    EXPECT_TRUE(lines[2].endsWith("\t8\t")) << lines[2].constData();
}

void expectLogger(MovedItems& test, Gesture gesture, Plugin_GuiItem_Widget* original, Plugin_GuiItem_Widget* made)
{
    if (gesture == Gesture::copy) {
        // The copy starts idle, beside the logger that goes on.
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(MovedItems::part<QCheckBox>(made, "__enable")->isChecked());
        EXPECT_EQ(test.warnings(), "");
    } else {
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(test.warnings(), gesture == Gesture::move ? "Logger 'Recorder' was not moved: it is logging"
                                                            : "Logger 'Recorder' was not replaced: it is logging");
    }
    expectRecordingWentOn(test, original);
}

const QByteArray pipeItem = R"(
  <namedPipeServer id="subject" title="Pipe" data-in="toPipe" data-out="fromPipe" pipe-name="PIPE"/>)";

void expectPipeWithClient(MovedItems& test, Gesture gesture, Plugin_GuiItem_Widget* original,
                          Plugin_GuiItem_Widget* made)
{
    ASSERT_NE(original, nullptr);
    if (gesture == Gesture::copy) {
        // The name is free while the original serves its one client: the
        // copy listens under it.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(test.warnings(), "");
    } else {
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(test.warnings(), gesture == Gesture::move
                                       ? "Named Pipe Server 'Pipe' was not moved: it has a client connected"
                                       : "Named Pipe Server 'Pipe' was not replaced: it has a client connected");
    }
    EXPECT_TRUE(test.clientIsServed());
}

void expectPipeListening(MovedItems& test, Gesture gesture, Plugin_GuiItem_Widget* original,
                         Plugin_GuiItem_Widget* made)
{
    ASSERT_NE(made, nullptr);
    if (gesture == Gesture::copy) {
        // The copy does not listen, and says so; the original goes on.
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(test.warnings(), QStringLiteral("Named pipe '%1': '%2' is in use, not listening")
                                       .arg(test.pipeName, test.pipePath())
                                       .toStdString());
    } else {
        // The item in its place listens where it listened, without a word.
        EXPECT_EQ(original, nullptr);
        EXPECT_EQ(test.warnings(), "");
    }
    EXPECT_TRUE(QFileInfo::exists(test.pipePath()));
    Plugin_GuiItem_Widget* listening = gesture == Gesture::copy ? original : made;
    ASSERT_TRUE(test.connectClient(listening));
    if (gesture == Gesture::copy) {
        EXPECT_EQ(MovedItems::itemSocket(made), nullptr);
    }
    EXPECT_TRUE(test.clientIsServed());
}

const QByteArray graphItem = R"(
  <graph id="subject" title="Trend"><channel id="line" title="Line" data-in="speed"/></graph>)";

// Three points, stopped, zoomed in with the wheel; a value written while
// stopped is not plotted.
void stopAndZoom(MovedItems& test, Plugin_GuiItem_Widget* graph)
{
    for (quint64 value : {1u, 2u, 3u})
        test.speed->write(value);
    MovedItems::clickBox(MovedItems::runStopBox(graph));
    ASSERT_FALSE(MovedItems::runStopBox(graph)->isChecked());
    xyGraph* canvas = MovedItems::canvasOf(graph);
    ASSERT_NE(canvas, nullptr);
    const QPoint inPlot = canvas->plotRect.center();
    QWheelEvent wheel(inPlot, canvas->mapToGlobal(inPlot), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
    test.zoomX = canvas->view.zoomX;
    test.zoomY = canvas->view.zoomY;
    ASSERT_GT(test.zoomX, 1.0);
    test.points = MovedItems::pointsOf(canvas);
    ASSERT_EQ(test.points.size(), 3u);
    test.speed->write(4);
}

void expectGraph(MovedItems& test, Gesture gesture, Plugin_GuiItem_Widget* original, Plugin_GuiItem_Widget* made)
{
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(test.warnings(), "");
    const xyGraph* canvas = MovedItems::canvasOf(made);
    if (gesture == Gesture::copy) {
        // A new graph of the text: running, whole view, its own lines.
        EXPECT_TRUE(MovedItems::runStopBox(made)->isChecked());
        EXPECT_EQ(canvas->view.zoomX, 1.0);
        ASSERT_NE(original, nullptr);
        EXPECT_FALSE(MovedItems::runStopBox(original)->isChecked());
        EXPECT_EQ(MovedItems::canvasOf(original)->view.zoomX, test.zoomX);
        EXPECT_EQ(MovedItems::pointsOf(MovedItems::canvasOf(original)), test.points);
        return;
    }
    EXPECT_FALSE(MovedItems::runStopBox(made)->isChecked());
    EXPECT_EQ(canvas->view.zoomX, test.zoomX);
    EXPECT_EQ(canvas->view.zoomY, test.zoomY);
    EXPECT_EQ(MovedItems::pointsOf(canvas), test.points);
    // Still stopped: the frozen lines stay as they are.
    test.speed->write(5);
    EXPECT_EQ(MovedItems::pointsOf(canvas), test.points);
}

const QByteArray scopeItem = R"(
  <oscilloscope id="subject" title="Scope" data-in="scopeIn" data-out="scopeOut"/>)";

void runAndTrigger(MovedItems&, Plugin_GuiItem_Widget* scope)
{
    MovedItems::clickBox(MovedItems::part<QCheckBox>(scope, "runCheckBox"));
    auto* mode = MovedItems::part<QComboBox>(scope, "triggerModeComboBox");
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    auto* level = MovedItems::part<QLineEdit>(scope, "levelLineEdit");
    level->setText(QStringLiteral("2.5"));
    emit level->editingFinished();
    ASSERT_TRUE(MovedItems::part<QCheckBox>(scope, "runCheckBox")->isChecked());
}

void expectScope(MovedItems& test, Gesture gesture, Plugin_GuiItem_Widget* original, Plugin_GuiItem_Widget* made)
{
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(test.warnings(), "");
    const bool kept = gesture != Gesture::copy;
    EXPECT_EQ(MovedItems::part<QCheckBox>(made, "runCheckBox")->isChecked(), kept);
    // A copy starts as a new scope: its trigger mode unset, its box empty.
    EXPECT_EQ(MovedItems::part<QComboBox>(made, "triggerModeComboBox")->currentData(),
              kept ? QVariant(1) : QVariant());
    EXPECT_EQ(MovedItems::part<QLineEdit>(made, "levelLineEdit")->text(), kept ? "2.5" : "0");
    if (!kept) {
        ASSERT_NE(original, nullptr);
        EXPECT_TRUE(MovedItems::part<QCheckBox>(original, "runCheckBox")->isChecked());
        EXPECT_EQ(MovedItems::part<QLineEdit>(original, "levelLineEdit")->text(), "2.5");
    }
}

const QByteArray tabItem = R"(
  <tab id="subject"><tabPage id="one" title="One"/><tabPage id="two" title="Two"/></tab>)";

void expectTab(MovedItems& test, Gesture gesture, Plugin_GuiItem_Widget* original, Plugin_GuiItem_Widget* made)
{
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(test.warnings(), "");
    EXPECT_EQ(MovedItems::part<QTabWidget>(made, "__tab")->currentIndex(), gesture == Gesture::copy ? 0 : 1);
    if (original) {
        EXPECT_EQ(MovedItems::part<QTabWidget>(original, "__tab")->currentIndex(), 1);
    }
}

const std::vector<Gesture> allGestures{Gesture::move, Gesture::copy, Gesture::replace};

const RunningCase runningCases[] = {
    {"LoggerLogging", "logger", loggerItem, allGestures,
     [](MovedItems& test) { startLogging(test, test.item("subject")); }, expectLogger},
    // A container moves whole or not at all: one that holds a logger that is
    // logging stays, and says which item keeps it.
    {"GroupHoldingALoggerLogging", "group",
     R"(<group id="subject" title="Holder">
          <logger id="inner" title="Recorder" path="rec.txt"><loggerChannel data-in="speed"/></logger>
        </group>)",
     {Gesture::move},
     [](MovedItems& test) { startLogging(test, test.item("inner")); },
     [](MovedItems& test, Gesture, Plugin_GuiItem_Widget*, Plugin_GuiItem_Widget* made) {
         EXPECT_EQ(made, nullptr);
         EXPECT_EQ(test.warnings(), "Group box 'Holder' was not moved: Logger 'Recorder' in it is logging");
         expectRecordingWentOn(test, test.item("inner"));
     }},
    {"PipeServerWithAClient", "namedPipeServer", pipeItem, allGestures,
     [](MovedItems& test) { ASSERT_TRUE(test.connectClient(test.item("subject"))); }, expectPipeWithClient},
    {"PipeServerListening", "namedPipeServer", pipeItem, allGestures,
     [](MovedItems& test) { ASSERT_TRUE(QFileInfo::exists(test.pipePath())); }, expectPipeListening},
    {"GraphStoppedAndZoomed", "graph", graphItem, allGestures,
     [](MovedItems& test) { stopAndZoom(test, test.item("subject")); }, expectGraph},
    {"OscilloscopeRunAndTrigger", "oscilloscope", scopeItem, allGestures,
     [](MovedItems& test) { runAndTrigger(test, test.item("subject")); }, expectScope},
    {"TabOnItsSecondPage", "tab", tabItem, allGestures,
     [](MovedItems& test) { MovedItems::part<QTabWidget>(test.item("subject"), "__tab")->setCurrentIndex(1); },
     expectTab},
};

class RunningStates : public MovedItems, public ::testing::WithParamInterface<RunningCase>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, RunningStates, ::testing::ValuesIn(runningCases),
                         [](const ::testing::TestParamInfo<RunningCase>& info) { return info.param.name; });

// Each gesture in a fresh project: a move refused during the drag and at
// its drop, or taken with the face kept; a copy taken, idle beside the
// original; a replace by the kind refused or taken with the face kept.
TEST_P(RunningStates, MoveCopyAndReplaceKeepWhatTheItemIsDoing)
{
    const RunningCase& row = GetParam();
    for (Gesture gesture : row.gestures) {
        SCOPED_TRACE(gestureName(gesture));
        ASSERT_TRUE(load(row.item)) << errors().toStdString();
        row.start(*this);
        if (HasFatalFailure())
            return;
        settle();
        messages.clear();
        QPointer<Plugin_GuiItem_Widget> original = item("subject");
        ASSERT_FALSE(original.isNull());
        Plugin_GuiItem_Widget* made = gesture == Gesture::replace ? replace(original, QString::fromLatin1(row.kind))
                                                                  : dragInto(original, gesture);
        if (gesture != Gesture::replace) {
            // Refused during the drag exactly when refused at the drop.
            EXPECT_EQ(shownTaken, dropTaken);
            EXPECT_EQ(dropTaken, made != nullptr);
        }
        row.expect(*this, gesture, original.data(), made);
        EXPECT_EQ(errors().toStdString(), "");
        // The writers let go of their signals before the project frees them.
        clients.clear();
        speed.reset();
        toPipe.reset();
        map->close();
        settle();
    }
}

// A move refused over an item ends with no drop: released where an item
// would have taken it, or outside this program's windows (another program
// refused it), the drag says why; over a place that takes no item, with a
// logger that is idle, or outside edit mode it says nothing.
TEST_F(MovedItems, RefusedMoveSaysWhyAtTheRelease)
{
    ASSERT_TRUE(load(loggerItem)) << errors().toStdString();
    Plugin_GuiItem_Widget* logger = item("subject");
    startLogging(*this, logger);
    const std::unique_ptr<QMimeData> data = Plugin_GuiItem_Widget::createDragData(logger, QPoint());
    Plugin_GuiItem_Widget* first = item("first");
    const QPoint overFirst = first->mapToGlobal(first->rect().center());
    const QPoint overItself = logger->mapToGlobal(QPoint(2, 2));
    const QPoint outside = window.frameGeometry().bottomRight() + QPoint(400, 400);
    const QString line = QStringLiteral("Logger 'Recorder' was not moved: it is logging");

    EXPECT_EQ(DropLanding::refusedMoveAt(logger, data.get(), Qt::LeftButton, overFirst), line);
    EXPECT_EQ(DropLanding::refusedMoveAt(logger, data.get(), Qt::LeftButton, outside), line);
    EXPECT_EQ(DropLanding::refusedMoveAt(logger, data.get(), Qt::LeftButton, overItself), QString());
    root()->setEditMode(false);
    EXPECT_EQ(DropLanding::refusedMoveAt(logger, data.get(), Qt::LeftButton, overFirst), QString());
    root()->setEditMode(true);
    clickBox(part<QCheckBox>(logger, "__enable"));
    ASSERT_FALSE(part<QCheckBox>(logger, "__enable")->isChecked());
    EXPECT_EQ(DropLanding::refusedMoveAt(logger, data.get(), Qt::LeftButton, overFirst), QString());
    speed.reset();
    toPipe.reset();
}

// The payload reads as before up to the offset; what a move needs comes
// after it, only where there is something to carry. A reader that stops at
// the offset takes the item whole; a trailer cut short or garbled carries
// nothing, and the item still arrives.
TEST_F(MovedItems, PayloadKeepsItsFormatAndCarriesWhatAMoveNeedsAfterIt)
{
    ASSERT_TRUE(load(loggerItem)) << errors().toStdString();
    Plugin_GuiItem_Widget* logger = item("subject");
    startLogging(*this, logger);
    const std::unique_ptr<QMimeData> data = Plugin_GuiItem_Widget::createDragData(logger, QPoint(3, 4));
    QDataStream stream(data->data(QStringLiteral("application/kavrio-instance")));
    QString text;
    QPoint offset;
    QString busy;
    stream >> text >> offset >> busy;
    ASSERT_EQ(stream.status(), QDataStream::Ok);
    EXPECT_EQ(text, logger->exportToText(fileVersion));
    EXPECT_EQ(offset, QPoint(3, 4));
    EXPECT_EQ(busy, "Logger 'Recorder' was not moved: it is logging");

    // The old payload, and the same with a tail whose busy line claims a
    // length beyond any a drag carries: the first is taken whole, as a copy
    // (it carries no claim ticket, so the program it came from keeps its
    // item), the second is refused whole (and says why when its drop comes
    // all the same).
    QByteArray old;
    QDataStream out(&old, QIODevice::WriteOnly);
    out << text << offset;
    Plugin_GuiItem_Widget* column = item("column");
    const struct
    {
        QByteArray bytes;
        bool taken;
        const char* warnings;
    } payloads[] = {
        {old, true, "Logger 'Recorder' was added as a copy: the program it came from could not be asked for it"},
        {old + QByteArray::fromHex("ffffff00deadbeef"), false,
         "Drop refused: the dragged item carries a busy line longer than 4096 characters"},
    };
    for (const auto& payload : payloads) {
        SCOPED_TRACE(payload.warnings);
        messages.clear();
        QMimeData late;
        late.setData(QStringLiteral("application/kavrio-instance"), payload.bytes);
        const int before = column->getTreeItemChildCount();
        QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &late, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(column, &enter);
        EXPECT_EQ(enter.isAccepted(), payload.taken);
        // Qt passes a drop only to the widget that took the drag (and then
        // forgets it): a refused one is handed to the column directly.
        QDropEvent drop(QPoint(2, 2), Qt::MoveAction, &late, Qt::LeftButton, Qt::NoModifier);
        if (payload.taken)
            QCoreApplication::sendEvent(column, &drop);
        else
            static_cast<QObject*>(column)->event(&drop);
        EXPECT_EQ(drop.isAccepted(), payload.taken);
        EXPECT_EQ(column->getTreeItemChildCount(), before + (payload.taken ? 1 : 0));
        EXPECT_EQ(warnings(), payload.warnings);
    }
    speed.reset();
    toPipe.reset();
}
