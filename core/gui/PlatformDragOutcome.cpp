#include "PlatformDragOutcome.h"

#include <QDebug>
#include <QDrag>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>

// Built where Qt has its X11 platform (cmake/KavrioPlatform.cmake): there
// the drag protocol's answers are read on Qt's own X connection. This file
// alone asks which platform the drag runs on.
#if defined(KAVRIO_X11_DRAG_OUTCOME)
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QTimer>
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
    qWarning().noquote() << QStringLiteral("'%1' stays in this window: this platform does not tell whether the "
                                           "other program took it as a move")
                                .arg(name);
}

} // namespace

#if defined(KAVRIO_X11_DRAG_OUTCOME)
namespace {

// Watches the program's X11 client messages: during a drag, the target's
// status replies name the window the drop goes to and whether it takes it;
// afterwards, each window's finish messages answer that window's drops, in
// the order they were made.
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

    void dragStarts()
    {
        dragRunning = true;
        statusWindow = XCB_NONE;
        statusAccepted = false;
    }

    void dragEnded() { dragRunning = false; }

    // The drag that just ended was dropped outside the program: its drop
    // takes its place in the queue of the window that accepted it, holding
    // the move to carry out (or nothing). False when no window of another
    // program had accepted it: then no answer will be matched to it.
    bool dropped(const PlatformDragOutcome::MoveAway* away)
    {
        if (statusWindow == XCB_NONE || !statusAccepted)
            return false;
        Drop drop;
        drop.serial = nextSerial++;
        if (away) {
            drop.isMove = true;
            drop.away = *away;
            const xcb_window_t window = statusWindow;
            const quint64 serial = drop.serial;
            QTimer::singleShot(answerWaitSetting, this, [this, window, serial] { overdue(window, serial); });
        }
        pending[statusWindow].push_back(std::move(drop));
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32)
            return false;
        // Both messages carry the target's window first.
        const xcb_window_t from = client->data.data32[0];
        if (client->type == atoms.status) {
            // A late status of an earlier drop (a target that was busy at
            // the release) says nothing of the drag running now, and none
            // runs between drags.
            if (dragRunning) {
                statusWindow = from;
                statusAccepted = client->data.data32[1] & 1u;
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
    };

    // One drop into another program's window, not yet answered.
    struct Drop
    {
        quint64 serial = 0;
        bool isMove = false;
        PlatformDragOutcome::MoveAway away;
        // The wait is over and the log has said that the item stays.
        bool overdue = false;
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
        if (names.status == XCB_NONE || names.finished == XCB_NONE || names.actionMove == XCB_NONE)
            return nullptr;
        return new XdndAnswers(names, QCoreApplication::instance());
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

    // The window's answer to its oldest drop not yet answered.
    void answer(xcb_window_t window, bool takenAsMove)
    {
        const auto found = pending.find(window);
        // A drop this program did not follow (made before its first drag
        // was followed) has nothing waiting for it.
        if (found == pending.end() || found->empty())
            return;
        const Drop drop = std::move(found->front());
        found->pop_front();
        if (found->empty())
            pending.erase(found);
        if (!drop.isMove || !takenAsMove || !drop.away.context)
            return;
        // The other program holds the item now: it leaves this window, even
        // after the log said it would stay.
        if (drop.overdue)
            qWarning().noquote() << QStringLiteral("'%1' was taken as a move by the other program after all: it "
                                                   "leaves this window")
                                        .arg(drop.away.name);
        // Qt reads the same message after this filter to free its drag; the
        // source acts once that is over.
        QMetaObject::invokeMethod(drop.away.context.data(), drop.away.moved, Qt::QueuedConnection);
    }

    // The wait of a move is over: the item stays unless an answer comes
    // after all. Its place in its window's queue is kept, so that the
    // window's next answer still goes to the drop it belongs to.
    void overdue(xcb_window_t window, quint64 serial)
    {
        const auto found = pending.find(window);
        if (found == pending.end())
            return;
        for (Drop& drop : *found) {
            if (drop.serial != serial)
                continue;
            if (!drop.away.context)
                return;
            drop.overdue = true;
            qWarning().noquote() << QStringLiteral("'%1' stays in this window: the other program has not said "
                                                   "within %2 s whether it took it as a move")
                                        .arg(drop.away.name)
                                        .arg(answerWaitSetting / 1000.0);
            return;
        }
    }

    const Atoms atoms;
    bool dragRunning = false;
    // The window that sent the running drag's last status, and whether that
    // status took the drop: the window the drop goes to at the release.
    xcb_window_t statusWindow = XCB_NONE;
    bool statusAccepted = false;
    // Per target window, its drops not yet answered, oldest first.
    QHash<xcb_window_t, std::deque<Drop>> pending;
    quint64 nextSerial = 1;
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
    if (answers && answers->dropped(move ? &away : nullptr))
        return result;
#endif
    if (move)
        sayNoAnswerCanCome(away.name);
    return result;
}

int PlatformDragOutcome::answerWait()
{
    return answerWaitSetting;
}

void PlatformDragOutcome::setAnswerWait(int milliseconds)
{
    answerWaitSetting = milliseconds;
}
