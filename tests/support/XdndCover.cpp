// Windows of another program that change where a drag's drop goes without
// being an ordinary target themselves, for the tests of drags between
// programs:
//
//   kavrio_xdnd_cover cover <x> <y> <width> <height> [unshape <window>]
//       an override-redirect window that takes no drops (a tooltip, a
//       notification, an on-screen display), shown over what lies there;
//       with "unshape", another program's window (its X id in decimal) is
//       given an empty input shape first: the pointer passes through it, as
//       through a window that takes input only in part
//   kavrio_xdnd_cover proxy <names>
//       a desktop that takes drops through a proxy: the root window names a
//       window of this program ("XdndProxy"), which takes the drops made
//       over the desktop and answers each at once as taken as a move,
//       without claiming it (a desktop is no workbench). Its
//       statuses name the root window, as the drag's messages do; its
//       answers name the root window (<names> "root") or its own window
//       ("self"), as programs do either way. With <names> "gone" the root
//       window names a proxy that no longer exists, as a desktop that ended
//       leaves it: nothing takes drops over the desktop then.
//
// It prints, one a line on standard output:
//   window <id>            the X id of its window, in decimal (once, first)
//   ready                  the window is shown
//   status <x> <y>         (proxy) a position at that root point was answered
//   drop <n>               (proxy) the n-th drop came (counted from 1)
// and ends when standard input closes or says "quit"; told "quit", the
// proxy takes its name off the root window first.
#include "XcbTestClient.h"

#include <xcb/shape.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool cover = mode == "cover" && (argc == 6 || (argc == 8 && std::string(argv[6]) == "unshape"));
    const std::string names = argc == 3 ? argv[2] : "";
    const bool proxy = mode == "proxy" && (names == "root" || names == "self" || names == "gone");
    if (!cover && !proxy) {
        std::fprintf(stderr, "usage: %s cover <x> <y> <width> <height> [unshape <window>] | proxy <root|self|gone>\n",
                     argv[0]);
        return 2;
    }
    XcbTestClient client;
    if (!client.connect())
        return 1;
    xcb_connection_t* connection = client.connection();
    const xcb_window_t root = client.screen()->root;
    xcb_window_t window = XCB_NONE;
    const xcb_atom_t proxyName = client.atom("XdndProxy");
    if (cover) {
        if (argc == 8)
            xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                                 static_cast<xcb_window_t>(std::strtoul(argv[7], nullptr, 10)), 0, 0, 0, nullptr);
        window = client.createWindow(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                                     client.screen()->black_pixel, XCB_EVENT_MASK_EXPOSURE);
        const uint32_t overrideRedirect = 1;
        xcb_change_window_attributes(connection, window, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    } else {
        // A pixel in the corner, out of the drags' way: shown only so that
        // it can say it is ready.
        window = client.createWindow(client.screen()->width_in_pixels - 1, 0, 1, 1, client.screen()->white_pixel,
                                     XCB_EVENT_MASK_EXPOSURE);
        const uint32_t version = 5;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, client.atom("XdndAware"), XCB_ATOM_ATOM, 32,
                            1, &version);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, proxyName, XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_window_t named = window;
        if (names == "gone") {
            named = client.createWindow(0, 0, 1, 1, client.screen()->white_pixel, 0);
            xcb_destroy_window(connection, named);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, proxyName, XCB_ATOM_WINDOW, 32, 1, &named);
    }
    const xcb_window_t answersName = names == "self" ? window : root;
    const xcb_atom_t position = client.atom("XdndPosition");
    const xcb_atom_t drop = client.atom("XdndDrop");
    const xcb_atom_t status = client.atom("XdndStatus");
    const xcb_atom_t finished = client.atom("XdndFinished");
    const xcb_atom_t actionMove = client.atom("XdndActionMove");
    XcbTestClient::say("window " + std::to_string(window));
    xcb_map_window(connection, window);
    xcb_flush(connection);

    int drops = 0;
    return client.run(
        [&](const xcb_generic_event_t* event) {
            if (!proxy || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                return;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            const xcb_window_t source = message->data.data32[0];
            if (message->type == position) {
                // Takes the drop as a move, and wants every position.
                client.sendMessage(source, status, root, 1u | 2u, 0, 0, actionMove);
                const uint32_t at = message->data.data32[2];
                XcbTestClient::say("status " + std::to_string(at >> 16) + " " + std::to_string(at & 0xffff));
            } else if (message->type == drop) {
                XcbTestClient::say("drop " + std::to_string(++drops));
                client.sendMessage(source, finished, answersName, 1u, actionMove, 0, 0);
            }
        },
        [&](const std::string& line) {
            if (line != "quit")
                return true;
            if (proxy) {
                xcb_delete_property(connection, root, proxyName);
                xcb_flush(connection);
            }
            return false;
        });
}
