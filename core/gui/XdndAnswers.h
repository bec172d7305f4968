#ifndef XDNDANSWERS_H
#define XDNDANSWERS_H

#include "qvkavrio_export.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

// What this program knows of its drops into other programs' windows, and
// when an answer to one of them is sure. The platform room feeds it the
// window system's events (PlatformDragOutcome on X11); it asks nothing of
// the window system itself, so a test drives it event by event.
//
// The model. A drop into another program's window is answered by one
// message of that window ("XdndFinished": taken or not, as a move or a
// copy), which carries no mark of the drop it answers. So the program pairs
// answers with drops by window, and an answer is sure only when the window
// it comes from has exactly one drop of this program to answer, and the
// program knows of every drop that window got from it. A window answers
// each drop at most once; an answer that answers no drop of this program
// (a duplicate, a stray message in the window's name) can not be told from
// a real one while a drop waits there, so it is ruled out only where no
// drop waits. What the program knows at each event:
//
// - A window is known by its id and its generation: each end of a window
//   with that id begins a new generation, as the X server may hand the same
//   id to a new window. A drop belongs to the generation its window had at
//   the drag's release; an answer to the generation its window had when the
//   answer came.
// - A drag of this program (one of exec() or a text widget's) talks to a
//   window (talkedTo): the window sent a status. An answer from a window,
//   in a generation, that no drag talked to counts for nothing.
// - A drag that the program runs through PlatformDragOutcome starts
//   (dragStarts). Answers and ends of windows that come while it runs are
//   held: the drag's loop must not remove items under it.
// - The drag is released (dragReleased): Qt sends its drop now. What came
//   before the release was meant for older drops or for none: it is taken
//   as soon as the drag's drop is known, before that drop is filed. What
//   came after it may be meant for this drop: it is taken once the drop
//   has taken its place, when the drag ends (dragEnded). A release that
//   went unseen gives no such line: answers held from the drop's window
//   then leave that window unsure.
// - The drop is filed (dropped): it takes its place among the window's
//   drops. A move of an item that a sure answer may still take away (its
//   wait over or not), or that another program has just taken, moves
//   nothing: it is filed as a copy, with one line.
// - A drop whose window can not be named (droppedSomewhere): the move
//   stays with its line, and each window the drag talked to, in the
//   generation it had at the release, is unsure from then on.
// - A drag the program did not run through PlatformDragOutcome (a text
//   widget's drag of a selected word; it talks while the button is down
//   and no drag of exec() runs) drops at its release on the window it talks
//   to, if the last status Qt heard said the drop would be taken (Qt keeps
//   that word when the drag passes to another window). Released over a
//   window (foreignDragReleased): that window is unsure from then on.
//   Released where the window can not be named, or unseen (learnt at the
//   next press): each window it talked to, in the generation it talked
//   to, is unsure. An answer from one of those windows before that press
//   may be that drag's: the window is unsure from then on. An unsure
//   window, in its generation,
//   stays so: its answers remove nothing, and a "move" among them makes
//   each move that waits there say in one line that the other program may
//   hold a copy.
// - Two drops of one window (and generation) wait for their answers at
//   once: the window may answer them in any order, so none of its answers
//   is sure until it has answered as many times as it had drops. Once one
//   of those answers says "move", each move among the drops stays, and
//   says in one line that the other program may hold a copy; when none
//   does, every item stays, as it would have.
// - An answer to a window with exactly one waiting drop, not unsure: sure.
//   "Move" lets the item go (an item busy then stays, and an item gone
//   meanwhile is named: the other program holds a copy); anything else
//   keeps it.
// - The wait of a drop runs out (waitRanOut, AnswerWait after the drop; one
//   that runs out while a drag runs is looked at when the drag ends): a
//   move whose window has said nothing since says that its item stays. The
//   drop keeps its place: a late sure "move" still lets the item go "after
//   all", so until then the item may still leave (mayStillLeave).
// - The window ends (windowGone): none of its drops of that generation will
//   be answered; a move among them whose window had said nothing since
//   stays, and says so.
// - An item moved inside this program's window (itemMovedInWindow) is still
//   that item: its drops follow it to the widget that now stands for it.
//
// Each move says at most one line that it stays, and only what is true.
//
// GUI thread only.
class QVKAVRIO_EXPORT XdndAnswers : public QObject
{
public:
    // A window of the window system, by its id.
    using Window = quint32;

    // What a move of an item into another program does once that program
    // has taken it as a move.
    struct Move
    {
        // The moved item: once it is gone there is nothing left to do.
        QPointer<QObject> context;
        // Names the item in the log ("Group 'Gauges'").
        QString name;
        // Removes the item (`context`); called from the event loop.
        std::function<void(QObject*)> moved;
        // Asked when a sure answer "move" comes, just before `moved`: why
        // the item may not leave now (it is busy), empty when it may. A
        // refusal keeps the item, and the line says the other program
        // holds a copy.
        std::function<QString(QObject*)> refusal;
        // Asked at the drop: why the item may not move now because a move
        // of it, or of one above or in it, may still be taken by another
        // program; empty when none may. Such a drop moves nothing.
        std::function<QString(QObject*)> waiting;
    };

    // Where a drag that exec() does not run was released.
    enum class ReleasedOver
    {
        // Over this program's window or the bare desktop: no other
        // program's window took a drop.
        nothing,
        // Over another program's window, named.
        window,
        // The window there can not be named.
        unknown
    };

    explicit XdndAnswers(QObject* parent = nullptr);
    ~XdndAnswers() override;

    // Asks the window system to report the window's end (windowGone); false
    // when it has ended already. Called for each window that becomes
    // unsure, whose end ends that.
    void setEndWatch(std::function<bool(Window)> watch) { endWatch = std::move(watch); }

    // The events, in the order the program learns of them.
    // A press of the pointer's button in the program.
    void pressed();
    // A status message from the window: a drag of the program talks to it.
    // `accepts` is what it said of the drop there.
    void statusFrom(Window window, bool accepts);
    // A drag of the program talked to the window.
    void talkedTo(Window window);
    void dragStarts();
    void dragReleased();
    // The drop of the drag that runs went to a window of another program;
    // `move` is the move it carries, or null for a copy or anything else.
    // Gives the drop's number for waitRanOut, 0 when nothing was filed.
    quint64 dropped(Window window, const Move* move);
    // The drop went to another program's window that can not be named for
    // sure: any of `mayHaveTaken` (the windows the drag talked to).
    void droppedSomewhere(const std::vector<Window>& mayHaveTaken, const Move* move);
    void dragEnded();
    // A release while no drag of exec() runs.
    void foreignDragReleased(ReleasedOver over, Window window = 0);
    void answered(Window window, bool takenAsMove);
    void windowGone(Window window);
    void itemMovedInWindow(const QObject* from, QObject* to);
    // The wait of the drop numbered so runs out (AnswerWait's timer calls
    // it; a test may call it at any time).
    void waitRanOut(quint64 drop);
    // From now on no timer runs the waits out: only waitRanOut does (a test
    // that drives the waits itself).
    void runWaitsByHand() { waitsByHand = true; }

    // Whether a drag that PlatformDragOutcome runs is on.
    bool dragRunning() const { return running; }
    // Whether a drag of a text widget talks while the button is down.
    bool foreignDragTalking() const { return !running && buttonDown && !foreignTalkers.empty(); }
    // Whether the window has drops of this program still to answer.
    bool hasDropsAt(Window window) const;
    // Whether a move of this item waits for its answer, its wait not over,
    // a sure answer still able to take it.
    bool isPending(const QObject* context) const;
    // Whether a sure answer may still take this item away, its wait over
    // or not.
    bool mayStillLeave(const QObject* context) const;
    // Whether a sure "move" is being carried out: its item is asked whether
    // it may leave (Move::refusal), and another move of it that waits is
    // no reason to stay then.
    bool askingAtAnswer() const { return asking; }

private:
    // One drop into another program's window, not yet answered.
    struct Drop
    {
        quint64 serial = 0;
        bool isMove = false;
        Move move;
        // How long its wait was, in milliseconds.
        int wait = 0;
        // The wait is over.
        bool overdue = false;
        // The wait ran out with no word from the window, and the move said
        // so: the item stays, unless a sure "move" still comes.
        bool overdueSaid = false;
        // The move has said that its item stays, as no answer of its window
        // can be sure any more.
        bool told = false;
        // The window's answers taken when the drop was filed: the window
        // has said nothing since while its count is the same.
        quint64 heardAtFiling = 0;
    };

    // A window, in one of its generations, with drops to answer.
    struct Target
    {
        std::vector<Drop> drops;
        // More than one drop waited at once: its answers are counted, not
        // paired, until all of them came.
        bool mixed = false;
        int answers = 0;
        // Every answer the window gave.
        quint64 heard = 0;
        // A drag the program did not follow may have dropped there: its
        // answers can never be paired again.
        bool unsure = false;
    };
    using Key = QPair<Window, quint64>;

    // A finish message or a window's end that came while a drag ran.
    struct Held
    {
        Window window = 0;
        quint64 generation = 0;
        bool gone = false;
        bool takenAsMove = false;
    };

    quint64 generationOf(Window window) const { return generations.value(window, 0); }
    // The window's generation at the release of the running drag.
    quint64 generationAtRelease(Window window) const;
    void take(const Held& event);
    // Takes what was held before the release, and what windows other than
    // `keptBack` sent after it.
    void takeHeldBefore(const std::vector<Window>& keptBack);
    void takeAnswer(Window window, quint64 generation, bool takenAsMove);
    void takeGone(Window window, quint64 generation);
    void makeUnsure(const Key& key);
    // A text widget's drag may have dropped on each window it talked to.
    void foreignDropUnseen();
    void letGo(const Drop& drop, bool afterAll);
    void tellUnsure(Drop& drop, const QString& why);
    bool anyDrop(const QObject* context, bool overdueToo) const;

    bool running = false;
    bool asking = false;
    bool releaseSeen = false;
    // The place in `held` where the drag was released; -1 before.
    int releaseMark = -1;
    std::vector<Held> held;
    // Waits that ran out while a drag ran.
    std::vector<quint64> dueAtEnd;
    QHash<Key, Target> targets;
    // The windows, in their generations, that a drag talked to.
    QSet<Key> talked;
    // Per window id, the ends seen so far.
    QHash<Window, quint64> generations;
    quint64 nextSerial = 1;
    // A drag of a text widget: the button is down with no drag of exec()
    // on, the windows it talked to, and whether the last status Qt heard
    // lets it drop.
    bool buttonDown = false;
    std::vector<Key> foreignTalkers;
    bool foreignCanDrop = false;
    std::function<bool(Window)> endWatch;
    bool waitsByHand = false;
    // Items a sure "move" lets go, waiting for the event loop to remove
    // them.
    std::vector<QPointer<QObject>> leaving;
};

#endif // XDNDANSWERS_H
