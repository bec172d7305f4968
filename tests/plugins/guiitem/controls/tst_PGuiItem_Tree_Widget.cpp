// The tree view item on its own: its properties and how "selection" is
// saved and copied, its view and layout, and that a bound char signal or a
// missing project model leaves it empty and quiet. Rows, columns and editing
// over a project's model are tested with whole projects.
#include "ControlsFixture.h"

#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortIn.h"
#include "Version.h"

#include <QBoxLayout>
#include <QDomDocument>
#include <QLabel>
#include <QTreeView>

namespace {

class TreeItem : public ControlsFixture
{
protected:
    static QTreeView* view(Plugin_GuiItem_Widget* tree) { return tree->findChild<QTreeView*>("__tree"); }

    // The "selection" attribute of the item's element in a project file.
    static QString exportedSelection(Plugin_GuiItem_Widget* tree)
    {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(tree->exportToText(Version(2, 38, 0))));
        return document.documentElement().attribute("selection", "(none)");
    }
};

} // namespace

TEST_F(TreeItem, PropertiesAndView)
{
    Plugin_GuiItem_Widget* tree = create("tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->isKavrioPropertyEnabled("enabled"));
    EXPECT_FALSE(tree->isKavrioPropertyEnabled("update-method"));
    const QList<KavrioProperty*>& properties = tree->getKavrioProperties();
    ASSERT_FALSE(properties.isEmpty());
    KavrioProperty* selection = properties.last();
    EXPECT_EQ(selection->getName(), "selection");
    EXPECT_TRUE(selection->getDocText().startsWith("Regex expression used to filter the signals displayed. The regex "
                                                   "is applyed to the signal path.<br/>Example: ^(a|r.b[0-1])$"));
    EXPECT_EQ(tree->getKavrioProperty("selection"), QString());

    QTreeView* shown = view(tree);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(tree->getInputWidget(), shown);
    EXPECT_TRUE(shown->alternatingRowColors());
    EXPECT_EQ(shown->selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_EQ(shown->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_FALSE(shown->isAnimated());
    EXPECT_TRUE(shown->allColumnsShowFocus());
    // The title above the tree.
    auto* layout = qobject_cast<QBoxLayout*>(tree->layout());
    ASSERT_NE(layout, nullptr);
    auto* title = tree->findChild<QLabel*>("__title");
    EXPECT_LT(layout->indexOf(title), layout->indexOf(shown));
    EXPECT_EQ(title->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST_F(TreeItem, SelectionIsSavedOnlyWhenSetAndCopied)
{
    Plugin_GuiItem_Widget* tree = create("tree");
    EXPECT_EQ(exportedSelection(tree), "(none)");
    EXPECT_EQ(tree->setKavrioProperty("selection", "^(a|r.b[0-1])$"), "^(a|r.b[0-1])$");
    EXPECT_EQ(exportedSelection(tree), "^(a|r.b[0-1])$");
    Plugin_GuiItem_Widget* copy = tree->clone();
    ASSERT_NE(copy, nullptr);
    items.append(copy);
    EXPECT_EQ(copy->getKavrioProperty("selection"), "^(a|r.b[0-1])$");
    // A pattern that is no regex is kept as written, for the user to mend.
    EXPECT_EQ(tree->setKavrioProperty("selection", "(("), "((");
    EXPECT_EQ(exportedSelection(tree), "((");
}

// Outside a project the tree has no model to show: empty, whatever the
// bound signal carries.
TEST_F(TreeItem, BoundCharSignalAndNoModelLeaveItEmpty)
{
    Plugin_GuiItem_Widget* tree = create("tree");
    bind(tree, "text", "");
    showInWindow({tree});
    ASSERT_EQ(tree->inPort()->getSignal(), signal("text"));
    writeBytes("text", "hello");
    tree->setKavrioProperty("selection", "h");
    settle();
    ASSERT_NE(view(tree)->model(), nullptr);
    EXPECT_EQ(view(tree)->model()->rowCount(), 0);
    // Nothing but the offscreen platform's own notice.
    QStringList warnings = messages.texts(QtWarningMsg);
    warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    EXPECT_EQ(warnings, QStringList());
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList());
}
