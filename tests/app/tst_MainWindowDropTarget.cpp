// The window a move into another program is dropped on, found as Qt's drag
// finds it: items of this window dragged with a real mouse (xdotool on a
// virtual display of its own, no window manager) onto windows of small
// programs of the tests' own that lie where the drop goes in ways an
// ordinary target does not: a window that takes no drops over a target, a
// desktop that takes drops through a proxy named on the root window. An item
// leaves exactly when the program that got its drop claimed it (the tests'
// target does, as a workbench would); a desktop's proxy that takes it as a
// move without a claim leaves it here.
//
// Elsewhere it skips: it needs the X11 platform and xdotool.
#include "ConfigHandler.h"
#include "DataMap.h"
#include "GuiItemPool.h"
#include "LineProgram.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "MessageCapture.h"
#include "AnswerWait.h"
#include "PlatformDragPointer.h"
#include "PointerGesture.h"
#include "Plugin_GuiItem_Widget.h"
#include "SettingsHome.h"
#include "WaitLimits.h"

#include <QAction>
#include <QCommandLineParser>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString configHome = settingsHome();

const QByteArray project = R"(<root version="2.38">
    <signals>
        <var name="speed" type="uint16" access="read-write"/>
    </signals>
    <layout>
        <label id="first" title="First"/>
        <label id="second" title="Second"/>
        <label id="third" title="Third"/>
        <label id="fourth" title="Fourth"/>
        <label id="fifth" title="Fifth"/>
        <label id="kept" title="Kept"/>
    </layout>
    <config/>
</root>
)";

// Records that a drag has passed over a window of this program: the
// program's watches of the drag have seen it then, however late a loaded
// machine took the gesture in.
class DragSeen : public QObject
{
public:
    DragSeen() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragMove && watched->isWindowType())
            seen = true;
        return false;
    }

    bool seen = false;
};

// Where the pointer last moved as this program took it in; made once a
// drag runs, it sees the motions ahead of the drag's own watch.
class MotionSeen : public QObject
{
public:
    MotionSeen() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && watched->isWindowType())
            last = static_cast<QMouseEvent*>(event)->globalPos();
        return false;
    }

    QPoint last;
};

bool dropTakenShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::DragMoveCursor;
}

class DropTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = realPointerMissing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
#if !defined(KAVRIO_XDND_TARGET) || !defined(KAVRIO_XDND_COVER)
        GTEST_SKIP() << "the tests' X programs are built only with Qt's X11 platform";
#endif
        ASSERT_FALSE(configHome.isEmpty());
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("dropTarget.Kavrio"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(project) == project.size());
        file.close();
        describeCommandLine(parser);
        ASSERT_TRUE(parser.parse({QStringLiteral("kavrio"), QStringLiteral("-f"), path}));
        window = std::make_unique<MainWindow>(&parser);
        window->move(0, 0);
        window->resize(630, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Edit Mode") && !action->isChecked())
                action->trigger();
        }
        ASSERT_TRUE(window->getDataMap()->isEditMode());
        ASSERT_TRUE(runPostedEvents(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(runPostedEvents(3));
        ASSERT_NE(item("kept"), nullptr);
    }

    void TearDown() override
    {
        AnswerWait::setMilliseconds(AnswerWait::defaultMs);
        if (window)
            window->close();
        window.reset();
    }

    Plugin_GuiItem_Widget* item(const QString& id) const
    {
        ConfigHandler* root = window->getDataMap()->getConfigHandler();
        return root->layout ? root->layout->findChild<Plugin_GuiItem_Widget*>(id) : nullptr;
    }

    // Drags the item over this window to `to` and releases once `receiver`
    // has answered the drag's last position there and this window shows
    // the drop taken as a move.
    bool moveOut(const QString& id, QPoint to, LineProgram& receiver)
    {
        Plugin_GuiItem_Widget* dragged = item(id);
        if (!dragged)
            return false;
        const QPoint from = dragged->mapToGlobal(dragged->rect().center());
        const QString lastStatus = QStringLiteral("status %1 %2").arg(to.x() + 1).arg(to.y() + 1);
        return pointerGestureReleasedWhen({from, from + QPoint(0, 20), QPoint(500, from.y() + 20), to}, 1,
                                          [&] { return receiver.said(lastStatus) && dropTakenShown(); });
    }

    // The label "First" stays once its claims' wait is over, and nothing
    // says otherwise: no program took its drop.
    void staysQuietly(const MessageCapture& messages)
    {
        ASSERT_TRUE(waitUntil([] { return !QGuiApplication::overrideCursor(); }));
        ASSERT_TRUE(runPastTimer(AnswerWait::milliseconds() + 200));
        EXPECT_NE(item(QStringLiteral("first")), nullptr);
        EXPECT_EQ(messages.texts(QtWarningMsg), QStringList());
    }

    // One stop of a drag made in stages: once `ready` holds, the pointer
    // moves there.
    struct Stage
    {
        std::function<bool()> ready;
        QPoint to;
        // xdotool's screen number for the move; -1 for the pointer's own.
        int screen = -1;
    };

    // Drags the item along `path`, then from stage to stage, and releases
    // once the last stage's move is made. The pointer is not nudged: that
    // would take it back where a stage moved it from.
    bool dragInStages(const QString& id, std::vector<QPoint> path, const std::vector<Stage>& stages)
    {
        Plugin_GuiItem_Widget* dragged = item(id);
        if (!dragged)
            return false;
        path.insert(path.begin(), dragged->mapToGlobal(dragged->rect().center()));
        std::size_t next = 0;
        return pointerGestureReleasedWhen(path, 1, [&] {
            if (next == stages.size())
                return true;
            if (!stages[next].ready())
                return false;
            QStringList move{"mousemove", "--sync"};
            if (stages[next].screen >= 0)
                move << "--screen" << QString::number(stages[next].screen);
            move << QString::number(stages[next].to.x()) << QString::number(stages[next].to.y());
            ++next;
            return QProcess::execute(QStringLiteral("xdotool"), move) == 0 && next == stages.size();
        }, QString(), GestureKey::afterPress, false, 8, QStringList(), false);
    }

    QTemporaryDir folder;
    QCommandLineParser parser;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// The drop goes where Qt sends it: through a window that takes no drops to
// the target below it (past a target between them whose input shape leaves
// the point out), whose claim takes the item; and over the desktop to the
// proxy its root window names (whose answers name the root window or the
// proxy itself), which takes the drop as a move without a claim: the item
// stays, with one line once the wait for claims is over.
TEST_F(DropTarget, MoveLeavesOnlyWhenTheWindowQtDroppedOnClaimedIt)
{
#if defined(KAVRIO_XDND_TARGET) && defined(KAVRIO_XDND_COVER)
    const struct
    {
        const char* what;
        const char* id;
        QStringList target;
        // A target over it whose input shape the cover empties.
        QStringList unshaped;
        QStringList cover;
        QPoint to;
        // The line that keeps the item, empty when it leaves.
        QString stays;
    } rows[] = {
        {"a tooltip lies over the target", "first", {"700", "100", "400", "300", "accept-move"}, {},
         {"cover", "850", "200", "100", "100"}, {900, 250}, QString()},
        {"a tooltip and a target it passes through lie over the target", "fourth",
         {"700", "100", "400", "300", "accept-move"}, {"750", "150", "300", "200", "refuse"},
         {"cover", "850", "200", "100", "100"}, {900, 250}, QString()},
        {"the desktop's proxy answers for the root", "second", {}, {}, {"proxy", "root"}, {900, 600},
         QStringLiteral("Label 'Second' stays in this window: the program it was dropped on took it as a move without "
                        "claiming it, and may hold a copy")},
        {"the desktop's proxy answers for itself", "third", {}, {}, {"proxy", "self"}, {900, 600},
         QStringLiteral("Label 'Third' stays in this window: the program it was dropped on took it as a move without "
                        "claiming it, and may hold a copy")},
    };
    AnswerWait::setMilliseconds(1500);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString id = QString::fromLatin1(row.id);
        MessageCapture messages;
        LineProgram target;
        if (!row.target.isEmpty()) {
            ASSERT_TRUE(target.start(QStringLiteral(KAVRIO_XDND_TARGET), row.target));
        }
        LineProgram unshaped;
        QStringList coverArguments = row.cover;
        if (!row.unshaped.isEmpty()) {
            ASSERT_TRUE(unshaped.start(QStringLiteral(KAVRIO_XDND_TARGET), row.unshaped));
            const QStringList id = unshaped.lines.filter(QRegularExpression(QStringLiteral("^window \\d+$")));
            ASSERT_FALSE(id.isEmpty());
            coverArguments << QStringLiteral("unshape") << id.first().mid(7);
        }
        LineProgram cover;
        ASSERT_TRUE(cover.start(QStringLiteral(KAVRIO_XDND_COVER), coverArguments));
        LineProgram& receiver = row.target.isEmpty() ? cover : target;
        ASSERT_TRUE(moveOut(id, row.to, receiver));
        ASSERT_TRUE(receiver.waitFor(QStringLiteral("drop 1")));
        // The item leaves, or a line says why it stays.
        ASSERT_TRUE(waitUntil([&] { return !item(id) || !messages.texts(QtWarningMsg).isEmpty(); }));
        if (row.stays.isEmpty()) {
            EXPECT_TRUE(receiver.said(QStringLiteral("claimed 1 yours")));
            EXPECT_EQ(item(id), nullptr);
            EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();
        } else {
            ASSERT_TRUE(runPastTimer(200));
            EXPECT_NE(item(id), nullptr);
            EXPECT_EQ(messages.texts(QtWarningMsg), QStringList(row.stays));
        }
        EXPECT_NE(item(QStringLiteral("kept")), nullptr);
        EXPECT_FALSE(unshaped.said(QStringLiteral("enter")));
    }
#endif
}

// Qt searches no target at a motion inside the rectangle of its target's
// last answer (where that answer asks for no more positions), nor inside
// the 5 x 5 pixels around the point where it entered a target that has not
// answered yet: the drop goes to that target, whatever lies under the
// release, and the item leaves when it takes the drop as a move.
TEST_F(DropTarget, DropGoesToTheTargetQtKeptWithoutSearching)
{
#if defined(KAVRIO_XDND_TARGET)
    const struct
    {
        const char* what;
        const char* id;
        QStringList first;
        QStringList firstCommands;
        // Empty: none.
        QStringList second;
        // Where the drag goes, after the centre of the item.
        std::vector<QPoint> path;
        // The target whose answer there is waited for, its line (empty: any
        // answer, as one that asks for no more positions answers only the
        // first), and where the pointer goes then; then where it goes once the first target
        // has seen the drag enter (none for a null point).
        int answering;
        QString answered;
        QPoint then;
        QPoint once;
        // The target that gets the drop: 0 the first, 1 the second.
        int receiver;
    } rows[] = {
        {"another program's window inside the rectangle", "first", {"700", "100", "200", "200", "accept-move"},
         {"rect 700 100 500 400 still"}, {"950", "150", "150", "150", "accept-move"}, {{500, 200}, {800, 200}}, 0,
         "", {1020, 220}, {}, 0},
        {"the same rectangle asking for every position", "second", {"700", "100", "200", "200", "accept-move"},
         {"rect 700 100 500 400 send"}, {"950", "150", "150", "150", "accept-move"}, {{500, 200}, {800, 200}}, 0,
         "status 801 201", {1020, 220}, {}, 1},
        {"a rectangle reaching over the bare desktop", "third", {"700", "100", "200", "200", "accept-move"},
         {"rect 650 50 600 500 still"}, {}, {{500, 200}, {800, 200}}, 0, "", {1100, 450}, {}, 0},
        {"a rectangle reaching back over this window", "fourth", {"700", "100", "200", "200", "accept-move"},
         {"rect 600 50 650 500 still"}, {}, {{500, 200}, {800, 200}}, 0, "", {615, 300}, {}, 0},
        {"the box of a target entered that has not answered", "fifth",
         {"700", "100", "200", "200", "accept-move"}, {"positions off"}, {"900", "100", "200", "200", "refuse"},
         {{500, 200}, {500, 400}, {1000, 400}, {1000, 200}}, 1, "status 1001 201", {898, 200}, {900, 200}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString id = QString::fromLatin1(row.id);
        MessageCapture messages;
        LineProgram first;
        ASSERT_TRUE(first.start(QStringLiteral(KAVRIO_XDND_TARGET), row.first));
        for (const QString& command : row.firstCommands) {
            first.process.write(command.toUtf8() + '\n');
            ASSERT_TRUE(first.waitFor(command));
        }
        LineProgram second;
        if (!row.second.isEmpty()) {
            ASSERT_TRUE(second.start(QStringLiteral(KAVRIO_XDND_TARGET), row.second));
        }
        LineProgram& answering = row.answering == 0 ? first : second;
        const auto answered = [&] {
            if (!row.answered.isEmpty())
                return answering.said(row.answered);
            answering.said(QString());
            return !answering.lines.filter(QRegularExpression(QStringLiteral("^status "))).isEmpty();
        };
        std::vector<Stage> stages{{answered, row.then}};
        if (!row.once.isNull())
            stages.push_back({[&] { return first.said(QStringLiteral("enter")); }, row.once});
        ASSERT_TRUE(dragInStages(id, row.path, stages));
        LineProgram& receiver = row.receiver == 0 ? first : second;
        // Both targets' lines, for a failure.
        const auto logs = [&] {
            first.said(QString());
            second.said(QString());
            return (first.lines.join(' ') + QStringLiteral(" / ") + second.lines.join(' ')).toStdString();
        };
        ASSERT_TRUE(receiver.waitFor(QStringLiteral("finished 1 accept-move"))) << logs();
        ASSERT_TRUE(waitUntil([&] { return !item(id) || !messages.texts(QtWarningMsg).isEmpty(); }));
        ASSERT_TRUE(runPostedEvents(3));
        EXPECT_EQ(item(id), nullptr);
        EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();
        LineProgram& other = row.receiver == 0 ? second : first;
        if (other.process.state() != QProcess::NotRunning) {
            EXPECT_FALSE(other.said(QStringLiteral("drop 1")));
        }
    }
#endif
}

// Qt keeps the rectangle in which a target said its answer stays the same
// when the pointer leaves that target for the bare desktop: back inside
// it, over another target, Qt looks for no new one and releases onto
// nothing. The move stays, with no line, and the other target never hears
// of the drag.
TEST_F(DropTarget, RectangleOfALeftTargetStillHoldsOverAnotherTarget)
{
#if defined(KAVRIO_XDND_TARGET)
    AnswerWait::setMilliseconds(1500);
    MessageCapture messages;
    LineProgram left;
    ASSERT_TRUE(left.start(QStringLiteral(KAVRIO_XDND_TARGET), {"700", "100", "200", "200", "accept-move"}));
    left.process.write("rect 700 100 500 300 still\n");
    ASSERT_TRUE(left.waitFor(QStringLiteral("rect 700 100 500 300 still")));
    LineProgram inside;
    ASSERT_TRUE(inside.start(QStringLiteral(KAVRIO_XDND_TARGET), {"1000", "150", "150", "100", "accept-move"}));
    // Seen first, ahead of the drag's own watch, once the drag runs.
    std::unique_ptr<MotionSeen> motion;
    ASSERT_TRUE(dragInStages(QStringLiteral("first"), {{800, 200}},
                             {{[&] {
                                   // Answered with the rectangle: Qt sends no more positions inside it.
                                   left.count(QString());
                                   return !left.lines.filter(QRegularExpression(QStringLiteral("^status "))).isEmpty();
                               },
                               {1000, 600}},
                              {[&] {
                                   if (!left.said(QStringLiteral("leave")))
                                       return false;
                                   motion = std::make_unique<MotionSeen>();
                                   return true;
                               },
                               {1075, 200}},
                              {[&] { return motion->last == QPoint(1075, 200); }, {1076, 201}}}));
    staysQuietly(messages);
    EXPECT_FALSE(left.said(QStringLiteral("drop 1")));
    // Had Qt looked again, it would have sent this target an enter: a round
    // trip on Qt's own connection has the server hold it for the target,
    // which tells it before it says "synced".
    PlatformDragPointer::pointerState();
    inside.process.write("sync\n");
    ASSERT_TRUE(inside.waitFor(QStringLiteral("synced")));
    EXPECT_FALSE(inside.said(QStringLiteral("enter")));
#endif
}

// A display of two X screens, this window on the first: a target on the
// second gets the drop as Qt's drag searches the root window of the screen
// the pointer is on. Run by its own test on such a display; with one screen
// there is nothing to do.
TEST_F(DropTarget, MoveToATargetOnTheSecondScreen)
{
#if defined(KAVRIO_XDND_TARGET)
    if (QGuiApplication::screens().size() < 2) {
        std::printf("one X screen: tst_app_droptarget_screens runs this on two\n");
        return;
    }
    MessageCapture messages;
    LineProgram target;
    target.onScreen(1);
    ASSERT_TRUE(target.start(QStringLiteral(KAVRIO_XDND_TARGET), {"700", "100", "200", "200", "accept-move"}));
    // On the first screen a window of nothing lies where the target lies on
    // the second: the drag has no target there.
    ASSERT_TRUE(dragInStages(QStringLiteral("first"), {{500, 200}},
                             {{[] { return true; }, {800, 200}, 1},
                              {[&] { return target.said(QStringLiteral("enter")); }, {801, 201}, 1}}));
    ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("first")) || !messages.texts(QtWarningMsg).isEmpty(); }));
    ASSERT_TRUE(runPostedEvents(3));
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(target.said(QStringLiteral("drop 1")));
    EXPECT_TRUE(target.said(QStringLiteral("claimed 1 yours")));
    EXPECT_EQ(item(QStringLiteral("first")), nullptr);
#endif
}

// A desktop whose root window still names a proxy that has gone takes no
// drop: the move stays, with no line.
TEST_F(DropTarget, MoveOverADesktopWhoseProxyIsGoneStays)
{
#if defined(KAVRIO_XDND_COVER)
    AnswerWait::setMilliseconds(1500);
    MessageCapture messages;
    LineProgram cover;
    ASSERT_TRUE(cover.start(QStringLiteral(KAVRIO_XDND_COVER), {"proxy", "gone"}));
    Plugin_GuiItem_Widget* dragged = item(QStringLiteral("first"));
    const QPoint from = dragged->mapToGlobal(dragged->rect().center());
    // Out of the window only once the drag has been seen in it.
    DragSeen drag;
    ASSERT_TRUE(pointerGestureReleasedWhen({from, QPoint(500, from.y())}, 1, [&] {
        return drag.seen && QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--sync", "900", "600"}) == 0;
    }));
    staysQuietly(messages);
#endif
}

