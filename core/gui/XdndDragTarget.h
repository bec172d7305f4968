#ifndef XDNDDRAGTARGET_H
#define XDNDDRAGTARGET_H

#include "PlatformDropTarget.h"
#include "qvkavrio_export.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <vector>

// The window Qt's X11 drag (Qt 5.15) sends the drop of this program's
// running drag to, followed step by step as that drag keeps it:
//
// - At the drag's start, and at each motion of the pointer: where the
//   position (root pixels) lies inside the rectangle Qt keeps from the
//   target's last answer, Qt keeps its target and searches nothing.
//   Elsewhere it searches from the root window of the X screen the pointer
//   is on (PlatformDropTarget). A target other than the one it had gets the
//   drag's enter, and Qt keeps a rectangle of 5 x 5 pixels around the
//   position until that target answers. Where nothing takes drops the
//   drag has no target, and Qt keeps the rectangle it had.
// - Each answer to a position ("XdndStatus", from the window the target's
//   messages go to, or naming no window) says whether the target takes the
//   drop, and gives the rectangle of root pixels in which it gives the same
//   answer, unless it asks for every position: then there is none. An
//   answer naming another window counts for nothing. Whether the target
//   takes the drop stays as it was when the target changes, until the new
//   target answers.
// - A window of this program answers Qt inside Qt: its answer reaches no
//   X event, and gives no rectangle that lasts past the position.
// - At the release Qt searches nothing more: where the target takes the
//   drop, the drop goes to the target (through its proxy); elsewhere
//   nothing is dropped.
//
// What it can not know it says: the drag started while the pointer moved
// and the targets at either end differ, a search found a window going
// away, the pointer crossed screens as the drag started or kept crossing
// while a motion was searched. The drag is unsure from then on, and tells
// the windows it talked to.
//
// The state itself (State) takes plain events; the watch (XdndDragTarget)
// feeds it the drag's motions ahead of the drag's loop, and the answers the
// application's X events bring (statusCame).
//
// GUI thread only.
class QVKAVRIO_EXPORT XdndDragTarget : public QObject
{
public:
    using Window = quint32;

    // Where the drag's drop went at its release.
    struct Outcome
    {
        enum class Kind
        {
            // No target: nothing is dropped.
            nothing,
            // The target did not take the drop (its last answer said so):
            // Qt made none.
            refused,
            // A window of this program: Qt drops there itself.
            ownWindow,
            // Another program's window: the drop went to `receiver`.
            otherProgram,
            // Not known.
            unsure
        };
        Kind kind = Kind::unsure;
        Window target = 0;
        Window receiver = 0;
        // The other programs' windows this drag talked to, and those that
        // answered it: where the drop may have gone when it is not known.
        std::vector<Window> talkedTo;
    };

    // What Qt keeps of the drag's target, event by event.
    class QVKAVRIO_EXPORT State
    {
    public:
        // The drag starts with the target found at the pointer; `known`
        // false: the pointer moved as the drag started, and where Qt looked
        // is not known (`found` is the target at either end when both are
        // the same, else unsure). Returns another program's window the drag
        // talks to, else 0.
        Window started(const PlatformDropTarget::Found& found, const QPoint& rootPixel, bool known);
        // Whether Qt searches at a motion there.
        bool searchesAt(const QPoint& rootPixel) const;
        // Qt searched at a motion there and found that. Returns another
        // program's window the drag now talks to, else 0.
        Window moved(const QPoint& rootPixel, const PlatformDropTarget::Found& found);
        // An answer to a position: the window it names, its flags, the
        // corner and the size of its rectangle (16 bits each, x and width
        // high).
        void answered(Window named, quint32 flags, quint32 corner, quint32 size);
        // Nothing Qt saw can be followed from here on.
        void lost() { unsure = true; }
        bool isLost() const { return unsure; }
        Outcome outcome() const;

    private:
        Window moved(const QPoint& rootPixel, const PlatformDropTarget::Found& found, bool known);
        void noteTalk(Window window);

        bool unsure = false;
        PlatformDropTarget::Found current;
        // Where Qt keeps its target without a search; empty for none.
        QRect sameAnswer;
        // The rectangle is one Qt set as the drag started, somewhere on
        // the way the pointer went then.
        bool sameAnswerUnknown = false;
        // -1 not known (a window of this program answered), 0 or 1.
        int takes = 0;
        std::vector<Window> talked;
    };

    // Follows the drag that is about to start; `talkedTo` is told each
    // other program's window the drag's messages go to. Lives on the stack
    // around QDrag::exec.
    explicit XdndDragTarget(std::function<void(Window)> talkedTo);
    ~XdndDragTarget() override;

    // An answer to a position came on the application's X connection; it
    // counts for the drag that runs, until its release.
    static void statusCame(Window named, quint32 flags, quint32 corner, quint32 size);

    // Where the drop went; at the release, or at the drag's end where the
    // release went unseen.
    Outcome outcome();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void motion(const QPoint& globalPosition);

    static XdndDragTarget* running;
    const std::function<void(Window)> tell;
    State state;
    // The pointer just before Qt's drag asked for it as it started, in
    // global coordinates: taken as the drag is made, and again as Qt shows
    // the drag's pixmap, which it does right before it asks.
    QPoint before;
    // The drag this one runs inside of, if any.
    XdndDragTarget* const outer;
    bool ahead = false;
    bool begun = false;
    bool released = false;
    // Answers that came before the start was followed: Qt took them after
    // its start.
    struct Answer
    {
        Window named;
        quint32 flags, corner, size;
    };
    std::vector<Answer> early;
};

#endif // XDNDDRAGTARGET_H
