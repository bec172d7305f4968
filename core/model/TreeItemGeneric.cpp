/*
 * Implements a tree node over a row-ordered list of child pointers and a hash that counts how
 * often each child is listed. Insert and remove must update both together: membership is answered
 * from the hash, while rows and the child count come from the list.
 */
#include "TreeItemGeneric.h"

TreeItemGeneric::TreeItemGeneric(QString elementName, QString objectType, bool acceptsChildren)
    : AbstractTreeItemQObject(std::move(elementName), std::move(objectType), acceptsChildren)
{
}

TreeItemGeneric::~TreeItemGeneric() = default;

bool TreeItemGeneric::hasTreeItemChilds() const
{
    return !children.isEmpty();
}

int TreeItemGeneric::getTreeItemChildCount() const
{
    return children.size();
}

AbstractTreeItem* TreeItemGeneric::getTreeItemChildAt(int index) const
{
    return children.at(index);
}

int TreeItemGeneric::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    return children.indexOf(child);
}

QString TreeItemGeneric::getTreeItemUniqueId() const
{
    return uniqueId;
}

bool TreeItemGeneric::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    // With three children, index 7 becomes 3 and index -1 becomes 0.
    children.insert(qBound(0, index, children.size()), child);
    // A child new to the hash starts at 0, so its first insertion makes the count 1.
    ++listed[child];
    return true;
}

bool TreeItemGeneric::containsTreeItemChild(AbstractTreeItem* child) const
{
    return listed.contains(child);
}

void TreeItemGeneric::removeOneTreeItemChild(AbstractTreeItem* child)
{
    const auto entry = listed.find(child);
    if (entry == listed.end())
        return;
    // The first place it holds goes; listed once, that may be the last.
    if (entry.value() == 1 && children.constLast() == child)
        children.removeLast();
    else
        children.removeOne(child);
    // The entry has to go at zero, because containsTreeItemChild tests for the key and not for its
    // count.
    if (--entry.value() == 0)
        listed.erase(entry);
}

void TreeItemGeneric::connectToAll() {}

void TreeItemGeneric::disconnectFromAll()
{
    disconnect(this, &AbstractTreeItemQObject::afterRowInserted, nullptr, nullptr);
    disconnect(this, &AbstractTreeItemQObject::beforeRowRemoved, nullptr, nullptr);
}

QVariant TreeItemGeneric::setKavrioProperty(QString, QVariant)
{
    return QVariant();
}

QVariant TreeItemGeneric::getKavrioProperty(QString) const
{
    return QVariant();
}
