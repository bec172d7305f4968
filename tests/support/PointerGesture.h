#ifndef POINTERGESTURE_H
#define POINTERGESTURE_H

#include "WaitLimits.h"

#include <QCoreApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <vector>

// Why the real pointer can not be used here, or empty: gestures need the X11
// platform (xvfb-run with QT_QPA_PLATFORM=xcb) and xdotool.
inline QString realPointerMissing()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("real drags need the X11 platform (xvfb-run with QT_QPA_PLATFORM=xcb)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is missing: scripts/install-deps.sh installs it");
    return QString();
}

// The running drag's pixmap window, or null: Qt shows it from the drag's
// start to its end, whether or not any window has answered the drag.
inline const QWindow* dragPixmapWindow()
{
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && qstrcmp(window->metaObject()->className(), "QShapedPixmapWindow") == 0)
            return window;
    }
    return nullptr;
}

// Whether a drag of this program runs.
inline bool dragRuns()
{
    return dragPixmapWindow() != nullptr;
}

// The screen of the running drag's pixmap window, or null with no drag. On
// a display of several X screens Qt's drag makes that window anew on the
// screen the pointer crossed to, as it takes the crossing in, and only the
// new window grabs the pointer: Qt 5.15 loses a release that the old one
// got before it went (the drag then runs on until the next click). A user's
// hand is not that quick; a gesture that releases right after crossing
// waits for this first.
inline QScreen* dragScreen()
{
    const QWindow* pixmap = dragPixmapWindow();
    return pixmap ? pixmap->screen() : nullptr;
}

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

// Where a gesture's path goes beyond a single screen and a single go.
struct GestureWay
{
    // On a display of several X screens, the screen of each point of the
    // path (xdotool's number); where it gives none, or a negative one, the
    // point is on the screen the pointer is on.
    std::vector<int> screens;
    // With `goOnWhen`, the pointer stops at the path's point `holdAt` and
    // goes on only once it holds (asked from a timer, which runs inside a
    // drag's loop too): a drag's start can be waited for before the pointer
    // leaves the window, however late a loaded machine starts it.
    std::size_t holdAt = 0;
    std::function<bool()> goOnWhen;
};

// One gesture of the real pointer on the X display, made by xdotool as a
// user makes it: presses the button (xdotool's numbers: 1 the left one, 3
// the right one) at the path's first point, holds the key (xdotool's name,
// such as "ctrl" or "shift") before the press or from the press on, moves in
// `steps` steps through each stretch of the path and releases at its last
// point; with `cancel`, Escape is pressed there before the release. Global
// coordinates. The event loop runs meanwhile, so a drag the gesture starts
// runs inside it. Returns once the program has taken in the release (or the
// drop) and done what it queued for it; false when xdotool failed or the
// program did not get there within the limit.
// With `releaseWhen`, the button goes up only once it holds (it is asked
// while the drag's loop runs, once the pointer has come to the path's end):
// what the program answers to the last moves can be waited for, however
// late a loaded machine takes them in. `afterRelease` are xdotool commands
// run right after the release, as a user goes on at once. With
// `nudgeWhenStill` false the pointer is never nudged (below): `releaseWhen`
// moves it itself. `way` gives the path's screens and where it stops.
inline bool pointerGestureReleasedWhen(const std::vector<QPoint>& path, int button,
                                       const std::function<bool()>& releaseWhen, const QString& key = QString(),
                                       GestureKey keyTiming = GestureKey::afterPress, bool cancel = false,
                                       int steps = 8, const QStringList& afterRelease = QStringList(),
                                       bool nudgeWhenStill = true, const GestureWay& way = GestureWay())
{
    if (path.empty())
        return false;
    const QString pressed = QString::number(button);
    auto point = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    // A move to a point of the path, or near it, on that point's screen.
    auto moveNear = [&](std::size_t index, QPoint p) {
        QStringList move{"mousemove"};
        if (index < way.screens.size() && way.screens[index] >= 0)
            move << "--screen" << QString::number(way.screens[index]);
        return move << point(p);
    };
    const std::size_t last = path.size() - 1;
    QStringList commands = moveNear(0, path.front());
    commands.insert(1, QStringLiteral("--sync"));
    commands << "sleep" << "0.2";
    if (!key.isEmpty() && keyTiming == GestureKey::beforePress)
        commands << "keydown" << key << "sleep" << "0.1";
    commands << "mousedown" << pressed << "sleep" << "0.3";
    if (!key.isEmpty() && keyTiming == GestureKey::afterPress)
        commands << "keydown" << key << "sleep" << "0.1";
    // The moves up to the stop, where the gesture has one, and those after
    // it.
    const bool holds = way.goOnWhen && way.holdAt > 0 && way.holdAt < last;
    QStringList onwards;
    for (std::size_t next = 1; next < path.size(); ++next) {
        QStringList& moves = holds && next > way.holdAt ? onwards : commands;
        for (int step = 1; step <= steps; ++step)
            moves << moveNear(next, path[next - 1] + (path[next] - path[next - 1]) * step / steps) << "sleep"
                  << "0.1";
    }
    QStringList& tail = holds ? onwards : commands;
    if (cancel)
        tail << "key" << "Escape" << "sleep" << "0.3";
    tail << moveNear(last, path.back() + QPoint(1, 1)) << "sleep" << "0.3";
    QStringList release{"mouseup", pressed};
    if (!key.isEmpty())
        release << "keyup" << key;
    release << afterRelease;
    if (!releaseWhen)
        tail << release;

    GestureEndWatch end(button == 3 ? Qt::RightButton : button == 2 ? Qt::MiddleButton : Qt::LeftButton);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), commands);
    if (!xdotool.waitForStarted())
        return false;
    // The moves after the stop and the release are asked for from a timer,
    // which runs inside the drag's loop too.
    // Past the limit the button goes up all the same, and the gesture
    // fails.
    QProcess going;
    bool gone = !holds;
    QProcess releasing;
    QTimer timer;
    QElapsedTimer waited;
    waited.start();
    bool failed = false;
    // Qt's X11 drag sends no position to a target while it waits for that
    // target's answer to the last one, and does not send it later: on a
    // loaded machine the path's last stop can pass unsent, and the target
    // never answers there. A pointer that stays still while the answer is
    // waited for is nudged one pixel away and back now and then, as a
    // user's hand would, so Qt sends that stop again.
    QProcess nudging;
    QElapsedTimer sinceNudge;
    sinceNudge.start();
    QStringList nudge = moveNear(last, path.back() + QPoint(2, 2));
    nudge << "sleep" << "0.1" << moveNear(last, path.back() + QPoint(1, 1));
    const auto ran = [](const QProcess& process) {
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    if (releaseWhen || holds) {
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (xdotool.state() != QProcess::NotRunning || going.state() != QProcess::NotRunning
                || nudging.state() != QProcess::NotRunning)
                return;
            const bool late = waited.elapsed() > waitLimitMs;
            if (!gone) {
                if (late) {
                    timer.stop();
                    failed = true;
                    releasing.start(QStringLiteral("xdotool"), release);
                } else if (way.goOnWhen()) {
                    gone = true;
                    going.start(QStringLiteral("xdotool"), onwards);
                }
                return;
            }
            if (!releaseWhen) {
                timer.stop();
                return;
            }
            if (!late && !releaseWhen()) {
                if (!cancel && nudgeWhenStill && sinceNudge.elapsed() > 3000) {
                    sinceNudge.restart();
                    nudging.start(QStringLiteral("xdotool"), nudge);
                }
                return;
            }
            timer.stop();
            failed = late || !ran(xdotool) || !ran(going);
            releasing.start(QStringLiteral("xdotool"), release);
        });
        timer.start(10);
    }
    // A drag whose loop outlives twice the limit (its release never reached
    // it) is cancelled, so that the gesture fails rather than hangs: the
    // wait below can not end while a drag's loop runs inside it.
    QTimer rescue;
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (end.ended || waited.elapsed() <= 2 * waitLimitMs)
            return;
        rescue.stop();
        failed = true;
        QDrag::cancel();
    });
    rescue.start(1000);
    const auto done = [&] {
        if (timer.isActive() || going.state() != QProcess::NotRunning || releasing.state() != QProcess::NotRunning)
            return false;
        return xdotool.state() == QProcess::NotRunning && end.ended;
    };
    if (!QTest::qWaitFor(done, waitLimitMs))
        return false;
    if (!runPostedEvents(3))
        return false;
    return !failed && ran(xdotool) && ran(going) && ran(releasing);
}

// The same, released as soon as xdotool gets there.
inline bool pointerGesture(const std::vector<QPoint>& path, int button, const QString& key = QString(),
                           GestureKey keyTiming = GestureKey::afterPress, bool cancel = false, int steps = 8)
{
    return pointerGestureReleasedWhen(path, button, nullptr, key, keyTiming, cancel, steps);
}

// The same from `from` straight to `to`.
inline bool pointerGesture(QPoint from, QPoint to, int button, const QString& key = QString(),
                           GestureKey keyTiming = GestureKey::afterPress)
{
    return pointerGesture(std::vector<QPoint>{from, to}, button, key, keyTiming);
}

#endif // POINTERGESTURE_H
