/*
 * Keeps the links between mirror nodes and, along with them, the table that finds nodes by item.
 * The table hangs on the top node; insertChild() and removeChildren() climb to it and file or
 * unfile the whole subtree. A subtree put together before it joins a model is therefore filed when
 * it is attached.
 */
#include "AbstractTreeModelItem.h"

#include "QvLog_Interface.h"

namespace {

void logError(const QString& text)
{
    if (qvLog)
        qvLog->log(QvLog_Interface::Type_error, text);
}

} // namespace

AbstractTreeModelItem::AbstractTreeModelItem(AbstractTreeItem* item)
    : item(item)
{
}

AbstractTreeModelItem::~AbstractTreeModelItem()
{
    // Neither the parent's list nor the table is updated here, so a node that is listed has to
    // leave through removeChildren().
    while (!children.isEmpty())
        delete children.takeLast();
    parentNode = nullptr;
    item = nullptr;
}

AbstractTreeModelItem* AbstractTreeModelItem::child(int row) const
{
    if (row < 0 || row >= children.size())
        return nullptr;
    return children.at(row);
}

int AbstractTreeModelItem::childIndex() const
{
    if (!parentNode)
        return 0;
    // A node is listed once (insertChild refuses nodes that have a parent),
    // so the last row, where appended rows are, can be tried first.
    const QList<AbstractTreeModelItem*>& siblings = parentNode->children;
    if (!siblings.isEmpty() && siblings.last() == this)
        return siblings.size() - 1;
    return siblings.indexOf(const_cast<AbstractTreeModelItem*>(this));
}

bool AbstractTreeModelItem::insertChild(int row, AbstractTreeModelItem* child)
{
    if (!child)
        return false;
    if (child->parentNode || child == this) {
        logError(QStringLiteral("AbstractTreeModelItem::insertChild(): consistency error, expecting parent to be NULL"));
        return false;
    }
    child->parentNode = this;
    // The row is clamped: among 3 children, 9 appends and -1 inserts in front.
    children.insert(qBound(0, row, children.size()), child);
    if (NodeTable* table = findNodeTable())
        fileSubtree(table, child);
    return true;
}

bool AbstractTreeModelItem::removeChildren(int position, int count)
{
    // position + count may lie beyond the int range: compare what is left
    // behind the position instead, which cannot overflow.
    if (position < 0 || count > children.size() - position) {
        logError(QStringLiteral("AbstractTreeModelItem::removeChildren(): invalid index"));
        return false;
    }
    NodeTable* table = findNodeTable();
    for (int i = 0; i < count; ++i) {
        AbstractTreeModelItem* child = children.takeAt(position);
        // Unfiling reads the node and its children, so it has to precede the delete.
        if (table)
            unfileSubtree(table, child);
        child->parentNode = nullptr;
        delete child;
    }
    return true;
}

AbstractTreeModelItem::NodeTable* AbstractTreeModelItem::findNodeTable() const
{
    const AbstractTreeModelItem* top = this;
    while (top->parentNode)
        top = top->parentNode;
    return top->nodeTable;
}

void AbstractTreeModelItem::fileSubtree(NodeTable* table, AbstractTreeModelItem* node)
{
    // A node without an item is skipped, but its children are still filed.
    if (node->item)
        table->insert(node->item, node);
    for (AbstractTreeModelItem* child : node->children)
        fileSubtree(table, child);
}

void AbstractTreeModelItem::unfileSubtree(NodeTable* table, AbstractTreeModelItem* node)
{
    // Removes only the pair of this item and this node; other rows showing the same item keep
    // their entries.
    if (node->item)
        table->remove(node->item, node);
    for (AbstractTreeModelItem* child : node->children)
        unfileSubtree(table, child);
}
