#ifndef TREEITEMGENERIC_H
#define TREEITEMGENERIC_H

#include "AbstractTreeItemQObject.h"
#include "qvkavrio_export.h"

#include <QHash>
#include <QList>

// A QObject tree item that keeps its children in a plain list, in row order.
// It does not own them: whoever owns the tree deletes them.
class QVKAVRIO_EXPORT TreeItemGeneric : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    TreeItemGeneric(QString elementName, QString objectType, bool acceptsChildren);
    ~TreeItemGeneric() override;

    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    // The index must be valid.
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    QString getTreeItemUniqueId() const override;
    // An index at or below 0 inserts first, one at or beyond the size
    // appends. No checks: insertChild makes them around this call.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;
    void connectToAll() override;
    // Cuts the row signals from every receiver; the edit signals stay.
    void disconnectFromAll() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

protected:
    QString uniqueId;

private:
    QList<AbstractTreeItem*> children;
    // How many times each child is listed: the list takes a child twice if
    // asked to, and the one listed once can leave from the last place
    // without a search of the list (children that go together go last
    // first unless asked otherwise; the first is found at once).
    QHash<const AbstractTreeItem*, int> listed;
};

#endif // TREEITEMGENERIC_H
