#ifndef BROWSERBOX_H
#define BROWSERBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>

class AbstractTreeItem;
class BrowserTreeModel;
class KavrioProperty;

// The dock in which the user browses the open project as a tree. So far the
// dock and the operations the central object calls; the tree view comes
// with the browser model.
class QVKAVRIO_EXPORT BrowserBox : public QDockWidget
{
    Q_OBJECT

public:
    explicit BrowserBox(QWidget* parent);
    ~BrowserBox() override;

    void setModel(BrowserTreeModel* model);
    BrowserTreeModel* getModel() const { return model; }
    void resetView();

public slots:
    void onSelectSignal(AbstractTreeItem* pool, KavrioProperty* property);

private:
    BrowserTreeModel* model = nullptr;
};

#endif // BROWSERBOX_H
