/*
 * Mirrors an item tree in nodes and answers Qt's model calls from them; each index carries its
 * node as internal pointer. Row notices find their parent through the node table and change the
 * mirror between the begin and end calls that Qt requires. For bulk changes holdChildRows()
 * empties a parent's rows, notices from below it are ignored, and the last releaseChildRows()
 * reads the children anew. ChildRowsHold ties such a pair to a scope. The root node is no row
 * itself: towards Qt it is the invalid index.
 */
#include "AbstractTreeModel.h"

#include "AbstractTreeItem.h"
#include "QvLog_Interface.h"

namespace {

void logLine(QvLog_Interface::Type type, const QString& text)
{
    if (qvLog)
        qvLog->log(type, text);
}

// Stands in for a missing root node: shows nothing.
class EmptyRootNode : public AbstractTreeModelItem
{
public:
    // The item is null, so getItem() answers null for an invalid index, and the parent of a row
    // notice, which is checked for null first, never equals root->item.
    EmptyRootNode()
        : AbstractTreeModelItem(nullptr)
    {
    }
    QVariant data(const AbstractTreeModel_Column*, int) const override { return QVariant(); }
    bool setData(const AbstractTreeModel_Column*, int, const QVariant&) override { return false; }
    Qt::ItemFlags flags(const AbstractTreeModel_Column*) const override { return Qt::NoItemFlags; }
};

} // namespace

AbstractTreeModel::AbstractTreeModel(AbstractTreeModelItem* root)
    : QAbstractItemModel(nullptr)
    , root(root ? root : new EmptyRootNode)
{
    // insertChild() files nodes only when the top node has a table, so children the root brought
    // along are filed here. The root itself is not filed, which is why callers compare with
    // root->item before they search.
    this->root->nodeTable = &nodeTable;
    for (AbstractTreeModelItem* child : this->root->children)
        AbstractTreeModelItem::fileSubtree(&nodeTable, child);
}

AbstractTreeModel::~AbstractTreeModel()
{
    qDeleteAll(columns);
    columns.clear();
    // Rows still present are only logged. Deleting the root deletes their nodes as well, without a
    // beforeRowRemoved() call.
    if (root->childCount() > 0)
        logLine(QvLog_Interface::Type_debug,
                QStringLiteral("AbstractTreeModel::~AbstractTreeModel(): ERROR, expecting _root to have no childs"));
    root->nodeTable = nullptr;
    delete root;
}

void AbstractTreeModel::addColumn(AbstractTreeModel_Column* column)
{
    if (column)
        columns.append(column);
}

const AbstractTreeModel_Column* AbstractTreeModel::getColumn(int index) const
{
    return index >= 0 && index < columns.size() ? columns.at(index) : nullptr;
}

int AbstractTreeModel::getColumnIndex(AbstractTreeModelItem::Column kind) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i)->kind == kind)
            return i;
    return -1;
}

int AbstractTreeModel::getColumnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i)->kind == AbstractTreeModelItem::Column_property && columns.at(i)->propertyName == name)
            return i;
    return -1;
}

AbstractTreeItem* AbstractTreeModel::getItem(const QModelIndex& index) const
{
    if (!isValidIndex(index))
        return root->item;
    return getModelItem(index)->item;
}

// The pointer is taken as it is: null for an invalid index, and a foreign pointer for an index of
// another model, which isValidIndex() does not tell apart. Callers check before they use the node.
AbstractTreeModelItem* AbstractTreeModel::getModelItem(const QModelIndex& index) const
{
    return static_cast<AbstractTreeModelItem*>(index.internalPointer());
}

bool AbstractTreeModel::isValidIndex(const QModelIndex& index)
{
    return index.row() >= 0 && index.column() >= 0 && index.model();
}

QModelIndex AbstractTreeModel::findIndex(AbstractTreeItem* item, bool recursive) const
{
    // This index is only a handle that carries the root node into the search. Its position 0, 0
    // names no real row, so it should not be handed out.
    return findIndex(createIndex(0, 0, root), item, recursive);
}

QModelIndex AbstractTreeModel::findIndex(QModelIndex start, AbstractTreeItem* item, bool recursive) const
{
    // A row of another model holds nodes this model can not read.
    if (start.model() != this)
        return QModelIndex();
    // Nodes without an item are not in the table, so a search for null has to walk. A start
    // outside column 0 has no rows below it, and the walk then finds nothing.
    if (start.column() != 0 || !item)
        return walkFindIndex(start, item, recursive);

    // Every node below the root is in the table, so one hit that lies below
    // start is the row the walk would find; an item shown by several rows
    // takes the walk, which knows which of them comes first.
    const int shown = nodeTable.count(item);
    if (shown == 0)
        return QModelIndex();
    if (shown > 1)
        return walkFindIndex(start, item, recursive);

    AbstractTreeModelItem* node = nodeTable.value(item);
    const AbstractTreeModelItem* startNode = getModelItem(start);
    bool below = node->parentNode == startNode;
    // The climb goes from the hit towards the top, so it costs the depth of the node and not the
    // size of the subtree. For a node two levels below start, the first comparison fails and the
    // second step up meets start; without recursive the same node does not count.
    if (!below && recursive) {
        for (const AbstractTreeModelItem* up = node->parentNode; up && !below; up = up->parentNode)
            below = up == startNode;
    }
    if (!below)
        return QModelIndex();
    return createIndex(node->childIndex(), 0, node);
}

// A pre-order walk over the rows below start.
QModelIndex AbstractTreeModel::walkFindIndex(const QModelIndex& start, AbstractTreeItem* item, bool recursive) const
{
    if (!start.model())
        return QModelIndex();
    QModelIndex current = index(0, 0, start);
    if (!current.isValid())
        return QModelIndex();
    if (getModelItem(current)->item == item)
        return current;
    for (;;) {
        if (recursive) {
            // The current row has been compared already, so its subtree comes next and only then
            // its next sibling. That order makes the first match the topmost one. Past the last
            // sibling index() returns an invalid index, which ends the loop.
            const QModelIndex found = walkFindIndex(current, item, true);
            if (found.isValid())
                return found;
        }
        current = current.sibling(current.row() + 1, 0);
        if (!current.isValid())
            return QModelIndex();
        if (getModelItem(current)->item == item)
            return current;
    }
}

QModelIndex AbstractTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (isValidIndex(parent) && parent.column() != 0)
        return QModelIndex();
    const AbstractTreeModelItem* parentNode = isValidIndex(parent) ? getModelItem(parent) : root;
    AbstractTreeModelItem* child = parentNode->child(row);
    if (!child)
        return QModelIndex();
    return createIndex(row, column, child);
}

QModelIndex AbstractTreeModel::parent(const QModelIndex& index) const
{
    if (!isValidIndex(index))
        return QModelIndex();
    // Top-level rows have the root as parent node and must report an invalid parent, or views
    // would see one level too many. Other parents are given in column 0, the only column with rows
    // below it.
    AbstractTreeModelItem* parentNode = getModelItem(index)->parentNode;
    if (!parentNode || parentNode == root)
        return QModelIndex();
    return createIndex(parentNode->childIndex(), 0, parentNode);
}

int AbstractTreeModel::rowCount(const QModelIndex& parent) const
{
    // Rows that index() would not hand out must not be counted: views and
    // proxies ask for every counted row and would get invalid indexes.
    if (isValidIndex(parent) && parent.column() != 0)
        return 0;
    const AbstractTreeModelItem* parentNode = isValidIndex(parent) ? getModelItem(parent) : root;
    return parentNode->childCount();
}

int AbstractTreeModel::columnCount(const QModelIndex&) const
{
    return columns.size();
}

QVariant AbstractTreeModel::data(const QModelIndex& index, int role) const
{
    // index() does not compare the column with the number of columns, so it is checked here before
    // columns.at() is reached.
    if (!isValidIndex(index) || index.column() >= columns.size())
        return QVariant();
    return getModelItem(index)->data(columns.at(index.column()), role);
}

bool AbstractTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isValidIndex(index) || index.column() >= columns.size())
        return false;
    // Every edit reaches the node as text.
    if (!getModelItem(index)->setData(columns.at(index.column()), role, QVariant(value.toString())))
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant AbstractTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns.size())
        return QVariant();
    return columns.at(section)->header;
}

Qt::ItemFlags AbstractTreeModel::flags(const QModelIndex& index) const
{
    if (!isValidIndex(index))
        return Qt::NoItemFlags;
    // The node's flags are added to those of the base class, so a node can make a cell editable,
    // for example, but can not take away that it is enabled and selectable.
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (index.column() < columns.size())
        result |= getModelItem(index)->flags(columns.at(index.column()));
    return result;
}

// Expects the item to be in the parent's child list already, since the row is read from there.
// Each check that can fail comes before beginInsertRows(), because an announced insertion has to
// be carried out.
void AbstractTreeModel::onAfterRowInserted(AbstractTreeItem* parent, AbstractTreeItem* item)
{
    if (!parent || !item)
        return;
    // Below a held item the rows come in one range at its release.
    if (isUnderHold(parent))
        return;
    // Rows are mostly appended (a file being read): look at the last row
    // before scanning. An item is listed once, so both give the same row.
    const int count = parent->getTreeItemChildCount();
    const int row = count > 0 && parent->getTreeItemChildAt(count - 1) == item
                        ? count - 1
                        : parent->indexOfTreeItemChild(item);
    const QString invalidIndex = QStringLiteral("AbstractTreeModel::onAfterRowInserted(): invalid index");
    QModelIndex parentIndex;
    AbstractTreeModelItem* parentNode = root;
    if (parent != root->item)
        parentIndex = findIndex(parent, true);
    if (row < 0) {
        logLine(QvLog_Interface::Type_error, invalidIndex);
        return;
    }
    if (parent != root->item) {
        // A parent this model does not show has no row to insert under.
        if (!parentIndex.isValid()) {
            logLine(QvLog_Interface::Type_error,
                    QStringLiteral("AbstractTreeModel::onAfterRowInserted(): parent not found"));
            return;
        }
        parentNode = getModelItem(parentIndex);
    }
    // A row beyond the mirror's rows would leave the model and its views
    // out of step.
    if (row > parentNode->childCount()) {
        // With 2 mirrored rows, row 2 appends and passes, while row 3 would leave a gap and ends
        // here.
        logLine(QvLog_Interface::Type_error, invalidIndex);
        return;
    }
    // The node is made before the insertion is announced, so a subclass can return null to keep
    // the item out of the model. A node that has a parent is turned away here because
    // insertChild() would refuse it after the views had been told of the row.
    AbstractTreeModelItem* node = afterRowInserted(item);
    if (!node)
        return;
    if (node->parentNode) {
        logLine(QvLog_Interface::Type_error,
                QStringLiteral("AbstractTreeModelItem::insertChild(): consistency error, expecting parent to be NULL"));
        return;
    }
    beginInsertRows(parentIndex, row, row);
    parentNode->insertChild(row, node);
    endInsertRows();
}

// The row is taken from the mirror and not from the item's place among its siblings, as the two
// differ when the subclass left out some children.
void AbstractTreeModel::onBeforeRowRemoved(AbstractTreeItem* parent, AbstractTreeItem* item)
{
    if (!parent || !item)
        return;
    // Below a held item the rows went in one range when it was held.
    if (isUnderHold(parent))
        return;
    QModelIndex parentIndex;
    AbstractTreeModelItem* parentNode = root;
    QModelIndex childIndex;
    if (parent == root->item) {
        childIndex = findIndex(item, false);
    } else {
        parentIndex = findIndex(parent, true);
        if (parentIndex.isValid()) {
            parentNode = getModelItem(parentIndex);
            childIndex = findIndex(parentIndex, item, false);
        }
    }
    if (!childIndex.isValid()) {
        logLine(QvLog_Interface::Type_error, QStringLiteral("AbstractTreeModel::onBeforeRowRemoved(): item not found"));
        return;
    }
    const int row = childIndex.row();
    beginRemoveRows(parentIndex, row, row);
    parentNode->removeChildren(row, 1);
    endRemoveRows();
    // The nodes of the removed subtree have left the table by now, so holds on items in it can be
    // recognized and dropped.
    dropLapsedHolds();
    beforeRowRemoved(item);
}

// --- Rows of many children at once -----------------------------------------------

void AbstractTreeModel::holdChildRows(AbstractTreeItem* parent)
{
    if (!parent)
        return;
    const auto held = heldItems.find(parent);
    if (held != heldItems.end()) {
        ++held.value();
        return;
    }
    QModelIndex parentIndex;
    AbstractTreeModelItem* parentNode = nullptr;
    if (isUnderHold(parent) || !findShownRow(parent, &parentIndex, &parentNode))
        return;
    // The hold is entered before the rows go, so notices that arrive during the removal are
    // ignored already. Holds on items further down lapse with their rows: if a child was held
    // before its parent, its entry is erased here and its own release later finds nothing to do.
    heldItems.insert(parent, 1);
    removeAllRows(parentIndex, parentNode);
}

void AbstractTreeModel::releaseChildRows(AbstractTreeItem* parent)
{
    // Looked up before the item is touched: a hold whose row went lapsed
    // with it, and its item may be gone.
    const auto held = heldItems.find(parent);
    if (held == heldItems.end())
        return;
    // After two holds the first release goes from 2 to 1 and stops here; the second reaches 0 and
    // brings the rows back.
    if (--held.value() > 0)
        return;
    // Must come before isUnderHold(), which also looks at the item itself and would otherwise
    // report it as still held.
    heldItems.erase(held);
    QModelIndex parentIndex;
    AbstractTreeModelItem* parentNode = nullptr;
    if (isUnderHold(parent) || !findShownRow(parent, &parentIndex, &parentNode))
        return;
    // Nothing below the item was let in while it was held; a row that came
    // all the same goes, so that the rows follow the children's order.
    removeAllRows(parentIndex, parentNode);
    // The nodes are gathered first because beginInsertRows() needs the exact range. If the
    // subclass returns null for one of 5 children, 4 nodes remain and rows 0 to 3 are announced.
    QList<AbstractTreeModelItem*> nodes;
    const int count = parent->getTreeItemChildCount();
    nodes.reserve(count);
    for (int index = 0; index < count; ++index) {
        AbstractTreeModelItem* node = afterRowInserted(parent->getTreeItemChildAt(index));
        if (!node)
            continue;
        if (node->parentNode) {
            logLine(QvLog_Interface::Type_error,
                    QStringLiteral("AbstractTreeModelItem::insertChild(): consistency error, expecting parent to be NULL"));
            continue;
        }
        nodes.append(node);
    }
    if (nodes.isEmpty())
        return;
    beginInsertRows(parentIndex, 0, nodes.size() - 1);
    // The parent has no rows at this point, so appending one by one fills exactly the announced
    // range.
    for (AbstractTreeModelItem* node : qAsConst(nodes))
        parentNode->insertChild(parentNode->childCount(), node);
    endInsertRows();
}

// Climbs the item tree and not the mirror, because items below a held one have no nodes to climb
// from. The item has to be alive for this unless nothing is held.
bool AbstractTreeModel::isUnderHold(const AbstractTreeItem* item) const
{
    if (heldItems.isEmpty())
        return false;
    for (; item; item = item->getTreeItemParent())
        if (heldItems.contains(item))
            return true;
    return false;
}

// For the root's item the result is the invalid index together with the root node, as Qt's begin
// calls expect for top-level rows. When the item is not shown, node is left unchanged.
bool AbstractTreeModel::findShownRow(const AbstractTreeItem* item, QModelIndex* index,
                                     AbstractTreeModelItem** node) const
{
    if (item == root->item) {
        *index = QModelIndex();
        *node = root;
        return true;
    }
    *index = findIndex(const_cast<AbstractTreeItem*>(item), true);
    if (!index->isValid())
        return false;
    *node = getModelItem(*index);
    return true;
}

void AbstractTreeModel::removeAllRows(const QModelIndex& parentIndex, AbstractTreeModelItem* parentNode)
{
    const int count = parentNode->childCount();
    if (count == 0)
        return;
    // The items are copied out because removeChildren() deletes the nodes that name them. The
    // subclass is told only after endRemoveRows(), when the model is consistent again.
    QVector<AbstractTreeItem*> items;
    items.reserve(count);
    for (const AbstractTreeModelItem* node : qAsConst(parentNode->children))
        items.append(node->item);
    beginRemoveRows(parentIndex, 0, count - 1);
    parentNode->removeChildren(0, count);
    endRemoveRows();
    dropLapsedHolds();
    // Last first, as the children of a deleted item go.
    for (auto item = items.crbegin(); item != items.crend(); ++item)
        if (*item)
            beforeRowRemoved(*item);
}

void AbstractTreeModel::dropLapsedHolds()
{
    // The keys are only hashed and compared, never dereferenced, since a lapsed hold may name a
    // deleted item. erase() already yields the next entry, so the iterator is advanced only for
    // holds that stay.
    for (auto held = heldItems.begin(); held != heldItems.end();) {
        if (held.key() == root->item || nodeTable.contains(held.key()))
            ++held;
        else
            held = heldItems.erase(held);
    }
}

// The model is looked up once, so the release goes to the model that took the hold even if the
// item has changed models since.
ChildRowsHold::ChildRowsHold(AbstractTreeItem* item)
    : model(item ? item->getModel() : nullptr)
    , item(item)
{
    if (model)
        model->holdChildRows(item);
}

ChildRowsHold::~ChildRowsHold()
{
    // The pointer is null if the model was deleted in the meantime. The item may be gone too if
    // its row went first: releaseChildRows() looks the pointer up before it uses it.
    if (model)
        model->releaseChildRows(item);
}
