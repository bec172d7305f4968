#ifndef BROWSERBOX_H
#define BROWSERBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>

class AbstractTreeItem;
class BrowserBoxModelFilter;
class BrowserTreeModel;
class KavrioProperty;
class QAction;
class QComboBox;
class QDialog;
class QMenu;
class QTreeView;

// The dock in which the user browses the open project as a tree: a selector
// narrows it to one section, selecting a row shows the item in the property
// box, and the context menu adds, inserts and removes items from templates
// and switches the live values of signal subtrees. The same tree serves as
// the modal signal chooser of the property box.
class QVKAVRIO_EXPORT BrowserBox : public QDockWidget
{
    Q_OBJECT

public:
    explicit BrowserBox(QWidget* parent);
    ~BrowserBox() override;

    // The model is borrowed: its owner detaches it (null) before freeing it.
    // A model gets the six standard columns here, so it is set once.
    void setModel(BrowserTreeModel* model);
    BrowserTreeModel* getModel() const { return model; }
    void resetView();
    // While a project is read or closed item by item, the tree and its filter
    // let go of the model and take it up again afterwards in one reset: the
    // filter would otherwise rebuild its row mapping at every row, which
    // grows with the square of the rows under one parent.
    void setRowsPaused(bool paused);

    // On the tree's viewport: a right press drags the row under it without
    // selecting anything, and the context menu it asks for waits for the
    // release, so that the press may drag a signal instead (X11 asks for the
    // menu at the press itself).
    bool eventFilter(QObject* watched, QEvent* event) override;

    QTreeView* getTreeView() const { return treeView; }
    QComboBox* getViewSelector() const { return viewSelector; }
    BrowserBoxModelFilter* getFilter() const { return filter; }
    QDialog* getSelectDialog() const { return selectDialog; }

public slots:
    // Lends the tree to the chooser dialog and, on OK with a signal, group or
    // device current, writes its scope path into the item's property.
    void onSelectSignal(AbstractTreeItem* pool, KavrioProperty* property);
    void onDoubleClickTree(QModelIndex index);
    // The menu's actions; each acts on the tree's current row.
    void insertChild();
    void insertRowBefore();
    void insertRowAfter();
    void removeRow();
    void onRemoveAll();
    void enableModelValueUpdate();
    void disableModelValueUpdate();
    void onCustomContextMenu(QPoint point);
    void onCurrentChanged(QModelIndex current, QModelIndex previous);
    void onCurrentIndexChanged(int index);
    // Follows the property box: the row of the item it now shows becomes
    // the current, highlighted one, or no row is when the item has none
    // here (another section, no item), so that the highlight never names
    // another item than the one being edited.
    void onItemShown(AbstractTreeItem* item);

private:
    // The tree's current row in column 0 (the filter's side); invalid when
    // none is current.
    QModelIndex currentRow() const;
    // True while a context menu is open whose row is gone or is no longer
    // the current one: its actions then do nothing.
    bool isMenuRowGone(const QModelIndex& current) const;
    // The tree item of a row of the tree; null for no row.
    AbstractTreeItem* itemOf(const QModelIndex& filterIndex) const;
    // The model's root item: the project root.
    AbstractTreeItem* projectRoot() const;
    // One entry per child template of `parent` into `actions`, triggering
    // `slot`; enabled as the parent accepts each and its children are not
    // managed.
    void fillTemplateActions(AbstractTreeItem* parent, QList<QAction*>& actions, void (BrowserBox::*slot)());
    // A submenu with the entries, when there are any.
    void addSubmenu(QMenu* menu, const QString& title, const QList<QAction*>& actions, bool enabled);
    // Imports the template of the action into `parent` at `index` (negative:
    // at the end) and selects the new item.
    void importTemplate(QAction* action, AbstractTreeItem* parent, int index);
    // Imports beside the current row: before it (offset 0) or after it (1).
    void insertSibling(QAction* action, int offset);
    // The tree's row of an item; invalid while the rows are paused.
    QModelIndex shownIndex(AbstractTreeItem* item) const;
    // Makes the signal that `path` names below the signal root current.
    void preselect(const QString& path);
    void setModelValueUpdate(bool enabled);
    void connectCurrentChanged();
    // A press on a row shows its item, also when the row was current
    // already and so the current row did not change.
    void onRowPressed(const QModelIndex& row);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    // Makes `row` (column 0; invalid: none) current and the only one
    // highlighted, without asking for its item to be shown.
    void highlightRow(const QModelIndex& row);
    // Drags the signal of a row of the tree (column 0) as the tree's own
    // drag would, leaving the selection as it is.
    void dragRow(const QModelIndex& row);

    QTreeView* treeView = nullptr;
    BrowserTreeModel* model = nullptr;
    QWidget* container = nullptr;
    QList<QAction*> insertBeforeActions;
    QList<QAction*> insertAfterActions;
    QList<QAction*> addChildActions;
    QAction* removeAction = nullptr;
    QAction* removeAllAction = nullptr;
    QComboBox* viewSelector = nullptr;
    BrowserBoxModelFilter* filter = nullptr;
    // Without a parent, so that it is a window of its own; deleted by the box.
    QDialog* selectDialog = nullptr;

    // While the context menu runs its loop: the row it was opened for
    // (invalid for the empty area). Data, timers and scripts go on inside
    // the loop and may delete that row; its actions then do nothing rather
    // than act on the row that took its place.
    bool menuOpen = false;
    bool menuOnRow = false;
    QPersistentModelIndex menuRow;
    // While the tree is lent to the chooser dialog.
    bool choosing = false;
    // While the highlight follows the property box: the new current row is
    // already shown there.
    bool following = false;
    // Set when the current row changes during a press on the tree, so that
    // the press does not show the item a second time.
    bool currentChangedByPress = false;
    // The item the property box shows, for the chooser to put the highlight
    // back on; read only while its object lives.
    AbstractTreeItem* shownItem = nullptr;
    QPointer<QObject> shownObject;
    // A right press on the tree, held: where it was, the row under it, and
    // whether the menu it asked for waits for its release. Moving past the
    // drag distance drops the menu and drags the row.
    bool rightPressHeld = false;
    bool menuDeferred = false;
    QPoint rightPressPoint;
    QPersistentModelIndex rightPressRow;
};

#endif // BROWSERBOX_H
