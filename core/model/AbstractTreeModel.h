#ifndef ABSTRACTTREEMODEL_H
#define ABSTRACTTREEMODEL_H

#include "AbstractTreeModelItem.h"
#include "qvkavrio_export.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QVector>

class AbstractTreeItem;

// Item model that shows a subtree of the project tree in Qt views. It keeps a
// mirror tree of AbstractTreeModelItem nodes that follows the items' row
// signals; subclasses make the node for each new item and decide what the
// cells show.
class QVKAVRIO_EXPORT AbstractTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Takes ownership of the root node, whose children are the top-level rows.
    explicit AbstractTreeModel(AbstractTreeModelItem* root);
    ~AbstractTreeModel() override;

    // Takes ownership of the column.
    void addColumn(AbstractTreeModel_Column* column);
    // The description of the column at that place; null outside the columns.
    const AbstractTreeModel_Column* getColumn(int index) const;
    int getColumnIndex(AbstractTreeModelItem::Column kind) const;
    // The first property column showing that property.
    int getColumnIndex(const QString& name) const;

    AbstractTreeItem* getItem(const QModelIndex& index) const;
    AbstractTreeModelItem* getModelItem(const QModelIndex& index) const;
    AbstractTreeModelItem* getRootItem() const { return root; }

    // The row showing item below the model's top, or an invalid index.
    QModelIndex findIndex(AbstractTreeItem* item, bool recursive) const;
    // The row showing item below start (only direct children unless
    // recursive), or an invalid index. Answered from the node table; the
    // pre-order walk is used only when several rows show the same item.
    QModelIndex findIndex(QModelIndex start, AbstractTreeItem* item, bool recursive) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    // Only cells of the first column have rows below them, as index() builds
    // them; a cell of another column answers 0.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Many rows below `parent` change at once: its children are deleted or
    // moved away together, or a subtree is read in below it. Holding takes
    // the rows of its children out in one range, and the row notices from
    // below `parent` are let pass while it is held; the release shows the
    // children it has then in one range. Rows removed or added one at a
    // time each cost the model's persistent indexes and every proxy's row
    // mapping once, so n of them cost n squared; a range costs them once.
    // Holds on one item count up. A parent the model does not show, or
    // shows only below a held one, is left alone.
    void holdChildRows(AbstractTreeItem* parent);
    void releaseChildRows(AbstractTreeItem* parent);
    // Whether the item or one above it is held.
    bool isUnderHold(const AbstractTreeItem* item) const;

public slots:
    void onAfterRowInserted(AbstractTreeItem* parent, AbstractTreeItem* item);
    void onBeforeRowRemoved(AbstractTreeItem* parent, AbstractTreeItem* item);

protected:
    // The node for a newly inserted tree item (with the nodes of its subtree
    // if it should show them); the model takes ownership.
    virtual AbstractTreeModelItem* afterRowInserted(AbstractTreeItem* item) = 0;
    // Called once the item's row is gone.
    virtual void beforeRowRemoved(AbstractTreeItem* item) = 0;

private:
    static bool isValidIndex(const QModelIndex& index);
    QModelIndex walkFindIndex(const QModelIndex& start, AbstractTreeItem* item, bool recursive) const;
    // The row showing `item` and its node: the root for the root's item.
    bool findShownRow(const AbstractTreeItem* item, QModelIndex* index, AbstractTreeModelItem** node) const;
    // Removes every row below the node in one range.
    void removeAllRows(const QModelIndex& parentIndex, AbstractTreeModelItem* parentNode);
    // Holds lapse with the rows of their items.
    void dropLapsedHolds();

    AbstractTreeModelItem* root;
    QVector<AbstractTreeModel_Column*> columns;
    AbstractTreeModelItem::NodeTable nodeTable;
    // Held items, each with its count of holds.
    QHash<const AbstractTreeItem*, int> heldItems;
};

// Holds the rows of an item's children in the item's model (see
// AbstractTreeModel::holdChildRows) for as long as it lives. Without a
// model it does nothing.
class QVKAVRIO_EXPORT ChildRowsHold
{
public:
    explicit ChildRowsHold(AbstractTreeItem* item);
    ~ChildRowsHold();

    ChildRowsHold(const ChildRowsHold&) = delete;
    ChildRowsHold& operator=(const ChildRowsHold&) = delete;

private:
    QPointer<AbstractTreeModel> model;
    AbstractTreeItem* item;
};

#endif // ABSTRACTTREEMODEL_H
