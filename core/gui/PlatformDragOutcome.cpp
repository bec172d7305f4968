#include "PlatformDragOutcome.h"

#include "EditRefusals.h"
#include "PlatformDropTarget.h"

#include <QDebug>
#include <QDrag>
#include <QGuiApplication>
#include <QMetaObject>

// Built where Qt has its X11 platform (cmake/KavrioPlatform.cmake): there
// the drag protocol's answers are read on Qt's own X connection. This file
// alone asks which platform the drag runs on.
#if defined(KAVRIO_X11_DRAG_OUTCOME)
#include "DragReleaseWatch.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>
#endif

namespace {

// Set while a move that another program took is asked whether its item may
// leave: another move of the item that waits for its answer is no reason
// to stay then. The item goes to the program that took it, and the answer
// still to come finds it gone.
bool askingAtAnswer = false;

// The one line of a move into another program whose outcome this program
// can not learn.
void sayNoAnswerCanCome(const QString& name)
{
    qCWarning(editRefusals).noquote()
        << QStringLiteral("%1 stays in this window: this platform does not tell whether the "
                          "other program took it as a move")
               .arg(name);
}

// The one line of a move released where no window of another program took
// drops.
void sayNobodyThere(const QString& name)
{
    qCWarning(editRefusals).noquote() << QStringLiteral("%1 stays in this window: no window of another program was there to "
                                           "take the drop")
                                .arg(name);
}

} // namespace

#if defined(KAVRIO_X11_DRAG_OUTCOME)
namespace {

// The one line of a move whose drop went to a window this program can not
// name.
void sayWhoTookItUnknown(const QString& name)
{
    qCWarning(editRefusals).noquote()
        << QStringLiteral("%1 stays in this window: this program can not tell which window took the "
                          "drop, and the other program may hold a copy of it")
               .arg(name);
}

// Watches the program's X11 events: each window's finish messages answer
// that window's drops, in the order they were made, and a window's end
// answers none of them. While a drag runs they wait: its drop, made before
// any answer to it can come, takes its place first.
class XdndAnswers final : public QObject, public QAbstractNativeEventFilter
{
public:
    // The application's watch, made at its first drag; null where the
    // program does not run on X11 or its atoms are not to be had: there no
    // answer ever comes.
    static XdndAnswers* instance()
    {
        static QPointer<XdndAnswers> answers;
        if (!answers)
            answers = create();
        return answers.data();
    }

    // The watch if one was made; never makes one.
    static XdndAnswers* existing() { return made.data(); }

    void dragStarts()
    {
        dragRunning = true;
        held.clear();
    }

    // The drag is over; what came for earlier drops meanwhile is taken in
    // now, after this drag's drop (if any) took its place.
    void dragEnded()
    {
        dragRunning = false;
        std::vector<Held> events;
        events.swap(held);
        for (const Held& event : events) {
            if (event.gone)
                gone(event.window);
            else
                answer(event.window, event.takenAsMove);
        }
    }

    // What takes drops at a point of the screen.
    struct Under
    {
        enum class Kind
        {
            nothing,
            ownWindow,
            otherProgram,
            // Which window took drops there is not known.
            unsure,
            unknown
        };
        Kind kind = Kind::unknown;
        xcb_window_t window = XCB_NONE;
    };

    // At a point of the root window, in its pixels.
    Under at(QPoint root) const { return windowAt(int16_t(root.x()), int16_t(root.y())); }

    // Where the pointer is now.
    Under underPointer() const
    {
        xcb_connection_t* connection = QX11Info::connection();
        xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
            connection, xcb_query_pointer(connection, QX11Info::appRootWindow()), nullptr);
        if (!pointer)
            return Under();
        const QPoint root(pointer->root_x, pointer->root_y);
        std::free(pointer);
        return at(root);
    }

    // The drag that just ended with an action was dropped outside the
    // program: Qt sent its drop to the window that took drops under the
    // pointer at the drag's last motion (`under`), whatever other windows
    // the drag passed over said. The drop takes its place in that window's
    // queue, holding the move to carry out (or nothing). False when no
    // window of another program was there.
    bool dropped(const Under& under, const PlatformDragOutcome::MoveAway* away)
    {
        if (under.kind != Under::Kind::otherProgram)
            return false;
        const xcb_window_t window = under.window;
        rememberTarget(window);
        if (!watch(window)) {
            // Gone before its end could be watched: no answer will come.
            if (away)
                sayGone(away->name);
            return true;
        }
        Drop drop;
        drop.serial = nextSerial++;
        if (away) {
            drop.isMove = true;
            drop.away = *away;
        }
        const quint64 serial = drop.serial;
        // Every drop has its wait: one left unanswered past it puts the
        // window's later answers out of step, whatever the drop was.
        const int wait = AnswerWait::milliseconds();
        QTimer::singleShot(wait, this, [this, window, serial, wait] { overdue(window, serial, wait); });
        pending[window].drops.push_back(std::move(drop));
        return true;
    }

    bool isPending(const QObject* context) const
    {
        for (const Target& target : pending) {
            for (const Drop& drop : target.drops) {
                if (drop.isMove && !drop.overdue && drop.away.context == context)
                    return true;
            }
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type == 0)
            return isDeadTargetError(static_cast<const xcb_generic_error_t*>(message));
        if (type == XCB_DESTROY_NOTIFY) {
            const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
            if (dragRunning)
                held.push_back({destroyed->window, true, false});
            else
                gone(destroyed->window);
            return false;
        }
        if (type != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32)
            return false;
        // Both messages carry the target's window first (a proxy's answers
        // may name the window it takes drops for).
        const xcb_window_t from = PlatformDropTarget::answeringWindow(client->data.data32[0]);
        if (client->type == atoms.status) {
            // A window the drag talks to: Qt's messages may find it gone.
            if (dragRunning)
                rememberTarget(from);
        } else if (client->type == atoms.finished) {
            const bool accepted = client->data.data32[1] & 1u;
            const bool asMove = client->data.data32[2] == atoms.actionMove;
            // While a drag runs, the answer may be to its drop, which
            // exec() has not filed yet: it waits for the drag's end.
            if (dragRunning)
                held.push_back({from, false, accepted && asMove});
            else
                answer(from, accepted && asMove);
        }
        // Qt needs every one of these messages itself.
        return false;
    }

private:
    struct Atoms
    {
        xcb_atom_t status = XCB_NONE;
        xcb_atom_t finished = XCB_NONE;
        xcb_atom_t actionMove = XCB_NONE;
        xcb_atom_t aware = XCB_NONE;
    };

    // One drop into another program's window, not yet answered.
    struct Drop
    {
        quint64 serial = 0;
        bool isMove = false;
        PlatformDragOutcome::MoveAway away;
        // The wait is over (and for a move the log has said that the item
        // stays).
        bool overdue = false;
    };

    // A window that has drops of this program to answer.
    struct Target
    {
        // Oldest first.
        std::deque<Drop> drops;
        // It answered while an earlier drop was overdue and later ones
        // waited: which drop an answer belongs to is not known any more,
        // until it has answered all of them.
        bool outOfStep = false;
    };

    // A finish message or a window's end that came while a drag ran.
    struct Held
    {
        xcb_window_t window = XCB_NONE;
        bool gone = false;
        bool takenAsMove = false;
    };

    XdndAnswers(const Atoms& names, QObject* application)
        : QObject(application)
        , atoms(names)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // Lives as long as the application it watches.
    static XdndAnswers* create()
    {
        if (!QCoreApplication::instance() || !QX11Info::isPlatformX11())
            return nullptr;
        xcb_connection_t* connection = QX11Info::connection();
        if (!connection || xcb_connection_has_error(connection))
            return nullptr;
        Atoms names;
        names.status = internAtom(connection, "XdndStatus");
        names.finished = internAtom(connection, "XdndFinished");
        names.actionMove = internAtom(connection, "XdndActionMove");
        names.aware = internAtom(connection, "XdndAware");
        if (names.status == XCB_NONE || names.finished == XCB_NONE || names.actionMove == XCB_NONE
            || names.aware == XCB_NONE)
            return nullptr;
        made = new XdndAnswers(names, QCoreApplication::instance());
        return made.data();
    }

    static xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name)
    {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData());
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (!reply)
            return XCB_NONE;
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    // The window that takes drops at that point of the root, found as Qt's
    // drag finds it: from the root down through the windows there to the
    // first that takes drops ("XdndAware").
    Under windowAt(int16_t x, int16_t y) const
    {
        xcb_connection_t* connection = QX11Info::connection();
        const xcb_window_t root = QX11Info::appRootWindow();
        Under under;
        xcb_window_t from = root;
        xcb_window_t window = root;
        while (window != XCB_NONE) {
            xcb_translate_coordinates_reply_t* translated = xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, from, window, x, y), nullptr);
            if (!translated)
                return under;
            x = translated->dst_x;
            y = translated->dst_y;
            const xcb_window_t child = translated->child;
            std::free(translated);
            if (window != root) {
                xcb_get_property_reply_t* aware = xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 0, window, atoms.aware, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
                const bool takesDrops = aware && aware->type != XCB_NONE;
                std::free(aware);
                if (takesDrops) {
                    under.kind = isOwn(window) ? Under::Kind::ownWindow : Under::Kind::otherProgram;
                    under.window = window;
                    return under;
                }
            }
            from = window;
            window = child;
        }
        under.kind = Under::Kind::nothing;
        return under;
    }

    // The windows the last drags talked to and dropped on, that Qt may
    // still send drag messages to.
    void rememberTarget(xcb_window_t window)
    {
        recentTargets.erase(std::remove(recentTargets.begin(), recentTargets.end(), window), recentTargets.end());
        recentTargets.push_back(window);
        if (recentTargets.size() > 16)
            recentTargets.erase(recentTargets.begin());
    }

    // Qt sends its drag messages to the window under the pointer, and says
    // in a raw line when that window has gone meanwhile ("BadWindow"): a
    // target that dies under the pointer has its line from this program
    // already. Kept out: only that error, only for a message sent (as the
    // drag's are) while a drag runs or to a window a drag talked to or
    // dropped on, and only once the server says the window is gone.
    bool isDeadTargetError(const xcb_generic_error_t* error) const
    {
        constexpr uint8_t badWindow = 3;
        if (error->error_code != badWindow || error->major_code != XCB_SEND_EVENT)
            return false;
        const xcb_window_t window = error->resource_id;
        const bool dragTarget = dragRunning || pending.contains(window)
            || std::find(recentTargets.begin(), recentTargets.end(), window) != recentTargets.end();
        if (!dragTarget)
            return false;
        xcb_connection_t* connection = QX11Info::connection();
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool exists = attributes != nullptr;
        std::free(attributes);
        return !exists;
    }

    static bool isOwn(xcb_window_t window)
    {
        for (const QWindow* own : QGuiApplication::allWindows()) {
            if (own->handle() && own->winId() == window)
                return true;
        }
        return false;
    }

    // Asks the server to report the window's end; false when it has ended
    // already.
    bool watch(xcb_window_t window)
    {
        xcb_connection_t* connection = QX11Info::connection();
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask));
        if (!error)
            return true;
        std::free(error);
        return false;
    }

    // The window is gone, its program with it or not: none of its drops
    // will be answered, and their items stay.
    void gone(xcb_window_t window)
    {
        const auto found = pending.find(window);
        if (found == pending.end())
            return;
        const std::deque<Drop> drops = std::move(found->drops);
        pending.erase(found);
        for (const Drop& drop : drops) {
            // An overdue move has said already that its item stays.
            if (drop.isMove && !drop.overdue && drop.away.context)
                sayGone(drop.away.name);
        }
    }

    static void sayGone(const QString& name)
    {
        qCWarning(editRefusals).noquote()
            << QStringLiteral("%1 stays in this window: the other program's window went away "
                              "before it answered the drop")
                   .arg(name);
    }

    // The window's answer to its oldest drop not yet answered.
    void answer(xcb_window_t window, bool takenAsMove)
    {
        const auto found = pending.find(window);
        // A drop this program did not follow (made before its first drag
        // was followed) has nothing waiting for it.
        if (found == pending.end() || found->drops.empty())
            return;
        // The answer carries no mark of its drop: with an overdue drop
        // ahead of others, it may be the late answer to that one or the
        // answer to a later one whose program let the overdue one go.
        if (found->drops.front().overdue && found->drops.size() > 1)
            found->outOfStep = true;
        const bool matched = !found->outOfStep;
        const Drop drop = std::move(found->drops.front());
        found->drops.pop_front();
        if (found->drops.empty())
            pending.erase(found);
        if (!drop.isMove || !takenAsMove || !drop.away.context)
            return;
        if (!matched) {
            qCWarning(editRefusals).noquote()
                << QStringLiteral("%1 stays in this window: the other program took a drop as a "
                                  "move after it had let an earlier drop go unanswered, so "
                                  "which drop it took is not known")
                       .arg(drop.away.name);
            return;
        }
        // The other program holds the item now: it leaves this window, even
        // after the log said it would stay.
        if (drop.overdue)
            qCWarning(editRefusals).noquote()
                << QStringLiteral("%1 was taken as a move by the other program after all: it "
                                  "leaves this window")
                       .arg(drop.away.name);
        // Qt reads the same message after this filter to free its drag; the
        // source acts once that is over, and asks the item then whether it
        // may leave: an item busy meanwhile stays, and the other program
        // has a copy of it.
        const PlatformDragOutcome::MoveAway away = drop.away;
        QMetaObject::invokeMethod(
            away.context.data(),
            [away] {
                askingAtAnswer = true;
                const QString refusal = away.refusal ? away.refusal() : QString();
                askingAtAnswer = false;
                if (refusal.isEmpty()) {
                    away.moved();
                    return;
                }
                qCWarning(editRefusals).noquote()
                    << QStringLiteral("%1; the other program now holds a copy of it").arg(refusal);
            },
            Qt::QueuedConnection);
    }

    // The wait of a drop is over: for a move the item stays unless an
    // answer comes after all. Its place in its window's queue is kept, so
    // that the window's next answer still goes to the drop it belongs to.
    void overdue(xcb_window_t window, quint64 serial, int wait)
    {
        const auto found = pending.find(window);
        if (found == pending.end())
            return;
        for (Drop& drop : found->drops) {
            if (drop.serial != serial)
                continue;
            drop.overdue = true;
            if (!drop.isMove || !drop.away.context)
                return;
            qCWarning(editRefusals).noquote() << QStringLiteral("%1 stays in this window: the other program has not said "
                                                   "within %2 s whether it took it as a move")
                                        .arg(drop.away.name)
                                        .arg(wait / 1000.0);
            return;
        }
    }

    static QPointer<XdndAnswers> made;
    const Atoms atoms;
    bool dragRunning = false;
    // Per target window, its drops not yet answered.
    QHash<xcb_window_t, Target> pending;
    // What came while the drag ran, in order.
    std::vector<Held> held;
    // The windows of the last drags, newest last.
    std::vector<xcb_window_t> recentTargets;
    quint64 nextSerial = 1;
};

QPointer<XdndAnswers> XdndAnswers::made;

// Follows the drag's target as Qt's drag does: Qt finds the window under
// the pointer at each motion of the drag and sends the drop, at the
// release, to the one it found last. Lives on the stack around
// QDrag::exec.
class DragTargetWatch final : public QObject
{
public:
    explicit DragTargetWatch(const XdndAnswers* answers)
        : answers(answers)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // The drag's target at its last motion; where none was seen, the
    // target where the pointer is now.
    XdndAnswers::Under last() const
    {
        if (lastTarget.kind != XdndAnswers::Under::Kind::unknown || !answers)
            return lastTarget;
        const QPoint pointer = QCursor::pos();
        return found(PlatformDropTarget::at(pointer, QGuiApplication::screenAt(pointer)));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<QWindow*>(watched))
            return false;
        // Ahead of the drag's own filter, which keeps the motions.
        keepAheadOfDragLoop(this, event, ahead);
        switch (event->type()) {
        case QEvent::MouseMove:
            if (ahead && answers)
                lastTarget = found(PlatformDropTarget::at(static_cast<QMouseEvent*>(event)->globalPos()));
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The drop's answers come from the window Qt sends it to, a proxy
    // where the target names one.
    static XdndAnswers::Under found(const PlatformDropTarget::Found& target)
    {
        using Kind = XdndAnswers::Under::Kind;
        XdndAnswers::Under under;
        switch (target.kind) {
        case PlatformDropTarget::Found::Kind::nothing:
            under.kind = Kind::nothing;
            break;
        case PlatformDropTarget::Found::Kind::ownWindow:
            under.kind = Kind::ownWindow;
            break;
        case PlatformDropTarget::Found::Kind::otherProgram:
            under.kind = Kind::otherProgram;
            break;
        case PlatformDropTarget::Found::Kind::unsure:
            under.kind = Kind::unsure;
            break;
        }
        under.window = target.receiver;
        return under;
    }

    const QPointer<const XdndAnswers> answers;
    bool ahead = false;
    XdndAnswers::Under lastTarget;
};

} // namespace
#endif

PlatformDragOutcome::Result PlatformDragOutcome::exec(QDrag* drag, Qt::DropActions supported,
                                                      Qt::DropAction defaultAction, const MoveAway& away)
{
    Result result;
    if (!drag)
        return result;
    const QPointer<QDrag> followed(drag);
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    const QPointer<XdndAnswers> answers = XdndAnswers::instance();
    if (answers)
        answers->dragStarts();
#endif
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    // The release, and the drag's target then: the drop goes to it.
    const DragReleaseWatch end(QGuiApplication::mouseButtons());
    const DragTargetWatch target(answers.data());
#endif
    result.action = drag->exec(supported, defaultAction);
    // A drop in this program names the widget that took it, and has been
    // carried out by now; a drop in another program names none.
    result.droppedHere = followed && followed->target();
    const bool droppedOutside = result.action != Qt::IgnoreAction && !result.droppedHere;
    const bool move = result.action == Qt::MoveAction && away.context && away.moved;
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (answers) {
        // Where no motion of the drag was seen, the window under the
        // pointer now.
        const auto under = [&] {
            const XdndAnswers::Under last = target.last();
            return last.kind != XdndAnswers::Under::Kind::unknown ? last : answers->underPointer();
        };
        if (droppedOutside) {
            const XdndAnswers::Under dropTarget = under();
            if (!answers->dropped(dropTarget, move ? &away : nullptr) && move) {
                if (dropTarget.kind == XdndAnswers::Under::Kind::unsure)
                    sayWhoTookItUnknown(away.name);
                else
                    sayNobodyThere(away.name);
            }
        } else if (result.action == Qt::IgnoreAction && end.released() && away.context && away.moved
                   && end.askedForMove()
                   && under().kind == XdndAnswers::Under::Kind::nothing
                   && !(away.refusal && !away.refusal().isEmpty())) {
            // Released where nothing takes drops (the desktop): a move had
            // nowhere to go. A busy item says why it was not moved itself,
            // and a copy (Ctrl) stays anyway.
            sayNobodyThere(away.name);
        }
        // Answers that came meanwhile go to their drops, this one's filed.
        answers->dragEnded();
        return result;
    }
#endif
    if (droppedOutside && move)
        sayNoAnswerCanCome(away.name);
    return result;
}

bool PlatformDragOutcome::answerPending(const QObject* context)
{
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (const XdndAnswers* answers = XdndAnswers::existing())
        return context && !askingAtAnswer && answers->isPending(context);
#endif
    Q_UNUSED(context);
    return false;
}

int PlatformDragOutcome::answerWait()
{
    return AnswerWait::milliseconds();
}

void PlatformDragOutcome::setAnswerWait(int milliseconds)
{
    AnswerWait::setMilliseconds(milliseconds);
}
