// The GUI item templates shared by the workbench's readers: one set made
// from the plug-ins in the plug-in folder, the same messages as a fresh set
// every time it is handed out, and released through the plug-ins when the
// last holder goes.
#include "AbstractTreeItem.h"
#include "GuiItemPool.h"
#include "GuiItemTemplates.h"
#include "LiveItems.h"
#include "MessageCapture.h"
#include "PluginInterface_GuiItem.h"
#include "PluginManager.h"
#include "Plugin_GuiItem_Widget.h"
#include "ToolBox.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GuiItemTemplatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("PGUIITEM_TEST_KINDS", "testContainer,testDisplay,testDisplay");
        // Loading the plug-in reports once; the tests compare what follows.
        PluginManager::unloadAll();
        QList<AbstractTreeItem*> fresh;
        GuiItemTemplates::getGuiItemTemplates(fresh);
        for (AbstractTreeItem* item : fresh)
            release(item);
    }

    void TearDown() override
    {
        PluginManager::unloadAll();
        qunsetenv("PGUIITEM_TEST_KINDS");
    }

    static void release(AbstractTreeItem* item)
    {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item);
        widget->getPlugin()->deleteWidget(widget);
    }

    // The messages of a fresh set, which each shared hand-out repeats.
    static QStringList freshMessages()
    {
        MessageCapture capture;
        QList<AbstractTreeItem*> fresh;
        GuiItemTemplates::getGuiItemTemplates(fresh);
        for (AbstractTreeItem* item : fresh)
            release(item);
        return capture.texts();
    }
};

// While a keeper lives, later readers get the same templates with the same
// messages as fresh ones; the set goes back to the plug-in with the keeper.
TEST_F(GuiItemTemplatesTest, KeptSetIsMadeOnceAndLogsLikeAFreshOne)
{
    const QStringList expected = freshMessages();
    ASSERT_EQ(expected, QStringList({"[1]Gui item 'testContainer' loaded", "[1]Gui item 'testDisplay' loaded",
                                     "[1]Gui item 'testDisplay' loaded"}));
    ASSERT_EQ(liveItems(QString()), 0);

    auto keeper = std::make_unique<GuiItemTemplates::Keeper>();
    EXPECT_EQ(liveItems(QString()), 0) << "a keeper alone makes nothing";
    QList<AbstractTreeItem*> first;
    {
        MessageCapture capture;
        GuiItemTemplates::shareGuiItemTemplates(first);
        EXPECT_EQ(capture.texts(), expected);
    }
    EXPECT_EQ(first.size(), 3);
    EXPECT_EQ(liveItems(QString()), 3) << "the keeper holds the set after its handle";

    QList<AbstractTreeItem*> second;
    std::shared_ptr<void> handle;
    {
        MessageCapture capture;
        handle = GuiItemTemplates::shareKeptGuiItemTemplates(second);
        EXPECT_EQ(capture.texts(), expected);
    }
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(liveItems(QString()), 3);

    keeper.reset();
    EXPECT_EQ(liveItems(QString()), 3) << "a handle still holds the set";
    handle.reset();
    EXPECT_EQ(liveItems(QString()), 0);
}

// Without a keeper a handle holds the set alone, and panels build their own.
TEST_F(GuiItemTemplatesTest, WithoutKeeperPanelsKeepTheirOwnSets)
{
    QList<AbstractTreeItem*> templates;
    EXPECT_EQ(GuiItemTemplates::shareKeptGuiItemTemplates(templates), nullptr);
    EXPECT_TRUE(templates.isEmpty());

    std::shared_ptr<void> handle = GuiItemTemplates::shareGuiItemTemplates(templates);
    EXPECT_EQ(liveItems(QString()), 3);
    {
        GuiItemPool panel;
        EXPECT_EQ(panel.getTemplates().size(), 3);
        EXPECT_FALSE(panel.getTemplates().contains(templates.first()));
    }
    handle.reset();
    EXPECT_EQ(liveItems(QString()), 0);
}

// Under a keeper the palette and the panels read one set; the panels clone
// from it and leave it to the keeper when they go.
TEST_F(GuiItemTemplatesTest, PaletteAndPanelsShareTheKeptSet)
{
    const QStringList expected = freshMessages();
    auto keeper = std::make_unique<GuiItemTemplates::Keeper>();
    MessageCapture capture;
    auto box = std::make_unique<ToolBox>(nullptr);
    auto panel = std::make_unique<GuiItemPool>();
    std::unique_ptr<AbstractTreeItem> copy(panel->clone());
    auto* copyPanel = dynamic_cast<GuiItemPool*>(copy.get());
    ASSERT_NE(copyPanel, nullptr);
    EXPECT_EQ(capture.texts(), expected + expected + expected) << capture.texts().join('\n').toStdString();
    EXPECT_EQ(liveItems(QString()), 3 + 2) << "the templates and the two panels";
    EXPECT_EQ(copyPanel->getTemplates(), panel->getTemplates());
    EXPECT_TRUE(panel->acceptTreeItemChild(QStringLiteral("testDisplay")));

    std::unique_ptr<AbstractTreeItem> item(panel->createTreeItem(QDomDocument().createElement("testDisplay")));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(panel->getTemplates().contains(item.get())) << "a clone, not the template";
    item.reset();

    copy.reset();
    panel.reset();
    box.reset();
    EXPECT_EQ(liveItems(QString()), 3) << "the keeper holds the set";
    keeper.reset();
    EXPECT_EQ(liveItems(QString()), 0);
}

} // namespace
