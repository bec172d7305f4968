#ifndef REFUSEDSIGNALRELEASE_H
#define REFUSEDSIGNALRELEASE_H

#include <QMimeData>
#include <QObject>
#include <QPointer>

// A drag of this program refused over a panel item ends with no drop: its
// release, seen here on its way to the drag's own loop, is where the log
// says why it was not taken: a signal of this program's browser that would
// bind nothing there, or any payload that broke the bounds it is read with.
// Armed while the last item the drag met refused it, for that drag's data
// only; Escape and any drop disarm it.
//
// One for the program, going with it. GUI thread only.
class RefusedSignalRelease : public QObject
{
public:
    static void arm(const QMimeData* data, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    static void disarm();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    static inline QPointer<RefusedSignalRelease> watch;
    QPointer<QMimeData> data;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

#endif // REFUSEDSIGNALRELEASE_H
