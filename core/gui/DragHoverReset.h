#ifndef DRAGHOVERRESET_H
#define DRAGHOVERRESET_H

#include "qvkavrio_export.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVector>

class QDrag;
class QDropEvent;
class QWidget;
class QWindow;

// Keeps the widgets' under-mouse state, which hover styles (the edit-mode
// border of panel items) are drawn from, true to the pointer across drags.
//
// During a drag Qt marks every widget a drag enters as under the mouse, but
// takes the mark back only from the one widget that took the drag, and never
// from the widgets that were under the pointer when the drag began: without
// help, every item a drag passed over would go on looking hovered. Watching
// the drag's events on the application's windows, this object takes the mark
// from every widget away from the drag while it goes on, and once the drag
// has ended, however it ended (dropped, refused, cancelled, dropped outside
// the program), leaves it on exactly the widget under the pointer and the
// widgets that contain it, with the leave and enter events Qt sends when the
// pointer moves, and has Qt take the widget under the pointer as the one it
// sends the next motion's leave events from.
//
// One per program; it watches the whole application while it exists. GUI
// thread only.
class QVKAVRIO_EXPORT DragHoverReset : public QObject
{
    Q_OBJECT

public:
    explicit DragHoverReset(QObject* parent = nullptr);
    ~DragHoverReset() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the end of the program's own drag that the event belongs to:
    // Qt frees the drag object once its loop has returned.
    void followDrag(const QDropEvent* event);
    // The drag is over, however it ended.
    void endDrag();
    // Brings the marks in line from the event loop, once for all the drag
    // events that came before.
    void requestUpdate();
    void updateMarks();
    // One round of setting the marks once the drag is over: from where the
    // pointer is now, with Qt's own record of it brought in line.
    void settle();
    // Takes the marks from every widget but `under` and those containing
    // it; with `entering`, marks those too.
    void setMarks(QWidget* under, QPoint globalPos, bool entering);

    // The rounds through the event loop over which the marks are set again
    // after a drag: what the drop queued (the moved item's removal, the
    // layouts after it) is done by the last.
    static constexpr int settleRoundCount = 3;

    // The window the drag is over and where, in the window's coordinates;
    // null once it has left the program's windows.
    QPointer<QWindow> dragWindow;
    QPoint dragPos;
    QPointer<QDrag> followedDrag;
    // A drag has been seen over a window and has not been seen to end.
    bool dragSeen = false;
    // The drag is over: the widgets under the pointer get their marks back.
    bool dragEnded = false;
    bool updateRequested = false;
    // The settling rounds still to run after a drag.
    int settleRounds = 0;
    // The widgets whose marks Qt set or took with a drag's enter or leave,
    // to be drawn again.
    QVector<QPointer<QWidget>> repaintAfter;
};

#endif // DRAGHOVERRESET_H
