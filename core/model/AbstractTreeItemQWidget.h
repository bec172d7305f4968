#ifndef ABSTRACTTREEITEMQWIDGET_H
#define ABSTRACTTREEITEMQWIDGET_H

#include "AbstractTreeItem.h"
#include "qvkavrio_export.h"

#include <QWidget>

// A tree item that is also a QWidget: the base of the GUI items of the
// workbench. It turns the tree's notifications into Qt signals, which tree
// models and the items' owners connect to.
class QVKAVRIO_EXPORT AbstractTreeItemQWidget : public QWidget, public AbstractTreeItem
{
    Q_OBJECT

public:
    AbstractTreeItemQWidget(QString elementName, QString objectType, bool acceptsChildren);
    ~AbstractTreeItemQWidget() override;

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

#endif // ABSTRACTTREEITEMQWIDGET_H
