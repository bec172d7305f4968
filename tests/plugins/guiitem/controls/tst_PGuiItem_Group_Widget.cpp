// The group box, the first real container: children laid out by "layout"
// (floating ones at their own positions), the "layout-item" property that
// style sheets select on, its title, and that it binds no signal.
#include "ControlsFixture.h"

#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Version.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDomDocument>
#include <QGroupBox>
#include <QImage>

namespace {

class GroupItem : public ControlsFixture
{
protected:
    static QGroupBox* frame(Plugin_GuiItem_Widget* group) { return group->findChild<QGroupBox*>("__group"); }

    // A label titled `title`, appended to the group, which owns it from then
    // on (deleting the group deletes it).
    Plugin_GuiItem_Widget* appendLabel(Plugin_GuiItem_Widget* group, const QString& title)
    {
        Plugin_GuiItem_Widget* label = create(QStringLiteral("label"));
        label->setKavrioProperty(QStringLiteral("title"), title);
        EXPECT_TRUE(label->setTreeItemParent(group, -1));
        items.removeOne(label);
        return label;
    }

    // Whether the middle of the frame, as it is painted now, is red (the
    // offscreen screen may hold fewer bits per colour).
    static bool frameCentreIsRed(Plugin_GuiItem_Widget* group)
    {
        QApplication::processEvents();
        const QImage picture = frame(group)->grab().toImage();
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        return centre.red() > 240 && centre.green() < 16 && centre.blue() < 16;
    }
    // The "layout-item" attribute of the item's element in a project file.
    static QString exportedLayoutItem(Plugin_GuiItem_Widget* group)
    {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(group->exportToText(Version(2, 38, 0))));
        return document.documentElement().attribute("layout-item", "(none)");
    }
};

struct LayoutCase
{
    // Empty: the layout of a new group.
    const char* layout;
    const char* readBack;
};

class GroupLayout : public GroupItem, public ::testing::WithParamInterface<LayoutCase>
{
};

} // namespace

TEST_P(GroupLayout, ChildrenFollowTheLayout)
{
    const LayoutCase& row = GetParam();
    Plugin_GuiItem_Widget* group = create("group");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->acceptsTreeItemChilds());
    if (*row.layout)
        group->setKavrioProperty("layout", QString::fromLatin1(row.layout));
    EXPECT_EQ(group->getKavrioProperty("layout").toString(), row.readBack);
    const bool floating = QString::fromLatin1(row.readBack) == "float";

    QList<Plugin_GuiItem_Widget*> children;
    for (const char* title : {"a", "b", "c"})
        children << appendLabel(group, QString::fromLatin1(title));
    const QList<QRect> positions{{10, 30, 40, 20}, {120, 5, 60, 25}, {60, 70, 30, 20}};
    if (floating) {
        for (int i = 0; i < children.size(); ++i) {
            children[i]->setKavrioProperty("pos-x", positions[i].x());
            children[i]->setKavrioProperty("pos-y", positions[i].y());
            children[i]->setKavrioProperty("pos-width", positions[i].width());
            children[i]->setKavrioProperty("pos-hight", positions[i].height());
        }
    }
    showInWindow({group})->resize(400, 300);
    QApplication::processEvents();

    ASSERT_EQ(group->getContainer(), frame(group));
    EXPECT_EQ(group->getTreeItemChildCount(), 3);
    for (int i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        Plugin_GuiItem_Widget* child = children[i];
        EXPECT_EQ(child->parentWidget(), frame(group));
        EXPECT_TRUE(child->isVisible());
        EXPECT_EQ(child->isKavrioPropertyEnabled("pos-x"), floating);
        if (floating) {
            EXPECT_EQ(child->geometry(), positions[i]);
            EXPECT_EQ(group->getChildLayout()->indexOf(child), -1);
            continue;
        }
        EXPECT_EQ(group->getChildLayout()->indexOf(child), i);
        if (i == 0)
            continue;
        const QRect before = children[i - 1]->geometry();
        if (QString::fromLatin1(row.readBack) == "vertical") {
            EXPECT_EQ(child->x(), before.x());
            EXPECT_GT(child->y(), before.y());
        } else {
            EXPECT_EQ(child->y(), before.y());
            EXPECT_GT(child->x(), before.x());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GroupLayout,
                         ::testing::Values(LayoutCase{"", "vertical"}, LayoutCase{"vertical", "vertical"},
                                           LayoutCase{"horizontal", "horizontal"}, LayoutCase{"float", "float"}));

// The selector and the form the shipped style sheets use.
class GroupLayoutItem : public GroupItem, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(GroupLayoutItem, SettingItRestylesTheFrameAtOnce)
{
    Plugin_GuiItem_Widget* group = create("group");
    group->setKavrioProperty("style-sheet", QString::fromLatin1(GetParam()) + " { background: red; }");
    showInWindow({group})->resize(300, 200);

    EXPECT_EQ(group->getKavrioProperty("layout-item"), "false");
    EXPECT_FALSE(frameCentreIsRed(group));
    EXPECT_EQ(exportedLayoutItem(group), "(none)");

    EXPECT_EQ(group->setKavrioProperty("layout-item", "true"), "true");
    EXPECT_EQ(group->property("layout-item"), "true");
    EXPECT_EQ(group->getKavrioProperty("layout-item"), "true");
    EXPECT_TRUE(frameCentreIsRed(group));
    EXPECT_EQ(exportedLayoutItem(group), "true");
    // The same value again changes nothing and answers with it.
    EXPECT_EQ(group->setKavrioProperty("layout-item", "true"), "true");
    EXPECT_TRUE(frameCentreIsRed(group));

    // A copy starts with it: the workbench makes items by cloning.
    Plugin_GuiItem_Widget* copy = group->clone();
    ASSERT_NE(copy, nullptr);
    items.append(copy);
    EXPECT_EQ(copy->property("layout-item"), "true");

    // The property box's check box hands over a bool.
    EXPECT_EQ(group->setKavrioProperty("layout-item", false).toBool(), false);
    EXPECT_FALSE(frameCentreIsRed(group));
    EXPECT_EQ(exportedLayoutItem(group), "(none)");
}

INSTANTIATE_TEST_SUITE_P(Selectors, GroupLayoutItem,
                         ::testing::Values("[layout-item=\"true\"] QGroupBox",
                                           "PGuiItem_Group_Widget[layout-item=\"true\"] > QGroupBox"));

TEST_F(GroupItem, OwnRowsAndHiddenSignalRows)
{
    Plugin_GuiItem_Widget* group = create("group");
    const QList<KavrioProperty*>& rows = group->getKavrioProperties();
    ASSERT_FALSE(rows.isEmpty());
    const KavrioProperty* layoutItem = rows.last();
    EXPECT_EQ(layoutItem->getName(), "layout-item");
    EXPECT_EQ(layoutItem->getInputType(), KavrioProperty::InputType_checkBox);
    EXPECT_EQ(layoutItem->getDefaultValue(), "false");
    EXPECT_TRUE(layoutItem->isEnabled());
    EXPECT_EQ(layoutItem->getDocText(), "Define the property layout-item for stylesheet");
    for (const char* key : {"data-in", "data-out", "auto-connect"})
        EXPECT_FALSE(group->isKavrioPropertyEnabled(key)) << key;
    for (const char* key : {"layout", "update-method"})
        EXPECT_TRUE(group->isKavrioPropertyEnabled(key)) << key;
}

TEST_F(GroupItem, RefusesEverySignal)
{
    Plugin_GuiItem_Widget* group = create("group");
    for (const char* path : {"text", "u16", "f", "flag"}) {
        SCOPED_TRACE(path);
        messages.clear();
        EXPECT_FALSE(group->connectInput(signal(path)));
        EXPECT_FALSE(group->connectOutput(signal(path)));
        EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("'%1' data not support the signal with type '%2'")
                                                         .arg(group->name())
                                                         .arg(signal(path)->typeId)));
        // Nor can a project bind one through the hidden rows.
        group->setKavrioProperty("data-in", QString::fromLatin1(path));
        group->setKavrioProperty("auto-connect", QString::fromLatin1(path));
        EXPECT_EQ(group->inPort()->getSignal(), nullptr);
        EXPECT_EQ(group->outPort()->getSignal(), nullptr);
        EXPECT_EQ(group->getKavrioProperty("data-in"), QString());
    }
}

TEST_F(GroupItem, TitleIsTheFrames)
{
    Plugin_GuiItem_Widget* group = create("group");
    EXPECT_EQ(frame(group)->title(), QString());
    group->setKavrioProperty("title", "Pumps");
    EXPECT_EQ(frame(group)->title(), "Pumps");
    // No title label of its own besides the frame's.
    EXPECT_EQ(group->findChild<QWidget*>("__title"), nullptr);
    group->setKavrioProperty("title", QString());
    EXPECT_EQ(frame(group)->title(), QString());
}
