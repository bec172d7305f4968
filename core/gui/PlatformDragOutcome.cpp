#include "PlatformDragOutcome.h"

#include "DragReleaseWatch.h"
#include "EditRefusals.h"
#include "PlatformDropTarget.h"
#include "XdndDragTarget.h"

#include <QDebug>
#include <QDrag>
#include <QGuiApplication>
#include <QPointer>

// Built where Qt has its X11 platform (cmake/KavrioPlatform.cmake): there
// the drag protocol's answers are read on Qt's own X connection.
#if defined(KAVRIO_X11_DRAG_OUTCOME)
#include "XdndAtoms.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#endif

namespace {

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

// Reads the program's X11 events for the drag protocol and hands them to
// the model (XdndAnswers): each window's finish messages, the ends of the
// windows its drops went to, the release of a drag, and the drags that
// Qt's own widgets run, which talk to other programs' windows without
// passing through exec(). Made when the application starts, so that no drag
// of the program goes unseen.
class XdndEvents final : public QObject, public QAbstractNativeEventFilter
{
public:
    // The application's watch; null where the program does not run on X11
    // or its atoms are not to be had: there no answer ever comes.
    static XdndEvents* instance()
    {
        if (!made)
            made = create();
        return made.data();
    }

    // The watch if one was made; never makes one.
    static XdndEvents* existing() { return made.data(); }

    XdndAnswers& model() { return answers; }
    const XdndAnswers& model() const { return answers; }

    // A drag of exec() starts: its release is to be seen.
    void dragStarts()
    {
        answers.dragStarts();
        getAheadOfDragLoop(this, aheadOfDrag);
    }

    // It has ended, by its release or Escape: statuses that come late are
    // its own.
    void dragEnded() { answers.dragEnded(); }

    // The drag that just ended with an action was dropped outside the
    // program, where Qt's drag sent it (`where`). The drop takes its place
    // among that window's drops, holding the move to carry out (or
    // nothing). False when no window of another program was there.
    bool dropped(const XdndDragTarget::Outcome& where, const PlatformDragOutcome::MoveAway* away)
    {
        if (where.kind == XdndDragTarget::Outcome::Kind::unsure) {
            // Any window the drag talked to may have taken it.
            answers.droppedSomewhere(where.talkedTo, away);
            return true;
        }
        if (where.kind != XdndDragTarget::Outcome::Kind::otherProgram)
            return false;
        const xcb_window_t window = where.receiver;
        rememberTarget(window);
        answers.dropped(window, away);
        // Gone before its end could be watched: no answer will come.
        if (!watch(window))
            answers.windowGone(window);
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        switch (type) {
        case 0:
            return isDeadTargetError(static_cast<const xcb_generic_error_t*>(message));
        case XCB_DESTROY_NOTIFY:
            PlatformDropTarget::windowGone(static_cast<const xcb_destroy_notify_event_t*>(message)->window);
            answers.windowGone(static_cast<const xcb_destroy_notify_event_t*>(message)->window);
            return false;
        case XCB_CLIENT_MESSAGE:
            break;
        default:
            return false;
        }
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32)
            return false;
        // Both messages carry the target's window first (a proxy's answers
        // may name the window it takes drops for).
        const xcb_window_t from = PlatformDropTarget::answeringWindow(client->data.data32[0]);
        if (client->type == atoms.status) {
            XdndDragTarget::statusCame(client->data.data32[0], client->data.data32[1], client->data.data32[2],
                                       client->data.data32[3]);
            // A window a drag talks to: Qt's messages may find it gone. One
            // that no drag of exec() runs is a drag of Qt's own widgets:
            // its loop runs by now, and this watch gets ahead of it to see
            // its release.
            rememberTarget(from);
            answers.statusFrom(from, client->data.data32[1] & 1u);
            if (answers.foreignDragTalking() && !aheadOfDrag) {
                aheadOfDrag = true;
                QCoreApplication::instance()->installEventFilter(this);
            }
        } else if (client->type == atoms.finished) {
            const bool accepted = client->data.data32[1] & 1u;
            const bool asMove = client->data.data32[2] == atoms.actionMove;
            answers.answered(from, accepted && asMove);
        }
        // Qt needs every one of these messages itself.
        return false;
    }

    // The presses and releases of the pointer, as the program's windows
    // take them in (the window system's own button events may come in a
    // form this filter does not read).
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<QWindow*>(watched))
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // A drag's loop keeps the release from filters installed
            // before it: installed again, this one comes first.
            if (!aheadOfDrag) {
                aheadOfDrag = true;
                QCoreApplication::instance()->installEventFilter(this);
            }
            break;
        case QEvent::MouseButtonPress:
            // A drag of the program begins with a press. A drag of Qt's own
            // widgets whose release went unseen (its loop took it first)
            // has ended by now.
            answers.pressed();
            aheadOfDrag = false;
            break;
        case QEvent::MouseButtonRelease:
            aheadOfDrag = false;
            if (answers.dragRunning()) {
                // Qt sends the drag's drop as it takes this release in.
                answers.dragReleased();
            } else if (answers.foreignDragTalking()) {
                // A drag of Qt's own widgets, which talked to another
                // program's window, ends: it may have dropped there.
                const PlatformDropTarget::Found under =
                    PlatformDropTarget::at(static_cast<QMouseEvent*>(event)->globalPos());
                switch (under.kind) {
                case PlatformDropTarget::Found::Kind::otherProgram:
                    answers.foreignDragReleased(XdndAnswers::ReleasedOver::window, under.receiver);
                    break;
                case PlatformDropTarget::Found::Kind::unsure:
                    answers.foreignDragReleased(XdndAnswers::ReleasedOver::unknown);
                    break;
                default:
                    answers.foreignDragReleased(XdndAnswers::ReleasedOver::nothing);
                    break;
                }
            } else {
                answers.foreignDragReleased(XdndAnswers::ReleasedOver::nothing);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    XdndEvents(const XdndAtoms& names, QObject* application)
        : QObject(application)
        , atoms(names)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
        answers.setEndWatch([this](XdndAnswers::Window window) { return watch(window); });
    }

    // Lives as long as the application it watches.
    static XdndEvents* create()
    {
        const XdndAtoms* names = XdndAtoms::get();
        if (!names)
            return nullptr;
        return new XdndEvents(*names, QCoreApplication::instance());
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
        const bool dragTarget = answers.dragRunning() || answers.hasDropsAt(window)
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

    static QPointer<XdndEvents> made;
    const XdndAtoms atoms;
    XdndAnswers answers;
    // Installed ahead of the running drag's loop.
    bool aheadOfDrag = false;
    // The windows of the last drags, newest last.
    std::vector<xcb_window_t> recentTargets;
};

QPointer<XdndEvents> XdndEvents::made;

// Made with the application, before any drag can start.
void watchDragsFromTheStart()
{
    XdndEvents::instance();
}
Q_COREAPP_STARTUP_FUNCTION(watchDragsFromTheStart)

} // namespace
#endif

PlatformDragOutcome::Result PlatformDragOutcome::exec(QDrag* drag, Qt::DropActions supported,
                                                      Qt::DropAction defaultAction, Qt::MouseButtons buttons,
                                                      const MoveAway& away)
{
    Result result;
    if (!drag)
        return result;
    const QPointer<QDrag> followed(drag);
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    const QPointer<XdndEvents> events = XdndEvents::instance();
    if (events)
        events->dragStarts();
    // The window Qt's drag sends its drop to, followed as the drag goes.
    XdndDragTarget target([events](XdndDragTarget::Window window) {
        if (events)
            events->model().talkedTo(window);
    });
#endif
    // The release, the one watch of the drag's end.
    const DragReleaseWatch end(buttons);
    result.action = drag->exec(supported, defaultAction);
    result.released = end.released();
    result.releasedAt = end.releasedAt();
    result.askedForMove = end.released() && end.askedForMove();
    // A drop in this program names the widget that took it, and has been
    // carried out by now; a drop in another program names none.
    result.droppedHere = followed && followed->target();
    const bool droppedOutside = result.action != Qt::IgnoreAction && !result.droppedHere;
    const bool move = result.action == Qt::MoveAction && away.context && away.moved;
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (events) {
        XdndDragTarget::Outcome where = target.outcome();
        if (droppedOutside) {
            // Qt made a drop: a target whose last answer refused it can not
            // have been Qt's.
            if (where.kind == XdndDragTarget::Outcome::Kind::refused)
                where.kind = XdndDragTarget::Outcome::Kind::unsure;
            // An item that another program may still take moves nothing:
            // the model says so as it files the drop.
            const MoveAway* filed = move ? &away : nullptr;
            if (!events->dropped(where, filed) && filed)
                sayNobodyThere(away.name);
        } else if (result.action == Qt::IgnoreAction && result.askedForMove && away.context && away.moved
                   && where.kind == XdndDragTarget::Outcome::Kind::nothing
                   && !(away.refusal && !away.refusal(away.context.data()).isEmpty())) {
            // Released where nothing takes drops (the desktop): a move had
            // nowhere to go. A busy item says why it was not moved itself,
            // and a copy (Ctrl) stays anyway.
            sayNobodyThere(away.name);
        }
        // Answers that came meanwhile go to their drops, this one's filed.
        events->dragEnded();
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
    if (const XdndEvents* events = XdndEvents::existing())
        return context && !events->model().askingAtAnswer() && events->model().isPending(context);
#endif
    Q_UNUSED(context);
    return false;
}

bool PlatformDragOutcome::mayStillLeave(const QObject* context)
{
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (const XdndEvents* events = XdndEvents::existing())
        return context && !events->model().askingAtAnswer() && events->model().mayStillLeave(context);
#endif
    Q_UNUSED(context);
    return false;
}

void PlatformDragOutcome::itemMovedInWindow(const QObject* from, QObject* to)
{
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (XdndEvents* events = XdndEvents::existing())
        events->model().itemMovedInWindow(from, to);
#endif
    Q_UNUSED(from);
    Q_UNUSED(to);
}
