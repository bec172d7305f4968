// The Bb link engine on its own, on a driven clock: its bytes against an
// encoder written from the wire format (BbReference), its answers to a peer
// that the test plays byte by byte, and two engines talking ring to ring.
#include "BbLinkPair.h"
#include "BbReference.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The value of a byte is its offset modulo 256, so a lost, repeated or swapped segment shows in a
// comparison. Segments carry up to 254 bytes, not 256, so two neighbouring ones never look alike.
QByteArray counting(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 256);
    return bytes;
}

// Returns a std::string of spaced hex, so that a failed comparison prints readable bytes.
std::string show(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// One engine with the test as its peer. The client starts without ports, and each test registers
// it as sender or receiver, so a test that forgets to do so sends and receives nothing.
class BbLinkTest : public ::testing::Test
{
protected:
    // Steps until the engine has sent `count` bytes (at most 50 steps).
    QByteArray takeSent(int count)
    {
        // The limit turns an engine that stays silent into a short result and a failed comparison
        // instead of an endless loop.
        for (int i = 0; i < 50 && side.sent.size() < count; ++i)
            side.step();
        QByteArray bytes = side.sent.left(count);
        // Bytes beyond the count stay in the buffer for the next call, so a test can take a header
        // now and the payload later.
        side.sent.remove(0, count);
        return bytes;
    }
    // The acknowledgement frames among the bytes sent (8-byte frames of type 0).
    QVector<int> ackCodesSent()
    {
        // Ten steps give the engine time to answer all that was fed. What it sent is then taken
        // out, so each call reports only the codes since the last one.
        side.step(10);
        QVector<int> codes;
        const QByteArray bytes = side.take();
        for (int i = 0; i + 8 <= bytes.size(); i += 8) {
            const QByteArray frame = bytes.mid(i, 8);
            EXPECT_TRUE(BbReference::headerChecksumOk(frame)) << show(bytes);
            EXPECT_EQ(BbReference::frameType(frame), 0) << show(bytes);
            codes.append(BbReference::ackCode(frame));
        }
        // The loop reads whole frames only; a cut-off frame at the end would otherwise pass
        // unnoticed.
        EXPECT_EQ(bytes.size() % 8, 0) << show(bytes);
        return codes;
    }
    // Plays the receiver of the engine's message: answers 4 to each header
    // and 6 to each payload, and returns the frames as the engine sent them.
    QVector<BbReference::Frame> receiveFrames(int count)
    {
        // Each round depends on the one before: the engine sends the marker and payload only after
        // the 4, and the next header only after the 6. Both answers must therefore be fed inside
        // the loop.
        QVector<BbReference::Frame> got;
        for (int i = 0; i < count; ++i) {
            BbReference::Frame frame;
            frame.header = takeSent(8);
            side.feed(BbReference::ack(4));
            // Byte 3 of the header is the payload length, and the extra 1 is the marker. The cast
            // matters for long segments: 0xfe is 254, but as a signed char it would be -2.
            const QByteArray marked = takeSent(1 + quint8(frame.header.at(3)));
            EXPECT_EQ(marked.left(1), hex("df"));
            frame.payload = marked.mid(1);
            side.feed(BbReference::ack(6));
            got.append(frame);
        }
        // Lets the engine act on the last 6, so that callers can check sendWaiting straight after
        // the return.
        side.step(5);
        return got;
    }

    // The clock comes before the side that holds its address, and the client comes last: members
    // are destroyed in reverse order, so each one goes before what it refers to.
    BbClock clock = BbClock::driven(5000);
    BbSide side{&clock};
    BbTestClient client;
};

// --- Bytes on the wire --------------------------------------------------------------------------------

struct Vector
{
    const char* name;
    int id;
    QByteArray data;
    // Literal bytes check the engine independently of BbReference; an error made alike in the
    // engine and in the reference would show only here.
    const char* firstHeader;
    const char* firstPayload; // empty: only compared with the reference
    int frames;
};

class WireVectors : public BbLinkTest, public ::testing::WithParamInterface<Vector>
{
};

TEST_P(WireVectors, MessageLeavesAsTheReferenceFrames)
{
    const Vector& vector = GetParam();
    ASSERT_TRUE(client.registerOn(side.link, 1, 2));
    ASSERT_TRUE(client.send(vector.id, vector.data));
    const QVector<BbReference::Frame> got = receiveFrames(vector.frames);
    const QVector<BbReference::Frame> expected = BbReference::frames(1, 2, vector.id, vector.data);
    // Must stop the test on a mismatch: the loop below indexes both lists, and receiveFrames
    // always returns exactly vector.frames entries.
    ASSERT_EQ(expected.size(), vector.frames);
    if (*vector.firstHeader) {
        EXPECT_EQ(show(got.first().header), show(hex(vector.firstHeader)));
    }
    if (*vector.firstPayload) {
        EXPECT_EQ(show(got.first().payload), show(hex(vector.firstPayload)));
    }
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(show(got.at(i).header), show(expected.at(i).header)) << "frame " << i;
        EXPECT_EQ(show(got.at(i).payload), show(expected.at(i).payload)) << "frame " << i;
    }
    EXPECT_FALSE(client.client.sendWaiting);
    EXPECT_FALSE(client.client.sendFailed);
    // A frame more than expected would still be in the buffer here, since receiveFrames takes only
    // the number it was asked for.
    EXPECT_TRUE(side.take().isEmpty());
}

// A segment holds at most 254 bytes, 8 of them the message header in the first one. So 246 data
// bytes still fit one frame and 247 need a second. In the "abc" vector the length byte is 0b, 8 +
// 3 = 11, and the same 11 stands as the total in bytes 4 to 7 of the payload, low byte first.
INSTANTIATE_TEST_SUITE_P(
    Bb, WireVectors,
    ::testing::Values(
        Vector{"abc", 0x1001, "abc", "de01020b0104beb0", "011000000b000000616263", 1},
        Vector{"uint16", 0x1000, hex("341200000000000002"), "de0102110104978f",
               "0010000011000000341200000000000002", 1},
        Vector{"empty", 0x1001, QByteArray(), "", "", 1},
        Vector{"single246", 0x1001, counting(246), "", "", 1},
        Vector{"first247", 0x1001, counting(247), "", "", 2},
        Vector{"640", 0x1001, counting(640), "de0102fe0204ae94", "", 3}),
    [](const ::testing::TestParamInfo<Vector>& info) { return std::string(info.param.name); });

// With its 8-byte header the message is 648 bytes: 254 + 254 + 140. The types are 2 for the first
// segment, 3 for a middle one and 4 for the last; a message in one frame has type 1.
TEST_F(BbLinkTest, SegmentsOf640BytesAre254And254And140)
{
    ASSERT_TRUE(client.registerOn(side.link, 1, 2));
    ASSERT_TRUE(client.send(0x1001, counting(640)));
    const QVector<BbReference::Frame> got = receiveFrames(3);
    QVector<int> lengths, types;
    for (const BbReference::Frame& frame : got) {
        lengths.append(frame.payload.size());
        types.append(BbReference::frameType(frame.header));
    }
    EXPECT_EQ(lengths, (QVector<int>{254, 254, 140}));
    EXPECT_EQ(types, (QVector<int>{2, 3, 4}));
}

TEST_F(BbLinkTest, AcceptedHeaderIsAnsweredWithTheAckVector)
{
    ASSERT_TRUE(client.registerOn(side.link, 2, 1));
    const BbReference::Frame frame = BbReference::frames(1, 2, 0x1001, "abc").first();
    // Only the header is fed: its answer has to come before the payload, because a sender holds
    // the payload back until it gets the 4.
    side.feed(frame.header);
    EXPECT_EQ(show(takeSent(8)), show(hex("de00000060040043")));
    side.feed(char(0xDF) + frame.payload);
    EXPECT_EQ(show(takeSent(8)), show(BbReference::ack(6)));
    int id = 0;
    QByteArray data;
    ASSERT_TRUE(client.collect(&id, &data));
    EXPECT_EQ(id, 0x1001);
    EXPECT_EQ(data, QByteArray("abc"));
}

// --- A sender and the answers it gets ---------------------------------------------------------------

TEST_F(BbLinkTest, SenderFollowsTheAnswers)
{
    ASSERT_TRUE(client.registerOn(side.link, 1, 2));
    const BbReference::Frame frame = BbReference::frames(1, 2, 0x1001, "abc").first();

    // A header the peer could not read goes again.
    ASSERT_TRUE(client.send(0x1001, "abc"));
    EXPECT_EQ(show(takeSent(8)), show(frame.header));
    side.feed(BbReference::ack(1));
    EXPECT_EQ(show(takeSent(8)), show(frame.header));
    // A payload with a checksum error goes again, marker first.
    side.feed(BbReference::ack(4));
    // The 12 bytes are the marker, 8 bytes of message header and 3 of data. Asking for a fixed
    // count also shows that the frame header is not repeated before the payload.
    EXPECT_EQ(show(takeSent(12)), show(char(0xDF) + frame.payload));
    side.feed(BbReference::ack(5));
    EXPECT_EQ(show(takeSent(12)), show(char(0xDF) + frame.payload));
    side.feed(BbReference::ack(6));
    side.step(3);
    EXPECT_FALSE(client.client.sendWaiting);
    EXPECT_FALSE(client.client.sendFailed);

    // A refused header and a busy client end the message.
    for (int code : {2, 3}) {
        // A failed message must leave the client free, since the second pass sends through the
        // same one. It also expects the same header bytes, so nothing of the earlier attempts may
        // carry over into the frame.
        ASSERT_TRUE(client.send(0x1001, "abc"));
        EXPECT_EQ(show(takeSent(8)), show(frame.header));
        side.feed(BbReference::ack(code));
        side.step(3);
        EXPECT_FALSE(client.client.sendWaiting) << code;
        EXPECT_TRUE(client.client.sendFailed) << code;
        // Unlike 1 and 5, these codes must not cause a repeat.
        EXPECT_TRUE(side.take().isEmpty());
    }
}

TEST_F(BbLinkTest, UnansweredMessageFailsAfterTheTimeout)
{
    ASSERT_TRUE(client.registerOn(side.link, 1, 2));
    ASSERT_TRUE(client.send(0x1001, "abc"));
    takeSent(8);
    // The default time-out is 2000 ms. Exactly at the deadline the message still waits, and it
    // fails only once the clock is past it, at 2001 ms.
    clock.advance(2000);
    side.step(5);
    EXPECT_TRUE(client.client.sendWaiting);
    clock.advance(1);
    side.step();
    EXPECT_FALSE(client.client.sendWaiting);
    EXPECT_TRUE(client.client.sendFailed);
}

// The deadlines never overflow, and a time-out below 0 counts as 0.
TEST_F(BbLinkTest, TimeoutIsNeverNegativeAndItsDeadlineNeverOverflows)
{
    BbLink_setTimeout(&side.link, -5);
    EXPECT_EQ(side.link.timeout, 0);
    BbLink_setTimeout(&side.link, std::numeric_limits<std::int64_t>::max());
    // The clock stands at 5000, so a plain sum with the largest 64-bit value would overflow. The
    // deadline stays at that largest value instead.
    EXPECT_EQ(BbLink_deadline(&side.link), std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(client.registerOn(side.link, 1, 2));
    ASSERT_TRUE(client.send(0x1001, "abc"));
    takeSent(8);
    // 2^50 ms is more than 35,000 years, yet still below the deadline. Had the sum wrapped to a
    // negative number, the message would have failed on the first step.
    clock.advance(std::int64_t(1) << 50);
    side.step(3);
    EXPECT_TRUE(client.client.sendWaiting);
    EXPECT_FALSE(client.client.sendFailed);
}

// Deadlines follow a monotonic clock, not the time of day that a user or a
// time service may set back.
TEST(BbClockTest, ProgramClockIsMonotonicAndNotTheTimeOfDay)
{
    const std::int64_t first = BbClock::program().now();
    const std::int64_t second = BbClock::program().now();
    // Equal values are allowed, because both reads can fall within one millisecond.
    EXPECT_LE(first, second);
    const std::int64_t wall = QDateTime::currentMSecsSinceEpoch();
    // A monotonic clock counts from a point of its own and the time of day from 1970, so the two
    // lie far apart. A gap under a day would suggest that the program clock reads the time of day.
    EXPECT_GT(std::llabs(wall - first), std::int64_t(24) * 3600 * 1000);
    BbClock driven = BbClock::driven(7);
    driven.advance(3);
    EXPECT_EQ(driven.now(), 10);
}

// --- A receiver and the frames it gets --------------------------------------------------------------

TEST_F(BbLinkTest, BadHeadersGetOneAck1UntilAGoodHeader)
{
    ASSERT_TRUE(client.registerOn(side.link, 2, 1));
    const BbReference::Frame frame = BbReference::frames(1, 2, 0x1001, "abc").first();
    QByteArray bad = frame.header;
    // One flipped bit spoils the header but leaves its start byte alone, so the engine still takes
    // it for a header and has to judge it.
    bad[7] = char(bad.at(7) ^ 0x01);
    // Three bad headers in a row get a single 1. An answer to each would make the sender repeat
    // its header three times.
    side.feed(bad + bad + bad);
    EXPECT_EQ(ackCodesSent(), QVector<int>{1});
    side.feed(frame.header);
    EXPECT_EQ(ackCodesSent(), QVector<int>{4});
    side.feed(char(0xDF) + frame.payload);
    EXPECT_EQ(ackCodesSent(), QVector<int>{6});
    // The good header in between ended the silence, so a new bad one is answered again.
    side.feed(bad);
    EXPECT_EQ(ackCodesSent(), QVector<int>{1});
}

TEST_F(BbLinkTest, StartByteInsideABadHeaderBeginsTheNextHeader)
{
    ASSERT_TRUE(client.registerOn(side.link, 2, 1));
    const BbReference::Frame frame = BbReference::frames(1, 2, 0x1001, "abc").first();
    // The first eight bytes from the start byte are de 05 05 and five bytes of the good header.
    // They fail as a header, but the good one begins inside them: dropping all eight would lose
    // it, and the 4 would never come.
    side.feed(hex("de0505") + frame.header);
    EXPECT_EQ(ackCodesSent(), (QVector<int>{1, 4}));
}

TEST_F(BbLinkTest, AckFrameBetweenHeaderAndMarkerKeepsThePayloadAwaited)
{
    ASSERT_TRUE(client.registerOn(side.link, 2, 1));
    const BbReference::Frame frame = BbReference::frames(1, 2, 0x1001, "abc").first();
    side.feed(frame.header);
    side.step(3);
    // Both directions share the stream, so an answer to a message of this side can arrive between
    // a peer's header and its payload. The 4 was not taken after the steps above, which is why the
    // next check sees both codes.
    side.feed(BbReference::ack(6) + char(0xDF) + frame.payload);
    EXPECT_EQ(ackCodesSent(), (QVector<int>{4, 6}));
    QByteArray data;
    ASSERT_TRUE(client.collect(nullptr, &data));
    EXPECT_EQ(data, QByteArray("abc"));
}

TEST_F(BbLinkTest, UncollectedMessageAnswers3AndStaysIntact)
{
    ASSERT_TRUE(client.registerOn(side.link, 2, 1));
    for (const BbReference::Frame& frame : BbReference::frames(1, 2, 0x1001, "first"))
        side.feed(BbReference::wire(frame));
    EXPECT_EQ(ackCodesSent(), (QVector<int>{4, 6}));
    // The refusal comes at the header, before any payload, so nothing can overwrite the data that
    // still wait in the client's buffer.
    side.feed(BbReference::frames(1, 2, 0x1001, "other").first().header);
    EXPECT_EQ(ackCodesSent(), QVector<int>{3});
    QByteArray data;
    ASSERT_TRUE(client.collect(nullptr, &data));
    EXPECT_EQ(data, QByteArray("first"));
}

// What the header checks refuse with 2, frame by frame: the answers to each
// frame's header (4 then 6 when the payload is taken, 2 when refused).
struct RefusalCase
{
    const char* name;
    QVector<QByteArray> wire; // frames in order, each header + marker + payload
    // One list for each entry of wire, in the same order.
    QVector<QVector<int>> answers;
    bool completes;
};

class Refusals : public BbLinkTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Plays a sender that keeps to the protocol: the marker and payload follow only when the header
// got a 4. After a refusal the rest of the frame is not fed, so the next frame starts on a clean
// boundary.
TEST_P(Refusals, EachFrameGetsItsAnswer)
{
    const RefusalCase& refusal = GetParam();
    ASSERT_TRUE(client.registerOn(side.link, 2, 1));
    for (int i = 0; i < refusal.wire.size(); ++i) {
        const QByteArray& frame = refusal.wire.at(i);
        side.feed(frame.left(8));
        const QVector<int> headerAnswer = ackCodesSent();
        if (headerAnswer == QVector<int>{4} && frame.size() > 8) {
            side.feed(frame.mid(8));
            EXPECT_EQ(headerAnswer + ackCodesSent(), refusal.answers.at(i)) << "frame " << i;
        } else {
            EXPECT_EQ(headerAnswer, refusal.answers.at(i)) << "frame " << i;
        }
    }
    QByteArray data;
    EXPECT_EQ(client.collect(nullptr, &data), refusal.completes);
    // 632 is the most data the default client takes, its 640 bytes less the 8 of the message
    // header.
    EXPECT_LE(data.size(), 632);
}

QVector<QByteArray> wireOf(const QVector<BbReference::Frame>& frames)
{
    QVector<QByteArray> result;
    for (const BbReference::Frame& frame : frames)
        result.append(BbReference::wire(frame));
    return result;
}

// A frame built by hand: sender 1 to receiver 2, the payload as given.
QByteArray rawFrame(int type, const QByteArray& payload)
{
    // Type and payload are free of each other here, so this builds segments that
    // BbReference::frames would not produce, such as a last one without a first.
    return BbReference::wire({BbReference::header(1, 2, payload.size(), type, 0, 0, 1, payload), payload});
}

QVector<QByteArray> lastPassingTheTotal()
{
    // A first segment of a 300-byte message, then a last of 254 bytes.
    const QByteArray message = BbReference::message(0x1001, counting(292));
    // The first segment leaves 300 - 254 = 46 bytes to come, and the last brings 254. The sum of
    // 508 would still fit the buffer of 640, so it is the announced total that causes the refusal,
    // not the space.
    return {rawFrame(2, message.left(254)), rawFrame(4, counting(254))};
}

// The total travels in the first payload, so a header check can use it only from the second frame
// on: 633 data bytes make 641, and the first segment still gets 4 and 6. In "totalBeyondTheFrame"
// bytes 4 to 7 are 04 05 06 07, a total of over 117 million that one frame of 254 bytes cannot
// fill: it is acknowledged but never completes. A total of 8 is a header alone and completes as an
// empty message.
INSTANTIATE_TEST_SUITE_P(
    Bb, Refusals,
    ::testing::Values(
        RefusalCase{"fits632", wireOf(BbReference::frames(1, 2, 0x1001, counting(632))), {{4, 6}, {4, 6}, {4, 6}}, true},
        // Accepted in its first segment, refused at its second.
        RefusalCase{"tooBig633", wireOf(BbReference::frames(1, 2, 0x1001, counting(633))), {{4, 6}, {2}, {2}}, false},
        RefusalCase{"wrongSender", wireOf(BbReference::frames(3, 2, 0x1001, "x")), {{2}}, false},
        RefusalCase{"noClient", wireOf(BbReference::frames(1, 7, 0x1001, "x")), {{2}}, false},
        RefusalCase{"portAbove10", wireOf(BbReference::frames(1, 11, 0x1001, "x")), {{2}}, false},
        RefusalCase{"length255", {BbReference::header(1, 2, 255, 1, 0, 0, 1, QByteArray())}, {{2}}, false},
        RefusalCase{"totalBeyondTheFrame", {rawFrame(1, counting(254))}, {{4, 6}}, false},
        // A middle or last segment without a first in progress.
        RefusalCase{"middleAlone", {rawFrame(3, counting(254))}, {{2}}, false},
        RefusalCase{"lastAlone", {rawFrame(4, counting(20))}, {{2}}, false},
        RefusalCase{"lastPassingTheTotal", lastPassingTheTotal(), {{4, 6}, {2}}, false},
        // A single or first segment too short for a message header.
        RefusalCase{"single7", {rawFrame(1, counting(7))}, {{2}}, false},
        RefusalCase{"first1", {rawFrame(2, counting(1))}, {{2}}, false},
        // A total below the message header's size never completes.
        RefusalCase{"totalBelow8", {rawFrame(1, hex("0110000004000000"))}, {{4, 6}}, false},
        RefusalCase{"total8", {rawFrame(1, hex("0110000008000000"))}, {{4, 6}}, true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(BbLinkTest, LastAfterACompletedMessageNeverWritesPastTheBuffer)
{
    // The received count left from a whole message does not place a stray
    // last segment behind it.
    BbTestClient small(40);
    ASSERT_TRUE(small.registerOn(side.link, 2, 1));
    side.feed(BbReference::wire(BbReference::frames(1, 2, 0x1001, counting(40)).first()));
    EXPECT_EQ(ackCodesSent(), (QVector<int>{4, 6}));
    // Collecting frees the client. Without it the stray segment would be answered with 3 for the
    // waiting message, and the check for 2 would not test the segment itself.
    ASSERT_TRUE(small.collect(nullptr, nullptr));
    // With the 48 bytes of the finished message still counted as received, these 40 would be
    // written from offset 48 on, past what a client for 40 data bytes has room for.
    side.feed(rawFrame(4, counting(40)));
    EXPECT_EQ(ackCodesSent(), QVector<int>{2});
}

// A message that reaches port 0 is dropped at once: acknowledgement frames,
// which pass through port 0, are not answered with 3 afterwards.
TEST_F(BbLinkTest, StrayMessageOnPort0DoesNotBreakTheLink)
{
    ASSERT_TRUE(client.registerOn(side.link, 1, 2));
    side.feed(BbReference::wire(BbReference::frames(0, 0, 0x1001, "stray").first()));
    EXPECT_EQ(ackCodesSent(), (QVector<int>{4, 6}));
    // Port 0 belongs to the link's own service client, which no test collects from; a message left
    // complete there would stay for good.
    EXPECT_FALSE(side.link.service.receiveComplete);

    ASSERT_TRUE(client.send(0x1001, "abc"));
    const QVector<BbReference::Frame> got = receiveFrames(1);
    EXPECT_EQ(got.first().payload, BbReference::message(0x1001, "abc"));
    EXPECT_FALSE(client.client.sendFailed);
    EXPECT_TRUE(side.take().isEmpty()) << "no answer to acknowledgement frames";
}

// --- Clients that leave ------------------------------------------------------------------------------

TEST_F(BbLinkTest, UnregisteringASenderFailsItsMessageAndForgetsIt)
{
    auto leaving = std::make_unique<BbTestClient>();
    ASSERT_TRUE(leaving->registerOn(side.link, 1, 2));
    // 300 data bytes need two frames, so after one accepted header the message is still well under
    // way.
    ASSERT_TRUE(leaving->send(0x1001, counting(300)));
    takeSent(8);
    side.feed(BbReference::ack(4));
    side.step(2);
    BbLink_unregisterClient(&leaving->client);
    EXPECT_TRUE(leaving->client.sendFailed);
    EXPECT_FALSE(leaving->client.sendWaiting);
    EXPECT_EQ(side.link.served, nullptr);
    EXPECT_EQ(side.link.clients[1], nullptr);
    // Frees the client's memory before more bytes arrive: a pointer the link had kept would now be
    // used after the release. The same step serves the receiver test below.
    leaving.reset();
    // Late answers to the message that is gone must not be taken as answers to anything that
    // follows.
    side.feed(BbReference::ack(6) + BbReference::ack(4));
    side.step(20);

    // The port serves a new client from a clean start.
    ASSERT_TRUE(client.registerOn(side.link, 1, 2));
    ASSERT_TRUE(client.send(0x1001, "abc"));
    // Discards what the old message had already put on the wire. The new header leaves only on a
    // later step, so it is not lost here.
    side.take();
    const QVector<BbReference::Frame> got = receiveFrames(1);
    EXPECT_EQ(got.first().payload, BbReference::message(0x1001, "abc"));
}

TEST_F(BbLinkTest, UnregisteringAReceiverDropsItsFrame)
{
    auto leaving = std::make_unique<BbTestClient>();
    ASSERT_TRUE(leaving->registerOn(side.link, 2, 1));
    const BbReference::Frame frame = BbReference::frames(1, 2, 0x1001, counting(200)).first();
    // The payload is 208 bytes long, so the client leaves with 158 still to come.
    side.feed(frame.header + char(0xDF) + frame.payload.left(50));
    side.step(5);
    BbLink_unregisterClient(&leaving->client);
    EXPECT_EQ(side.link.receiveClient, nullptr);
    leaving.reset();
    // The remaining data run from 42 to 199 and contain no start byte 0xDE, so none of them can
    // begin a new header and the state has to settle at 0.
    side.feed(frame.payload.mid(50));
    side.step(20);
    EXPECT_EQ(side.link.receiveState, 0);
}

// Local ports run from 1 to 10 and remote ports from 1 to 254. A client may register again on the
// port it holds, while another gets that port only after the first has been unregistered.
TEST_F(BbLinkTest, RegistrationChecksItsPorts)
{
    BbTestClient other;
    EXPECT_FALSE(client.registerOn(side.link, 0, 2));
    EXPECT_FALSE(client.registerOn(side.link, 1, 0));
    EXPECT_FALSE(client.registerOn(side.link, 11, 2));
    EXPECT_FALSE(client.registerOn(side.link, 1, 255));
    EXPECT_TRUE(client.registerOn(side.link, 10, 254));
    EXPECT_TRUE(client.registerOn(side.link, 10, 254));
    EXPECT_FALSE(other.registerOn(side.link, 10, 3));
    BbLink_unregisterClient(&client.client);
    EXPECT_TRUE(other.registerOn(side.link, 10, 3));
    // The client is registered at this point, so the refusal is due to the id alone: 0x0FFF lies
    // just below 0x1000, the lowest id sent in these tests.
    EXPECT_FALSE(BbLink_prepareSend(&other.client, 0x0FFF, nullptr, 0));
    EXPECT_FALSE(BbLink_send(&side.link.service));
}

// A client no link serves cannot take a message: a send that answered true
// would leave it waiting for ever.
TEST_F(BbLinkTest, UnregisteredClientRefusesToSend)
{
    ASSERT_FALSE(client.registerOn(side.link, 1, 255));
    EXPECT_FALSE(client.send(0x1001, "abc"));
    EXPECT_FALSE(client.client.sendWaiting);
    side.step(10);
    EXPECT_TRUE(side.take().isEmpty());
    ASSERT_TRUE(client.registerOn(side.link, 1, 2));
    ASSERT_TRUE(client.send(0x1001, "abc"));
    EXPECT_EQ(receiveFrames(1).first().payload, BbReference::message(0x1001, "abc"));
    EXPECT_FALSE(client.client.sendWaiting);
}

// --- Two engines -----------------------------------------------------------------------------------------

class BbTwoEngines : public ::testing::Test
{
protected:
    // The ports mirror each other: what is local on one side is remote on the other, as a receiver
    // refuses frames from any sender but its registered one. If an assertion fails here, the test
    // body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(left.registerOn(pair.a.link, 1, 2));
        ASSERT_TRUE(right.registerOn(pair.b.link, 2, 1));
    }

    BbPair pair;
    BbTestClient left;
    BbTestClient right;
};

TEST_F(BbTwoEngines, MessagesOfEverySizeCrossBothWaysAtOnce)
{
    // The sizes lie around the segment limits: 246 fills one frame, 500 fills two exactly (8 + 500
    // = 2 x 254), 501 needs a third, and 632 is the most a receiver takes.
    for (int size : {0, 1, 3, 9, 245, 246, 247, 254, 500, 501, 632}) {
        const QByteArray toRight = counting(size);
        // Starts at 7 instead of 0, so that data delivered in the wrong direction do not compare
        // equal.
        const QByteArray toLeft = counting(size + 7).mid(7);
        ASSERT_TRUE(left.send(0x1001, toRight));
        ASSERT_TRUE(right.send(0x2345, toLeft));
        QByteArray gotRight, gotLeft;
        int idRight = 0, idLeft = 0;
        bool haveRight = false, haveLeft = false;
        ASSERT_TRUE(pair.stepUntil([&] {
            // A message can be collected once, so success has to be remembered. The short circuit
            // also keeps a later call from touching the data already fetched.
            haveRight = haveRight || right.collect(&idRight, &gotRight);
            haveLeft = haveLeft || left.collect(&idLeft, &gotLeft);
            // Arrival is not enough: a sender is free only after the last answer has come back,
            // and the next round sends on the same clients at once.
            return haveRight && haveLeft && !left.client.sendWaiting && !right.client.sendWaiting;
        })) << size;
        EXPECT_EQ(gotRight, toRight) << size;
        EXPECT_EQ(gotLeft, toLeft) << size;
        EXPECT_EQ(idRight, 0x1001);
        EXPECT_EQ(idLeft, 0x2345);
        EXPECT_FALSE(left.client.sendFailed || right.client.sendFailed) << size;
    }
}

TEST_F(BbTwoEngines, TooBigForTheReceiverFailsAtTheSecondSegment)
{
    ASSERT_TRUE(left.send(0x1001, counting(633)));
    ASSERT_TRUE(pair.stepUntil([&] { return !left.client.sendWaiting; }));
    EXPECT_TRUE(left.client.sendFailed);
    // The first segment did reach the receiver, but a message that was cut off must not be handed
    // out.
    EXPECT_FALSE(right.collect(nullptr, nullptr));
    // The link goes on.
    ASSERT_TRUE(left.send(0x1001, counting(632)));
    QByteArray got;
    ASSERT_TRUE(pair.stepUntil([&] { return right.collect(nullptr, &got); }));
    EXPECT_EQ(got, counting(632));
}

TEST_F(BbTwoEngines, UncollectedMessageRefusesTheNextAndStays)
{
    ASSERT_TRUE(left.send(0x1001, "one"));
    // The sender is done once the receiver's link has acknowledged the payload; whether the
    // receiving client has collected the message plays no part. That is how the second message can
    // meet a full client.
    ASSERT_TRUE(pair.stepUntil([&] { return !left.client.sendWaiting; }));
    ASSERT_TRUE(left.send(0x1001, "two"));
    ASSERT_TRUE(pair.stepUntil([&] { return !left.client.sendWaiting; }));
    EXPECT_TRUE(left.client.sendFailed);
    QByteArray got;
    ASSERT_TRUE(right.collect(nullptr, &got));
    EXPECT_EQ(got, QByteArray("one"));
}

TEST_F(BbTwoEngines, SilentPeerFailsTheMessageAfterTheTimeout)
{
    // Unwired, neither side's bytes reach the other, so no answer comes and only the clock can end
    // the message.
    pair.wired = false;
    const std::int64_t start = pair.clock.now();
    ASSERT_TRUE(left.send(0x1001, "abc"));
    ASSERT_TRUE(pair.stepUntil([&] { return !left.client.sendWaiting; }));
    EXPECT_TRUE(left.client.sendFailed);
    EXPECT_GE(pair.clock.now() - start, 2000);
    // The small margin leaves room for the steps of the clock, but not for a second time-out
    // period.
    EXPECT_LE(pair.clock.now() - start, 2010);
}

TEST_F(BbTwoEngines, ClientsOnSeveralPortsShareTheLink)
{
    BbTestClient left3, right4;
    ASSERT_TRUE(left3.registerOn(pair.a.link, 3, 4));
    ASSERT_TRUE(right4.registerOn(pair.b.link, 4, 3));
    // Two clients compete for the sending side of one link while it also receives. The sizes grow
    // from 0, 1 and 2 bytes to 589, 324 and 249 in the last round, which is three, two and two
    // frames, so single and segmented messages get mixed.
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(left.send(0x1001, counting(round * 31)));
        ASSERT_TRUE(left3.send(0x1002, counting(round * 17 + 1)));
        ASSERT_TRUE(right4.send(0x1003, counting(round * 13 + 2)));
        QByteArray got1, got3, got4;
        bool have1 = false, have3 = false, have4 = false;
        ASSERT_TRUE(pair.stepUntil([&] {
            have1 = have1 || right.collect(nullptr, &got1);
            have3 = have3 || right4.collect(nullptr, &got3);
            have4 = have4 || left3.collect(nullptr, &got4);
            return have1 && have3 && have4 && !left.client.sendWaiting && !left3.client.sendWaiting
                   && !right4.client.sendWaiting;
        })) << round;
        EXPECT_EQ(got1, counting(round * 31));
        EXPECT_EQ(got3, counting(round * 17 + 1));
        EXPECT_EQ(got4, counting(round * 13 + 2));
    }
}

} // namespace
