#include "PGuiItem_Tree_Filter.h"

#include "AbstractTreeItem.h"
#include "AbstractTreeModel.h"
#include "DataItem.h"
#include "DataItemPool.h"

namespace {

// Steps the matcher may take per path before it gives up. A signal path is
// short: an honest pattern needs a few hundred; this keeps a pathological
// one to milliseconds per row.
const QString matchBound = QStringLiteral("(*LIMIT_MATCH=100000)");

} // namespace

PGuiItem_Tree_Filter::PGuiItem_Tree_Filter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void PGuiItem_Tree_Filter::setPattern(const QString& pattern)
{
    regex.setPattern(pattern);
    boundedRegex.setPatternOptions(regex.patternOptions());
    boundedRegex.setPattern(pattern.isEmpty() ? QString() : matchBound + pattern);
    invalidate();
}

bool PGuiItem_Tree_Filter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* source = qobject_cast<const AbstractTreeModel*>(sourceModel());
    if (!source)
        return false;
    AbstractTreeItem* item = source->getItem(source->index(sourceRow, 0, sourceParent));
    if (!item)
        return false;
    // Rows outside the signal section (layout, interfaces, protocols) never
    // show.
    AbstractTreeItem* root = item->getTreeItemScopeRoot(false);
    if (!dynamic_cast<DataItemPool*>(root))
        return false;
    if (!dynamic_cast<DataItem*>(item) || item == root || regex.pattern().isEmpty())
        return true;
    // Checked once here rather than per match, where Qt would warn per row.
    if (!boundedRegex.isValid())
        return false;
    // A match that ran into the bound is invalid and has no match.
    return boundedRegex.match(item->getTreeItemScopePath()).hasMatch();
}

bool PGuiItem_Tree_Filter::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const
{
    const auto* source = qobject_cast<const AbstractTreeModel*>(sourceModel());
    const AbstractTreeModel_Column* column = source ? source->getColumn(sourceColumn) : nullptr;
    if (!column)
        return false;
    switch (column->kind) {
    case AbstractTreeModelItem::Column_path:
    case AbstractTreeModelItem::Column_value:
        return true;
    case AbstractTreeModelItem::Column_property:
        return column->propertyName == QLatin1String("title") || column->propertyName == QLatin1String("unit");
    case AbstractTreeModelItem::Column_object:
        return false;
    }
    return false;
}
