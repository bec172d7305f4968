/*
 * Re-emits the tree's edit and row notifications as Qt signals, with this item first.
 */
#include "AbstractTreeItemQObject.h"

// The null QObject parent leaves deletion to the item's owner.
AbstractTreeItemQObject::AbstractTreeItemQObject(QString elementName, QString objectType, bool acceptsChildren)
    : QObject(nullptr)
    , AbstractTreeItem(std::move(elementName), std::move(objectType), acceptsChildren)
{
}

AbstractTreeItemQObject::~AbstractTreeItemQObject() = default;

void AbstractTreeItemQObject::notifyStartEditProperty()
{
    emit startEditProperty(this);
}

void AbstractTreeItemQObject::notifyStopEditProperty()
{
    emit stopEditProperty(this);
}

void AbstractTreeItemQObject::notifyBeforeRowRemoved(AbstractTreeItem* child)
{
    // Directly connected slots finish before this returns; queued ones may run after the removal.
    emit beforeRowRemoved(this, child);
}

void AbstractTreeItemQObject::notifyAfterRowInserted(AbstractTreeItem* child)
{
    emit afterRowInserted(this, child);
}
