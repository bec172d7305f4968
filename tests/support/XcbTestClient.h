#ifndef XCBTESTCLIENT_H
#define XCBTESTCLIENT_H

#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// The X connection of a small plain-xcb program that a test drives: its
// window, its atoms, its client messages, and its loop over X events and
// the command lines on standard input. The drag source and the drop target
// of the tests of drags between programs are built on it.
class XcbTestClient
{
public:
    // Connects to the display; false, with "no X display" on standard
    // error, when there is none.
    bool connect();

    xcb_connection_t* connection() const { return link; }
    const xcb_screen_t* screen() const { return defaultScreen; }

    // The atom of that name, interned; XCB_NONE when the server gives none.
    xcb_atom_t atom(const char* name) const;

    // A window at x,y on the root (not shown yet) with that background
    // pixel and that event mask.
    xcb_window_t createWindow(int x, int y, int width, int height, uint32_t background, uint32_t eventMask) const;

    // A client message of 32-bit data to `to`: `from` first, then the rest.
    void sendMessage(xcb_window_t to, xcb_atom_t type, xcb_window_t from, uint32_t second, uint32_t third,
                     uint32_t fourth, uint32_t fifth) const;

    // One line on standard output, flushed at once: the test reads it.
    static void say(const std::string& line);

    // Runs until standard input closes or onLine returns false (then it
    // disconnects and returns 0) or the connection breaks (returns 1). The
    // first expose of a window says "ready"; every other event goes to
    // onEvent, every line of standard input to onLine, but for "sync": that
    // one takes in every event the server has for this client by now, then
    // says "synced" (what another client sent it before is told first).
    int run(const std::function<void(const xcb_generic_event_t*)>& onEvent,
            const std::function<bool(const std::string&)>& onLine);

    // Waits up to `milliseconds` for an event that `wanted` takes, and
    // returns it (the caller frees it); null when none came in time or the
    // connection broke. Events that come meanwhile are kept, in order, for
    // run() to hand on afterwards.
    xcb_generic_event_t* waitForEvent(const std::function<bool(const xcb_generic_event_t*)>& wanted,
                                      int milliseconds);

private:
    xcb_connection_t* link = nullptr;
    std::deque<xcb_generic_event_t*> kept;
    const xcb_screen_t* defaultScreen = nullptr;
};

#endif // XCBTESTCLIENT_H
