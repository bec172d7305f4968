// A window of another program that takes drops by the X drag protocol and
// answers them as a test tells it: at once, later, or never. It stands in
// for a busy or silent program in the tests of drags between programs.
//
//   kavrio_xdnd_target <x> <y> <width> <height> <how>
//
// <how>: "later" holds every drop until a line "answer <answer>" on standard
// input answers the oldest drop held; an answer given at the start
// ("accept-move", "accept-copy" or "refuse") answers each drop at once. A
// target told "later" and nothing more never answers. <answer>:
//   accept-move   took the drop as a move
//   accept-copy   took it as a copy
//   refuse        did not take it
// Every position over the window is answered with a status that takes the
// drop with the action the source offers.
//
// It prints one line for each of these, on standard output:
//   window <id>            the X id of its window, in decimal (once, first)
//   ready                  the window is shown and takes drops
//   status <x> <y>         a position at that root point was answered
//   drop <n>               the n-th drop came (counted from 1)
//   finished <n> <answer>  the n-th drop was answered so
// and ends when standard input closes or says "quit". "die" ends it at
// once, as a crash would: the X server closes its window, with any drop
// still held unanswered.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

xcb_connection_t* connection = nullptr;

xcb_atom_t atom(const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool knownAnswer(const std::string& answer)
{
    return answer == "accept-move" || answer == "accept-copy" || answer == "refuse";
}

struct Target
{
    xcb_window_t window = XCB_NONE;
    xcb_atom_t status = XCB_NONE;
    xcb_atom_t finished = XCB_NONE;
    xcb_atom_t actionMove = XCB_NONE;
    xcb_atom_t actionCopy = XCB_NONE;
    // Empty: hold the drops until told.
    std::string answerAtOnce;
    // The drops held: the source's window and the drop's number.
    std::deque<std::pair<xcb_window_t, int>> held;
    int drops = 0;

    void send(xcb_window_t to, xcb_atom_t type, uint32_t second, uint32_t third, uint32_t fifth)
    {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = to;
        message.type = type;
        message.data.data32[0] = window;
        message.data.data32[1] = second;
        message.data.data32[2] = third;
        message.data.data32[4] = fifth;
        xcb_send_event(connection, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }

    void finish(xcb_window_t source, int number, const std::string& answer)
    {
        const bool accepted = answer != "refuse";
        const xcb_atom_t action = answer == "accept-move" ? actionMove : answer == "accept-copy" ? actionCopy : XCB_NONE;
        send(source, finished, accepted ? 1u : 0u, action, 0);
        say("finished " + std::to_string(number) + " " + answer);
    }

    void onMessage(const xcb_client_message_event_t* message, xcb_atom_t position, xcb_atom_t drop)
    {
        const xcb_window_t source = message->data.data32[0];
        if (message->type == position) {
            // Takes the drop with the action offered, and wants every
            // position (bit 1), so that each motion is answered.
            send(source, status, 1u | 2u, 0, message->data.data32[4]);
            const uint32_t at = message->data.data32[2];
            say("status " + std::to_string(at >> 16) + " " + std::to_string(at & 0xffff));
        } else if (message->type == drop) {
            const int number = ++drops;
            say("drop " + std::to_string(number));
            if (answerAtOnce.empty())
                held.emplace_back(source, number);
            else
                finish(source, number, answerAtOnce);
        }
    }

    // One line of standard input; false once it says to end.
    bool onCommand(const std::string& line)
    {
        if (line == "quit")
            return false;
        if (line == "die")
            std::_Exit(3);
        const std::string prefix = "answer ";
        if (line.compare(0, prefix.size(), prefix) == 0) {
            const std::string answer = line.substr(prefix.size());
            if (!knownAnswer(answer)) {
                say("unknown answer " + answer);
            } else if (held.empty()) {
                say("no drop held");
            } else {
                const auto oldest = held.front();
                held.pop_front();
                finish(oldest.first, oldest.second, answer);
            }
        } else if (!line.empty()) {
            say("unknown command " + line);
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <x> <y> <width> <height> <later|accept-move|accept-copy|refuse>\n", argv[0]);
        return 2;
    }
    Target target;
    const std::string how = argv[5];
    if (how != "later") {
        if (!knownAnswer(how)) {
            std::fprintf(stderr, "unknown answer: %s\n", argv[5]);
            return 2;
        }
        target.answerAtOnce = how;
    }
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skipped = 0; skipped < screenNumber; ++skipped)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    target.window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, target.window, screen->root,
                      static_cast<int16_t>(std::atoi(argv[1])), static_cast<int16_t>(std::atoi(argv[2])),
                      static_cast<uint16_t>(std::atoi(argv[3])), static_cast<uint16_t>(std::atoi(argv[4])), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    const uint32_t version = 5;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target.window, atom("XdndAware"), XCB_ATOM_ATOM, 32, 1,
                        &version);
    target.status = atom("XdndStatus");
    target.finished = atom("XdndFinished");
    target.actionMove = atom("XdndActionMove");
    target.actionCopy = atom("XdndActionCopy");
    const xcb_atom_t position = atom("XdndPosition");
    const xcb_atom_t drop = atom("XdndDrop");
    say("window " + std::to_string(target.window));
    xcb_map_window(connection, target.window);
    xcb_flush(connection);

    bool shown = false;
    std::string input;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_EXPOSE && !shown) {
                shown = true;
                say("ready");
            } else if (type == XCB_CLIENT_MESSAGE) {
                target.onMessage(reinterpret_cast<const xcb_client_message_event_t*>(event), position, drop);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            return 1;
        pollfd watched[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0)
                break;
            input.append(buffer, static_cast<std::size_t>(count));
            std::size_t end = 0;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (!target.onCommand(line)) {
                    xcb_disconnect(connection);
                    return 0;
                }
            }
        }
    }
    xcb_disconnect(connection);
    return 0;
}
