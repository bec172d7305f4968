#ifndef PLOTCANVAS_H
#define PLOTCANVAS_H

#include "xyGraph.h"

#include <QFont>
#include <QMouseEvent>
#include <QPoint>

// A canvas of a known size for the plotting tests: by default without a
// legend, so the plot fills it and the view is exactly its size, and with a
// pinned font, so legend boxes measure the same everywhere. Events are sent
// straight to it, shown or not.
class PlotCanvas : public xyGraph
{
public:
    explicit PlotCanvas(int width = 400, int height = 200, int legend = 0);

    void press(Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void move(QPoint pos, Qt::MouseButtons buttons = Qt::NoButton);
    void release(Qt::MouseButton button, QPoint pos);
    // Returns whether the canvas accepted the wheel.
    bool wheel(QPoint pos, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Runs one autoscroll tick as the canvas's timer would.
    void tick();

    static QFont pinnedFont();

    bool lastAccepted = false;
};

#endif // PLOTCANVAS_H
