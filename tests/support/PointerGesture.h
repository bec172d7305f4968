#ifndef POINTERGESTURE_H
#define POINTERGESTURE_H

#include "WaitLimits.h"

#include <QCoreApplication>
#include <QDrag>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWindow>

// When the key of a gesture goes down: before the button (held at the
// press), or once the button is down.
enum class GestureKey
{
    beforePress,
    afterPress
};

// Records, on the application, that the program has taken in the end of a
// gesture: the button's release, or the drop that a drag's loop makes of
// it, or the end of that drag. X hands the program the gesture's events in
// order; a busy program takes them in later than xdotool sends them.
class GestureEndWatch : public QObject
{
public:
    explicit GestureEndWatch(Qt::MouseButton button)
        : button(button)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (qobject_cast<QWindow*>(watched) && static_cast<QMouseEvent*>(event)->button() == button)
                ended = true;
            break;
        case QEvent::Drop:
            if (qobject_cast<QWindow*>(watched))
                ended = true;
            break;
        case QEvent::DeferredDelete:
            if (qobject_cast<QDrag*>(watched))
                ended = true;
            break;
        default:
            break;
        }
        return false;
    }

    const Qt::MouseButton button;
    bool ended = false;
};

// The xdotool commands that move the pointer in steps from `from` to `to`,
// global coordinates, as a hand moves it.
inline QStringList pointerSteps(QPoint from, QPoint to)
{
    QStringList commands;
    const int steps = 8;
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        commands << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep" << "0.1";
    }
    return commands;
}

// Runs a gesture of the real pointer on the X display that xdotool makes
// from `commands`, ending with the release of `button` (xdotool's numbers:
// 1 the left one, 3 the right one). The event loop runs meanwhile, so a
// drag the gesture starts runs inside it. Returns once the program has
// taken in the release (or the drop) and done what it queued for it; false
// when xdotool failed or the program did not get there within the limit.
inline bool xdotoolGesture(const QStringList& commands, int button)
{
    GestureEndWatch end(button == 3 ? Qt::RightButton : button == 2 ? Qt::MiddleButton : Qt::LeftButton);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), commands);
    if (!xdotool.waitForStarted())
        return false;
    if (!QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning && end.ended; }, waitLimitMs))
        return false;
    if (!runPostedEvents(3))
        return false;
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// One gesture of the real pointer, made as a user makes it: presses the
// button at `from`, holds the key (xdotool's name, such as "ctrl" or
// "shift") before the press or from the press on, moves in steps to `to`
// and releases there; global coordinates.
inline bool pointerGesture(QPoint from, QPoint to, int button, const QString& key = QString(),
                           GestureKey keyTiming = GestureKey::afterPress)
{
    const QString pressed = QString::number(button);
    auto point = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    QStringList commands{"mousemove", "--sync"};
    commands << point(from) << "sleep" << "0.2";
    if (!key.isEmpty() && keyTiming == GestureKey::beforePress)
        commands << "keydown" << key << "sleep" << "0.1";
    commands << "mousedown" << pressed << "sleep" << "0.3";
    if (!key.isEmpty() && keyTiming == GestureKey::afterPress)
        commands << "keydown" << key << "sleep" << "0.1";
    commands << pointerSteps(from, to);
    commands << "mousemove" << point(to + QPoint(1, 1)) << "sleep" << "0.3" << "mouseup" << pressed;
    if (!key.isEmpty())
        commands << "keyup" << key;
    return xdotoolGesture(commands, button);
}

#endif // POINTERGESTURE_H
