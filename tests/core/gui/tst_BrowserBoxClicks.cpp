// The browser box and the panel clicked in turn with the real pointer on a
// virtual X display (xdotool), as a user does: the property box edits the
// item of the browser row clicked last, whether the row was current already
// or not, and the browser's highlight follows a panel item picked. The
// program runs under xvfb-run with the X11 platform; started another way it
// skips.
#include "PointerGesture.h"
#include "ScriptProject.h"

#include "BrowserBox.h"
#include "BrowserBoxModelFilter.h"
#include "BrowserTreeModel.h"
#include "PropertyBox.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTreeView>

namespace {

const QByteArray clickedProject = R"(
  <signals><var name="mode" type="uint8"/></signals>
  <layout><label id="pump" title="Pump"/></layout>
  <config/>)";

class RealBrowserClicks : public ScriptProject
{
public:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "real clicks need the X11 platform (xvfb-run with QT_QPA_PLATFORM=xcb)";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "xdotool is missing: scripts/install-deps.sh installs it";
        ScriptProject::SetUp();
        window.move(0, 0);
        window.resize(1000, 760);
        ASSERT_TRUE(open(clickedProject)) << messages.texts().join('\n').toStdString();
        map->setEditMode(true);
        browser()->show();
        propertyBox()->show();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));
        browser()->getTreeView()->expandAll();
        // The docks and the panel settle in a few passes.
        ASSERT_TRUE(runPastTimer(200));
    }

    BrowserBox* browser() const { return window.findChild<BrowserBox*>(QStringLiteral("__browserBox")); }
    PropertyBox* propertyBox() const { return window.findChild<PropertyBox*>(QStringLiteral("__propertyBox")); }

    QModelIndex rowOf(AbstractTreeItem* item) const
    {
        return browser()->getFilter()->mapFromSource(root()->model->findIndex(item, true));
    }

    // Clicks with the left button at the middle of the row of the item.
    bool clickRow(AbstractTreeItem* item) const
    {
        QTreeView* tree = browser()->getTreeView();
        const QModelIndex row = rowOf(item);
        if (!row.isValid())
            return false;
        tree->scrollTo(row);
        return pointerGesture({tree->viewport()->mapToGlobal(tree->visualRect(row).center())}, 1);
    }

    bool clickItem(const char* id) const
    {
        QWidget* picked = item(id);
        return picked && pointerGesture({picked->mapToGlobal(picked->rect().center())}, 1);
    }

    AbstractTreeItem* highlighted() const
    {
        const QModelIndex current = browser()->getTreeView()->currentIndex();
        if (!current.isValid())
            return nullptr;
        return root()->model->getItem(browser()->getFilter()->mapToSource(current.sibling(current.row(), 0)));
    }
};

TEST_F(RealBrowserClicks, RowClickedAfterAPanelItemIsEditedAgain)
{
    Watchdog watchdog("browser row, panel item, browser row");
    AbstractTreeItem* mode = signal("mode");
    AbstractTreeItem* pump = item("pump");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(pump, nullptr);

    ASSERT_TRUE(clickRow(mode));
    EXPECT_EQ(propertyBox()->currentItem(), mode);
    ASSERT_TRUE(clickItem("pump"));
    EXPECT_EQ(propertyBox()->currentItem(), pump);
    EXPECT_EQ(highlighted(), pump);
    ASSERT_TRUE(clickRow(mode));
    EXPECT_EQ(propertyBox()->currentItem(), mode);
    EXPECT_EQ(highlighted(), mode);
}

// A signal row dragged onto an item that can not take it shows as refused
// and ends with no drop: released there, the log says why in one line;
// cancelled with Escape, or released over an item that takes it, it says
// nothing. The check box keeps its binding in each case but the last.
TEST_F(RealBrowserClicks, RefusedSignalDropSaysWhyAtTheRelease)
{
    Watchdog watchdog("signal rows dropped on a check box");
    const QByteArray project = R"(
      <signals><var name="mode" type="uint8"/><var name="pump" type="bit"/></signals>
      <layout><checkBox id="pumpBox" title="Pump on" data-out="pump"/><label id="shown" title="Shown"/></layout>
      <config/>)";
    const QString refusal =
        QStringLiteral("Check Box 'Pump on' was not bound to signal 'mode' (uint8), which Check Box can not take");
    const struct
    {
        const char* what;
        const char* signal;
        const char* onto;
        int button;
        const char* key;
        bool cancel;
        QString logged;
    } cases[] = {
        {"right button with Shift, released there", "mode", "pumpBox", 3, "shift", false, refusal},
        {"right button, released there", "mode", "pumpBox", 3, "", false, refusal},
        {"right button with Shift, cancelled", "mode", "pumpBox", 3, "shift", true, QString()},
        {"right button with Shift onto a label", "mode", "shown", 3, "shift", false, QString()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(open(project)) << messages.texts().join('\n').toStdString();
        map->setEditMode(true);
        browser()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));
        browser()->getTreeView()->expandAll();
        ASSERT_TRUE(runPastTimer(200));
        QTreeView* tree = browser()->getTreeView();
        const QModelIndex sourceRow = rowOf(signal(row.signal));
        ASSERT_TRUE(sourceRow.isValid());
        tree->scrollTo(sourceRow);
        ASSERT_TRUE(runPastTimer(100));
        const QPoint from = tree->viewport()->mapToGlobal(tree->visualRect(sourceRow).center());
        QWidget* onto = item(row.onto);
        ASSERT_NE(onto, nullptr);
        const QPoint to = onto->mapToGlobal(onto->rect().center());
        messages.clear();

        ASSERT_TRUE(pointerGesture({from, to}, row.button, QString::fromLatin1(row.key), GestureKey::afterPress,
                                   row.cancel));
        ASSERT_TRUE(runPastTimer(200));
        EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("was not bound")),
                  row.logged.isEmpty() ? QStringList() : QStringList(row.logged));
        EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList());
        EXPECT_EQ(item("pumpBox")->getNameOut(), "pump");
        EXPECT_EQ(item("pumpBox")->getNameIn(), "");
        if (QLatin1String(row.onto) == QLatin1String("shown") && !row.cancel) {
            EXPECT_EQ(item("shown")->getNameIn(), "mode");
        }
    }
}

} // namespace
