#ifndef PANELDROP_H
#define PANELDROP_H

#include <QPoint>
#include <QString>
#include <Qt>

class AbstractTreeItem;
class Plugin_GuiItem_Widget;
class QDomNode;
class QDropEvent;
class QMimeData;

// A drag over an item of the panel and its drop, carried out: whether the
// item takes the drag as it passes (asking DropRules), where a new item
// goes, and what the drop does. A tool box kind becomes a new item or, with
// the right button, replaces one; an item of the panel is added whole or
// not at all; a browser signal binds an item or becomes a new one. The
// tree changes only through the item's requests to the project root
// (addElement, swap, removeMe).
class PanelDrop
{
public:
    // A drag entering or moving over `item`: accepted with its proposed
    // action when the item takes it there, else ignored, with the watches
    // armed that say at the release why it was refused.
    static void answerDrag(Plugin_GuiItem_Widget* item, QDropEvent* event);
    // The drop on `item`: carried out when the item takes it (accepted only
    // then), else the line that says why not.
    static void drop(Plugin_GuiItem_Widget* item, QDropEvent* event);
    // Where an item dropped at pos (`item`'s coordinates) goes: the
    // container returned, at *index among its children (-1: at the end).
    static Plugin_GuiItem_Widget* insertPosition(Plugin_GuiItem_Widget* item, const QPoint& pos, int* index);

private:
    // The three kinds of drop, each answering whether it took the data;
    // `buttons` are those the drop was made with, `target` the item under
    // the pointer. Each runs once DropRules::takes has taken the drop.
    static bool dropTemplate(Plugin_GuiItem_Widget* item, QDropEvent* event, Qt::MouseButtons buttons,
                             Plugin_GuiItem_Widget* target);
    static bool dropInstance(Plugin_GuiItem_Widget* item, QDropEvent* event);
    static bool dropSignal(Plugin_GuiItem_Widget* item, QDropEvent* event, Qt::MouseButtons buttons,
                           Plugin_GuiItem_Widget* target);
    // The line that refuses a drop as a move of a busy item: the dragged
    // item's own answer in this program, the payload's from another one;
    // empty for a copy, for other data, and for an item that may move.
    static QString refusedBusyMove(const QDropEvent* event);
    // A moved item's subtree, made anew here, takes what its original's
    // faces showed (carried in the payload), item by item in tree order.
    static void takeFaceStates(AbstractTreeItem* added, const QMimeData* data);
    // The items of a moved or copied subtree, or of a new item, that only
    // show what they receive show their signals' current values, writing
    // nothing.
    static void showSignalValues(AbstractTreeItem* added);
    // Has `item` ask for `target` to be replaced by an item of `config`;
    // once replaced, the new item, when it only shows its signal, shows the
    // signal's current value.
    static void swapShowingValue(Plugin_GuiItem_Widget* item, Plugin_GuiItem_Widget* target,
                                 const QDomNode& config);
    // Has `item` ask for the element and answers the child the container
    // gained, or null: the request is a void signal, so its outcome shows
    // only in the container's children.
    static AbstractTreeItem* requestAddElement(Plugin_GuiItem_Widget* item, Plugin_GuiItem_Widget* container,
                                               const QDomNode& config, int index);
};

#endif // PANELDROP_H
