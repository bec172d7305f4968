// The model of the program's drops into other programs' windows, driven
// event by event without a window system: each row is an order of events
// as the platform room hands them over, and what must come of it (the items
// that leave, the lines said). The real protocol, with stand-in programs on
// an X display, is in tst_app_twowindows.
#include "XdndAnswers.h"

#include "AnswerWait.h"
#include "MessageCapture.h"

#include <QCoreApplication>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <memory>

namespace {

// One row: the events, one a string, then the items that must have left
// and the lines that must have been said, in order, each as "<item>: <a
// part of the line>".
//   drag | release | end                the drag of exec(): starts, its
//                                       button is released, it has ended
//   drop <window> <item>|copy [overdue] its drop went to that window, a
//                                       move of the item or a copy; its
//                                       wait runs out at the next "wait"
//   somewhere <item>                    its drop went to a window that
//                                       can not be named
//   answer <window> move|copy|refuse    the window's finish message
//   gone <window>                       the window's end
//   foreign <window>                    a text widget's drag was released
//                                       over the window
//   local <item> <new>                  the item moved inside its window,
//                                       the widget <new> stands for it now
//   busy <item>                         the item is busy from now on
//   wait                                the waits set to run out do
//   pending <item> | idle <item>        whether its move waits (checked)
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

class Driver
{
public:
    Driver() { AnswerWait::setMilliseconds(longWait); }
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
    static constexpr int longWait = 600000;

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
        return away;
    }

    void step(const QStringList& words)
    {
        const QString& what = words.at(0);
        const auto window = [&] { return XdndAnswers::Window(words.at(1).toUInt()); };
        if (what == QLatin1String("drag")) {
            answers.dragStarts();
        } else if (what == QLatin1String("release")) {
            answers.dragReleased();
        } else if (what == QLatin1String("end")) {
            answers.dragEnded();
        } else if (what == QLatin1String("drop")) {
            AnswerWait::setMilliseconds(words.value(3) == QLatin1String("overdue") ? 0 : longWait);
            if (words.at(2) == QLatin1String("copy")) {
                answers.dropped(window(), nullptr);
            } else {
                const XdndAnswers::Move away = move(words.at(2));
                answers.dropped(window(), &away);
            }
            AnswerWait::setMilliseconds(longWait);
        } else if (what == QLatin1String("somewhere")) {
            const XdndAnswers::Move away = move(words.at(1));
            answers.droppedSomewhere(&away);
        } else if (what == QLatin1String("answer")) {
            answers.answered(window(), words.at(2) == QLatin1String("move"));
        } else if (what == QLatin1String("gone")) {
            answers.windowGone(window());
        } else if (what == QLatin1String("foreign")) {
            answers.foreignDragReleasedOver(window());
        } else if (what == QLatin1String("local")) {
            answers.itemMovedInWindow(item(words.at(1)), item(words.at(2)));
        } else if (what == QLatin1String("busy")) {
            busy << words.at(1);
        } else if (what == QLatin1String("wait")) {
            QCoreApplication::processEvents();
        } else if (what == QLatin1String("pending")) {
            EXPECT_TRUE(answers.isPending(item(words.at(1))));
        } else if (what == QLatin1String("idle")) {
            EXPECT_FALSE(answers.isPending(item(words.at(1))));
        } else {
            ADD_FAILURE() << "unknown event";
        }
    }

    XdndAnswers answers;
    std::map<QString, std::unique_ptr<QObject>> items;
    QStringList busy;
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
    // Answers that came while the drag ran go to its drop.
    {"early answer, no drop before", {"drag", "answer 1 move", "release", "drop 1 B", "end"}, {"B"}, {}},
    {"answer after the release", {"drag", "release", "answer 1 move", "drop 1 B", "end"}, {"B"}, {}},
    // Two drops waiting at one window: no answer tells which it is for.
    {"answers in the order of the drops",
     {"drop 1 A", "drop 1 B", "answer 1 move", "answer 1 refuse"},
     {},
     {"A: " + moreThanOne, "B: " + moreThanOne}},
    {"early answer while an older drop waits",
     {"drop 1 A", "drag", "answer 1 move", "release", "drop 1 B", "end", "answer 1 refuse"},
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
    {"an overdue drop ahead of another",
     {"drop 1 A overdue", "wait", "drop 1 B", "answer 1 move", "answer 1 move"},
     {},
     {"A: " + notSaid, "A: " + moreThanOne, "B: " + moreThanOne}},
    // The wait.
    {"late answer still counts", {"drop 1 A overdue", "wait", "idle A", "answer 1 move"}, {"A"}, {"A: " + notSaid, "A: " + afterAll}},
    {"late answer after a move inside the window",
     {"drop 1 A overdue", "wait", "local A A2", "answer 1 move"},
     {"A2"},
     {"A: " + notSaid, "A: " + afterAll}},
    {"a waiting move follows its item", {"drop 1 A", "local A A2", "pending A2", "answer 1 move"}, {"A2"}, {}},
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
     {"foreign 1", "drop 1 A", "answer 1 move", "answer 1 refuse"},
     {},
     {"A: " + otherDrag}},
    {"a text drag while the move waits", {"drop 1 A", "foreign 1", "answer 1 move"}, {}, {"A: " + otherDrag}},
    {"a text drag's answer refused keeps a move unsure",
     {"foreign 1", "drop 1 A", "answer 1 refuse", "answer 1 move"},
     {},
     {"A: " + otherDrag}},
    {"a text drag to another window", {"foreign 2", "drop 1 A", "answer 1 move"}, {"A"}, {}},
    {"a window that ended is no longer unsure", {"foreign 1", "gone 1", "drop 1 A", "answer 1 move"}, {"A"}, {}},
    {"a window that can not be named", {"drag", "release", "somewhere A", "end", "idle A"}, {}, {"A: " + cannotTell}},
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

// Random orders of events, a seed each: whatever comes, an item leaves at
// most once, only after an answer "move" from the window of one of its
// drops, and the model neither crashes nor touches what is gone (the
// sanitizers watch).
TEST(XdndAnswersRandomOrders, AnItemLeavesAtMostOnceAndOnlyOnAMove)
{
    constexpr int seeds = 300;
    constexpr int events = 60;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random{quint32(seed)};
        MessageCapture quiet;
        Driver driver;
        QStringList done;
        // Per item, the windows its drops went to; per window, whether it
        // answered "move" since.
        std::map<QString, QStringList> droppedAt;
        std::map<QString, bool> movedFrom;
        int next = 0;
        bool dragging = false;
        for (int step = 0; step < events; ++step) {
            const QString window = QString::number(1 + random.bounded(3));
            QString event;
            switch (random.bounded(9)) {
            case 0:
                event = dragging ? QStringLiteral("end") : QStringLiteral("drag");
                dragging = !dragging;
                break;
            case 1:
                event = QStringLiteral("release");
                break;
            case 2:
            case 3: {
                const QString item = QStringLiteral("I%1").arg(++next);
                droppedAt[item] << window;
                event = QStringLiteral("drop %1 %2%3").arg(window, item, QString::fromLatin1(random.bounded(4) == 0 ? " overdue" : ""));
                break;
            }
            case 4:
                event = QStringLiteral("drop %1 copy").arg(window);
                break;
            case 5:
            case 6: {
                const bool move = random.bounded(2) == 0;
                if (move)
                    movedFrom[window] = true;
                event = QStringLiteral("answer %1 %2").arg(window, QString::fromLatin1(move ? "move" : "refuse"));
                break;
            }
            case 7:
                event = QStringLiteral("gone %1").arg(window);
                break;
            default:
                event = random.bounded(2) == 0 ? QStringLiteral("foreign %1").arg(window) : QStringLiteral("wait");
                break;
            }
            driver.run({event});
        }
        if (dragging)
            driver.run({QStringLiteral("end")});
        QStringList unique = driver.left;
        unique.removeDuplicates();
        EXPECT_EQ(unique.size(), driver.left.size()) << driver.left.join(' ').toStdString();
        for (const QString& item : driver.left) {
            bool answered = false;
            for (const QString& window : droppedAt[item])
                answered = answered || movedFrom[window];
            EXPECT_TRUE(answered) << item.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, XdndAnswersOrders, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
