#ifndef PLATFORMDRAGPOINTER_H
#define PLATFORMDRAGPOINTER_H

#include "qvkavrio_export.h"

#include <QPoint>
#include <Qt>

class QDropEvent;
class QObject;

// The part of the platform layer that tells where the pointer is and which
// buttons a drag is made with, where the events of a drag do not say it.
//
// GUI thread only.
class QVKAVRIO_EXPORT PlatformDragPointer
{
public:
    // The pointer as the window system has it now, not as this program's
    // events last saw it: another program's drag holds the pointer, and
    // this program learns nothing of its release.
    struct PointerState
    {
        // False where the platform can not be asked (not X11): nothing is
        // known of the pointer then.
        bool known = false;
        QPoint globalPos;
        // The buttons held down.
        Qt::MouseButtons buttons = Qt::NoButton;
    };
    static PointerState pointerState();

    // The buttons of a drop. On X11 a drop comes with the button's release
    // and reports no button held, while the enter and move events of the
    // same drag report the buttons truly held. A drop always goes to the
    // receiver that took the last of those events, so each of them is
    // recorded with its receiver and the drag's data, and the record is
    // taken (and forgotten) at the drop: no other drag can find it.
    static void recordDragButtons(const QObject* receiver, const QDropEvent* event);
    // The drop's own buttons when it reports any, else those its drag was
    // last seen with on the receiver.
    static Qt::MouseButtons takeDropButtons(const QObject* receiver, const QDropEvent* event);

    // Tells the drags of other programs apart: a number that changes each
    // time one of them enters a window of this program, as the window
    // system's drag protocol says ("XdndEnter" on X11). Qt's own enter event
    // does not tell: it comes only when a drag reaches another window than
    // the last one, so after a source that ended without leaving, the next
    // program's drag over the same window comes with none. The watch starts
    // at the first call; 0 where the platform does not tell.
    static quint64 foreignDragEntries();
};

#endif // PLATFORMDRAGPOINTER_H
