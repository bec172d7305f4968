/*
 * Arming stores one drag's data, buttons and modifiers in an application-wide event filter; the
 * next mouse release or Escape uses them up.
 */
#include "RefusedSignalRelease.h"

#include "DropLanding.h"
#include "EditRefusals.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtDebug>

#include <utility>

void RefusedSignalRelease::arm(const QMimeData* data, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (!watch)
        watch = new RefusedSignalRelease(QCoreApplication::instance());
    // The guarded pointer turns null if the drag's data is deleted first, which disarms the watch.
    watch->data = const_cast<QMimeData*>(data);
    watch->buttons = buttons;
    watch->modifiers = modifiers;
    // Filters installed last are asked first: installed again now, the
    // watch comes before the drag's loop, which keeps the release.
    QCoreApplication::instance()->installEventFilter(watch);
}

void RefusedSignalRelease::disarm()
{
    if (watch)
        watch->data.clear();
}

bool RefusedSignalRelease::eventFilter(QObject* watched, QEvent* event)
{
    // Input reaches the QWindow before its widgets; looking only there handles a release once.
    if (!data || !watched->isWindowType())
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        data.clear();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        // Emptied before the lookups, so one release logs at most one line; releasing a button not
        // armed with disarms too, silently.
        const QPointer<QMimeData> released = std::exchange(data, nullptr);
        if (released && (buttons & release->button())) {
            QString line = DropLanding::refusedPayloadAt(released, release->globalPos());
            if (line.isEmpty())
                line = DropLanding::refusedSignalDropAt(released, buttons, modifiers, release->globalPos());
            if (!line.isEmpty())
                qCWarning(editRefusals).noquote() << line;
        }
    }
    // Not swallowed: the drag's own loop still needs the event.
    return false;
}
