// Claims on items dragged into other programs: the ticket a drag carries,
// the answers over a real local socket (a taker in a thread of its own, as
// another program's blocking wait), and every order of up to N events
// (drags starting and ending every way, claims with this drag's ticket,
// another's, a repeated one and none, the taker's last words, local edits,
// moves and deletes, busy items, waits running out) checked against what
// must hold: an item leaves only on a "taken" after "yours", once; a
// "yours" only for a drag released outside as a move, unchanged since, not
// busy, held or dragged; every "no" and every line true.
#include "AnswerWait.h"
#include "MessageCapture.h"
#include "MoveClaim.h"
#include "MoveClaims.h"
#include "WaitLimits.h"

#include <QLocalSocket>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const QByteArray aTicket = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

// --- The ticket as a drag carries it --------------------------------------

struct TicketCase
{
    const char* name;
    QByteArray bytes;
    bool valid;
};

class TicketBytes : public ::testing::TestWithParam<TicketCase>
{
};

TEST_P(TicketBytes, ReadOnlyWhenWellFormed)
{
    const MoveClaim::Ticket read = MoveClaim::readTicket(GetParam().bytes);
    EXPECT_EQ(!read.isNull(), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(MoveClaim::ticketBytes(read), GetParam().bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TicketBytes,
    ::testing::Values(TicketCase{"plain", aTicket + "\n/tmp/kavrio-claims-1\n", true},
                      TicketCase{"noServer", aTicket + "\n\n", false},
                      TicketCase{"shortId", aTicket.left(31) + "\n/tmp/s\n", false},
                      TicketCase{"upperHex", aTicket.toUpper() + "\n/tmp/s\n", false},
                      TicketCase{"noEnd", aTicket + "\n/tmp/s", false},
                      TicketCase{"twoServers", aTicket + "\n/tmp/s\n/tmp/t\n", false},
                      TicketCase{"nul", aTicket + "\n/tmp/" + QByteArray(1, '\0') + "s\n", false},
                      TicketCase{"hugeServer", aTicket + "\n" + QByteArray(5000, 'x') + "\n", false},
                      TicketCase{"empty", QByteArray(), false}),
    [](const ::testing::TestParamInfo<TicketCase>& info) { return info.param.name; });

// Garbled tickets and claim lines, seeded: nothing breaks, no stranger's
// words get an item, and every connection is answered at most once.
TEST(MoveClaimsGarbled, SeededBytesAreRefused)
{
    std::mt19937 random(20261216);
    auto bytes = [&random](int most) {
        QByteArray text(static_cast<int>(random() % static_cast<unsigned>(most)), '\0');
        for (char& c : text)
            c = static_cast<char>(random() % 4 == 0 ? "claim 0af\n"[random() % 10] : random() % 256);
        return text;
    };
    int removed = 0;
    MoveClaims::Items items;
    items.name = [](const QObject*) { return QString(); };
    items.busy = [](const QObject*) { return QString(); };
    items.state = [](const QObject*) { return QByteArray(); };
    items.within = [](const QObject* outer, const QObject* inner) { return outer == inner; };
    items.remove = [&removed](QObject*) { ++removed; };
    MoveClaims claims(items);
    QObject label;
    const QByteArray id = claims.open(&label);
    MoveClaims::DragEnd end;
    end.released = true;
    end.askedForMove = true;
    claims.dragEnded(id, end);
    for (quint64 round = 1; round <= 20000; ++round) {
        const QByteArray garbled = bytes(80);
        const MoveClaim::Ticket ticket = MoveClaim::readTicket(garbled);
        ASSERT_TRUE(ticket.isNull() || MoveClaim::ticketBytes(ticket) == garbled);
        int answers = 0;
        claims.connectionOpened(round, [&answers](const QByteArray&) { ++answers; });
        claims.lineCame(round, garbled);
        claims.lineCame(round, bytes(10));
        claims.connectionEnded(round);
        ASSERT_LE(answers, 1);
    }
    EXPECT_EQ(removed, 0);
}

// --- Over a real socket -----------------------------------------------------

// Items of the tests: plain objects, busy and changed as told.
struct TestItems
{
    std::map<const QObject*, QString> busy;
    std::map<const QObject*, int> version;
    std::vector<const QObject*> removed;

    MoveClaims::Items hooks()
    {
        MoveClaims::Items items;
        items.name = [](const QObject* item) { return QStringLiteral("Label '%1'").arg(item->objectName()); };
        items.busy = [this](const QObject* item) {
            const auto found = busy.find(item);
            return found == busy.end() ? QString() : found->second;
        };
        items.state = [this](const QObject* item) { return QByteArray::number(version[item]); };
        items.within = [](const QObject* outer, const QObject* inner) {
            for (const QObject* up = inner; up; up = up->parent()) {
                if (up == outer)
                    return true;
            }
            return false;
        };
        items.remove = [this](QObject* item) {
            removed.push_back(item);
            delete item;
        };
        return items;
    }
};

// Runs a claim in a thread of its own, as another program would, while this
// thread's event loop answers it.
struct Taker
{
    MoveClaim::Answer answer = MoveClaim::Answer::unreachable;
    QString why;
    std::atomic<bool> done{false};
    std::thread thread;

    Taker(const MoveClaim::Ticket& ticket, bool take)
        : thread([this, ticket, take] {
            MoveClaim claim(ticket);
            answer = claim.ask();
            why = claim.why();
            if (answer == MoveClaim::Answer::yours)
                claim.confirm(take);
            done = true;
        })
    {
    }
    ~Taker()
    {
        if (thread.joinable())
            thread.join();
    }
    bool finish()
    {
        const bool ended = waitUntil([this] { return done.load(); });
        if (ended)
            thread.join();
        return ended;
    }
};

MoveClaims::DragEnd outsideMove(Qt::DropAction qtAction = Qt::MoveAction)
{
    MoveClaims::DragEnd end;
    end.released = true;
    end.askedForMove = true;
    end.qtAction = qtAction;
    return end;
}

class ClaimSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(claims.listen());
        label = new QObject;
        label->setObjectName(QStringLiteral("Setpoint"));
    }
    void TearDown() override
    {
        MoveClaim::setWaitMilliseconds(MoveClaim::defaultWaitMs);
        delete label.data();
    }
    MoveClaim::Ticket ticketFor(const QByteArray& id) const { return {id, claims.serverName()}; }

    TestItems items;
    MoveClaims claims{items.hooks()};
    QPointer<QObject> label;
};

// "yours", then "taken": the item leaves, once; the ticket's next claim is
// told why not.
TEST_F(ClaimSocket, TakenClaimRemovesTheItemOnce)
{
    const QByteArray id = claims.open(label);
    claims.dragEnded(id, outsideMove());
    {
        Taker taker(ticketFor(id), true);
        ASSERT_TRUE(taker.finish());
        EXPECT_EQ(taker.answer, MoveClaim::Answer::yours);
    }
    ASSERT_TRUE(waitUntil([this] { return !label; }));
    Taker again(ticketFor(id), true);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.answer, MoveClaim::Answer::no);
    EXPECT_EQ(again.why, QStringLiteral("it was claimed already"));
    EXPECT_EQ(items.removed.size(), 1u);
}

// A taker that could not add the item withdraws: it stays here.
TEST_F(ClaimSocket, WithdrawnClaimKeepsTheItem)
{
    const QByteArray id = claims.open(label);
    claims.dragEnded(id, outsideMove());
    Taker taker(ticketFor(id), false);
    ASSERT_TRUE(taker.finish());
    EXPECT_EQ(taker.answer, MoveClaim::Answer::yours);
    // The withdrawal is this side's next event: answered, the ticket is open
    // again.
    ASSERT_TRUE(waitUntil([this] { return !claims.beingTaken(label); }));
    EXPECT_TRUE(label);
    EXPECT_TRUE(items.removed.empty());
}

// A claim that comes while its drag still runs is answered at the drag's
// end; the taker gives up first here, so its "withdraw" keeps the item
// whatever the late answer says.
TEST_F(ClaimSocket, ClaimNotAnsweredInTimeLeavesACopy)
{
    MoveClaim::setWaitMilliseconds(200);
    const QByteArray id = claims.open(label);
    Taker taker(ticketFor(id), true);
    ASSERT_TRUE(taker.finish());
    EXPECT_EQ(taker.answer, MoveClaim::Answer::silent);
    const MoveClaim line(ticketFor(id));
    EXPECT_EQ(line.copyLine(QStringLiteral("Label 'Setpoint'"), taker.answer),
              QStringLiteral("Label 'Setpoint' was added as a copy: the program it came from did not answer its "
                             "claim in time"));
    claims.dragEnded(id, outsideMove());
    ASSERT_TRUE(runTimerTurns(1, 20));
    EXPECT_TRUE(label);
    EXPECT_FALSE(claims.beingTaken(label));
}

// A ticket naming no server here, and words that are no claim.
TEST_F(ClaimSocket, UnreachableServerAndGarbledWords)
{
    Taker nobody({aTicket, QStringLiteral("/nonexistent/kavrio-claims")}, true);
    ASSERT_TRUE(nobody.finish());
    EXPECT_EQ(nobody.answer, MoveClaim::Answer::unreachable);

    Taker unknown(ticketFor(aTicket), true);
    ASSERT_TRUE(unknown.finish());
    EXPECT_EQ(unknown.answer, MoveClaim::Answer::no);
    EXPECT_EQ(unknown.why, QStringLiteral("no drag of this program has that ticket"));

    // A line longer than any claim ends the connection.
    QLocalSocket raw;
    raw.connectToServer(claims.serverName());
    ASSERT_TRUE(raw.waitForConnected(waitLimitMs));
    raw.write(QByteArray(4 * MoveClaims::maximumLine, 'x'));
    ASSERT_TRUE(waitUntil([&raw] { return raw.state() == QLocalSocket::UnconnectedState; }));
}

// The other program's reason comes back as one short printable line.
TEST_F(ClaimSocket, ReasonIsQuotedShortAndPrintable)
{
    items.busy[label] = QStringLiteral("Label 'Setpoint' was not moved: it\tis logging") + QString(2000, QLatin1Char('x'));
    const QByteArray id = claims.open(label);
    claims.dragEnded(id, outsideMove());
    Taker taker(ticketFor(id), true);
    ASSERT_TRUE(taker.finish());
    EXPECT_EQ(taker.answer, MoveClaim::Answer::no);
    EXPECT_TRUE(taker.why.startsWith(QStringLiteral("Label 'Setpoint' was not moved: it is logging")));
    EXPECT_LE(taker.why.size(), 301);
    EXPECT_TRUE(label);
}

// A move Qt reported that nobody claimed says once that the other program
// may hold a copy; a claimed one, a copy or a cancelled drag say nothing.
TEST_F(ClaimSocket, UnclaimedMoveSaysOnceThatTheOtherProgramMayHoldACopy)
{
    MessageCapture messages;
    const QByteArray reported = claims.open(label);
    claims.dragEnded(reported, outsideMove(Qt::MoveAction));
    const QByteArray refused = claims.open(label);
    claims.dragEnded(refused, outsideMove(Qt::IgnoreAction));
    claims.expire(reported);
    claims.expire(reported);
    claims.expire(refused);
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList{QStringLiteral("Label 'Setpoint' stays in this window: the program it was dropped on took "
                                         "it as a move without claiming it, and may hold a copy")});
    EXPECT_TRUE(label);
}

// --- Every order of up to N events -----------------------------------------

// One run of events over a fresh MoveClaims and a world of three items: a
// group G holding a label L, and a label M. The world keeps the truth of
// what happened to check every answer against.
class ClaimWorld
{
public:
    enum class Ending
    {
        outsideQtMove,
        outsideQtIgnore,
        outsideCopy,
        here,
        cancelled
    };

    ClaimWorld()
        : claims(hooks())
    {
        for (int index = 0; index < 3; ++index)
            makeItem(index);
    }
    ~ClaimWorld()
    {
        for (int index = 0; index < 3; ++index) {
            if (index != 1)
                delete objects[index].data();
        }
    }

    // The events; each answers false when it does not apply now.
    bool startDrag(int item)
    {
        if (running >= 0 || !objects[item] || tickets.size() >= 2)
            return false;
        if (dryRun)
            return true;
        Ticket ticket;
        ticket.item = item;
        ticket.object = objects[item];
        ticket.versionAtStart = versions[item];
        ticket.id = claims.open(objects[item]);
        tickets.push_back(ticket);
        running = static_cast<int>(tickets.size()) - 1;
        return true;
    }
    bool endDrag(Ending ending)
    {
        if (running < 0)
            return false;
        // A move of a held item is refused in its own window: no drop there.
        if (ending == Ending::here && heldItem(tickets[running].item))
            return false;
        if (dryRun)
            return true;
        Ticket& ticket = tickets[running];
        ticket.ending = ending;
        ticket.ended = true;
        MoveClaims::DragEnd end;
        end.droppedHere = ending == Ending::here;
        end.released = ending != Ending::cancelled;
        end.askedForMove = ending != Ending::outsideCopy;
        end.qtAction = ending == Ending::outsideQtMove || ending == Ending::here ? Qt::MoveAction : Qt::IgnoreAction;
        const int index = running;
        running = -1;
        claims.dragEnded(ticket.id, end);
        // A move dropped in this window makes the item anew where it went.
        if (ending == Ending::here && tickets[index].object)
            moveLocally(tickets[index].item);
        return true;
    }
    // which: 0, 1 a drag's ticket; 2 a ticket no drag has; 3 no claim.
    bool claim(int which)
    {
        if (connections.size() >= 2 || (which < 2 && which >= static_cast<int>(tickets.size())))
            return false;
        if (dryRun)
            return true;
        const quint64 id = static_cast<quint64>(connections.size()) + 1;
        Connection connection;
        connection.ticket = which;
        connections.push_back(connection);
        claims.connectionOpened(id, [this, id](const QByteArray& line) { heard(id, line); });
        if (which == 3)
            claims.lineCame(id, QByteArrayLiteral("give me"));
        else
            claims.lineCame(id, "claim " + (which < 2 ? tickets[which].id : aTicket));
        return true;
    }
    // word: 0 taken, 1 withdraw, 2 the taker ends.
    bool takerSays(int connection, int word)
    {
        if (connection >= static_cast<int>(connections.size()) || connections[connection].ended)
            return false;
        Connection& taker = connections[connection];
        const quint64 id = static_cast<quint64>(connection) + 1;
        if (dryRun)
            return word == 2 || taker.holding;
        if (word == 2) {
            taker.ended = true;
            claims.connectionEnded(id);
            taker.holding = false;
            return true;
        }
        if (!taker.holding)
            return false;
        taker.holding = false;
        taker.ended = true;
        if (word == 0) {
            const int item = tickets[taker.ticket].item;
            const QObject* before = objects[item];
            claims.lineCame(id, "taken");
            // The item leaves, and only it.
            check(!objects[item] && before, "taken did not remove the item");
            tickets[taker.ticket].taken = true;
            ++taken;
        } else {
            claims.lineCame(id, "withdraw");
            check(objects[tickets[taker.ticket].item] != nullptr, "a withdrawn claim removed the item");
        }
        claims.connectionEnded(id);
        return true;
    }
    bool editItem(int item)
    {
        if (!objects[item])
            return false;
        if (dryRun)
            return true;
        ++versions[item];
        // A change within the group changes the group.
        if (item == 1 && objects[0])
            ++versions[0];
        return true;
    }
    bool toggleBusy(int item)
    {
        if (!objects[item])
            return false;
        if (dryRun)
            return true;
        busy[item] = !busy[item];
        return true;
    }
    // Refused here while the item is held for a taker, as the program
    // refuses it.
    bool moveInWindow(int item)
    {
        if (!objects[item] || running >= 0 || heldItem(item))
            return false;
        if (dryRun)
            return true;
        moveLocally(item);
        return true;
    }
    bool expire(int which)
    {
        if (which >= static_cast<int>(tickets.size()) || !tickets[which].ended || tickets[which].expired)
            return false;
        if (dryRun)
            return true;
        tickets[which].expired = true;
        const int linesBefore = messages.texts(QtWarningMsg).size();
        const bool claimedAlready = tickets[which].answeredClaims > 0;
        claims.expire(tickets[which].id);
        const bool said = messages.texts(QtWarningMsg).size() > linesBefore;
        const Ticket& ticket = tickets[which];
        // A taken item is gone: its ticket's object is null then.
        const bool open = ticket.ending == Ending::outsideQtMove && !claimedAlready && ticket.object
            && !ticket.heldNow;
        check(said == open, said ? "a copy line where it was not true" : "no copy line for an unclaimed move");
        return true;
    }

    std::string failure;
    // Only tells whether an event applies, doing nothing.
    bool dryRun = false;

private:
    // Whether the item, one above or one within it is held for a taker.
    bool heldItem(int item) const
    {
        for (const Connection& taker : connections) {
            if (taker.holding && tickets[taker.ticket].object && related(tickets[taker.ticket].item, item))
                return true;
        }
        return false;
    }

    struct Ticket
    {
        int item = 0;
        QPointer<QObject> object;
        int versionAtStart = 0;
        QByteArray id;
        bool ended = false;
        Ending ending = Ending::cancelled;
        bool expired = false;
        int answeredClaims = 0;
        bool heldNow = false;
        // A taker said "taken" for it.
        bool taken = false;
    };
    struct Connection
    {
        int ticket = 0;
        bool answered = false;
        bool holding = false;
        bool ended = false;
    };

    MoveClaims::Items hooks()
    {
        MoveClaims::Items items;
        items.name = [](const QObject* item) { return item->objectName(); };
        items.busy = [this](const QObject* item) {
            for (int index = 0; index < 3; ++index) {
                if (objects[index] && (objects[index] == item || within(item, objects[index])) && busy[index])
                    return QStringLiteral("busy");
            }
            return QString();
        };
        items.state = [this](const QObject* item) {
            for (int index = 0; index < 3; ++index) {
                if (objects[index] == item)
                    return QByteArray::number(versions[index]);
            }
            return QByteArray();
        };
        items.within = [](const QObject* outer, const QObject* inner) { return within(outer, inner); };
        items.remove = [this](QObject* item) {
            ++removals;
            delete item;
        };
        return items;
    }
    static bool within(const QObject* outer, const QObject* inner)
    {
        for (const QObject* up = inner; up; up = up->parent()) {
            if (up == outer)
                return true;
        }
        return false;
    }
    void makeItem(int index)
    {
        auto* object = new QObject(index == 1 ? objects[0].data() : nullptr);
        object->setObjectName(QStringLiteral("item%1").arg(index));
        objects[index] = object;
    }
    // Made anew from its text: the group with its label.
    void moveLocally(int item)
    {
        delete objects[item].data();
        makeItem(item);
        if (item == 0)
            makeItem(1);
        if (item == 1 && objects[0])
            ++versions[0];
    }
    bool related(int a, int b) const { return a == b || (a == 0 && b == 1) || (a == 1 && b == 0); }

    void heard(quint64 id, const QByteArray& line)
    {
        Connection& connection = connections[static_cast<int>(id) - 1];
        check(!connection.answered, "a claim was answered twice");
        connection.answered = true;
        if (connection.ticket == 3) {
            check(line == "no that is not a claim", "garbled words got " + line.toStdString());
            return;
        }
        if (connection.ticket == 2) {
            check(line == "no no drag of this program has that ticket", "a stranger's ticket got " + line.toStdString());
            return;
        }
        Ticket& ticket = tickets[connection.ticket];
        ++ticket.answeredClaims;
        check(ticket.ended, "a claim was answered while its drag ran");
        const int item = ticket.item;
        bool heldByOther = false;
        bool draggedNow = running >= 0 && related(tickets[running].item, item) && objects[tickets[running].item];
        for (const Connection& other : connections) {
            if (&other != &connection && other.holding
                && (other.ticket == connection.ticket
                    || (tickets[other.ticket].object && related(tickets[other.ticket].item, item))))
                heldByOther = true;
        }
        const bool alive = ticket.object != nullptr;
        const bool mayGo = ticket.ending == Ending::outsideQtMove || ticket.ending == Ending::outsideQtIgnore;
        const bool unchanged = alive && versions[item] == ticket.versionAtStart;
        bool busyNow = false;
        for (int index = 0; index < 3; ++index)
            busyNow = busyNow || (objects[index] && busy[index] && related(index, item) && (index == item || index == 1));
        if (line == "yours") {
            check(mayGo && !ticket.expired && alive && unchanged && !busyNow && !heldByOther && !draggedNow,
                  "\"yours\" where it was not true");
            connection.holding = true;
            ticket.heldNow = true;
            return;
        }
        const QByteArray why = line.mid(3);
        bool trueReason = false;
        if (why == "it was dropped in its own window")
            trueReason = ticket.ending == Ending::here;
        else if (why == "the drag was cancelled")
            trueReason = ticket.ending == Ending::cancelled;
        else if (why == "it was dragged as a copy")
            trueReason = ticket.ending == Ending::outsideCopy;
        else if (why == "another program is taking it")
            trueReason = heldByOther;
        else if (why == "it was moved, replaced or deleted there since the drag")
            trueReason = !alive;
        else if (why == "it is being dragged there")
            trueReason = draggedNow;
        else if (why == "busy")
            trueReason = busyNow;
        else if (why == "it changed there since the drag")
            trueReason = !unchanged;
        else if (why == "it was claimed already")
            trueReason = ticket.taken;
        else if (why == "it was not claimed in time")
            trueReason = ticket.expired;
        check(trueReason, "untrue \"" + line.toStdString() + "\"");
        // Nothing kept it that should not have: a claim that could go got it.
        check(!(mayGo && !ticket.expired && alive && unchanged && !busyNow && !heldByOther && !draggedNow),
              "\"" + line.toStdString() + "\" where the claim should have got the item");
    }

    void check(bool holds, const std::string& what)
    {
        if (!holds && failure.empty())
            failure = what;
    }

    // Before claims: its hooks read the members above.
    QPointer<QObject> objects[3];
    int versions[3] = {0, 0, 0};
    bool busy[3] = {false, false, false};
    int taken = 0;
    int removals = 0;
    std::vector<Ticket> tickets;
    std::vector<Connection> connections;
    int running = -1;
    MessageCapture messages;

public:
    MoveClaims claims;

    int removed() const { return removals; }
    int takenTotal() const { return taken; }
};

struct Event
{
    int kind;
    int argument;
};

std::vector<Event> alphabet()
{
    std::vector<Event> events;
    for (int item = 0; item < 3; ++item)
        events.push_back({0, item});
    for (int ending = 0; ending < 5; ++ending)
        events.push_back({1, ending});
    for (int which = 0; which < 4; ++which)
        events.push_back({2, which});
    for (int connection = 0; connection < 2; ++connection) {
        for (int word = 0; word < 3; ++word)
            events.push_back({3, connection * 3 + word});
    }
    for (int item = 0; item < 2; ++item) {
        events.push_back({4, item});
        events.push_back({5, item});
        events.push_back({6, item});
    }
    for (int which = 0; which < 2; ++which)
        events.push_back({7, which});
    // A whole drag out as a move, so that two tickets fit in fewer events.
    for (int item = 0; item < 3; ++item)
        events.push_back({8, item});
    return events;
}

bool apply(ClaimWorld& world, const Event& event)
{
    bool applied = false;
    switch (event.kind) {
    case 0:
        applied = world.startDrag(event.argument);
        break;
    case 1:
        applied = world.endDrag(static_cast<ClaimWorld::Ending>(event.argument));
        break;
    case 2:
        applied = world.claim(event.argument);
        break;
    case 3:
        applied = world.takerSays(event.argument / 3, event.argument % 3);
        break;
    case 4:
        applied = world.editItem(event.argument);
        break;
    case 5:
        applied = world.toggleBusy(event.argument);
        break;
    case 6:
        applied = world.moveInWindow(event.argument);
        break;
    case 7:
        applied = world.expire(event.argument);
        break;
    case 8:
        applied = world.startDrag(event.argument)
            && (world.dryRun || world.endDrag(ClaimWorld::Ending::outsideQtMove));
        break;
    }
    return applied;
}

std::string describe(const std::vector<Event>& events)
{
    static const char* names[] = {"start", "end", "claim", "taker", "edit", "busy", "move", "expire", "dragOut"};
    std::string text;
    for (const Event& event : events)
        text += std::string(names[event.kind]) + "(" + std::to_string(event.argument) + ") ";
    return text;
}

// Depth from KAVRIO_CLAIM_ORDER_DEPTH, 5 by default.
int orderDepth()
{
    const int depth = qEnvironmentVariableIntValue("KAVRIO_CLAIM_ORDER_DEPTH");
    return depth > 0 ? depth : 5;
}

TEST(MoveClaimsEveryOrder, ItemsLeaveOnlyWhenTakenAndEveryAnswerIsTrue)
{
    AnswerWait::setMilliseconds(3600000);
    const std::vector<Event> events = alphabet();
    const int depth = orderDepth();
    long runs = 0;
    std::vector<Event> prefix;
    std::string failure;
    // Each order is replayed from a fresh world, once for every event that
    // applies after its prefix.
    std::function<void()> extend = [&] {
        if (!failure.empty() || static_cast<int>(prefix.size()) == depth)
            return;
        std::vector<Event> applicable;
        {
            ClaimWorld world;
            for (const Event& step : prefix)
                apply(world, step);
            world.dryRun = true;
            for (const Event& event : events) {
                if (apply(world, event))
                    applicable.push_back(event);
            }
        }
        for (const Event& event : applicable) {
            prefix.push_back(event);
            ClaimWorld world;
            for (const Event& step : prefix)
                apply(world, step);
            ++runs;
            if (!world.failure.empty())
                failure = world.failure + " after " + describe(prefix);
            else if (world.removed() != world.takenTotal())
                failure = "removed without \"taken\" after " + describe(prefix);
            else
                extend();
            prefix.pop_back();
            if (!failure.empty())
                return;
        }
    };
    extend();
    AnswerWait::setMilliseconds(AnswerWait::defaultMs);
    EXPECT_EQ(failure, "");
    std::printf("every order up to %d events: %ld orders\n", depth, runs);
}

} // namespace
