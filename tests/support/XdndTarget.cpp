// A window of another program that takes drops by the X drag protocol and
// answers them as a test tells it: at once, later, or never. It stands in
// for a busy or silent program in the tests of drags between programs.
//
//   kavrio_xdnd_target <x> <y> <width> <height> <how>
//
// <how>: "later" holds every drop until a line "answer <answer>" on standard
// input answers the oldest drop held; an answer given at the start
// ("accept-move", "accept-copy" or "refuse") answers each drop at once;
// "none" never answers a drop, and holds none. A target told "later" and
// nothing more never answers. <answer>:
//   accept-move   took the drop as a move
//   accept-copy   took it as a copy
//   refuse        did not take it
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
//   stray <answer>     answers no drop of its own: sends one finish
//                      message with that answer to the last drag's source
//   again              sends the last finish message once more
//   early <answer>     answers the next drop at the next position, before
//                      the drop itself has come, as a hasty program may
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
//   finished <n> <answer>  the n-th drop was answered so
//   positions off|on, rect ... the command was taken
//   stray <answer>         a finish message that answers no drop was sent
//   again <n> <answer>     the n-th drop's answer was sent once more
//   unanswered <n>         the n-th drop was let go without an answer
// and ends when standard input closes or says "quit".
#include "XcbTestClient.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

bool knownAnswer(const std::string& answer)
{
    return answer == "accept-move" || answer == "accept-copy" || answer == "refuse";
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
    // Empty: hold the drops until told; "none": never answer them.
    std::string answerAtOnce;
    bool answerPositions = true;
    // An answer to give at the next position, for the drop still to come.
    std::string early;
    // The drop already answered early, 0 when none.
    int answeredEarly = 0;
    // The drops held: the source's window and the drop's number.
    std::deque<std::pair<xcb_window_t, int>> held;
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
        const xcb_atom_t action = answer == "accept-move" ? actionMove : answer == "accept-copy" ? actionCopy : XCB_NONE;
        send(source, finished, accepted ? 1u : 0u, action, 0);
    }

    void finish(xcb_window_t source, int number, const std::string& answer)
    {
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
                finish(source, answeredEarly, early);
                early.clear();
            }
            if (!answerPositions)
                return;
            // Takes the drop with the action offered, and wants every
            // position (bit 1), so that each motion is answered; or gives
            // its rectangle.
            if (hasRectangle) {
                client.sendMessage(source, status, window, 1u | (sendInside ? 2u : 0u),
                                   uint32_t(rectangle[0]) << 16 | uint32_t(rectangle[1] & 0xffff),
                                   uint32_t(rectangle[2]) << 16 | uint32_t(rectangle[3] & 0xffff),
                                   message->data.data32[4]);
            } else {
                send(source, status, 1u | 2u, 0, message->data.data32[4]);
            }
            const uint32_t at = message->data.data32[2];
            XcbTestClient::say("status " + std::to_string(at >> 16) + " " + std::to_string(at & 0xffff));
        } else if (message->type == drop) {
            const int number = ++drops;
            XcbTestClient::say("drop " + std::to_string(number));
            if (number == answeredEarly || answerAtOnce == "none")
                return;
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
                XcbTestClient::say("unanswered " + std::to_string(held.front().second));
                held.pop_front();
            }
        } else if (line.compare(0, prefix.size(), prefix) == 0) {
            const std::string answer = line.substr(prefix.size());
            if (!knownAnswer(answer)) {
                XcbTestClient::say("unknown answer " + answer);
            } else if (held.empty()) {
                XcbTestClient::say("no drop held");
            } else {
                const auto oldest = held.front();
                held.pop_front();
                finish(oldest.first, oldest.second, answer);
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
        std::fprintf(stderr, "usage: %s <x> <y> <width> <height> <later|none|accept-move|accept-copy|refuse>\n",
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
