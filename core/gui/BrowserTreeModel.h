#ifndef BROWSERTREEMODEL_H
#define BROWSERTREEMODEL_H

#include "AbstractTreeModel.h"
#include "qvkavrio_export.h"

#include <QStringList>

class AbstractTreeItemQObject;
class AbstractTreeItemQWidget;
class Plugin_GuiItem_Widget;
class QMimeData;

// The item model of the whole project tree for Qt views: one row per tree
// item (signals, layout, interface, protocol engines, configuration), cells
// answered by BrowserTreeModelItem. It follows the tree by subscribing to
// the row notifications of every item it shows, and lets views drag signals
// out as records of DragPayload::signalFormat.
class QVKAVRIO_EXPORT BrowserTreeModel : public AbstractTreeModel
{
    Q_OBJECT

public:
    // A model over the root and everything below it; rows for the children
    // the root already has, and for those to come.
    explicit BrowserTreeModel(Plugin_GuiItem_Widget* root);
    explicit BrowserTreeModel(AbstractTreeItemQObject* root);
    explicit BrowserTreeModel(AbstractTreeItemQWidget* root);
    ~BrowserTreeModel() override;

    QStringList mimeTypes() const override;
    // One record per index that shows a signal, group or device, in the
    // order of the list; always an object, the body empty without records.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

protected:
    AbstractTreeModelItem* afterRowInserted(AbstractTreeItem* item) override;
    void beforeRowRemoved(AbstractTreeItem* item) override;

private:
    void showChildren(AbstractTreeModelItem* node);
    AbstractTreeModelItem* makeNode(AbstractTreeItem* item);
    bool subscribe(AbstractTreeItem* item);
    void unsubscribe(AbstractTreeItem* item);
};

#endif // BROWSERTREEMODEL_H
