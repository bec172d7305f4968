// The model of the program's drops into other programs' windows, driven
// event by event without a window system: each row is an order of events
// as the platform room hands them over, and what must come of it (the items
// that leave, the lines said); then every order of a few events of a world
// whose other programs know which drop each of their answers is for. The
// real protocol, with stand-in programs on an X display, is in
// tst_app_twowindows.
#include "XdndAnswers.h"

#include "AnswerWait.h"
#include "MessageCapture.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// One row: the events, one a string, then the items that must have left
// and the lines that must have been said, in order, each as "<item>: <a
// part of the line>".
//   drag | release | end                the drag of exec(): starts (after
//                                       its press), its button is
//                                       released, it has ended
//   drop <window> <item>|copy [overdue] its drop went to that window, a
//                                       move of the item or a copy; its
//                                       wait runs out at the next "wait"
//   somewhere <item> <window>...        its drop went to a window that can
//                                       not be named, one of those
//   answer <window> move|copy|refuse    the window's finish message
//   gone <window>                       the window's end
//   press                               a press of the button
//   status <window> yes|no              the window's status to a drag,
//                                       taking its drop or not
//   over <window>|unknown|nothing       a release with no drag of exec():
//                                       over that window, over one that
//                                       can not be named, over none
//   foreign <window>                    a text widget's drag talked to the
//                                       window, which took it, and was
//                                       released there
//   local <item> <new>                  the item moved inside its window,
//                                       the widget <new> stands for it now
//   delete <item>                       the item is gone from the window
//   busy <item>                         the item is busy from now on
//   wait                                the waits set to run out do
//   pending <item> | idle <item>        whether its move waits (checked)
//   leaving <item> | staying <item>     whether a sure answer may still
//                                       take it (checked)
struct Row
{
    const char* name;
    QStringList events;
    QStringList left;
    QStringList lines;
};

// Names the row in gtest's output.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

const QString wentAway = QStringLiteral("went away before it answered");
const QString notSaid = QStringLiteral("has not said within");
const QString afterAll = QStringLiteral("after all");
const QString moreThanOne = QStringLiteral("more than one drop of this program to answer");
const QString otherDrag = QStringLiteral("another drag of this program went to the same window");
const QString cannotTell = QStringLiteral("can not tell which window took the drop");
const QString holdsCopy = QStringLiteral("the other program now holds a copy");
const QString waitsRefused = QStringLiteral("was not moved: its move into another program waits");
const QString takenAlready = QStringLiteral("was not moved again: another program has taken it as a move");

// A wait that never runs out by itself: the events say when one does.
constexpr int longWait = 600000;

class Driver
{
public:
    Driver()
    {
        AnswerWait::setMilliseconds(longWait);
        answers.runWaitsByHand();
    }
    ~Driver() { AnswerWait::setMilliseconds(AnswerWait::defaultMs); }

    // Runs the events; a failed check names the event.
    void run(const QStringList& events)
    {
        for (const QString& event : events) {
            SCOPED_TRACE(event.toStdString());
            step(event.split(QLatin1Char(' ')));
            // The model acts on a sure "move" from the event loop.
            QCoreApplication::sendPostedEvents();
        }
    }

    QStringList left;

private:
    QObject* item(const QString& name)
    {
        std::unique_ptr<QObject>& made = items[name];
        if (!made) {
            made = std::make_unique<QObject>();
            made->setObjectName(name);
        }
        return made.get();
    }

    XdndAnswers::Move move(const QString& name)
    {
        XdndAnswers::Move away;
        away.context = item(name);
        away.name = name;
        away.moved = [this](QObject* context) { left << context->objectName(); };
        away.refusal = [this](QObject* context) {
            return busy.contains(context->objectName()) ? context->objectName() + QStringLiteral(" was not moved: it is busy")
                                                        : QString();
        };
        away.waiting = [this](QObject* context) {
            return answers.mayStillLeave(context) ? context->objectName() + QStringLiteral(" was not moved: its move "
                                                                                           "into another program "
                                                                                           "waits for that program's "
                                                                                           "answer")
                                                  : QString();
        };
        return away;
    }

    void step(const QStringList& words)
    {
        const QString& what = words.at(0);
        const auto window = [&] { return XdndAnswers::Window(words.at(1).toUInt()); };
        if (what == QLatin1String("drag")) {
            answers.pressed();
            answers.dragStarts();
        } else if (what == QLatin1String("release")) {
            answers.dragReleased();
        } else if (what == QLatin1String("end")) {
            answers.dragEnded();
        } else if (what == QLatin1String("drop")) {
            quint64 serial = 0;
            if (words.at(2) == QLatin1String("copy")) {
                serial = answers.dropped(window(), nullptr);
            } else {
                const XdndAnswers::Move away = move(words.at(2));
                serial = answers.dropped(window(), &away);
            }
            if (words.value(3) == QLatin1String("overdue"))
                due.push_back(serial);
        } else if (what == QLatin1String("somewhere")) {
            const XdndAnswers::Move away = move(words.at(1));
            std::vector<XdndAnswers::Window> windows;
            for (int index = 2; index < words.size(); ++index)
                windows.push_back(words.at(index).toUInt());
            answers.droppedSomewhere(windows, &away);
        } else if (what == QLatin1String("answer")) {
            answers.answered(window(), words.at(2) == QLatin1String("move"));
        } else if (what == QLatin1String("gone")) {
            answers.windowGone(window());
        } else if (what == QLatin1String("press")) {
            answers.pressed();
        } else if (what == QLatin1String("status")) {
            answers.statusFrom(window(), words.at(2) == QLatin1String("yes"));
        } else if (what == QLatin1String("over")) {
            if (words.at(1) == QLatin1String("unknown"))
                answers.foreignDragReleased(XdndAnswers::ReleasedOver::unknown);
            else if (words.at(1) == QLatin1String("nothing"))
                answers.foreignDragReleased(XdndAnswers::ReleasedOver::nothing);
            else
                answers.foreignDragReleased(XdndAnswers::ReleasedOver::window, window());
        } else if (what == QLatin1String("foreign")) {
            answers.pressed();
            answers.statusFrom(window(), true);
            answers.foreignDragReleased(XdndAnswers::ReleasedOver::window, window());
        } else if (what == QLatin1String("local")) {
            answers.itemMovedInWindow(item(words.at(1)), item(words.at(2)));
        } else if (what == QLatin1String("delete")) {
            items.erase(words.at(1));
        } else if (what == QLatin1String("busy")) {
            busy << words.at(1);
        } else if (what == QLatin1String("wait")) {
            for (const quint64 serial : due)
                answers.waitRanOut(serial);
            due.clear();
        } else if (what == QLatin1String("pending")) {
            EXPECT_TRUE(answers.isPending(item(words.at(1))));
        } else if (what == QLatin1String("idle")) {
            EXPECT_FALSE(answers.isPending(item(words.at(1))));
        } else if (what == QLatin1String("leaving")) {
            EXPECT_TRUE(answers.mayStillLeave(item(words.at(1))));
        } else if (what == QLatin1String("staying")) {
            EXPECT_FALSE(answers.mayStillLeave(item(words.at(1))));
        } else {
            ADD_FAILURE() << "unknown event";
        }
    }

    XdndAnswers answers;
    std::map<QString, std::unique_ptr<QObject>> items;
    QStringList busy;
    std::vector<quint64> due;
};

// Whether the lines said are the ones expected, in order.
void expectLines(const QStringList& said, const QStringList& expected)
{
    ASSERT_EQ(said.size(), expected.size()) << said.join('\n').toStdString();
    for (int index = 0; index < said.size(); ++index) {
        const QString name = expected.at(index).section(QStringLiteral(": "), 0, 0);
        const QString part = expected.at(index).section(QStringLiteral(": "), 1);
        EXPECT_TRUE(said.at(index).startsWith(name + QLatin1Char(' ')) && said.at(index).contains(part))
            << said.at(index).toStdString() << "\nexpected " << expected.at(index).toStdString();
    }
}

const Row rows[] = {
    // One drop, one answer: sure.
    {"move taken", {"drag", "release", "drop 1 A", "end", "pending A", "answer 1 move", "idle A"}, {"A"}, {}},
    {"move refused", {"drag", "release", "drop 1 A", "end", "answer 1 refuse", "idle A"}, {}, {}},
    {"move taken as a copy", {"drag", "release", "drop 1 A", "end", "answer 1 copy"}, {}, {}},
    {"a copy's answer is its own", {"drop 1 copy", "answer 1 move", "drop 1 A", "answer 1 refuse"}, {}, {}},
    {"answers of two windows", {"drop 1 A", "drop 2 B", "answer 2 move", "answer 1 refuse"}, {"B"}, {}},
    {"an answer from a window with no drop", {"answer 1 move", "drop 1 A", "answer 1 refuse"}, {}, {}},
    {"busy at the answer", {"drop 1 A", "busy A", "answer 1 move"}, {}, {"A: " + holdsCopy}},
    // Answers held while the drag ran: what came before the release is for
    // older drops or none, what came after it may be this drop's.
    {"a stray answer before the release is for no drop",
     {"drag", "answer 1 move", "release", "drop 1 B", "end", "pending B", "answer 1 refuse"},
     {},
     {}},
    {"an older drop's answer before the release is its own",
     {"drop 1 A", "drag", "answer 1 move", "release", "drop 1 B", "end", "answer 1 refuse"},
     {"A"},
     {}},
    {"answer after the release", {"drag", "release", "answer 1 move", "drop 1 B", "end"}, {"B"}, {}},
    {"an answer held while its drop's wait ran out",
     {"drop 1 A overdue", "drag", "answer 1 move", "wait", "release", "drop 2 B", "end"},
     {"A"},
     {}},
    // Two drops waiting at one window: no answer tells which it is for.
    {"answers in the order of the drops",
     {"drop 1 A", "drop 1 B", "answer 1 move", "answer 1 refuse"},
     {},
     {"A: " + moreThanOne, "B: " + moreThanOne}},
    {"an older drop's answer after the release",
     {"drop 1 A", "drag", "release", "answer 1 move", "drop 1 B", "end", "answer 1 refuse"},
     {},
     {"A: " + moreThanOne, "B: " + moreThanOne}},
    {"a group answered with no move keeps all, quietly",
     {"drop 1 A", "drop 1 B", "answer 1 refuse", "answer 1 copy", "idle A", "idle B"},
     {},
     {}},
    {"a window whose group is answered is sure again",
     {"drop 1 A", "drop 1 B", "answer 1 refuse", "answer 1 refuse", "drop 1 C", "answer 1 move"},
     {"C"},
     {}},
    {"an overdue drop ahead of another says one line",
     {"drop 1 A overdue", "wait", "drop 1 B", "answer 1 move", "answer 1 move"},
     {},
     {"A: " + notSaid, "B: " + moreThanOne}},
    {"a group partly answered says nothing of a wait it can not know",
     {"drop 1 A overdue", "drop 1 B overdue", "answer 1 refuse", "wait", "gone 1"},
     {},
     {}},
    // The wait.
    {"late answer still counts",
     {"drop 1 A overdue", "wait", "idle A", "leaving A", "answer 1 move", "staying A"},
     {"A"},
     {"A: " + notSaid, "A: " + afterAll}},
    {"late answer after a move inside the window",
     {"drop 1 A overdue", "wait", "local A A2", "answer 1 move"},
     {"A2"},
     {"A: " + notSaid, "A: " + afterAll}},
    {"a waiting move follows its item", {"drop 1 A", "local A A2", "pending A2", "answer 1 move"}, {"A2"}, {}},
    {"past its wait a move that may still leave refuses a second one",
     {"drop 1 A overdue", "wait", "drop 2 A", "answer 2 move", "answer 1 move"},
     {"A"},
     {"A: " + notSaid, "A: " + waitsRefused, "A: " + afterAll}},
    {"an item just taken is not moved again",
     {"drop 1 A", "drag", "answer 1 move", "release", "drop 2 A", "end", "answer 2 move"},
     {"A"},
     {"A: " + takenAlready}},
    {"a late move that finds its item gone",
     {"drop 1 A overdue", "wait", "delete A", "answer 1 move"},
     {},
     {"A: " + notSaid, "A: " + holdsCopy}},
    // Windows that end, and ids that come back.
    {"window gone", {"drop 1 A", "gone 1", "answer 1 move", "idle A"}, {}, {"A: " + wentAway}},
    {"window gone and back with its id while a drag to it runs",
     {"drop 1 A", "drag", "gone 1", "release", "drop 1 B", "end", "answer 1 move"},
     {"B"},
     {"A: " + wentAway}},
    {"window gone and back, no drop there before",
     {"drag", "gone 1", "release", "drop 1 B", "end", "pending B", "answer 1 move"},
     {"B"},
     {}},
    {"window gone after the release", {"drag", "release", "gone 1", "drop 1 B", "end", "answer 1 move"}, {}, {"B: " + wentAway}},
    {"an old window's answer held past its end",
     {"drop 1 A", "drag", "answer 1 refuse", "gone 1", "release", "drop 1 B", "end", "answer 1 move"},
     {"B"},
     {}},
    // Drags that do not run through exec().
    {"a text drag before the move",
     {"foreign 1", "drop 1 A", "idle A", "answer 1 move", "answer 1 refuse"},
     {},
     {"A: " + otherDrag}},
    {"a text drag while the move waits", {"drop 1 A", "foreign 1", "staying A", "answer 1 move"}, {}, {"A: " + otherDrag}},
    {"a text drag's answer refused keeps a move unsure",
     {"foreign 1", "drop 1 A", "answer 1 refuse", "answer 1 move"},
     {},
     {"A: " + otherDrag}},
    {"after a text drag an answered move is not waiting",
     {"foreign 1", "drop 1 A overdue", "answer 1 refuse", "idle A", "wait"},
     {},
     {}},
    {"a text drag to another window", {"foreign 2", "drop 1 A", "answer 1 move"}, {"A"}, {}},
    {"a window that ended is no longer unsure", {"foreign 1", "gone 1", "drop 1 A", "answer 1 move"}, {"A"}, {}},
    {"a text drag whose release went unseen, answered",
     {"drop 1 A", "press", "status 1 yes", "answer 1 move"},
     {},
     {"A: " + otherDrag}},
    {"a text drag whose release went unseen, then a drag",
     {"press", "status 1 yes", "drag", "release", "drop 1 A", "end", "answer 1 move"},
     {},
     {"A: " + otherDrag}},
    {"a text drag released where the window can not be named",
     {"drop 1 A", "press", "status 1 yes", "over unknown", "answer 1 move"},
     {},
     {"A: " + otherDrag}},
    {"a text drag refused by the window drops nothing",
     {"press", "status 1 yes", "status 1 no", "over 1", "drop 1 A", "answer 1 move"},
     {"A"},
     {}},
    {"a text drag keeps the word of the window it left",
     {"press", "status 1 yes", "over 2", "drop 2 A", "answer 2 move"},
     {},
     {"A: " + otherDrag}},
    {"a text drag released over this program", {"press", "status 1 yes", "over nothing", "drop 1 A", "answer 1 move"}, {"A"}, {}},
    {"a status after the release", {"press", "over nothing", "status 1 yes", "drop 1 A", "answer 1 move"}, {"A"}, {}},
    // Drops whose window can not be named.
    {"a window that can not be named", {"drag", "release", "somewhere A 1", "end", "idle A"}, {}, {"A: " + cannotTell}},
    {"a window that may have taken a drop is unsure from then on",
     {"drop 1 A", "drag", "release", "somewhere B 1 2", "end", "answer 1 move"},
     {},
     {"B: " + cannotTell, "A: " + otherDrag}},
    {"an answer before that drop's release is its own",
     {"drop 1 A", "drag", "answer 1 move", "release", "somewhere B 1", "end"},
     {"A"},
     {"B: " + cannotTell}},
};

class XdndAnswersOrders : public ::testing::TestWithParam<Row>
{
};

TEST_P(XdndAnswersOrders, ItemLeavesOnlyOnASureMove)
{
    const Row& row = GetParam();
    MessageCapture messages;
    Driver driver;
    driver.run(row.events);
    EXPECT_EQ(driver.left, row.left) << row.name;
    expectLines(messages.texts(QtWarningMsg), row.lines);
}

INSTANTIATE_TEST_SUITE_P(Orders, XdndAnswersOrders, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });


// ---- Every order of a few events ----------------------------------------
//
// A world of two windows (each may end, and a new one come with the same
// id), the items A and B, and the drags of this program. The other programs
// get the drops sent to them and answer each at most once, in any order; an
// answer to none of them (a duplicate, a stray message) comes only while
// its window has none to answer, as nothing could tell it from a real one
// otherwise. The world knows which drop every answer is for; the model does
// not. Every order of up to `depth` events runs through the model, and it
// must hold that:
// - an item leaves only once the answer to one of its own moves said
//   "move", and at most once;
// - every line the model says is true of the world;
// - a move whose own answer said "move", where the program could know it,
//   lets its item go; and every move whose answer said "move" that did not
//   let its item go has said so in its one line;
// - a second move of an item into a program, a replace and a move inside
//   the window are refused whenever the item may still leave (the last
//   only before its wait is over), and only when a move of it may still be
//   answered.
namespace world {

constexpr int windows = 2;
constexpr int items = 2;
constexpr int maxDrops = 12;
constexpr int maxDrags = 3;

enum class Kind : quint8
{
    drop,
    begin,
    release,
    releaseEnd,
    end,
    releaseEndUnnamed,
    endUnnamed,
    text,
    answer,
    gone,
    overdue,
    local,
    replace
};

// How a text widget's drag ends: released over the window, released
// unseen, refused by the window, released where the window can not be
// named.
enum Text : qint8
{
    seen,
    unseen,
    refused,
    unknownWhere
};

struct Event
{
    Kind kind;
    qint8 window = 0;
    // 0: a copy; 1: A; 2: B.
    qint8 item = 0;
    // The Text; for an answer, 1 for "move".
    qint8 variant = 0;
    // The drop an answer is for (-1: none), or whose wait runs out.
    qint8 drop = -1;
};

std::string describe(const Event& event)
{
    static const char* const kinds[] = {"drop",  "begin",  "release", "releaseEnd", "end",     "releaseEndUnnamed",
                                        "endUnnamed", "text", "answer", "gone", "overdue", "local", "replace"};
    static const char* const texts[] = {"seen", "unseen", "refused", "unknown"};
    std::string text = kinds[int(event.kind)];
    switch (event.kind) {
    case Kind::drop:
    case Kind::begin:
        text += " " + std::to_string(event.window) + (event.item ? (event.item == 1 ? " A" : " B") : " copy");
        break;
    case Kind::text:
        text += " " + std::to_string(event.window) + " " + texts[event.variant];
        break;
    case Kind::answer:
        text += " " + std::to_string(event.window) + (event.variant ? " move" : " refuse") + " (drop "
            + std::to_string(event.drop) + ")";
        break;
    case Kind::gone:
        text += " " + std::to_string(event.window);
        break;
    case Kind::overdue:
        text += " (drop " + std::to_string(event.drop) + ")";
        break;
    case Kind::local:
    case Kind::replace:
        text += event.item == 1 ? " A" : " B";
        break;
    default:
        break;
    }
    return text;
}

// A drop of this program as the world sees it.
struct Drop
{
    qint8 window = 0;
    qint8 generation = 0;
    qint8 item = 0;
    bool text = false;
    bool unnamed = false;
    // exec() has returned and handed the drop to the model.
    bool handed = false;
    bool answered = false;
    bool move = false;
    bool overdue = false;
};

// What the world is after some events: enough to list what may come next.
struct State
{
    std::array<qint8, windows + 1> generation{};
    std::array<bool, windows + 1> windowUsed{};
    std::array<bool, items + 1> itemUsed{};
    bool dragging = false;
    bool released = false;
    qint8 dragWindow = 0;
    qint8 dragItem = 0;
    qint8 dragDrop = -1;
    // Events since the drag began or was released.
    qint8 inDrag = 0;
    qint8 dropCount = 0;
    std::array<Drop, maxDrops> drops{};
    qint8 drags = 0;
    qint8 texts = 0;
    qint8 gones = 0;
    qint8 locals = 0;
    qint8 replaces = 0;

    int deliver(int window, int item, bool text)
    {
        Drop& drop = drops[std::size_t(dropCount)];
        drop.window = qint8(window);
        drop.generation = generation[std::size_t(window)];
        drop.item = qint8(item);
        drop.text = text;
        drop.handed = text;
        return dropCount++;
    }

    bool waitsAt(int drop, int window) const
    {
        const Drop& one = drops[std::size_t(drop)];
        return one.window == window && one.generation == generation[std::size_t(window)] && !one.answered;
    }

    void apply(const Event& event)
    {
        const std::size_t window = std::size_t(event.window);
        switch (event.kind) {
        case Kind::drop:
            ++drags;
            windowUsed[window] = itemUsed[std::size_t(event.item)] = true;
            drops[std::size_t(deliver(event.window, event.item, false))].handed = true;
            break;
        case Kind::begin:
            ++drags;
            windowUsed[window] = itemUsed[std::size_t(event.item)] = true;
            dragging = true;
            released = false;
            dragWindow = event.window;
            dragItem = event.item;
            inDrag = 0;
            return;
        case Kind::release:
            released = true;
            dragDrop = qint8(deliver(dragWindow, dragItem, false));
            inDrag = 0;
            return;
        case Kind::releaseEnd:
        case Kind::releaseEndUnnamed:
            dragDrop = qint8(deliver(dragWindow, dragItem, false));
            drops[std::size_t(dragDrop)].handed = true;
            drops[std::size_t(dragDrop)].unnamed = event.kind == Kind::releaseEndUnnamed;
            dragging = false;
            break;
        case Kind::end:
        case Kind::endUnnamed:
            drops[std::size_t(dragDrop)].handed = true;
            drops[std::size_t(dragDrop)].unnamed = event.kind == Kind::endUnnamed;
            dragging = false;
            break;
        case Kind::text:
            ++texts;
            windowUsed[window] = true;
            if (event.variant != refused)
                deliver(event.window, 0, true);
            break;
        case Kind::answer:
            if (event.drop >= 0) {
                drops[std::size_t(event.drop)].answered = true;
                drops[std::size_t(event.drop)].move = event.variant == 1;
            }
            break;
        case Kind::gone:
            ++gones;
            ++generation[window];
            break;
        case Kind::overdue:
            drops[std::size_t(event.drop)].overdue = true;
            break;
        case Kind::local:
            ++locals;
            break;
        case Kind::replace:
            ++replaces;
            break;
        }
        if (dragging)
            ++inDrag;
    }

    // What may come next. A window or an item comes into play in order (2
    // only after 1, B only after A): the orders left out are the same as
    // others with names swapped.
    void next(std::vector<Event>& events) const
    {
        events.clear();
        const int windowsInPlay = windowUsed[1] ? windows : 1;
        if (dragging) {
            if (!released) {
                // A release right after the start is the same as a drop.
                if (inDrag > 0) {
                    events.push_back({Kind::release});
                    events.push_back({Kind::releaseEnd});
                }
                events.push_back({Kind::releaseEndUnnamed});
            } else if (inDrag > 0) {
                events.push_back({Kind::end});
                events.push_back({Kind::endUnnamed});
            }
        } else {
            if (drags < maxDrags && dropCount < maxDrops - 1) {
                for (qint8 window = 1; window <= windowsInPlay; ++window) {
                    for (qint8 item = 0; item <= (itemUsed[1] ? items : 1); ++item) {
                        events.push_back({Kind::drop, window, item});
                        events.push_back({Kind::begin, window, item});
                    }
                }
            }
            if (texts < 1 && dropCount < maxDrops - 1) {
                for (qint8 window = 1; window <= windowsInPlay; ++window) {
                    for (qint8 text = seen; text <= unknownWhere; ++text)
                        events.push_back({Kind::text, window, 0, text});
                }
            }
            for (qint8 item = 1; item <= items; ++item) {
                if (!itemUsed[std::size_t(item)])
                    continue;
                if (locals < 1)
                    events.push_back({Kind::local, 0, item});
                if (replaces < 1)
                    events.push_back({Kind::replace, 0, item});
            }
        }
        for (qint8 window = 1; window <= windows; ++window) {
            if (!windowUsed[std::size_t(window)])
                continue;
            bool waiting = false;
            for (qint8 drop = 0; drop < dropCount; ++drop) {
                if (!waitsAt(drop, window))
                    continue;
                waiting = true;
                events.push_back({Kind::answer, window, 0, 1, drop});
                events.push_back({Kind::answer, window, 0, 0, drop});
            }
            if (!waiting) {
                events.push_back({Kind::answer, window, 0, 1, -1});
                events.push_back({Kind::answer, window, 0, 0, -1});
            }
            if (gones < 1)
                events.push_back({Kind::gone, window});
        }
        for (qint8 drop = 0; drop < dropCount; ++drop) {
            const Drop& one = drops[std::size_t(drop)];
            if (!one.text && one.handed && !one.unnamed && !one.overdue)
                events.push_back({Kind::overdue, 0, 0, 0, drop});
        }
    }
};

// Runs one order through the model, with the world beside it, and checks
// the model at each event. Made anew for each order.
class Runner
{
public:
    explicit Runner(MessageCapture& messages)
        : messages(messages)
    {
        model.runWaitsByHand();
        messages.clear();
        for (int item = 1; item <= items; ++item)
            makeItem(item);
    }

    // Empty when every check held; else what went wrong, and where.
    std::string run(const std::vector<Event>& events)
    {
        for (step = 0; step < int(events.size()) && failure.empty(); ++step) {
            if (!perform(events[std::size_t(step)]))
                break;
            afterEvent();
        }
        if (failure.empty())
            finish();
        return failure;
    }

    // Orders cut short because an event needed an item that had left.
    bool cut = false;

private:
    // Per drop, what the world knows beyond the State.
    struct Known
    {
        quint64 serial = 0;
        // Handed to the model as a move (not refused, window named).
        bool filedMove = false;
        // More than one drop of this program waited at its window at once.
        bool company = false;
        bool companyAtAnswer = false;
        bool unsureAtAnswer = false;
        bool itemThereAtAnswer = false;
        int lineage = 0;
        int answerStep = -1;
        int overdueStep = -1;
        int releaseStep = -1;
    };

    static QString nameOf(int item) { return item == 1 ? QStringLiteral("A") : QStringLiteral("B"); }

    void makeItem(int item)
    {
        objects[std::size_t(item)] = std::make_unique<QObject>();
        objects[std::size_t(item)]->setObjectName(nameOf(item));
    }

    void fail(const std::string& what)
    {
        if (failure.empty())
            failure = "at event " + std::to_string(step + 1) + ": " + what;
    }

    // Whether a drag, a text drag or an unnamed drop may have dropped on
    // the window in that generation.
    bool& unsure(int window, int generation) { return unsureAt[std::size_t(window)][std::size_t(generation)]; }

    XdndAnswers::Move moveOf(int item)
    {
        XdndAnswers::Move away;
        away.context = objects[std::size_t(item)].get();
        away.name = nameOf(item);
        away.moved = [this](QObject* context) { leaving.push_back(context); };
        away.waiting = [this, item](QObject* context) {
            if (!model.mayStillLeave(context))
                return QString();
            refusedNow = true;
            return nameOf(item) + QStringLiteral(" was not moved: its move into another program waits for that "
                                                 "program's answer");
        };
        return away;
    }

    // A drop delivered to its window: it keeps company with every drop
    // still waiting there.
    void delivered(int drop)
    {
        const Drop& one = world.drops[std::size_t(drop)];
        for (int other = 0; other < world.dropCount; ++other) {
            if (other != drop && world.waitsAt(other, one.window)) {
                known[std::size_t(other)].company = true;
                known[std::size_t(drop)].company = true;
            }
        }
        known[std::size_t(drop)].releaseStep = step;
        known[std::size_t(drop)].lineage = lineage[std::size_t(one.item)];
        if (one.text)
            unsure(one.window, one.generation) = true;
    }

    // Whether a move of the item that is still to be answered may let the
    // item go: sure, in the world's eyes.
    bool maySurelyLeave(int item, bool beforeItsWait, int except = -1)
    {
        for (int drop = 0; drop < world.dropCount; ++drop) {
            const Drop& one = world.drops[std::size_t(drop)];
            const Known& more = known[std::size_t(drop)];
            if (drop != except && !one.text && one.item == item && more.filedMove
                && more.lineage == lineage[std::size_t(item)] && world.waitsAt(drop, one.window) && !more.company
                && !unsure(one.window, one.generation) && !(beforeItsWait && one.overdue))
                return true;
        }
        return false;
    }

    // Whether a move of the item may still be answered at all.
    bool mayBeAnswered(int item, bool beforeItsWait)
    {
        for (int drop = 0; drop < world.dropCount; ++drop) {
            const Drop& one = world.drops[std::size_t(drop)];
            const Known& more = known[std::size_t(drop)];
            if (!one.text && one.item == item && more.filedMove && more.lineage == lineage[std::size_t(item)]
                && world.waitsAt(drop, one.window) && !(beforeItsWait && one.overdue))
                return true;
        }
        return false;
    }

    // Hands the drag's drop to the model as exec() does, and ends the drag.
    void handOver(bool named)
    {
        const int drop = world.dragDrop;
        const Drop& one = world.drops[std::size_t(drop)];
        Known& more = known[std::size_t(drop)];
        const int item = one.item;
        const XdndAnswers::Move away = item ? moveOf(item) : XdndAnswers::Move();
        refusedNow = false;
        // Must be refused: an earlier move of the item may still take it.
        const bool mustRefuse = item && maySurelyLeave(item, false, drop);
        if (named) {
            const int said = messages.messages.size();
            more.serial = model.dropped(XdndAnswers::Window(one.window), item ? &away : nullptr);
            // Refused, the move is filed as a copy, with its line.
            for (int index = said; index < messages.messages.size(); ++index)
                refusedNow = refusedNow || messages.messages.at(index).second.contains(QLatin1String(" was not moved"));
            more.filedMove = item && !refusedNow;
            if (mustRefuse && !refusedNow)
                fail("a second move was filed while an earlier move of the item may still take it");
        } else {
            unsure(one.window, one.generation) = true;
            model.droppedSomewhere({XdndAnswers::Window(one.window)}, item ? &away : nullptr);
        }
        model.dragEnded();
    }

    bool itemThere(int item) const { return objects[std::size_t(item)] != nullptr; }

    // False when the event can not happen: its item has left.
    bool perform(const Event& event)
    {
        const auto window = XdndAnswers::Window(event.window);
        if ((event.kind == Kind::drop || event.kind == Kind::begin || event.kind == Kind::local
             || event.kind == Kind::replace)
            && event.item && !itemThere(event.item)) {
            cut = true;
            return false;
        }
        world.apply(event);
        switch (event.kind) {
        case Kind::drop:
            model.pressed();
            model.dragStarts();
            model.statusFrom(window, true);
            model.dragReleased();
            world.dragDrop = qint8(world.dropCount - 1);
            delivered(world.dragDrop);
            handOver(true);
            break;
        case Kind::begin:
            model.pressed();
            model.dragStarts();
            model.statusFrom(window, true);
            break;
        case Kind::release:
            model.dragReleased();
            delivered(world.dragDrop);
            break;
        case Kind::releaseEnd:
        case Kind::releaseEndUnnamed:
            model.dragReleased();
            delivered(world.dragDrop);
            handOver(event.kind == Kind::releaseEnd);
            break;
        case Kind::end:
        case Kind::endUnnamed:
            handOver(event.kind == Kind::end);
            break;
        case Kind::text:
            model.pressed();
            model.statusFrom(window, event.variant != refused);
            if (event.variant != refused)
                delivered(world.dropCount - 1);
            if (event.variant == seen || event.variant == refused)
                model.foreignDragReleased(XdndAnswers::ReleasedOver::window, window);
            else if (event.variant == unknownWhere)
                model.foreignDragReleased(XdndAnswers::ReleasedOver::unknown);
            break;
        case Kind::answer:
            if (event.drop >= 0) {
                const Drop& one = world.drops[std::size_t(event.drop)];
                Known& more = known[std::size_t(event.drop)];
                more.answerStep = step;
                more.companyAtAnswer = more.company;
                more.unsureAtAnswer = unsure(one.window, one.generation);
                more.itemThereAtAnswer = one.item && itemThere(one.item) && more.lineage == lineage[std::size_t(one.item)];
            }
            model.answered(window, event.variant == 1);
            break;
        case Kind::gone:
            model.windowGone(window);
            break;
        case Kind::overdue:
            known[std::size_t(event.drop)].overdueStep = step;
            if (known[std::size_t(event.drop)].serial)
                model.waitRanOut(known[std::size_t(event.drop)].serial);
            break;
        case Kind::local: {
            QObject* old = objects[std::size_t(event.item)].get();
            const bool refused = model.isPending(old);
            if (maySurelyLeave(event.item, true) && !refused)
                fail("a move inside the window was let through while the item's move waits");
            if (refused && !mayBeAnswered(event.item, true))
                fail("a move inside the window was refused though no move of the item waits");
            if (!refused) {
                std::unique_ptr<QObject> gone = std::move(objects[std::size_t(event.item)]);
                makeItem(event.item);
                model.itemMovedInWindow(old, objects[std::size_t(event.item)].get());
            }
            break;
        }
        case Kind::replace: {
            const bool refused = model.mayStillLeave(objects[std::size_t(event.item)].get());
            if (maySurelyLeave(event.item, false) && !refused)
                fail("a replace was let through while the item may still leave");
            if (refused && !mayBeAnswered(event.item, false))
                fail("a replace was refused though no move of the item may be answered");
            if (!refused) {
                // The new item keeps the name; it is not the one moved.
                makeItem(event.item);
                ++lineage[std::size_t(event.item)];
            }
            break;
        }
        }
        return true;
    }

    void afterEvent()
    {
        QCoreApplication::sendPostedEvents();
        for (QObject* context : leaving) {
            int item = 0;
            for (int one = 1; one <= items; ++one) {
                if (objects[std::size_t(one)].get() == context)
                    item = one;
            }
            if (!item) {
                fail("an item that is no longer there left");
                continue;
            }
            bool answeredMove = false;
            for (int drop = 0; drop < world.dropCount; ++drop) {
                const Drop& one = world.drops[std::size_t(drop)];
                const Known& more = known[std::size_t(drop)];
                answeredMove = answeredMove
                    || (!one.text && one.item == item && more.filedMove && more.lineage == lineage[std::size_t(item)]
                        && one.answered && one.move);
            }
            if (!answeredMove)
                fail(nameOf(item).toStdString() + " left, though no answer to a move of it said \"move\"");
            leftLineages.push_back({item, lineage[std::size_t(item)]});
            objects[std::size_t(item)].reset();
        }
        leaving.clear();
        for (; heard < messages.messages.size(); ++heard)
            checkLine(messages.messages.at(heard).second);
    }

    // Whether a drop of the item fits.
    template<typename Fits>
    bool anyDropOf(int item, Fits fits) const
    {
        for (int drop = 0; drop < world.dropCount; ++drop) {
            const Drop& one = world.drops[std::size_t(drop)];
            if (!one.text && one.item == item && fits(one, known[std::size_t(drop)], drop))
                return true;
        }
        return false;
    }

    void checkLine(const QString& line)
    {
        const int item = line.startsWith(QLatin1String("A ")) ? 1 : line.startsWith(QLatin1String("B ")) ? 2 : 0;
        if (!item) {
            fail("a line of no item: " + line.toStdString());
            return;
        }
        const auto gone = [this](const Drop& one) { return world.generation[std::size_t(one.window)] != one.generation; };
        bool stays = true;
        bool truth = false;
        if (line.contains(notSaid)) {
            truth = anyDropOf(item, [](const Drop& one, const Known& more, int) {
                return more.filedMove && one.overdue && !one.answered;
            });
        } else if (line.contains(wentAway)) {
            truth = anyDropOf(item, [&](const Drop& one, const Known& more, int) {
                return more.filedMove && gone(one) && !one.answered;
            });
        } else if (line.contains(moreThanOne)) {
            truth = anyDropOf(item, [](const Drop&, const Known& more, int) { return more.filedMove && more.company; });
        } else if (line.contains(otherDrag)) {
            truth = anyDropOf(item, [this](const Drop& one, const Known& more, int) {
                return more.filedMove && unsure(one.window, one.generation);
            });
        } else if (line.contains(cannotTell)) {
            stays = false;
            truth = anyDropOf(item, [](const Drop& one, const Known&, int) { return one.unnamed; });
        } else if (line.contains(holdsCopy)) {
            truth = anyDropOf(item, [](const Drop& one, const Known& more, int) {
                return more.filedMove && one.answered && one.move;
            });
        } else if (line.contains(afterAll)) {
            stays = false;
            truth = anyDropOf(item, [](const Drop& one, const Known& more, int) {
                return more.filedMove && one.answered && one.move && more.overdueStep >= 0
                    && more.overdueStep < more.answerStep;
            });
        } else if (line.contains(takenAlready)) {
            stays = false;
            // Another move of it was answered "move".
            truth = anyDropOf(item, [&](const Drop& one, const Known& more, int drop) {
                return drop != world.dragDrop && more.filedMove && one.answered && one.move;
            });
        } else if (line.contains(waitsRefused)) {
            stays = false;
            // Another move of it was still to be answered at this drag's
            // release.
            const int release = known[std::size_t(world.dragDrop)].releaseStep;
            truth = anyDropOf(item, [&](const Drop&, const Known& more, int drop) {
                return drop != world.dragDrop && more.filedMove
                    && (more.answerStep < 0 || more.answerStep > release);
            });
        }
        if (!truth)
            fail("a false or unknown line: " + line.toStdString());
        if (stays)
            ++staysLines[std::size_t(item)];
    }

    // Ends what is still open, then checks the outcome.
    void finish()
    {
        if (world.dragging) {
            if (world.released) {
                const Event end{Kind::end};
                world.apply(end);
                handOver(true);
            } else {
                // Escape: no drop.
                model.dragEnded();
                world.dragging = false;
            }
            afterEvent();
        }
        for (int item = 1; item <= items && failure.empty(); ++item) {
            int moves = 0;
            int filed = 0;
            for (int drop = 0; drop < world.dropCount; ++drop) {
                const Drop& one = world.drops[std::size_t(drop)];
                const Known& more = known[std::size_t(drop)];
                if (one.text || one.item != item || !more.filedMove)
                    continue;
                ++filed;
                if (one.answered && one.move)
                    ++moves;
                const bool left = std::find(leftLineages.begin(), leftLineages.end(), std::make_pair(item, more.lineage))
                    != leftLineages.end();
                if (one.answered && one.move && !more.companyAtAnswer && !more.unsureAtAnswer && more.itemThereAtAnswer
                    && !left)
                    fail(nameOf(item).toStdString() + " stayed, though the answer to its move said \"move\" and "
                                                      "nothing else could have answered");
            }
            int leftCount = 0;
            for (const auto& left : leftLineages)
                leftCount += left.first == item;
            if (staysLines[std::size_t(item)] + leftCount < moves)
                fail(nameOf(item).toStdString() + " stayed with no line though the other program took it as a move");
            if (staysLines[std::size_t(item)] > filed)
                fail(nameOf(item).toStdString() + " said that it stays more often than it was moved");
        }
    }

    MessageCapture& messages;
    XdndAnswers model;
    State world;
    std::array<Known, maxDrops> known{};
    std::array<std::unique_ptr<QObject>, items + 1> objects;
    std::array<int, items + 1> lineage{};
    std::array<int, items + 1> staysLines{};
    std::array<std::array<bool, 4>, windows + 1> unsureAt{};
    std::vector<std::pair<int, int>> leftLineages;
    std::vector<QObject*> leaving;
    bool refusedNow = false;
    int heard = 0;
    int step = 0;
    std::string failure;
};

// Walks every order of up to `depth` events, running each that can not be
// made longer.
class Walk
{
public:
    explicit Walk(int depth)
        : depth(depth)
    {
    }

    void from(const State& state)
    {
        if (int(order.size()) == depth) {
            runOrder();
            return;
        }
        std::vector<Event> next;
        state.next(next);
        if (next.empty()) {
            runOrder();
            return;
        }
        for (const Event& event : next) {
            State after = state;
            after.apply(event);
            order.push_back(event);
            from(after);
            order.pop_back();
        }
    }

    long long orders = 0;
    long long cut = 0;
    long long failures = 0;
    std::string firstFailure;

private:
    void runOrder()
    {
        ++orders;
        Runner runner(messages);
        const std::string failure = runner.run(order);
        cut += runner.cut;
        if (failure.empty())
            return;
        ++failures;
        // The first order of each kind of failure.
        const std::string kind = failure.substr(failure.find(": ") + 2);
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end() || kinds.size() >= 8)
            return;
        kinds.push_back(kind);
        firstFailure += failure + "\n  order:";
        for (const Event& event : order)
            firstFailure += "\n    " + describe(event);
        firstFailure += "\n";
    }

    const int depth;
    std::vector<Event> order;
    std::vector<std::string> kinds;
    MessageCapture messages;
};

} // namespace world

TEST(XdndAnswersEveryOrder, AnItemLeavesOnlyOnItsOwnMoveAndEveryLineIsTrue)
{
    const int depth = qEnvironmentVariableIntValue("KAVRIO_XDND_ORDER_DEPTH") > 0
        ? qEnvironmentVariableIntValue("KAVRIO_XDND_ORDER_DEPTH")
        : 5;
    world::Walk walk(depth);
    walk.from(world::State());
    std::cout << "[          ] orders of up to " << depth << " events: " << walk.orders << " run, " << walk.cut
              << " cut short by an item that had left, " << walk.failures << " failed\n";
    EXPECT_EQ(walk.failures, 0) << walk.firstFailure;
}

} // namespace
