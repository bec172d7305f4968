#include "XdndDragTarget.h"

#include "DragReleaseWatch.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

using Found = PlatformDropTarget::Found;

XdndDragTarget::Window XdndDragTarget::State::started(const Found& found, const QPoint& rootPixel, bool known)
{
    current = Found();
    current.kind = Found::Kind::nothing;
    sameAnswer = QRect();
    sameAnswerUnknown = false;
    takes = 0;
    return moved(rootPixel, found, known);
}

bool XdndDragTarget::State::searchesAt(const QPoint& rootPixel) const
{
    return sameAnswerUnknown || !sameAnswer.contains(rootPixel);
}

XdndDragTarget::Window XdndDragTarget::State::moved(const QPoint& rootPixel, const Found& found)
{
    return moved(rootPixel, found, true);
}

XdndDragTarget::Window XdndDragTarget::State::moved(const QPoint& rootPixel, const Found& found, bool known)
{
    const bool otherProgram = found.kind == Found::Kind::otherProgram;
    if (unsure || found.kind == Found::Kind::unsure) {
        unsure = true;
        // Qt may have talked to it.
        if (otherProgram)
            noteTalk(found.receiver);
        return otherProgram ? found.receiver : 0;
    }
    if (found.target == current.target)
        return 0;
    if (sameAnswerUnknown) {
        // Qt may have kept its target inside the rectangle it set as the
        // drag started, somewhere on the pointer's way then.
        unsure = true;
        if (otherProgram)
            noteTalk(found.receiver);
        return otherProgram ? found.receiver : 0;
    }
    current = found;
    // Qt sets its rectangle only for a target: where none takes drops, it
    // keeps the one it had, the last target's answer or box.
    if (found.kind == Found::Kind::nothing)
        return 0;
    sameAnswer = QRect(rootPixel.x() - 2, rootPixel.y() - 2, 5, 5);
    sameAnswerUnknown = !known;
    if (found.kind == Found::Kind::ownWindow) {
        // Answered inside Qt at once, with no rectangle that outlasts the
        // position, whether it takes drops not known here.
        sameAnswer = QRect();
        sameAnswerUnknown = false;
        takes = -1;
    }
    if (!otherProgram)
        return 0;
    noteTalk(found.receiver);
    return found.receiver;
}

void XdndDragTarget::State::answered(Window named, quint32 flags, quint32 corner, quint32 size)
{
    if (named != 0)
        noteTalk(named);
    if (unsure)
        return;
    const Window receiver = current.kind == Found::Kind::nothing ? 0 : current.receiver;
    if (named != 0 && named != receiver)
        return;
    takes = (flags & 1u) ? 1 : 0;
    if ((flags & 2u) == 0)
        sameAnswer = QRect(int(corner >> 16), int(corner & 0xffffu), int(size >> 16), int(size & 0xffffu));
    else
        sameAnswer = QRect();
    sameAnswerUnknown = false;
}

XdndDragTarget::Outcome XdndDragTarget::State::outcome() const
{
    Outcome outcome;
    outcome.talkedTo = talked;
    if (unsure)
        return outcome;
    outcome.target = current.target;
    outcome.receiver = current.receiver;
    switch (current.kind) {
    case Found::Kind::nothing:
        outcome.kind = Outcome::Kind::nothing;
        break;
    case Found::Kind::ownWindow:
        outcome.kind = Outcome::Kind::ownWindow;
        break;
    case Found::Kind::otherProgram:
        outcome.kind = takes == 0 ? Outcome::Kind::refused : Outcome::Kind::otherProgram;
        break;
    case Found::Kind::unsure:
        outcome.kind = Outcome::Kind::unsure;
        break;
    }
    return outcome;
}

void XdndDragTarget::State::noteTalk(Window window)
{
    if (window != 0 && std::find(talked.begin(), talked.end(), window) == talked.end())
        talked.push_back(window);
}

XdndDragTarget* XdndDragTarget::running = nullptr;

XdndDragTarget::XdndDragTarget(std::function<void(Window)> talkedTo)
    : tell(std::move(talkedTo))
    , before(QCursor::pos())
    , outer(running)
{
    running = this;
    QCoreApplication::instance()->installEventFilter(this);
    // Qt's drag finds its first target as it starts, before its loop takes
    // in any event; the loop's first round runs this, once the loop's own
    // filter is in.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!ahead) {
                ahead = true;
                QCoreApplication::instance()->installEventFilter(this);
            }
            if (!begun)
                start();
        },
        Qt::QueuedConnection);
}

XdndDragTarget::~XdndDragTarget()
{
    if (running == this)
        running = outer;
}

void XdndDragTarget::statusCame(Window named, quint32 flags, quint32 corner, quint32 size)
{
    XdndDragTarget* drag = running;
    if (!drag || drag->released)
        return;
    if (!drag->begun)
        drag->early.push_back({named, flags, corner, size});
    else
        drag->state.answered(named, flags, corner, size);
}

XdndDragTarget::Outcome XdndDragTarget::outcome()
{
    if (!begun)
        start();
    released = true;
    return state.outcome();
}

bool XdndDragTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (!qobject_cast<QWindow*>(watched) || released)
        return false;
    // The nearer `before` lies to Qt's own asking, the less often a pointer
    // that moves on as the drag starts leaves the start unknown.
    if (!begun && event->type() == QEvent::Show
        && qstrcmp(watched->metaObject()->className(), "QShapedPixmapWindow") == 0)
        before = QCursor::pos();
    // Ahead of the drag's own filter, which keeps the motions and the
    // release.
    keepAheadOfDragLoop(this, event, ahead);
    if (!ahead)
        return false;
    if (!begun)
        start();
    switch (event->type()) {
    case QEvent::MouseMove:
        motion(static_cast<QMouseEvent*>(event)->globalPos());
        break;
    case QEvent::MouseButtonRelease:
        // Qt drops (or not) as it takes this release in, with what it has
        // now.
        released = true;
        break;
    default:
        break;
    }
    return false;
}

void XdndDragTarget::start()
{
    begun = true;
    // Qt asked for the pointer between the two.
    const QPoint now = QCursor::pos();
    const quint32 root = PlatformDropTarget::pointerRoot();
    const QPoint pixel = PlatformDropTarget::rootPixelAt(now);
    Found found = root != 0 ? PlatformDropTarget::atRootPixel(pixel, root) : Found();
    const bool known = now == before;
    if (!known) {
        const Found then = PlatformDropTarget::atRootPixel(PlatformDropTarget::rootPixelAt(before), root);
        if (then.kind != found.kind || then.target != found.target || then.receiver != found.receiver)
            found = Found();
    }
    if (root == 0 || PlatformDropTarget::pointerRoot() != root)
        found = Found();
    const Window talk = state.started(found, pixel, known);
    if (talk != 0 && tell)
        tell(talk);
    for (const Answer& answer : early)
        state.answered(answer.named, answer.flags, answer.corner, answer.size);
    early.clear();
}

void XdndDragTarget::motion(const QPoint& globalPosition)
{
    const QPoint pixel = PlatformDropTarget::rootPixelAt(globalPosition);
    if (!state.searchesAt(pixel))
        return;
    // Qt asks for the pointer's screen right after this, then searches
    // that screen's root. The pointer is asked for before and after the
    // search here: where it crossed to another screen meanwhile, the search
    // is made again on the screen it is on now, which Qt is about to find;
    // a pointer that keeps crossing leaves the drag unsure.
    quint32 root = PlatformDropTarget::pointerRoot();
    Found found;
    bool held = false;
    for (int search = 0; search < 3 && root != 0 && !held; ++search) {
        found = PlatformDropTarget::atRootPixel(pixel, root);
        const quint32 after = PlatformDropTarget::pointerRoot();
        held = after == root;
        root = after;
    }
    // The last window found may have been talked to all the same.
    if (!held)
        state.lost();
    const Window talk = state.moved(pixel, found);
    if (talk != 0 && tell)
        tell(talk);
}
