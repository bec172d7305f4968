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

} // namespace
