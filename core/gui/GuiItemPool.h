#ifndef GUIITEMPOOL_H
#define GUIITEMPOOL_H

#include "Plugin_GuiItem_Widget.h"
#include "qvkavrio_export.h"

#include <QList>
#include <QPointer>

#include <memory>

class QGroupBox;

// The panel: root of a project's GUI item tree ("layout"). It shows the
// placed items inside a group box titled with the item's title, knows one
// template of every item kind and creates items from their XML tags, and
// wires every item that arrives below it to the project root (the items'
// requests to the root's slots, the root's edit-mode and save signals to the
// items) and to the project's signal pool.
//
// The project root belongs to a room above this one, so it is held as a
// plain QObject and reached through its signals and slots by name.
class QVKAVRIO_EXPORT GuiItemPool : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    GuiItemPool();
    // Hands the templates back to their plug-ins after the placed items are
    // gone.
    ~GuiItemPool() override;

    // Wires an item placed below the panel; a second call for the same item
    // adds no connection.
    void configureTreeItem(AbstractTreeItem* item) override;
    // A clone of the template whose kind is the element's tag; null with the
    // critical message "GuiItem '%1' unknown." when no kind has that tag.
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    // Warns of every data path on the panel that found no signal.
    void checkTreeItemConnections() override;
    AbstractTreeItem* createInstance() override;

    // The base's reload, then the title on the group box.
    void reload() override;
    QWidget* getContainer() override;
    // No signal binds to the panel itself.
    bool acceptsDataItem(DataItem* signal) override;
    bool isLayoutRoot() override;
    QString getTreeItemUniqueId() const override;

    // The object that receives the items' requests (slots onMap,
    // onAutoConnect, onActionUpdated, onAddElement, onRemoveMe, onSwap,
    // onExecuteScript; signals startEditProperty, stopEditProperty) and sends
    // editMode(bool) and saveEvent(). Items configured before it is set get
    // no relays. A placed item takes the panel's own edit mode and base path,
    // which the project root keeps through its editMode signal and
    // setBasePath.
    void setProjectRoot(QObject* root) { projectRoot = root; }
    QObject* getProjectRoot() const { return projectRoot; }

    // Sets the signal pool on the panel and on every GUI item below it, so
    // that a pool arriving after the items, or going away (null), is seen by
    // all of them; items placed later take it when they are configured.
    void setDataItemPoolRecursive(DataItemPool* pool);

    // One template of every installed item kind.
    const QList<AbstractTreeItem*>& getTemplates() const { return templates; }

private:
    QGroupBox* groupBox;
    QPointer<QObject> projectRoot;
    // One template of every GUI item kind, owned by the panel unless they
    // belong to the shared set that the handle keeps.
    QList<AbstractTreeItem*> templates;
    std::shared_ptr<void> sharedTemplates;
};

#endif // GUIITEMPOOL_H
