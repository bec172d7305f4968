#ifndef PLATFORMDRAGOUTCOME_H
#define PLATFORMDRAGOUTCOME_H

#include "AnswerWait.h"
#include "qvkavrio_export.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QDrag;

// The part of the platform layer that runs the program's drags and tells how
// a drag that ended in another program came out. Every drag the program
// starts (a panel item, a tool box kind, a browser row) runs through exec().
//
// On X11 a drag's loop returns at the button's release with the action the
// target last said it would take, before the target has read the data or
// decided anything: a source that let go of its item then would take the
// item's data with it, and learn nothing of a target that turns the drop
// down. The target's real answer comes later, in its "XdndFinished" message
// (whether it took the drop, and as which action), and one target answers
// its drops in the order they were made, however many drags start
// meanwhile. So every drop into another program's window is remembered, per
// target window and in order, and each answer is matched to the oldest drop
// that target has not answered yet. A drop belongs to the window Qt sends
// it to, the one that took drops under the pointer at the drag's last
// motion: what other windows said while the drag passed over them counts
// for nothing.
// Answers that come while a drag runs wait until its drop (if any) has
// taken its place, as the drop was made before them: a copy's, a tool box kind's or a signal's
// answer is used up by its own drop and never taken for a move's. A window
// that goes away answers none of its drops; one that let a drop go
// unanswered past the wait can no longer be matched by order, and its later
// answers remove nothing.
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
    // How long a move into another program waits for that program's answer
    // (AnswerWait) before it says, in one line, that the item stays. An
    // answer that comes later still counts: the item goes if the other
    // program took it as a move after all (and a line says so), as the
    // other program then holds it.
    static constexpr int answerWaitMs = AnswerWait::defaultMs;

    // What exec() came to.
    struct Result
    {
        Qt::DropAction action = Qt::IgnoreAction;
        // A widget of this program took the drop, and has carried it out.
        bool droppedHere = false;
    };

    // What a move of an item into another program does once that program
    // has taken it as a move.
    struct MoveAway
    {
        // The moved item: once it is gone there is nothing left to do.
        QPointer<QObject> context;
        // Names the item in the log ("Group 'Gauges'").
        QString name;
        // Removes the item; called from the event loop.
        std::function<void()> moved;
        // Asked when the answer "move" comes, just before `moved`: why the
        // item may not leave now (it is busy), empty when it may. A
        // refusal keeps the item, and the line says the other program
        // holds a copy.
        std::function<QString()> refusal;
    };

    // Runs the drag (QDrag::exec with these actions) and follows its drop.
    // With `away` set, a move that ended in another program's window runs
    // `away.moved` once, and only once, that window has said it took this
    // very drop as a move; a refusal, a copy, a missing answer, a window
    // that went away, an answer that can not be matched to its drop, an
    // item busy at the answer (away.refusal) or a platform that gives none
    // keep the item. The drag may be gone when this returns.
    static Result exec(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction,
                       const MoveAway& away = MoveAway());

    // Whether a move of this item (a MoveAway's context) into another
    // program waits for that program's answer, its wait not over yet. Not
    // while another move of it, taken by its program, asks whether the
    // item may leave (MoveAway::refusal): the item goes there.
    static bool answerPending(const QObject* context);

    // The wait for an answer in milliseconds (AnswerWait's), answerWaitMs
    // unless set; tests shorten it. Counts for the moves that begin
    // afterwards.
    static int answerWait();
    static void setAnswerWait(int milliseconds);
};

#endif // PLATFORMDRAGOUTCOME_H
