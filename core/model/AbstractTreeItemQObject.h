#ifndef ABSTRACTTREEITEMQOBJECT_H
#define ABSTRACTTREEITEMQOBJECT_H

#include "AbstractTreeItem.h"
#include "qvkavrio_export.h"

#include <QObject>

// A tree item that is also a QObject: the base of every item that is not a
// widget. It turns the tree's notifications into Qt signals, which tree
// models and the items' owners connect to.
class QVKAVRIO_EXPORT AbstractTreeItemQObject : public QObject, public AbstractTreeItem
{
    Q_OBJECT

public:
    AbstractTreeItemQObject(QString elementName, QString objectType, bool acceptsChildren);
    ~AbstractTreeItemQObject() override;

    void notifyStartEditProperty() override;
    void notifyStopEditProperty() override;
    void notifyBeforeRowRemoved(AbstractTreeItem* child) override;
    void notifyAfterRowInserted(AbstractTreeItem* child) override;

signals:
    void startEditProperty(AbstractTreeItem* item);
    void stopEditProperty(AbstractTreeItem* item);
    void afterRowInserted(AbstractTreeItem* parent, AbstractTreeItem* item);
    void beforeRowRemoved(AbstractTreeItem* parent, AbstractTreeItem* item);
};

#endif // ABSTRACTTREEITEMQOBJECT_H
