#include "PlatformDragOutcome.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Watches the program's X11 client messages: the drag target's status
// replies name the window the drop goes to, and that window's finish message
// says how the drop ended.
class XdndFinishWatch final : public QObject, public QAbstractNativeEventFilter
{
public:
    // The application's watch, made at its first drag; null where the
    // program does not run on X11 or its atoms are not to be had: there no
    // answer ever comes.
    static XdndFinishWatch* instance()
    {
        static QPointer<XdndFinishWatch> watch;
        if (!watch)
            watch = create();
        return watch.data();
    }

    void beginDrag()
    {
        statusWindow = XCB_NONE;
        stopWaiting();
    }

    void wait(QObject* context, std::function<void()> moved)
    {
        stopWaiting();
        // The last status before the release came from the window that got
        // the drop; without one nothing was over a target.
        if (statusWindow == XCB_NONE || !context)
            return;
        awaitedWindow = statusWindow;
        awaitContext = context;
        onMoved = std::move(moved);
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
            statusWindow = from;
        } else if (client->type == atoms.finished && awaitedWindow != XCB_NONE && from == awaitedWindow) {
            const bool accepted = client->data.data32[1] & 1u;
            const bool asMove = client->data.data32[2] == atoms.actionMove;
            QPointer<QObject> context = awaitContext;
            std::function<void()> moved = std::move(onMoved);
            stopWaiting();
            // Qt reads the same message after this filter to free its drag;
            // the source acts once that is over.
            if (accepted && asMove && context)
                QMetaObject::invokeMethod(context.data(), std::move(moved), Qt::QueuedConnection);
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

    XdndFinishWatch(const Atoms& names, QObject* application)
        : QObject(application)
        , atoms(names)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // Lives as long as the application it watches.
    static XdndFinishWatch* create()
    {
        if (!QCoreApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        // Atoms belong to the X server, so a connection of our own finds the
        // same ones Qt's connection uses.
        const QByteArray display = qEnvironmentVariable("DISPLAY").toLocal8Bit();
        xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        if (!connection)
            return nullptr;
        Atoms names;
        if (!xcb_connection_has_error(connection)) {
            names.status = internAtom(connection, "XdndStatus");
            names.finished = internAtom(connection, "XdndFinished");
            names.actionMove = internAtom(connection, "XdndActionMove");
        }
        xcb_disconnect(connection);
        if (names.status == XCB_NONE || names.finished == XCB_NONE || names.actionMove == XCB_NONE)
            return nullptr;
        return new XdndFinishWatch(names, QCoreApplication::instance());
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

    void stopWaiting()
    {
        awaitedWindow = XCB_NONE;
        awaitContext = nullptr;
        onMoved = nullptr;
    }

    const Atoms atoms;
    xcb_window_t statusWindow = XCB_NONE;
    xcb_window_t awaitedWindow = XCB_NONE;
    QPointer<QObject> awaitContext;
    std::function<void()> onMoved;
};

} // namespace

void PlatformDragOutcome::beginDrag()
{
    if (XdndFinishWatch* watch = XdndFinishWatch::instance())
        watch->beginDrag();
}

void PlatformDragOutcome::whenMovedAway(QObject* context, std::function<void()> moved)
{
    if (XdndFinishWatch* watch = XdndFinishWatch::instance())
        watch->wait(context, std::move(moved));
}
