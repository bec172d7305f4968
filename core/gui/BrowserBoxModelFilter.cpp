/*
 * Decides which rows and columns of an AbstractTreeModel reach the view. The row test turns the
 * source row into its tree item and, depending on the mode, checks the class of the item or of its
 * scope root. The column test uses the column's kind and property name but never the mode, so
 * switching modes changes rows alone.
 */
#include "BrowserBoxModelFilter.h"

#include "AbstractTreeItem.h"
#include "AbstractTreeModel.h"
#include "ComInterface.h"
#include "DataHandler.h"
#include "DataItemPool.h"
#include "GuiItemPool.h"
#include "Plugin_Protocol_Core.h"
#include "ProtocolEngine.h"

#include <QObject>

namespace {

const QString titleProperty = QStringLiteral("title");
const QString updateProperty = QStringLiteral("model-update-value-enabled");

// The configuration item belongs to the project room above this one, so it
// is known by its class name.
bool isConfigurationItem(AbstractTreeItem* item)
{
    // The cast goes sideways to the item's QObject part and gives null for an item without one.
    // Classes derived from ConfigData match too.
    const auto* object = dynamic_cast<QObject*>(item);
    return object && object->inherits("ConfigData");
}

} // namespace

BrowserBoxModelFilter::BrowserBoxModelFilter(unsigned int viewMode, QObject* parent)
    : QSortFilterProxyModel(parent)
    , viewMode(viewMode)
{
    // A row is shown only when every row above it is.
    setRecursiveFilteringEnabled(false);
}

BrowserBoxModelFilter::~BrowserBoxModelFilter() = default;

void BrowserBoxModelFilter::setViewMode(unsigned int mode)
{
    viewMode = mode;
    // Refilters with the mode just stored; without this the view would keep the old mode's rows.
    invalidateFilter();
}

bool BrowserBoxModelFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (viewMode == ViewMode_all)
        return true;
    const auto* treeModel = qobject_cast<const AbstractTreeModel*>(sourceModel());
    if (!treeModel)
        return false;
    const QModelIndex index = treeModel->index(sourceRow, 0, sourceParent);
    if (!index.isValid())
        return false;
    AbstractTreeItem* item = treeModel->getItem(index);
    if (!item)
        return false;
    // This mode tests the item itself, not its scope root, so a row below a configuration item
    // shows only if its own class inherits ConfigData as well.
    if (viewMode == ViewMode_configuration)
        return isConfigurationItem(item);

    AbstractTreeItem* scopeRoot = item->getTreeItemScopeRoot(false);
    if (!scopeRoot)
        return false;
    switch (viewMode) {
    case ViewMode_signal:
        return dynamic_cast<DataItemPool*>(scopeRoot) != nullptr;
    case ViewMode_layout:
        return dynamic_cast<GuiItemPool*>(scopeRoot) != nullptr;
    case ViewMode_interface:
        return dynamic_cast<ComInterface*>(scopeRoot) || dynamic_cast<DataHandler*>(scopeRoot);
    case ViewMode_protocol:
        return dynamic_cast<Plugin_Protocol_Core*>(scopeRoot) || dynamic_cast<ProtocolEngine*>(scopeRoot);
    default:
        return false;
    }
}

bool BrowserBoxModelFilter::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const
{
    const auto* treeModel = qobject_cast<const AbstractTreeModel*>(sourceModel());
    const AbstractTreeModel_Column* column = treeModel ? treeModel->getColumn(sourceColumn) : nullptr;
    if (!column)
        return false;
    switch (column->kind) {
    case AbstractTreeModelItem::Column_path:
    case AbstractTreeModelItem::Column_object:
        return true;
    case AbstractTreeModelItem::Column_property:
        return column->propertyName == titleProperty || column->propertyName == updateProperty;
    // Live values are left out here, although BrowserTreeModelItem can show and edit them.
    case AbstractTreeModelItem::Column_value:
        return false;
    }
    return false;
}
