#include "DragReleaseWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

DragReleaseWatch::DragReleaseWatch(Qt::MouseButtons buttons)
    : buttons(buttons)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool DragReleaseWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (!qobject_cast<QWindow*>(watched) || ended)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Filters installed last are asked first: put again, this one comes
        // before the drag's, which keeps the keys and the release.
        if (!ahead) {
            ahead = true;
            QCoreApplication::instance()->installEventFilter(this);
        }
        break;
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
