#ifndef PGUIITEM_TREE_FILTER_H
#define PGUIITEM_TREE_FILTER_H

#include <QRegularExpression>
#include <QSortFilterProxyModel>

// The tree view item's view of the project model: only the signal section,
// and when a selection pattern is set only the signals whose scope path
// ("group.device.signal") it matches, with their parents; only the columns
// Path, Title, Value and Unit.
class PGuiItem_Tree_Filter : public QSortFilterProxyModel
{
public:
    explicit PGuiItem_Tree_Filter(QObject* parent);

    // Takes a new selection pattern and filters the rows again. A pattern
    // that is no regular expression selects no signal.
    void setPattern(const QString& pattern);

    // The selection as the user wrote it.
    QRegularExpression regex;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

private:
    // The selection with a bound on its backtracking: a pattern such as
    // "(x+x+)+y" against a long path would otherwise take ages per row, and
    // the filter runs on the GUI thread. A match that hits the bound counts
    // as no match.
    QRegularExpression boundedRegex;
};

#endif // PGUIITEM_TREE_FILTER_H
