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
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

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
