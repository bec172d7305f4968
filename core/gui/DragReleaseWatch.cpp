/*
 * Notes how a drag ends while letting each event pass on. The constructor queues a reinstall of
 * the filter for the drag's loop to run; the first drag enter or move does it if that has not
 * happened yet. Whichever ending comes first, Escape or release, is kept.
 */
#include "DragReleaseWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

DragReleaseWatch::DragReleaseWatch(Qt::MouseButtons buttons)
    : buttons(buttons)
{
    QCoreApplication::instance()->installEventFilter(this);
    getAheadOfDragLoop(this, ahead);
}

bool DragReleaseWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (!qobject_cast<QWindow*>(watched) || ended)
        return false;
    // Ahead of the drag's own filter, which keeps the keys and the release.
    keepAheadOfDragLoop(this, event, ahead);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ended = true;
        break;
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (buttons & release->button()) {
            ended = true;
            releasedFlag = true;
            releasePos = release->globalPos();
            releaseModifiers = release->modifiers();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

bool DragReleaseWatch::askedForMove() const
{
    // Tested first, so Ctrl+Shift gives false although Shift alone gives true.
    if (releaseModifiers & Qt::ControlModifier)
        return false;
    return (releaseModifiers & Qt::ShiftModifier) || !(releaseModifiers & Qt::AltModifier);
}

void getAheadOfDragLoop(QObject* filter, bool& ahead)
{
    // With the filter as context, Qt drops the queued call if the filter is destroyed first; ahead
    // must live as long as the filter.
    QMetaObject::invokeMethod(
        filter,
        [filter, &ahead] {
            ahead = true;
            QCoreApplication::instance()->installEventFilter(filter);
        },
        Qt::QueuedConnection);
}

void keepAheadOfDragLoop(QObject* filter, QEvent* event, bool& ahead)
{
    if (ahead || (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove))
        return;
    // Filters installed last are asked first: installed again, the filter
    // comes before the loop's.
    ahead = true;
    // Qt moves a filter already installed to the front, so it still sees each event once.
    QCoreApplication::instance()->installEventFilter(filter);
}
