#ifndef FOREIGNDRAGREFUSAL_H
#define FOREIGNDRAGREFUSAL_H

#include "qvkavrio_export.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QDropEvent;

// A drag of another program refused over a panel item ends with no drop,
// and its release goes to that program, which holds the pointer: this
// program only sees the drag leave the window, as it does when the drag
// moves away or is cancelled with Escape. Qt tells that leave to the window
// alone (no item took the drag), so it is watched there. What the drag
// carried is kept by value, as its data goes with the leave; at the leave
// the window system tells which it was: the drag's buttons up with the
// pointer still over the item that refused it is a release there, and the
// log says why: the bound its payload broke, else why a signal row would
// bind nothing there.
//
// One for the program, going with it. GUI thread only.
class QVKAVRIO_EXPORT ForeignDragRefusal : public QObject
{
public:
    // The drag was just shown as taken, or (`refused`) refused, by `item`.
    static void note(QWidget* item, const QDropEvent* event, bool refused);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    struct Kept
    {
        QPointer<QWidget> item;
        // The bound the payload broke, else the signal row (its first
        // record, the one a drop reads) as bytes.
        QString refusal;
        QByteArray signalPayload;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };

    static void left(const Kept& left);

    static inline QPointer<ForeignDragRefusal> watch;
    Kept kept;
};

#endif // FOREIGNDRAGREFUSAL_H
