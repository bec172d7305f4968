#ifndef PLATFORMDRAGOUTCOME_H
#define PLATFORMDRAGOUTCOME_H

#include "XdndAnswers.h"
#include "qvkavrio_export.h"

#include <QPoint>
#include <Qt>

class QDrag;
class QObject;

// The part of the platform layer that runs the program's drags and tells how
// a drag that ended in another program came out. The drags of the panel's
// items, the tool box's kinds and the browser's rows run through exec();
// the drags that Qt's own widgets start (a word of a text dragged out) are
// followed as far as the window system lets the program see them.
//
// On X11 a drag's loop returns at the button's release with the action the
// target last said it would take, before the target has read the data or
// decided anything: a source that let go of its item then would take the
// item's data with it, and learn nothing of a target that turns the drop
// down. The target's real answer comes later, in its "XdndFinished"
// message. This file reads the X11 events (the answers, the ends of
// windows, the releases, the window a drop goes to) and hands them to
// XdndAnswers, which holds the model of what the program knows and when an
// answer is sure. A drop belongs to the window Qt sends it to, the one that
// took drops under the pointer at the drag's last motion: what other
// windows said while the drag passed over them counts for nothing.
//
// A move released where no window of another program takes drops (over
// the desktop) keeps the item, and says so. Where the platform gives no
// such answer (not X11), a move into another program's window keeps the
// item, and says so.
//
// GUI thread only.
class QVKAVRIO_EXPORT PlatformDragOutcome
{
public:
    // What a move of an item into another program does once that program
    // has taken it as a move. A move into another program waits for that
    // program's answer (AnswerWait) before it says, in one line, that the
    // item stays; an answer that comes later still counts when it is sure.
    using MoveAway = XdndAnswers::Move;

    // What exec() came to.
    struct Result
    {
        Qt::DropAction action = Qt::IgnoreAction;
        // A widget of this program took the drop, and has carried it out.
        bool droppedHere = false;
        // Whether the drag ended by its button's release, not by Escape;
        // where, in global coordinates; and whether the keys held then asked
        // for a move (DragReleaseWatch).
        bool released = false;
        QPoint releasedAt;
        bool askedForMove = false;
    };

    // Runs the drag (QDrag::exec with these actions, the drag started with
    // `buttons`) and follows its drop. With `away` set, a move that ended
    // in another program's window runs `away.moved` once, and only once,
    // that window has surely said it took this very drop as a move; a
    // refusal, a copy, a missing answer, a window that went away, an answer
    // that can not be told to be this drop's, an item busy at the answer
    // (away.refusal), an item whose earlier move still waits, or a platform
    // that gives none keep the item. The drag may be gone when this
    // returns.
    static Result exec(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction,
                       Qt::MouseButtons buttons, const MoveAway& away = MoveAway());

    // Whether a move of this item (a MoveAway's context) into another
    // program waits for that program's answer, its wait not over yet. Not
    // while another move of it, taken by its program, asks whether the
    // item may leave (MoveAway::refusal): the item goes there.
    static bool answerPending(const QObject* context);
    // Whether a sure answer "move" may still take this item into another
    // program, its wait over or not: a second move of it into a program or
    // a replace of it would leave it in two places.
    static bool mayStillLeave(const QObject* context);

    // An item moved inside this program's window is still that item: its
    // moves into other programs that wait for their answers follow it to
    // the widget `to` that now stands for `from`.
    static void itemMovedInWindow(const QObject* from, QObject* to);
};

#endif // PLATFORMDRAGOUTCOME_H
