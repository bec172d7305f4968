// The oscilloscope's message bytes: the commands against known bytes, every
// reply at the edges of its length, and a seeded pass of random and mutated
// replies checked against a reading of the same bytes through QDataStream.
// The replies are handed over in buffers of exactly their size, so a read
// past the end trips the address sanitizer.
#include "PGuiItem_Oscilloscope_Codec.h"

#include <QDataStream>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Codec = PGuiItem_Oscilloscope_Codec;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(static_cast<char>(value));
    return result;
}

quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A message of `size` bytes starting with `id`, the rest filled with `fill`.
QByteArray message(quint16 id, int size, char fill = '\x5A')
{
    QByteArray result(size, fill);
    if (size > 0)
        result[0] = static_cast<char>(id & 0xFF);
    if (size > 1)
        result[1] = static_cast<char>(id >> 8);
    return result;
}

// The message copied into a heap block of exactly its size and seen through
// a QByteArray that does not own it (no terminating zero behind it).
class ExactBuffer
{
public:
    explicit ExactBuffer(const QByteArray& source)
        : storage(new char[static_cast<size_t>(qMax(source.size(), 1))])
    {
        std::memcpy(storage.get(), source.constData(), static_cast<size_t>(source.size()));
        view = QByteArray::fromRawData(storage.get(), source.size());
    }
    const QByteArray& bytes() const { return view; }

private:
    std::unique_ptr<char[]> storage;
    QByteArray view;
};

// ------------------------------------------------------------------------
// Commands and flags

TEST(PGuiItem_Oscilloscope_Codec, CommandsHaveTheirBytes)
{
    // "Run" before any reply: level 0, depth 512, mode and slope unset (-1),
    // interval 1, trigger channel unset.
    Codec::Control beforeReply;
    beforeReply.level = 0.0f;
    beforeReply.depth = 512;
    beforeReply.flags = Codec::packFlags(true, false, -1, -1);
    beforeReply.interval = 1;
    beforeReply.triggerChannel = static_cast<quint16>(-1);
    EXPECT_EQ(Codec::controlCommand(beforeReply),
              bytes({0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x3D, 0x00, 0x01, 0x00, 0xFF, 0xFF}));

    // After a state reply of level 1.5, depth 1000, flags 0x15, interval
    // 10, trigger 2, with "Run" unchecked.
    const Codec::Flags state = Codec::unpackFlags(0x15);
    Codec::Control afterReply;
    afterReply.level = 1.5f;
    afterReply.depth = 1000;
    afterReply.flags = Codec::packFlags(false, state.single, state.mode, state.slope);
    afterReply.interval = 10;
    afterReply.triggerChannel = 2;
    EXPECT_EQ(Codec::controlCommand(afterReply),
              bytes({0x00, 0x11, 0x00, 0x00, 0xC0, 0x3F, 0xE8, 0x03, 0x00, 0x00, 0x14, 0x00, 0x0A, 0x00, 0x02, 0x00}));

    EXPECT_EQ(Codec::refreshCommand(), bytes({0x02, 0x11, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Codec::assignCommand(1, 3), bytes({0x05, 0x11, 0x01, 0x00, 0x03, 0x00}));
    EXPECT_EQ(Codec::assignCommand(0xABCD, 0x00FF), bytes({0x05, 0x11, 0xCD, 0xAB, 0xFF, 0x00}));
}

TEST(PGuiItem_Oscilloscope_Codec, FlagsPackAndUnpack)
{
    struct Case
    {
        quint8 low;
        bool run, single;
        int mode, slope;
    };
    const Case cases[] = {
        {0x00, false, false, 0, 0}, {0x01, true, false, 0, 0}, {0x02, false, true, 0, 0},
        {0x15, true, false, 1, 1},  {0x2C, false, false, 3, 2}, {0xC0, false, false, 0, 0},
        {0xFF, true, true, 3, 3},
    };
    for (const Case& c : cases) {
        const Codec::Flags flags = Codec::unpackFlags(c.low);
        EXPECT_EQ(flags.run, c.run) << int(c.low);
        EXPECT_EQ(flags.single, c.single) << int(c.low);
        EXPECT_EQ(flags.mode, c.mode) << int(c.low);
        EXPECT_EQ(flags.slope, c.slope) << int(c.low);
        // Bits 6-15 are never sent.
        EXPECT_EQ(Codec::packFlags(c.run, c.single, c.mode, c.slope), c.low & 0x3F) << int(c.low);
    }
    // Out-of-range stored values go in with "& 3".
    EXPECT_EQ(Codec::packFlags(false, false, 6, -2), (2 << 2) | (2 << 4));
}

// ------------------------------------------------------------------------
// Replies

TEST(PGuiItem_Oscilloscope_Codec, IdNeedsTwoBytes)
{
    quint16 id = 0x4242;
    EXPECT_FALSE(Codec::readId(ExactBuffer(QByteArray()).bytes(), &id));
    EXPECT_FALSE(Codec::readId(ExactBuffer(bytes({0x09})).bytes(), &id));
    EXPECT_EQ(id, 0x4242);
    EXPECT_TRUE(Codec::readId(ExactBuffer(bytes({0x0b, 0x1a})).bytes(), &id));
    EXPECT_EQ(id, 0x1a0b);
}

// Whether each parser takes a message of the given id and size.
struct LengthCase
{
    const char* what;
    quint16 id;
    int size;
    int n;  // the sample count byte, for sample replies
    bool parsed;
};

bool parseAny(const QByteArray& message, quint16 id)
{
    switch (id) {
    case Codec::stateId: {
        Codec::State state;
        return Codec::parseState(message, &state);
    }
    case Codec::signalInfoId: {
        Codec::SignalInfo info;
        return Codec::parseSignalInfo(message, &info);
    }
    case Codec::assignmentId: {
        Codec::Assignment assignment;
        return Codec::parseAssignment(message, &assignment);
    }
    default: {
        Codec::Samples samples;
        return Codec::parseSamples(message, &samples);
    }
    }
}

TEST(PGuiItem_Oscilloscope_Codec, RepliesNeedEveryByteTheyRead)
{
    const LengthCase cases[] = {
        {"state short", Codec::stateId, 25, 0, false},
        {"state exact", Codec::stateId, 26, 0, true},
        {"state full", Codec::stateId, 28, 0, true},
        {"state long", Codec::stateId, 300, 0, true},
        {"assignment short", Codec::assignmentId, 5, 0, false},
        {"assignment exact", Codec::assignmentId, 6, 0, true},
        {"assignment full", Codec::assignmentId, 10, 0, true},
        {"signal info short", Codec::signalInfoId, 17, 0, false},
        {"signal info no name", Codec::signalInfoId, 18, 0, true},
        {"signal info full", Codec::signalInfoId, 274, 0, true},
        {"samples header short", Codec::samplesId, 13, 0, false},
        {"samples none", Codec::samplesId, 14, 0, true},
        {"samples one short", Codec::samplesId, 17, 1, false},
        {"samples one", Codec::samplesId, 18, 1, true},
        {"samples 48 short", Codec::samplesId, 205, 48, false},
        {"samples 48", Codec::samplesId, 206, 48, true},
        {"samples 49", Codec::samplesId, 300, 49, false},
        {"samples 255", Codec::samplesId, 300, 255, false},
    };
    for (const LengthCase& c : cases) {
        QByteArray reply = message(c.id, c.size);
        if (c.id == Codec::samplesId)
            reply[6] = static_cast<char>(c.n);
        if (c.id == Codec::signalInfoId)
            reply.replace(18, reply.size() - 18, QByteArray(reply.size() - 18, 'a'));
        EXPECT_EQ(parseAny(ExactBuffer(reply).bytes(), c.id), c.parsed) << c.what;
    }
    // Every parser refuses another id and anything under two bytes.
    const quint16 ids[] = {Codec::stateId, Codec::signalInfoId, Codec::assignmentId, Codec::samplesId};
    for (quint16 id : ids) {
        EXPECT_FALSE(parseAny(ExactBuffer(message(id ^ 0x0010, 300, '\0')).bytes(), id)) << id;
        EXPECT_FALSE(parseAny(ExactBuffer(message(id, 1)).bytes(), id)) << id;
        EXPECT_FALSE(parseAny(ExactBuffer(QByteArray()).bytes(), id)) << id;
    }
}

TEST(PGuiItem_Oscilloscope_Codec, FailedParseFillsNothing)
{
    Codec::State state;
    state.depth = 77;
    state.channelCount = 5;
    EXPECT_FALSE(Codec::parseState(ExactBuffer(message(Codec::stateId, 25, '\xFF')).bytes(), &state));
    EXPECT_EQ(state.depth, 77u);
    EXPECT_EQ(state.channelCount, 5);

    Codec::Samples samples;
    samples.n = 3;
    samples.values[0] = 9.0f;
    QByteArray reply = message(Codec::samplesId, 300, '\x01');
    reply[6] = static_cast<char>(49);
    EXPECT_FALSE(Codec::parseSamples(ExactBuffer(reply).bytes(), &samples));
    EXPECT_EQ(samples.n, 3);
    EXPECT_EQ(samples.values[0], 9.0f);
    EXPECT_EQ(samples.values[1], 0.0f);

    Codec::SignalInfo info;
    info.signalId = 4;
    info.name = QStringLiteral("kept");
    EXPECT_FALSE(Codec::parseSignalInfo(ExactBuffer(message(Codec::signalInfoId, 17)).bytes(), &info));
    EXPECT_EQ(info.signalId, 4);
    EXPECT_EQ(info.name, QStringLiteral("kept"));
}

TEST(PGuiItem_Oscilloscope_Codec, StateFields)
{
    // Level 1.5, period NaN, depth 0xFFFFFFFF, flags 0x15 with a high byte
    // that is not read, interval 0, trigger 2, 65535 channels.
    const QByteArray reply = bytes({0x01, 0x11, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0xC0, 0x7F, 0xDE, 0xAD,
                                    0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, 0xFF, 0x00, 0x00, 0x02, 0x00,
                                    0xFF, 0xFF});
    Codec::State state;
    ASSERT_TRUE(Codec::parseState(ExactBuffer(reply).bytes(), &state));
    EXPECT_EQ(state.level, 1.5f);
    EXPECT_EQ(bitsOf(state.period), 0x7FC00000u);
    EXPECT_EQ(state.depth, 0xFFFFFFFFu);
    EXPECT_EQ(state.flags, 0x15);
    EXPECT_EQ(state.interval, 0);
    EXPECT_EQ(state.triggerChannel, 2);
    EXPECT_EQ(state.channelCount, 65535);
}

TEST(PGuiItem_Oscilloscope_Codec, SignalNames)
{
    struct Case
    {
        const char* what;
        QByteArray nameBytes;  // everything after byte 18
        QString name;
    };
    const QByteArray full(256, 'x');
    const Case cases[] = {
        {"zero ended", QByteArray("speed (km/h)\0garbage", 20), QStringLiteral("speed (km/h)")},
        {"zero first", QByteArray("\0voltage", 8), QString()},
        {"cut at the end", QByteArray("voltage"), QStringLiteral("voltage")},
        {"nothing", QByteArray(), QString()},
        {"256 bytes", full, QString::fromLatin1(full)},
        {"cut at 256 bytes", full + QByteArray("tail"), QString::fromLatin1(full)},
        {"utf-8", QByteArray("\xC2\xB0" "C\0", 4), QString::fromUtf8("\xC2\xB0" "C")},
        {"invalid utf-8", QByteArray("a\xFF\xC3(b"), QString::fromUtf8("a\xFF\xC3(b")},
        {"cut in a sequence", QByteArray("\xE2\x82"), QString::fromUtf8("\xE2\x82")},
    };
    for (const Case& c : cases) {
        QByteArray reply = bytes({0x03, 0x11, 0x07, 0x00}) + QByteArray(14, '\x33') + c.nameBytes;
        Codec::SignalInfo info;
        ASSERT_TRUE(Codec::parseSignalInfo(ExactBuffer(reply).bytes(), &info)) << c.what;
        EXPECT_EQ(info.signalId, 7) << c.what;
        EXPECT_EQ(info.name, c.name) << c.what;
    }
}

TEST(PGuiItem_Oscilloscope_Codec, SamplesPassEveryFloatUnchanged)
{
    const float values[] = {1.0f, -0.0f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max()};
    const quint32 signallingNaN = 0x7F800001u;
    const int n = 7;
    QByteArray reply = bytes({0x09, 0x11, 0x02, 0x00, 0x05, 0x00, n, 0x03, 0xEE, 0xEE, 0xF0, 0xFF, 0xFF, 0xFF});
    for (float value : values)
        reply.append(reinterpret_cast<const char*>(&value), 4);  // the test host is little-endian
    reply.append(reinterpret_cast<const char*>(&signallingNaN), 4);

    Codec::Samples samples;
    ASSERT_TRUE(Codec::parseSamples(ExactBuffer(reply).bytes(), &samples));
    EXPECT_EQ(samples.channelId, 2);
    EXPECT_EQ(samples.signalId, 5);
    EXPECT_EQ(samples.n, n);
    EXPECT_TRUE(samples.lastOfSingle());
    EXPECT_EQ(samples.firstIndex, 0xFFFFFFF0u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(bitsOf(samples.values[k]), bitsOf(values[k])) << k;
    EXPECT_EQ(bitsOf(samples.values[6]), signallingNaN);
}

TEST(PGuiItem_Oscilloscope_Codec, SampleIndexWrapsInThirtyTwoBits)
{
    EXPECT_EQ(Codec::sampleIndex(0, 0), 0);
    EXPECT_EQ(Codec::sampleIndex(100, 47), 147);
    EXPECT_EQ(Codec::sampleIndex(0x7FFFFFFFu, 0), std::numeric_limits<qint32>::max());
    EXPECT_EQ(Codec::sampleIndex(0x7FFFFFFFu, 1), std::numeric_limits<qint32>::min());
    EXPECT_EQ(Codec::sampleIndex(0xFFFFFFF0u, 15), -1);
    EXPECT_EQ(Codec::sampleIndex(0xFFFFFFF0u, 16), 0);
    EXPECT_EQ(Codec::sampleIndex(0xFFFFFFF0u, 47), 31);
}

// ------------------------------------------------------------------------
// Seeded random and mutated replies

// The same replies read field by field through QDataStream: what the codec
// must answer.
struct ReferenceReading
{
    bool parsed = false;
    Codec::State state;
    Codec::SignalInfo info;
    Codec::Assignment assignment;
    quint16 channelId = 0, signalId = 0;
    int n = 0;
    quint8 flags = 0;
    quint32 firstIndex = 0;
    std::vector<quint32> valueBits;
};

ReferenceReading readReference(const QByteArray& reply)
{
    ReferenceReading reading;
    QDataStream in(reply);
    in.setByteOrder(QDataStream::LittleEndian);
    quint16 id = 0;
    in >> id;
    if (in.status() != QDataStream::Ok)
        return reading;
    quint8 byte = 0;
    quint16 unused16 = 0;
    quint32 unused32 = 0, levelBits = 0, periodBits = 0;
    switch (id) {
    case Codec::stateId:
        in >> levelBits >> periodBits >> unused32 >> reading.state.depth >> reading.state.flags >> byte >>
            reading.state.interval >> reading.state.triggerChannel >> reading.state.channelCount;
        std::memcpy(&reading.state.level, &levelBits, 4);
        std::memcpy(&reading.state.period, &periodBits, 4);
        reading.parsed = in.status() == QDataStream::Ok;
        break;
    case Codec::assignmentId:
        in >> reading.assignment.channelId >> reading.assignment.signalId;
        reading.parsed = in.status() == QDataStream::Ok;
        break;
    case Codec::signalInfoId:
        in >> reading.info.signalId;
        in.skipRawData(14);
        if (in.status() == QDataStream::Ok && reply.size() >= 18) {
            QByteArray name = reply.mid(18, 256);
            const int zero = name.indexOf('\0');
            if (zero >= 0)
                name.truncate(zero);
            reading.info.name = QString::fromUtf8(name);
            reading.parsed = true;
        }
        break;
    case Codec::samplesId: {
        quint8 count = 0;
        in >> reading.channelId >> reading.signalId >> count >> reading.flags >> unused16 >> reading.firstIndex;
        reading.n = count;
        if (in.status() != QDataStream::Ok || count > 48)
            break;
        for (int k = 0; k < count; ++k) {
            quint32 bits = 0;
            in >> bits;
            reading.valueBits.push_back(bits);
        }
        reading.parsed = in.status() == QDataStream::Ok;
        break;
    }
    default:
        break;
    }
    return reading;
}

void expectCodecAgrees(const QByteArray& reply, int round)
{
    const ExactBuffer exact(reply);
    const ReferenceReading reference = readReference(reply);
    quint16 id = 0;
    ASSERT_EQ(Codec::readId(exact.bytes(), &id), reply.size() >= 2) << round;

    Codec::State state;
    Codec::SignalInfo info;
    Codec::Assignment assignment;
    Codec::Samples samples;
    const bool stateParsed = Codec::parseState(exact.bytes(), &state);
    const bool infoParsed = Codec::parseSignalInfo(exact.bytes(), &info);
    const bool assignmentParsed = Codec::parseAssignment(exact.bytes(), &assignment);
    const bool samplesParsed = Codec::parseSamples(exact.bytes(), &samples);
    // At most one parser takes a message: the one of its id.
    ASSERT_LE(int(stateParsed) + int(infoParsed) + int(assignmentParsed) + int(samplesParsed), 1) << round;
    ASSERT_EQ(stateParsed || infoParsed || assignmentParsed || samplesParsed, reference.parsed)
        << "round " << round << " id " << id << " size " << reply.size();
    if (stateParsed) {
        EXPECT_EQ(bitsOf(state.level), bitsOf(reference.state.level)) << round;
        EXPECT_EQ(bitsOf(state.period), bitsOf(reference.state.period)) << round;
        EXPECT_EQ(state.depth, reference.state.depth) << round;
        EXPECT_EQ(state.flags, reference.state.flags) << round;
        EXPECT_EQ(state.interval, reference.state.interval) << round;
        EXPECT_EQ(state.triggerChannel, reference.state.triggerChannel) << round;
        EXPECT_EQ(state.channelCount, reference.state.channelCount) << round;
    }
    if (infoParsed) {
        EXPECT_EQ(info.signalId, reference.info.signalId) << round;
        EXPECT_EQ(info.name, reference.info.name) << round;
    }
    if (assignmentParsed) {
        EXPECT_EQ(assignment.channelId, reference.assignment.channelId) << round;
        EXPECT_EQ(assignment.signalId, reference.assignment.signalId) << round;
    }
    if (samplesParsed) {
        EXPECT_EQ(samples.channelId, reference.channelId) << round;
        EXPECT_EQ(samples.signalId, reference.signalId) << round;
        EXPECT_EQ(samples.flags, reference.flags) << round;
        EXPECT_EQ(samples.firstIndex, reference.firstIndex) << round;
        ASSERT_EQ(samples.n, reference.n) << round;
        for (int k = 0; k < samples.n; ++k)
            EXPECT_EQ(bitsOf(samples.values[k]), reference.valueBits[size_t(k)]) << round << " sample " << k;
    }
}

// A well-formed reply of each kind, the seeds of the mutations.
QByteArray wellFormed(QRandomGenerator& random, quint16 id)
{
    switch (id) {
    case Codec::stateId:
        return message(id, 28, char(random.bounded(256)));
    case Codec::assignmentId:
        return message(id, 10, char(random.bounded(256)));
    case Codec::signalInfoId: {
        QByteArray reply = message(id, 274, '\0');
        const int nameLength = random.bounded(257);
        for (int i = 0; i < nameLength; ++i)
            reply[18 + i] = char(random.bounded(1, 256));
        return reply;
    }
    default: {
        QByteArray reply = message(id, 206, '\0');
        reply[6] = char(random.bounded(49));
        for (int i = 7; i < reply.size(); ++i)
            reply[i] = char(random.bounded(256));
        return reply;
    }
    }
}

TEST(PGuiItem_Oscilloscope_Codec, SeededRandomRepliesAgreeWithAReference)
{
    QRandomGenerator random(0x05C1u);
    const quint16 ids[] = {0x1100, 0x1101, 0x1102, 0x1103, 0x1104, 0x1105, 0x1106, 0x1107, 0x1108, 0x1109};
    const quint16 replyIds[] = {Codec::stateId, Codec::signalInfoId, Codec::assignmentId, Codec::samplesId};
    int parsedCount = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray reply;
        if (round % 2 == 0) {
            // Random bytes under a known or random id.
            reply.resize(random.bounded(301));
            for (char& byte : reply)
                byte = char(random.bounded(256));
            if (reply.size() >= 2 && random.bounded(4) != 0) {
                const quint16 id = ids[random.bounded(10)];
                reply[0] = char(id & 0xFF);
                reply[1] = char(id >> 8);
            }
        } else {
            // A well-formed reply cut, extended or with a few bytes changed
            // (the sample count among them).
            reply = wellFormed(random, replyIds[random.bounded(4)]);
            switch (random.bounded(4)) {
            case 0:
                reply.truncate(random.bounded(reply.size() + 1));
                break;
            case 1:
                reply.append(QByteArray(random.bounded(300 - reply.size() + 1), char(random.bounded(256))));
                break;
            case 2:
                if (reply.size() > 6)
                    reply[6] = char(random.bounded(256));
                break;
            default:
                for (int i = random.bounded(1, 5); i > 0; --i)
                    reply[random.bounded(reply.size())] = char(random.bounded(256));
                break;
            }
        }
        expectCodecAgrees(reply, round);
        if (readReference(reply).parsed)
            ++parsedCount;
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // The pass reaches the parsed paths, not only the refusals.
    EXPECT_GT(parsedCount, 4000);
}

} // namespace
