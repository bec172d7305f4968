// The project browser of a shown workbench window through loads and closes:
// whatever the tree and its filter did while the project was being read or
// closed, afterwards they show every row of the project, and nothing of a
// project that is gone.
#include "BrowserBox.h"
#include "BrowserBoxModelFilter.h"
#include "BrowserTreeModel.h"
#include "RunningProject.h"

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
