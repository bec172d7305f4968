#ifndef ABSTRACTTREEITEM_PROPERTYEDITOR_H
#define ABSTRACTTREEITEM_PROPERTYEDITOR_H

#include "qvkavrio_export.h"

#include <QList>
#include <QPointer>

class AbstractTreeItem;
class QTextEdit;
class QWidget;
class TreeItemWidgetItem;

// The property editor of one tree item: a form with one row per property
// shown for the program's version and a read-only view of the item's state.
// Every item owns one; the widget exists only while the editor is open.
class QVKAVRIO_EXPORT AbstractTreeItem_PropertyEditor
{
public:
    explicit AbstractTreeItem_PropertyEditor(AbstractTreeItem* owner);
    ~AbstractTreeItem_PropertyEditor();

    AbstractTreeItem_PropertyEditor(const AbstractTreeItem_PropertyEditor&) = delete;
    AbstractTreeItem_PropertyEditor& operator=(const AbstractTreeItem_PropertyEditor&) = delete;

    // Builds the editor widget (an open editor is closed and built anew) and
    // returns it; the caller may place it into a container of its own.
    QWidget* createWidget();
    // Deletes the rows and schedules the widget for deletion.
    void close();
    // Reloads every row and the state view from the owner.
    void refresh();

    bool isOpen() const;
    QWidget* getWidget() const;
    QTextEdit* getStateView() const;
    AbstractTreeItem* getOwner() const { return owner; }
    const QList<TreeItemWidgetItem*>& getRows() const { return rows; }

private:
    void deleteRows();

    // Guarded: a container that took the widget may delete it before the
    // editor is closed.
    QPointer<QWidget> widget;
    AbstractTreeItem* owner;
    QList<TreeItemWidgetItem*> rows;
    QPointer<QTextEdit> stateView;
};

#endif // ABSTRACTTREEITEM_PROPERTYEDITOR_H
