#ifndef DRAGRELEASEWATCH_H
#define DRAGRELEASEWATCH_H

#include <QObject>
#include <QPoint>

// How a drag ended, as the program's windows saw it: the release of its
// button and where, or Escape first. The drag's own loop takes both in and
// ends with no word of which (the pointer, asked after it, may have gone on
// meanwhile), so the watch puts itself in front of the loop's own filter
// once the drag runs. Lives on the stack around QDrag::exec.
class DragReleaseWatch : public QObject
{
public:
    explicit DragReleaseWatch(Qt::MouseButtons buttons);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Whether the drag ended by its button's release, not by Escape.
    bool released() const { return releasedFlag; }
    // Where, in global coordinates.
    QPoint releasedAt() const { return releasePos; }
    // The keys held at the release, which chose the drop's action.
    Qt::KeyboardModifiers releasedWith() const { return releaseModifiers; }
    // Whether those keys asked for a move, as Qt chooses the action a drop
    // proposes: Ctrl copies; Alt and Ctrl+Shift ask for a link, which the
    // program's drags do not offer, and get a copy too; Shift or no key
    // moves.
    bool askedForMove() const;

private:
    const Qt::MouseButtons buttons;
    bool ahead = false;
    bool ended = false;
    bool releasedFlag = false;
    QPoint releasePos;
    Qt::KeyboardModifiers releaseModifiers;
};

// A drag's loop installs an application event filter of its own when it
// starts, and filters installed last are asked first: an application filter
// that must see the drag's events before the loop takes them calls this for
// every event, and installs itself once more at the drag's first enter or
// move. `ahead` says whether it has.
void keepAheadOfDragLoop(QObject* filter, QEvent* event, bool& ahead);

// The same from the drag loop's first round: called before the drag
// starts, it queues the filter's install, which the loop runs after its own
// filter is in and before it takes in the pointer's events. On a busy
// machine the pointer may be out of the program's windows by the time the
// drag starts, and no enter or move of the drag comes to them.
void getAheadOfDragLoop(QObject* filter, bool& ahead);

#endif // DRAGRELEASEWATCH_H
