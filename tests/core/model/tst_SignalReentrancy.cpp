// Writes, drains and match events whose receivers change the signal tree
// under them: owners that replace or delete their ports, consumers that
// delete the signal being written or its register, match-event receivers
// that delete the signal or rewrite its table, receivers that connect new
// ports. Under the sanitizer build a use after free aborts the program, so
// each test first of all has to survive; then it checks that the write went
// on with what is left and reached nothing that was not there at its start.
#include "DataItem.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "QtPrinters.h"
#include "SignalFixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {


// --- Draining on request ------------------------------------------------------------------

// An owner under "on-request" whose receiver puts a new input port in place
// of the one being drained, the way Signal_PortOwnerDummy::connectInput does
// when it connects again: the drained port is deleted in the middle of its
// own drain.
TEST(SignalDrain, AReceiverThatReplacesTheDrainedPortEndsTheDrain)
{
    SignalTree tree;
    TestSignal* a = tree.add(tree.root.get(), QStringLiteral("a"));
    TestSignal* b = tree.add(tree.root.get(), QStringLiteral("b"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_onRequest, 4);
    writer.connectOutput(a);
    reader.connectInput(a);
    reader.whenReceived = [&] {
        reader.in->setConnection(nullptr);
        reader.in.reset(b->createInputPort(&reader));
        reader.in->setConnection(b);
        reader.whenReceived = nullptr;
    };
    writer.write(1);
    writer.write(2);
    writer.write(3);
    tree.root->updateOwners();
    // The rest of the old port's values went with it.
    EXPECT_EQ(reader.take(), QStringList{"in 1"});
    EXPECT_EQ(reader.in->getSignal(), b);
    EXPECT_TRUE(a->consumerPorts.isEmpty());
    EXPECT_EQ(b->consumerPorts.size(), 1);
    // The new port drains on the next tick as any other.
    RecordingOwner other(QStringLiteral("other"));
    other.connectOutput(b);
    other.write(7);
    tree.root->updateOwners();
    EXPECT_EQ(reader.take(), QStringList{"in 7"});
}

// The last port of a signal drains into a receiver that deletes the signal;
// the drain then goes on with the siblings only.
TEST(SignalDrain, TheLastPortsReceiverDeletesTheSignal)
{
    SignalTree tree;
    TestSignal* a = tree.add(tree.root.get(), QStringLiteral("a"), DataItem::TypeId_group);
    TestSignal* child = tree.add(a, QStringLiteral("child"));
    TestSignal* b = tree.add(tree.root.get(), QStringLiteral("b"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_onRequest, 4);
    RecordingOwner childReader(QStringLiteral("child reader"), Signal_PortOwner::UpdateRule_onRequest, 4);
    RecordingOwner other(QStringLiteral("other"), Signal_PortOwner::UpdateRule_onRequest, 4);
    reader.connectInput(a);
    childReader.connectInput(child);
    other.connectInput(b);
    // A group holds no value, but its ports still drain what is written.
    writer.connectOutput(a);
    writer.write(1);
    writer.disconnectOutput(a);
    writer.connectOutput(child);
    writer.write(2);
    writer.disconnectOutput(child);
    writer.connectOutput(b);
    writer.write(3);
    reader.whenReceived = [&] { SignalTree::remove(a); };
    tree.root->updateOwners();
    EXPECT_EQ(reader.take(), QStringList{"in 1"});
    EXPECT_TRUE(childReader.take().isEmpty());
    EXPECT_EQ(other.take(), QStringList{"in 3"});
}

TEST(SignalDrain, AReceiverThatDeletesTheDrainedPortEndsTheDrain)
{
    SignalTree tree;
    TestSignal* a = tree.add(tree.root.get(), QStringLiteral("a"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_onRequest, 4);
    writer.connectOutput(a);
    reader.connectInput(a);
    reader.whenReceived = [&] { reader.in.reset(); };
    writer.write(1);
    writer.write(2);
    a->updateOwners();
    EXPECT_EQ(reader.take(), QStringList{"in 1"});
    EXPECT_TRUE(a->consumerPorts.isEmpty());
}

// A port drained on request hands a value to a receiver that deletes the
// signal, and with it the rest of the tree the drain walks.
TEST(SignalDrain, AReceiverThatDeletesTheSignalEndsItsPartOfTheDrain)
{
    SignalTree tree;
    TestSignal* group = tree.add(tree.root.get(), QStringLiteral("group"), DataItem::TypeId_group);
    TestSignal* a = tree.add(group, QStringLiteral("a"));
    TestSignal* b = tree.add(group, QStringLiteral("b"));
    TestSignal* c = tree.add(tree.root.get(), QStringLiteral("c"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner first(QStringLiteral("first"), Signal_PortOwner::UpdateRule_onRequest, 4);
    RecordingOwner second(QStringLiteral("second"), Signal_PortOwner::UpdateRule_onRequest, 4);
    RecordingOwner third(QStringLiteral("third"), Signal_PortOwner::UpdateRule_onRequest, 4);
    RecordingOwner late(QStringLiteral("late"), Signal_PortOwner::UpdateRule_onRequest, 4);
    writer.connectOutput(a);
    first.connectInput(a);
    second.connectInput(a);
    third.connectInput(b);
    late.connectInput(c);
    writer.write(1);
    writer.write(2);
    writer.disconnectOutput(a);
    writer.connectOutput(b);
    writer.write(3);
    writer.disconnectOutput(b);
    writer.connectOutput(c);
    writer.write(4);
    first.whenReceived = [&] { SignalTree::remove(group); };
    tree.root->updateOwners();
    EXPECT_EQ(first.take(), QStringList{"in 1"});
    EXPECT_TRUE(second.take().isEmpty());
    EXPECT_TRUE(third.take().isEmpty());
    EXPECT_EQ(second.in->getSignal(), nullptr);
    // The drain goes on with the signals that are left.
    EXPECT_EQ(late.take(), QStringList{"in 4"});
}

// --- A deleted signal ends its write quietly ---------------------------------------------

TEST(SignalWriteLifetime, AConsumerThatDeletesTheWrittenSignalEndsTheWrite)
{
    SignalTree tree;
    TestSignal* s = tree.add(tree.root.get(), QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    writer.connectOutput(s);
    RecordingOwner first(QStringLiteral("first"));
    RecordingOwner second(QStringLiteral("second"));
    first.connectInput(s);
    second.connectInput(s);
    first.whenReceived = [&] { SignalTree::remove(s); };
    MessageCapture messages;
    LogCapture log;
    writer.write(1);
    EXPECT_EQ(first.take(), QStringList{"in 1"});
    EXPECT_TRUE(second.take().isEmpty());
    // No echo from a signal that is gone, and nothing said about it.
    EXPECT_TRUE(writer.take().isEmpty());
    EXPECT_EQ(writer.out->getSignal(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
}

TEST(SignalWriteLifetime, AByteArrayConsumerThatDeletesTheSignalEndsTheWrite)
{
    SignalTree tree;
    TestSignal* s = tree.add(tree.root.get(), QStringLiteral("s"), DataItem::TypeId_char, 8);
    RecordingOwner writer(QStringLiteral("writer"));
    writer.connectOutput(s);
    RecordingOwner first(QStringLiteral("first"));
    RecordingOwner second(QStringLiteral("second"));
    first.connectInput(s);
    second.connectInput(s);
    first.whenReceived = [&] { SignalTree::remove(s); };
    writer.write(QByteArray("abc"));
    EXPECT_EQ(first.take(), QStringList{"bytes abc"});
    EXPECT_TRUE(second.take().isEmpty());
    EXPECT_TRUE(writer.take().isEmpty());
}

// An echo receiver deletes the signal: the writers after it hear nothing.
TEST(SignalWriteLifetime, AnEchoReceiverThatDeletesTheSignalEndsTheEcho)
{
    SignalTree tree;
    TestSignal* s = tree.add(tree.root.get(), QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner otherWriter(QStringLiteral("other writer"));
    writer.connectOutput(s);
    otherWriter.connectOutput(s);
    writer.whenReceived = [&] { SignalTree::remove(s); };
    writer.write(5);
    EXPECT_EQ(writer.take(), QStringList{"echo 5"});
    EXPECT_TRUE(otherWriter.take().isEmpty());
}

struct RegisterTree
{
    RegisterTree()
    {
        reg = tree.add(tree.root.get(), QStringLiteral("reg"), DataItem::TypeId_register, 8);
        low = tree.add(reg, QStringLiteral("low"), DataItem::TypeId_bitfield, 4, 0);
        high = tree.add(reg, QStringLiteral("high"), DataItem::TypeId_bitfield, 4, 4);
        writer.connectOutput(low);
        lowReader.connectInput(low);
        highReader.connectInput(high);
        regReader.connectInput(reg);
    }
    SignalTree tree;
    TestSignal* reg;
    TestSignal* low;
    TestSignal* high;
    RecordingOwner writer{QStringLiteral("writer")};
    RecordingOwner lowReader{QStringLiteral("low reader")};
    RecordingOwner highReader{QStringLiteral("high reader")};
    RecordingOwner regReader{QStringLiteral("register reader")};
};

// A consumer of a bit field deletes the field's register (and the field with
// it): the register's part of the write is not reached.
TEST(SignalWriteLifetime, AFieldConsumerThatDeletesTheRegisterEndsTheWrite)
{
    RegisterTree r;
    r.lowReader.whenReceived = [&] { SignalTree::remove(r.reg); };
    r.writer.write(0x5);
    EXPECT_EQ(r.lowReader.take(), QStringList{"in 5"});
    EXPECT_TRUE(r.regReader.take().isEmpty());
    EXPECT_EQ(r.regReader.in->getSignal(), nullptr);
    EXPECT_TRUE(r.writer.take().isEmpty());
}

// A consumer of a bit field deletes only the field: the register lives on,
// already holds the new bits, and its consumers hear of them.
TEST(SignalWriteLifetime, AFieldConsumerThatDeletesOnlyTheFieldLeavesTheRegisterToHearOfIt)
{
    RegisterTree r;
    r.lowReader.whenReceived = [&] { SignalTree::remove(r.low); };
    r.writer.write(0x5);
    EXPECT_EQ(r.lowReader.take(), QStringList{"in 5"});
    EXPECT_EQ(r.regReader.take(), QStringList{"in 5 derived"});
    EXPECT_EQ(r.reg->currentValue.value(), 0x5u);
}

// A register write: a consumer of the register deletes one field, another
// deletes the register itself.
TEST(SignalWriteLifetime, ARegisterConsumerThatDeletesAFieldOrTheRegister)
{
    {
        RegisterTree r;
        RecordingOwner regWriter(QStringLiteral("register writer"));
        regWriter.connectOutput(r.reg);
        r.regReader.whenReceived = [&] { SignalTree::remove(r.low); };
        regWriter.write(0xA5);
        EXPECT_EQ(r.regReader.take(), QStringList{"in a5"});
        EXPECT_TRUE(r.lowReader.take().isEmpty());
        EXPECT_EQ(r.highReader.take(), QStringList{"in a derived"});
    }
    {
        RegisterTree r;
        RecordingOwner regWriter(QStringLiteral("register writer"));
        regWriter.connectOutput(r.reg);
        r.regReader.whenReceived = [&] { SignalTree::remove(r.reg); };
        regWriter.write(0xA5);
        EXPECT_EQ(r.regReader.take(), QStringList{"in a5"});
        EXPECT_TRUE(r.lowReader.take().isEmpty());
        EXPECT_TRUE(r.highReader.take().isEmpty());
    }
    {
        // A field consumer deletes the next field.
        RegisterTree r;
        RecordingOwner regWriter(QStringLiteral("register writer"));
        regWriter.connectOutput(r.reg);
        r.lowReader.whenReceived = [&] { SignalTree::remove(r.high); };
        regWriter.write(0xA5);
        EXPECT_EQ(r.lowReader.take(), QStringList{"in 5 derived"});
        EXPECT_TRUE(r.highReader.take().isEmpty());
    }
}

// A receiver of a match event deletes the signal whose write fired it.
TEST(SignalWriteLifetime, AMatchEventReceiverThatDeletesTheSignalEndsTheWrite)
{
    SignalTree tree;
    TestSignal* s = tree.add(tree.root.get(), QStringLiteral("s"));
    s->setMatchEvent(1, QStringLiteral("{reset.gui}|{show.connection.ui}"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"));
    writer.connectOutput(s);
    reader.connectInput(s);
    QObject receiver;
    int shown = 0;
    QObject::connect(s, &DataItem::matchEventResetGui, &receiver, [&] { SignalTree::remove(s); });
    QObject::connect(s, &DataItem::matchEventShowConnectionUi, &receiver, [&] { ++shown; });
    writer.write(1);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(reader.take().isEmpty());
    EXPECT_TRUE(writer.take().isEmpty());
}

// The same for a field whose register's match event deletes the register.
TEST(SignalWriteLifetime, ARegisterMatchEventThatDeletesTheRegisterEndsTheWrite)
{
    RegisterTree r;
    r.reg->setMatchEvent(5, QStringLiteral("{reset.gui}"));
    QObject receiver;
    QObject::connect(r.reg, &DataItem::matchEventResetGui, &receiver, [&] { SignalTree::remove(r.reg); });
    r.writer.write(0x5);
    EXPECT_EQ(r.lowReader.take(), QStringList{"in 5"});
    EXPECT_TRUE(r.regReader.take().isEmpty());
}

// Resets deliver defaults to receivers, which may delete the signal too:
// the first of its owners, or the last, after which the reset would go on
// with the producers and the children of the deleted signal.
TEST(SignalWriteLifetime, AResetReceiverThatDeletesTheSignalEndsTheReset)
{
    for (int striker : {0, 1}) {
        SignalTree tree;
        TestSignal* group = tree.add(tree.root.get(), QStringLiteral("group"), DataItem::TypeId_group);
        TestSignal* a = tree.add(group, QStringLiteral("a"));
        tree.add(group, QStringLiteral("b"));
        RecordingOwner owners[2] = {RecordingOwner(QStringLiteral("first")), RecordingOwner(QStringLiteral("second"))};
        owners[0].connectInput(a);
        owners[1].connectInput(a);
        owners[1].connectOutput(a);
        owners[striker].whenReceived = [&] { SignalTree::remove(group); };
        tree.root->reset();
        // The first owner's default comes before any strike; the second's
        // output port (a producer, reset after the consumers) gets none.
        EXPECT_EQ(owners[0].take(), QStringList{"default 0"}) << striker;
        EXPECT_EQ(owners[1].take(), striker == 0 ? QStringList() : QStringList{"default 0"}) << striker;
    }
}

// --- Match events stop only when the fired value's own actions change -------------------

struct MatchCase
{
    const char* label;
    // What the reset receiver does to the table of the signal.
    void (*change)(DataItem* signal);
    // Whether "show" and "script" of the value 1 still fire after it.
    bool restFires;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.label;
}

class MatchEventChange : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(MatchEventChange, StopsTheFiredValueOnlyWhenItsOwnActionsChange)
{
    const MatchCase& c = GetParam();
    TestSignal s(QStringLiteral("s"));
    s.setMatchEvent(1, QStringLiteral("{reset.gui}|{show.connection.ui}|{script:a.script}"));
    s.setMatchEvent(7, QStringLiteral("{show.connection.ui}"));
    RecordingOwner writer(QStringLiteral("writer"));
    writer.connectOutput(&s);
    QObject receiver;
    QStringList fired;
    QObject::connect(&s, &DataItem::matchEventResetGui, &receiver, [&] {
        fired << QStringLiteral("reset");
        c.change(&s);
    });
    QObject::connect(&s, &DataItem::matchEventShowConnectionUi, &receiver, [&] { fired << QStringLiteral("show"); });
    QObject::connect(&s, &DataItem::matchEventScript, &receiver,
                     [&](const QString& path) { fired << QStringLiteral("script ") + path; });
    writer.write(1);
    if (c.restFires)
        EXPECT_EQ(fired, (QStringList{"reset", "show", "script a.script"}));
    else
        EXPECT_EQ(fired, QStringList{"reset"});
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MatchEventChange,
    ::testing::Values(
        MatchCase{"OtherValueSet", [](DataItem* s) { s->setMatchEvent(2, QStringLiteral("{reset.gui}")); }, true},
        MatchCase{"OtherValueReplaced",
                  [](DataItem* s) { s->setMatchEvent(7, QStringLiteral("{script:b.script}")); }, true},
        MatchCase{"OtherValueUnset", [](DataItem* s) { s->unsetMatchEvent(7); }, true},
        MatchCase{"EmptyTextForOwnValue", [](DataItem* s) { s->setMatchEvent(1, QString()); }, true},
        MatchCase{"OwnValueReplaced",
                  [](DataItem* s) { s->setMatchEvent(1, QStringLiteral("{show.connection.ui}")); }, false},
        MatchCase{"OwnValueUnset", [](DataItem* s) { s->unsetMatchEvent(1); }, false},
        MatchCase{"OwnValueUnsetAndSetAgain",
                  [](DataItem* s) {
                      s->unsetMatchEvent(1);
                      s->setMatchEvent(1, QStringLiteral("{reset.gui}|{show.connection.ui}|{script:a.script}"));
                  },
                  false},
        MatchCase{"AllUnset", [](DataItem* s) { s->unsetMatchEvents(); }, false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.label); });

// --- Port lists are copied once, at the start of the write ------------------------------

// A match-event receiver connects a new reader: it does not get the value
// that fired the event, only the next one.
TEST(SignalWriteSnapshot, AReaderConnectedByAMatchEventMissesTheValueBeingWritten)
{
    TestSignal s(QStringLiteral("s"));
    s.setMatchEvent(1, QStringLiteral("{reset.gui}"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner late(QStringLiteral("late"));
    writer.connectOutput(&s);
    QObject receiver;
    QObject::connect(&s, &DataItem::matchEventResetGui, &receiver, [&] { late.connectInput(&s); });
    writer.write(1);
    EXPECT_TRUE(late.take().isEmpty());
    writer.write(2);
    EXPECT_EQ(late.take(), QStringList{"in 2"});
}

// A consumer connects a new writer: it does not get the echo of the value
// being written, the writers that were there do.
TEST(SignalWriteSnapshot, AWriterConnectedByAConsumerMissesTheEcho)
{
    for (bool bytes : {false, true}) {
        TestSignal s(QStringLiteral("s"), bytes ? DataItem::TypeId_char : DataItem::TypeId_uint64);
        RecordingOwner writer(QStringLiteral("writer"));
        RecordingOwner late(QStringLiteral("late writer"));
        RecordingOwner reader(QStringLiteral("reader"));
        writer.connectOutput(&s);
        reader.connectInput(&s);
        reader.whenReceived = [&] {
            late.connectOutput(&s);
            reader.whenReceived = nullptr;
        };
        if (bytes)
            writer.write(QByteArray("ab"));
        else
            writer.write(1);
        EXPECT_EQ(writer.take(), QStringList{bytes ? "echo bytes ab" : "echo 1"}) << bytes;
        EXPECT_TRUE(late.take().isEmpty()) << bytes;
        if (bytes)
            writer.write(QByteArray("cd"));
        else
            writer.write(2);
        EXPECT_EQ(late.take(), QStringList{bytes ? "echo bytes cd" : "echo 2"}) << bytes;
    }
}

// A port that was in the list at the start but was disconnected and
// connected again meanwhile is not handed the value: it left the signal in
// between.
TEST(SignalWriteSnapshot, APortDisconnectedAndConnectedAgainMeanwhileIsNotTouched)
{
    TestSignal s(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner first(QStringLiteral("first"));
    RecordingOwner second(QStringLiteral("second"));
    writer.connectOutput(&s);
    first.connectInput(&s);
    second.connectInput(&s);
    first.whenReceived = [&] {
        second.disconnectInput(&s);
        second.connectInput(&s);
        first.whenReceived = nullptr;
    };
    writer.write(1);
    EXPECT_EQ(first.take(), QStringList{"in 1"});
    EXPECT_TRUE(second.take().isEmpty());
    writer.write(2);
    EXPECT_EQ(second.take(), QStringList{"in 2"});
}

// A port deleted and a new one made in its place (the allocator may well
// hand it the same address) is a new port: it does not get the value.
TEST(SignalWriteSnapshot, APortReplacedMeanwhileIsNotTouched)
{
    TestSignal s(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner first(QStringLiteral("first"));
    RecordingOwner second(QStringLiteral("second"));
    writer.connectOutput(&s);
    first.connectInput(&s);
    second.connectInput(&s);
    first.whenReceived = [&] {
        second.in.reset();
        second.in.reset(s.createInputPort(&second));
        second.in->setConnection(&s);
        first.whenReceived = nullptr;
    };
    writer.write(1);
    EXPECT_TRUE(second.take().isEmpty());
    writer.write(2);
    EXPECT_EQ(second.take(), QStringList{"in 2"});
}

// The lists of the register and of the fields are copied at the start of a
// register write as well: a reader that a register consumer connects to a
// field misses the field's part of that write.
TEST(SignalWriteSnapshot, ARegisterWriteCopiesTheFieldListsAtItsStart)
{
    RegisterTree r;
    RecordingOwner regWriter(QStringLiteral("register writer"));
    RecordingOwner late(QStringLiteral("late"));
    regWriter.connectOutput(r.reg);
    r.regReader.whenReceived = [&] {
        late.connectInput(r.high);
        r.regReader.whenReceived = nullptr;
    };
    regWriter.write(0xA5);
    EXPECT_EQ(r.highReader.take(), QStringList{"in a derived"});
    EXPECT_TRUE(late.take().isEmpty());

    // And a field write: a field consumer connects a reader to the register.
    RecordingOwner lateToo(QStringLiteral("late too"));
    r.lowReader.whenReceived = [&] {
        lateToo.connectInput(r.reg);
        r.lowReader.whenReceived = nullptr;
    };
    r.writer.write(0x3);
    EXPECT_EQ(r.regReader.take(), (QStringList{"in a5", "in a3 derived"}));
    EXPECT_TRUE(lateToo.take().isEmpty());
}

// Connecting and disconnecting from inside receivers still works as before:
// a port removed before its turn is skipped, the others get the value.
TEST(SignalWriteSnapshot, PortsRemovedBeforeTheirTurnAreSkipped)
{
    TestSignal s(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner first(QStringLiteral("first"));
    RecordingOwner second(QStringLiteral("second"));
    RecordingOwner third(QStringLiteral("third"));
    writer.connectOutput(&s);
    first.connectInput(&s);
    second.connectInput(&s);
    third.connectInput(&s);
    first.whenReceived = [&] { second.disconnectInput(&s); };
    writer.write(1);
    EXPECT_EQ(first.take(), QStringList{"in 1"});
    EXPECT_TRUE(second.take().isEmpty());
    EXPECT_EQ(third.take(), QStringList{"in 1"});
}

} // namespace
