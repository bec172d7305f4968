#include "DragHoverReset.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QMimeData>
#include <QMouseEvent>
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
    // Qt marks a widget on the drag's enter and takes the mark on its leave
    // without having it drawn anew: a widget drawn hovered meanwhile (the
    // pointer over it, something showing under the drag's pixmap) would
    // go on showing its frame once its mark had gone with the leave that
    // the pointer's way out of the window, or onto a dock, sends it. Each
    // is drawn again once the event has set its mark.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragLeave) {
        if (watched->isWidgetType()) {
            repaintAfter.append(static_cast<QWidget*>(watched));
            requestUpdate();
        }
    }
    // A window hears every step of a drag over it, before the widget that
    // takes drops there hears its own; the widgets' events add nothing more.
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
    for (const QPointer<QWidget>& widget : std::exchange(repaintAfter, {})) {
        if (widget)
            widget->update();
    }
    if (std::exchange(dragEnded, false)) {
        dragWindow = nullptr;
        settleRounds = settleRoundCount;
    }
    if (dragSeen)
        settleRounds = 0;
    if (settleRounds > 0) {
        settle();
        return;
    }

    // While a drag goes on, the widgets that may rightly look hovered are
    // the one under the drag and those containing it; Qt marks those it
    // enters itself.
    QWidget* under = nullptr;
    if (dragWindow) {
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
    setMarks(under, dragWindow ? dragWindow->mapToGlobal(dragPos) : QPoint(), false);
}

void DragHoverReset::settle()
{
    --settleRounds;
    // The drop and what it queued (the moved item's removal) change the
    // panel under a pointer that may not move again for a while: pending
    // layouts are done first, so that the widget found under the pointer is
    // the one shown there. The system is asked where the pointer is (on X a
    // round trip to the server).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint globalPos = QCursor::pos();
    QPointer<QWidget> under = QApplication::widgetAt(globalPos);
    setMarks(under, globalPos, true);

    // Qt sends the leave and enter events of the pointer's next motion from
    // its own record of the widget that had the pointer last. A drag leaves
    // that record behind: empty, when the widget was deleted (the moved
    // item), or naming a widget the pointer left during the drag. The first
    // motion then takes the marks from nothing, and every widget marked here
    // keeps its mark once the pointer has gone (in one jump, into another
    // dock, out of the window). A motion without a button at the pointer's
    // place, as Qt itself sends when a widget under the pointer is shown or
    // hidden, puts the widget under it on record. While a button is held the
    // record is Qt's to set at the release, and a popup takes the pointer
    // for itself.
    if (under && QGuiApplication::mouseButtons() == Qt::NoButton && !QApplication::activePopupWidget()) {
        if (QWindow* handle = under->window()->windowHandle()) {
            const QPointF inWindow = handle->mapFromGlobal(globalPos);
            QMouseEvent move(QEvent::MouseMove, inWindow, inWindow, globalPos, Qt::NoButton, Qt::NoButton,
                             QGuiApplication::keyboardModifiers());
            QCoreApplication::sendEvent(handle, &move);
        }
    }
    if (settleRounds > 0)
        requestUpdate();
}

void DragHoverReset::setMarks(QWidget* under, QPoint globalPos, bool entering)
{
    QVector<QWidget*> chain;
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
    QVector<QPointer<QWidget>> entered;
    for (auto it = chain.crbegin(); it != chain.crend(); ++it)
        entered.append(*it);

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

    // Once the drag has ended the widgets under the pointer are marked as a
    // move of the pointer would, unless a popup holds the pointer.
    if (!entering || QApplication::activePopupWidget())
        return;
    for (const QPointer<QWidget>& widget : entered) {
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
