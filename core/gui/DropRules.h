#ifndef DROPRULES_H
#define DROPRULES_H

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>

class AbstractTreeItem;
class DataItem;
class Plugin_GuiItem_Widget;
class QMimeData;

// Whether a drag may be dropped on an item of the panel, and, when not, the
// one line that tells the user why. The rules read no payload themselves:
// draggedOf hands over what DragPayload found in a drag (a kind, a signal
// path), and the rules ask about that. The same rules answer the cursor during the drag
// (filterDrop) and the line at the release (the refused...At functions),
// which find the item the drop goes to as Qt finds it (landingAt), so that
// the two can not disagree.
class DropRules
{
public:
    // What a drag carries, as far as the rules need it.
    struct Dragged
    {
        enum class What
        {
            // Something of another program (text, files): never taken.
            foreign,
            // An item of the panel; `kind` its object type.
            instance,
            // A tool box kind; `kind` its object type.
            kind,
            // A browser signal; `path` and the flags, `valid` when whole.
            signal
        };
        What what = What::foreign;
        QString kind;
        QString path;
        bool singleBit = false;
        bool hasEnumeration = false;
        bool valid = false;
    };
    // What the drag's data carries, as DragPayload reads it.
    static Dragged draggedOf(const QMimeData* data);

    // Whether `item` takes the drag at a point where `target` is the item
    // under the pointer, `source` the dragged item of this program (null
    // for other drags).
    static bool filterDrop(const Plugin_GuiItem_Widget* item, const Dragged& dragged, Qt::MouseButtons buttons,
                           const Plugin_GuiItem_Widget* source, const Plugin_GuiItem_Widget* target,
                           Qt::KeyboardModifiers modifiers);
    // The item under the pointer at pos (`item`'s coordinates), found once
    // for every item a drag meets there, for the cursor and the release
    // alike: the item `item` finds there, and, where that item draws items
    // of its own (a graph's or an oscilloscope's legend entries), the one
    // it names. Null over `item`'s own background where it names none (a
    // frame's margin).
    static Plugin_GuiItem_Widget* itemUnder(Plugin_GuiItem_Widget* item, const QPoint& pos);
    // Whether `item` takes a drag entering it at pos (the item's
    // coordinates): taken at that point, or, for an item that draws some of
    // its children itself (a graph's legend entries), by one of those
    // children. Qt sends the moves of a drag only to the item that took its
    // enter, and the pointer reaches such a child without entering a widget
    // of its own: the moves then tell where the drop is taken.
    static bool takesEnter(Plugin_GuiItem_Widget* item, const QMimeData* data, Qt::MouseButtons buttons,
                           Plugin_GuiItem_Widget* source, const QPoint& pos, Qt::KeyboardModifiers modifiers);

    // Where a drag released at globalPos goes, found as Qt finds it: the
    // widget under the pointer, up to the first that takes drops at all;
    // from there up to the first item that takes the drag's enter.
    struct Landing
    {
        // The items Qt asks for the enter, nearest first, that take drops
        // with these buttons at all (edit mode; a container for the left
        // button), up to the one that took it.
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

    // The lines at the release of a refused drag (empty when the drag was
    // not refused there, or for other data).
    static QString refusedSignalDropAt(const QMimeData* data, Qt::MouseButtons buttons,
                                       Qt::KeyboardModifiers modifiers, const QPoint& globalPos);
    // A tool box kind: a replace (right button) refused, or a kind that no
    // item there takes.
    static QString refusedKindAt(const QMimeData* data, const QString& kind, Qt::MouseButtons buttons,
                                 const QPoint& globalPos);
    // A move of a busy item: `refusal` when an item there would have taken
    // it, or the pointer is outside this program's windows.
    static QString refusedMoveAt(Plugin_GuiItem_Widget* source, const QMimeData* data, Qt::MouseButtons buttons,
                                 const QPoint& globalPos, const QString& refusal);

    // A signal dropped on `item`: bound to it (right button) or a new item
    // placed for it. Empty when it may go ahead.
    static QString signalDropRefusal(const Plugin_GuiItem_Widget* item, const Dragged& dragged,
                                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // `item` replaced by a new item of the kind. Empty when it may.
    static QString replaceRefusal(const Plugin_GuiItem_Widget* item, const QString& kind);
    // A kind dropped with the left button where no item takes it: why
    // `place`, the nearest item that takes drops, does not.
    static QString kindAddRefusal(const Plugin_GuiItem_Widget* place, const QString& kind);
    // Whether the item holds children of that kind, now.
    static bool acceptsChildKind(const Plugin_GuiItem_Widget* item, const QString& kind);
    // Whether a kind right-dropped on target would take its place.
    static bool replacesInPlace(const Plugin_GuiItem_Widget* target, const QString& kind);
    // The signal of the item's project at that path, or null.
    static DataItem* findSignal(const Plugin_GuiItem_Widget* item, const QString& path);

    // The binding properties a signal dropped with these keys sets to its
    // path: Shift the input, Alt the output, Ctrl both, else auto-connect.
    static QStringList signalDropKeys(Qt::KeyboardModifiers modifiers);
    // The default item a signal dropped with the left button becomes: a
    // check box for a single bit, a combo box for an enumeration, else a
    // line edit.
    static Plugin_GuiItem_Widget* signalDropTemplate(bool singleBit, bool hasEnumeration);

    // --- Names as the lines say them ----------------------------------------
    // A kind as the tool box names it, else its type.
    static QString kindName(const AbstractTreeItem* item, const QString& type);
    // A kind by its type alone: the name of its template where one is known.
    static QString kindName(const Plugin_GuiItem_Widget* place, const QString& type);
    // An item: its kind, then its title or id.
    static QString itemName(const Plugin_GuiItem_Widget* item);
    // "signal 'wave' (sint16)"; without the type for a signal this project
    // does not have.
    static QString signalName(const QString& path, const DataItem* signal);
    // How a binding property reaches its signal ("as its input").
    static QString bindingWay(const QString& key);
    // What an item lacks for a binding ("no input").
    static QString missingBinding(const QString& key);

    enum class BindingFault
    {
        none,
        // The item (or kind) has no such binding: the path would be lost.
        noBinding,
        // The project has no signal at the path.
        noSignal,
        // The signal's type is not one the item shows or writes.
        type,
        // Auto-connect would bind neither way: the signal's access matches
        // no binding the item has.
        bindsNothing
    };
    // Whether `taker` (an item, or the template of a kind) can hold a
    // binding through `key` to the signal.
    static BindingFault bindingFault(const Plugin_GuiItem_Widget* taker, const QString& key, DataItem* signal);

    // Whether the item takes drops with these buttons at all: in edit mode,
    // and a container for the left button.
    static bool takesDrops(const Plugin_GuiItem_Widget* item, Qt::MouseButtons buttons);

private:
    // The item under the pointer as `item` sees it.
    static Plugin_GuiItem_Widget* targetAt(Plugin_GuiItem_Widget* item, const QPoint& globalPos);
};

#endif // DROPRULES_H
