#ifndef PROPERTYBOX_H
#define PROPERTYBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>

class AbstractTreeItem;
class KavrioProperty;

// The dock in which the user edits the properties of the selected item. So
// far it follows the selection and the enabling requests of the project;
// the editor it shows comes with property editing.
class QVKAVRIO_EXPORT PropertyBox : public QDockWidget
{
    Q_OBJECT

public:
    PropertyBox(const QString& title, QWidget* parent);
    ~PropertyBox() override;

    AbstractTreeItem* currentItem() const { return item; }
    bool isEnabledForEditing() const { return enabled; }

signals:
    void sigSelectSignal(AbstractTreeItem* item, KavrioProperty* property);

public slots:
    void onSetItem(AbstractTreeItem* item);
    void onUnsetItem(AbstractTreeItem* item);
    void onEnable();
    void onDisable();

private:
    void setItem(AbstractTreeItem* item);

    AbstractTreeItem* item = nullptr;
    bool enabled = true;
};

#endif // PROPERTYBOX_H
