// Real drags in a workbench on a virtual X display: xdotool presses, moves
// and releases the pointer as a user would, so that each drag runs in Qt's
// own drag loop and ends with a drop (offscreen, a drag ends at once). The
// program runs under xvfb-run with the X11 platform; started another way it
// skips.
//
// The picture docs/images/tool-box.png comes from the first test, run with
// KAVRIO_GRAB=tool-box.png under xvfb-run -a -s "-screen 0 1280x1024x24" and
// QT_QPA_PLATFORM=xcb.
#include "DropRecorder.h"
#include "WaitLimits.h"
#include "OscilloscopeReplies.h"
#include "PointerGesture.h"
#include "ScriptProject.h"
#include "SignalFixtures.h"

#include "ToolBox.h"

#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Top to bottom: two containers tall enough to drop on, a label in the
// first; a graph with a channel and an empty graph.
const QByteArray panelProject = R"(
  <signals><var name="speed" type="uint16"/></signals>
  <layout>
    <testContainer id="left" style-sheet="#left { min-height: 70px; border: 1px solid #a0a8b0; }">
      <label id="first" title="First"/>
    </testContainer>
    <testContainer id="right" style-sheet="#right { min-height: 70px; border: 1px solid #a0a8b0; }"/>
    <graph id="trend" title="Trend"><channel id="speedLine" title="Speed" data-in="speed"/></graph>
    <graph id="other" title="Other"/>
  </layout>
  <config/>)";

const QByteArray otherProject = R"(<signals/><layout><testContainer id="elsewhere"/></layout><config/>)";

// Calls back on each drag-enter and drag-move event before the widget takes
// it: a drag runs then, in its own event loop.
class DragMoveRecorder : public QObject
{
public:
    explicit DragMoveRecorder(std::function<void()> onMove)
        : onMove(std::move(onMove))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
            onMove();
        return false;
    }

private:
    std::function<void()> onMove;
};

class RealDrags : public ScriptProject
{
public:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "real drags need the X11 platform (xvfb-run with QT_QPA_PLATFORM=xcb)";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "xdotool is missing: scripts/install-deps.sh installs it";
        // Of the test kinds only the container, which the projects use.
        qputenv("PGUIITEM_TEST_KINDS", "testContainer");
        ScriptProject::SetUp();
        window.move(0, 0);
        window.resize(1000, 760);
    }

    void TearDown() override
    {
        ScriptProject::TearDown();
        qunsetenv("PGUIITEM_TEST_KINDS");
    }

    // Opens the project and shows the window in edit mode with the tool box.
    void openInEditMode(const QByteArray& sections)
    {
        ASSERT_TRUE(open(sections)) << messages.texts().join('\n').toStdString();
        map->setEditMode(true);
        toolBox()->show();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));
        // The docks and the panel settle in a few passes.
        ASSERT_TRUE(runPastTimer(200));
    }

    // Runs the event loop until the condition holds. The drop, and what it
    // asks for (a removal, a load), are handled in the passes after the
    // pointer let go, which a loaded machine may be long in getting to.
    static bool eventually(const std::function<bool()>& condition) { return waitUntil(condition); }
    // Runs the event loop past what a drop that has landed still had under
    // way, for checks that it left something alone.
    static bool settled() { return runPastTimer(200); }

    ToolBox* toolBox() const { return window.findChild<ToolBox*>(QStringLiteral("toolBox")); }

    // The palette entry of the kind that goes by that name.
    QLabel* entry(const QString& displayName) const
    {
        for (QLabel* label : toolBox()->findChildren<QLabel*>()) {
            if (label->text().endsWith(QLatin1Char(' ') + displayName))
                return label;
        }
        return nullptr;
    }

    QStringList childKinds(const char* id) const
    {
        QStringList kinds;
        if (Plugin_GuiItem_Widget* parent = item(id)) {
            for (Plugin_GuiItem_Widget* child : parent->getChildItems())
                kinds << child->getObjectType();
        }
        return kinds;
    }

    static QPoint centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    // Asks by a script for other.Kavrio from inside the loop of the drag
    // that `source` runs, at its first move; `asked` tells that it did.
    std::unique_ptr<DragMoveRecorder> askWhileDragging(QObject* source, bool& asked)
    {
        const QPointer<QObject> dragSource = source;
        return std::make_unique<DragMoveRecorder>([this, dragSource, &asked] {
            if (!asked && dragSource && dragSource->findChild<QDrag*>()) {
                asked = true;
                root()->executeScript("{openProject:" + path("other.Kavrio") + "}");
            }
        });
    }

    // A drag from `from` to `to` (global coordinates) with the left button
    // or another, with Ctrl held when `ctrl`.
    static bool drag(QPoint from, QPoint to, bool ctrl = false, int button = 1)
    {
        return pointerGesture(from, to, button, ctrl ? QStringLiteral("ctrl") : QString());
    }
};

// The kind dragged from the palette becomes a new item where it is dropped.
TEST_F(RealDrags, PaletteEntryOntoThePanelAddsAnItem)
{
    Watchdog watchdog("palette drag");
    openInEditMode(panelProject);
    QLabel* label = entry(QStringLiteral("Line Edit"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(item("right"), nullptr);
    ASSERT_TRUE(drag(centre(label), centre(item("right"))));
    EXPECT_TRUE(eventually([&] { return !childKinds("right").isEmpty(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(childKinds("right"), QStringList{"lineEdit"});
    EXPECT_EQ(childKinds("left"), QStringList{"label"});
    if (qEnvironmentVariableIsSet("KAVRIO_GRAB"))
        window.grab().scaled(window.size() * 3 / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .save(qEnvironmentVariable("KAVRIO_GRAB"));
}

// The tool box takes a panel item as a move: the item deletes itself.
TEST_F(RealDrags, PanelItemOntoTheToolBoxRemovesIt)
{
    Watchdog watchdog("item drag");
    openInEditMode(panelProject);
    QPointer<Plugin_GuiItem_Widget> first = item("first");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(drag(centre(first), centre(toolBox())));
    EXPECT_TRUE(eventually([&] { return first.isNull(); }));
    EXPECT_EQ(childKinds("left"), QStringList());
}

// Dragged with the right button, the item goes too; its widget is deleted
// only after Qt has done with the release (it sends the pressed widget a
// context-menu event after the drag).
TEST_F(RealDrags, PanelItemDraggedWithTheRightButtonOntoTheToolBoxGoes)
{
    Watchdog watchdog("right-button item drag");
    openInEditMode(panelProject);
    QPointer<Plugin_GuiItem_Widget> first = item("first");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(drag(centre(first), centre(toolBox()), false, 3));
    EXPECT_TRUE(eventually([&] { return first.isNull(); }));
    EXPECT_EQ(childKinds("left"), QStringList());
}

// A plain drag moves an item; with Ctrl it copies and the item stays.
TEST_F(RealDrags, CtrlDragCopiesAnItem)
{
    Watchdog watchdog("item drags");
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "ctrl" : "plain");
        openInEditMode(panelProject);
        QPointer<Plugin_GuiItem_Widget> first = item("first");
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(drag(centre(first), centre(item("right")), ctrl));
        EXPECT_TRUE(eventually([&] { return !childKinds("right").isEmpty() && (ctrl || first.isNull()); }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(first.isNull(), !ctrl);
        EXPECT_EQ(childKinds("left"), ctrl ? QStringList{"label"} : QStringList());
        EXPECT_EQ(childKinds("right"), QStringList{"label"});
    }
}

// A channel is taken by its legend box in the graph and goes to the graph
// where it is dropped.
TEST_F(RealDrags, ChannelDraggedOutOfItsGraph)
{
    Watchdog watchdog("channel drag");
    openInEditMode(panelProject);
    Plugin_GuiItem_Widget* trend = item("trend");
    Plugin_GuiItem_Widget* speedLine = item("speedLine");
    ASSERT_NE(trend, nullptr);
    ASSERT_NE(speedLine, nullptr);
    // Where the graph answers the channel: its legend box.
    QPoint legend(-1, -1);
    for (int y = 0; y < trend->height() && legend.x() < 0; y += 2) {
        for (int x = 0; x < trend->width(); x += 2) {
            if (trend->childWidgetAt(QPoint(x, y)) == speedLine) {
                legend = QPoint(x + 3, y + 3);
                break;
            }
        }
    }
    ASSERT_GE(legend.x(), 0) << "no legend box of the channel";
    ASSERT_EQ(trend->childWidgetAt(legend), speedLine);
    ASSERT_TRUE(drag(trend->mapToGlobal(legend), centre(item("other"))));
    EXPECT_TRUE(eventually([&] { return childKinds("trend").isEmpty(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(childKinds("other"), QStringList{"channel"});
}

// A project load that a script asks for while a palette entry is dragged
// waits for the drag to end: the drop still lands in the project it was
// aimed at, and then the other project opens.
TEST_F(RealDrags, ProjectLoadWaitsForThePaletteDrag)
{
    Watchdog watchdog("palette drag with a load");
    ASSERT_TRUE(writeFile(path("other.Kavrio"), projectText(otherProject)));
    openInEditMode(panelProject);
    QLabel* label = entry(QStringLiteral("Label"));
    ASSERT_NE(label, nullptr);

    // Once the drag runs, the script asks for the other project; when the
    // drop arrives, the project it lands in is recorded.
    QString fileAtDrop;
    bool asked = false;
    const std::unique_ptr<DragMoveRecorder> moves = askWhileDragging(toolBox(), asked);
    DropRecorder recorder([&] { fileAtDrop = map->path(); });

    ASSERT_TRUE(drag(centre(label), centre(item("right"))));
    EXPECT_TRUE(eventually([&] { return !fileAtDrop.isEmpty(); }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(fileAtDrop, path("project.Kavrio"));
    EXPECT_TRUE(eventually([&] { return map->path() == path("other.Kavrio") && item("elsewhere"); }))
        << map->path().toStdString();
}

// A kind right-dragged over a container that it can not hold, while a
// script asks for another project: the drop is refused, and once the drag's
// loop is over the log tells why of the item still under the pointer; then
// the other project opens, the load having waited for the drag.
TEST_F(RealDrags, RefusedReplaceWhileAProjectLoadIsAskedFor)
{
    Watchdog watchdog("refused replace with a load");
    ASSERT_TRUE(writeFile(path("other.Kavrio"), projectText(otherProject)));
    openInEditMode(panelProject);
    QLabel* label = entry(QStringLiteral("Label"));
    ASSERT_NE(label, nullptr);
    QPointer<Plugin_GuiItem_Widget> left = item("left");
    ASSERT_NE(left, nullptr);
    // Inside the container, just below the label it holds.
    QWidget* frame = left->getContainer();
    const QRect firstBox = item("first")->geometry();
    const QPoint belowFirst = frame->mapToGlobal(QPoint(firstBox.center().x(), firstBox.bottom() + 1));
    ASSERT_EQ(Plugin_GuiItem_Widget::getGuiElementFromWidget(QApplication::widgetAt(belowFirst)), left)
        << QApplication::widgetAt(belowFirst)->objectName().toStdString();

    bool asked = false;
    const std::unique_ptr<DragMoveRecorder> moves = askWhileDragging(toolBox(), asked);
    messages.clear();

    ASSERT_TRUE(drag(centre(label), belowFirst, false, 3));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(eventually([&] { return map->path() == path("other.Kavrio") && item("elsewhere"); }))
        << map->path().toStdString();
    EXPECT_TRUE(left.isNull());
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("was not replaced")),
              QStringList("Test Container 'left' was not replaced by Label: it holds 1 item and Label can not hold "
                          "them"));
}

// A kind right-dragged from the tool box over an item that it can not
// replace shows as refused there, and what is logged depends on how the
// drag ends: released over the item, one line that names it and says why
// (for what it holds, or for where it stands); cancelled with Escape over
// it, or carried on and released on the tool box or out of the window,
// nothing. Nothing is replaced in any case.
TEST_F(RealDrags, RefusedReplaceSaysWhyOnlyWhereItIsReleased)
{
    Watchdog watchdog("refused replaces ended in each way");
    const QString heldLine =
        QStringLiteral("Test Container 'left' was not replaced by Label: it holds 1 item and Label can not hold them");
    const QString placeLine = QStringLiteral(
        "Label 'First' was not replaced by Tab Page: it stands in Test Container 'left', which can not hold Tab Page");
    enum class End
    {
        there,
        escape,
        onTheToolBox,
        outOfTheWindow
    };
    const struct
    {
        const char* what;
        const char* kind;
        bool overTheLabel;
        End end;
        QString logged;
    } cases[] = {
        {"a label released over a filled container", "Label", false, End::there, heldLine},
        {"a label cancelled over a filled container", "Label", false, End::escape, QString()},
        {"a label carried on to the tool box", "Label", false, End::onTheToolBox, QString()},
        {"a label carried on out of the window", "Label", false, End::outOfTheWindow, QString()},
        {"a tab page released over a label in a container", "Tab Page", true, End::there, placeLine},
        {"a tab page cancelled over a label in a container", "Tab Page", true, End::escape, QString()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        openInEditMode(panelProject);
        QLabel* label = entry(QString::fromLatin1(row.kind));
        ASSERT_NE(label, nullptr);
        // The tool box's list scrolls: its entry is brought into sight.
        auto* list = toolBox()->findChild<QScrollArea*>();
        ASSERT_NE(list, nullptr);
        list->ensureWidgetVisible(label);
        ASSERT_TRUE(settled());
        QPointer<Plugin_GuiItem_Widget> left = item("left");
        QPointer<Plugin_GuiItem_Widget> first = item("first");
        ASSERT_NE(left, nullptr);
        ASSERT_NE(first, nullptr);
        // Inside the container, just below the label it holds; or on the
        // label.
        QWidget* frame = left->getContainer();
        const QRect firstBox = first->geometry();
        const QPoint over = row.overTheLabel
                                ? first->mapToGlobal(QPoint(8, first->height() / 2))
                                : frame->mapToGlobal(QPoint(firstBox.center().x(), firstBox.bottom() + 1));
        std::vector<QPoint> path{centre(label), over};
        if (row.end == End::onTheToolBox)
            path.push_back(centre(toolBox()));
        else if (row.end == End::outOfTheWindow)
            path.push_back(QPoint(window.frameGeometry().right() + 60, over.y()));
        messages.clear();

        ASSERT_TRUE(pointerGesture(path, 3, QString(), GestureKey::afterPress, row.end == End::escape));
        ASSERT_TRUE(settled());
        EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("was not replaced")),
                  row.logged.isEmpty() ? QStringList() : QStringList(row.logged));
        EXPECT_EQ(childKinds("left"), QStringList{"label"});
        EXPECT_EQ(item("first"), first.data());
    }
}

// An item dragged as a move onto the tool box while a script asks for
// another project: the load waits for the drop, the item goes, and the new
// project, which deletes the whole old panel, opens after it.
TEST_F(RealDrags, ProjectLoadWaitsForAnItemDrag)
{
    Watchdog watchdog("item drag with a load");
    ASSERT_TRUE(writeFile(path("other.Kavrio"), projectText(otherProject)));
    openInEditMode(panelProject);
    QPointer<Plugin_GuiItem_Widget> first = item("first");
    ASSERT_NE(first, nullptr);

    QString fileAtDrop;
    bool asked = false;
    const std::unique_ptr<DragMoveRecorder> moves = askWhileDragging(first, asked);
    DropRecorder recorder([&] { fileAtDrop = map->path(); });

    ASSERT_TRUE(drag(centre(first), centre(toolBox())));
    EXPECT_TRUE(eventually([&] { return !fileAtDrop.isEmpty(); }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(fileAtDrop, path("project.Kavrio"));
    EXPECT_TRUE(eventually([&] { return map->path() == path("other.Kavrio") && item("elsewhere"); }))
        << map->path().toStdString();
    EXPECT_TRUE(first.isNull());
}

// An oscilloscope's channel taken by its legend box while the target goes
// on replying (samples, and state replies that add channels) and a script
// asks for another project: the replies are handled inside the drag, the
// channel dropped on the tool box goes, and the load, which deletes the
// oscilloscope, waits for the drop.
TEST_F(RealDrags, OscilloscopeChannelDraggedWhileTheTargetReplies)
{
    Watchdog watchdog("oscilloscope channel drag with replies and a load");
    ASSERT_TRUE(writeFile(path("other.Kavrio"), projectText(otherProject)));
    openInEditMode(R"(
      <signals><var name="reply" type="char"/></signals>
      <layout>
        <oscilloscope id="scope" title="Scope" data-in="reply">
          <oscilloscopeChannel id="first" visible="yes"/>
        </oscilloscope>
      </layout>
      <config/>)");
    QPointer<Plugin_GuiItem_Widget> scope = item("scope");
    QPointer<Plugin_GuiItem_Widget> first = item("first");
    ASSERT_NE(scope, nullptr);
    ASSERT_NE(first, nullptr);
    QPoint legend(-1, -1);
    for (int y = 0; y < scope->height() && legend.x() < 0; y += 2) {
        for (int x = 0; x < scope->width(); x += 2) {
            if (scope->childWidgetAt(QPoint(x, y)) == first) {
                legend = QPoint(x + 3, y + 3);
                break;
            }
        }
    }
    ASSERT_GE(legend.x(), 0) << "no legend box of the channel";

    RecordingOwner target(QStringLiteral("target"));
    ASSERT_TRUE(target.attach(signal("reply")));
    int replies = 0;
    bool asked = false;
    // One round of replies while the channel is dragged; the fifth asks for
    // the other project.
    const auto reply = [&] {
        if (!first || !first->findChild<QDrag*>() || !target.outPort()->getSignal())
            return false;
        OscilloscopeReplies::State state;
        state.count = quint16(2 + replies % 4);
        target.write(OscilloscopeReplies::stateReply(state));
        target.write(OscilloscopeReplies::samplesReply(0, 0x00FF, quint32(48 * replies), QVector<float>(48, 1.5f)));
        if (++replies == 5) {
            asked = true;
            root()->executeScript("{openProject:" + path("other.Kavrio") + "}");
        }
        return true;
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reply);
    poll.start(20);
    // At the drop the old project still stands; the target leaves its signal
    // before the load deletes it. Rounds that a loaded machine left no pass
    // for during the drag come first, still inside it.
    QString fileAtDrop;
    int channelsAtDrop = 0;
    DropRecorder recorder([&] {
        while (replies < 5 && reply()) {
        }
        fileAtDrop = map->path();
        channelsAtDrop = scope ? scope->getChildItems().size() : -1;
        target.disconnectInput(nullptr);
        target.disconnectOutput(nullptr);
    });

    ASSERT_TRUE(drag(scope->mapToGlobal(legend), centre(toolBox())));
    EXPECT_TRUE(eventually([&] { return !fileAtDrop.isEmpty(); }));
    EXPECT_TRUE(asked);
    EXPECT_GE(replies, 5);
    EXPECT_EQ(fileAtDrop, path("project.Kavrio"));
    // The state replies made the channels the target reported.
    EXPECT_GE(channelsAtDrop, 5);
    EXPECT_TRUE(eventually([&] { return map->path() == path("other.Kavrio") && item("elsewhere"); }))
        << map->path().toStdString();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(scope.isNull());
}

} // namespace
