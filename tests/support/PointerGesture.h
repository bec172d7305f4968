#ifndef POINTERGESTURE_H
#define POINTERGESTURE_H

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// One gesture of the real pointer on the X display, made by xdotool as a
// user makes it: presses the button (xdotool's numbers: 1 the left one, 3
// the right one) at `from`, holds the key (xdotool's name, such as "ctrl" or
// "shift") from then on, moves in steps to `to` and releases there; global
// coordinates. The event loop runs meanwhile, so a drag the gesture starts
// runs inside it; what the drop asks for (a swap, a removal) is given a few
// passes more. False when xdotool failed or did not end in a minute.
inline bool pointerGesture(QPoint from, QPoint to, int button, const QString& key = QString())
{
    const QString pressed = QString::number(button);
    auto point = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    QStringList commands{"mousemove", "--sync"};
    commands << point(from) << "sleep" << "0.2" << "mousedown" << pressed << "sleep" << "0.3";
    if (!key.isEmpty())
        commands << "keydown" << key << "sleep" << "0.1";
    const int steps = 8;
    for (int step = 1; step <= steps; ++step)
        commands << "mousemove" << point(from + (to - from) * step / steps) << "sleep" << "0.1";
    commands << "mousemove" << point(to + QPoint(1, 1)) << "sleep" << "0.3" << "mouseup" << pressed;
    if (!key.isEmpty())
        commands << "keyup" << key;
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), commands);
    if (!xdotool.waitForStarted())
        return false;
    if (!QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 60000))
        return false;
    QTest::qWait(200);
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

#endif // POINTERGESTURE_H
