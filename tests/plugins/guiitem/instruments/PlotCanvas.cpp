/*
 * Drives the plot canvas by building mouse and wheel events and passing them to sendEvent, which
 * returns only once they are handled. Each such call then leaves the event's final accepted flag
 * in lastAccepted. The constructor sets font, legend and size before it lays out the channels.
 */
#include "PlotCanvas.h"

#include <QApplication>
#include <QTimerEvent>
#include <QWheelEvent>

PlotCanvas::PlotCanvas(int width, int height, int legend)
    : xyGraph(nullptr)
{
    setFont(pinnedFont());
    setLegendPosition(legend);
    resize(width, height);
    // A hidden widget gets its resize event only when it is shown, so the layout is run by hand.
    layoutChannels();
}

QFont PlotCanvas::pinnedFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void PlotCanvas::press(Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(QEvent::MouseButtonPress, pos, button, button, modifiers);
    QApplication::sendEvent(this, &event);
    lastAccepted = event.isAccepted();
}

void PlotCanvas::move(QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(QEvent::MouseMove, pos, Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(this, &event);
    lastAccepted = event.isAccepted();
}

void PlotCanvas::release(Qt::MouseButton button, QPoint pos)
{
    // The buttons argument is the state after the release, so it no longer holds the button.
    QMouseEvent event(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(this, &event);
    lastAccepted = event.isAccepted();
}

bool PlotCanvas::wheel(QPoint pos, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    // The empty pixel delta leaves angleDelta as the only scroll amount.
    QWheelEvent event(QPointF(pos), mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(this, &event);
    lastAccepted = event.isAccepted();
    return lastAccepted;
}

void PlotCanvas::tick()
{
    autoscrollTick();
}
