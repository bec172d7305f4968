#ifndef DROPLANDING_H
#define DROPLANDING_H

#include "qvkavrio_export.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <Qt>

class Plugin_GuiItem_Widget;
class QMimeData;

// Where a drag over the panel goes, found as Qt finds it, and the one line
// that tells why a refused drag did nothing at its release. The cursor
// during the drag (PanelDrop, asking DropRules) and the line at the release
// (the refused...At functions, from the watches that see the release) find
// the item under the pointer and the item the drop goes to the same way
// here, so that the two can not disagree.
class QVKAVRIO_EXPORT DropLanding
{
public:
    // The item under the pointer at pos (`item`'s coordinates), found once
    // for every item a drag meets there: the item `item` finds there, and,
    // where that item draws items of its own (a graph's or an
    // oscilloscope's legend entries), the one it names. Null over `item`'s
    // own background where it names none (a frame's margin).
    static Plugin_GuiItem_Widget* itemUnder(Plugin_GuiItem_Widget* item, const QPoint& pos);
    // Whether `item` takes a drag entering it at pos (the item's
    // coordinates): taken at that point, or, for an item that draws some of
    // its children itself (a graph's legend entries), by one of those
    // children or by the item itself. Qt sends the moves of a drag only to
    // the item that took its enter, and the pointer reaches such a child
    // without entering a widget of its own: the moves then tell where the
    // drop is taken.
    static bool takesEnter(Plugin_GuiItem_Widget* item, const QMimeData* data, Qt::MouseButtons buttons,
                           Plugin_GuiItem_Widget* source, const QPoint& pos, Qt::KeyboardModifiers modifiers);

    // Where a drag released at globalPos goes: the items Qt asks for the
    // enter (itemsAsked), up to the first that takes it.
    struct Landing
    {
        // The items asked that take drops with these buttons at all (edit
        // mode; a container for the left button), up to the one that took
        // the enter.
        QList<Plugin_GuiItem_Widget*> asked;
        // The item that took the enter, else null.
        Plugin_GuiItem_Widget* item = nullptr;
        // `item` takes the drop at the point.
        bool taken = false;
        // The pointer is over a window of this program.
        bool inWindow = false;
    };
    static Landing landingAt(const QMimeData* data, Qt::MouseButtons buttons, Plugin_GuiItem_Widget* source,
                             Qt::KeyboardModifiers modifiers, const QPoint& globalPos);

    // The lines at the release of a refused drag; empty when the drag was
    // not refused there, or for other data. See the item's functions of the
    // same names.
    static QString refusedSignalDropAt(const QMimeData* data, Qt::MouseButtons buttons,
                                       Qt::KeyboardModifiers modifiers, const QPoint& globalPos);
    static QString refusedKindAt(const QMimeData* data, Qt::MouseButtons buttons, const QPoint& globalPos);
    static QString refusedMoveAt(Plugin_GuiItem_Widget* source, const QMimeData* data, Qt::MouseButtons buttons,
                                 const QPoint& globalPos);
    static QString refusedPayloadAt(const QMimeData* data, const QPoint& globalPos);

private:
    // The items a drag event at globalPos is offered to, nearest first, as
    // Qt walks: from the widget under the pointer up to the first widget
    // that takes drops at all, then up to the window, each enabled item
    // that takes drops.
    static QList<Plugin_GuiItem_Widget*> itemsAsked(const QPoint& globalPos);
    // The item under the pointer as `item` sees it.
    static Plugin_GuiItem_Widget* targetAt(Plugin_GuiItem_Widget* item, const QPoint& globalPos);
};

#endif // DROPLANDING_H
