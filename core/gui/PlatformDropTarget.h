#ifndef PLATFORMDROPTARGET_H
#define PLATFORMDROPTARGET_H

#include "qvkavrio_export.h"

#include <QPoint>
#include <QRect>
#include <QVector>
#include <QtGlobal>

class QScreen;

// The part of the platform layer that finds the window a drag of this
// program sends its drop to, found the way Qt's X11 drag finds it at each
// motion of the drag (Qt 5.15):
//
//  1. The motion's position is turned into the root window's pixels with the
//     scale and origin of the screen the drag's pixmap window is on (the
//     screen under the pointer; the primary screen where the drag shows no
//     pixmap window). The search starts from the root window of the X
//     screen the pointer is on (a display may have more than one).
//  2. From the root down, through the child under that point at each level
//     (the X server leaves out windows whose shapes do not hold the point),
//     to the first window that takes drops ("XdndAware").
//  3. Where that walk finds none, a second search from the root, topmost
//     window first, six levels deep, passing over windows that are not
//     shown, the drag's own pixmap window, and windows that take no drops
//     (an override-redirect tooltip, notification or on-screen display
//     lying over a target): the first window that takes drops and whose
//     input and bounding shapes hold the point. Where there is none either,
//     the innermost window under the point, which then must take drops
//     itself, or through its proxy.
//  4. Where the point is on no top-level window at all, the root window.
//  5. A window that names a proxy ("XdndProxy" naming a window that names
//     itself) has its drag messages, and its drop, sent to the proxy, as a
//     desktop's root window does. The window that takes the drop, or its
//     proxy, must take drops ("XdndAware"), else the drag has no target.
//
// At a motion inside the rectangle of the target's last answer Qt does not
// search at all (XdndDragTarget follows that).
//
// A window of this program is handled by Qt itself. Where the search can
// not be sure that Qt saw what it saw (a window went away or changed while
// it was searched), the result says so: which window took the drop is not
// known then.
//
// GUI thread only.
class QVKAVRIO_EXPORT PlatformDropTarget
{
public:
    struct Found
    {
        enum class Kind
        {
            // Nothing takes drops there: Qt makes no drop.
            nothing,
            ownWindow,
            otherProgram,
            // Which window Qt found there is not known.
            unsure
        };
        Kind kind = Kind::unsure;
        // The window the drag's messages name (its target), and the one
        // they are sent to: the target's proxy where it names one, else the
        // target itself. X window ids; 0 for none.
        quint32 target = 0;
        quint32 receiver = 0;
    };

    // The target at a position in Qt's global coordinates (device
    // independent pixels), as Qt's drag finds it at a motion there: it
    // scales the position with the screen its pixmap window is on, and
    // searches the X screen the pointer is on. With
    // `scaledBy`, the position is scaled with that screen instead. Where the
    // program does not run on X11: unsure.
    static Found at(const QPoint& globalPosition, const QScreen* scaledBy = nullptr);

    // The target at a point of a root window, in its pixels: the root
    // window `root` (an X window id), or the application's where it is 0.
    static Found atRootPixel(const QPoint& rootPixel, quint32 root = 0);

    // A position in Qt's global coordinates as root pixels, scaled as `at`
    // scales it. Where the program does not run on X11: the position.
    static QPoint rootPixelAt(const QPoint& globalPosition, const QScreen* scaledBy = nullptr);

    // The root window of the X screen the pointer is on now, whose windows
    // Qt's drag searches; 0 when the server does not say. Asks the server
    // only where the display has more than one screen.
    static quint32 pointerRoot();

    // A screen as Qt's scaling has it: its geometry in device independent
    // pixels (its top left corner is that of its native geometry) and its
    // scale factor.
    struct ScreenScale
    {
        QRect geometry;
        qreal factor = 1.0;
    };

    // A global position in root pixels, with the scale and origin of the
    // screen Qt's drag scales it with.
    static QPoint toRootPixel(const QPoint& globalPosition, const ScreenScale& screen);

    // The window whose answers come in the name of `window`: the proxy that
    // received the drops of a window that names one (answers may name
    // either), else `window` itself.
    static quint32 answeringWindow(quint32 window);

    // The window has ended: a new window may get its id, and names no
    // proxy for all the program knows. Forgets its proxy, and the windows
    // it was the proxy of.
    static void windowGone(quint32 window);
};

#endif // PLATFORMDROPTARGET_H
