#ifndef ABSTRACTTREEMODELITEM_H
#define ABSTRACTTREEMODELITEM_H

#include "qvkavrio_export.h"

#include <QList>
#include <QMultiHash>
#include <QString>
#include <QVariant>
#include <Qt>

class AbstractTreeItem;
class AbstractTreeModel_Column;

// One row of a tree model: a node of the mirror tree that a model keeps of
// an item tree. What its cells show is up to the subclass.
class QVKAVRIO_EXPORT AbstractTreeModelItem
{
public:
    // The kind of a column; the model itself reads only Column_property and
    // Column_value.
    enum Column : int
    {
        Column_path = 0,
        Column_property = 1,
        Column_object = 2,
        Column_value = 3
    };

    explicit AbstractTreeModelItem(AbstractTreeItem* item);
    // Deletes the children, last first.
    virtual ~AbstractTreeModelItem();

    AbstractTreeModelItem(const AbstractTreeModelItem&) = delete;
    AbstractTreeModelItem& operator=(const AbstractTreeModelItem&) = delete;

    virtual QVariant data(const AbstractTreeModel_Column* column, int role) const = 0;
    virtual bool setData(const AbstractTreeModel_Column* column, int role, const QVariant& value) = 0;
    virtual Qt::ItemFlags flags(const AbstractTreeModel_Column* column) const = 0;

    AbstractTreeModelItem* child(int row) const;
    int childCount() const { return children.size(); }
    AbstractTreeModelItem* parent() const { return parentNode; }
    // 0 without a parent; -1 when the parent does not list the node.
    int childIndex() const;
    // Takes the node (and its subtree); a node that already has a parent is
    // refused, so that no node is ever listed twice.
    bool insertChild(int row, AbstractTreeModelItem* child);
    // Removes and deletes count children from position on.
    bool removeChildren(int position, int count);

    AbstractTreeItem* getItem() const { return item; }

private:
    friend class AbstractTreeModel;
    using NodeTable = QMultiHash<const AbstractTreeItem*, AbstractTreeModelItem*>;

    NodeTable* findNodeTable() const;
    static void fileSubtree(NodeTable* table, AbstractTreeModelItem* node);
    static void unfileSubtree(NodeTable* table, AbstractTreeModelItem* node);

    QList<AbstractTreeModelItem*> children;
    AbstractTreeModelItem* parentNode = nullptr;
    AbstractTreeItem* item;
    // Set on the root node of a model only: the model's nodes by the item
    // they show, kept up to date by insertChild and removeChildren.
    NodeTable* nodeTable = nullptr;
};

// One column of a tree model: its header, and for property columns the name
// of the item property it shows.
class QVKAVRIO_EXPORT AbstractTreeModel_Column
{
public:
    AbstractTreeModel_Column(QVariant header, QString propertyName, AbstractTreeModelItem::Column kind)
        : header(std::move(header))
        , propertyName(std::move(propertyName))
        , kind(kind)
    {
    }

    QVariant header;
    QString propertyName;
    AbstractTreeModelItem::Column kind;
};

#endif // ABSTRACTTREEMODELITEM_H
