#ifndef TREEROWS_H
#define TREEROWS_H

// The project tree and the browser's rows of it, each depth first, so that
// a test can check that the rows follow the tree: none missing, none left
// over, in the same order.
#include "AbstractTreeItem.h"
#include "BrowserTreeModelItem.h"

#include <QAbstractItemModel>
#include <QList>
#include <QModelIndex>

// The item a browser row shows.
inline AbstractTreeItem* itemAt(const QModelIndex& index)
{
    return index.data(BrowserTreeModelItem::ObjectPointerRole).value<AbstractTreeItem*>();
}

// The item of every row below parent, depth first.
inline void collectRows(const QAbstractItemModel* model, const QModelIndex& parent, QList<AbstractTreeItem*>& rows)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        rows << itemAt(index);
        collectRows(model, index, rows);
    }
}

// Every item below the item, depth first.
inline void collectTree(const AbstractTreeItem* item, QList<AbstractTreeItem*>& items)
{
    for (int index = 0; index < item->getTreeItemChildCount(); ++index) {
        AbstractTreeItem* child = item->getTreeItemChildAt(index);
        items << child;
        collectTree(child, items);
    }
}

#endif // TREEROWS_H
