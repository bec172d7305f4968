// The signal base class and the ports: update rules, dispatch permission,
// echo, register coupling, reset, buffers, connect/disconnect and lifetimes,
// properties and look-ups.
#include "DataItem.h"
#include "Fifo.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "QtPrinters.h"
#include "SignalFixtures.h"

#include <QSignalSpy>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {


// --- Update rules ---------------------------------------------------------------------

struct RuleCase
{
    // The name generator at the end of the table turns this into the test's name, so it has to be
    // unique and made of letters, digits and underscores only.
    const char* label;
    Signal_PortOwner::UpdateRule rule;
    // Goes to the reader's constructor together with the rule. With UpdateRule_onRequest the table
    // expects depth 1 to deliver just the last value and depth 8 to deliver the three of them in
    // order.
    int depth;
    QStringList afterWrites;   // what the reader got while 1, 2, 3 were written
    QStringList afterTimer;    // what updateOwners() then delivered
    QList<quint64> taken;      // values the reader then takes with getValue()
};

// Holds no state: each case builds its own signal and owners, so the cases cannot influence each
// other.
class UpdateRuleTest : public ::testing::TestWithParam<RuleCase>
{
};

// Runs one reader through three stages in a fixed order: the writes, one updateOwners() call, and
// a getValue() loop. A value may show up in just one of them, so each stage is compared before the
// next one starts.
TEST_P(UpdateRuleTest, DeliversAsTheRuleSays)
{
    const RuleCase& c = GetParam();
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), c.rule, c.depth);
    ASSERT_TRUE(writer.connectOutput(&signal));
    ASSERT_TRUE(reader.connectInput(&signal));

    // Three different values make both loss and order visible: a reader that keeps only the latest
    // ends with 3, a buffered one with 1, 2, 3.
    for (quint64 v : {1, 2, 3})
        writer.write(v);
    // take() hands over what was recorded and leaves the record empty, so the next take() shows
    // only what updateOwners() added.
    EXPECT_EQ(reader.take(), c.afterWrites);
    // newValue has to be set exactly when something still waits, either for the timer or for
    // getValue(). After an immediate delivery both lists are empty and the flag must be down.
    EXPECT_EQ(reader.in->newValue, !c.afterTimer.isEmpty() || !c.taken.isEmpty());

    // Called by hand in place of a timer, which keeps the test independent of an event loop.
    signal.updateOwners();
    EXPECT_EQ(reader.take(), c.afterTimer);

    QList<quint64> taken;
    // getValue() moves the next waiting value into in->value and returns false when none is left.
    // Without a buffer it succeeds once, for 3, and then fails although in->value still holds 3.
    while (reader.in->getValue())
        taken << reader.in->value.value();
    EXPECT_EQ(taken, c.taken);
    EXPECT_FALSE(reader.in->newValue);
    // The signal keeps the last written value whatever the reader's rule does with its own copies.
    EXPECT_EQ(signal.currentValue.value(), 3u);
}

// Every row writes 1, 2, 3, and the last three columns say where they come out. For example,
// onRequest with depth 1 gives nothing during the writes, "in 3" from updateOwners() and nothing
// to getValue(), while noAutoUpdate with depth 8 stays silent until getValue() takes 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Rules, UpdateRuleTest,
    ::testing::Values(
        RuleCase{"onNewData", Signal_PortOwner::UpdateRule_onNewData, 4, {"in 1", "in 2", "in 3"}, {}, {}},
        RuleCase{"allOnNewData", Signal_PortOwner::UpdateRule_allOnNewData, 4, {"in 1", "in 2", "in 3"}, {}, {}},
        RuleCase{"onRequestLatest", Signal_PortOwner::UpdateRule_onRequest, 1, {}, {"in 3"}, {}},
        RuleCase{"onRequestBuffered", Signal_PortOwner::UpdateRule_onRequest, 8, {}, {"in 1", "in 2", "in 3"}, {}},
        RuleCase{"noAutoUpdateLatest", Signal_PortOwner::UpdateRule_noAutoUpdate, 0, {}, {}, {3}},
        RuleCase{"noAutoUpdateBuffered", Signal_PortOwner::UpdateRule_noAutoUpdate, 8, {}, {}, {1, 2, 3}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.label); });

// The value 7 is written while the reader polls and is still unread when the rule changes. It must
// not surface later under the new rule.
TEST(SignalPorts, SetUpdateRuleRebuildsTheBufferAndDropsWaitingValues)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    // Without a buffer to begin with, the null check after the rule change would prove nothing.
    ASSERT_NE(reader.in->getBuffer(), nullptr);
    writer.write(7);
    // Moves the connected port to immediate delivery: the buffer goes, 7 goes with it, and
    // newValue falls. The connection stays, as the arrival of 8 shows.
    reader.setUpdateRule(Signal_PortOwner::UpdateRule_onNewData);
    EXPECT_EQ(reader.in->getBuffer(), nullptr);
    EXPECT_FALSE(reader.in->newValue);
    writer.write(8);
    EXPECT_EQ(reader.take(), QStringList{"in 8"});
}

// --- Who receives what --------------------------------------------------------------------

TEST(SignalPorts, AnOwnerNeverReceivesItsOwnWritesThroughItsInputPort)
{
    // A fresh signal and owner per rule, because each rule would hand over a value at a different
    // moment: during the write, in updateOwners(), or in getValue().
    for (auto rule : {Signal_PortOwner::UpdateRule_onNewData, Signal_PortOwner::UpdateRule_onRequest,
                      Signal_PortOwner::UpdateRule_noAutoUpdate}) {
        TestSignal signal(QStringLiteral("s"));
        RecordingOwner self(QStringLiteral("self"), rule);
        // An echo would also land in take(), so it is switched off to leave the input port as the
        // only possible source.
        self.echoEnabled = false;
        self.connectInput(&signal);
        self.connectOutput(&signal);
        self.write(5);
        // Needed for UpdateRule_onRequest, which would deliver the value here and not during
        // write().
        signal.updateOwners();
        EXPECT_TRUE(self.take().isEmpty()) << rule;
        // Covers UpdateRule_noAutoUpdate, where a waiting value would show through getValue() and
        // not as a recorded call.
        EXPECT_FALSE(self.in->getValue()) << rule;
    }
}

// The three owners read and write the same signal. What the unique producer writes goes to the
// others, and what another owner writes goes to the unique producer alone.
TEST(SignalPorts, UniqueProducerDecidesWhoHearsWhom)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner producer(QStringLiteral("P"));
    RecordingOwner a(QStringLiteral("A"));
    RecordingOwner b(QStringLiteral("B"));
    // Has to be set before connectOutput(), since connecting is what enters the owner in
    // signal.uniqueProducer.
    producer.isUniqueProducer = true;
    for (RecordingOwner* owner : {&producer, &a, &b}) {
        // Keeps echoes out of the records, so that each entry checked below came through an input
        // port.
        owner->echoEnabled = false;
        owner->connectInput(&signal);
        owner->connectOutput(&signal);
    }
    EXPECT_EQ(signal.uniqueProducer, &producer);

    producer.write(1);
    // The producer has an input port on this signal too, but its own value does not come back to
    // it.
    EXPECT_TRUE(producer.take().isEmpty());
    EXPECT_EQ(a.take(), QStringList{"in 1"});
    EXPECT_EQ(b.take(), QStringList{"in 1"});

    a.write(2);
    // A's value 2 reaches P but not B: between two ordinary writers the signal passes nothing on
    // while a unique producer is connected.
    EXPECT_EQ(producer.take(), QStringList{"in 2"});
    EXPECT_TRUE(a.take().isEmpty());
    EXPECT_TRUE(b.take().isEmpty());

    // A second unique producer replaces the first, with a warning; the first
    // leaving then takes nothing from the second.
    MessageCapture messages;
    // Q connects only its output, which is enough to take over the role.
    RecordingOwner second(QStringLiteral("Q"));
    second.isUniqueProducer = true;
    second.connectOutput(&signal);
    EXPECT_EQ(signal.uniqueProducer, &second);
    EXPECT_TRUE(messages.contains(QtWarningMsg, QStringLiteral("Replacing unique data producer on signal s")));
    // P is no longer the entered producer. Its leaving must compare owners before clearing the
    // pointer, or Q would lose the role here.
    producer.disconnectOutput(&signal);
    EXPECT_EQ(signal.uniqueProducer, &second);
    // Now the entered producer itself leaves, and the pointer must be cleared so that it cannot
    // outlive the owner.
    second.disconnectOutput(&signal);
    EXPECT_EQ(signal.uniqueProducer, nullptr);
}

TEST(SignalPorts, ExcludedProducersAreIgnored)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"));
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    // The set belongs to the reader's port and holds owners, not ports, so the exclusion concerns
    // this one reader and whatever that owner writes.
    reader.in->excludedProducers.insert(&writer);
    writer.write(1);
    EXPECT_TRUE(reader.take().isEmpty());
}

// Two switches work together: the owner's echoEnabled decides whether that owner receives echoes,
// and the port's echoEnabled decides whether a write through that port sends any.
TEST(SignalPorts, EchoReachesEveryWriterThatAsksForIt)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner first(QStringLiteral("first"));
    RecordingOwner second(QStringLiteral("second"));
    RecordingOwner quiet(QStringLiteral("quiet"));
    // Still connected as a writer, so its empty record shows that the owner's switch holds it back
    // and not a missing connection.
    quiet.echoEnabled = false;
    for (RecordingOwner* owner : {&first, &second, &quiet})
        owner->connectOutput(&signal);

    first.write(4);
    // The writer itself is among the receivers: an echo goes to the writing side, the author of
    // the value included.
    EXPECT_EQ(first.take(), QStringList{"echo 4"});
    EXPECT_EQ(second.take(), QStringList{"echo 4"});
    EXPECT_TRUE(quiet.take().isEmpty());

    // A port that does not ask for an echo writes without one.
    first.out->echoEnabled = false;
    first.write(5);
    EXPECT_TRUE(first.take().isEmpty());
    // second still wants echoes. It gets none because the port that wrote 5 sends none.
    EXPECT_TRUE(second.take().isEmpty());

    // Byte arrays echo through the byte-array echo.
    second.out->setValue(QByteArray("ab"));
    EXPECT_EQ(first.take(), QStringList{"echo bytes ab"});
}

TEST(SignalPorts, ByteArrayWritesLeaveTheScalarValueAlone)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"));
    // The writer's record is not examined here; only the reader and the signal's own state matter.
    writer.echoEnabled = false;
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    writer.write(9);
    // Discards "in 9" so that the next take() holds the byte array alone.
    reader.take();
    signal.updateModelValueEnabled = true;
    // A byte-array record carries the value 0, which must not fire.
    signal.setMatchEvent(0, QStringLiteral("{reset.gui}"));
    // Must exist before the write, as a spy counts only emissions made after its creation.
    QSignalSpy fired(&signal, &DataItem::matchEventResetGui);
    writer.out->setValue(QByteArray("xyz"));
    EXPECT_EQ(reader.take(), QStringList{"bytes xyz"});
    // The array was delivered and reached modelValue, yet currentValue still holds the 9 of the
    // earlier scalar write.
    EXPECT_EQ(signal.currentValue.value(), 9u);
    EXPECT_EQ(signal.modelValue, QVariant(QByteArray("xyz")));
    EXPECT_EQ(fired.size(), 0);
}

TEST(SignalPorts, OneRecordIsSharedByEveryConsumer)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner a(QStringLiteral("a"), Signal_PortOwner::UpdateRule_noAutoUpdate);
    RecordingOwner b(QStringLiteral("b"), Signal_PortOwner::UpdateRule_noAutoUpdate);
    writer.connectOutput(&signal);
    a.connectInput(&signal);
    b.connectInput(&signal);
    writer.write(3);
    // No getValue() has been called: without a buffer the write already places its record in each
    // port's value. Sharing means that a further consumer costs a reference and not a copy of the
    // bytes.
    EXPECT_TRUE(a.in->value.isSharedWith(b.in->value));
    EXPECT_TRUE(a.in->value.isSharedWith(signal.currentValue));
}

// --- Register and fields ------------------------------------------------------------------

struct RegisterFixture
{
    // Builds an 8-bit register split into two 4-bit fields, low at bit 0 and high at bit 4, with
    // one reader on each of the three signals. The only writer sits on the register; a test that
    // writes a field has to connect its own.
    RegisterFixture()
    {
        reg = tree.add(tree.root.get(), QStringLiteral("reg"), DataItem::TypeId_register, 8);
        low = tree.add(reg, QStringLiteral("low"), DataItem::TypeId_bitfield, 4, 0);
        high = tree.add(reg, QStringLiteral("high"), DataItem::TypeId_bitfield, 4, 4);
        // Leaves the writer's record empty of echoes, so tests can look at the readers without
        // clearing it first.
        writer.echoEnabled = false;
        writer.connectOutput(reg);
        regReader.connectInput(reg);
        lowReader.connectInput(low);
        highReader.connectInput(high);
    }
    // Declared before the owners and therefore destroyed after them: the owners leave their
    // signals while those still exist.
    SignalTree tree;
    // Plain pointers to signals that live in the tree. They are set in the constructor body and
    // must not be used once the tree is gone.
    TestSignal* reg;
    TestSignal* low;
    TestSignal* high;
    RecordingOwner writer{QStringLiteral("writer")};
    RecordingOwner regReader{QStringLiteral("regReader")};
    RecordingOwner lowReader{QStringLiteral("lowReader")};
    RecordingOwner highReader{QStringLiteral("highReader")};
};

TEST(SignalRegister, ARegisterWriteHandsEveryFieldItsBits)
{
    RegisterFixture f;
    // 0xA5 is 1010 0101 in binary. Low takes 0xA5 & 0xF = 0x5, and high takes (0xA5 >> 4) & 0xF =
    // 0xA.
    f.writer.write(0xA5);
    // Recorded values are in hexadecimal. The register's reader sees a direct write, without the
    // word "derived" that marks values computed from another signal.
    EXPECT_EQ(f.regReader.take(), QStringList{"in a5"});
    EXPECT_EQ(f.lowReader.take(), QStringList{"in 5 derived"});
    EXPECT_EQ(f.highReader.take(), QStringList{"in a derived"});
    EXPECT_EQ(f.low->currentValue.value(), 0x5u);
    EXPECT_EQ(f.high->currentValue.value(), 0xAu);
}

// One write to the field and the register value that must follow from it, starting from 0xFF.
struct FieldCase
{
    // May be wider than the field; bits above the field's three are expected to be cut.
    quint64 written;
    quint64 registerAfter;
};

class SignalFieldWrite : public ::testing::TestWithParam<FieldCase>
{
};

// A 3-bit field at offset 4 of a register that holds 0xFF.
TEST_P(SignalFieldWrite, ReplacesOnlyTheFieldBitsOfTheRegister)
{
    // A register of its own and not RegisterFixture, because the field must leave register bits on
    // both sides of it: bits 0 to 3 below and bit 7 above.
    SignalTree tree;
    TestSignal* reg = tree.add(tree.root.get(), QStringLiteral("reg"), DataItem::TypeId_register, 8);
    TestSignal* field = tree.add(reg, QStringLiteral("field"), DataItem::TypeId_bitfield, 3, 4);
    // Set directly and not through a port, so this start value triggers no delivery and no field
    // update.
    reg->currentValue.setValue(0xFF);
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner regReader(QStringLiteral("regReader"));
    writer.echoEnabled = false;
    writer.connectOutput(field);
    regReader.connectInput(reg);

    // The field covers the mask 0x70, so the register becomes (0xFF & ~0x70) | ((written & 7) <<
    // 4). Writing 2 gives 0x8F | 0x20 = 0xAF.
    writer.write(GetParam().written);
    EXPECT_EQ(reg->currentValue.value(), GetParam().registerAfter);
    // The expected text is built in base 16 to match the recorder. "derived" appears because the
    // register changed through its field and not through a write of its own.
    EXPECT_EQ(regReader.take(), QStringList{QStringLiteral("in %1 derived").arg(GetParam().registerAfter, 0, 16)});
}

// With the register at 0xFF, 0x7 changes nothing, 0x0 clears bits 4 to 6 and leaves 0x8F, 0xF
// counts as 0x7, and 0x2 leaves only bit 5 of the field set, giving 0xAF.
INSTANTIATE_TEST_SUITE_P(Values, SignalFieldWrite,
                         ::testing::Values(FieldCase{0x7, 0xFF}, FieldCase{0x0, 0x8F}, FieldCase{0xF, 0xFF},
                                           FieldCase{0x2, 0xAF}));

// Splitting a register write creates new records for the fields. They must carry the time of the
// original and not the moment of the split, or a register and its fields would disagree about when
// a value arrived.
TEST(SignalRegister, DerivedRecordsKeepTheWrittenTime)
{
    RegisterFixture f;
    Signal_Data data;
    // A new record starts as a byte array, so it has to be declared a scalar before it can stand
    // for a register value.
    data.setKind(Signal_Data::Kind_scalar);
    data.setValue(0x12);
    // A fixed time that a freshly stamped record would hold only at 1.234 seconds past midnight,
    // so a match shows that the time was carried over.
    data.setTime(1234);
    f.writer.out->setValue(data);
    EXPECT_EQ(f.low->currentValue.time(), 1234);
    EXPECT_EQ(f.high->currentValue.time(), 1234);
}

// Two layouts that share no bit with the register: a field of width 0, and one that starts at bit
// 70 of a 64-bit value. Both directions are tried, field to register and register to field.
TEST(SignalRegister, ZeroWidthAndFarOffsetsChangeNothing)
{
    SignalTree tree;
    TestSignal* reg = tree.add(tree.root.get(), QStringLiteral("reg"), DataItem::TypeId_register, 64);
    TestSignal* empty = tree.add(reg, QStringLiteral("empty"), DataItem::TypeId_bitfield, 0, 0);
    // Shifting a 64-bit integer by 70 is undefined in C++, so the coupling has to treat such an
    // offset as a case of its own and not shift by it.
    TestSignal* far = tree.add(reg, QStringLiteral("far"), DataItem::TypeId_bitfield, 4, 70);
    // A start value other than zero, so that a register cleared by mistake would be noticed.
    reg->currentValue.setValue(0x1234);
    RecordingOwner writer(QStringLiteral("writer"));
    writer.connectOutput(empty);
    writer.write(0xFFFF);
    EXPECT_EQ(reg->currentValue.value(), 0x1234u);
    // A connected port refuses another signal, so the writer has to let go before it can move to
    // the next one.
    writer.disconnectOutput(empty);
    writer.connectOutput(far);
    writer.write(0xF);
    EXPECT_EQ(reg->currentValue.value(), 0x1234u);
    writer.disconnectOutput(far);
    writer.connectOutput(reg);
    // With every register bit set, any bit that leaked into a field would show as a value other
    // than 0.
    writer.write(~0ULL);
    EXPECT_EQ(empty->currentValue.value(), 0u);
    EXPECT_EQ(far->currentValue.value(), 0u);
}

// --- Reset -------------------------------------------------------------------------------

TEST(SignalReset, DeliversTheDefaultToEveryPortAndChild)
{
    // The reset starts at the root and has to pass through a group to reach the leaf, which is
    // where the ports are.
    SignalTree tree;
    TestSignal* group = tree.add(tree.root.get(), QStringLiteral("group"), DataItem::TypeId_group);
    TestSignal* leaf = tree.add(group, QStringLiteral("leaf"));
    leaf->setDefault(QStringLiteral("0x2a"));
    RecordingOwner writer(QStringLiteral("writer"));
    // A polling reader with a buffer, because a reset must both clear what waits there and hand
    // over the default at once, although this rule otherwise calls nobody.
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
    writer.echoEnabled = false;
    writer.connectOutput(leaf);
    reader.connectInput(leaf);
    // Leaves 7 waiting in the buffer. If the reset did not clear it, the reader would take the old
    // value after the default.
    writer.write(7);
    ASSERT_TRUE(reader.in->newValue);

    tree.root->reset();
    // 0x2a reaches both sides, the reader through its input port and the writer through its output
    // port, marked "default" to tell it from an ordinary value or an echo.
    EXPECT_EQ(reader.take(), QStringList{"default 2a"});
    EXPECT_EQ(writer.take(), QStringList{"default 2a"});
    // The default was delivered by a call, so it must not also be left waiting for getValue().
    EXPECT_FALSE(reader.in->newValue);
    EXPECT_EQ(reader.in->getBufferLength(), 0);
    EXPECT_EQ(leaf->currentValue.value(), 0x2Au);
    // The port refers to the default's own record, so the reset made no copy of it for the port.
    EXPECT_TRUE(reader.in->value.isSharedWith(leaf->defaultValue));
}

// Unlike the leaf in the test above, a register with fields keeps its last value on reset(), and
// its reader is told nothing.
TEST(SignalReset, LeavesARegisterAndItsFieldsAlone)
{
    RegisterFixture f;
    f.writer.write(0xA5);
    // Removes "in a5", so the check at the end can only fail because of the reset.
    f.regReader.take();
    f.reg->reset();
    EXPECT_EQ(f.reg->currentValue.value(), 0xA5u);
    EXPECT_EQ(f.low->currentValue.value(), 0x5u);
    EXPECT_TRUE(f.regReader.take().isEmpty());
}

// --- Buffers and byte-wise reading -----------------------------------------------------------

TEST(SignalBuffer, AFullBufferOnTheGuiThreadDropsWithoutWaiting)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    // Room for two values, so 98 of the 100 writes below find the buffer full.
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 2);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    ASSERT_NE(reader.in->getBuffer(), nullptr);
    for (quint64 v = 1; v <= 100; ++v)
        writer.write(v);
    // None of the 98 drops waited for room (10 ms each on another thread).
    EXPECT_EQ(reader.in->getBuffer()->writeWaits(), 0);
    QList<quint64> taken;
    while (reader.in->getValue())
        taken << reader.in->value.value();
    // The first values stay and later ones are lost: a full buffer refuses new data and does not
    // overwrite what waits.
    EXPECT_EQ(taken, (QList<quint64>{1, 2}));
}

TEST(SignalBuffer, RawBuffersKeepOnlyTheValueBytes)
{
    // A 16-bit signal whose values take two bytes in a buffer. The depth of 4 on the reader then
    // means four values of two bytes.
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_uint16, 16, false, 2);
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    // 0x10203 needs more than 16 bits. Only the low two bytes are stored, so 0x0203 is what waits.
    writer.write(0x10203);
    writer.write(0x0405);
    // Counted in bytes and not in values: two values of two bytes each.
    EXPECT_EQ(reader.in->getBufferLength(), 4);
    char bytes[8] = {};
    // Three bytes of room hold one whole value. The third byte stays unused, because a scalar is
    // not split between calls.
    EXPECT_EQ(reader.in->takeValues(bytes, 3, false), 2);
    // The low byte comes first: 0x0203 is read as 03 02.
    EXPECT_EQ(QByteArray(bytes, 2), QByteArray("\x03\x02", 2));
    // The second value is put together again from its two bytes and comes back as a scalar record,
    // although the buffer kept no record of its kind.
    EXPECT_TRUE(reader.in->getValue());
    EXPECT_EQ(reader.in->value.value(), 0x0405u);
    EXPECT_TRUE(reader.in->value.isScalar());
    EXPECT_FALSE(reader.in->newValue);
}

TEST(SignalBuffer, TakeValuesLeavesTheTailOfAnArrayWaiting)
{
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_char, 8, false, 1);
    RecordingOwner writer(QStringLiteral("writer"));
    // Depth 0 means no buffer: the array waits as the port's current value, and the port has to
    // remember how much of it has been taken.
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 0);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    writer.out->setValue(QByteArray("abcde"));
    char bytes[8] = {};
    EXPECT_EQ(reader.in->takeValues(bytes, 3, false), 3);
    EXPECT_EQ(QByteArray(bytes, 3), QByteArray("abc"));
    // Three of the five bytes are gone and two still wait, so the flag must stay up, or a reader
    // that checks it would lose the tail.
    EXPECT_TRUE(reader.in->newValue);
    // The limit of 8 is larger than what is left, so the call returns the remaining 2.
    EXPECT_EQ(reader.in->takeValues(bytes, 8, false), 2);
    EXPECT_EQ(QByteArray(bytes, 2), QByteArray("de"));
    EXPECT_FALSE(reader.in->newValue);
    // The writer's record is not cut.
    EXPECT_EQ(reader.in->takeValues(bytes, 8, false), 0);
}

// The buffer holds four one-byte values. An array goes in completely or not at all, so a reader
// never meets the first half of one whose rest is missing.
TEST(SignalBuffer, ArraysThatDoNotFitAreDroppedWhole)
{
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_char, 8, false, 1);
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    writer.out->setValue(QByteArray("abc"));
    writer.out->setValue(QByteArray("de"));       // one byte of room: dropped whole
    // Fits in the byte that "de" could not use: an earlier drop does not keep later, smaller data
    // out.
    writer.out->setValue(QByteArray("f"));
    writer.out->setValue(QByteArray("ghijklmn")); // larger than the buffer
    char bytes[8] = {};
    // "abc" and "f" come out in one call: a raw buffer keeps no borders between the arrays written
    // to it.
    EXPECT_EQ(reader.in->takeValues(bytes, 8, false), 4);
    EXPECT_EQ(QByteArray(bytes, 4), QByteArray("abcf"));
    // Taking the four bytes freed the room, so writing works again after both kinds of drop.
    writer.out->setValue(QByteArray("op"));
    EXPECT_EQ(reader.in->takeValues(bytes, 8, false), 2);
    EXPECT_EQ(QByteArray(bytes, 2), QByteArray("op"));
}

// A raw buffer of a signal wider than a byte moves whole values of its
// width: an array that is not made of whole values cannot go in whole, so it
// is dropped whole, and said so, as one that does not fit.
TEST(SignalBuffer, ArraysInAWideRawBufferGoInWholeOrAreDroppedWholeAndReported)
{
    // Four bytes per value and a depth of 4 give the buffer room for 16 bytes.
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_uint32, 32, false, 4);
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    MessageCapture messages;
    writer.out->setValue(QByteArray("abcdef")); // one and a half values
    writer.out->setValue(QByteArray("xyz"));    // less than one value
    EXPECT_EQ(messages.texts(QtWarningMsg), (QStringList{"Data dropped for signal s (6 bytes)",
                                                         "Data dropped for signal s (3 bytes)"}));
    // Neither array left a part behind. "abcdef" would otherwise have stored "abcd" and lost "ef".
    EXPECT_FALSE(reader.in->newValue);
    EXPECT_EQ(reader.in->getBufferLength(), 0);

    messages.clear();
    // Two arrays of two whole values each fill the 16 bytes exactly, which leaves nothing for the
    // third write.
    writer.out->setValue(QByteArray("abcdefgh"));
    writer.out->setValue(QByteArray("ijklmnop"));
    writer.out->setValue(QByteArray("qrst")); // no room left for it
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList{"Data dropped for signal s (4 bytes)"});
    char bytes[16] = {};
    EXPECT_EQ(reader.in->takeValues(bytes, 16, false), 16);
    // The dropped "qrst" left no trace, and the two accepted arrays follow each other without a
    // gap.
    EXPECT_EQ(QByteArray(bytes, 16), QByteArray("abcdefghijklmnop"));

    // An empty array asks for nothing and drops nothing.
    messages.clear();
    writer.out->setValue(QByteArray());
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The drop report fills its place markers in one go: a name that holds a
// place marker of its own comes out as it is.
TEST(SignalBuffer, TheDropReportKeepsNamesWithPlaceMarkers)
{
    // Each name contains something that QString::arg() would take for a place to fill in,
    // including the localised form %L1.
    for (const QString& name : {QStringLiteral("a%1b"), QStringLiteral("%2"), QStringLiteral("x%L1")}) {
        TestSignal signal(name, DataItem::TypeId_char, 8, false, 1);
        RecordingOwner writer(QStringLiteral("writer"));
        RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
        writer.connectOutput(&signal);
        reader.connectInput(&signal);
        // With records kept, this reader reaches the report through takeValues() with dropping on,
        // while the raw reader below reaches it through a write that does not fit.
        reader.in->setBufferMetaData(true);
        MessageCapture messages;
        writer.out->setValue(QByteArray("abcde"));
        char bytes[8] = {};
        // Takes "abc" of the five bytes and drops "de", which is the source of the 2 in the
        // message.
        EXPECT_EQ(reader.in->takeValues(bytes, 3, true), 3);
        // A single arg() call, made after the number is already in the text. A second one would
        // fill the marker that came in with the name.
        EXPECT_EQ(messages.texts(QtWarningMsg), QStringList{QStringLiteral("Data dropped for signal %1 (2 bytes)").arg(name)});

        // The raw buffer's report too.
        RecordingOwner raw(QStringLiteral("raw"), Signal_PortOwner::UpdateRule_noAutoUpdate, 2);
        raw.connectInput(&signal);
        // Clears the first report. The write below goes to both readers, and the one message
        // expected belongs to raw, since the record buffer takes the three bytes without
        // complaint.
        messages.clear();
        writer.out->setValue(QByteArray("xyz"));
        EXPECT_EQ(messages.texts(QtWarningMsg), QStringList{QStringLiteral("Data dropped for signal %1 (3 bytes)").arg(name)});
    }
}

// Follows one port through record keeping: reading without dropping, reading with dropping, a
// scalar too large for the caller's space, and leaving with a record still waiting.
TEST(SignalBuffer, RecordBuffersKeepTimeAndBytesAndDropPartialsOnRequest)
{
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_char, 8, false, 1);
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    // From here on the buffer holds references to whole records, so borders between arrays and the
    // time of each survive until they are read.
    reader.in->setBufferMetaData(true);

    writer.out->setValue(QByteArray("abcde"));
    writer.out->setValue(QByteArray("fg"));
    // Seven bytes wait in total, but the length asked for is that of the next record: 5 for
    // "abcde".
    EXPECT_EQ(reader.in->getBufferLength(), 5);
    char bytes[16] = {};
    // Without dropping, the tail waits for the next call.
    EXPECT_EQ(reader.in->takeValues(bytes, 3, false), 3);
    // What is left of the first record, "de". The "fg" behind it is still not counted.
    EXPECT_EQ(reader.in->getBufferLength(), 2);
    // One call goes on from record to record while there is room: "de" first, then "fg".
    EXPECT_EQ(reader.in->takeValues(bytes, 16, false), 4);
    EXPECT_EQ(QByteArray(bytes, 4), QByteArray("defg"));
    EXPECT_FALSE(reader.in->newValue);

    MessageCapture messages;
    writer.out->setValue(QByteArray("abcde"));
    writer.out->setValue(QByteArray("xy"));
    // With dropping on, the call ends inside "abcde" and throws "de" away, so the next read starts
    // at a record border, with "xy".
    EXPECT_EQ(reader.in->takeValues(bytes, 3, true), 3);
    EXPECT_TRUE(messages.contains(QtWarningMsg, QStringLiteral("Data dropped for signal s (2 bytes)")));
    EXPECT_TRUE(reader.in->getValue());
    EXPECT_EQ(reader.in->value.bytes(), QByteArray("xy"));

    // A scalar that does not fit ends the call and stays waiting.
    signal.bytes = 8;
    writer.write(1);
    // The value now takes eight bytes and the caller has room for four. A scalar is handed over
    // whole or not at all, so nothing is copied, and nothing is dropped either.
    EXPECT_EQ(reader.in->takeValues(bytes, 4, false), 0);
    EXPECT_TRUE(reader.in->newValue);
    // The same value is still there once the caller offers enough room.
    EXPECT_EQ(reader.in->takeValues(bytes, 8, false), 8);

    // Waiting records are released when the port goes (ASan checks).
    writer.out->setValue(QByteArray("left"));
}

// The last argument of takeValues() only matters when records are kept. Here the port holds a
// single value without a buffer, so "de" stays waiting and no loss is reported.
TEST(SignalBuffer, WithoutRecordBuffersDropPartialChangesNothing)
{
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_char, 8, false, 1);
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 0);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    MessageCapture messages;
    writer.out->setValue(QByteArray("abcde"));
    char bytes[8] = {};
    EXPECT_EQ(reader.in->takeValues(bytes, 3, true), 3);
    EXPECT_TRUE(reader.in->newValue);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A stream reader asks how much the next value holds, then takes that much,
// as the data-message handler does on every tick. Whatever waits in a record
// buffer must come out that way, scalars and empty arrays included.
struct StreamCase
{
    // Becomes the test's name, so the same limits apply as for the labels of the update rules.
    const char* label;
    QList<QVariant> writes; // QByteArray: an array write; qulonglong: a scalar write
    // What the chunks add up to in writing order. An empty array contributes nothing but must
    // still be used up.
    QByteArray expected;
};

class RecordStreamTest : public ::testing::TestWithParam<StreamCase>
{
};

// Asks for the length and takes that many bytes on each tick, until newValue falls. A record that
// announced a length its value cannot be taken with would block the ones behind it for good.
TEST_P(RecordStreamTest, AReaderLoopEmptiesTheBuffer)
{
    const StreamCase& c = GetParam();
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_char, 8, false, 1);
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 8);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    reader.in->setBufferMetaData(true);
    for (const QVariant& write : c.writes) {
        // The stored type of the QVariant selects the write, so a scalar row has to be a number
        // and not a byte array of one character.
        if (write.userType() == QMetaType::QByteArray)
            writer.out->setValue(write.toByteArray());
        else
            writer.write(write.toULongLong());
    }

    QByteArray out;
    // The limit ends the test if the reader stops making progress. Two writes allow four ticks,
    // twice what one record per tick would need.
    for (int tick = 0; tick < 2 * c.writes.size() && reader.in->newValue; ++tick) {
        QByteArray chunk(reader.in->getBufferLength(), '\0');
        // Cuts the chunk to the bytes really delivered, so that the zeros it was filled with do
        // not get into the result.
        chunk.resize(reader.in->takeValues(chunk.data(), chunk.size(), true));
        out += chunk;
    }
    EXPECT_EQ(out, c.expected);
    EXPECT_FALSE(reader.in->newValue);
    // Looks at the buffer itself, since a lowered flag alone could hide a record that was left
    // behind.
    EXPECT_EQ(reader.in->getBuffer()->getCount(), 0);
}

// In "scalarFirst" the signal is one byte wide, so the scalar 'A' takes one byte and "bc" follows
// it. In "emptyArrayFirst" the empty record has to be consumed before "xy" can be reached.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordStreamTest,
    ::testing::Values(StreamCase{"arrays", {QByteArray("abc"), QByteArray("de")}, "abcde"},
                      StreamCase{"scalarFirst", {QVariant(qulonglong('A')), QByteArray("bc")}, "Abc"},
                      StreamCase{"emptyArrayFirst", {QByteArray(), QByteArray("xy")}, "xy"},
                      StreamCase{"emptyArraysOnly", {QByteArray(), QByteArray()}, ""}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.label); });

TEST(SignalBuffer, SwitchingRecordKeepingDropsWhatWaitsInTheOldForm)
{
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_uint16, 16, false, 2);
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    // Raw value bytes must not be read back as record references: four
    // 2-byte values fill the width of one...
    for (quint64 v : {0x1234, 0x5678, 0x9ABC, 0xDEF0})
        writer.write(v);
    // The change of form comes while four raw values wait. They are discarded and not converted,
    // which leaves the buffer empty in its new form.
    reader.in->setBufferMetaData(true);
    EXPECT_FALSE(reader.in->newValue);
    EXPECT_EQ(reader.in->getBuffer()->getCount(), 0);
    // ...and waiting records must be released, not forgotten (ASan checks).
    writer.write(0x9ABC);
    // Now a scalar record and an array record wait, so the switch back has both kinds to release.
    writer.out->setValue(QByteArray("xy"));
    reader.in->setBufferMetaData(false);
    EXPECT_FALSE(reader.in->newValue);
    // Shows that the raw buffer works again after two switches and that the first value read is a
    // new one.
    writer.write(0x0102);
    ASSERT_TRUE(reader.in->getValue());
    EXPECT_EQ(reader.in->value.value(), 0x0102u);
}

// --- Connecting, disconnecting and lifetimes ---------------------------------------------------

TEST(SignalConnection, RefusalsLeaveEverythingAsItWasAndSayWhy)
{
    SignalTree tree;
    TestSignal* a = tree.add(tree.root.get(), QStringLiteral("a"));
    TestSignal* b = tree.add(tree.root.get(), QStringLiteral("b"));
    RecordingOwner owner(QStringLiteral("owner"));
    // Makes the owner note "reload" whenever it is told that its connection changed, which lets
    // the test tell a refusal from a success.
    owner.recordReloads = true;
    LogCapture log;

    // Disconnecting a port that has no signal counts as success, but it is no change: no reload
    // and no log entry follow.
    EXPECT_TRUE(owner.in->setConnection(nullptr));
    EXPECT_TRUE(owner.take().isEmpty());
    EXPECT_TRUE(owner.in->setConnection(a));
    EXPECT_TRUE(owner.out->setConnection(a));
    EXPECT_EQ(owner.take(), (QStringList{"reload", "reload"}));
    // Even the signal it is already connected to is refused. A port has to be disconnected before
    // any new connection.
    EXPECT_FALSE(owner.in->setConnection(a));
    EXPECT_FALSE(owner.out->setConnection(b));
    EXPECT_TRUE(owner.take().isEmpty());
    // The refused calls must not have entered a port twice.
    EXPECT_EQ(a->consumerPorts.size(), 1);
    EXPECT_EQ(a->producerPorts.size(), 1);

    // A port that somebody else took out of the list cannot be removed.
    a->consumerPorts.clear();
    // The port still names its signal, but the signal's list no longer holds the port. The call
    // fails and leaves getSignal() as it was.
    EXPECT_FALSE(owner.in->setConnection(nullptr));
    EXPECT_EQ(owner.in->getSignal(), a);
    // Restores the list so that the regular disconnect at the end finds the port.
    a->consumerPorts.append(owner.in.get());
    // An unconnected port that a list already holds cannot join it twice.
    TestPortIn stray(&owner);
    b->consumerPorts.append(&stray);
    EXPECT_FALSE(stray.setConnection(b));
    // stray dies before the tree does, so b must not keep a pointer to it.
    b->consumerPorts.clear();

    // Six entries for the calls so far, in order. The wording takes the signal's side: an input
    // port of an owner is listed among the signal's outputs. Whole texts are compared, so changing
    // a log message means changing them here.
    EXPECT_EQ(log.texts(QvLog_Interface::Type_debug),
              (QStringList{"Signal_PortIn::setConnection(a): getSignal()->outputs.append(owner)",
                           "Signal_PortOut::setConnection(a): getSignal()->inputs.append(owner)",
                           "Signal_PortIn::setConnection(a): ERROR disconnect signal first 'a'",
                           "Signal_PortOut::setConnection(b): ERROR disconnect signal first 'a'",
                           "Signal_PortIn::setConnection(a): ERROR not found getSignal()->outputs.remove(owner)",
                           "Signal_PortIn::setConnection(b): ERROR  already exixts getSignal()->outputs.append(owner)"}));
    log.clear();
    EXPECT_TRUE(owner.in->setConnection(nullptr));
    EXPECT_TRUE(owner.out->setConnection(nullptr));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_debug),
              (QStringList{"Signal_PortIn::setConnection(a): getSignal()->outputs.remove(owner)",
                           "Signal_PortOut::setConnection(a): getSignal()->inputs.remove(owner)"}));
}

TEST(SignalConnection, ReceiversMayDisconnectAndDeleteOtherPortsDuringAWrite)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    writer.connectOutput(&signal);

    // The first reader takes the second one down when it receives a value.
    auto second = std::make_unique<RecordingOwner>(QStringLiteral("second"));
    // Records the value and then deletes the other owner from inside the call, while the signal is
    // still handing the same write to its consumers.
    struct Killer : RecordingOwner
    {
        using RecordingOwner::RecordingOwner;
        // Points at the test's own unique_ptr, not at the owner, so that the reset is visible to
        // the test and the owner is not deleted a second time at the end.
        std::unique_ptr<RecordingOwner>* victim = nullptr;
        void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override
        {
            RecordingOwner::receiveValue(port, value, direct);
            // Destroys second together with its ports. The running delivery must notice that the
            // port has gone and must not call it.
            victim->reset();
        }
    } first(QStringLiteral("first"));
    first.victim = &second;
    // Connected before second, so second's port comes later in the list and is still to be served
    // when it disappears.
    first.connectInput(&signal);
    second->connectInput(&signal);
    writer.write(1);
    EXPECT_EQ(first.take(), QStringList{"in 1"});
    EXPECT_FALSE(second);
    // Only first's port remains: the deleted owner's port took itself off the list.
    EXPECT_EQ(signal.consumerPorts.size(), 1);
}

TEST(SignalLifetime, AnOwnerDeletedWhileConnectedLeavesNoPortBehind)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    writer.connectOutput(&signal);
    {
        // Lives in an inner scope and is destroyed while connected on both sides, entered as
        // unique producer and with a record waiting in its buffer.
        RecordingOwner reader(QStringLiteral("reader"), Signal_PortOwner::UpdateRule_noAutoUpdate, 4);
        reader.isUniqueProducer = true;
        reader.connectInput(&signal);
        reader.connectOutput(&signal);
        reader.in->setBufferMetaData(true);
        writer.write(1);
    }
    EXPECT_TRUE(signal.consumerPorts.isEmpty());
    EXPECT_EQ(signal.producerPorts.size(), 1);
    // The owner held this role when it died, so a pointer left here would refer to a destroyed
    // object.
    EXPECT_EQ(signal.uniqueProducer, nullptr);
    // Walks the port lists once more, which would run into any port left behind.
    writer.write(2);
    EXPECT_EQ(signal.portList(), QStringLiteral("In: writer"));
}

TEST(SignalLifetime, ASignalDeletedFirstDisconnectsItsOwners)
{
    // Declared outside the inner scope, so that the signal is destroyed first and the owners must
    // survive it.
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner reader(QStringLiteral("reader"));
    {
        TestSignal signal(QStringLiteral("s"));
        writer.connectOutput(&signal);
        reader.connectInput(&signal);
    }
    EXPECT_EQ(writer.out->getSignal(), nullptr);
    EXPECT_EQ(reader.in->getSignal(), nullptr);

    SignalTree tree;
    TestSignal* group = tree.add(tree.root.get(), QStringLiteral("group"), DataItem::TypeId_group);
    TestSignal* leaf = tree.add(group, QStringLiteral("leaf"));
    writer.connectOutput(leaf);
    reader.connectInput(leaf);
    // Deletes the leaf along with its group, so ports have to be released for signals deep inside
    // the removed part too.
    tree.root->deleteTreeItemChild(group);
    EXPECT_EQ(writer.out->getSignal(), nullptr);
    EXPECT_EQ(reader.in->getSignal(), nullptr);
    // The port has no signal now. The write has nowhere to go and must simply return.
    writer.write(3);
}

TEST(SignalLifetime, DisconnectAllPortsDropsPortsItsOwnersKeep)
{
    // The owner answers the request to disconnect with a fixed 0 or 1 and keeps its ports in both
    // runs. The signal has to look at the ports and not trust the answer.
    for (int answer : {0, 1}) {
        MessageCapture messages;
        // Held by pointer so that it can be destroyed before the owner, which then has to work
        // without it.
        auto signal = std::make_unique<TestSignal>(QStringLiteral("s"));
        RecordingOwner owner(QStringLiteral("stubborn"));
        owner.connectInput(signal.get());
        owner.connectOutput(signal.get());
        owner.isUniqueProducer = true;
        // The owner was connected before it became a unique producer, so the entry that connecting
        // would have made is set by hand.
        signal->uniqueProducer = &owner;
        owner.disconnectAnswer = answer;
        signal->disconnectAllPorts();
        EXPECT_TRUE(signal->producerPorts.isEmpty()) << answer;
        EXPECT_TRUE(signal->consumerPorts.isEmpty()) << answer;
        EXPECT_EQ(owner.in->getSignal(), nullptr);
        EXPECT_EQ(owner.out->getSignal(), nullptr);
        EXPECT_EQ(signal->uniqueProducer, nullptr);
        // One report for each kept port, the input side first. After it the signal breaks the link
        // itself, on both ends.
        EXPECT_EQ(messages.texts(QtCriticalMsg), (QStringList{"Removing input port failed for s",
                                                              "Removing output port failed for s"}));
        // Neither side keeps a pointer to the other.
        signal.reset();
        // Ends the fixed answers, so the owner handles the request itself again. It finds no
        // signal on its port, and that counts as success.
        owner.disconnectAnswer = -1;
        EXPECT_TRUE(owner.disconnectInput(nullptr));
    }
}

TEST(SignalLifetime, RenamingDisconnectsAndAsksOwnersToConnectAgain)
{
    SignalTree tree;
    TestSignal* a = tree.add(tree.root.get(), QStringLiteral("a"));
    // Occupies the name used for the refused renaming further down.
    tree.add(tree.root.get(), QStringLiteral("b"));
    RecordingOwner owner(QStringLiteral("owner"));
    owner.connectInput(a);
    QSignalSpy mapped(a, &DataItem::map);

    // The return value is the name in force after the call, which is how a caller learns whether
    // the change was accepted.
    EXPECT_EQ(a->setKavrioProperty(QStringLiteral("name"), QStringLiteral("c")), QVariant(QStringLiteral("c")));
    EXPECT_EQ(owner.in->getSignal(), nullptr);
    ASSERT_EQ(mapped.size(), 1);
    // The signal sends itself along, so that owners can look it up under its new name and connect
    // again.
    EXPECT_EQ(mapped.at(0).at(0).value<DataItem*>(), a);
    // The look-up by id follows the renaming: the new name finds the signal and the old one finds
    // nothing.
    EXPECT_EQ(tree.root->findTreeItemChildByUniqueId(QStringLiteral("c")), a);
    EXPECT_EQ(tree.root->findTreeItemChildByUniqueId(QStringLiteral("a")), nullptr);

    MessageCapture messages;
    // Connected again by hand, because nothing in this test answers map.
    owner.connectInput(a);
    owner.recordReloads = true;
    // "b" is taken, so "c" remains and is returned. The check comes before the disconnecting, so
    // the owner keeps its connection.
    EXPECT_EQ(a->setKavrioProperty(QStringLiteral("name"), QStringLiteral("b")), QVariant(QStringLiteral("c")));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("A signal with the same name already exists (b)")));
    EXPECT_EQ(owner.in->getSignal(), a);
    // A refused name still reloads the owner, so that a display can return to the name in force.
    EXPECT_EQ(owner.take(), QStringList{"reload"});
    EXPECT_EQ(mapped.size(), 1);

    // The same value again does nothing at all.
    EXPECT_EQ(a->setKavrioProperty(QStringLiteral("name"), QStringLiteral("c")), QVariant(QStringLiteral("c")));
    EXPECT_TRUE(owner.take().isEmpty());
    owner.disconnectInput(a);

    // Outside a tree any name goes.
    TestSignal loose(QStringLiteral("x"));
    // No siblings means no clash, so "b" is accepted although the tree above holds a signal of
    // that name.
    EXPECT_EQ(loose.setKavrioProperty(QStringLiteral("name"), QStringLiteral("b")), QVariant(QStringLiteral("b")));
}

// --- Properties ------------------------------------------------------------------------------

struct PropertyCase
{
    // Looked up by text, so a row may also name a property that does not exist.
    const char* property;
    QVariant written;
    // The value returned by the write. It differs from the written one when the property converts
    // it, refuses it or cannot be read.
    QVariant readBack;
};

class SignalProperty : public ::testing::TestWithParam<PropertyCase>
{
};

TEST_P(SignalProperty, ReadsBackWhatItStores)
{
    TestSignal signal(QStringLiteral("s"));
    const PropertyCase& c = GetParam();
    EXPECT_EQ(signal.setKavrioProperty(QString::fromLatin1(c.property), c.written), c.readBack);
}

// Besides plain storage the rows show conversions and refusals. The number 42 in user-data comes
// back as text, and offset "0x20" as 32. An unknown access word gives "none", format compares case
// and turns "HEX" into "default", and type keeps "test". A request property and an unknown name
// give an invalid QVariant.
INSTANTIATE_TEST_SUITE_P(
    Table, SignalProperty,
    ::testing::Values(PropertyCase{"title", QStringLiteral("Motor"), QStringLiteral("Motor")},
                      PropertyCase{"unit", QStringLiteral("rpm"), QStringLiteral("rpm")},
                      PropertyCase{"user-data", 42, QStringLiteral("42")},
                      PropertyCase{"offset", QStringLiteral("0x20"), QVariant(qulonglong(32))},
                      PropertyCase{"offset", QStringLiteral("12"), QVariant(qulonglong(12))},
                      PropertyCase{"offset", QVariant(qulonglong(7)), QVariant(qulonglong(7))},
                      PropertyCase{"access", QStringLiteral("read-only"), QStringLiteral("read-only")},
                      PropertyCase{"access", QStringLiteral("write-only"), QStringLiteral("write-only")},
                      PropertyCase{"access", QStringLiteral("bogus"), QStringLiteral("none")},
                      PropertyCase{"format", QStringLiteral("hex"), QStringLiteral("hex")},
                      PropertyCase{"format", QStringLiteral("HEX"), QStringLiteral("default")},
                      PropertyCase{"enum", QStringLiteral("true"), true},
                      PropertyCase{"model-update-value-enabled", true, true},
                      PropertyCase{"default", QStringLiteral("0x10"), QVariant(qulonglong(16))},
                      PropertyCase{"type", QStringLiteral("uint8"), QStringLiteral("test")},
                      PropertyCase{"send-get-request", true, QVariant()},
                      PropertyCase{"no-such-thing", 1, QVariant()}));

TEST(SignalProperties, AccessChangesAskForNewAutomaticConnections)
{
    SignalTree tree;
    TestSignal* reg = tree.add(tree.root.get(), QStringLiteral("reg"), DataItem::TypeId_register);
    TestSignal* field = tree.add(reg, QStringLiteral("field"), DataItem::TypeId_bitfield, 4);
    QSignalSpy fieldSpy(field, &DataItem::updateAutoConnect);
    QSignalSpy regSpy(reg, &DataItem::updateAutoConnect);
    field->setKavrioProperty(QStringLiteral("access"), QStringLiteral("read-only"));
    // One change asks twice, first for the field and then for the register that holds it, since
    // access to a field also bears on its register.
    ASSERT_EQ(fieldSpy.size(), 2);
    EXPECT_EQ(fieldSpy.at(0).at(0).value<DataItem*>(), field);
    EXPECT_EQ(fieldSpy.at(1).at(0).value<DataItem*>(), reg);
    // Both requests are emitted by the field. A listener on the register alone would miss them.
    EXPECT_EQ(regSpy.size(), 0);
    // Access is stored as a number: 1 for read-only here, and 3 for read-write on a new signal.
    EXPECT_EQ(field->access, 1);
}

TEST(SignalProperties, TypeCannotBeWrittenButStillReloadsTheOwners)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner owner(QStringLiteral("owner"));
    owner.connectInput(&signal);
    owner.recordReloads = true;
    MessageCapture messages;
    signal.setKavrioProperty(QStringLiteral("type"), QStringLiteral("uint8"));
    EXPECT_TRUE(messages.contains(
        QtCriticalMsg, QStringLiteral("Error type can't be set, object should replaced by proper typed object")));
    // The owners are reloaded although nothing changed, so that a display showing "uint8" goes
    // back to the real type.
    EXPECT_EQ(owner.take(), QStringList{"reload"});
    owner.disconnectInput(&signal);
}

TEST(SignalProperties, ExportLeavesOutGetRequestsAndSizesThatFollowFromTheType)
{
    TestSignal signal(QStringLiteral("s"));
    // The caller owns the filter. It refers back to the signal, so it is declared after it and
    // destroyed first.
    std::unique_ptr<AbstractTreeItemExportFilter> filter(signal.createExportFilter());
    EXPECT_FALSE(filter->isPropertyExported(QStringLiteral("send-get-request")));
    EXPECT_FALSE(filter->isPropertyExported(QStringLiteral("data-size")));
    EXPECT_TRUE(filter->isPropertyExported(QStringLiteral("name")));
    // The answer for data-size changes on a filter that already exists: it asks the signal at each
    // call and keeps no copy of the setting.
    signal.dataSizeExported = true;
    EXPECT_TRUE(filter->isPropertyExported(QStringLiteral("data-size")));
}

TEST(SignalProperties, NewSignalsStartAsTheTableSays)
{
    TestSignal signal(QStringLiteral("s"));
    QStringList names;
    // Builds one list with names, order and enabled state, so that adding, moving or enabling a
    // property shows up as a single difference.
    for (const KavrioProperty* property : signal.getKavrioProperties())
        names << property->getName() + (property->isEnabled() ? QString() : QStringLiteral("(off)"));
    EXPECT_EQ(names, (QStringList{"name", "type", "unit(off)", "data-size(off)", "offset", "access", "default(off)",
                                  "min(off)", "max(off)", "enum(off)", "model-update-value-enabled", "format(off)",
                                  "title", "user-data", "send-get-request"}));
    EXPECT_EQ(signal.getElementName(), QStringLiteral("var"));
    EXPECT_EQ(signal.access, 3);
    // An empty text and not an invalid QVariant, which would compare as different.
    EXPECT_EQ(signal.userData, QVariant(QString()));
    EXPECT_TRUE(signal.currentValue.isScalar());
    EXPECT_EQ(signal.getDocPath(), QStringLiteral(":/signals/test"));
    EXPECT_EQ(signal.getKavrioProperty(QStringLiteral("access")), QVariant(QStringLiteral("read-write")));
}

// --- Look-ups and texts ------------------------------------------------------------------------

struct SignatureCase
{
    const char* text;
    // May be empty in a match: "{.max:3}" has nothing before the dot.
    const char* first;
    const char* second;
    const char* third; // null: the optional part is absent
    // False means that the three results must be null; the text columns of such a row are not
    // looked at.
    bool matches;
};

class SignalSignature : public ::testing::TestWithParam<SignatureCase>
{
};

TEST_P(SignalSignature, SplitsBraceExpressions)
{
    const SignatureCase& c = GetParam();
    // Filled beforehand, so the checks below show that the call writes its results even when
    // nothing matches.
    QString first = QStringLiteral("x"), second = QStringLiteral("x"), third = QStringLiteral("x");
    DataItem::extractSignature(QString::fromLatin1(c.text), first, second, third);
    if (!c.matches) {
        // Null, not merely empty, because an empty first part is a valid result.
        EXPECT_TRUE(first.isNull() && second.isNull() && third.isNull());
        return;
    }
    EXPECT_EQ(first, QString::fromLatin1(c.first));
    EXPECT_EQ(second, QString::fromLatin1(c.second));
    // Tells an absent third part from a present one, which comparing the text alone would not do
    // for an empty string.
    EXPECT_EQ(third.isNull(), c.third == nullptr);
    if (c.third) {
        EXPECT_EQ(third, QString::fromLatin1(c.third));
    }
}

// The refused rows show the limits: a colon needs something after it, the second part takes no
// digit although the first does ("r1"), and the braces must enclose the whole text.
INSTANTIATE_TEST_SUITE_P(Table, SignalSignature,
                         ::testing::Values(SignatureCase{"{dev.value}", "dev", "value", nullptr, true},
                                           SignatureCase{"{.max:3}", "", "max", "3", true},
                                           SignatureCase{"{r1.bits:[0]}", "r1", "bits", "[0]", true},
                                           SignatureCase{"{dev.value:}", "", "", nullptr, false},
                                           SignatureCase{"{dev.va1ue}", "", "", nullptr, false},
                                           SignatureCase{"x{dev.value}", "", "", nullptr, false}));

TEST(SignalLookup, FindsChildrenBySignatureAndPath)
{
    SignalTree tree;
    TestSignal* group = tree.add(tree.root.get(), QStringLiteral("group"), DataItem::TypeId_group);
    TestSignal* a = tree.add(group, QStringLiteral("a"), DataItem::TypeId_uint8, 8, 4);
    TestSignal* b = tree.add(group, QStringLiteral("b"), DataItem::TypeId_uint16, 16, 0x10);
    TestSignal* deep = tree.add(b, QStringLiteral("deep"));
    b->unit = QStringLiteral("V");

    QString key = QStringLiteral("name"), value = QStringLiteral("b");
    // A type of 0 leaves the type open; any other type has to match as well, so the same name with
    // TypeId_uint8 finds nothing.
    EXPECT_EQ(group->findBySignature(DataItem::TypeId(0), key, value), b);
    EXPECT_EQ(group->findBySignature(DataItem::TypeId_uint8, key, value), nullptr);
    key = QStringLiteral("offset");
    // The offset is compared as a number written in decimal: 0x10 is found as "16".
    value = QStringLiteral("16");
    EXPECT_EQ(group->findBySignature(DataItem::TypeId(0), key, value), b);
    key = QStringLiteral("unit");
    value = QStringLiteral("V");
    EXPECT_EQ(group->findBySignature(DataItem::TypeId_uint16, key, value), b);
    key = QStringLiteral("name");
    value = QStringLiteral("deep");
    // deep is a child of b, and the search looks only at the direct children of group.
    EXPECT_EQ(group->findBySignature(DataItem::TypeId(0), key, value), nullptr);

    QString path = QStringLiteral("group.b.deep");
    EXPECT_EQ(tree.root->findChildByPath(path), deep);
    path = QStringLiteral("group.c");
    EXPECT_EQ(tree.root->findChildByPath(path), nullptr);
    // An empty path yields nothing, not the signal the search started from.
    path = QString();
    EXPECT_EQ(tree.root->findChildByPath(path), nullptr);

    // The search begins with the signal itself, so its own type is enough for a match.
    EXPECT_EQ(deep->findParentSignalOfType(QStringLiteral("test")), deep);
    // No offset was given for deep, so its address is that of its parent b, 0x10.
    EXPECT_EQ(deep->address(), 0x10u);
    EXPECT_EQ(a->address(), 4u);

    QList<DataItem*> all;
    tree.root->allChilds(all);
    // The starting signal is not in its own list, and deep comes after its parent b.
    EXPECT_EQ(all, (QList<DataItem*>{group, a, b, deep}));
    EXPECT_EQ(tree.root->findTreeItemByShortId(QStringLiteral("group.b")), b);
}

// Without a port that serves automatic requests, both queries answer false, yet enabling and
// sending answer true. A true from sendGetRequest() is therefore no sign that someone has
// answered.
TEST(SignalLookup, AutoGetWithoutServingPortsAnswersAsTheBaseSays)
{
    TestSignal signal(QStringLiteral("s"));
    RecordingOwner owner(QStringLiteral("owner"));
    owner.connectOutput(&signal);
    EXPECT_FALSE(signal.hasAutoGet());
    EXPECT_FALSE(signal.isAutoGetEnabled());
    EXPECT_TRUE(signal.setAutoGetEnabled(true));
    EXPECT_TRUE(signal.sendGetRequest());
    EXPECT_FALSE(owner.out->hasAutoGet());
    EXPECT_FALSE(owner.in->hasAutoGet());
}

TEST(SignalLookup, StateTextListsPortsWithoutStrayBreaks)
{
    TestSignal signal(QStringLiteral("s"));
    EXPECT_EQ(signal.portList(), QString());
    RecordingOwner a(QStringLiteral("a"));
    RecordingOwner b(QStringLiteral("b"));
    a.connectInput(&signal);
    EXPECT_EQ(signal.portList(), QStringLiteral("Out: a"));
    a.connectOutput(&signal);
    b.connectOutput(&signal);
    // Seen from the signal: "In" are the owners that write it and "Out" those that read it. The
    // writers come first, in the order they connected, and the break stands only between entries.
    EXPECT_EQ(signal.portList(), QStringLiteral("In: a<br/>In: b<br/>Out: a"));
    // Only the beginning is compared. The headings appear even when there are no enum values or
    // match events to list.
    EXPECT_TRUE(signal.getState().startsWith(
        QStringLiteral("<h3>Enum values</h3><h3>Match events</h3><h3>Connections</h3>In: a<br/>In: b<br/>Out: a")));
}

TEST(SignalData, NewRecordsAreStampedWithTheLocalTimeOfDay)
{
    // Read just before and just after the record is made, so the stamp must fall between the two.
    const int before = QTime::currentTime().msecsSinceStartOfDay();
    const Signal_Data data;
    const int after = QTime::currentTime().msecsSinceStartOfDay();
    // Around midnight the day may turn between the readings.
    if (after >= before) {
        // One millisecond of slack is allowed on either side.
        EXPECT_GE(data.time(), before - 1);
        EXPECT_LE(data.time(), after + 1);
    }
    // A record that nobody has filled is an empty byte array, which is why code that builds a
    // scalar by hand has to set the kind.
    EXPECT_EQ(data.kind(), int(Signal_Data::Kind_byteArray));
    EXPECT_EQ(data.value(), 0u);
    EXPECT_TRUE(data.bytes().isEmpty());

    Signal_Data copy = data;
    // Copying only adds a reference. The first change separates the two, so the original keeps its
    // 0 while the copy holds 5 and the same time.
    EXPECT_TRUE(copy.isSharedWith(data));
    copy.setValue(5);
    EXPECT_FALSE(copy.isSharedWith(data));
    EXPECT_EQ(data.value(), 0u);
    EXPECT_EQ(copy.time(), data.time());
}

TEST(SignalLookup, NumberParsingForwardsToTheSharedParser)
{
    bool ok = true;
    EXPECT_EQ(DataItem::stringToUint(QStringLiteral("0x1F"), &ok), 31u);
    EXPECT_TRUE(ok);
    // Only a small x is accepted in the prefix. A text that cannot be parsed gives 0, so ok is
    // what tells it apart from a real zero.
    EXPECT_EQ(DataItem::stringToUint(QStringLiteral("0X1F"), &ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(DataItem::stringToSint(QStringLiteral("-1"), &ok), -1);
    // ok was false after the failed call, so this shows that a success sets it again.
    EXPECT_TRUE(ok);
}

} // namespace
