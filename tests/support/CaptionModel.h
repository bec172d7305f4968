#ifndef CAPTIONMODEL_H
#define CAPTIONMODEL_H

// A tree model with one column of captions over any item tree, for tests
// that watch the rows follow the tree. Header only: the program that
// includes it links qvKavrio.
#include "AbstractTreeItem.h"
#include "AbstractTreeModel.h"

class CaptionNode : public AbstractTreeModelItem
{
public:
    using AbstractTreeModelItem::AbstractTreeModelItem;
    QVariant data(const AbstractTreeModel_Column*, int role) const override
    {
        return role == Qt::DisplayRole && getItem() ? getItem()->getCaptionText() : QVariant();
    }
    bool setData(const AbstractTreeModel_Column*, int, const QVariant&) override { return false; }
    Qt::ItemFlags flags(const AbstractTreeModel_Column*) const override { return Qt::NoItemFlags; }
};

class CaptionModel : public AbstractTreeModel
{
public:
    // Rows for the children the tree already has, and for those to come.
    explicit CaptionModel(AbstractTreeItem* top)
        : AbstractTreeModel(makeNode(top))
    {
        addColumn(new AbstractTreeModel_Column(QStringLiteral("Caption"), QString(),
                                               AbstractTreeModelItem::Column_path));
    }
    void clear() { getRootItem()->removeChildren(0, getRootItem()->childCount()); }

protected:
    AbstractTreeModelItem* afterRowInserted(AbstractTreeItem* item) override { return makeNode(item); }
    void beforeRowRemoved(AbstractTreeItem*) override {}

private:
    static CaptionNode* makeNode(AbstractTreeItem* item)
    {
        auto* node = new CaptionNode(item);
        for (int i = 0; i < item->getTreeItemChildCount(); ++i)
            node->insertChild(i, makeNode(item->getTreeItemChildAt(i)));
        return node;
    }
};

#endif // CAPTIONMODEL_H
