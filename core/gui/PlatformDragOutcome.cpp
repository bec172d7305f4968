#include "PlatformDragOutcome.h"

#include "LogBox.h"

#include <QDebug>
#include <QDrag>
#include <QGuiApplication>
#include <QMetaObject>

// Built where Qt has its X11 platform (cmake/KavrioPlatform.cmake): there
// the drag protocol's answers are read on Qt's own X connection. This file
// alone asks which platform the drag runs on.
#if defined(KAVRIO_X11_DRAG_OUTCOME)
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#endif

namespace {

int answerWaitSetting = PlatformDragOutcome::answerWaitMs;

// The one line of a move into another program whose outcome this program
// can not learn.
void sayNoAnswerCanCome(const QString& name)
{
    qCWarning(editRefusals).noquote()
        << QStringLiteral("%1 stays in this window: this platform does not tell whether the "
                          "other program took it as a move")
               .arg(name);
}

} // namespace

#if defined(KAVRIO_X11_DRAG_OUTCOME)
namespace {

// Watches the program's X11 events: during a drag, the status replies of
// the drag's current target say whether it takes the drop; afterwards, each
// window's finish messages answer that window's drops, in the order they
// were made, and a window's end answers none of them.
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
        statusWindow = XCB_NONE;
        earlyAnswers.clear();
    }

    void dragEnded() { dragRunning = false; }

    // The drag that just ended with an action was dropped outside the
    // program: Qt sent its drop to the drag's current target. The drop
    // takes its place in that window's queue, holding the move to carry
    // out (or nothing). False when no window of another program is known
    // to have got it.
    bool dropped(const PlatformDragOutcome::MoveAway* away)
    {
        // The current target's status names it; a target that never
        // answered the drag (a program busy all along) still got the drop.
        const xcb_window_t window = statusWindow != XCB_NONE ? statusWindow : currentTarget();
        if (window == XCB_NONE || window == unknownTarget)
            return false;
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
        QTimer::singleShot(answerWaitSetting, this, [this, window, serial] { overdue(window, serial); });
        pending[window].drops.push_back(std::move(drop));
        // A target that answers at once may do so before the drag's loop
        // has returned: that answer is this drop's.
        const auto early = earlyAnswers.find(window);
        if (early != earlyAnswers.end()) {
            const bool takenAsMove = *early;
            earlyAnswers.erase(early);
            answer(window, takenAsMove);
        }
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
        if (type == XCB_DESTROY_NOTIFY) {
            const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
            gone(destroyed->window);
            return false;
        }
        if (type != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32)
            return false;
        // Both messages carry the target's window first.
        const xcb_window_t from = client->data.data32[0];
        if (client->type == atoms.status) {
            // A late status of an earlier drop (a target that was busy at
            // the release) says nothing of the drag running now, and none
            // runs between drags. Nor does one from a window the drag has
            // left, as Qt's drag ignores it too.
            if (dragRunning) {
                const xcb_window_t target = currentTarget();
                if (target == unknownTarget || target == from)
                    statusWindow = from;
            }
        } else if (client->type == atoms.finished) {
            const bool accepted = client->data.data32[1] & 1u;
            const bool asMove = client->data.data32[2] == atoms.actionMove;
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

    // Where the window under the pointer can not be told (no reply).
    static constexpr xcb_window_t unknownTarget = ~xcb_window_t(0);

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

    // The window the drag's positions go to now, found as Qt's drag finds
    // it: from the root down through the windows under the pointer to the
    // first that takes drops ("XdndAware"). XCB_NONE over none; a window
    // of this program is none of another program's. unknownTarget when the
    // server gave no answer.
    xcb_window_t currentTarget() const
    {
        xcb_connection_t* connection = QX11Info::connection();
        const xcb_window_t root = QX11Info::appRootWindow();
        xcb_query_pointer_reply_t* pointer =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
        if (!pointer)
            return unknownTarget;
        int16_t x = pointer->root_x;
        int16_t y = pointer->root_y;
        xcb_window_t from = root;
        xcb_window_t window = pointer->child;
        std::free(pointer);
        while (window != XCB_NONE) {
            xcb_translate_coordinates_reply_t* translated = xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, from, window, x, y), nullptr);
            if (!translated)
                return unknownTarget;
            x = translated->dst_x;
            y = translated->dst_y;
            const xcb_window_t child = translated->child;
            std::free(translated);
            xcb_get_property_reply_t* aware = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, atoms.aware, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                nullptr);
            const bool takesDrops = aware && aware->type != XCB_NONE;
            std::free(aware);
            if (takesDrops)
                return isOwn(window) ? XCB_NONE : window;
            from = window;
            window = child;
        }
        return XCB_NONE;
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
        if (found == pending.end() || found->drops.empty()) {
            // While the drag runs, a window with nothing to answer answers
            // the drop just made, which exec() has not been told of yet.
            if (dragRunning)
                earlyAnswers.insert(window, takenAsMove);
            return;
        }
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
                const QString refusal = away.refusal ? away.refusal() : QString();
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
    void overdue(xcb_window_t window, quint64 serial)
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
            qCWarning(editRefusals).noquote()
                << QStringLiteral("%1 stays in this window: the other program has not said "
                                  "within %2 s whether it took it as a move")
                       .arg(drop.away.name)
                       .arg(answerWaitSetting / 1000.0);
            return;
        }
    }

    static QPointer<XdndAnswers> made;
    const Atoms atoms;
    bool dragRunning = false;
    // The window that sent the running drag's last status, while it was
    // the drag's current target: the window the drop goes to at the
    // release.
    xcb_window_t statusWindow = XCB_NONE;
    // Per target window, its drops not yet answered.
    QHash<xcb_window_t, Target> pending;
    // Answers that came while the drag still ran, from windows that had
    // nothing to answer: whether each took its drop as a move.
    QHash<xcb_window_t, bool> earlyAnswers;
    quint64 nextSerial = 1;
};

QPointer<XdndAnswers> XdndAnswers::made;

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
    result.action = drag->exec(supported, defaultAction);
    // A drop in this program names the widget that took it, and has been
    // carried out by now; a drop in another program names none.
    result.droppedHere = followed && followed->target();
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (answers)
        answers->dragEnded();
#endif
    if (result.action == Qt::IgnoreAction || result.droppedHere)
        return result;
    const bool move = result.action == Qt::MoveAction && away.context && away.moved;
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (answers) {
        if (!answers->dropped(move ? &away : nullptr) && move)
            qCWarning(editRefusals).noquote()
                << QStringLiteral("%1 stays in this window: no window of another program was "
                                  "there to take the drop")
                       .arg(away.name);
        return result;
    }
#endif
    if (move)
        sayNoAnswerCanCome(away.name);
    return result;
}

bool PlatformDragOutcome::answerPending(const QObject* context)
{
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (const XdndAnswers* answers = XdndAnswers::existing())
        return context && answers->isPending(context);
#endif
    Q_UNUSED(context);
    return false;
}

int PlatformDragOutcome::answerWait()
{
    return answerWaitSetting;
}

void PlatformDragOutcome::setAnswerWait(int milliseconds)
{
    answerWaitSetting = milliseconds;
}
