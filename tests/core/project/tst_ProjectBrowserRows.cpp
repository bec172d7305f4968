// The project browser of a shown workbench window through loads and closes:
// whatever the tree and its filter did while the project was being read or
// closed, afterwards they show every row of the project, and nothing of a
// project that is gone.
#include "BrowserBox.h"
#include "BrowserBoxModelFilter.h"
#include "BrowserTreeModel.h"
#include "RunningProject.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

// The rows below `parent`, at every depth.
int rowsBelow(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    int rows = 0;
    for (int row = 0; row < model.rowCount(parent); ++row)
        rows += 1 + rowsBelow(model, model.index(row, 0, parent));
    return rows;
}

class ProjectBrowserRows : public RunningProject
{
public:
    BrowserBox* browser() const { return window.findChild<BrowserBox*>(); }

    // Every row of the model, shown through the filter (which shows all of
    // them in the box's first view) to the tree.
    void expectEveryRowShown() const
    {
        BrowserBox* box = browser();
        ASSERT_NE(box, nullptr);
        BrowserBoxModelFilter* filter = box->getFilter();
        ASSERT_EQ(filter->sourceModel(), box->getModel());
        EXPECT_EQ(box->getTreeView()->model(), filter);
        EXPECT_EQ(rowsBelow(*filter), rowsBelow(*box->getModel()));
    }
};

} // namespace

TEST_F(ProjectBrowserRows, ShowsEveryRowAfterEachLoadAndClose)
{
    ASSERT_TRUE(writeFile(path("big.Kavrio"), projectText(labelSections(60))));
    ASSERT_TRUE(writeFile(path("small.Kavrio"), projectText(labelSections(3))));
    ASSERT_TRUE(openShown(labelSections(1)));
    const int emptyRows = [this] {
        map->close();
        return rowsBelow(*browser()->getModel());
    }();
    expectEveryRowShown();

    ASSERT_TRUE(reopen(path("big.Kavrio"))) << errors().toStdString();
    expectEveryRowShown();
    // Each label and each signal has its row.
    EXPECT_GE(rowsBelow(*browser()->getFilter()), emptyRows + 120);

    // A row of the old project current in the tree when the next one loads.
    BrowserBox* box = browser();
    const QModelIndex labelRow =
        box->getFilter()->mapFromSource(box->getModel()->findIndex(item("l59"), true));
    ASSERT_TRUE(labelRow.isValid());
    box->getTreeView()->setCurrentIndex(labelRow);
    ASSERT_TRUE(reopen(path("small.Kavrio"))) << errors().toStdString();
    expectEveryRowShown();
    EXPECT_GE(rowsBelow(*box->getFilter()), emptyRows + 6);
    EXPECT_LT(rowsBelow(*box->getFilter()), emptyRows + 120);

    map->close();
    expectEveryRowShown();
    EXPECT_EQ(rowsBelow(*box->getFilter()), emptyRows);
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

// Many children at once, as the browser's "Remove all childs", a replace of
// a filled group and a dropped group bring them: the tree, its filter and
// the model keep every row in step, and a row selected elsewhere stays
// selected and current.
TEST_F(ProjectBrowserRows, ShowsEveryRowAfterChildrenComeAndGoTogether)
{
    QByteArray labels;
    for (int i = 0; i < 40; ++i)
        labels += "<label id=\"in" + QByteArray::number(i) + "\"/>";
    ASSERT_TRUE(openShown("<signals/><layout><label id=\"outside\"/><group id=\"box\">" + labels
                          + "</group></layout><config/>"));
    root()->setEditMode(true);
    BrowserBox* box = browser();
    QTreeView* tree = box->getTreeView();
    const auto shown = [box](AbstractTreeItem* item) {
        return box->getFilter()->mapFromSource(box->getModel()->findIndex(item, true));
    };
    const auto childRows = [box, &shown](AbstractTreeItem* item) { return box->getFilter()->rowCount(shown(item)); };
    tree->expandAll();
    const QModelIndex outside = shown(item("outside"));
    ASSERT_TRUE(outside.isValid());
    tree->setCurrentIndex(outside);
    tree->selectionModel()->select(shown(item("in7")), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPersistentModelIndex outsideRow(outside);
    ASSERT_EQ(childRows(item("box")), 40);
    const auto outsideStays = [&] {
        EXPECT_TRUE(outsideRow.isValid());
        EXPECT_EQ(tree->currentIndex(), shown(item("outside")));
        EXPECT_TRUE(tree->selectionModel()->isRowSelected(shown(item("outside")).row(),
                                                          shown(item("outside")).parent()));
    };

    // A group replaced by a group takes the 40 labels along.
    root()->onSwap(item("box"), kindElement(QStringLiteral("group")), Version(2, 38, 0));
    Plugin_GuiItem_Widget* group = item("box");
    ASSERT_NE(group, nullptr);
    expectEveryRowShown();
    EXPECT_EQ(childRows(group), 40);
    EXPECT_EQ(box->getModel()->getItem(box->getFilter()->mapToSource(shown(item("in39")))), item("in39"));
    outsideStays();

    // "Remove all childs" on the group.
    tree->expandAll();
    tree->setCurrentIndex(shown(group));
    QAction* removeAll = nullptr;
    for (QAction* action : box->findChildren<QAction*>())
        if (action->text() == QLatin1String("Remove all childs"))
            removeAll = action;
    ASSERT_NE(removeAll, nullptr);
    removeAll->trigger();
    EXPECT_EQ(group->getTreeItemChildCount(), 0);
    expectEveryRowShown();
    EXPECT_EQ(childRows(group), 0);
    EXPECT_EQ(tree->currentIndex(), shown(group));
    EXPECT_TRUE(outsideRow.isValid());

    // A group of 30 labels dropped on the panel shows whole.
    QDomDocument dropped;
    QByteArray text = "<group id=\"dropped\">";
    for (int i = 0; i < 30; ++i)
        text += "<label id=\"d" + QByteArray::number(i) + "\"/>";
    ASSERT_TRUE(dropped.setContent(text + "</group>"));
    tree->expandAll();
    tree->setCurrentIndex(shown(item("outside")));
    root()->onAddElement(root()->layout, dropped.documentElement(), Version(2, 38, 0), -1);
    ASSERT_NE(item("dropped"), nullptr);
    expectEveryRowShown();
    EXPECT_EQ(childRows(item("dropped")), 30);
    EXPECT_TRUE(outsideRow.isValid());
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}
