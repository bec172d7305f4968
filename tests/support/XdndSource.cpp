// A drag source of another program, speaking the X drag protocol: it owns
// "XdndSelection" with one payload in one format, tells a target window of
// the drag (XdndEnter, XdndPosition), drops or leaves as a test tells it,
// and hands the payload to whoever asks for it. It stands in for any
// program on the display that offers a drag in this program's formats.
//
//   kavrio_xdnd_source <x> <y> <format> <payload>
//
// Its small window sits at <x>,<y>: a button pressed there gives it the
// pointer, as a program that starts a drag holds it. <payload> is a file
// whose bytes are sent as they are, or "deep-item:<n>": an item of the
// format "application/kavrio-instance" whose elements nest <n> levels deep
// (its text, then the offset 0,0).
//
// Commands on standard input, one a line:
//   enter <x> <y>      XdndEnter and XdndPosition to the window at that root
//                      point
//   position <x> <y>   XdndPosition again
//   drop               XdndDrop
//   leave              XdndLeave
//   quit
// It prints one line for each of these, on standard output:
//   ready              the window is shown and owns the selection
//   target <window>    enter found an aware window there (or "target none")
//   status <0|1>       the target answered a position: refused or taken
//   sent <bytes>       the target asked for the payload and got it
//   finished           the target answered a drop
// and ends when standard input closes or says "quit".
#include "XcbTestClient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

void appendBigEndian(std::string& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(char((value >> shift) & 0xff));
}

// As QDataStream writes a QString (its UTF-16 length in bytes, then the
// units, big-endian) and a QPoint (two 32-bit numbers).
std::string deepItem(int depth)
{
    std::string text;
    for (int level = 0; level < depth; ++level)
        text += "<a>";
    for (int level = 0; level < depth; ++level)
        text += "</a>";
    std::string bytes;
    appendBigEndian(bytes, uint32_t(text.size() * 2));
    for (char c : text) {
        bytes.push_back('\0');
        bytes.push_back(c);
    }
    appendBigEndian(bytes, 0);
    appendBigEndian(bytes, 0);
    return bytes;
}

struct Source
{
    explicit Source(XcbTestClient& client)
        : client(client)
    {
    }

    XcbTestClient& client;
    xcb_window_t window = XCB_NONE;
    xcb_window_t root = XCB_NONE;
    xcb_window_t target = XCB_NONE;
    xcb_atom_t format = XCB_NONE;
    xcb_atom_t selection = XCB_NONE;
    xcb_atom_t aware = XCB_NONE;
    xcb_atom_t enter = XCB_NONE;
    xcb_atom_t position = XCB_NONE;
    xcb_atom_t status = XCB_NONE;
    xcb_atom_t leave = XCB_NONE;
    xcb_atom_t drop = XCB_NONE;
    xcb_atom_t finished = XCB_NONE;
    xcb_atom_t actionCopy = XCB_NONE;
    std::string payload;

    void send(xcb_atom_t type, uint32_t second, uint32_t third, uint32_t fourth, uint32_t fifth)
    {
        client.sendMessage(target, type, window, second, third, fourth, fifth);
    }

    bool isAware(xcb_window_t candidate)
    {
        xcb_connection_t* const connection = client.connection();
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, candidate, aware, XCB_ATOM_ATOM, 0, 1), nullptr);
        const bool found = reply && reply->type == XCB_ATOM_ATOM && xcb_get_property_value_length(reply) > 0;
        std::free(reply);
        return found;
    }

    // The top-level window at the root point that takes drags: no window
    // manager frames it, so it is the root's child there.
    xcb_window_t awareAt(int x, int y)
    {
        xcb_connection_t* const connection = client.connection();
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, root, root, int16_t(x), int16_t(y)), nullptr);
        const xcb_window_t child = reply ? reply->child : XCB_NONE;
        std::free(reply);
        return child != XCB_NONE && child != window && isAware(child) ? child : XCB_NONE;
    }

    void sendPosition(int x, int y)
    {
        send(position, 0, (uint32_t(x) << 16) | uint32_t(y & 0xffff), XCB_CURRENT_TIME, actionCopy);
    }

    void onCommand(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        int x = 0;
        int y = 0;
        words >> command >> x >> y;
        if (command == "enter") {
            target = awareAt(x, y);
            if (target == XCB_NONE) {
                XcbTestClient::say("target none");
                return;
            }
            XcbTestClient::say("target " + std::to_string(target));
            send(enter, 5u << 24, format, XCB_NONE, XCB_NONE);
            sendPosition(x, y);
        } else if (command == "position" && target != XCB_NONE) {
            sendPosition(x, y);
        } else if (command == "drop" && target != XCB_NONE) {
            send(drop, 0, XCB_CURRENT_TIME, 0, 0);
        } else if (command == "leave" && target != XCB_NONE) {
            send(leave, 0, 0, 0, 0);
        } else if (!command.empty()) {
            XcbTestClient::say("unknown command " + line);
        }
    }

    void onSelectionRequest(const xcb_selection_request_event_t* request)
    {
        xcb_selection_notify_event_t notify;
        std::memset(&notify, 0, sizeof notify);
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = XCB_NONE;
        if (request->selection == selection && request->target == format) {
            const xcb_atom_t property = request->property != XCB_NONE ? request->property : request->target;
            xcb_change_property(client.connection(), XCB_PROP_MODE_REPLACE, request->requestor, property, format, 8,
                                uint32_t(payload.size()), payload.data());
            notify.property = property;
            XcbTestClient::say("sent " + std::to_string(payload.size()));
        }
        xcb_send_event(client.connection(), 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(client.connection());
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <x> <y> <format> <file|deep-item:<n>>\n", argv[0]);
        return 2;
    }
    XcbTestClient client;
    Source source(client);
    const std::string payload = argv[4];
    const std::string deep = "deep-item:";
    if (payload.compare(0, deep.size(), deep) == 0) {
        source.payload = deepItem(std::atoi(payload.c_str() + deep.size()));
    } else {
        std::ifstream file(payload, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "can not read %s\n", argv[4]);
            return 2;
        }
        source.payload.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    if (!client.connect())
        return 1;
    source.root = client.screen()->root;
    source.format = client.atom(argv[3]);
    source.selection = client.atom("XdndSelection");
    source.aware = client.atom("XdndAware");
    source.enter = client.atom("XdndEnter");
    source.position = client.atom("XdndPosition");
    source.status = client.atom("XdndStatus");
    source.leave = client.atom("XdndLeave");
    source.drop = client.atom("XdndDrop");
    source.finished = client.atom("XdndFinished");
    source.actionCopy = client.atom("XdndActionCopy");

    source.window = client.createWindow(
        std::atoi(argv[1]), std::atoi(argv[2]), 40, 40, client.screen()->black_pixel,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE);
    xcb_map_window(client.connection(), source.window);
    xcb_set_selection_owner(client.connection(), source.window, source.selection, XCB_CURRENT_TIME);
    xcb_flush(client.connection());

    return client.run(
        [&](const xcb_generic_event_t* event) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == source.status)
                    XcbTestClient::say(std::string("status ") + ((message->data.data32[1] & 1u) ? "1" : "0"));
                else if (message->type == source.finished)
                    XcbTestClient::say("finished");
            } else if (type == XCB_SELECTION_REQUEST) {
                source.onSelectionRequest(reinterpret_cast<const xcb_selection_request_event_t*>(event));
            }
        },
        [&](const std::string& line) {
            if (line == "quit")
                return false;
            source.onCommand(line);
            return true;
        });
}
