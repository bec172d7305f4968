// Items dragged with a real mouse from one program window into another's: this
// process's window on the left of a virtual display (xvfb-run, no window
// manager), a second program process on the right, both in edit mode. The
// second one is the real program, driven through its test plug-in (its
// window's place, the points of its items and tool box, its save). Each case
// drags the group "gauges", which holds bound labels and a group, then saves
// both projects through their own commands and reads both files back.
//
// Other cases drop on a small program of the tests' own that answers drops
// as told (late, refused, never; claiming a move as a workbench does, or
// taking it by the drag protocol alone), and stop the second program for a
// moment at the release, as a busy program would be. An item leaves only
// when the program that got it claimed it.
//
// Elsewhere it skips: it needs the X11 platform and xdotool.
#include "AnswerWait.h"
#include "BrowserBox.h"
#include "BrowserBoxModelFilter.h"
#include "BrowserTreeModel.h"
#include "ConfigHandler.h"
#include "DataItem.h"
#include "DataMap.h"
#include "DropRules.h"
#include "GuiItemPool.h"
#include "CommandLine.h"
#include "LineProgram.h"
#include "LogWindow.h"
#include "MainWindow.h"
#include "MessageCapture.h"
#include "PlatformDragPointer.h"
#include "PointerGesture.h"
#include "ProgramHost.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "SavedItems.h"
#include "SettingsHome.h"
#include "ToolBox.h"
#include "Version.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDockWidget>
#include <QDomDocument>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString configHome = settingsHome();

// The group dragged between the windows: two labels bound to signals and a
// group with a third.
const QByteArray firstProject = R"(<root version="2.38">
    <signals>
        <var name="speed" type="uint16" access="read-write"/>
        <var name="level" type="uint16" access="read-write"/>
        <var name="torque" type="uint16" access="read-write"/>
    </signals>
    <layout>
        <group id="gauges" title="Gauges" layout="vertical" style-sheet="#gauges { min-height: 220px; }">
            <label id="speedShown" title="Speed" data-in="speed"/>
            <label id="levelShown" title="Level" data-in="level"/>
            <group id="inner" title="Inner" layout="vertical">
                <label id="innerShown" title="Inner" data-in="speed"/>
            </group>
        </group>
        <label id="aside" title="Aside"/>
        <group id="shelf" title="Shelf" layout="vertical" style-sheet="#shelf { min-height: 120px; }"/>
        <logger id="recorder" title="Recorder" path="rec.txt"/>
    </layout>
    <config/>
</root>
)";

const QByteArray secondProject = R"(<root version="2.38">
    <signals>
        <var name="speed" type="uint16" access="read-write"/>
        <var name="level" type="uint16" access="read-write"/>
    </signals>
    <layout>
        <group id="bay" title="Bay" layout="vertical" style-sheet="#bay { min-height: 220px; }">
            <label id="landing" title="Landing"/>
        </group>
    </layout>
    <config/>
</root>
)";

// The dragged group as a file holds it: its children, and those of its
// group, with the labels' bindings.
struct SavedGroup
{
    QStringList children;
    QStringList innerChildren;
    QStringList bindings;
};

SavedGroup savedGauges(const QDomElement& layout)
{
    const QDomElement gauges = savedItem(layout, QStringLiteral("gauges"));
    SavedGroup saved;
    if (gauges.isNull())
        return saved;
    saved.children = savedChildren(gauges);
    saved.innerChildren = savedChildren(savedItem(gauges, QStringLiteral("inner")));
    for (const char* id : {"speedShown", "levelShown", "innerShown"})
        saved.bindings << savedProperty(savedItem(gauges, QString::fromLatin1(id)), QStringLiteral("data-in"));
    return saved;
}

QDomElement readLayout(const QString& path, QDomDocument& document)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_TRUE(document.setContent(&file)) << path.toStdString();
    return document.documentElement().firstChildElement(QStringLiteral("layout"));
}

QPoint parsePoint(const QString& answer)
{
    const QStringList words = answer.split(QLatin1Char(' '));
    if (words.size() < 2)
        return QPoint();
    bool xRead = false;
    bool yRead = false;
    const QPoint point(words.at(words.size() - 2).toInt(&xRead), words.last().toInt(&yRead));
    return xRead && yRead ? point : QPoint();
}

// The second program: the real one, from a folder of its own with the real
// plug-ins and the window driver as its test plug-in.
class OtherWindow
{
public:
    bool start(const QString& projectPath, const QString& workFolder)
    {
        if (!host.isValid())
            return false;
        const QString program = placeProgram(host.path());
        if (program.isEmpty())
            return false;
        if (!QFile::copy(QStringLiteral(KAVRIO_WINDOW_DRIVER), host.filePath(QStringLiteral("kavrioTest.so"))))
            return false;
        QProcessEnvironment environment = programEnvironment(workFolder);
        environment.insert(QStringLiteral("KAVRIO_DRIVER_GEOMETRY"), QStringLiteral("640,0,630,1000"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, {QStringLiteral("-f"), projectPath});
        return process.waitForStarted(waitLimitMs) && !ask(QString(), QStringLiteral("ready")).isNull();
    }

    ~OtherWindow()
    {
        quitProcess(process);
    }

    // Sends the command (none when empty) and returns the first answer line
    // that begins with `answer`, without the driver's prefix; null when none
    // came within the limit.
    QString ask(const QString& command, const QString& answer)
    {
        if (!command.isEmpty())
            process.write(command.toUtf8() + '\n');
        const QString wanted = QStringLiteral("driver: ") + answer;
        QString found;
        waitUntil([&] {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                output << line;
                if (found.isNull() && line.startsWith(wanted))
                    found = line.mid(8);
            }
            return !found.isNull() || process.state() == QProcess::NotRunning;
        });
        return found;
    }

    // The global centre of the panel item of that id; null when it has none.
    QPoint where(const QString& id)
    {
        const QString answer = ask(QStringLiteral("where ") + id, QStringLiteral("where ") + id);
        return answer.endsWith(QLatin1String(" none")) ? QPoint() : parsePoint(answer);
    }

    // A drag begins: what the window answered to earlier ones no longer
    // counts.
    void newDrag()
    {
        readLines();
        dragStart = output.size();
    }

    // Whether the window has answered a move of this drag at that global
    // point.
    bool answeredDragAt(QPoint at)
    {
        readLines();
        return output.mid(dragStart).contains(QStringLiteral("driver: dragmove %1 %2").arg(at.x()).arg(at.y()));
    }

    // Whether the drag has left the window since it began, and the items
    // there have taken the leave.
    bool dragLeft()
    {
        readLines();
        return output.mid(dragStart).contains(QStringLiteral("driver: dragleave"));
    }

    void readLines()
    {
        while (process.canReadLine())
            output << QString::fromUtf8(process.readLine()).trimmed();
    }

    // What the program has logged so far.
    QString errors()
    {
        errorText += QString::fromUtf8(process.readAllStandardError());
        return errorText;
    }

    QString log() { return output.join(QLatin1Char('\n')) + errors(); }

    QTemporaryDir host;
    QProcess process;
    QStringList output;
    QString errorText;
    int dragStart = 0;
};

// The tests' own target program (tests/support/XdndTarget.cpp): a window on
// the right that answers drops as it is told.
class DropTarget : public LineProgram
{
public:
    // Built only where the drag outcome's X11 part is.
    static bool available()
    {
#if defined(KAVRIO_XDND_TARGET)
        return true;
#else
        return false;
#endif
    }

    // Shows the window at `place`; `how` is "later" (answers when told) or
    // the answer it gives at once.
    bool start(const QRect& where, const QString& how)
    {
        return launch(where, how) && waitFor(QStringLiteral("ready"));
    }

    // The same without waiting for the window: no event loop runs, so a
    // drag's loop can start it.
    bool launch(const QRect& where, const QString& how)
    {
#if defined(KAVRIO_XDND_TARGET)
        place = where;
        onScreen(screen);
        return LineProgram::launch(QStringLiteral(KAVRIO_XDND_TARGET),
                                   {QString::number(where.x()), QString::number(where.y()),
                                    QString::number(where.width()), QString::number(where.height()), how});
#else
        Q_UNUSED(where);
        Q_UNUSED(how);
        return false;
#endif
    }

    // Whether it has answered a drag's position at that global point.
    bool answeredAt(QPoint at) { return said(QStringLiteral("status %1 %2").arg(at.x()).arg(at.y())); }

    // How many positions at that point, or one pixel right and below it,
    // it has answered so far; with `anywhere`, at any point: a target whose
    // rectangle asks for no further positions answers only the first point
    // of a drag inside it.
    int answersAround(QPoint at, bool anywhere = false)
    {
        said(QString());
        if (anywhere)
            return lines.filter(QRegularExpression(QStringLiteral("^status "))).size();
        const QPoint next = at + QPoint(1, 1);
        return count(QStringLiteral("status %1 %2").arg(at.x()).arg(at.y()))
            + count(QStringLiteral("status %1 %2").arg(next.x()).arg(next.y()));
    }

    // Answers the oldest drop it holds.
    void answer(const char* how) { process.write(QByteArray("answer ") + how + '\n'); }

    // The X id of its window, as it printed it.
    QString windowId()
    {
        said(QString());
        const QStringList found = lines.filter(QRegularExpression(QStringLiteral("^window \\d+$")));
        return found.isEmpty() ? QString() : found.first().mid(7);
    }

    // Ends at once, as a crash would, holding its drops unanswered.
    bool die()
    {
        process.write("die\n");
        return process.waitForFinished(waitLimitMs);
    }

    QRect place;
    // The X screen it shows its window on; negative: this process's.
    int screen = -1;
};

// Whether the X server still has a window of that id.
bool windowExists(const QString& id)
{
    QProcess ask;
    ask.setStandardErrorFile(QProcess::nullDevice());
    ask.start(QStringLiteral("xdotool"), {"getwindowgeometry", id});
    return !ask.waitForFinished(waitLimitMs) || ask.exitStatus() != QProcess::NormalExit || ask.exitCode() == 0;
}

// A target's window that ends while a drag to it runs, and a new one at its
// place, which X may give the same window id: the release condition of the
// drag, asked from the drag's loop and taken a stage at a time so that no
// event loop runs inside it. The target's program in `slot` dies once it
// has answered the position `at` (after `ending`, which takes in the last
// of its log); the new one, answering `how`, takes its slot, and the drag
// is released once it has answered a position at `at` in its turn.
class WindowBackDuringDrag
{
public:
    WindowBackDuringDrag(std::unique_ptr<DropTarget>& slot, QPoint at, const QString& how,
                         std::function<void()> ending = nullptr)
        : slot(slot), at(at), how(how), ending(std::move(ending))
    {
    }

    bool operator()()
    {
        switch (stage) {
        case 0:
            if (!slot->answeredAt(at))
                return false;
            endedId = slot->windowId();
            if (ending)
                ending();
            slot->die();
            stage = 1;
            return false;
        case 1: {
            if (windowExists(endedId))
                return false;
            const QRect place = slot->place;
            const int screen = slot->screen;
            slot = std::make_unique<DropTarget>();
            slot->screen = screen;
            slot->launch(place, how);
            stage = 2;
            return false;
        }
        case 2:
            if (!slot->said(QStringLiteral("ready")))
                return false;
            // A move onto the new window, and back: Qt's drag finds the
            // window there again.
            QProcess::execute(QStringLiteral("xdotool"),
                              {"mousemove", QString::number(at.x() + 1), QString::number(at.y() + 1), "sleep", "0.1",
                               "mousemove", QString::number(at.x()), QString::number(at.y())});
            stage = 3;
            return false;
        default:
            return slot->answeredAt(at);
        }
    }

    int stage = 0;
    // The window that ended.
    QString endedId;

private:
    std::unique_ptr<DropTarget>& slot;
    const QPoint at;
    const QString how;
    const std::function<void()> ending;
};

// The tests' own drag source program (tests/support/XdndSource.cpp): a
// small window that owns a drag of one payload and tells a target window of
// it as it is told.
class DragSource : public LineProgram
{
public:
    static bool available()
    {
#if defined(KAVRIO_XDND_SOURCE)
        return true;
#else
        return false;
#endif
    }

    // Shows its window at `at`, offering `payload` (a file, or
    // "deep-item:<levels>") in `format`.
    bool start(QPoint at, const QString& format, const QString& payload)
    {
#if defined(KAVRIO_XDND_SOURCE)
        place = QRect(at, QSize(40, 40));
        return LineProgram::start(QStringLiteral(KAVRIO_XDND_SOURCE),
                                  {QString::number(at.x()), QString::number(at.y()), format, payload});
#else
        Q_UNUSED(at);
        Q_UNUSED(format);
        Q_UNUSED(payload);
        return false;
#endif
    }

    void tell(const QString& command) { process.write(command.toUtf8() + '\n'); }

    // Gives up early once the source, or the program it drags to, has ended.
    bool waitFor(const QString& line, int times = 1, const QProcess* target = nullptr)
    {
        const auto ended = [&] {
            return process.state() == QProcess::NotRunning || (target && target->state() == QProcess::NotRunning);
        };
        return waitUntil([&] { return count(line) >= times || ended(); }) && count(line) >= times;
    }

    QRect place;
};

// Holds a process stopped (SIGSTOP) until go() or its end, as a program busy
// for a while would be: the X server keeps what is sent to its windows.
class Stopped
{
public:
    bool stop(qint64 processId)
    {
        if (processId <= 0 || ::kill(pid_t(processId), SIGSTOP) != 0)
            return false;
        pid = processId;
        return true;
    }

    void go()
    {
        if (pid > 0)
            ::kill(pid_t(pid), SIGCONT);
        pid = 0;
    }

    ~Stopped() { go(); }

private:
    qint64 pid = 0;
};

// Whether this program's drag shows that a target takes the drop (as a
// move or a copy).
bool dropTakenShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && (cursor->shape() == Qt::DragMoveCursor || cursor->shape() == Qt::DragCopyCursor);
}

// What follows an item's name in the line of a move that stays because the
// program it was dropped on took it without claiming it.
const QString unclaimedMove = QStringLiteral(" stays in this window: the program it was dropped on took it as a move "
                                             "without claiming it, and may hold a copy");

// The answer wait of the tests below, shortened for as long as it lives.
struct ShortAnswerWait
{
    ShortAnswerWait() { AnswerWait::setMilliseconds(1500); }
    ~ShortAnswerWait() { AnswerWait::setMilliseconds(AnswerWait::defaultMs); }
};

// Waits for the warning `line`; when it does not come, says what came.
::testing::AssertionResult warned(MessageCapture& messages, const QString& line)
{
    if (waitUntil([&] { return messages.contains(QtWarningMsg, line); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << messages.texts().join('\n').toStdString();
}

// Waits until the other window shows the item `id`; when it does not, says
// what that program logged.
::testing::AssertionResult shownIn(OtherWindow& other, const QString& id)
{
    if (waitUntil([&] { return !other.where(id).isNull(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << other.log().toStdString();
}

class TwoWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = realPointerMissing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_FALSE(configHome.isEmpty());
        ASSERT_TRUE(folder.isValid());
        firstPath = writeProject(QStringLiteral("first.Kavrio"), firstProject);
        secondPath = writeProject(QStringLiteral("second.Kavrio"), secondProject);

        describeCommandLine(parser);
        ASSERT_TRUE(parser.parse({QStringLiteral("kavrio"), QStringLiteral("-f"), firstPath}));
        window = std::make_unique<MainWindow>(&parser);
        window->move(0, 0);
        window->resize(630, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QAction* editMode = action(QStringLiteral("Edit Mode"));
        ASSERT_NE(editMode, nullptr);
        if (!editMode->isChecked())
            editMode->trigger();
        ASSERT_TRUE(window->getDataMap()->isEditMode());
        window->findChild<ToolBox*>(QStringLiteral("toolBox"))->show();
        ASSERT_TRUE(runPostedEvents(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(runPostedEvents(3));
        ASSERT_NE(item("gauges"), nullptr);

        ASSERT_TRUE(other.start(secondPath, folder.path())) << other.log().toStdString();
    }

    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
    }

    QString writeProject(const QString& name, const QByteArray& text) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        return path;
    }

    QAction* action(const QString& text) const
    {
        for (QAction* candidate : window->findChildren<QAction*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    Plugin_GuiItem_Widget* item(const char* id) const
    {
        ConfigHandler* root = window->getDataMap()->getConfigHandler();
        return root->layout ? root->layout->findChild<Plugin_GuiItem_Widget*>(QString::fromLatin1(id)) : nullptr;
    }

    // Where the group is taken: its title, which is none of its items.
    QPoint groupTitle() const
    {
        Plugin_GuiItem_Widget* gauges = item("gauges");
        return gauges->mapToGlobal(QPoint(gauges->width() / 2, 6));
    }

    // Drags the group with the left button (and the key, if any) to `to`,
    // over this window's panel and then the other window, and releases once
    // the other window has answered the last move and this window shows
    // that answer: the drop taken, or (`taken` false) refused.
    void dragGaugesTo(const QPoint& to, const QString& key = QString(), bool taken = true)
    {
        ASSERT_FALSE(to.isNull()) << other.log().toStdString();
        const QPoint from = groupTitle();
        other.newDrag();
        const auto answered = [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            const bool shown = taken ? dropTakenShown() : cursor && cursor->shape() == Qt::ForbiddenCursor;
            return other.answeredDragAt(to + QPoint(1, 1)) && shown;
        };
        ASSERT_TRUE(pointerGestureReleasedWhen({from, from + QPoint(0, 40), QPoint(500, from.y() + 40), to}, 1,
                                               answered, key))
            << other.log().toStdString();
    }

    QPoint centreOf(const char* id) const
    {
        Plugin_GuiItem_Widget* found = item(id);
        return found ? found->mapToGlobal(found->rect().center()) : QPoint();
    }

    // Drags this window's item, taken at `from`, with the left button over
    // this window to `to` in another program's window, and releases once
    // `answered` holds (the pointer's last stop is one pixel past `to`).
    bool dragOut(QPoint from, QPoint to, const std::function<bool()>& answered, const QString& key = QString())
    {
        return pointerGestureReleasedWhen({from, from + QPoint(0, 20), QPoint(500, from.y() + 20), to}, 1, answered,
                                          key);
    }

    // Drags the group into the other program's window and stops that
    // program just before the release: it takes the drop only once it goes
    // on.
    void moveGaugesToStoppedWindow(Stopped& stopped)
    {
        const QPoint to = other.where(QStringLiteral("landing"));
        ASSERT_FALSE(to.isNull()) << other.log().toStdString();
        other.newDrag();
        bool held = false;
        ASSERT_TRUE(dragOut(groupTitle(), to, [&] {
            if (!other.answeredDragAt(to + QPoint(1, 1)) || !dropTakenShown())
                return false;
            held = stopped.stop(other.process.processId());
            return true;
        })) << other.log().toStdString();
        ASSERT_TRUE(held);
        // Nothing leaves this window while the other one says nothing.
        ASSERT_TRUE(runPostedEvents(3));
        ASSERT_NE(item("gauges"), nullptr);
    }

    // Whether the item's drag is over for Qt too: its target has answered
    // it (or it was never taken), and its drag object is gone.
    bool dragAnswered(const char* id) const
    {
        Plugin_GuiItem_Widget* found = item(id);
        return found && found->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
    }

    // Drags this window's item to the target and releases once the target
    // has answered the last position; returns once it has the drop.
    void dropOn(DropTarget& target, QPoint from, int dropNumber, const QString& key = QString())
    {
        const QPoint to = target.place.center();
        ASSERT_TRUE(dragOut(from, to, [&] { return target.answeredAt(to + QPoint(1, 1)) && dropTakenShown(); }, key));
        ASSERT_TRUE(target.waitFor(QStringLiteral("drop %1").arg(dropNumber)));
    }

    // Saves both projects through their windows' own commands.
    void saveBoth()
    {
        QAction* save = action(QStringLiteral("&Save Configuration..."));
        ASSERT_NE(save, nullptr);
        save->trigger();
        ASSERT_FALSE(other.ask(QStringLiteral("save"), QStringLiteral("saved")).isNull()) << other.log().toStdString();
    }

    QTemporaryDir folder;
    QString firstPath;
    QString secondPath;
    QCommandLineParser parser;
    std::unique_ptr<MainWindow> window;
    OtherWindow other;
};

const SavedGroup wholeGauges{{"label speedShown", "label levelShown", "group inner"},
                             {"label innerShown"},
                             {"speed", "level", "speed"}};

void expectWhole(const SavedGroup& saved, const char* where)
{
    EXPECT_EQ(saved.children, wholeGauges.children) << where;
    EXPECT_EQ(saved.innerChildren, wholeGauges.innerChildren) << where;
    EXPECT_EQ(saved.bindings, wholeGauges.bindings) << where;
}

} // namespace

// Without Ctrl the group leaves this window for the other one, whole: its
// labels, its group, their bindings by path.
TEST_F(TwoWindows, MoveLeavesTheItemWholeInExactlyOneWindow)
{
    dragGaugesTo(other.where(QStringLiteral("landing")));
    // This window lets go of it once the other has said it took it.
    EXPECT_TRUE(shownIn(other, QStringLiteral("gauges")));
    EXPECT_TRUE(waitUntil([&] { return !item("gauges"); }));
    saveBoth();

    QDomDocument first;
    QDomDocument second;
    const QDomElement firstLayout = readLayout(firstPath, first);
    const QDomElement secondLayout = readLayout(secondPath, second);
    EXPECT_TRUE(savedItem(firstLayout, QStringLiteral("gauges")).isNull());
    EXPECT_EQ(savedChildren(firstLayout), QStringList({"label aside", "group shelf", "logger recorder"}));
    EXPECT_EQ(savedChildren(savedItem(secondLayout, QStringLiteral("bay"))),
              QStringList({"label landing", "group gauges"}));
    expectWhole(savedGauges(secondLayout), "the other window");
}

// With Ctrl the other window gets a copy and this one keeps its item.
TEST_F(TwoWindows, CopyKeepsTheItemInBothWindows)
{
    dragGaugesTo(other.where(QStringLiteral("landing")), QStringLiteral("ctrl"));
    EXPECT_TRUE(shownIn(other, QStringLiteral("gauges")));
    saveBoth();

    QDomDocument first;
    QDomDocument second;
    expectWhole(savedGauges(readLayout(firstPath, first)), "this window");
    expectWhole(savedGauges(readLayout(secondPath, second)), "the other window");
}

// The other window's tool box deletes only its own items: one from this
// window is refused there, moved or copied, and stays where it was.
TEST_F(TwoWindows, OtherWindowsToolBoxLeavesTheItemAlone)
{
    for (const QString& key : {QString(), QStringLiteral("ctrl")}) {
        SCOPED_TRACE(key.isEmpty() ? "move" : "copy");
        dragGaugesTo(parsePoint(other.ask(QStringLiteral("toolbox"), QStringLiteral("toolbox"))), key, false);
        ASSERT_NE(item("gauges"), nullptr);
        saveBoth();

        QDomDocument first;
        QDomDocument second;
        expectWhole(savedGauges(readLayout(firstPath, first)), "this window");
        EXPECT_TRUE(savedItem(readLayout(secondPath, second), QStringLiteral("gauges")).isNull());
    }
}

// The second program is busy at the release and claims the move only after
// another drag has run here: the claim names the group's own drag, and the
// group ends up in exactly one window.
TEST_F(TwoWindows, LateAnswerWhileAnotherDragRunsStillMovesTheItem)
{
    Stopped stopped;
    moveGaugesToStoppedWindow(stopped);
    // Meanwhile: a move inside this window.
    ASSERT_TRUE(pointerGesture(centreOf("aside"), centreOf("shelf"), 1));
    ASSERT_TRUE(waitUntil([&] { return item("aside") && item("aside")->getParentGuiElement() == item("shelf"); }));
    ASSERT_NE(item("gauges"), nullptr);

    stopped.go();
    EXPECT_TRUE(shownIn(other, QStringLiteral("gauges")));
    EXPECT_TRUE(waitUntil([&] { return !item("gauges"); }));
    saveBoth();

    QDomDocument first;
    QDomDocument second;
    const QDomElement firstLayout = readLayout(firstPath, first);
    EXPECT_TRUE(savedItem(firstLayout, QStringLiteral("gauges")).isNull());
    EXPECT_EQ(savedChildren(savedItem(firstLayout, QStringLiteral("shelf"))), QStringList({"label aside"}));
    expectWhole(savedGauges(readLayout(secondPath, second)), "the other window");
}

// One target holds three drops: a tool box kind, the group and the label,
// and answers them in order: the first two as moves, the label refused.
// Each claim names its own drag: the kind's drag carries no ticket, the
// group is claimed and leaves, the label stays; no line.
TEST_F(TwoWindows, ClaimsOfATargetWithSeveralDropsTakeTheirOwnItems)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    MessageCapture messages;
    DropTarget target;
    ASSERT_TRUE(target.start(QRect(700, 560, 400, 300), QStringLiteral("later")));
    QLabel* kind = nullptr;
    for (QLabel* entry : window->findChild<ToolBox*>(QStringLiteral("toolBox"))->findChildren<QLabel*>()) {
        if (!kind && entry->property("init").isValid() && !entry->visibleRegion().isEmpty())
            kind = entry;
    }
    ASSERT_NE(kind, nullptr);
    dropOn(target, kind->mapToGlobal(kind->rect().center()), 1);
    dropOn(target, groupTitle(), 2);
    dropOn(target, centreOf("aside"), 3);
    ASSERT_TRUE(runPostedEvents(3));
    ASSERT_NE(item("gauges"), nullptr);
    ASSERT_NE(item("aside"), nullptr);

    target.answer("accept-move");
    target.answer("accept-move");
    target.answer("refuse");
    ASSERT_TRUE(target.waitFor(QStringLiteral("finished 3 refuse")));
    EXPECT_TRUE(target.said(QStringLiteral("claimed 1 no ticket")));
    EXPECT_TRUE(target.said(QStringLiteral("claimed 2 yours")));
    EXPECT_TRUE(waitUntil([&] { return !item("gauges"); }));
    ASSERT_TRUE(runPostedEvents(3));
    EXPECT_NE(item("aside"), nullptr);
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("'Gauges'")), QStringList());
}
// A target that turns the drop down at once keeps the label here, and does
// not end the wait for the claim of a move into the second program, busy at
// its release.
TEST_F(TwoWindows, RefusalAtTheDropKeepsTheItemAndOtherMovesWaitOn)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    Stopped stopped;
    moveGaugesToStoppedWindow(stopped);
    DropTarget target;
    ASSERT_TRUE(target.start(QRect(700, 560, 400, 300), QStringLiteral("refuse")));
    dropOn(target, centreOf("aside"), 1);
    ASSERT_TRUE(target.waitFor(QStringLiteral("finished 1 refuse")));
    ASSERT_TRUE(waitUntil([&] { return !item("aside") || dragAnswered("aside"); }));
    ASSERT_TRUE(runPostedEvents(3));
    EXPECT_NE(item("aside"), nullptr);
    EXPECT_NE(item("gauges"), nullptr);

    stopped.go();
    EXPECT_TRUE(shownIn(other, QStringLiteral("gauges")));
    EXPECT_TRUE(waitUntil([&] { return !item("gauges"); }));
    EXPECT_NE(item("aside"), nullptr);
}

// A target that never claims the move it was told about: once the wait is
// over the group stays, with one line that names it. A claim after that is
// refused, and the group stays: the other program can add only a copy.
TEST_F(TwoWindows, MoveNotClaimedInTimeStaysAndSaysSoOnce)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    ShortAnswerWait shortWait;
    MessageCapture messages;
    DropTarget target;
    ASSERT_TRUE(target.start(QRect(700, 560, 400, 300), QStringLiteral("later")));
    dropOn(target, groupTitle(), 1);

    const QString stays = QStringLiteral("Group box 'Gauges'") + unclaimedMove;
    ASSERT_TRUE(warned(messages, stays));
    // A later turn of the event loop adds nothing.
    ASSERT_TRUE(runPastTimer(100));
    EXPECT_NE(item("gauges"), nullptr);
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("'Gauges'")), QStringList({stays}));

    target.answer("accept-move");
    ASSERT_TRUE(target.waitFor(QStringLiteral("finished 1 accept-move")));
    EXPECT_TRUE(target.said(QStringLiteral("claimed 1 no it was not claimed in time"))) << target.lines.join('\n').toStdString();
    ASSERT_TRUE(runPostedEvents(3));
    EXPECT_NE(item("gauges"), nullptr);
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("'Gauges'")), QStringList({stays}));
}

// Targets that take a move by the drag protocol alone, as a hasty or broken
// program may: at once without a claim, with statuses whose flags only ask
// for positions, with several statuses at once (Qt takes them in merged),
// early (before the drop has come), or by sending an earlier drop's answer
// again, or a stray one, while the next drop waits and is then refused.
// None removes an item: only a claim does. Where Qt took the drop as a
// move, one line says so once the wait is over.
TEST_F(TwoWindows, MovesTakenWithoutAClaimRemoveNothing)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    ShortAnswerWait shortWait;
    const struct
    {
        const char* what;
        const char* how;
        // Sent before the drop, and after it (the drop then refused).
        QStringList before;
        QStringList after;
        // An item dropped, claimed and taken first; null for none.
        const char* takenFirst;
    } rows[] = {
        {"taken as a move at once", "move-unclaimed", {}, {}, nullptr},
        {"statuses with flags 2", "move-unclaimed", {"flags 2"}, {}, nullptr},
        {"four statuses at once", "move-unclaimed", {"statuses 4"}, {}, nullptr},
        {"answered early", "later", {"early accept-move"}, {}, nullptr},
        {"an earlier answer sent again", "later", {}, {"again", "answer refuse"}, "levelShown"},
        {"a stray answer", "later", {}, {"stray accept-move", "answer refuse"}, "speedShown"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MessageCapture messages;
        DropTarget target;
        ASSERT_TRUE(target.start(QRect(700, 560, 400, 300), QString::fromLatin1(row.how)));
        int drop = 1;
        if (row.takenFirst) {
            // A first drop, claimed and taken: that label leaves. Its claim
            // line is checked without ending the row, so that a label that
            // leaves without one still meets the checks of the second drop.
            dropOn(target, centreOf(row.takenFirst), drop);
            target.answer("accept-move");
            ASSERT_TRUE(target.waitFor(QStringLiteral("finished 1 accept-move")));
            EXPECT_TRUE(target.said(QStringLiteral("claimed 1 yours")));
            ASSERT_TRUE(waitUntil([&] { return !item(row.takenFirst); }));
            ++drop;
        }
        for (const QString& command : row.before)
            target.process.write(command.toUtf8() + '\n');
        dropOn(target, centreOf("aside"), drop);
        for (const QString& command : row.after) {
            target.process.write(command.toUtf8() + '\n');
            ASSERT_TRUE(target.waitFor(command == QLatin1String("again") ? QStringLiteral("again 1 accept-move")
                                       : command.startsWith(QLatin1String("stray")) ? QStringLiteral("stray accept-move")
                                       : QStringLiteral("finished %1 refuse").arg(drop)));
        }
        ASSERT_TRUE(runPastTimer(AnswerWait::milliseconds() + 300));
        EXPECT_NE(item("aside"), nullptr);
        EXPECT_EQ(target.lines.filter(QStringLiteral("claimed %1").arg(drop)), QStringList());
        const QStringList lines = messages.texts(QtWarningMsg).filter(QStringLiteral("'Aside'"));
        EXPECT_LE(lines.size(), 1) << lines.join('\n').toStdString();
        for (const QString& line : lines)
            EXPECT_EQ(line, QStringLiteral("Label 'Aside'") + unclaimedMove);
        if (QString::fromLatin1(row.how) == QLatin1String("move-unclaimed")) {
            EXPECT_EQ(lines.size(), 1);
        }
    }
    saveBoth();
    QDomDocument first;
    const QDomElement layout = readLayout(firstPath, first);
    EXPECT_FALSE(savedItem(layout, QStringLiteral("aside")).isNull());
}
// Without a window manager, a drag that leaves this window and ends outside
// every window of the program, released over the bare desktop or cancelled
// over the other program's window, leaves no item here looking hovered.
TEST_F(TwoWindows, DragEndedOutsideTheProgramLeavesNoHoverFrame)
{
    const QPoint landing = other.where(QStringLiteral("landing"));
    ASSERT_FALSE(landing.isNull());
    struct End
    {
        const char* how;
        std::vector<QPoint> way;
        bool cancel;
    };
    const End ends[] = {
        {"released between the windows", {QPoint(635, 500)}, false},
        {"released between the windows after the other one", {landing, QPoint(635, 700)}, false},
        {"cancelled over the other window", {landing}, true},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.how);
        std::vector<QPoint> path{centreOf("aside"), centreOf("speedShown"), centreOf("shelf"), QPoint(620, 500)};
        path.insert(path.end(), end.way.begin(), end.way.end());
        ASSERT_TRUE(pointerGesture(path, 1, QString(), GestureKey::afterPress, end.cancel));
        ASSERT_TRUE(waitUntil([&] { return !QGuiApplication::overrideCursor(); }));
        ASSERT_TRUE(runPostedEvents(5));
        QStringList hovered;
        for (Plugin_GuiItem_Widget* shown : window->findChildren<Plugin_GuiItem_Widget*>()) {
            if (shown->underMouse())
                hovered << shown->objectName();
        }
        EXPECT_EQ(hovered, QStringList());
        ASSERT_NE(item("aside"), nullptr);
    }
}

// A signal row of this window's browser dragged with the right button onto
// a label of the other program, whose project has no such signal: shown
// refused there, it ends with no drop. Released over the label, the other
// program says why in one line, though the release is this program's;
// cancelled with Escape there it says nothing. The label stays unbound.
TEST_F(TwoWindows, ForeignSignalRefusedAtTheReleaseSaysWhyThere)
{
    auto* browser = window->findChild<BrowserBox*>(QStringLiteral("__browserBox"));
    ASSERT_NE(browser, nullptr);
    browser->show();
    ASSERT_TRUE(runPostedEvents(3));
    QTreeView* tree = browser->getTreeView();
    tree->expandAll();
    ASSERT_TRUE(runPastTimer(200));
    ConfigHandler* root = window->getDataMap()->getConfigHandler();
    const QModelIndex row =
        browser->getFilter()->mapFromSource(root->model->findIndex(root->getDataItem(QStringLiteral("torque")), true));
    ASSERT_TRUE(row.isValid());
    tree->scrollTo(row);
    ASSERT_TRUE(runPastTimer(100));
    const QPoint from = tree->viewport()->mapToGlobal(tree->visualRect(row).center());
    const QPoint to = other.where(QStringLiteral("landing"));
    ASSERT_FALSE(to.isNull()) << other.log().toStdString();
    const QString refusal =
        QStringLiteral("Label 'Landing' was not bound to signal 'torque': this project has no such signal");

    const struct
    {
        const char* what;
        bool cancel;
        // Back over this window's browser, which takes no drops, and
        // released there.
        bool back;
        bool logged;
    } cases[] = {
        {"cancelled with Escape over the label", true, false, false},
        {"moved back out of the other window and released", false, true, false},
        {"released over the label", false, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const int loggedBefore = other.errors().count(QStringLiteral("was not bound"));
        other.newDrag();
        // The button goes up once the other window has shown the drop
        // refused there and, for a cancel or a move out, has taken the
        // leave: the button still held then is what tells those from a
        // release.
        bool escaped = false;
        const auto answered = [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            const bool refusedShown = other.answeredDragAt(to + QPoint(1, 1)) && cursor
                && cursor->shape() == Qt::ForbiddenCursor;
            if (row.back) {
                // Over the label until the other window has answered
                // there (on a loaded machine Qt may send none of the
                // positions a quick pass makes), then back over this
                // window's browser in one move.
                return other.answeredDragAt(to + QPoint(1, 1))
                    && QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(from.x()),
                                                                     QString::number(from.y())})
                    == 0;
            }
            if (!row.cancel)
                return refusedShown;
            if (!escaped) {
                if (refusedShown)
                    escaped = QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape"}) == 0;
                return false;
            }
            return other.dragLeft();
        };
        ASSERT_TRUE(pointerGestureReleasedWhen({from, from + QPoint(0, 20), QPoint(500, from.y() + 20), to}, 3,
                                               answered))
            << other.log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return other.dragLeft(); })) << other.log().toStdString();
        if (row.logged) {
            EXPECT_TRUE(waitUntil([&] { return other.errors().count(QStringLiteral("was not bound")) > loggedBefore; }))
                << other.log().toStdString();
        }
        // A round trip: whatever the other program logged is in by now.
        ASSERT_FALSE(other.where(QStringLiteral("landing")).isNull());
        const QStringList lines = other.errors().split(QLatin1Char('\n')).filter(QStringLiteral("was not bound"));
        EXPECT_EQ(lines.mid(loggedBefore),
                  row.logged ? QStringList(QStringLiteral(">>> WARNING  : ") + refusal) : QStringList())
            << other.log().toStdString();
    }

    saveBoth();
    QDomDocument second;
    const QDomElement landing = savedItem(readLayout(secondPath, second), QStringLiteral("landing"));
    ASSERT_FALSE(landing.isNull());
    EXPECT_EQ(savedProperty(landing, QStringLiteral("data-in")), QString());
    EXPECT_FALSE(other.errors().contains(QStringLiteral("CRITICAL"))) << other.log().toStdString();
}

// A listening pipe server moved into the other program goes on serving its
// name there: this window lets go of the name once the other program has
// taken the move, and the moved item listens then, quietly. A client that
// connects is the other program's one client: its server stops listening
// and removes its socket file.
TEST_F(TwoWindows, MovedPipeServerListensInTheOtherProgram)
{
    const QString path = folder.filePath(QStringLiteral("pipe"));
    const QByteArray encodedPath = QFile::encodeName(path);
    ConfigHandler* root = window->getDataMap()->getConfigHandler();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral(R"(<namedPipeServer id="pipe" title="Pipe" pipe-name="%1"/>)").arg(path.toHtmlEscaped())));
    ASSERT_NE(root->layout->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
    ASSERT_TRUE(runPostedEvents(3));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(runPostedEvents(3));
    ASSERT_NE(item("pipe"), nullptr);
    ASSERT_TRUE(QFileInfo::exists(path));

    const QPoint to = other.where(QStringLiteral("landing"));
    ASSERT_FALSE(to.isNull()) << other.log().toStdString();
    other.newDrag();
    ASSERT_TRUE(dragOut(centreOf("pipe"), to,
                        [&] { return other.answeredDragAt(to + QPoint(1, 1)) && dropTakenShown(); }))
        << other.log().toStdString();
    EXPECT_TRUE(shownIn(other, QStringLiteral("pipe")));
    EXPECT_TRUE(waitUntil([&] { return !item("pipe"); }));

    // The name is served again, by the other program.
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(encodedPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encodedPath.constData(), size_t(encodedPath.size()));
    int client = -1;
    EXPECT_TRUE(waitUntil([&] {
        client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client >= 0 && ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        ::close(client);
        client = -1;
        return false;
    })) << other.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(path); })) << "the other program took no client";
    if (client >= 0) {
        EXPECT_EQ(::write(client, "hello", 5), 5);
        ::close(client);
    }
    EXPECT_FALSE(other.errors().contains(QStringLiteral("Named pipe"))) << other.log().toStdString();
}

// A logger that is logging, dropped on a program that claims it as a move:
// the claim is refused with the reason, and the logger stays here, still
// logging, with no line here.
TEST_F(TwoWindows, BusyItemClaimedElsewhereIsRefusedAndStays)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    MessageCapture messages;
    Plugin_GuiItem_Widget* logger = item("recorder");
    ASSERT_NE(logger, nullptr);
    auto* enable = logger->findChild<QCheckBox*>(QStringLiteral("__enable"));
    ASSERT_NE(enable, nullptr);
    enable->click();
    ASSERT_TRUE(enable->isChecked());
    ASSERT_FALSE(logger->busyReason().isEmpty());

    DropTarget target;
    ASSERT_TRUE(target.start(QRect(700, 560, 400, 300), QStringLiteral("accept-move")));
    // Taken by its own frame, where none of its controls is.
    QPoint frame;
    for (int y = logger->height() - 1; y > logger->height() / 2 && frame.isNull(); --y) {
        const QPoint at = logger->mapToGlobal(QPoint(logger->width() / 2, y));
        if (QApplication::widgetAt(at) == logger->getInputWidget())
            frame = at;
    }
    ASSERT_FALSE(frame.isNull());
    dropOn(target, frame, 1);
    ASSERT_TRUE(target.waitFor(QStringLiteral("finished 1 accept-move")));
    EXPECT_TRUE(target.said(QStringLiteral("claimed 1 no Logger 'Recorder' was not moved: it is logging")))
        << target.lines.join('\n').toStdString();
    ASSERT_TRUE(runPostedEvents(3));
    ASSERT_EQ(item("recorder"), logger);
    EXPECT_TRUE(enable->isChecked());
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("'Recorder'")), QStringList());
}
// Another program offers an item nested 200000 levels deep, held with the
// left button over the other program's panel in edit mode: the program
// reads it within the bounds of a project file, shows it refused and keeps
// running. Moved out with the button still held it says nothing; released
// over the panel (the release is the source's, so the program sees only the
// drag leave) it says in one line which bound the item broke.
TEST_F(TwoWindows, DeepItemOfAnotherProgramIsRefusedAtTheRelease)
{
    if (!DragSource::available())
        GTEST_SKIP() << "the drag source program is built only with Qt's X11 platform";
    DragSource source;
    ASSERT_TRUE(source.start(QPoint(300, 940), QStringLiteral("application/kavrio-instance"),
                             QStringLiteral("deep-item:200000")));
    const QPoint to = other.where(QStringLiteral("landing"));
    ASSERT_FALSE(to.isNull()) << other.log().toStdString();
    const QString line = QStringLiteral(
        ">>> WARNING  : Drop refused: the dragged item nests its elements deeper than 2048 levels");
    const auto xdotool = [](const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    };
    const auto refusedLines = [&] { return other.errors().count(QStringLiteral("Drop refused")); };

    // The button pressed on the source's window gives it the pointer, as a
    // drag's source holds it.
    const QPoint press = source.place.center();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(press.x()), QString::number(press.y()), "mousedown", "1"}));
    // Up again however the test ends.
    const std::unique_ptr<void, std::function<void(void*)>> letGo(
        &source, [&](void*) { xdotool({"mouseup", "1"}); });
    ASSERT_TRUE(xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())}));
    for (int drag = 1; drag <= 2; ++drag) {
        SCOPED_TRACE(drag == 1 ? "moved out" : "released");
        other.newDrag();
        source.tell(QStringLiteral("enter %1 %2").arg(to.x()).arg(to.y()));
        ASSERT_TRUE(source.waitFor(QStringLiteral("status 0"), 2 * drag - 1, &other.process))
            << other.log().toStdString();
        source.tell(QStringLiteral("position %1 %2").arg(to.x() + 1).arg(to.y() + 1));
        ASSERT_TRUE(source.waitFor(QStringLiteral("status 0"), 2 * drag, &other.process))
            << other.log().toStdString();
        ASSERT_EQ(other.process.state(), QProcess::Running) << other.log().toStdString();
        if (drag == 2) {
            ASSERT_TRUE(xdotool({"mouseup", "1"}));
        }
        // A source whose drop was refused leaves at the release, and so
        // does one whose drag moved away.
        source.tell(QStringLiteral("leave"));
        ASSERT_TRUE(waitUntil([&] { return other.dragLeft(); })) << other.log().toStdString();
        if (drag == 2) {
            EXPECT_TRUE(waitUntil([&] { return refusedLines() > 0; })) << other.log().toStdString();
        }
        // A round trip: whatever the other program logged is in by now.
        ASSERT_FALSE(other.where(QStringLiteral("landing")).isNull()) << other.log().toStdString();
        const QStringList lines = other.errors().split(QLatin1Char('\n')).filter(QStringLiteral("Drop refused"));
        EXPECT_EQ(lines, drag == 2 ? QStringList(line) : QStringList()) << other.log().toStdString();
    }
    // The item was read once per drag, whatever the steps.
    EXPECT_EQ(source.count(QStringLiteral("sent 2800012")), 2);
    EXPECT_EQ(source.count(QStringLiteral("finished")), 0);

    saveBoth();
    QDomDocument second;
    const QDomElement layout = readLayout(secondPath, second);
    ASSERT_FALSE(savedItem(layout, QStringLiteral("landing")).isNull());
    EXPECT_EQ(second.elementsByTagName(QStringLiteral("a")).count(), 0);
    EXPECT_FALSE(other.errors().contains(QStringLiteral("CRITICAL"))) << other.log().toStdString();
}

// A drag passes over one target, which answers every position, and is
// released over a second before that one has answered (stopped, or not yet
// answering positions): the drop is the second one's, and so is its
// answer. The first one's next real answer goes to its own drop.
TEST_F(TwoWindows, DropBelongsToTheWindowItWasReleasedOver)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    MessageCapture messages;
    DropTarget passed;
    ASSERT_TRUE(passed.start(QRect(700, 100, 400, 300), QStringLiteral("later")));
    DropTarget released;
    ASSERT_TRUE(released.start(QRect(700, 560, 400, 300), QStringLiteral("later")));
    const QPoint over = passed.place.center();
    const QPoint to = released.place.center();
    const struct
    {
        const char* what;
        const char* id;
        bool stopped;
        const char* answer;
        bool leaves;
    } rows[] = {
        {"stopped at the release, then refuses", "aside", true, "refuse", false},
        {"not answering positions, then takes it as a move", "levelShown", false, "accept-move", true},
    };
    int drop = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ++drop;
        Stopped stopped;
        released.process.write(row.stopped ? "positions on\n" : "positions off\n");
        if (row.stopped) {
            ASSERT_TRUE(stopped.stop(released.process.processId()));
        }
        // Over the first target until it has answered, then onto the second
        // and released there in one step.
        const QPoint from = centreOf(row.id);
        ASSERT_FALSE(from.isNull());
        ASSERT_TRUE(pointerGestureReleasedWhen({from, QPoint(500, from.y()), over}, 1, [&] {
            if (!passed.answeredAt(over + QPoint(1, 1)))
                return false;
            return QProcess::execute(QStringLiteral("xdotool"),
                                     {"mousemove", QString::number(to.x()), QString::number(to.y())})
                == 0;
        }));
        stopped.go();
        ASSERT_TRUE(released.waitFor(QStringLiteral("drop %1").arg(drop)))
            << "passed over: " << passed.lines.join(' ').toStdString() << "\nreleased over: "
            << released.lines.join(' ').toStdString() << "\n" << messages.texts().join('\n').toStdString();
        ASSERT_TRUE(runPostedEvents(3));
        ASSERT_NE(item(row.id), nullptr);
        released.answer(row.answer);
        ASSERT_TRUE(released.waitFor(QStringLiteral("finished %1 %2").arg(drop).arg(QLatin1String(row.answer))));
        if (row.leaves) {
            EXPECT_TRUE(released.said(QStringLiteral("claimed %1 yours").arg(drop)));
            EXPECT_TRUE(waitUntil([&] { return !item(row.id); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return !item(row.id) || dragAnswered(row.id); }));
            ASSERT_TRUE(runPostedEvents(3));
            EXPECT_NE(item(row.id), nullptr);
        }
    }
    EXPECT_FALSE(passed.said(QStringLiteral("drop 1")));

    // The first target's own drop and answer: the group goes, and nothing
    // else.
    dropOn(passed, groupTitle(), 1);
    passed.answer("accept-move");
    ASSERT_TRUE(passed.waitFor(QStringLiteral("finished 1 accept-move")));
    EXPECT_TRUE(waitUntil([&] { return !item("gauges"); }));
    ASSERT_TRUE(runPostedEvents(3));
    EXPECT_NE(item("aside"), nullptr);
    // The moves that were claimed say nothing.
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(QRegularExpression(QStringLiteral("'(Gauges|Level)'"))), QStringList())
        << messages.texts().join('\n').toStdString();
}

// The label dropped on one program, then on a second, both holding their
// drops: the second claims it first and takes it; the first's claim then is
// refused. The label is in exactly one other program, and a replace of an
// item held by no claim is not refused.
TEST_F(TwoWindows, MovesOfOneItemIntoTwoProgramsLeaveItOnce)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    MessageCapture messages;
    DropTarget first;
    ASSERT_TRUE(first.start(QRect(700, 100, 400, 300), QStringLiteral("later")));
    DropTarget second;
    ASSERT_TRUE(second.start(QRect(700, 560, 400, 300), QStringLiteral("later")));
    dropOn(first, centreOf("aside"), 1);
    dropOn(second, centreOf("aside"), 1);
    ASSERT_TRUE(runPostedEvents(3));
    ASSERT_NE(item("aside"), nullptr);
    EXPECT_EQ(DropRules::replaceRefusal(item("aside"), QStringLiteral("label")), QString());

    second.answer("accept-move");
    ASSERT_TRUE(second.waitFor(QStringLiteral("finished 1 accept-move")));
    EXPECT_TRUE(second.said(QStringLiteral("claimed 1 yours")));
    EXPECT_TRUE(waitUntil([&] { return !item("aside"); }));
    first.answer("accept-move");
    ASSERT_TRUE(first.waitFor(QStringLiteral("finished 1 accept-move")));
    EXPECT_EQ(first.lines.filter(QRegularExpression(QStringLiteral("^claimed 1 no "))).size(), 1)
        << first.lines.join('\n').toStdString();
    ASSERT_TRUE(runPostedEvents(3));
    EXPECT_NE(item("gauges"), nullptr);
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("'Aside'")), QStringList());
}
// A word of the log box dragged into a target that answers later, then the
// label moved there: the target takes the word as a move (its drag carries
// no ticket: nothing to claim) and refuses the label, which stays. The log
// box is a view: the word is still there. The same when the program was
// busy as the word's drag began, and took in its press and motions at once.
TEST_F(TwoWindows, WordOfTheLogBoxTakenAsAMoveRemovesNothing)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    auto* logBox = window->findChild<QDockWidget*>(QStringLiteral("__logBox"));
    ASSERT_NE(logBox, nullptr);
    logBox->show();
    auto* text = logBox->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "the program busy as the drag began" : "taken in at once");
        MessageCapture messages;
        DropTarget target;
        ASSERT_TRUE(target.start(QRect(700, 560, 400, 300), QStringLiteral("later")));
        text->appendPlainText(QStringLiteral("Loading sample"));
        ASSERT_TRUE(runPostedEvents(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(runPostedEvents(3));
        QTextCursor start = text->document()->find(QStringLiteral("Loading"), text->document()->characterCount() - 1,
                                                   QTextDocument::FindBackward);
        ASSERT_FALSE(start.isNull());
        start.setPosition(start.selectionStart() + 2);
        const QPoint word = text->viewport()->mapToGlobal(text->cursorRect(start).center());
        ASSERT_TRUE(text->viewport()->rect().contains(text->viewport()->mapFromGlobal(word)));
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(word.x()),
                                                                QString::number(word.y()), "click", "--repeat", "2",
                                                                "--delay", "80", "1"}),
                  0);
        ASSERT_TRUE(waitUntil([&] { return text->textCursor().selectedText() == QLatin1String("Loading"); }));
        const QPoint to = target.place.center();
        // Busy while the press and every motion come in.
        if (busy)
            QTimer::singleShot(0, [] { QThread::msleep(3000); });
        ASSERT_TRUE(pointerGestureReleasedWhen({word, word + QPoint(0, -30), QPoint(500, word.y() - 30), to}, 1,
                                               [&] { return target.answeredAt(to + QPoint(1, 1)); }, QString(),
                                               GestureKey::afterPress, false, busy ? 2 : 8));
        ASSERT_TRUE(target.waitFor(QStringLiteral("drop 1")));

        dropOn(target, centreOf("aside"), 2);
        target.answer("accept-move");
        target.answer("refuse");
        ASSERT_TRUE(target.waitFor(QStringLiteral("finished 2 refuse")));
        EXPECT_TRUE(target.said(QStringLiteral("claimed 1 no ticket")));
        PlatformDragPointer::pointerState();
        ASSERT_TRUE(runPostedEvents(3));
        EXPECT_NE(item("aside"), nullptr);
        EXPECT_TRUE(text->toPlainText().contains(QLatin1String("Loading sample")));
    }
}

// A move or a copy released where no window of another program takes drops
// (the bare desktop) stays, and says nothing once the wait for claims is
// over.
TEST_F(TwoWindows, DragReleasedWhereNoProgramTakesItStaysQuietly)
{
    ShortAnswerWait shortWait;
    const QPoint desktop(635, 500);
    for (const char* key : {"", "ctrl"}) {
        SCOPED_TRACE(*key ? "copy" : "move");
        MessageCapture messages;
        const QPoint from = centreOf("aside");
        ASSERT_TRUE(pointerGesture({from, QPoint(500, from.y()), desktop}, 1, QString::fromLatin1(key)));
        ASSERT_TRUE(waitUntil([&] { return !QGuiApplication::overrideCursor(); }));
        ASSERT_TRUE(runPastTimer(AnswerWait::milliseconds() + 300));
        ASSERT_NE(item("aside"), nullptr);
        EXPECT_EQ(messages.texts(QtWarningMsg), QStringList()) << messages.texts().join('\n').toStdString();
    }
}

// A target window appears under the label's drag while the pointer stands
// still, and Ctrl is pressed and released there: Qt looks for a target
// again at a modifier change, finds the new window and drops there as a
// move. A target that claims the move takes the label, once, with no line;
// one that takes the move without claiming it removes nothing, and one line
// says so.
TEST_F(TwoWindows, MoveOntoAWindowFoundAtAModifierChangeLeavesOnlyOnItsClaim)
{
    if (!DropTarget::available())
        GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
    ShortAnswerWait shortWait;
    const QRect place(700, 560, 400, 300);
    // The pointer rests one pixel right and below the path's end.
    const QPoint to = place.center();
    const QPoint rest = to + QPoint(1, 1);
    // The unclaimed move first: the claimed one takes the label away.
    for (const char* how : {"move-unclaimed", "accept-move"}) {
        SCOPED_TRACE(how);
        const bool claims = qstrcmp(how, "accept-move") == 0;
        MessageCapture messages;
        DropTarget target;
        enum Stage { pointerStill, windowShown, keyChanged, failed } stage = pointerStill;
        QProcess key;
        const QPoint from = centreOf("aside");
        ASSERT_TRUE(pointerGestureReleasedWhen(
            {from, QPoint(500, from.y()), to}, 1,
            [&] {
                switch (stage) {
                case pointerStill:
                    if (!dragRuns())
                        return false;
                    stage = target.launch(place, QString::fromLatin1(how)) ? windowShown : failed;
                    return false;
                case windowShown:
                    // Nothing has told the window of the drag yet: the
                    // pointer has not moved since it appeared.
                    if (!target.said(QStringLiteral("ready")))
                        return false;
                    if (target.said(QStringLiteral("enter"))) {
                        stage = failed;
                        return true;
                    }
                    key.start(QStringLiteral("xdotool"), {"keydown", "ctrl", "sleep", "0.2", "keyup", "ctrl"});
                    stage = keyChanged;
                    return false;
                case keyChanged:
                    return key.state() == QProcess::NotRunning && target.answeredAt(rest) && dropTakenShown();
                case failed:
                    return true;
                }
                return true;
            },
            QString(), GestureKey::afterPress, false, 8, QStringList(), false))
            << target.lines.join(' ').toStdString();
        ASSERT_EQ(stage, keyChanged) << target.lines.join(' ').toStdString();
        ASSERT_TRUE(target.waitFor(QStringLiteral("finished 1 ") + QLatin1String(how)))
            << target.lines.join(' ').toStdString();
        ASSERT_TRUE(runPastTimer(AnswerWait::milliseconds() + 300));
        const QStringList lines = messages.texts(QtWarningMsg).filter(QStringLiteral("'Aside'"));
        if (claims) {
            EXPECT_TRUE(target.said(QStringLiteral("claimed 1 yours"))) << target.lines.join(' ').toStdString();
            EXPECT_TRUE(waitUntil([&] { return !item("aside"); }));
            EXPECT_EQ(lines, QStringList());
        } else {
            EXPECT_EQ(target.lines.filter(QRegularExpression(QStringLiteral("^claimed "))), QStringList());
            EXPECT_NE(item("aside"), nullptr);
            EXPECT_EQ(lines, QStringList({QStringLiteral("Label 'Aside'") + unclaimedMove}));
        }
    }
}

namespace {

// The project of the random protocol test: labels to drag out, a logger
// that logs all along (busy), and a group for moves inside this window.
QByteArray protocolProject()
{
    QByteArray text = R"(<root version="2.38">
    <signals/>
    <layout>
        <group id="shelf" title="Shelf" layout="vertical" style-sheet="#shelf { min-height: 60px; }"/>
        <logger id="recorder" title="Recorder" path="rec.txt"/>
)";
    for (int n = 0; n < 10; ++n)
        text += QStringLiteral("        <label id=\"l%1\" title=\"L%1\"/>\n").arg(n).toUtf8();
    text += R"(    </layout>
    <config/>
</root>
)";
    return text;
}

// A number from the environment, or the fallback.
int environmentNumber(const char* name, int fallback)
{
    bool read = false;
    const int value = qEnvironmentVariableIntValue(name, &read);
    return read ? value : fallback;
}

} // namespace

// Drags between this program and three stand-in targets in a random order
// of events that a seed fixes: drags that pass over one target and are
// released over another, targets stopped and resumed, answers late, early,
// refused, copied or missing, stray and repeated answers, targets that die
// and come back with the same window id, moves inside this window of items
// whose drops wait or went past their wait, second moves into other
// programs of items whose drops wait, words dragged out of the log box,
// replaces of items from the tool box, a window that takes no drops lying
// over a target, a desktop that takes drops through a proxy (which takes
// moves without a claim, or names one that is gone), targets that die
// during a drag to them and come back (often with the same window id)
// before its release, and a busy item. The targets claim each drop they
// take as a move, as a workbench does. After each step the saved project
// must hold exactly the items the targets' logs say: an item leaves if and
// only if a claim of one of its drags was answered "yours" (and taken);
// no item is answered "yours" twice, the busy logger and a word of the log
// box never; and every line that keeps an item here says that the program
// it was dropped on took it as a move without claiming it. On a display of
// two X screens the third target is on the second screen, where Qt's drag
// searches from that screen's root window, and a rectangle kept from a
// target on one screen holds the pointer's position on the other
// (tst_app_twowindows_screens runs it there).
// KAVRIO_PROTOCOL_SEED (a first seed), KAVRIO_PROTOCOL_SEEDS (how many from
// it) and KAVRIO_PROTOCOL_STEPS make a longer run.
class DropProtocol : public ::testing::Test
{
protected:
    // What a target is, as the test drives it and its log tells.
    struct Target
    {
        QRect place;
        // The X screen of its window.
        int screen = 0;
        std::unique_ptr<DropTarget> process;
        Stopped stopped;
        bool running = false;
        bool isStopped = false;
        bool positions = true;
        // The rectangle its answers to positions give (empty: none), and
        // whether it asks for no further positions inside it.
        QRect rectangle;
        bool still = false;
        // Whether it answers only the first position of a drag over it.
        bool answersOnce() const { return still && !rectangle.isEmpty(); }
        QString how = QStringLiteral("later");
        QString windowId;
        // Lines of its log taken in so far.
        int read = 0;
        // The drag released over it that its log said left without a drop:
        // a drag that starts late on a busy machine enters where the
        // pointer is now, then follows the motions still queued, so it may
        // leave and come back before its drop.
        QString left;
        // Drags released over it whose outcome (drop or leave) its log
        // has still to tell, oldest first: the items dragged.
        std::deque<QString> undecided;
        // Its drops, by number (from 1): the item.
        QStringList drops;
        // Drops it holds, to answer when told, by number.
        std::deque<int> held;
        // An early answer asked for, to its next drop, and the drop it
        // answered.
        QString early;
        int answeredEarly = 0;
        // Drops it answers at once whose answer its log has still to tell:
        // a claim among them may still take an item.
        QSet<int> answering;

        // A new program in its place: its log is read from the start, and
        // nothing of the old one's drops stands.
        void newProgram()
        {
            read = 0;
            drops.clear();
            held.clear();
            undecided.clear();
            left.clear();
            early.clear();
            answeredEarly = 0;
            answering.clear();
            positions = true;
            rectangle = QRect();
            still = false;
        }
    };

    // This program's drops at a target, as its rules say.
    struct Filed
    {
        QString item;
        // A move of the item; else a copy, a word or a refused second move.
        bool move = true;
        bool overdue = false;
        // Its move stays for want of a sure answer.
        bool told = false;
    };
    struct Queue
    {
        std::deque<Filed> drops;
        // More than one drop waited at once: answers are counted, not
        // paired, until as many came.
        bool mixed = false;
        int answers = 0;
        // A word of the log box went there: no answer is sure.
        bool unsure = false;
    };

    void SetUp() override
    {
        const QString missing = realPointerMissing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        if (!DropTarget::available())
            GTEST_SKIP() << "the drop target program is built only with Qt's X11 platform";
        ASSERT_TRUE(folder.isValid());
        twoScreens = QGuiApplication::screens().size() > 1;
        path = folder.filePath(QStringLiteral("protocol.Kavrio"));
        QFile file(path);
        const QByteArray text = protocolProject();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        parser = std::make_unique<QCommandLineParser>();
        describeCommandLine(*parser);
        ASSERT_TRUE(parser->parse({QStringLiteral("kavrio"), QStringLiteral("-f"), path}));
        window = std::make_unique<MainWindow>(parser.get());
        window->move(0, 0);
        window->resize(630, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        for (QAction* candidate : window->findChildren<QAction*>()) {
            if (candidate->text() == QLatin1String("Edit Mode") && !candidate->isChecked())
                candidate->trigger();
            if (candidate->text() == QLatin1String("&Save Configuration..."))
                save = candidate;
        }
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(window->getDataMap()->isEditMode());
        // The tool box, for replaces.
        window->findChild<ToolBox*>(QStringLiteral("toolBox"))->show();
        // The log box, with a word to drag out.
        auto* logBox = window->findChild<QDockWidget*>(QStringLiteral("__logBox"));
        ASSERT_NE(logBox, nullptr);
        logBox->show();
        logText = logBox->findChild<QPlainTextEdit*>();
        ASSERT_NE(logText, nullptr);
        logText->appendPlainText(QStringLiteral("Loading sample"));
        ASSERT_TRUE(runPostedEvents(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(runPostedEvents(3));
        ASSERT_NE(item("recorder"), nullptr);
    }

    // The word "Loading" of a line added to the log box now (its newest,
    // in view), selected by a double click; null when it is not in view.
    QPoint selectWord()
    {
        logText->appendPlainText(QStringLiteral("Loading sample"));
        if (!runPostedEvents(3))
            return QPoint();
        QTextCursor word = logText->document()->find(QStringLiteral("Loading"), logText->document()->characterCount() - 1,
                                                     QTextDocument::FindBackward);
        if (word.isNull())
            return QPoint();
        word.setPosition(word.selectionStart() + 2);
        const QPoint at = logText->viewport()->mapToGlobal(logText->cursorRect(word).center());
        if (!logText->viewport()->rect().contains(logText->viewport()->mapFromGlobal(at)))
            return QPoint();
        if (QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(at.x()),
                                                          QString::number(at.y()), "click", "--repeat", "2",
                                                          "--delay", "80", "1"})
            != 0)
            return QPoint();
        return waitUntil([&] { return logText->textCursor().selectedText() == QLatin1String("Loading"); }) ? at
                                                                                                          : QPoint();
    }

    void TearDown() override
    {
        AnswerWait::setMilliseconds(AnswerWait::defaultMs);
        if (window)
            window->close();
        window.reset();
        cover.reset();
        proxy.reset();
        messages.reset();
    }

    Plugin_GuiItem_Widget* item(const QString& id) const
    {
        ConfigHandler* root = window->getDataMap()->getConfigHandler();
        return root->layout ? root->layout->findChild<Plugin_GuiItem_Widget*>(id) : nullptr;
    }

    // Where the item is taken: the centre of a label, the frame of the
    // logger (none of its controls).
    QPoint grip(const QString& id) const
    {
        Plugin_GuiItem_Widget* found = item(id);
        if (!found)
            return QPoint();
        if (id != QLatin1String("recorder"))
            return found->mapToGlobal(found->rect().center());
        for (int y = found->height() - 1; y > found->height() / 2; --y) {
            const QPoint at = found->mapToGlobal(QPoint(found->width() / 2, y));
            if (QApplication::widgetAt(at) == found->getInputWidget())
                return at;
        }
        return QPoint();
    }

    // Takes in the target's new log lines: a drop or a leave tells the end
    // of a drag released over it, an answer answers a drop.
    void readLog(int index)
    {
        Target& target = targets[index];
        if (!target.process)
            return;
        target.process->said(QString());
        const QStringList& lines = target.process->lines;
        for (; target.read < lines.size(); ++target.read) {
            const QString line = lines.at(target.read);
            trail << QStringLiteral("T%1: %2").arg(index).arg(line);
            const QStringList words = line.split(QLatin1Char(' '));
            if (line == QLatin1String("leave") || words.first() == QLatin1String("drop")) {
                // A drag released over it (a target waiting to tell one is
                // passed over by none), or one that passed over it.
                if (words.first() == QLatin1String("drop") && target.undecided.empty() && !target.left.isEmpty())
                    target.undecided.push_back(target.left);
                target.left.clear();
                const bool released = !target.undecided.empty();
                if (words.first() == QLatin1String("drop")) {
                    ASSERT_TRUE(released) << trail.join('\n').toStdString();
                    const QString dragged = target.undecided.front();
                    target.undecided.pop_front();
                    // "copy:<id>" a move refused as its earlier one waits,
                    // "word" a word of the log box.
                    const bool move = !dragged.contains(QLatin1Char(':')) && dragged != QLatin1String("word");
                    const QString id = dragged.section(QLatin1Char(':'), -1);
                    target.drops << id;
                    Queue& queue = queues[target.windowId];
                    if (move || !queue.unsure) {
                        queue.drops.push_back({id, move});
                        if (queue.drops.size() > 1)
                            queue.mixed = true;
                    }
                    if (target.how == QLatin1String("later") && target.answeredEarly != target.drops.size())
                        target.held.push_back(target.drops.size());
                    else if (target.how != QLatin1String("none") && target.answeredEarly != target.drops.size())
                        target.answering.insert(target.drops.size());
                } else if (released) {
                    target.left = target.undecided.front();
                    target.undecided.pop_front();
                }
            } else if (words.first() == QLatin1String("claimed")) {
                // The program's answer to the claim decides: "yours" and
                // the item leaves, anything else and it stays.
                if (words.value(2) != QLatin1String("yours"))
                    continue;
                const QString id = target.drops.value(words.value(1).toInt() - 1);
                ASSERT_TRUE(ids.contains(id) && id != QLatin1String("recorder") && !taken.contains(id))
                    << id.toStdString() << "\n" << trail.join('\n').toStdString();
                taken.insert(id);
                present.remove(id);
            } else if (words.first() == QLatin1String("finished")) {
                const int number = words.value(1).toInt();
                ASSERT_GE(number, 1);
                target.answering.remove(number);
                if (number == target.drops.size() + 1) {
                    // An early answer, meant for the drop the drag is making
                    // now; it comes before the release, so the program takes
                    // it as an answer to the drops the window had by then.
                    target.early.clear();
                    target.answeredEarly = number;
                    answered(target.windowId, words.value(2));
                    continue;
                }
                answered(target.windowId, words.value(2));
            }
        }
    }

    // The drops an answer from that window may answer, as far as the drag
    // protocol tells: it removes nothing (only a claim does), but paces the
    // steps that wait for a window's answers.
    void answered(const QString& windowId, const QString& answer)
    {
        const auto found = queues.find(windowId);
        if (found == queues.end())
            return;
        Queue& queue = *found;
        const bool move = answer == QLatin1String("accept-move");
        if (queue.unsure) {
            if (move)
                queue.drops.clear();
            return;
        }
        if (queue.drops.empty()) {
            queues.erase(found);
            return;
        }
        if (!queue.mixed) {
            queues.erase(found);
            return;
        }
        ++queue.answers;
        if (move) {
            for (Filed& drop : queue.drops)
                drop.told = true;
        }
        if (queue.answers >= int(queue.drops.size()))
            queues.erase(found);
    }

    // Whether a drag of the item was released over a stopped target,
    // which has still to tell whether the drop came.
    bool undecided(const QString& id) const
    {
        for (const Target& target : targets) {
            if (std::find(target.undecided.begin(), target.undecided.end(), id) != target.undecided.end())
                return true;
        }
        return false;
    }

    // Whether a drag of the item waits to be told by a stopped target.
    // Nothing else holds an item back: a drop that waits for its claim
    // refuses no other move, copy or replace of its item.
    bool waiting(const QString& id, bool = true) const { return undecided(id); }

    // The trail, then where each target stands: for a wait that failed.
    std::string unsettled() const
    {
        QStringList lines = trail;
        for (int index = 0; index < 3; ++index) {
            const Target& target = targets[index];
            QStringList waiting;
            for (const QString& dragged : target.undecided)
                waiting << dragged;
            lines << QStringLiteral("T%1: %2%3, to tell: %4")
                         .arg(index)
                         .arg(!target.process ? QStringLiteral("no program")
                                  : target.process->process.state() == QProcess::NotRunning
                                  ? QStringLiteral("ended with %1").arg(target.process->process.exitCode())
                                  : QStringLiteral("running"))
                         .arg(target.isStopped ? " (stopped)" : "")
                         .arg(waiting.join(QLatin1Char(' ')));
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // Every running target has told the end of each drag released over it.
    bool settled()
    {
        for (int index = 0; index < 3; ++index) {
            readLog(index);
            const Target& target = targets[index];
            if (target.running && !target.isStopped && (!target.undecided.empty() || !target.answering.isEmpty()))
                return false;
        }
        return true;
    }

    // Saves the project and compares its items, and where they are, with
    // the model.
    void checkSaved(const QString& step)
    {
        // The program has taken in what the targets sent: a round trip on
        // its X connection, then what that queued.
        PlatformDragPointer::pointerState();
        ASSERT_TRUE(runPostedEvents(3));
        // Items the model has seen go leave at their answer's turn.
        for (const QString& id : ids) {
            if (!present.contains(id)) {
                ASSERT_TRUE(waitUntil([&] { return !item(id); }))
                    << step.toStdString() << " " << id.toStdString() << "\n" << trail.join('\n').toStdString();
            }
        }
        save->trigger();
        QDomDocument document;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(document.setContent(&file));
        const QDomElement layout = document.documentElement().firstChildElement(QStringLiteral("layout"));
        QStringList expected;
        QStringList shelved;
        for (const QString& id : ids) {
            if (present.contains(id) && !inShelf.contains(id))
                expected << (id == QLatin1String("recorder") ? QStringLiteral("logger ") : QStringLiteral("label "))
                        + id;
            if (present.contains(id) && inShelf.contains(id))
                shelved << QStringLiteral("label ") + id;
        }
        QStringList saved = savedChildren(layout);
        saved.removeAll(QStringLiteral("group shelf"));
        QStringList savedShelf = savedChildren(savedItem(layout, QStringLiteral("shelf")));
        saved.sort();
        expected.sort();
        savedShelf.sort();
        shelved.sort();
        ASSERT_EQ(saved, expected) << step.toStdString() << "\n" << trail.join('\n').toStdString();
        ASSERT_EQ(savedShelf, shelved) << step.toStdString() << "\n" << trail.join('\n').toStdString();
    }

    // The lines so far: each that keeps an item here says that the program
    // it was dropped on took it as a move without claiming it.
    void checkLines(const QString& step)
    {
        const QStringList lines = messages->texts(QtWarningMsg).filter(QStringLiteral("stays in this window"));
        for (const QString& line : lines) {
            ASSERT_TRUE(line.endsWith(unclaimedMove))
                << step.toStdString() << "\n" << line.toStdString() << "\n" << trail.join('\n').toStdString();
        }
    }

    // The item's name in lines.
    static QString nameOf(const QString& id)
    {
        return id == QLatin1String("recorder") ? QStringLiteral("Logger 'Recorder'")
                                               : QStringLiteral("Label '%1'").arg(id.toUpper());
    }

    // Makes the target take in everything sent to it by now, and finish
    // any claim it has begun (a claim needs this program's event loop, so
    // the target must not be stopped or ended in its middle).
    bool quiet(Target& target)
    {
        const int before = target.process->count(QStringLiteral("synced"));
        target.process->process.write("sync\n");
        return waitUntil([&] { return target.process->count(QStringLiteral("synced")) > before; });
    }

    // The tool box's entry of that kind, where it can be grabbed; null
    // when it is out of view.
    QPoint toolEntry(const QString& kind) const
    {
        auto* toolBox = window->findChild<ToolBox*>(QStringLiteral("toolBox"));
        if (!toolBox)
            return QPoint();
        for (QLabel* label : toolBox->findChildren<QLabel*>()) {
            if (!label->text().endsWith(QLatin1Char(' ') + kind) || !label->isVisible())
                continue;
            const QPoint at = label->mapToGlobal(label->rect().center());
            return QApplication::widgetAt(at) == label ? at : QPoint();
        }
        return QPoint();
    }

    bool startTarget(int index)
    {
        Target& target = targets[index];
        target.process = std::make_unique<DropTarget>();
        target.process->screen = xScreen(target.screen);
        target.newProgram();
        target.isStopped = false;
        if (!target.process->start(target.place, target.how))
            return false;
        target.running = true;
        const QString id = target.process->windowId();
        if (!target.windowId.isEmpty())
            trail << QStringLiteral("T%1 back with %2 window id")
                         .arg(index)
                         .arg(id == target.windowId ? "the same" : "a new");
        target.windowId = id;
        return !id.isEmpty();
    }

    void runSeed(quint32 seed, int steps);

    // The screen number for xdotool and the targets' display: none on a
    // display of one screen.
    int xScreen(int screen) const { return twoScreens ? screen : -1; }

    // Qt's screen for a target's screen number: the window's own for the
    // first, the other one for the second.
    QScreen* qtScreen(int screen) const
    {
        QScreen* const own = window->windowHandle() ? window->windowHandle()->screen() : nullptr;
        if (screen == 0)
            return own;
        for (QScreen* other : QGuiApplication::screens()) {
            if (other != own)
                return other;
        }
        return nullptr;
    }

    // Waits until the X server has closed the window of that id.
    static bool windowGone(const QString& id)
    {
        return waitUntil([&] { return !windowExists(id); });
    }

    QTemporaryDir folder;
    QString path;
    bool twoScreens = false;
    std::unique_ptr<QCommandLineParser> parser;
    std::unique_ptr<MainWindow> window;
    QAction* save = nullptr;
    QPlainTextEdit* logText = nullptr;
    // The seed's lines.
    std::unique_ptr<MessageCapture> messages;
    // A window that takes no drops over a target; a desktop's proxy.
    std::unique_ptr<LineProgram> cover;
    std::unique_ptr<LineProgram> proxy;
    QString proxyNames;
    int proxyDrops = 0;
    Target targets[3];
    QHash<QString, Queue> queues;
    QSet<QString> present;
    // Items a claim took.
    QSet<QString> taken;
    QSet<QString> inShelf;
    QStringList ids;
    QStringList trail;
};

void DropProtocol::runSeed(quint32 seed, int steps)
{
    QRandomGenerator random(seed);
    trail << QStringLiteral("seed %1").arg(seed);
    messages = std::make_unique<MessageCapture>();
    taken.clear();
    proxyDrops = 0;
    ids << QStringLiteral("recorder");
    for (int n = 0; n < 10; ++n)
        ids << QStringLiteral("l%1").arg(n);
    present = QSet<QString>(ids.begin(), ids.end());
    auto* enable = item("recorder")->findChild<QCheckBox*>(QStringLiteral("__enable"));
    ASSERT_NE(enable, nullptr);
    enable->click();
    ASSERT_TRUE(enable->isChecked());
    const QRect places[] = {QRect(660, 20, 280, 280), QRect(980, 20, 280, 280), QRect(660, 560, 400, 300)};
    for (int index = 0; index < 3; ++index) {
        targets[index].place = places[index];
        targets[index].screen = twoScreens && index == 2 ? 1 : 0;
        ASSERT_TRUE(startTarget(index));
    }
    const QStringList answers{"accept-move", "accept-copy", "refuse"};
    const QStringList hows{"later", "later", "accept-move", "accept-copy", "refuse", "none"};
    // Moves wait long, unless a step wants a drop overdue.
    const int longWait = 600000;
    const int shortWait = 300;
    AnswerWait::setMilliseconds(longWait);

    for (int step = 0; step < steps; ++step) {
        // Each gesture starts on this window's screen: the pointer goes back
        // there, to the desktop between the window and the targets.
        if (twoScreens) {
            ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--screen", "0", "645", "1010"}), 0);
        }
        const int index = int(random.bounded(3));
        Target& target = targets[index];
        const int kind = int(random.bounded(100));
        QString what;
        if (!target.running) {
            // A dead target comes back at the same place.
            what = QStringLiteral("T%1 comes back").arg(index);
            trail << what;
            ASSERT_TRUE(startTarget(index));
        } else if (kind < 8 && (target.isStopped || target.how != QLatin1String("none"))) {
            what = (target.isStopped ? QStringLiteral("T%1 resumed") : QStringLiteral("T%1 stopped")).arg(index);
            trail << what;
            if (target.isStopped) {
                target.stopped.go();
                target.isStopped = false;
            } else {
                ASSERT_TRUE(quiet(target)) << trail.join('\n').toStdString();
                ASSERT_TRUE(target.stopped.stop(target.process->process.processId()));
                target.isStopped = true;
            }
        } else if (kind < 14 && !target.isStopped) {
            what = QStringLiteral("T%1 dies").arg(index);
            trail << what;
            ASSERT_TRUE(waitUntil([&] { return settled(); })) << unsettled();
            ASSERT_TRUE(quiet(target)) << trail.join('\n').toStdString();
            ASSERT_TRUE(target.process->die());
            target.running = false;
            // Its drops are answered by none: the program forgets them once
            // its window's end has come in, before any answer from a window
            // with its id.
            queues.remove(target.windowId);
            target.process.reset();
            ASSERT_TRUE(windowGone(target.windowId));
            PlatformDragPointer::pointerState();
            ASSERT_TRUE(runPostedEvents(3));
        } else if (kind < 26 && !target.isStopped && !target.held.empty()) {
            const QString answer = answers.at(int(random.bounded(answers.size())));
            what = QStringLiteral("T%1 answers %2").arg(index).arg(answer);
            trail << what;
            const int number = target.held.front();
            target.held.pop_front();
            target.process->answer(answer.toUtf8().constData());
            ASSERT_TRUE(target.process->waitFor(QStringLiteral("finished %1 %2").arg(number).arg(answer)))
                << trail.join('\n').toStdString();
        } else if (kind < 32 && !target.isStopped) {
            const QString how = hows.at(int(random.bounded(hows.size())));
            what = QStringLiteral("T%1 answers %2 from now on").arg(index).arg(how);
            trail << what;
            target.how = how;
            target.process->process.write("how " + how.toUtf8() + '\n');
        } else if (kind < 37 && !target.isStopped) {
            target.positions = !target.positions;
            what = QStringLiteral("T%1 positions %2").arg(index).arg(target.positions ? "on" : "off");
            trail << what;
            target.process->process.write(target.positions ? "positions on\n" : "positions off\n");
        } else if (kind < 40 && !target.isStopped) {
            // Its answers to positions give a rectangle that reaches over
            // another target's middle, asking for further positions inside
            // it or not; or no rectangle again.
            QString command = QStringLiteral("rect off");
            target.rectangle = QRect();
            if (random.bounded(3) != 0) {
                const QPoint middle = targets[(index + 1 + int(random.bounded(2))) % 3].place.center();
                target.rectangle = target.place.united(QRect(middle - QPoint(30, 30), QSize(61, 61)));
                target.still = random.bounded(2) == 0;
                command = QStringLiteral("rect %1 %2 %3 %4 %5")
                              .arg(target.rectangle.x())
                              .arg(target.rectangle.y())
                              .arg(target.rectangle.width())
                              .arg(target.rectangle.height())
                              .arg(target.still ? "still" : "send");
            }
            what = QStringLiteral("T%1 %2").arg(index).arg(command);
            trail << what;
            const int before = target.process->count(command);
            target.process->process.write(command.toUtf8() + '\n');
            ASSERT_TRUE(waitUntil([&] { return target.process->count(command) > before; }))
                << trail.join('\n').toStdString();
        } else if (kind < 42 && !target.isStopped) {
            // A finish message that answers no drop: a stray one, or the
            // last answer sent once more, while none of this program's
            // drops waits there (an answer then can not be told from the
            // answer to that drop). It counts for nothing.
            if (queues.contains(target.windowId) || !target.held.empty() || !target.undecided.empty()
                || !target.early.isEmpty())
                continue;
            const bool again = random.bounded(2) == 0;
            const QString answer = answers.at(int(random.bounded(answers.size())));
            const QString command = again ? QStringLiteral("again") : QStringLiteral("stray ") + answer;
            what = QStringLiteral("T%1 sends %2").arg(index).arg(again ? "its last answer again" : "a stray " + answer);
            trail << what;
            const int before = target.process->lines.size();
            target.process->process.write(command.toUtf8() + '\n');
            ASSERT_TRUE(waitUntil([&] {
                target.process->said(QString());
                return target.process->lines.size() > before;
            })) << trail.join('\n').toStdString();
        } else if (kind >= 94 && target.positions && !target.isStopped) {
            // A word of the log box dragged out: a drag that no item drag
            // runs. The window it was released over is unsure from then on.
            what = QStringLiteral("word dragged to T%1").arg(index);
            trail << what;
            ASSERT_TRUE(waitUntil([&] { return settled(); })) << unsettled();
            const QPoint word = selectWord();
            ASSERT_FALSE(word.isNull()) << trail.join('\n').toStdString();
            const QPoint to = target.place.center();
            target.undecided.push_back(QStringLiteral("word"));
            const int answeredBefore = target.process->answersAround(to, target.answersOnce());
            const int on = xScreen(target.screen);
            ASSERT_TRUE(pointerGestureReleasedWhen({word, word + QPoint(0, -30), QPoint(500, word.y() - 30),
                                                    QPoint(645, 430), QPoint(to.x(), 430), to},
                                                   1,
                                                   [&] {
                                                       return target.process->answersAround(to, target.answersOnce())
                                                           > answeredBefore;
                                                   },
                                                   QString(), GestureKey::afterPress, false, 3, QStringList(), true,
                                                   {{-1, -1, -1, -1, on, on}, 1, dragRuns}))
                << trail.join('\n').toStdString();
            Queue& queue = queues[target.windowId];
            queue.unsure = true;
            queue.drops.erase(std::remove_if(queue.drops.begin(), queue.drops.end(),
                                             [](const Filed& drop) { return !drop.move || drop.told; }),
                              queue.drops.end());
            ASSERT_TRUE(logText->toPlainText().contains(QLatin1String("Loading sample")));
        } else if (kind < 45) {
            // A move inside this window, into the group.
            QStringList candidates;
            for (const QString& id : ids) {
                if (present.contains(id) && !inShelf.contains(id) && id != QLatin1String("recorder") && !undecided(id))
                    candidates << id;
            }
            if (candidates.isEmpty())
                continue;
            const QString id = candidates.at(int(random.bounded(candidates.size())));
            what = QStringLiteral("%1 moved into the group").arg(id);
            trail << what;
            Plugin_GuiItem_Widget* shelf = item(QStringLiteral("shelf"));
            const QPoint to = shelf->mapToGlobal(QPoint(shelf->width() / 2, shelf->height() - 8));
            ASSERT_TRUE(pointerGesture({grip(id), to}, 1, QString(), GestureKey::afterPress, false, 3));
            if (!waiting(id, false)) {
                // Still that item: a late sure "move" takes it from there.
                inShelf.insert(id);
                ASSERT_TRUE(waitUntil([&] { return item(id) && item(id)->getParentGuiElement() == shelf; }))
                    << trail.join('\n').toStdString();
            }
        } else if (kind < 50) {
            QStringList candidates;
            for (const QString& id : ids) {
                if (present.contains(id) && !waiting(id))
                    candidates << id;
            }
            if (candidates.isEmpty())
                continue;
            const QString id = candidates.at(int(random.bounded(candidates.size())));
            // A desktop's proxy takes the drop, and answers at once: a
            // move; with none (or one that is gone) nothing takes it.
            const bool proxied = proxy && proxyNames != QLatin1String("gone");
            what = QStringLiteral("%1 released over the desktop%2").arg(id).arg(proxied ? " (proxied)" : "");
            trail << what;
            const QPoint from = grip(id);
            // Held in the window until the drag runs: a drag that a loaded
            // machine starts late, the pointer moving on meanwhile, can
            // leave the program unsure where it started.
            const std::vector<QPoint> path{from, from + QPoint(40, 0), QPoint(500, from.y()), QPoint(645, 430),
                                           QPoint(1150, 430)};
            const GestureWay startFirst{{}, 1, dragRuns};
            if (proxied) {
                const QString last = QStringLiteral("status 1151 431");
                const int earlier = proxy->count(last);
                ASSERT_TRUE(pointerGestureReleasedWhen(path, 1, [&] { return proxy->count(last) > earlier; },
                                                       QString(), GestureKey::afterPress, false, 3, QStringList(),
                                                       true, startFirst))
                    << trail.join('\n').toStdString();
                // Taken as a move without a claim: the item stays.
                ASSERT_TRUE(proxy->waitFor(QStringLiteral("drop %1").arg(++proxyDrops)))
                    << trail.join('\n').toStdString();
            } else {
                ASSERT_TRUE(pointerGestureReleasedWhen(path, 1, nullptr, QString(), GestureKey::afterPress, false, 3,
                                                       QStringList(), true, startFirst));
            }
        } else if (kind < 54) {
            // A window that takes no drops (a tooltip, a notification)
            // over the middle of a target, or taken away.
            if (cover) {
                what = QStringLiteral("cover taken away");
                trail << what;
                cover.reset();
            } else {
#if defined(KAVRIO_XDND_COVER)
                what = QStringLiteral("cover over T%1").arg(index);
                trail << what;
                const QPoint corner = target.place.center() - QPoint(50, 50);
                cover = std::make_unique<LineProgram>();
                cover->onScreen(xScreen(target.screen));
                ASSERT_TRUE(cover->start(QStringLiteral(KAVRIO_XDND_COVER),
                                         {"cover", QString::number(corner.x()), QString::number(corner.y()), "100",
                                          "100"}));
#endif
            }
        } else if (kind < 58) {
            // A desktop that takes drops through a proxy its root window
            // names (answering in the root window's name or its own), or
            // names one that is gone; or that ends.
            if (proxy) {
                what = QStringLiteral("desktop proxy ends");
                trail << what;
                proxy.reset();
            } else {
#if defined(KAVRIO_XDND_COVER)
                proxyNames = QStringList{"root", "self", "gone"}.at(int(random.bounded(3)));
                what = QStringLiteral("desktop proxy %1").arg(proxyNames);
                trail << what;
                proxyDrops = 0;
                proxy = std::make_unique<LineProgram>();
                ASSERT_TRUE(proxy->start(QStringLiteral(KAVRIO_XDND_COVER), {"proxy", proxyNames}));
#endif
            }
        } else if (kind < 62) {
            // The tool box's label dropped with the right button on a
            // label: a label of its name and title takes its place (the
            // saved project is the same), and a claim of a drag of the one
            // replaced is refused from then on.
            QStringList candidates;
            for (const QString& id : ids) {
                if (present.contains(id) && id != QLatin1String("recorder") && !undecided(id))
                    candidates << id;
            }
            const QPoint entry = toolEntry(QStringLiteral("Label"));
            if (candidates.isEmpty() || entry.isNull())
                continue;
            const QString id = candidates.at(int(random.bounded(candidates.size())));
            const bool refused = waiting(id);
            what = QStringLiteral("%1 replaced%2").arg(id).arg(refused ? " (its answer waits)" : "");
            trail << what;
            QPointer<Plugin_GuiItem_Widget> before = item(id);
            ASSERT_TRUE(pointerGesture({entry, grip(id)}, 3, QString(), GestureKey::afterPress, false, 3));
            if (refused) {
                ASSERT_TRUE(runPostedEvents(3));
                ASSERT_EQ(item(id), before.data()) << trail.join('\n').toStdString();
            } else {
                ASSERT_TRUE(waitUntil([&] { return !before && item(id); })) << trail.join('\n').toStdString();
            }
        } else {
            // A drag out: released over this target, maybe after passing
            // over another one, with an answer early, or a wait cut short.
            // A drop that is never answered must go overdue before the
            // target answers another: straight onto a target that answers
            // positions, with a short wait.
            const bool silent = target.how == QLatin1String("none");
            if (silent && (!target.positions || target.isStopped))
                continue;
            // A stopped target takes in the drags released over it only
            // once it goes on, and answers each drop before it reads the
            // next: the program has filed all of them by then, and counts
            // its answers; this model pairs each answer with the drops its
            // log told so far. One drag at a time waits there.
            if (target.isStopped && !target.undecided.empty())
                continue;
            QStringList candidates;
            for (const QString& id : ids) {
                if (present.contains(id) && !undecided(id))
                    candidates << id;
            }
            if (candidates.isEmpty())
                continue;
            const QString id = candidates.at(int(random.bounded(candidates.size())));
            // Its move waits for an answer: this move is refused, its drop
            // moves nothing.
            const bool second = waiting(id);
            int via = random.bounded(3) == 0 ? int(random.bounded(3)) : -1;
            if (silent || via == index || (via >= 0 && (!targets[via].running || targets[via].isStopped
                                              || !targets[via].positions)))
                via = -1;
            // Over a target whose rectangle holds the release point, where
            // there is one.
            if (via < 0 && !silent) {
                for (int other = 0; other < 3; ++other) {
                    const Target& candidate = targets[other];
                    if (other != index && candidate.running && !candidate.isStopped && candidate.positions
                        && candidate.answersOnce() && candidate.rectangle.contains(target.place.center()))
                        via = other;
                }
            }
            // A target passed over whose rectangle holds the release point
            // and asks for no further positions there keeps the drop: Qt
            // searches no more inside it. (Not one that never answers.)
            bool keptByVia = via >= 0 && targets[via].still && targets[via].rectangle.contains(target.place.center());
            if (keptByVia && targets[via].how == QLatin1String("none")) {
                via = -1;
                keptByVia = false;
            }
            Target& receiver = keptByVia ? targets[via] : target;
            const bool sure = target.positions && !target.isStopped;
            // A drop that must go overdue: the target answers it by none
            // of its own, or later.
            const bool overdue = sure && via < 0 && !second
                && (target.how == QLatin1String("none")
                    || (target.how == QLatin1String("later") && random.bounded(3) == 0));
            const bool early = sure && via < 0 && !overdue && target.how == QLatin1String("later")
                && random.bounded(4) == 0;
            QString earlyAnswer;
            if (early) {
                earlyAnswer = answers.at(int(random.bounded(answers.size())));
                target.early = earlyAnswer;
                target.process->process.write("early " + earlyAnswer.toUtf8() + '\n');
            }
            // The target dies once it has answered the drag's last
            // position, and a new one comes at its place before the
            // release: the drop is the new window's.
            const bool comeback = sure && via < 0 && !overdue && !early
                && !(target.still && !target.rectangle.isEmpty()) && random.bounded(6) == 0;
            const QString comebackHow =
                comeback ? QStringList{"later", "accept-move", "accept-copy", "refuse"}.at(int(random.bounded(4)))
                         : QString();
            what = QStringLiteral("%1%7 dragged to T%2%3%4%5%6%8")
                       .arg(id)
                       .arg(index)
                       .arg(via >= 0 ? QStringLiteral(" over T%1").arg(via) : QString())
                       .arg(overdue ? " overdue" : "")
                       .arg(early ? " early " + earlyAnswer : QString())
                       .arg(sure ? "" : " (not answering)")
                       .arg(second ? " (its answer waits)" : "")
                       .arg(comeback ? ", which dies and comes back answering " + comebackHow + " before the release"
                                     : QString())
                + (keptByVia ? QStringLiteral(", kept by T%1's rectangle").arg(via) : QString());
            trail << what;
            ASSERT_TRUE(waitUntil([&] { return settled(); })) << unsettled();
            AnswerWait::setMilliseconds(overdue ? shortWait : longWait);
            const int linesBefore = messages->texts(QtWarningMsg).filter(nameOf(id) + unclaimedMove).size();
            const QPoint from = grip(id);
            ASSERT_FALSE(from.isNull());
            const QPoint to = target.place.center();
            // Held in the window until the drag runs, through the band free
            // of targets, then straight onto the one passed over or the one
            // released over.
            DropTarget* passed = via >= 0 ? targets[via].process.get() : nullptr;
            const QPoint over = via >= 0 ? targets[via].place.center() : to;
            const std::vector<QPoint> path{from, from + QPoint(40, 0), QPoint(500, from.y()), QPoint(645, 430),
                                           QPoint(over.x(), 430), over};
            const int overScreen = xScreen(via >= 0 ? targets[via].screen : target.screen);
            // From the one passed over to the one released over, maybe on
            // another screen.
            QStringList onwards{"mousemove"};
            if (xScreen(target.screen) >= 0)
                onwards << "--screen" << QString::number(target.screen);
            onwards << QString::number(to.x()) << QString::number(to.y());
            const QString dragged = second ? QStringLiteral("copy:") + id : id;
            receiver.undecided.push_back(dragged);
            const bool passedOnce = via >= 0 && targets[via].answersOnce();
            const int passedBefore = passed ? passed->answersAround(over, passedOnce) : 0;
            const int targetBefore = target.process->answersAround(to, target.answersOnce());
            std::unique_ptr<WindowBackDuringDrag> back;
            if (comeback) {
                back = std::make_unique<WindowBackDuringDrag>(target.process, to + QPoint(1, 1), comebackHow, [&] {
                    // The last of its log; its drops are answered by none,
                    // and its window's end comes in before the drop.
                    readLog(index);
                    queues.remove(target.windowId);
                });
            }
            ASSERT_TRUE(pointerGestureReleasedWhen(
                path, 1,
                [&] {
                    if (back)
                        return (*back)();
                    if (passed) {
                        if (passed->answersAround(over, passedOnce) <= passedBefore)
                            return false;
                        if (QProcess::execute(QStringLiteral("xdotool"), onwards) != 0)
                            return false;
                        // Released once the drag has taken in a crossing
                        // to the other screen.
                        QScreen* const onto = qtScreen(target.screen);
                        return onto == qtScreen(targets[via].screen)
                            || QTest::qWaitFor([&] { return dragScreen() == onto; }, waitLimitMs);
                    }
                    // A target that answers nothing: once this program's
                    // drag runs, so that the drag has reached the target
                    // however late a loaded machine started it.
                    if (!sure)
                        return dragRuns();
                    return target.process->answersAround(to, target.answersOnce()) > targetBefore;
                },
                QString(), GestureKey::afterPress, false, 3, QStringList(), true,
                {{-1, -1, -1, -1, overScreen, overScreen}, 1, dragRuns}))
                << trail.join('\n').toStdString() << (back ? " at stage " + std::to_string(back->stage) : "");
            AnswerWait::setMilliseconds(longWait);
            if (back) {
                // A new program in the target's place: its log from the
                // start, with this drag to tell. The old window's end came
                // in before the release, which is when the program asks
                // whether an earlier move of the item waits: one that waited
                // there waits no more, and this drop is the item's move.
                const bool movesAfterAll = second && !waiting(id);
                target.newProgram();
                target.undecided = {movesAfterAll ? id : dragged};
                target.how = comebackHow;
                const QString windowId = target.process->windowId();
                trail << QStringLiteral("T%1 back with %2 window id during the drag%3")
                             .arg(index)
                             .arg(windowId == target.windowId ? "the same" : "a new")
                             .arg(movesAfterAll ? QStringLiteral(", where %1's earlier move waited: this one moves it")
                                                      .arg(id)
                                                : QString());
                target.windowId = windowId;
            }
            ASSERT_TRUE(waitUntil([&] { return settled(); })) << unsettled();
            if (overdue && !target.drops.isEmpty() && target.drops.last() == id) {
                // The wait runs out, unclaimed: the line says so, and the
                // drop is overdue from then on (a claim then is refused).
                ASSERT_TRUE(waitUntil([&] {
                    return messages->texts(QtWarningMsg).filter(nameOf(id) + unclaimedMove).size() > linesBefore;
                })) << trail.join('\n').toStdString() << "\n" << messages->texts().join('\n').toStdString();
                if (queues.contains(target.windowId) && !queues[target.windowId].drops.empty()
                    && queues[target.windowId].drops.back().item == id)
                    queues[target.windowId].drops.back().overdue = true;
                // A target that holds it lets it go now and then.
                if (target.held.size() == 1 && target.held.back() == target.drops.size() && random.bounded(2) == 0) {
                    trail << QStringLiteral("T%1 lets it go").arg(index);
                    target.held.pop_back();
                    target.process->process.write("answer none\n");
                }
            }
        }
        if (what.isEmpty())
            continue;
        ASSERT_TRUE(waitUntil([&] { return settled(); })) << unsettled();
        checkSaved(QStringLiteral("step %1: %2").arg(step).arg(what));
        if (HasFatalFailure())
            return;
        checkLines(QStringLiteral("step %1: %2").arg(step).arg(what));
        if (HasFatalFailure())
            return;
    }
    // Everything resumes and answers what it holds: the model still holds.
    for (int index = 0; index < 3; ++index) {
        Target& target = targets[index];
        if (!target.running)
            continue;
        if (target.isStopped) {
            target.stopped.go();
            target.isStopped = false;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return settled(); })) << unsettled();
    for (int index = 0; index < 3; ++index) {
        Target& target = targets[index];
        while (target.running && !target.held.empty()) {
            const int number = target.held.front();
            target.held.pop_front();
            target.process->answer("accept-move");
            ASSERT_TRUE(target.process->waitFor(QStringLiteral("finished %1 accept-move").arg(number)))
                << trail.join('\n').toStdString();
            ASSERT_TRUE(waitUntil([&] { return settled(); })) << unsettled();
        }
    }
    checkSaved(QStringLiteral("at the end"));
    if (HasFatalFailure())
        return;
    checkLines(QStringLiteral("at the end"));
    // The way the seed went, for a long run's record.
    if (qEnvironmentVariableIsSet("KAVRIO_PROTOCOL_TRAIL"))
        std::fprintf(stderr, "%s\n", qUtf8Printable(trail.join(QLatin1Char('\n'))));
}

TEST_F(DropProtocol, RandomOrdersOfDropsAndAnswers)
{
    const int first = environmentNumber("KAVRIO_PROTOCOL_SEED", 1);
    const int seeds = environmentNumber("KAVRIO_PROTOCOL_SEEDS", 2);
    const int steps = environmentNumber("KAVRIO_PROTOCOL_STEPS", 14);
    for (int seed = first; seed < first + seeds; ++seed) {
        SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
        runSeed(quint32(seed), steps);
        if (HasFatalFailure())
            return;
        if (seed + 1 < first + seeds) {
            // Each seed on a fresh window and fresh targets.
            TearDown();
            for (Target& target : targets) {
                target.stopped.go();
                target.process.reset();
                target = Target();
            }
            queues.clear();
            inShelf.clear();
            ids.clear();
            trail.clear();
            SetUp();
        }
    }
}


namespace {

// An item as another program's drag carries it: its text, then the offset.
QString writeItemPayload(const QTemporaryDir& folder, const QString& name, const QString& text)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << text << QPoint();
    const QString path = folder.filePath(name);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Presses the left button on the source's window, which gives it the
// pointer as a drag's source holds it, and moves the pointer to `to`.
bool pressOnAndMoveTo(const DragSource& source, QPoint to)
{
    const QPoint press = source.place.center();
    return xdotool({"mousemove", QString::number(press.x()), QString::number(press.y()), "mousedown", "1"})
           && xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())});
}

} // namespace

// Another program offers a group of 70000 labels whose attribute has a
// prefix no namespace declares (the DOM takes it; a reader with namespaces
// stops there): read once for the drag, it breaks the element bound,
// shows refused over the other program's group, and the release there says
// so in one line. Nothing is added, and the program answers at once.
TEST_F(TwoWindows, LargeNamespacedItemOfAnotherProgramIsRefusedAtTheRelease)
{
    if (!DragSource::available())
        GTEST_SKIP() << "the drag source program is built only with Qt's X11 platform";
    const QString text = QStringLiteral("<group id=\"flood\" title=\"Flood\" p:x=\"1\">")
                         + QStringLiteral("<label title=\"L\"/>").repeated(70000) + QStringLiteral("</group>");
    const QString payload = writeItemPayload(folder, QStringLiteral("flood.payload"), text);
    ASSERT_FALSE(payload.isEmpty());
    DragSource source;
    ASSERT_TRUE(source.start(QPoint(300, 940), QStringLiteral("application/kavrio-instance"), payload));
    const QPoint to = other.where(QStringLiteral("bay"));
    ASSERT_FALSE(to.isNull()) << other.log().toStdString();

    ASSERT_TRUE(pressOnAndMoveTo(source, to));
    const std::unique_ptr<void, std::function<void(void*)>> letGo(&source, [](void*) { xdotool({"mouseup", "1"}); });
    other.newDrag();
    source.tell(QStringLiteral("enter %1 %2").arg(to.x()).arg(to.y()));
    ASSERT_TRUE(source.waitFor(QStringLiteral("status 0"), 1, &other.process)) << other.log().toStdString();
    for (int step = 1; step <= 3; ++step) {
        source.tell(QStringLiteral("position %1 %2").arg(to.x() + step).arg(to.y() + step));
        ASSERT_TRUE(source.waitFor(QStringLiteral("status 0"), 1 + step, &other.process))
            << other.log().toStdString();
    }
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    source.tell(QStringLiteral("leave"));
    ASSERT_TRUE(waitUntil([&] { return other.dragLeft(); })) << other.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return other.errors().contains(QStringLiteral("Drop refused")); }))
        << other.log().toStdString();
    ASSERT_FALSE(other.where(QStringLiteral("landing")).isNull()) << other.log().toStdString();
    EXPECT_EQ(other.errors().split(QLatin1Char('\n')).filter(QStringLiteral("Drop refused")),
              QStringList(QStringLiteral(
                  ">>> WARNING  : Drop refused: the dragged item holds more than 65536 elements")))
        << other.log().toStdString();
    EXPECT_EQ(source.lines.filter(QStringLiteral("sent ")).size(), 1);
    EXPECT_EQ(source.count(QStringLiteral("finished")), 0);

    saveBoth();
    QDomDocument second;
    const QDomElement layout = readLayout(secondPath, second);
    ASSERT_FALSE(savedItem(layout, QStringLiteral("landing")).isNull());
    EXPECT_TRUE(savedItem(layout, QStringLiteral("flood")).isNull());
    EXPECT_EQ(second.elementsByTagName(QStringLiteral("label")).count(), 1);
}

// A source that ends in the middle of its drag, without leaving, and the
// next program's drag over the same group: Qt tells the window of no new
// drag then, yet the drop adds what the second drag carries, read from its
// own source, and nothing of the first.
TEST_F(TwoWindows, DragAfterASourceEndedWithoutLeavingDropsItsOwnItem)
{
    if (!DragSource::available())
        GTEST_SKIP() << "the drag source program is built only with Qt's X11 platform";
    const QString gone = writeItemPayload(folder, QStringLiteral("gone.payload"),
                                          QStringLiteral("<label id=\"fromGone\" title=\"Gone\"/>"));
    const QString live = writeItemPayload(folder, QStringLiteral("live.payload"),
                                          QStringLiteral("<label id=\"fromLive\" title=\"Live\"/>"));
    ASSERT_FALSE(gone.isEmpty());
    ASSERT_FALSE(live.isEmpty());
    const QPoint to = other.where(QStringLiteral("bay"));
    ASSERT_FALSE(to.isNull()) << other.log().toStdString();
    const std::unique_ptr<void, std::function<void(void*)>> letGo(&other, [](void*) { xdotool({"mouseup", "1"}); });

    {
        DragSource first;
        ASSERT_TRUE(first.start(QPoint(300, 940), QStringLiteral("application/kavrio-instance"), gone));
        ASSERT_TRUE(pressOnAndMoveTo(first, to));
        other.newDrag();
        first.tell(QStringLiteral("enter %1 %2").arg(to.x()).arg(to.y()));
        ASSERT_TRUE(first.waitFor(QStringLiteral("status 1"), 1, &other.process)) << other.log().toStdString();
        // Ends with no leave.
        first.tell(QStringLiteral("quit"));
        ASSERT_TRUE(first.process.waitForFinished(waitLimitMs));
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
    }

    DragSource second;
    ASSERT_TRUE(second.start(QPoint(360, 940), QStringLiteral("application/kavrio-instance"), live));
    ASSERT_TRUE(pressOnAndMoveTo(second, to + QPoint(2, 2)));
    second.tell(QStringLiteral("enter %1 %2").arg(to.x() + 2).arg(to.y() + 2));
    ASSERT_TRUE(second.waitFor(QStringLiteral("status 1"), 1, &other.process)) << other.log().toStdString();
    second.tell(QStringLiteral("drop"));
    ASSERT_TRUE(second.waitFor(QStringLiteral("finished"), 1, &other.process)) << other.log().toStdString();
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    // Its item was read from it, once.
    EXPECT_EQ(second.lines.filter(QStringLiteral("sent ")).size(), 1);

    saveBoth();
    QDomDocument saved;
    const QDomElement layout = readLayout(secondPath, saved);
    EXPECT_FALSE(savedItem(layout, QStringLiteral("fromLive")).isNull()) << other.log().toStdString();
    EXPECT_TRUE(savedItem(layout, QStringLiteral("fromGone")).isNull()) << other.log().toStdString();
    EXPECT_FALSE(other.errors().contains(QStringLiteral("CRITICAL"))) << other.log().toStdString();
}

// Another program's signal row of a signal the other program's project
// does not have, held over that program's panel: refused at every step, it
// is fetched from its source once per drag, not at each step.
TEST_F(TwoWindows, ForeignSignalRowRefusedAtEveryStepIsFetchedOncePerDrag)
{
    if (!DragSource::available())
        GTEST_SKIP() << "the drag source program is built only with Qt's X11 platform";
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << QStringLiteral("torque") << false << false;
    const QString payload = folder.filePath(QStringLiteral("row.payload"));
    QFile file(payload);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    DragSource source;
    ASSERT_TRUE(source.start(QPoint(300, 940), QStringLiteral("application/kavrio-signal"), payload));
    const QPoint to = other.where(QStringLiteral("landing"));
    ASSERT_FALSE(to.isNull()) << other.log().toStdString();
    ASSERT_TRUE(pressOnAndMoveTo(source, to));
    const std::unique_ptr<void, std::function<void(void*)>> letGo(&source, [](void*) { xdotool({"mouseup", "1"}); });
    for (int drag = 1; drag <= 2; ++drag) {
        SCOPED_TRACE(drag);
        other.newDrag();
        source.tell(QStringLiteral("enter %1 %2").arg(to.x()).arg(to.y()));
        ASSERT_TRUE(source.waitFor(QStringLiteral("status 0"), 6 * (drag - 1) + 1, &other.process))
            << other.log().toStdString();
        for (int step = 1; step <= 5; ++step) {
            source.tell(QStringLiteral("position %1 %2").arg(to.x() + step).arg(to.y() + step));
            ASSERT_TRUE(source.waitFor(QStringLiteral("status 0"), 6 * (drag - 1) + step + 1, &other.process))
                << other.log().toStdString();
        }
        // Moved away with the button held.
        source.tell(QStringLiteral("leave"));
        ASSERT_TRUE(waitUntil([&] { return other.dragLeft(); })) << other.log().toStdString();
        EXPECT_EQ(source.count(QStringLiteral("sent %1").arg(bytes.size())), drag);
    }
    EXPECT_FALSE(other.errors().contains(QStringLiteral("CRITICAL"))) << other.log().toStdString();
}
