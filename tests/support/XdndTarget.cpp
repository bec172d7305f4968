// A window of another program that takes drops by the X drag protocol and
// answers them as a test tells it: at once, later, or never. It stands in
// for a workbench, and for a busy, silent or broken program, in the tests of
// drags between programs.
//
//   kavrio_xdnd_target <x> <y> <width> <height> <how>
//
// <how>: "later" holds every drop until a line "answer <answer>" on standard
// input answers the oldest drop held; an answer given at the start answers
// each drop at once; "none" never answers a drop, and holds none. A target
// told "later" and nothing more never answers. <answer>:
//   accept-move     takes the drop as a move, as a workbench does: it first
//                   claims the drag's ticket from the program it came from
//                   (the drop's "application/kavrio-claim" data names the
//                   ticket and that program's local socket), says "taken"
//                   when told "yours", then finishes the drop as a move
//   move-unclaimed  finishes the drop as a move without claiming it, as a
//                   program that is no workbench does
//   accept-copy     took it as a copy
//   refuse          did not take it
// Every position over the window is answered with a status that takes the
// drop with the action the source offers, unless told otherwise.
//
// Commands on standard input, one a line:
//   answer <answer>    answers the oldest drop held
//   answer none        lets the oldest drop held go, never to answer it
//   how <how>          answers the drops that come from now on so
//   positions off|on   answers no position (a program that has not got
//                      round to it), or every position again
//   rect <x> <y> <w> <h> [send|still]
//                      its answers to positions give that rectangle of
//                      root pixels as the one where the answer stays the
//                      same, asking for further positions ("send") or for
//                      none inside it ("still", the default)
//   rect off           asks for every position again, with no rectangle
//   flags <n>          its statuses carry these flags (a number) instead
//                      of "takes the drop, send every position" (3); 2 says
//                      "send every position" without taking the drop
//   statuses <n>       answers each position with n statuses sent at once,
//                      which the source may take in merged
//   stray <answer>     answers no drop of its own: sends one finish
//                      message with that answer to the last drag's source
//   again              sends the last finish message once more
//   early <answer>     answers the next drop at the next position, before
//                      the drop itself has come, as a hasty program may
//   stray, again and early send protocol messages only: they claim nothing.
//   die                ends at once, as a crash would: the X server closes
//                      its window, with any drop still held unanswered
//   quit               ends
//
// It prints one line for each of these, on standard output:
//   window <id>            the X id of its window, in decimal (once, first)
//   ready                  the window is shown and takes drops
//   enter                  a drag came over the window
//   leave                  a drag left it without a drop
//   status <x> <y>         a position at that root point was answered
//   drop <n>               the n-th drop came (counted from 1)
//   claimed <n> yours      the n-th drop's claim was answered "yours" (and
//                          "taken" was sent back)
//   claimed <n> no <why>   ... answered "no", for that reason
//   claimed <n> <failure>  ... could not be made: "no ticket" (the drop
//                          carries none), "unreachable", "silent"
//   finished <n> <answer>  the n-th drop was answered so
//   positions off|on, rect ..., flags <n>, statuses <n>
//                          the command was taken
//   stray <answer>         a finish message that answers no drop was sent
//   again <n> <answer>     the n-th drop's answer was sent once more
//   unanswered <n>         the n-th drop was let go without an answer
// and ends when standard input closes or says "quit".
#include "XcbTestClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

// How long a claim waits for the drop's data, and for each answer line.
constexpr int claimWaitMs = 20000;

bool knownAnswer(const std::string& answer)
{
    return answer == "accept-move" || answer == "move-unclaimed" || answer == "accept-copy" || answer == "refuse";
}

// One line from the socket, without its end; empty on a timeout, an error
// or a line over 4096 bytes.
std::string readLine(int socket, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd watched = {socket, POLLIN, 0};
        if (left <= 0 || poll(&watched, 1, static_cast<int>(left)) <= 0)
            return std::string();
        char c = 0;
        if (read(socket, &c, 1) != 1)
            return std::string();
        if (c == '\n')
            return line;
        line += c;
        if (line.size() > 4096)
            return std::string();
    }
}

bool writeAll(int socket, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = send(socket, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Claims the ticket at the program's socket; the line to print after
// "claimed <n> ".
std::string claimAt(const std::string& ticket, const std::string& path)
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return "unreachable";
    std::memcpy(address.sun_path, path.data(), path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return "unreachable";
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || !writeAll(socket, "claim " + ticket + "\n")) {
        close(socket);
        return "unreachable";
    }
    const std::string answer = readLine(socket, claimWaitMs);
    if (answer == "yours")
        writeAll(socket, "taken\n");
    close(socket);
    return answer.empty() ? "silent" : answer;
}

struct Target
{
    explicit Target(XcbTestClient& client)
        : client(client)
    {
    }

    XcbTestClient& client;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t status = XCB_NONE;
    xcb_atom_t finished = XCB_NONE;
    xcb_atom_t actionMove = XCB_NONE;
    xcb_atom_t actionCopy = XCB_NONE;
    xcb_atom_t selection = XCB_NONE;
    xcb_atom_t claimFormat = XCB_NONE;
    xcb_atom_t claimProperty = XCB_NONE;
    // The flags of its statuses, and how many it sends for each position.
    uint32_t statusFlags = 1u | 2u;
    int statusCount = 1;
    // Empty: hold the drops until told; "none": never answer them.
    std::string answerAtOnce;
    bool answerPositions = true;
    // An answer to give at the next position, for the drop still to come.
    std::string early;
    // The drop already answered early, 0 when none.
    int answeredEarly = 0;
    // A drop: the source's window, its number and its time stamp.
    struct Drop
    {
        xcb_window_t source;
        int number;
        xcb_timestamp_t time;
    };
    // The drops held.
    std::deque<Drop> held;
    int drops = 0;
    // The rectangle its answers to positions give, and whether they ask
    // for further positions inside it.
    bool hasRectangle = false;
    int rectangle[4] = {0, 0, 0, 0};
    bool sendInside = false;
    // The source of the last drag that came, and the last finish message.
    xcb_window_t lastSource = XCB_NONE;
    xcb_window_t finishedTo = XCB_NONE;
    int finishedNumber = 0;
    std::string finishedAnswer;

    void send(xcb_window_t to, xcb_atom_t type, uint32_t second, uint32_t third, uint32_t fifth)
    {
        client.sendMessage(to, type, window, second, third, 0, fifth);
    }

    void sendFinished(xcb_window_t source, const std::string& answer)
    {
        const bool accepted = answer != "refuse";
        const bool move = answer == "accept-move" || answer == "move-unclaimed";
        const xcb_atom_t action = move ? actionMove : answer == "accept-copy" ? actionCopy : XCB_NONE;
        send(source, finished, accepted ? 1u : 0u, action, 0);
    }

    // The drop's claim data, read from the drag's selection at the drop's
    // time; empty when the source offers none.
    std::string claimData(xcb_timestamp_t time)
    {
        xcb_convert_selection(client.connection(), window, selection, claimFormat, claimProperty, time);
        xcb_flush(client.connection());
        xcb_generic_event_t* event = client.waitForEvent(
            [&](const xcb_generic_event_t* candidate) {
                if ((candidate->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(candidate);
                return notify->requestor == window && notify->selection == selection;
            },
            claimWaitMs);
        if (!event)
            return std::string();
        const bool converted = reinterpret_cast<const xcb_selection_notify_event_t*>(event)->property != XCB_NONE;
        std::free(event);
        if (!converted)
            return std::string();
        const xcb_get_property_cookie_t cookie = xcb_get_property(client.connection(), 1, window, claimProperty,
                                                                  XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(client.connection(), cookie, nullptr);
        if (!reply)
            return std::string();
        std::string data;
        if (reply->format == 8)
            data.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return data;
    }

    // Claims the drop's item from the program it came from, as a workbench
    // does before it adds an item moved in; says how it went.
    void claim(int number, xcb_timestamp_t time)
    {
        const std::string data = claimData(time);
        const std::size_t end = data.find('\n');
        std::string outcome = "no ticket";
        if (end != std::string::npos && data.size() > end + 1 && data.back() == '\n')
            outcome = claimAt(data.substr(0, end), data.substr(end + 1, data.size() - end - 2));
        XcbTestClient::say("claimed " + std::to_string(number) + " " + outcome);
    }

    void finish(xcb_window_t source, int number, const std::string& answer, xcb_timestamp_t time)
    {
        if (answer == "accept-move")
            claim(number, time);
        sendFinished(source, answer);
        finishedTo = source;
        finishedNumber = number;
        finishedAnswer = answer;
        XcbTestClient::say("finished " + std::to_string(number) + " " + answer);
    }

    void onMessage(const xcb_client_message_event_t* message, xcb_atom_t position, xcb_atom_t drop,
                   xcb_atom_t enter, xcb_atom_t leave)
    {
        const xcb_window_t source = message->data.data32[0];
        lastSource = source;
        if (message->type == enter) {
            XcbTestClient::say("enter");
        } else if (message->type == leave) {
            XcbTestClient::say("leave");
        } else if (message->type == position) {
            if (!early.empty()) {
                answeredEarly = drops + 1;
                // Before its drop: there is nothing to claim yet.
                sendFinished(source, early);
                finishedTo = source;
                finishedNumber = answeredEarly;
                finishedAnswer = early;
                XcbTestClient::say("finished " + std::to_string(answeredEarly) + " " + early);
                early.clear();
            }
            if (!answerPositions)
                return;
            // Takes the drop with the action offered, and wants every
            // position (bit 1), so that each motion is answered; or gives
            // its rectangle.
            for (int sent = 0; sent < statusCount; ++sent) {
                if (hasRectangle) {
                    client.sendMessage(source, status, window, (statusFlags & ~2u) | (sendInside ? 2u : 0u),
                                       uint32_t(rectangle[0]) << 16 | uint32_t(rectangle[1] & 0xffff),
                                       uint32_t(rectangle[2]) << 16 | uint32_t(rectangle[3] & 0xffff),
                                       message->data.data32[4]);
                } else {
                    send(source, status, statusFlags, 0, message->data.data32[4]);
                }
            }
            const uint32_t at = message->data.data32[2];
            XcbTestClient::say("status " + std::to_string(at >> 16) + " " + std::to_string(at & 0xffff));
        } else if (message->type == drop) {
            const int number = ++drops;
            XcbTestClient::say("drop " + std::to_string(number));
            if (number == answeredEarly || answerAtOnce == "none")
                return;
            const xcb_timestamp_t time = message->data.data32[2];
            if (answerAtOnce.empty())
                held.push_back({source, number, time});
            else
                finish(source, number, answerAtOnce, time);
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
        if (line == "positions off" || line == "positions on") {
            answerPositions = line == "positions on";
            XcbTestClient::say(line);
        } else if (line.compare(0, 4, "how ") == 0) {
            const std::string how = line.substr(4);
            if (how == "later")
                answerAtOnce.clear();
            else if (knownAnswer(how) || how == "none")
                answerAtOnce = how;
            else
                XcbTestClient::say("unknown answer " + how);
        } else if (line == "rect off") {
            hasRectangle = false;
            XcbTestClient::say(line);
        } else if (line.compare(0, 5, "rect ") == 0) {
            char how[8] = "still";
            int values[4];
            const int read = std::sscanf(line.c_str() + 5, "%d %d %d %d %7s", &values[0], &values[1], &values[2],
                                         &values[3], how);
            if (read < 4 || (std::string(how) != "still" && std::string(how) != "send")) {
                XcbTestClient::say("unknown command " + line);
            } else {
                hasRectangle = true;
                std::copy(values, values + 4, rectangle);
                sendInside = std::string(how) == "send";
                XcbTestClient::say(line);
            }
        } else if (line.compare(0, 6, "flags ") == 0) {
            statusFlags = static_cast<uint32_t>(std::strtoul(line.c_str() + 6, nullptr, 10));
            XcbTestClient::say(line);
        } else if (line.compare(0, 9, "statuses ") == 0) {
            statusCount = std::max(1, std::atoi(line.c_str() + 9));
            XcbTestClient::say(line);
        } else if (line.compare(0, 6, "stray ") == 0) {
            const std::string answer = line.substr(6);
            if (!knownAnswer(answer) || lastSource == XCB_NONE) {
                XcbTestClient::say("no stray " + answer);
            } else {
                sendFinished(lastSource, answer);
                XcbTestClient::say("stray " + answer);
            }
        } else if (line == "again") {
            if (finishedTo == XCB_NONE) {
                XcbTestClient::say("nothing to send again");
            } else {
                sendFinished(finishedTo, finishedAnswer);
                XcbTestClient::say("again " + std::to_string(finishedNumber) + " " + finishedAnswer);
            }
        } else if (line.compare(0, 6, "early ") == 0) {
            early = line.substr(6);
            if (!knownAnswer(early)) {
                XcbTestClient::say("unknown answer " + early);
                early.clear();
            }
        } else if (line == "answer none") {
            if (held.empty()) {
                XcbTestClient::say("no drop held");
            } else {
                XcbTestClient::say("unanswered " + std::to_string(held.front().number));
                held.pop_front();
            }
        } else if (line.compare(0, prefix.size(), prefix) == 0) {
            const std::string answer = line.substr(prefix.size());
            if (!knownAnswer(answer)) {
                XcbTestClient::say("unknown answer " + answer);
            } else if (held.empty()) {
                XcbTestClient::say("no drop held");
            } else {
                const Drop oldest = held.front();
                held.pop_front();
                finish(oldest.source, oldest.number, answer, oldest.time);
            }
        } else if (!line.empty()) {
            XcbTestClient::say("unknown command " + line);
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: %s <x> <y> <width> <height> <later|none|accept-move|move-unclaimed|accept-copy|refuse>\n",
                     argv[0]);
        return 2;
    }
    XcbTestClient client;
    Target target(client);
    const std::string how = argv[5];
    if (how != "later") {
        if (!knownAnswer(how) && how != "none") {
            std::fprintf(stderr, "unknown answer: %s\n", argv[5]);
            return 2;
        }
        target.answerAtOnce = how;
    }
    if (!client.connect())
        return 1;
    target.window = client.createWindow(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                                        std::atoi(argv[4]), client.screen()->white_pixel, XCB_EVENT_MASK_EXPOSURE);
    const uint32_t version = 5;
    xcb_change_property(client.connection(), XCB_PROP_MODE_REPLACE, target.window, client.atom("XdndAware"),
                        XCB_ATOM_ATOM, 32, 1, &version);
    target.status = client.atom("XdndStatus");
    target.finished = client.atom("XdndFinished");
    target.actionMove = client.atom("XdndActionMove");
    target.actionCopy = client.atom("XdndActionCopy");
    target.selection = client.atom("XdndSelection");
    target.claimFormat = client.atom("application/kavrio-claim");
    target.claimProperty = client.atom("KAVRIO_CLAIM");
    const xcb_atom_t position = client.atom("XdndPosition");
    const xcb_atom_t drop = client.atom("XdndDrop");
    const xcb_atom_t enter = client.atom("XdndEnter");
    const xcb_atom_t leave = client.atom("XdndLeave");
    XcbTestClient::say("window " + std::to_string(target.window));
    xcb_map_window(client.connection(), target.window);
    xcb_flush(client.connection());

    return client.run(
        [&](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                target.onMessage(reinterpret_cast<const xcb_client_message_event_t*>(event), position, drop,
                                 enter, leave);
        },
        [&](const std::string& line) { return target.onCommand(line); });
}
