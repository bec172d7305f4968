/*
 * Answers what Qt's drag events leave open, partly from a record kept between events and partly
 * from the X server. The buttons of a drag pass through one file-wide record: recordDragButtons
 * overwrites it, takeDropButtons empties it, so recording has to come before the drop. Pointer
 * state and the count of foreign drags need the X11 build and a program running on X11; otherwise
 * they come back as unknown and 0.
 */
#include "PlatformDragPointer.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include <utility>

#if defined(KAVRIO_X11_DRAG_OUTCOME)
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

struct DragButtons
{
    // Both pointers serve only as identities to compare and are never followed, so they may
    // outlive their objects.
    const QObject* receiver = nullptr;
    const QMimeData* data = nullptr;
    Qt::MouseButtons buttons;
};
DragButtons lastDragButtons;

#if defined(KAVRIO_X11_DRAG_OUTCOME)
// Counts the "XdndEnter" messages that reach the program's windows: each
// begins a drag of another program over one of them. One for the
// application, going with it; Qt needs every message itself.
class XdndEntries final : public QObject, public QAbstractNativeEventFilter
{
public:
    static quint64 current()
    {
        // The watch is the application's child, so the pointer turns null when the application
        // goes. A later call tries to create a new one, whose count starts again at 0.
        static QPointer<XdndEntries> watch;
        if (!watch)
            watch = create();
        return watch ? watch->entries : 0;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client and must be masked off: 0xa1 & 0x7f
        // gives 33, a client message.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE
            && static_cast<const xcb_client_message_event_t*>(message)->type == enterAtom)
            ++entries;
        return false;
    }

private:
    XdndEntries(xcb_atom_t enter, QObject* application)
        : QObject(application)
        , enterAtom(enter)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // Null where the program does not run on X11 or the server names no
    // such message.
    static XdndEntries* create()
    {
        if (!QCoreApplication::instance() || !QX11Info::isPlatformX11())
            return nullptr;
        xcb_connection_t* connection = QX11Info::connection();
        if (!connection || xcb_connection_has_error(connection))
            return nullptr;
        static const char name[] = "XdndEnter";
        // Waits for the server's answer. The 0 has the atom created if no client has named it yet,
        // and the length, 9, leaves out the terminating zero.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
        if (!reply)
            return nullptr;
        const xcb_atom_t enter = reply->atom;
        std::free(reply);
        return enter != XCB_NONE ? new XdndEntries(enter, QCoreApplication::instance()) : nullptr;
    }

    const xcb_atom_t enterAtom;
    quint64 entries = 0;
};
#endif

} // namespace

PlatformDragPointer::PointerState PlatformDragPointer::pointerState()
{
    PointerState state;
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    if (!QX11Info::isPlatformX11())
        return state;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection || xcb_connection_has_error(connection))
        return state;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, QX11Info::appRootWindow()), nullptr);
    if (!reply)
        return state;
    // Set only once the server has replied, so every earlier return leaves the state unknown.
    state.known = true;
    // The root window's pixels; Qt's global positions are those divided by
    // the screen's scale.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    // At scale 2, root pixel 301 becomes 150.5 and rounds to 151.
    state.globalPos = QPoint(qRound(reply->root_x / scale), qRound(reply->root_y / scale));
    // Translated one by one because X numbers the middle button 2 and the right one 3, unlike Qt's
    // flags.
    if (reply->mask & XCB_BUTTON_MASK_1)
        state.buttons |= Qt::LeftButton;
    if (reply->mask & XCB_BUTTON_MASK_2)
        state.buttons |= Qt::MiddleButton;
    if (reply->mask & XCB_BUTTON_MASK_3)
        state.buttons |= Qt::RightButton;
    std::free(reply);
#endif
    return state;
}

void PlatformDragPointer::recordDragButtons(const QObject* receiver, const QDropEvent* event)
{
    lastDragButtons = {receiver, event->mimeData(), event->mouseButtons()};
}

Qt::MouseButtons PlatformDragPointer::takeDropButtons(const QObject* receiver, const QDropEvent* event)
{
    // Emptied before any return, so even a drop that reports its own buttons leaves no record
    // behind.
    const DragButtons record = std::exchange(lastDragButtons, DragButtons());
    if (event->mouseButtons() != Qt::NoButton)
        return event->mouseButtons();
    if (record.receiver == receiver && record.data == event->mimeData())
        return record.buttons;
    return Qt::NoButton;
}

quint64 PlatformDragPointer::foreignDragEntries()
{
#if defined(KAVRIO_X11_DRAG_OUTCOME)
    return XdndEntries::current();
#else
    return 0;
#endif
}
