// The class-wide default items that the panel makes for dropped signals,
// collected from the GUI item plug-ins in the plug-in folder.
#include "LiveItems.h"
#include "Plugin_GuiItem_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "PluginManager.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The test plug-in's stand-ins answer to the names of the real kinds here.
class DefaultTemplates : public ::testing::Test
{
protected:
    void SetUp() override { qputenv("PGUIITEM_TEST_KINDS", "testDisplay,checkBox,comboBox,lineEdit,testContainer"); }

    void TearDown() override
    {
        // The items first: their code lives in the plug-in library.
        Plugin_GuiItem_Widget::deleteDefaultTemplates();
        PluginManager::unloadAll();
        qunsetenv("PGUIITEM_TEST_KINDS");
    }
};

TEST_F(DefaultTemplates, CheckBoxComboBoxAndLineEditAreCloned)
{
    Plugin_GuiItem_Widget::createDefaultTemplates();
    const QList<AbstractTreeItem*>& templates = Plugin_GuiItem_Widget::_defaultTemplates;
    ASSERT_EQ(templates.size(), 5);
    const QPair<Plugin_GuiItem_Widget*, const char*> defaults[] = {
        {Plugin_GuiItem_Widget::defaultCheckBoxWidget, "checkBox"},
        {Plugin_GuiItem_Widget::defaultComboBoxWidget, "comboBox"},
        {Plugin_GuiItem_Widget::defaultLineEditWidget, "lineEdit"}};
    for (const auto& entry : defaults) {
        SCOPED_TRACE(entry.second);
        ASSERT_NE(entry.first, nullptr);
        EXPECT_EQ(entry.first->getObjectType(), entry.second);
        EXPECT_FALSE(templates.contains(entry.first));
        EXPECT_NE(entry.first->getPlugin(), nullptr);
    }
    // The container's template knows every kind as a child it may create.
    for (AbstractTreeItem* templateItem : templates)
        EXPECT_EQ(templateItem->acceptTreeItemChild(QStringLiteral("lineEdit")),
                  templateItem->getObjectType() == "testContainer");

    Plugin_GuiItem_Widget::deleteDefaultTemplates();
    EXPECT_TRUE(Plugin_GuiItem_Widget::_defaultTemplates.isEmpty());
    EXPECT_EQ(Plugin_GuiItem_Widget::defaultCheckBoxWidget, nullptr);
    EXPECT_EQ(Plugin_GuiItem_Widget::defaultComboBoxWidget, nullptr);
    EXPECT_EQ(Plugin_GuiItem_Widget::defaultLineEditWidget, nullptr);
}

// A later template of a kind replaces the earlier clone, which goes back to
// its plug-in; a second set-up starts afresh; nothing outlives the release.
TEST_F(DefaultTemplates, ReplacedAndRepeatedClonesAreFreed)
{
    qputenv("PGUIITEM_TEST_KINDS", "checkBox,comboBox,checkBox,lineEdit,lineEdit");
    for (int round = 0; round < 2; ++round) {
        Plugin_GuiItem_Widget::createDefaultTemplates();
        ASSERT_EQ(Plugin_GuiItem_Widget::_defaultTemplates.size(), 5);
        // Templates and one clone of each kind.
        EXPECT_EQ(liveItems("checkBox"), 3);
        EXPECT_EQ(liveItems("comboBox"), 2);
        EXPECT_EQ(liveItems("lineEdit"), 3);
    }
    Plugin_GuiItem_Widget::deleteDefaultTemplates();
    EXPECT_EQ(liveItems(QString()), 0);
}

struct MissingCase
{
    const char* kinds;
    const char* message;
};

class MissingDefault : public DefaultTemplates, public ::testing::WithParamInterface<MissingCase>
{
};

// Without one of the three kinds the program cannot offer items for dropped
// signals and stops; the first missing kind names the reason.
TEST_P(MissingDefault, StopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const MissingCase& row = GetParam();
    EXPECT_DEATH(
        {
            qputenv("PGUIITEM_TEST_KINDS", row.kinds);
            Plugin_GuiItem_Widget::createDefaultTemplates();
        },
        row.message);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MissingDefault,
    ::testing::Values(
        MissingCase{"testDisplay,comboBox,lineEdit",
                    "GuiItem item checkBox not found\\. Can not create default check box item\\. Check that the "
                    "software has been properly installed\\."},
        MissingCase{"checkBox,lineEdit",
                    "GuiItem item comboBox not found\\. Can not create default combo box item\\. Check that the "
                    "software has been properly installed\\."},
        MissingCase{"checkBox,comboBox,testContainer",
                    "GuiItem item lineEdit not found\\. Can not create default line edit item\\. Check that the "
                    "software has been properly installed\\."},
        MissingCase{"", "GuiItem item checkBox not found"}));

} // namespace
