/*
 * Runs an X client on one connection: connect() must succeed before the other calls that use the
 * link. Events are read either by waitForEvent(), which sets aside those it does not want, or by
 * run(), which hands on those set aside before reading new ones. run() also waits on standard
 * input, cuts it into lines, and answers through say().
 */
#include "XcbTestClient.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>

bool XcbTestClient::connect()
{
    int screenNumber = 0;
    link = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(link)) {
        std::fprintf(stderr, "no X display\n");
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(link));
    // The iterator starts at screen 0, so display number 2 takes two steps.
    for (int skipped = 0; skipped < screenNumber; ++skipped)
        xcb_screen_next(&screens);
    defaultScreen = screens.data;
    return true;
}

xcb_atom_t XcbTestClient::atom(const char* name) const
{
    // The 0 lets the server create the atom when no client has interned the name yet.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(link, 0, std::strlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(link, cookie, nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

xcb_window_t XcbTestClient::createWindow(int x, int y, int width, int height, uint32_t background,
                                         uint32_t eventMask) const
{
    const xcb_window_t window = xcb_generate_id(link);
    // Values must stand in the order of their mask bits: back pixel is the lower bit, so it comes
    // before the event mask.
    const uint32_t values[] = {background, eventMask};
    xcb_create_window(link, XCB_COPY_FROM_PARENT, window, defaultScreen->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, defaultScreen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    return window;
}

void XcbTestClient::sendMessage(xcb_window_t to, xcb_atom_t type, xcb_window_t from, uint32_t second,
                                uint32_t third, uint32_t fourth, uint32_t fifth) const
{
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    message.data.data32[0] = from;
    message.data.data32[1] = second;
    message.data.data32[2] = third;
    message.data.data32[3] = fourth;
    message.data.data32[4] = fifth;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(link, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // Requests are buffered by xcb; without the flush the message could stay in this process.
    xcb_flush(link);
}

void XcbTestClient::say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

xcb_generic_event_t* XcbTestClient::waitForEvent(const std::function<bool(const xcb_generic_event_t*)>& wanted,
                                               int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Empty the queue before polling: xcb may already have read events from the socket, and
        // poll would not wake for those.
        while (xcb_generic_event_t* event = xcb_poll_for_event(link)) {
            if (wanted(event))
                return event;
            // Ownership passes to the queue; run() frees the event later. A further wait does not
            // look here.
            kept.push_back(event);
        }
        if (xcb_connection_has_error(link))
            return nullptr;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return nullptr;
        pollfd watched = {xcb_get_file_descriptor(link), POLLIN, 0};
        poll(&watched, 1, static_cast<int>(left));
    }
}

int XcbTestClient::run(const std::function<void(const xcb_generic_event_t*)>& onEvent,
                       const std::function<bool(const std::string&)>& onLine)
{
    bool shown = false;
    std::string input;
    // Kept events are older than those still in the connection, so they go first.
    const auto next = [&]() -> xcb_generic_event_t* {
        if (!kept.empty()) {
            xcb_generic_event_t* event = kept.front();
            kept.pop_front();
            return event;
        }
        return xcb_poll_for_event(link);
    };
    const auto takeEvents = [&] {
        while (xcb_generic_event_t* event = next()) {
            // The top bit marks an event sent by another client: 161 becomes 33, a client message.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_EXPOSE && !shown) {
                shown = true;
                say("ready");
            } else {
                onEvent(event);
            }
            // The event ends here, so onEvent must not keep the pointer.
            std::free(event);
        }
    };
    for (;;) {
        takeEvents();
        if (xcb_connection_has_error(link))
            return 1;
        pollfd watched[2] = {{xcb_get_file_descriptor(link), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // A poll interrupted by a signal is tried again.
        if (poll(watched, 2, -1) < 0)
            continue;
        // A closed pipe may report only a hang-up; the read then gives 0 and ends the loop.
        if (watched[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0)
                break;
            // A read may end inside a line: after "ab\ncd", "ab" is handled and "cd" waits for its
            // newline.
            input.append(buffer, static_cast<std::size_t>(count));
            std::size_t end = 0;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (line == "sync") {
                    // The reply comes after every event queued for this
                    // client before it.
                    std::free(xcb_get_input_focus_reply(link, xcb_get_input_focus(link), nullptr));
                    // Waiting for the reply put the earlier events in xcb's queue; they are
                    // reported before "synced".
                    takeEvents();
                    say("synced");
                    continue;
                }
                if (!onLine(line)) {
                    xcb_disconnect(link);
                    return 0;
                }
            }
        }
    }
    xcb_disconnect(link);
    return 0;
}
