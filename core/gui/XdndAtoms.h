#ifndef XDNDATOMS_H
#define XDNDATOMS_H

#include <xcb/xcb.h>

// The names of the X drag protocol's messages and properties, interned once
// on Qt's X connection for every part of the platform layer that reads
// them. Only the files built for Qt's X11 platform include this.
//
// GUI thread only.
struct XdndAtoms
{
    xcb_atom_t enter = XCB_NONE;
    xcb_atom_t status = XCB_NONE;
    xcb_atom_t finished = XCB_NONE;
    xcb_atom_t actionMove = XCB_NONE;
    xcb_atom_t aware = XCB_NONE;
    xcb_atom_t proxy = XCB_NONE;

    // The atoms of the application's X connection; null where the program
    // does not run on X11, or the server gave none of them.
    static const XdndAtoms* get();
};

#endif // XDNDATOMS_H
