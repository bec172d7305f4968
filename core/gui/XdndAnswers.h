#ifndef XDNDANSWERS_H
#define XDNDANSWERS_H

#include "qvkavrio_export.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <deque>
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
// program knows of every drop that window got from it. What it knows at
// each event:
//
// - A drag that the program runs through PlatformDragOutcome starts
//   (dragStarts): nothing is dropped yet. Answers and ends of windows that
//   come while it runs are held, and taken in order once its drop (if any)
//   has taken its place (dragEnded): a hasty window may answer the drop
//   before exec() has returned, or even before the drop came.
// - The drag is released (dragReleased): Qt sends its drop now, to the
//   window it found under the pointer at the drag's last motion. What came
//   before the release was meant for older drops; what comes after it may
//   be meant for this one.
// - The drop is filed (dropped): it takes its place among the window's
//   drops. The window is known by its id and its generation: each end of a
//   window with that id begins a new generation, as the X server may hand
//   the same id to a new window. A drop belongs to the generation its
//   window had at the release; an answer to the generation its window had
//   when the answer came.
// - A drop whose window the platform room can not name for sure
//   (droppedSomewhere): no answer can be paired with it; a move stays, and
//   its line says the other program may hold a copy.
// - A drag the program did not run through PlatformDragOutcome (a text
//   widget's drag of a selected word) is released over another program's
//   window, or talked to windows and ended unseen (foreignDragReleasedOver,
//   for each of them): that window may have a drop the program can not
//   count. The window, in its generation, is unsure for good: its answers
//   remove nothing, and each move filed there that it may have taken says
//   so in one line.
// - Two drops of one window (and generation) wait for their answers at
//   once: the window may answer them in any order, so none of its answers
//   is sure until it has answered as many times as it had drops (a window
//   that never answers one of them stays so until it ends). Once one of
//   those answers says "move", each move among the drops stays, and says in
//   one line that the other program may hold a copy; when none does, every
//   item stays, as it would have.
// - An answer (answered) to a window with exactly one waiting drop, in step
//   and not unsure: sure. "Move" lets the item go (an item busy then stays,
//   and says the other program holds a copy); anything else keeps it.
// - The wait of a drop runs out (AnswerWait): a move says that its item
//   stays. The drop keeps its place, so that a late sure answer still finds
//   it: "move" then lets the item go after all.
// - The window ends (windowGone): none of its drops of that generation will
//   be answered; their moves stay, and say so.
// - An item moved inside this program's window (itemMovedInWindow) is still
//   that item: its drops follow it to the widget that now stands for it.
// - An item whose move waits for its answer (answerPending) is not moved,
//   replaced or moved again into a program until the answer comes or its
//   wait is over.
//
// An answer that is not sure removes nothing; and a move that stays
// because its answer was not sure says, in its one line, that the other
// program may hold a copy.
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
        // of it, or of one above or in it, waits for its answer; empty when
        // none waits. Such a drop moves nothing.
        std::function<QString(QObject*)> waiting;
    };

    explicit XdndAnswers(QObject* parent = nullptr);
    ~XdndAnswers() override;

    // The events, in the order the program learns of them.
    void dragStarts();
    void dragReleased();
    // The drop of the drag that runs went to a window of another program;
    // `move` is the move it carries, or null for a copy or anything else.
    void dropped(Window window, const Move* move);
    // The drop went to another program's window that can not be named for
    // sure.
    void droppedSomewhere(const Move* move);
    // The same, with the windows the drag talked to: any of them may have
    // the drop.
    void droppedSomewhere(const std::vector<Window>& mayHaveTaken, const Move* move);
    // A drag of this program talked to the window.
    void talkedTo(Window window);
    void dragEnded();
    void answered(Window window, bool takenAsMove);
    void windowGone(Window window);
    void foreignDragReleasedOver(Window window);
    void itemMovedInWindow(const QObject* from, QObject* to);

    // Whether a drag that PlatformDragOutcome runs is on.
    bool dragRunning() const { return running; }
    // Whether the window has drops of this program still to answer.
    bool hasDropsAt(Window window) const;
    // Whether a move of this item waits for its answer, its wait not over,
    // its answer still able to count.
    bool isPending(const QObject* context) const;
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
        // The wait is over (and for a move the log has said that the item
        // stays).
        bool overdue = false;
        // Its move stays for want of a sure answer, and said so.
        bool told = false;
    };

    // A window, in one of its generations, with drops to answer.
    struct Target
    {
        std::vector<Drop> drops;
        // More than one drop waited at once: its answers are counted, not
        // paired, until all of them came.
        bool mixed = false;
        int answers = 0;
        int moveAnswers = 0;
        // A drag the program did not follow went there: its answers can
        // never be paired again.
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
    void takeAnswer(Window window, quint64 generation, bool takenAsMove);
    void takeGone(Window window, quint64 generation);
    void overdue(const Key& key, quint64 serial, int wait);
    void letGo(const Drop& drop, bool afterAll);
    void tellUnsure(Drop& drop, const QString& why);

    bool running = false;
    bool asking = false;
    // The place in `held` where the drag was released; -1 before.
    int releaseMark = -1;
    std::vector<Held> held;
    QHash<Key, Target> targets;
    // Per window id, the ends seen so far.
    QHash<Window, quint64> generations;
    quint64 nextSerial = 1;
};

#endif // XDNDANSWERS_H
