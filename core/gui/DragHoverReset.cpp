#include "DragHoverReset.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QMimeData>
#include <QVector>
#include <QWidget>
#include <QWindow>

#include <utility>

DragHoverReset::DragHoverReset(QObject* parent)
    : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
}

DragHoverReset::~DragHoverReset()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool DragHoverReset::eventFilter(QObject* watched, QEvent* event)
{
    // A window hears every step of a drag over it, before the widget that
    // takes drops there hears its own; the widgets' events add nothing.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        const auto* dropEvent = static_cast<const QDropEvent*>(event);
        dragWindow = static_cast<QWindow*>(watched);
        dragPos = dropEvent->pos();
        dragSeen = true;
        followDrag(dropEvent);
        if (event->type() == QEvent::Drop)
            endDrag();
        else
            requestUpdate();
        break;
    }
    case QEvent::DragLeave:
        if (watched == dragWindow)
            dragWindow = nullptr;
        requestUpdate();
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // While the program's own drag runs, the drag takes the windows'
        // mouse events for itself: one reaching a window again means it is
        // over, even where its drag object was not found.
        if (dragSeen)
            endDrag();
        break;
    default:
        break;
    }
    return false;
}

void DragHoverReset::followDrag(const QDropEvent* event)
{
    if (followedDrag || !event->source())
        return;
    const auto drags = event->source()->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly);
    for (QDrag* drag : drags) {
        if (drag->mimeData() != event->mimeData())
            continue;
        followedDrag = drag;
        connect(drag, &QObject::destroyed, this, &DragHoverReset::endDrag);
        return;
    }
}

void DragHoverReset::endDrag()
{
    dragSeen = false;
    dragEnded = true;
    requestUpdate();
}

void DragHoverReset::requestUpdate()
{
    if (updateRequested)
        return;
    updateRequested = true;
    QMetaObject::invokeMethod(this, &DragHoverReset::updateMarks, Qt::QueuedConnection);
}

void DragHoverReset::updateMarks()
{
    updateRequested = false;

    // The widgets that may rightly look hovered: the one under the pointer
    // and those containing it, or, while a drag goes on, the one under the
    // drag.
    QVector<QWidget*> chain;
    QWidget* under = nullptr;
    // Where the pointer is: the drag's place while it runs; once it is over
    // the system is asked, once (on X a round trip to the server).
    const bool ended = std::exchange(dragEnded, false);
    const QPoint globalPos = ended ? QCursor::pos() : dragWindow ? dragWindow->mapToGlobal(dragPos) : QPoint();
    if (ended) {
        dragWindow = nullptr;
        under = QApplication::widgetAt(globalPos);
    } else if (dragWindow) {
        const auto topLevels = QApplication::topLevelWidgets();
        for (QWidget* top : topLevels) {
            if (top->windowHandle() != dragWindow)
                continue;
            under = top->childAt(dragPos);
            if (!under)
                under = top;
            break;
        }
    }
    for (QWidget* widget = under; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        chain.append(widget);

    // Leave and enter events may be handled by deleting widgets: every
    // pointer is checked before it is used.
    QVector<QPointer<QWidget>> stale;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        if (widget->underMouse() && !chain.contains(widget))
            stale.append(widget);
    }
    QVector<QPointer<QWidget>> entering;
    for (auto it = chain.crbegin(); it != chain.crend(); ++it)
        entering.append(*it);

    for (const QPointer<QWidget>& widget : stale) {
        if (!widget || !widget->underMouse())
            continue;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
        if (widget && widget->testAttribute(Qt::WA_Hover)) {
            QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), widget->mapFromGlobal(globalPos));
            QCoreApplication::sendEvent(widget, &hoverLeave);
        }
        if (widget) {
            widget->setAttribute(Qt::WA_UnderMouse, false);
            widget->update();
        }
    }

    // While a drag goes on Qt marks the widgets it enters itself; once it
    // has ended the widgets under the pointer are marked as a move of the
    // pointer would, unless a popup holds the pointer.
    if (!ended || QApplication::activePopupWidget())
        return;
    for (const QPointer<QWidget>& widget : entering) {
        if (!widget || widget->underMouse())
            continue;
        const QPoint local = widget->mapFromGlobal(globalPos);
        const QPoint inWindow = widget->window()->mapFromGlobal(globalPos);
        QEnterEvent enter(local, inWindow, globalPos);
        QCoreApplication::sendEvent(widget, &enter);
        if (widget && widget->testAttribute(Qt::WA_Hover)) {
            QHoverEvent hoverEnter(QEvent::HoverEnter, local, QPointF(-1, -1));
            QCoreApplication::sendEvent(widget, &hoverEnter);
        }
        if (widget) {
            widget->setAttribute(Qt::WA_UnderMouse, true);
            widget->update();
        }
    }
}
