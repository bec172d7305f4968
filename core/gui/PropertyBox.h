#ifndef PROPERTYBOX_H
#define PROPERTYBOX_H

#include "LifeGuard.h"
#include "qvkavrio_export.h"

#include <QDockWidget>

class AbstractTreeItem;
class KavrioProperty;
class QScrollArea;

// The dock in which the user edits the properties of the item selected in
// the project tree or on the panel: it shows that item's property editor in
// a scroll area, follows the selection and the enabling requests of the
// project, and passes the requests of signal-selection rows ("+") on as its
// own signal, so that a signal can be chosen for the property elsewhere.
class QVKAVRIO_EXPORT PropertyBox : public QDockWidget
{
    Q_OBJECT

public:
    PropertyBox(const QString& title, QWidget* parent);
    ~PropertyBox() override;

    // The item whose editor is shown; null when none, and null as soon as
    // that editor closed elsewhere (its item deleted, or another host
    // opened the item's editor).
    AbstractTreeItem* currentItem() const;
    bool isEnabledForEditing() const { return enabled; }
    QScrollArea* getScrollArea() const { return scrollArea; }

signals:
    void sigSelectSignal(AbstractTreeItem* item, KavrioProperty* property);
    // The item whose editor the box now shows, null when it shows none; so
    // that the browser can highlight the item being edited and no other.
    void itemShown(AbstractTreeItem* item);

public slots:
    void onSetItem(AbstractTreeItem* item);
    // Shows nothing when the item is the one shown; otherwise nothing
    // happens.
    void onUnsetItem(AbstractTreeItem* item);
    // Allows the next item set to be shown; the dock stays empty until then.
    void onEnable();
    void onDisable();

private:
    void setItem(AbstractTreeItem* item);

    // Not owned. Only read while editorGuard is alive: not every item tells
    // the box before it goes.
    AbstractTreeItem* item = nullptr;
    // Alive while the editor shown here stays open.
    LifeGuard editorGuard;
    QScrollArea* scrollArea = nullptr;
    bool enabled = true;
};

#endif // PROPERTYBOX_H
