// Value records made in recycled memory, records that cross threads, and
// writes to lists of every length: a short port list is taken onto the
// stack at the start of a write, a long one shares the signal's list, and
// both must leave out the ports that receivers remove, replace or add.
// Under the sanitizer build a thread that ends with records kept for reuse
// must have handed them back (the leak check), and a record used after its
// last holder let go aborts the program.
#include "LogCapture.h"
#include "QtPrinters.h"
#include "SignalFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A record filled with everything a record holds.
Signal_Data filledRecord(quint64 value)
{
    Signal_Data record{qint32(value)};
    record.setKind(Signal_Data::Kind_scalar);
    record.setValue(value);
    record.setBytes(QByteArray::number(value));
    return record;
}

void expectFresh(const Signal_Data& record, qint32 time)
{
    EXPECT_EQ(record.kind(), int(Signal_Data::Kind_byteArray));
    EXPECT_EQ(record.value(), 0u);
    EXPECT_TRUE(record.bytes().isEmpty());
    EXPECT_EQ(record.time(), time);
}

// --- Records ----------------------------------------------------------------------------

// New records are made in the memory of dropped ones: they start as new
// records do, and never share with a record that is still held.
TEST(SignalRecords, RecordsMadeAfterOthersWereDroppedStartFresh)
{
    const Signal_Data kept = filledRecord(99);
    for (int round = 0; round < 3; ++round) {
        {
            std::vector<Signal_Data> dropped;
            for (quint64 i = 0; i < 100; ++i)
                dropped.push_back(filledRecord(i));
        }
        for (int i = 0; i < 100; ++i) {
            const Signal_Data stamped(1234);
            expectFresh(stamped, 1234);
            EXPECT_FALSE(stamped.isSharedWith(kept));
        }
    }
    EXPECT_EQ(kept.value(), 99u);
    EXPECT_EQ(kept.bytes(), QByteArray("99"));

    // A copy detaches on a change, whether the record it shared lives on or
    // was the last holder's.
    Signal_Data copy = kept;
    copy.setValue(5);
    EXPECT_FALSE(copy.isSharedWith(kept));
    EXPECT_EQ(kept.value(), 99u);
    EXPECT_EQ(copy.bytes(), QByteArray("99"));
}

// Records made on one thread and dropped on another, both ways; records that
// outlive the thread that made them; a thread that ends holding dropped
// records for reuse.
TEST(SignalRecords, RecordsCrossThreadsIntact)
{
    std::vector<Signal_Data> fromWorker;
    std::thread maker([&] {
        for (quint64 i = 0; i < 300; ++i)
            fromWorker.push_back(filledRecord(i));
    });
    maker.join();
    for (quint64 i = 0; i < fromWorker.size(); ++i) {
        EXPECT_EQ(fromWorker[i].value(), i);
        EXPECT_EQ(fromWorker[i].bytes(), QByteArray::number(i));
    }
    fromWorker.clear();
    expectFresh(Signal_Data(7), 7);

    std::vector<Signal_Data> toWorker;
    for (quint64 i = 0; i < 300; ++i)
        toWorker.push_back(filledRecord(i));
    const Signal_Data shared = toWorker.front();
    bool intact = true;
    std::thread dropper([&] {
        for (quint64 i = 0; i < toWorker.size(); ++i)
            intact = intact && toWorker[i].value() == i;
        toWorker.clear();
        // Made in the memory just dropped, and dropped again before the
        // thread ends.
        for (int i = 0; i < 100; ++i) {
            const Signal_Data made(3);
            intact = intact && made.value() == 0 && made.bytes().isEmpty() && !made.isSharedWith(shared);
        }
    });
    dropper.join();
    EXPECT_TRUE(intact);
    EXPECT_EQ(shared.value(), 0u);
    EXPECT_EQ(shared.bytes(), QByteArray("0"));
}

// Handles of one record copied, assigned and dropped on several threads at
// once: the record goes exactly once, after its last holder.
TEST(SignalRecords, HandlesOnManyThreadsLetGoOfOneRecordOnce)
{
    auto original = std::make_unique<Signal_Data>(filledRecord(42));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Signal_Data copy = *original;
                Signal_Data other(1);
                other = copy;
                if (other.value() != 42 || !other.isSharedWith(copy))
                    ++wrong;
            }
        });
    }
    Signal_Data survivor = *original;
    for (std::thread& thread : threads)
        thread.join();
    original.reset();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(survivor.value(), 42u);
    EXPECT_EQ(survivor.bytes(), QByteArray("42"));
}

// --- Port lists of every length ---------------------------------------------------------

class WriteSnapshotLength : public ::testing::TestWithParam<int>
{
};

// The first consumer disconnects the last one, replaces the port of the one
// before it and connects a new reader: only the ports that stayed as they
// were get the value; the next write reaches everyone connected.
TEST_P(WriteSnapshotLength, LeavesOutWhatTheFirstReceiverChanged)
{
    const int count = GetParam();
    TestSignal s(QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    RecordingOwner late(QStringLiteral("late"));
    writer.echoEnabled = false;
    writer.connectOutput(&s);
    std::vector<std::unique_ptr<RecordingOwner>> readers;
    for (int i = 0; i < count; ++i) {
        readers.push_back(std::make_unique<RecordingOwner>(QStringLiteral("r%1").arg(i)));
        readers.back()->connectInput(&s);
    }
    RecordingOwner& last = *readers[count - 1];
    RecordingOwner& replaced = *readers[count - 2];
    readers.front()->whenReceived = [&] {
        last.disconnectInput(&s);
        replaced.in.reset();
        replaced.in.reset(s.createInputPort(&replaced));
        replaced.in->setConnection(&s);
        late.connectInput(&s);
        readers.front()->whenReceived = nullptr;
    };
    writer.write(1);
    for (int i = 0; i < count; ++i) {
        const bool changed = i >= count - 2;
        EXPECT_EQ(readers[i]->take(), changed ? QStringList() : QStringList{"in 1"}) << count << ' ' << i;
    }
    EXPECT_TRUE(late.take().isEmpty()) << count;

    writer.write(2);
    for (int i = 0; i < count - 1; ++i)
        EXPECT_EQ(readers[i]->take(), QStringList{"in 2"}) << count << ' ' << i;
    EXPECT_TRUE(last.take().isEmpty()) << count;
    EXPECT_EQ(late.take(), QStringList{"in 2"}) << count;
}

// A consumer in the middle deletes the signal: the consumers and writers
// after it are not reached, and nothing is said about it.
TEST_P(WriteSnapshotLength, EndsWhereAReceiverDeletesTheSignal)
{
    const int count = GetParam();
    SignalTree tree;
    TestSignal* s = tree.add(tree.root.get(), QStringLiteral("s"));
    RecordingOwner writer(QStringLiteral("writer"));
    writer.connectOutput(s);
    std::vector<std::unique_ptr<RecordingOwner>> readers;
    for (int i = 0; i < count; ++i) {
        readers.push_back(std::make_unique<RecordingOwner>(QStringLiteral("r%1").arg(i)));
        readers.back()->connectInput(s);
    }
    const int striker = count / 2;
    readers[striker]->whenReceived = [&] { SignalTree::remove(s); };
    LogCapture log;
    writer.write(1);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(readers[i]->take(), i <= striker ? QStringList{"in 1"} : QStringList()) << count << ' ' << i;
    EXPECT_TRUE(writer.take().isEmpty()) << count;
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty()) << count;
}

// Lists that fit the write's own room and lists that do not.
INSTANTIATE_TEST_SUITE_P(Lengths, WriteSnapshotLength, ::testing::Values(3, 4, 5, 12),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "ports" + std::to_string(info.param);
                         });

} // namespace
