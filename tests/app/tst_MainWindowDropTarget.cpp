// The window a move into another program is dropped on, found as Qt's drag
// finds it: items of this window dragged with a real mouse (xdotool on a
// virtual display of its own, no window manager) onto windows of small
// programs of the tests' own that lie where the drop goes in ways an
// ordinary target does not: a window that takes no drops over a target, a
// desktop that takes drops through a proxy named on the root window. An item
// leaves exactly when the window that got its drop took it as a move.
//
// Elsewhere it skips: it needs the X11 platform and xdotool.
#include "ConfigHandler.h"
#include "DataMap.h"
#include "GuiItemPool.h"
#include "LineProgram.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "MessageCapture.h"
#include "PlatformDragPointer.h"
#include "PlatformDropTarget.h"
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
#include <QThread>
#include <QTimer>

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

    // The label "First" stays, and one line says that no window was there
    // to take its drop.
    void staysAsNobodyWasThere(const MessageCapture& messages)
    {
        ASSERT_TRUE(waitUntil([&] { return !messages.texts(QtWarningMsg).isEmpty(); }));
        ASSERT_TRUE(runPostedEvents(3));
        EXPECT_NE(item(QStringLiteral("first")), nullptr);
        EXPECT_EQ(messages.texts(QtWarningMsg),
                  QStringList{"Label 'First' stays in this window: no window of another program was there to take "
                              "the drop"});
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

// The drop goes where Qt sends it, and the item leaves when that window
// takes it as a move: through a window that takes no drops to the target
// below it (past a target between them whose input shape leaves the point
// out), and over the desktop to the proxy its root window names (whose
// answers name the root window or the proxy itself).
TEST_F(DropTarget, MoveLeavesWhenTheWindowQtDroppedOnTookIt)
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
    } rows[] = {
        {"a tooltip lies over the target", "first", {"700", "100", "400", "300", "accept-move"}, {},
         {"cover", "850", "200", "100", "100"}, {900, 250}},
        {"a tooltip and a target it passes through lie over the target", "fourth",
         {"700", "100", "400", "300", "accept-move"}, {"750", "150", "300", "200", "refuse"},
         {"cover", "850", "200", "100", "100"}, {900, 250}},
        {"the desktop's proxy answers for the root", "second", {}, {}, {"proxy", "root"}, {900, 600}},
        {"the desktop's proxy answers for itself", "third", {}, {}, {"proxy", "self"}, {900, 600}},
    };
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
        EXPECT_EQ(item(id), nullptr);
        EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();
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
// nothing. The move stays, saying that no window was there, and the other
// target never hears of the drag.
TEST_F(DropTarget, RectangleOfALeftTargetStillHoldsOverAnotherTarget)
{
#if defined(KAVRIO_XDND_TARGET)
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
    staysAsNobodyWasThere(messages);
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
    const QStringList lines = messages.texts(QtWarningMsg);
    if (target.said(QStringLiteral("finished 1 accept-move"))) {
        // Taken as a move: gone, or kept with the line that says the
        // program can not tell.
        if (item(QStringLiteral("first"))) {
            EXPECT_EQ(lines.filter(QStringLiteral("can not tell which window took the drop")).size(), 1)
                << lines.join('\n').toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        }
    }
    EXPECT_TRUE(lines.filter(QStringLiteral("no window of another program was there")).isEmpty())
        << lines.join('\n').toStdString();
    EXPECT_TRUE(target.said(QStringLiteral("drop 1")));
    EXPECT_EQ(item(QStringLiteral("first")), nullptr);
#endif
}

// A desktop whose root window still names a proxy that has gone takes no
// drop: the move stays, and the line says that no window was there.
TEST_F(DropTarget, MoveOverADesktopWhoseProxyIsGoneSaysNobodyWasThere)
{
#if defined(KAVRIO_XDND_COVER)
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
    staysAsNobodyWasThere(messages);
#endif
}

// On a busy machine the pointer's motions come in merged, and a drag can
// start with the pointer already over the desktop: none of its motions
// reaches this program's windows. Its release there is still seen, and the
// move says why it stays.
TEST_F(DropTarget, MoveThatStartsOverTheDesktopSaysWhyItStays)
{
    MessageCapture messages;
    Plugin_GuiItem_Widget* dragged = item(QStringLiteral("first"));
    const QPoint from = dragged->mapToGlobal(dragged->rect().center());
    // Busy while the press and every motion come in.
    QTimer::singleShot(0, [] { QThread::msleep(3000); });
    ASSERT_TRUE(pointerGestureReleasedWhen({from, QPoint(500, from.y()), QPoint(900, 600)}, 1,
                                           [] { return dragRuns(); }, QString(),
                                           GestureKey::afterPress, false, 2));
    staysAsNobodyWasThere(messages);
}

// A position becomes root pixels with the scale of the screen Qt's drag
// uses, from that screen's corner: a screen right of another, at twice the
// scale, does not map as the primary screen would.
TEST(PlatformDropTargetScale, PositionsBecomeRootPixelsOfTheirScreen)
{
    const struct
    {
        QPoint global;
        PlatformDropTarget::ScreenScale screen;
        QPoint root;
    } rows[] = {
        {{100, 50}, {QRect(0, 0, 1280, 1024), 1.0}, {100, 50}},
        {{100, 50}, {QRect(0, 0, 640, 512), 2.0}, {200, 100}},
        {{1380, 50}, {QRect(1280, 0, 640, 512), 2.0}, {1480, 100}},
        {{1380, 50}, {QRect(1280, 0, 1024, 768), 1.25}, {1405, 63}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PlatformDropTarget::toRootPixel(row.global, row.screen), row.root) << row.global.x();
}

// The proxy a window names is remembered, for the answers that come in the
// proxy's name, only while it stands: once a search finds that the window
// names none, or the proxy ends, the window's answers are its own again (an
// id that comes back on a window naming no proxy).
TEST(PlatformDropTargetProxies, ForgottenOnceTheWindowNamesNoneOrTheProxyEnds)
{
#if defined(KAVRIO_XDND_COVER)
    const QString missing = realPointerMissing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    using Found = PlatformDropTarget::Found;
    // Bare desktop: no window of this test lies there.
    const QPoint bare(1100, 900);
    quint32 desktop = 0;
    for (const char* ending : {"the root names none", "the proxy ends"}) {
        SCOPED_TRACE(ending);
        quint32 proxy = 0;
        {
            LineProgram proxied;
            ASSERT_TRUE(proxied.start(QStringLiteral(KAVRIO_XDND_COVER), {"proxy", "root"}));
            const Found found = PlatformDropTarget::atRootPixel(bare);
            ASSERT_EQ(found.kind, Found::Kind::otherProgram);
            desktop = found.target;
            proxy = found.receiver;
            ASSERT_NE(proxy, desktop);
            EXPECT_EQ(PlatformDropTarget::answeringWindow(desktop), proxy);
            if (qstrcmp(ending, "the proxy ends") == 0) {
                PlatformDropTarget::windowGone(proxy);
                EXPECT_EQ(PlatformDropTarget::answeringWindow(desktop), desktop);
            }
        }
        // The proxy has taken its name off the root window and ended.
        EXPECT_EQ(PlatformDropTarget::atRootPixel(bare).kind, Found::Kind::nothing);
        EXPECT_EQ(PlatformDropTarget::answeringWindow(desktop), desktop);
    }
#endif
}
