#ifndef ITEMDRAG_H
#define ITEMDRAG_H

#include <QPoint>

#include <memory>

class Plugin_GuiItem_Widget;
class QMimeData;
class QMouseEvent;

// A drag of an item of the panel, from its start to its end: the payload it
// carries with the drag's claim ticket, the drag's own loop (run through
// PlatformDragOutcome, as the tool box and the browser box run theirs), the
// line that says why a move was refused, and the removal of the original
// once a move inside this program has been taken (a move into another
// program is that program's claim, MoveClaims).
class ItemDrag
{
public:
    // See Plugin_GuiItem_Widget::createDragData.
    static std::unique_ptr<QMimeData> createData(Plugin_GuiItem_Widget* item, const QPoint& offset);
    // See Plugin_GuiItem_Widget::startDrag.
    static void run(Plugin_GuiItem_Widget* item, QMouseEvent* event);
};

#endif // ITEMDRAG_H
