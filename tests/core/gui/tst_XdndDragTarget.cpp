// The window Qt's X11 drag drops on, followed event by event without a
// window system: each row is a drag's start, its motions (with what a
// search finds there, asked only where Qt searches), and the answers to its
// positions, then where its drop goes. The same with a real pointer and
// stand-in programs is in tst_app_droptarget.
#include "XdndDragTarget.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

using Found = PlatformDropTarget::Found;
using Outcome = XdndDragTarget::Outcome;

// What a search finds: "own", "none", "unsure", or another program's window
// "<id>" (or "<id>/<proxy>").
Found found(const QString& what)
{
    Found result;
    if (what == QLatin1String("own")) {
        result.kind = Found::Kind::ownWindow;
        result.target = result.receiver = 1;
    } else if (what == QLatin1String("none")) {
        result.kind = Found::Kind::nothing;
    } else if (what != QLatin1String("unsure")) {
        result.kind = Found::Kind::otherProgram;
        result.target = what.section(QLatin1Char('/'), 0, 0).toUInt();
        result.receiver = what.contains(QLatin1Char('/')) ? what.section(QLatin1Char('/'), 1).toUInt() : result.target;
    }
    return result;
}

// One row: the events, then the outcome ("none", "refused", "own",
// "unsure" or the receiver's id) and, for an unsure one, the windows talked
// to.
//   start <x> <y> <found> [moving]     the drag starts there; "moving":
//                                      the pointer moved as it started
//   move <x> <y> <found>               a motion, and what a search there
//                                      finds
//   status <window> <flags> [<x> <y> <w> <h>]
//                                      an answer to a position
struct Row
{
    const char* name;
    QStringList events;
    QString outcome;
    QString talked = QString();
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class XdndDragTargetRows : public ::testing::TestWithParam<Row>
{
};

TEST_P(XdndDragTargetRows, DropGoesWhereQtSendsIt)
{
    const Row& row = GetParam();
    XdndDragTarget::State state;
    QStringList talkedTo;
    for (const QString& event : row.events) {
        const QStringList words = event.split(QLatin1Char(' '));
        const QPoint at(words.value(1).toInt(), words.value(2).toInt());
        if (words.first() == QLatin1String("start")) {
            state.started(found(words.value(3)), at, words.value(4) != QLatin1String("moving"));
        } else if (words.first() == QLatin1String("move")) {
            if (state.searchesAt(at))
                state.moved(at, found(words.value(3)));
        } else if (words.first() == QLatin1String("status")) {
            const quint32 corner = words.value(3).toUInt() << 16 | words.value(4).toUInt();
            const quint32 size = words.value(5).toUInt() << 16 | words.value(6).toUInt();
            state.answered(words.value(1).toUInt(), words.value(2).toUInt(), corner, size);
        } else {
            FAIL() << event.toStdString();
        }
    }
    const Outcome outcome = state.outcome();
    QString seen;
    switch (outcome.kind) {
    case Outcome::Kind::nothing:
        seen = QStringLiteral("none");
        break;
    case Outcome::Kind::refused:
        seen = QStringLiteral("refused");
        break;
    case Outcome::Kind::ownWindow:
        seen = QStringLiteral("own");
        break;
    case Outcome::Kind::otherProgram:
        seen = QString::number(outcome.receiver);
        break;
    case Outcome::Kind::unsure:
        seen = QStringLiteral("unsure");
        break;
    }
    EXPECT_EQ(seen, row.outcome);
    if (outcome.kind == Outcome::Kind::unsure) {
        QStringList windows;
        for (const quint32 window : outcome.talkedTo)
            windows << QString::number(window);
        EXPECT_EQ(windows.join(QLatin1Char(' ')), row.talked);
    }
}

// Flags of an answer: 1 takes the drop, 2 asks for every position.
const Row rows[] = {
    {"a rectangle asking for no more positions keeps its target over another window",
     {"start 100 100 own", "move 800 200 100", "status 100 1 700 100 500 400", "move 1020 220 200"}, "100"},
    {"over the bare desktop", {"start 100 100 own", "move 800 200 100", "status 100 1 650 50 600 500", "move 1100 450 none"},
     "100"},
    {"over this program's window", {"start 100 100 own", "move 800 200 100", "status 100 1 600 50 650 500",
                                    "move 615 300 own"},
     "100"},
    {"out of the rectangle: searched again", {"start 100 100 own", "move 800 200 100", "status 100 1 700 100 200 200",
                                              "move 950 200 200", "status 200 3"},
     "200"},
    {"a rectangle asking for every position: searched at each motion",
     {"start 100 100 own", "move 800 200 100", "status 100 3 700 100 500 400", "move 1020 220 200"}, "200"},
    {"the 5 x 5 box of a target that has not answered", {"start 100 100 own", "move 1000 200 200", "status 200 3",
                                                         "move 898 200 100", "move 900 200 200"},
     "100"},
    {"three pixels away the box holds no more", {"start 100 100 own", "move 1000 200 200", "status 200 3",
                                                 "move 898 200 100", "move 901 200 200"},
     "200"},
    {"a target that refused, then one that never answers", {"start 100 100 own", "move 1000 200 200", "status 200 2",
                                                             "move 800 200 100"},
     "refused"},
    {"an answer naming another window counts for nothing",
     {"start 100 100 own", "move 800 200 100", "status 100 3", "status 300 2", "move 801 201 100"}, "100"},
    {"an answer naming no window counts for the target", {"start 100 100 own", "move 800 200 100", "status 0 2"},
     "refused"},
    {"a proxy's target: answers come in the proxy's name",
     {"start 100 100 own", "move 800 200 100/400", "status 100 2", "status 400 3 0 0 0 0"}, "400"},
    {"a proxy's target: answers in the target's name count for nothing",
     {"start 100 100 own", "move 800 200 100/400", "status 400 3", "status 100 2"}, "400"},
    {"over the desktop at the release", {"start 100 100 own", "move 800 200 100", "status 100 3", "move 1100 450 none"},
     "none"},
    // Where no window takes drops Qt keeps the rectangle it had and sets
    // no box: a window there a pixel on is searched for (a target that died
    // and came back during the drag) ...
    {"no box over the desktop", {"start 100 100 own", "move 800 200 100", "status 100 3", "move 1100 450 none",
                                 "move 1101 451 200", "status 200 3"},
     "200"},
    // ... while the rectangle of the target before still holds there.
    {"the last target's rectangle over the desktop",
     {"start 100 100 own", "move 800 200 100", "status 100 1 700 100 200 200", "move 950 200 none",
      "move 850 250 200"},
     "none"},
    {"this program's window at the release", {"start 100 100 own", "move 120 100 own"}, "own"},
    {"started over another program's window", {"start 800 200 100", "status 100 1 700 100 500 400",
                                                "move 1020 220 200"},
     "100"},
    {"started while moving, the same window at both ends: kept",
     {"start 800 200 100 moving", "move 900 200 100", "status 100 3", "move 1020 220 200"}, "200"},
    {"started while moving, another window found before any answer", {"start 800 200 100 moving", "move 1020 220 200"},
     "unsure", "100 200"},
    {"a search that was not sure", {"start 100 100 own", "move 800 200 100", "status 100 3", "move 900 200 unsure",
                                    "move 1020 220 200", "status 200 3"},
     "unsure", "100 200"},
};

INSTANTIATE_TEST_SUITE_P(Drags, XdndDragTargetRows, ::testing::ValuesIn(rows));

// Answers are another program's bytes: any flags, corner and size, from
// any window, between motions anywhere. Whatever comes, a drop named for
// another program's window goes to a window the drag talked to.
TEST(XdndDragTargetAnswers, AnyBytesNameOnlyWindowsTalkedTo)
{
    QRandomGenerator random(20240613);
    const QStringList finds{"own", "none", "unsure", "100", "200", "300/301"};
    for (int drag = 0; drag < 2000; ++drag) {
        XdndDragTarget::State state;
        state.started(found(finds.at(int(random.bounded(finds.size())))),
                      QPoint(int(random.bounded(2000)), int(random.bounded(2000))), random.bounded(4) != 0);
        const int events = int(random.bounded(12));
        for (int event = 0; event < events; ++event) {
            if (random.bounded(2) == 0) {
                const QPoint at(int(random.bounded(2000)), int(random.bounded(2000)));
                if (state.searchesAt(at))
                    state.moved(at, found(finds.at(int(random.bounded(finds.size())))));
            } else {
                const quint32 windows[] = {0, 100, 200, 300, 301, random.generate()};
                state.answered(windows[random.bounded(6)], random.generate(), random.generate(), random.generate());
            }
        }
        const Outcome outcome = state.outcome();
        if (outcome.kind == Outcome::Kind::otherProgram || outcome.kind == Outcome::Kind::refused) {
            ASSERT_NE(outcome.receiver, 0u);
            ASSERT_NE(std::find(outcome.talkedTo.begin(), outcome.talkedTo.end(), outcome.receiver),
                      outcome.talkedTo.end());
        }
        if (outcome.kind == Outcome::Kind::nothing) {
            ASSERT_EQ(outcome.receiver, 0u);
        }
    }
}

} // namespace
