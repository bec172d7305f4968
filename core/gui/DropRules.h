#ifndef DROPRULES_H
#define DROPRULES_H

#include "qvkavrio_export.h"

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
// path), and the rules ask about that. The same rules answer the cursor
// during the drag (filterDrop) and the line at the release, which
// DropLanding finds where Qt would have sent the drop; DropWording names
// what the lines speak of.
class QVKAVRIO_EXPORT DropRules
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
    // for other drags). For a signal, `signalRefusal` (when given) gets the
    // line of signalDropRefusal that was asked on the way, so that a drop
    // asks it once.
    static bool filterDrop(const Plugin_GuiItem_Widget* item, const Dragged& dragged, Qt::MouseButtons buttons,
                           const Plugin_GuiItem_Widget* source, const Plugin_GuiItem_Widget* target,
                           Qt::KeyboardModifiers modifiers, QString* signalRefusal = nullptr);
    // Whether `item` takes the drag's data there (see filterDrop): nothing
    // out of edit mode, and no payload that broke its bounds.
    static bool takes(const Plugin_GuiItem_Widget* item, const QMimeData* data, Qt::MouseButtons buttons,
                      const Plugin_GuiItem_Widget* source, const Plugin_GuiItem_Widget* target,
                      Qt::KeyboardModifiers modifiers, QString* signalRefusal = nullptr);

    // A signal dropped on `item`: bound to it (right button) or a new item
    // placed for it. Empty when it may go ahead.
    static QString signalDropRefusal(const Plugin_GuiItem_Widget* item, const Dragged& dragged,
                                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // The same for the drag's data; empty for data that is no signal.
    static QString signalDropRefusal(const Plugin_GuiItem_Widget* item, const QMimeData* data,
                                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // `item` replaced by a new item of the kind. Empty when it may.
    static QString replaceRefusal(const Plugin_GuiItem_Widget* item, const QString& kind);
    // A kind dropped with the left button where no item takes it: why
    // `place`, the nearest item that takes drops, does not.
    static QString kindAddRefusal(const Plugin_GuiItem_Widget* place, const QString& kind);
    // Whether the item holds children of that kind, now.
    static bool acceptsChildKind(const Plugin_GuiItem_Widget* item, const QString& kind);

    // The binding properties a signal dropped with these keys sets to its
    // path: Shift the input, Alt the output, Ctrl both, else auto-connect.
    static QStringList signalDropKeys(Qt::KeyboardModifiers modifiers);
    // The default item a signal dropped with the left button becomes: a
    // check box for a single bit, a combo box for an enumeration, else a
    // line edit.
    static Plugin_GuiItem_Widget* signalDropTemplate(bool singleBit, bool hasEnumeration);

    // Whether the item takes drops with these buttons at all: in edit mode,
    // and a container for the left button.
    static bool takesDrops(const Plugin_GuiItem_Widget* item, Qt::MouseButtons buttons);

private:
    // Whether a kind right-dropped on target would take its place.
    static bool replacesInPlace(const Plugin_GuiItem_Widget* target, const QString& kind);
    // The signal of the item's project at that path, or null.
    static DataItem* findSignal(const Plugin_GuiItem_Widget* item, const QString& path);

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
};

#endif // DROPRULES_H
