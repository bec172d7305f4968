#ifndef DRAGHOVERRESET_H
#define DRAGHOVERRESET_H

#include "qvkavrio_export.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class QDrag;
class QDropEvent;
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
// pointer moves.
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
};

#endif // DRAGHOVERRESET_H
