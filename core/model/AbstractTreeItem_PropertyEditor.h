#ifndef ABSTRACTTREEITEM_PROPERTYEDITOR_H
#define ABSTRACTTREEITEM_PROPERTYEDITOR_H

#include "LifeGuard.h"
#include "qvkavrio_export.h"

#include <QList>
#include <QPointer>

#include <memory>

class AbstractTreeItem;
class QFormLayout;
class QTextEdit;
class QWidget;
class TreeItemWidgetItem;

// The property editor of one tree item: a form that opens with the item's
// group and kind, then one row per property shown for the program's
// version, and below it a read-only view of the item's state when it has
// one. Every item owns one; the widget exists only while the editor is
// open, and whoever shows it (the property box, a set-up dialog) places it
// in a container of its own.
class QVKAVRIO_EXPORT AbstractTreeItem_PropertyEditor
{
public:
    explicit AbstractTreeItem_PropertyEditor(AbstractTreeItem* owner);
    ~AbstractTreeItem_PropertyEditor();

    AbstractTreeItem_PropertyEditor(const AbstractTreeItem_PropertyEditor&) = delete;
    AbstractTreeItem_PropertyEditor& operator=(const AbstractTreeItem_PropertyEditor&) = delete;

    // Builds the editor widget (an open editor is closed and built anew) and
    // returns it, without parent.
    QWidget* createWidget();
    // Deletes the rows and schedules the widget for deletion.
    void close();
    // Reloads every row and the state view from the owner.
    void refresh();

    // A guard on the editor opened last: it turns dead once that editor
    // closes, whoever closes it, and when its item is deleted. A host that
    // shows the editor keeps one, so that it never touches an editor that
    // another host took over, nor the item of a closed editor. Dead while
    // the editor is closed.
    LifeGuard watchOpenEditor();

    bool isOpen() const;
    QWidget* getWidget() const;
    QTextEdit* getStateView() const;
    AbstractTreeItem* getOwner() const { return owner; }
    const QList<TreeItemWidgetItem*>& getRows() const { return rows; }

private:
    // Guarded: a container that took the widget may delete it before the
    // editor is closed.
    QPointer<QWidget> widget;
    QPointer<QFormLayout> formLayout;
    QPointer<QWidget> formWidget;
    AbstractTreeItem* owner;
    QList<TreeItemWidgetItem*> rows;
    QPointer<QTextEdit> stateView;
    // Made when the editor opens, dropped when it closes.
    std::unique_ptr<LifeGuard::Anchor> openAnchor;
};

#endif // ABSTRACTTREEITEM_PROPERTYEDITOR_H
