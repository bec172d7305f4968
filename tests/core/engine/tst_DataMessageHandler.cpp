// The data message handler on loopback ports: packing and sending on a
// schedule, reading and unpacking into signals.
#include "DataItemPool.h"
#include "DataRoadFixtures.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "ReferenceBitPacker.h"
#include "StubComPort.h"
#include "Version.h"
#include "WaitLimits.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <QVector>

#include <gtest/gtest.h>

#include <ostream>

namespace {

void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class HandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(ports.plugin, nullptr); }

    LoopbackPorts ports;
};

// --- Bit-field frames through messages -------------------------------------------

class FrameThroughMessages : public HandlerTest, public ::testing::WithParamInterface<int>
{
};

// For every bit offset at which a field of this width fits an 8-byte frame:
// the tx message packs what the reference packs (values cut to the width),
// and the rx message gives the signal the value back.
TEST_P(FrameThroughMessages, PackAndUnpackAtEveryOffset)
{
    const int width = GetParam();
    RawSignal txSignal("tx", unsigned(width));
    RawSignal rxSignal("rx", unsigned(width));
    RecordingOwner writer("writer");
    RecordingOwner reader("reader");
    ASSERT_TRUE(writer.attach(&txSignal));
    ASSERT_TRUE(reader.attach(&rxSignal));

    HandlerFixture fixture;
    DataMessage* tx = fixture.addMessage("1", "tx", 8);
    DataMessage* rx = fixture.addMessage("2", "rx");
    DataMessage_Field* txField = fixture.addField(tx, &txSignal, 0);
    DataMessage_Field* rxField = fixture.addField(rx, &rxSignal, 0);
    ASSERT_TRUE(txField && rxField);

    QRandomGenerator random{quint32(width)};
    for (int bitPos = 0; bitPos + width <= 64; ++bitPos) {
        SCOPED_TRACE(::testing::Message() << "bit-pos " << bitPos);
        txField->setKavrioProperty("bit-pos", bitPos);
        rxField->setKavrioProperty("bit-pos", bitPos);
        const quint64 value = random.generate64();
        writer.write(value);

        const QByteArray frame = fixture.handler.packMessage(tx);
        QByteArray expected(8, '\0');
        referencePack(expected, bitPos, width, value & widthMask(width));
        ASSERT_EQ(frame.toHex(), expected.toHex());

        // Received with other bits set around the field.
        QByteArray received = expected;
        for (int bit = 0; bit < 64; ++bit)
            if (bit < bitPos || bit >= bitPos + width)
                received[bit / 8] = char(static_cast<unsigned char>(received[bit / 8]) | (1u << (bit % 8)));
        reader.values.clear();
        fixture.handler.unpackMessage(received.constData(), received.size(), rx);
        ASSERT_EQ(reader.values, QVector<quint64>{value & widthMask(width)});
    }
}

INSTANTIATE_TEST_SUITE_P(Widths1To64, FrameThroughMessages, ::testing::Range(1, 65));

TEST_F(HandlerTest, WorkedExampleBothWays)
{
    RawSignal x("x", 12);
    RawSignal y("y", 16);
    RecordingOwner xOwner("x owner");
    RecordingOwner yOwner("y owner");
    ASSERT_TRUE(xOwner.attach(&x) && yOwner.attach(&y));
    HandlerFixture fixture;
    DataMessage* tx = fixture.addMessage("1", "tx", 4);
    fixture.addField(tx, &x, 4);
    fixture.addField(tx, &y, 16);
    xOwner.write(0xABC);
    yOwner.write(0x1234);
    EXPECT_EQ(fixture.handler.packMessage(tx).toHex(' '), "c0 ab 34 12");

    tx->setKavrioProperty("dir", "rx");
    xOwner.values.clear();
    yOwner.values.clear();
    fixture.handler.unpackMessage("\xC0\xAB\x34\x12", 4, tx);
    EXPECT_EQ(xOwner.values, QVector<quint64>{0xABC});
    EXPECT_EQ(yOwner.values, QVector<quint64>{0x1234});
}

TEST_F(HandlerTest, FieldsThatDoNotFitSitOut)
{
    RawSignal inside("inside", 8);
    RawSignal tail("tail", 16);
    RawSignal huge("huge", 120);
    RecordingOwner a("a");
    RecordingOwner b("b");
    RecordingOwner c("c");
    ASSERT_TRUE(a.attach(&inside) && b.attach(&tail) && c.attach(&huge));
    HandlerFixture fixture;
    DataMessage* rx = fixture.addMessage("5", "rx");
    fixture.addField(rx, &inside, 0);
    fixture.addField(rx, &tail, 16);
    fixture.addField(rx, &huge, 0);

    // A 3-byte frame holds the first field only; the others keep their value.
    LogCapture log;
    fixture.handler.unpackMessage("\x11\x22\x33", 3, rx);
    EXPECT_EQ(a.values, QVector<quint64>{0x11});
    EXPECT_TRUE(b.values.isEmpty());
    EXPECT_TRUE(c.values.isEmpty());
    // Too wide for any value: reported, not decoded.
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList{"Bitfield length exceed boudaries for huge"});

    // Sending: a length that leaves the field out sends the frame without it;
    // a negative length (from a file) sends an empty frame, a huge one the
    // largest frame a handler reads; both keep the length as read.
    rx->setKavrioProperty("dir", "tx");
    a.write(0x11);
    b.write(0xFFFF);
    rx->setKavrioProperty("length", 3);
    EXPECT_EQ(fixture.handler.packMessage(rx).toHex(), "110000");
    log.clear();
    rx->setKavrioProperty("length", -4);
    EXPECT_EQ(fixture.handler.packMessage(rx).size(), 0);
    rx->setKavrioProperty("length", 2000000000);
    EXPECT_EQ(rx->getKavrioProperty("length"), QVariant(2000000000));
    const QByteArray bounded = fixture.handler.packMessage(rx);
    EXPECT_EQ(bounded.size(), DataMessageHandler::readBufferSize);
    EXPECT_EQ(bounded.left(4).toHex(), "1100ffff");
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              (QStringList{"Message length -4 is negative, the message is sent empty",
                           "Message length 2000000000 is beyond 16384 bytes, the message is sent with 16384 bytes"}));
}

// --- Stream messages ------------------------------------------------------------------

TEST_F(HandlerTest, StreamFrameGoesWholeToTheFirstConnectedField)
{
    RawSignal first("first", 8, 1);
    RawSignal second("second", 8, 1);
    RecordingOwner one("one");
    RecordingOwner two("two");
    ASSERT_TRUE(one.attach(&first) && two.attach(&second));
    HandlerFixture fixture;
    DataMessage* rx = fixture.addMessage("3", "rx", 0, true);
    DataMessage_Field* unconnected = fixture.addField(rx, &first, 0);
    unconnected->disconnectPorts();
    fixture.addField(rx, &first, 0);
    fixture.addField(rx, &second, 0);

    fixture.handler.unpackMessage("hello", 5, rx);
    EXPECT_EQ(one.byteArrays, QList<QByteArray>{"hello"});
    EXPECT_TRUE(two.byteArrays.isEmpty());
}

struct StreamSendCase
{
    const char* what;
    bool streamMode;
    int maxWriteSize;
    int buffer;
    QList<QByteArray> written;
    QByteArray expected;
};

void PrintTo(const StreamSendCase& c, std::ostream* out)
{
    *out << c.what;
}

class StreamSend : public HandlerTest, public ::testing::WithParamInterface<StreamSendCase>
{
};

TEST_P(StreamSend, TakesWhatThePortAllows)
{
    const StreamSendCase& c = GetParam();
    RawSignal bytes("bytes", 8, 1);
    RecordingOwner writer("writer");
    ASSERT_TRUE(writer.attach(&bytes));
    Plugin_Com_Port* port = ports.make("loopbackStream");
    ASSERT_NE(port, nullptr);
    port->streamMode = c.streamMode;
    port->maxWriteSize = c.maxWriteSize;

    HandlerFixture fixture;
    fixture.handler.setPort(port);
    DataMessage* tx = fixture.addMessage("9", "tx", 0, true);
    DataMessage_Field* field = fixture.addField(tx, &bytes, 0);
    field->setKavrioProperty("buffer", c.buffer);
    for (const QByteArray& chunk : c.written)
        writer.write(chunk);
    EXPECT_EQ(fixture.handler.packMessage(tx), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamSend,
    ::testing::Values(StreamSendCase{"stream mode takes all", true, -1, 64, {"abc", "de"}, "abcde"},
                      StreamSendCase{"stream mode up to maxWriteSize", true, 4, 64, {"abcdef"}, "abcd"},
                      StreamSendCase{"one value per frame", false, -1, 64, {"abc"}, "a"},
                      // Without a buffer the port holds the latest array and counts one
                      // value of the signal's width.
                      StreamSendCase{"without a buffer the latest array", true, -1, 0, {"abc", "xy"}, "x"},
                      // Nothing new: nothing made up.
                      StreamSendCase{"nothing waiting", false, -1, 0, {}, ""}));

// --- Sending on the schedule ----------------------------------------------------------------

TEST_F(HandlerTest, SendsWhenDueAndReschedulesLateTicks)
{
    RawSignal value("value", 16);
    RecordingOwner writer;
    ASSERT_TRUE(writer.attach(&value));
    Plugin_Com_Port* port = ports.make("loopbackId");
    HandlerFixture fixture;
    fixture.handler.setPort(port);
    fixture.handler.stop(); // the test drives the schedule itself
    DataMessage* tx = fixture.addMessage("0x123", "tx", 2);
    tx->setKavrioProperty("interval", "0.1");
    fixture.addField(tx, &value, 0);
    writer.write(0xBEEF);

    tx->setNextSendTime(1000);
    fixture.handler.sendDueMessages(1000);
    EXPECT_TRUE(drain(port).isEmpty());
    fixture.handler.sendDueMessages(1001);
    QList<Frame> frames = drain(port);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].id, 0x123u);
    EXPECT_EQ(frames[0].bytes.toHex(), "efbe");
    EXPECT_EQ(tx->getNextSendTime(), 1100);

    fixture.handler.sendDueMessages(1100);
    EXPECT_TRUE(drain(port).isEmpty());
    fixture.handler.sendDueMessages(1101);
    EXPECT_EQ(drain(port).size(), 1);
    EXPECT_EQ(tx->getNextSendTime(), 1200);
    // 5 ms late: the schedule starts again from now.
    fixture.handler.sendDueMessages(1206);
    EXPECT_EQ(drain(port).size(), 1);
    EXPECT_EQ(tx->getNextSendTime(), 1306);

    // A closed port gets nothing; the schedule goes on.
    port->close();
    fixture.handler.sendDueMessages(1307);
    EXPECT_EQ(tx->getNextSendTime(), 1406);
    port->open(Plugin_Com_Port::OpenModeFlag_readWrite);
    EXPECT_TRUE(drain(port).isEmpty());
}

TEST_F(HandlerTest, NeverSendsWithoutAnInterval)
{
    Plugin_Com_Port* port = ports.make("loopbackId");
    HandlerFixture fixture;
    fixture.handler.setPort(port);
    fixture.handler.stop();
    DataMessage* zero = fixture.addMessage("1", "tx", 1);
    DataMessage* negative = fixture.addMessage("2", "tx", 1);
    zero->setKavrioProperty("interval", "0");
    negative->setKavrioProperty("interval", "-1");
    negative->setKavrioProperty("send-on-new-data", "true");
    for (qint64 now = 0; now < 5000; now += 250)
        fixture.handler.sendDueMessages(now);
    EXPECT_TRUE(drain(port).isEmpty());
}

TEST_F(HandlerTest, EmptyFrameOfLengthZeroGoesOutEveryTime)
{
    Plugin_Com_Port* port = ports.make("loopbackId");
    HandlerFixture fixture;
    fixture.handler.setPort(port);
    fixture.handler.stop();
    DataMessage* tx = fixture.addMessage("4", "tx", 0);
    tx->setKavrioProperty("interval", "0.01");
    tx->setNextSendTime(0);
    fixture.handler.sendDueMessages(1);
    fixture.handler.sendDueMessages(11);
    const QList<Frame> frames = drain(port);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(frames[0].bytes.isEmpty());
    EXPECT_EQ(frames[0].id, 4u);
}

TEST_F(HandlerTest, SendOnNewDataWaitsForAValue)
{
    RawSignal value("value", 8);
    RecordingOwner writer;
    ASSERT_TRUE(writer.attach(&value));
    Plugin_Com_Port* port = ports.make("loopbackId");
    HandlerFixture fixture;
    fixture.handler.setPort(port);
    fixture.handler.stop();
    DataMessage* tx = fixture.addMessage("8", "tx", 1);
    tx->setKavrioProperty("interval", "0.05");
    tx->setKavrioProperty("send-on-new-data", "true");
    fixture.addField(tx, &value, 0);

    tx->setNextSendTime(0);
    fixture.handler.sendDueMessages(1);
    EXPECT_TRUE(drain(port).isEmpty());
    // The next chance is one interval later, even with a value in between.
    EXPECT_EQ(tx->getNextSendTime(), 50);
    writer.write(0x42);
    fixture.handler.sendDueMessages(20);
    EXPECT_TRUE(drain(port).isEmpty());
    fixture.handler.sendDueMessages(51);
    QList<Frame> frames = drain(port);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].bytes.toHex(), "42");
    // Taken: nothing new until the next write.
    fixture.handler.sendDueMessages(101);
    EXPECT_TRUE(drain(port).isEmpty());
}

TEST_F(HandlerTest, TimerRunsOnlyWithAPortAndSomethingToSend)
{
    HandlerFixture fixture;
    EXPECT_FALSE(fixture.handler.isSending());
    DataMessage* tx = fixture.addMessage("1", "tx", 1);
    EXPECT_FALSE(fixture.handler.isSending());
    Plugin_Com_Port* port = ports.make("loopbackId");
    fixture.handler.setPort(port);
    // Without an interval the message is never due.
    EXPECT_FALSE(fixture.handler.isSending());
    tx->setKavrioProperty("interval", "3600");
    EXPECT_TRUE(fixture.handler.isSending());
    fixture.handler.stop();
    EXPECT_FALSE(fixture.handler.isSending());
    fixture.handler.start();
    EXPECT_TRUE(fixture.handler.isSending());
    tx->setKavrioProperty("dir", "rx");
    EXPECT_FALSE(fixture.handler.isSending());
    fixture.handler.setPort(nullptr);
    tx->setKavrioProperty("dir", "tx");
    EXPECT_FALSE(fixture.handler.isSending());
}

// Stands in for the monotonic clock of every handler while it lives: the
// schedule sees the time the test sets, and a slow or busy machine changes
// only how long the test's waits take.
class DrivenClock
{
public:
    explicit DrivenClock(qint64 start)
    {
        now() = start;
        DataMessageHandler::setClock(&read);
    }
    ~DrivenClock() { DataMessageHandler::setClock(nullptr); }
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;

    void set(qint64 milliseconds) { now() = milliseconds; }
    qint64 time() const { return now(); }

private:
    static qint64& now()
    {
        static qint64 milliseconds = 0;
        return milliseconds;
    }
    static qint64 read() { return now(); }
};

// An always-open identified port that notes the clock at every frame.
class TimingPort : public StubComPort
{
public:
    TimingPort()
        : StubComPort(QStringLiteral("timing"), true)
    {
    }
    int writeRawData(const char*, int length, unsigned int) override
    {
        sendTimes.append(DataMessageHandler::monotonicNow());
        return length;
    }

    QVector<qint64> sendTimes;
};

// The real send timer on a driven clock: a 20 ms message goes out once, on
// the first tick past each due time and never at it; a tick that comes late
// starts the schedule again from then. The clock stands still while the test
// waits for the timer's next wake-up or for a frame.
TEST_F(HandlerTest, TimerSendsOnceOnTheFirstTickPastEachDueTime)
{
    DrivenClock clock(1000);
    TimingPort port;
    HandlerFixture fixture;
    auto* sendTimer = fixture.handler.findChild<QTimer*>();
    ASSERT_NE(sendTimer, nullptr);
    // Counted after the handler's own slot has run for the same time-out.
    int wakeUps = 0;
    QObject::connect(sendTimer, &QTimer::timeout, [&wakeUps] { ++wakeUps; });
    // The timer woke the handler once more, at the time the clock shows.
    const auto nextWakeUp = [&wakeUps] {
        const int before = wakeUps;
        return waitUntil([&] { return wakeUps > before; });
    };
    const auto sent = [&port](int count) { return waitUntil([&] { return port.sendTimes.size() >= count; }); };

    // It entered the list at 1000: due at once, sent on the tick past it.
    DataMessage* tx = fixture.addMessage("0x10", "tx", 0);
    tx->setKavrioProperty("interval", "0.02");
    fixture.handler.setPort(&port);
    ASSERT_TRUE(nextWakeUp());
    EXPECT_TRUE(port.sendTimes.isEmpty());
    clock.set(1001);
    ASSERT_TRUE(sent(1));
    ASSERT_TRUE(nextWakeUp());
    EXPECT_EQ(port.sendTimes, QVector<qint64>{1001});

    // On time: nothing at the due time, the frame one millisecond past it,
    // and one frame only however often the timer wakes meanwhile.
    for (qint64 due = 1020; due <= 1100; due += 20) {
        SCOPED_TRACE(::testing::Message() << "due " << due);
        const int before = port.sendTimes.size();
        clock.set(due);
        ASSERT_TRUE(nextWakeUp());
        ASSERT_EQ(port.sendTimes.size(), before);
        clock.set(due + 1);
        ASSERT_TRUE(sent(before + 1));
        ASSERT_TRUE(nextWakeUp());
        ASSERT_EQ(port.sendTimes.size(), before + 1);
        EXPECT_EQ(port.sendTimes.last(), due + 1);
    }

    // Five milliseconds late: sent then, and due again one interval later.
    clock.set(1125);
    ASSERT_TRUE(sent(7));
    EXPECT_EQ(port.sendTimes.last(), 1125);
    clock.set(1145);
    ASSERT_TRUE(nextWakeUp());
    EXPECT_EQ(port.sendTimes.size(), 7);
    clock.set(1146);
    ASSERT_TRUE(sent(8));
    ASSERT_TRUE(nextWakeUp());
    EXPECT_EQ(port.sendTimes.size(), 8);
    EXPECT_EQ(port.sendTimes.last(), 1146);
    fixture.handler.setPort(nullptr);
}

// The handler sleeps between due times and ticks every millisecond only
// shortly before one, yet sends on the first tick past every due time, as a
// timer ticking every millisecond would. The test plays the send timer on a
// driven clock: a wait the handler starts ends on time or a millisecond late,
// as a started timer's may, and a ticking timer keeps its step.
TEST_F(HandlerTest, SleepsBetweenDueTimesYetSendsOnTheFirstTickPastEach)
{
    for (const int late : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "wake-ups " << late << " ms late");
        DrivenClock clock(1000);
        TimingPort port;
        HandlerFixture fixture;
        auto* sendTimer = fixture.handler.findChild<QTimer*>();
        ASSERT_NE(sendTimer, nullptr);
        DataMessage* tx = fixture.addMessage("0x30", "tx", 0);
        fixture.handler.setPort(&port);
        tx->setKavrioProperty("interval", "0.01");

        // When the timer, as the handler left it, fires next.
        bool ticking = false;
        qint64 fireAt = 0;
        const auto follow = [&] {
            if (!sendTimer->isActive())
                return false;
            if (sendTimer->isSingleShot()) {
                ticking = false;
                fireAt = clock.time() + sendTimer->interval() + late;
            } else if (!ticking) {
                ticking = true;
                fireAt = clock.time() + 1 + late;
            } else {
                fireAt += 1;
            }
            return true;
        };
        ASSERT_TRUE(follow());
        int wakeUps = 0;
        while (port.sendTimes.size() < 101) {
            clock.set(fireAt);
            fixture.handler.onTimer();
            ++wakeUps;
            ASSERT_TRUE(follow()) << "the timer stopped at " << clock.time();
        }

        // The first frame went out when the message entered the list; from
        // then on one interval between frames: the schedule never started
        // again, so nothing was lost to the sleeps.
        for (int i = 2; i < port.sendTimes.size(); ++i)
            ASSERT_EQ(port.sendTimes[i] - port.sendTimes[i - 1], 10) << "frame " << i;
        // A timer ticking every millisecond would wake ten times per frame.
        EXPECT_LT(wakeUps, 100 * 10 / 2);

        // Sent once more, then nothing is due for an hour: the timer sleeps,
        // it does not tick.
        tx->setKavrioProperty("interval", "3600");
        ASSERT_TRUE(follow());
        for (int i = 0; i < 10 && port.sendTimes.size() == 101; ++i) {
            clock.set(fireAt);
            fixture.handler.onTimer();
            ASSERT_TRUE(follow());
        }
        ASSERT_EQ(port.sendTimes.size(), 102);
        EXPECT_TRUE(sendTimer->isActive());
        EXPECT_TRUE(sendTimer->isSingleShot());
        EXPECT_GT(sendTimer->interval(), 3000 * 1000);
        fixture.handler.setPort(nullptr);
    }
}

// The real timer with an interval of an hour, on a driven clock: whatever
// goes out was made due at once by the step before.
TEST_F(HandlerTest, TimerSendsWhatBecomesDueAtOnce)
{
    DrivenClock clock(1000);
    Plugin_Com_Port* port = ports.make("loopbackId");
    ASSERT_NE(port, nullptr);
    HandlerFixture fixture;
    auto* sendTimer = fixture.handler.findChild<QTimer*>();
    ASSERT_NE(sendTimer, nullptr);
    DataMessage* tx = fixture.addMessage("0x20", "tx", 1);
    tx->setKavrioProperty("interval", "3600");
    fixture.handler.setPort(port);
    // The frames stay in the port for the test to count.
    QObject::disconnect(port, &Plugin_Com_Port::readyRead, &fixture.handler, nullptr);
    // Asleep until the next hour: nothing more can go out meanwhile.
    const auto asleep = [sendTimer] { return sendTimer->isSingleShot() && sendTimer->interval() > 3000 * 1000; };
    // Runs the event loop at the time given until a frame has gone out, and
    // counts what the port then holds: a frame too many would have gone out
    // in the same wake-up, since the timer then sleeps.
    const auto framesSentAt = [&](qint64 time) {
        clock.set(time);
        int count = 0;
        EXPECT_TRUE(waitUntil([&] {
            count += drain(port).size();
            return count > 0;
        }));
        EXPECT_TRUE(asleep());
        return count;
    };

    // Due a millisecond after it entered the list, not an interval later.
    EXPECT_EQ(framesSentAt(1001), 1);
    // Entering the list again makes it due again.
    fixture.handler.addToTxList(tx);
    EXPECT_EQ(framesSentAt(1002), 1);

    // The port leaves; the message enters the list again meanwhile, and no
    // timer runs. The port comes back: the overdue message goes out at once.
    fixture.handler.stop();
    fixture.handler.setPort(nullptr);
    tx->setKavrioProperty("dir", "rx");
    tx->setKavrioProperty("dir", "tx");
    EXPECT_FALSE(fixture.handler.isSending());
    clock.set(1500);
    processEvents();
    EXPECT_TRUE(drain(port).isEmpty());
    fixture.handler.start();
    fixture.handler.setPort(port);
    QObject::disconnect(port, &Plugin_Com_Port::readyRead, &fixture.handler, nullptr);
    EXPECT_EQ(framesSentAt(1500), 1);

    // Due while the port is closed: nothing goes out, and the schedule
    // moves on, so opening the port sends nothing either.
    port->close();
    fixture.handler.addToTxList(tx);
    clock.set(1501);
    ASSERT_TRUE(waitUntil([&] { return tx->getNextSendTime() > 1501; }));
    port->open(Plugin_Com_Port::OpenModeFlag_readWrite);
    EXPECT_TRUE(drain(port).isEmpty());
    EXPECT_TRUE(fixture.handler.isSending());
    EXPECT_TRUE(asleep());
}

// --- Connecting fields to signals -----------------------------------------------------

// A field finds its signal in the pool when it is named (onMap), and a signal
// finds its fields when it is mapped (mapSignal); the field's direction picks
// the port either way.
TEST_F(HandlerTest, FieldsConnectToTheirSignalOnThePortOfTheirDirection)
{
    DataItemPool pool;
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
        "<signals><var name=\"grp\" type=\"group\"><var name=\"speed\" type=\"uint16\"/></var>"
        "<var name=\"flags\" type=\"uint8\"/></signals>")));
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
        ASSERT_NE(pool.importChildFromXmlX(node, Version(2, 38, 0), -1), nullptr);
    DataItem* speed = pool.findTreeItemByShortId("grp.speed");
    DataItem* flags = pool.findTreeItemByShortId("flags");
    ASSERT_TRUE(speed && flags);

    HandlerFixture fixture;
    DataMessage* tx = fixture.addMessage("1", "tx");
    DataMessage* rx = fixture.addMessage("2", "rx");
    auto named = [](DataMessage* message, const QString& name) {
        auto* field = new DataMessage_Field();
        EXPECT_TRUE(field->setTreeItemParent(message, message->getTreeItemChildCount()));
        field->setKavrioProperty("name", name);
        return field;
    };

    // Named while the handler has no pool: nothing to connect to yet.
    LogCapture log;
    DataMessage_Field* txSpeed = named(tx, "grp.speed");
    DataMessage_Field* rxSpeed = named(rx, "grp.speed");
    DataMessage_Field* rxFlags = named(rx, "flags");
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_debug)
                    .contains("DataMessageHandler::onMap(DataMessage_Field * grp.speed): Slot"));
    EXPECT_EQ(txSpeed->getInputPort()->getSignal(), nullptr);
    EXPECT_EQ(rxSpeed->getOutputPort()->getSignal(), nullptr);

    // The signal is mapped: each field of its name, on the port of its
    // direction, one plain line per field.
    fixture.handler.setDataItemPool(&pool);
    log.clear();
    fixture.handler.mapSignal(speed);
    EXPECT_EQ(txSpeed->getInputPort()->getSignal(), speed);
    EXPECT_EQ(txSpeed->getOutputPort()->getSignal(), nullptr);
    EXPECT_EQ(rxSpeed->getOutputPort()->getSignal(), speed);
    EXPECT_EQ(rxSpeed->getInputPort()->getSignal(), nullptr);
    EXPECT_EQ(rxFlags->getOutputPort()->getSignal(), nullptr);
    EXPECT_EQ(log.texts(QvLog_Interface::Type_info),
              (QStringList{"Mapped message field grp.speed", "Mapped message field grp.speed"}));

    // Named with the pool at hand: connected at once; a name the pool does
    // not know leaves the field unconnected, without an error.
    rxFlags->setKavrioProperty("name", "nosuch");
    EXPECT_EQ(rxFlags->getOutputPort()->getSignal(), nullptr);
    rxFlags->setKavrioProperty("name", "flags");
    EXPECT_EQ(rxFlags->getOutputPort()->getSignal(), flags);
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
}

// --- Receiving -----------------------------------------------------------------------

TEST_F(HandlerTest, IdentifiedFramesReachTheirMessage)
{
    RawSignal a("a", 8);
    RawSignal b("b", 8);
    RawSignal c("c", 8);
    RecordingOwner ownerA("A");
    RecordingOwner ownerB("B");
    RecordingOwner ownerC("C");
    ASSERT_TRUE(ownerA.attach(&a) && ownerB.attach(&b) && ownerC.attach(&c));
    Plugin_Com_Port* port = ports.make("loopbackId");
    HandlerFixture fixture;
    fixture.handler.setPort(port);
    DataMessage* first = fixture.addMessage("0x100", "rx");
    DataMessage* empty = fixture.addMessage("0x200", "rx");
    fixture.addField(first, &a, 0);
    fixture.addField(empty, &c, 0);
    // A message under another handler may share the identifier; here the
    // second is made rx after the first, so the first in child order wins.
    DataMessage* shared = fixture.addMessage("0x300", "tx");
    fixture.addField(shared, &b, 0);
    shared->setKavrioProperty("dir", "rx");

    LogCapture log;
    MessageCapture messages;
    port->writeRawData("\x01", 1, 0x100);
    port->writeRawData("\x02", 1, 0x999); // nobody's: dropped silently
    port->writeRawData("", 0, 0x200);     // an empty frame is a frame
    port->writeRawData("\x03", 1, 0x300);
    port->writeRawData("\x04", 1, 0x100);
    processEvents();
    EXPECT_EQ(ownerA.values, (QVector<quint64>{1, 4}));
    EXPECT_EQ(ownerB.values, QVector<quint64>{3});
    EXPECT_TRUE(ownerC.values.isEmpty()); // the field does not fit an empty frame
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(drain(port).isEmpty());
}

TEST_F(HandlerTest, ByteChunksGoToTheFirstRxMessage)
{
    RawSignal text("text", 8, 1);
    RecordingOwner reader;
    ASSERT_TRUE(reader.attach(&text));
    Plugin_Com_Port* port = ports.make("loopbackStream");
    HandlerFixture fixture;
    fixture.handler.setPort(port);
    fixture.addMessage("1", "tx");
    DataMessage* rx = fixture.addMessage("2", "rx", 0, true);
    fixture.addMessage("3", "rx", 0, true);
    fixture.addField(rx, &text, 0);

    port->writeRawData("abc", 3);
    port->writeRawData("def", 3);
    processEvents();
    // One chunk for everything written before the read, and the loop ended
    // when the port gave 0.
    EXPECT_EQ(reader.byteArrays, QList<QByteArray>{"abcdef"});
}

// A byte port that keeps answering 0: the reader must stop at once.
class EmptyBytePort : public StubComPort
{
public:
    EmptyBytePort()
        : StubComPort(QStringLiteral("empty"))
    {
    }
    int readRawData(char*, int) override { return ++reads > 1000 ? -1 : 0; }

    int reads = 0;
};

TEST_F(HandlerTest, ByteReaderStopsWhenThePortGivesNothing)
{
    EmptyBytePort port;
    HandlerFixture fixture;
    fixture.handler.setPort(&port);
    emit port.readyRead();
    EXPECT_EQ(port.reads, 1);
    fixture.handler.setPort(nullptr);
}

TEST_F(HandlerTest, AReplacedPortNoLongerReachesTheHandler)
{
    RawSignal value("value", 8);
    RecordingOwner reader;
    ASSERT_TRUE(reader.attach(&value));
    Plugin_Com_Port* before = ports.make("loopbackId");
    Plugin_Com_Port* after = ports.make("loopbackId");
    HandlerFixture fixture;
    DataMessage* rx = fixture.addMessage("1", "rx");
    fixture.addField(rx, &value, 0);
    fixture.handler.setPort(before);
    fixture.handler.setPort(after);

    before->writeRawData("\x05", 1, 1);
    after->writeRawData("\x06", 1, 1);
    processEvents();
    EXPECT_EQ(reader.values, QVector<quint64>{6});
    EXPECT_EQ(drain(before).size(), 1);

    // Without a port, an announcement reads nothing.
    fixture.handler.setPort(nullptr);
    emit after->readyRead();
}

TEST_F(HandlerTest, UnknownElementsAreRefused)
{
    DataMessageHandler handler;
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<messages><message/><field/><signal/></messages>")));
    const QDomElement root = document.documentElement();
    MessageCapture messages;
    std::unique_ptr<AbstractTreeItem> message(handler.createTreeItem(root.firstChildElement("message")));
    std::unique_ptr<AbstractTreeItem> field(handler.createTreeItem(root.firstChildElement("field")));
    EXPECT_NE(dynamic_cast<DataMessage*>(message.get()), nullptr);
    EXPECT_NE(dynamic_cast<DataMessage_Field*>(field.get()), nullptr);
    EXPECT_EQ(handler.createTreeItem(root.firstChildElement("signal")), nullptr);
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{"Data message item 'signal' unknown."});
    EXPECT_EQ(handler.createTreeItem(QDomNode()), nullptr);

    // A field belongs under a message, not under the handler.
    EXPECT_FALSE(field->setTreeItemParent(&handler, 0));
    EXPECT_EQ(handler.getTreeItemChildCount(), 0);
}

} // namespace
