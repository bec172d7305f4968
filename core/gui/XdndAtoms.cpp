// Built where Qt has its X11 platform (cmake/KavrioPlatform.cmake).
#if defined(KAVRIO_X11_DRAG_OUTCOME)
#include "XdndAtoms.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QX11Info>

#include <cstdlib>

namespace {

// Waits for the server's reply, so each call costs a round trip. The 0 (only_if_exists) has the
// server create a name it lacks, so XCB_NONE means the request failed, not that the name is
// unknown.
xcb_atom_t intern(xcb_connection_t* connection, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t atom = reply->atom;
    // xcb allocates the reply with malloc and leaves it to the caller, so the atom is copied out
    // first.
    std::free(reply);
    return atom;
}

// One missing atom fails the whole set, though `atoms` may then be partly filled.
bool interned(XdndAtoms& atoms)
{
    if (!QCoreApplication::instance() || !QX11Info::isPlatformX11())
        return false;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection || xcb_connection_has_error(connection))
        return false;
    atoms.enter = intern(connection, "XdndEnter");
    atoms.status = intern(connection, "XdndStatus");
    atoms.finished = intern(connection, "XdndFinished");
    atoms.actionMove = intern(connection, "XdndActionMove");
    atoms.aware = intern(connection, "XdndAware");
    atoms.proxy = intern(connection, "XdndProxy");
    return atoms.enter != XCB_NONE && atoms.status != XCB_NONE && atoms.finished != XCB_NONE
        && atoms.actionMove != XCB_NONE && atoms.aware != XCB_NONE && atoms.proxy != XCB_NONE;
}

} // namespace

const XdndAtoms* XdndAtoms::get()
{
    // One X connection for the program's life: asked until the server
    // gave them, then never again.
    static XdndAtoms atoms;
    static bool known = false;
    // After a failure the next call asks for all six again, overwriting a partial set; callers get
    // null until then.
    if (!known)
        known = interned(atoms);
    return known ? &atoms : nullptr;
}
#endif
