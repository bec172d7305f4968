// The frame bit layout of data messages, checked against a bit-at-a-time
// reference packer that shares nothing with the code under test.
#include "DataMessage.h"
#include "DataRoadFixtures.h"
#include "ReferenceBitPacker.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <ostream>

namespace {

QByteArray randomBytes(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

constexpr int frameBytes = 10; // wide enough for a 64-bit value at any bit offset

class FieldLayout : public ::testing::TestWithParam<int>
{
};

// Every bit offset at which a field of this width fits, plus the offsets just
// beyond: the value read back is the reference's, and a field that does not
// fit is refused without touching the frame.
TEST_P(FieldLayout, PacksAndUnpacksAtEveryOffset)
{
    const int width = GetParam();
    const QByteArray source = randomBytes(frameBytes, quint32(width));
    const quint64 pattern = 0xA5C3F00F96E1781Dull;
    const quint64 mask = widthMask(width);

    for (int bitPos = 0; bitPos <= frameBytes * 8 - width + 2; ++bitPos) {
        SCOPED_TRACE(::testing::Message() << "bit-pos " << bitPos);
        const bool fits = bitPos + width <= frameBytes * 8;

        quint64 read = 0x1234;
        EXPECT_EQ(DataMessage::unpackBits(source.constData(), source.size(), quint64(bitPos), unsigned(width), &read),
                  fits);
        if (fits)
            EXPECT_EQ(read, referenceUnpack(source, bitPos, width));
        else
            EXPECT_EQ(read, 0x1234u);

        // Values wider than the field must not spill into the neighbours.
        for (const quint64 value : {pattern, ~quint64(0), quint64(1), quint64(0)}) {
            QByteArray frame(frameBytes, '\0');
            EXPECT_EQ(DataMessage::packBits(frame.data(), frame.size(), quint64(bitPos), unsigned(width), value),
                      fits);
            QByteArray expected(frameBytes, '\0');
            if (fits)
                referencePack(expected, bitPos, width, value & mask);
            EXPECT_EQ(frame.toHex(), expected.toHex()) << "value " << std::hex << value;
        }

        // Packing ORs into what is there.
        if (fits) {
            QByteArray frame = source;
            QByteArray expected = source;
            DataMessage::packBits(frame.data(), frame.size(), quint64(bitPos), unsigned(width), pattern);
            referencePack(expected, bitPos, width, pattern & mask);
            EXPECT_EQ(frame.toHex(), expected.toHex());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths1To64, FieldLayout, ::testing::Range(1, 65));

TEST(FrameLayout, WorkedExample)
{
    // X: 12 bits at bit 4 holding 0xABC; Y: 16 bits at bit 16 holding 0x1234.
    QByteArray frame(4, '\0');
    ASSERT_TRUE(DataMessage::packBits(frame.data(), frame.size(), 4, 12, 0xABC));
    ASSERT_TRUE(DataMessage::packBits(frame.data(), frame.size(), 16, 16, 0x1234));
    EXPECT_EQ(frame.toHex(' '), "c0 ab 34 12");

    quint64 x = 0;
    quint64 y = 0;
    ASSERT_TRUE(DataMessage::unpackBits(frame.constData(), frame.size(), 4, 12, &x));
    ASSERT_TRUE(DataMessage::unpackBits(frame.constData(), frame.size(), 16, 16, &y));
    EXPECT_EQ(x, 0xABCu);
    EXPECT_EQ(y, 0x1234u);
}

struct FitCase
{
    const char* what;
    quint64 bitPos;
    quint64 width;
    qint64 frameLength;
    bool fits;
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.what;
}

class FieldFit : public ::testing::TestWithParam<FitCase>
{
};

// Positions and lengths straight from a file: nothing wraps round.
TEST_P(FieldFit, IsDecidedIn64Bits)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(DataMessage::fieldFits(c.bitPos, c.width, c.frameLength), c.fits);

    QByteArray frame(16, '\x5a');
    const QByteArray before = frame;
    quint64 value = 77;
    const int length = int(qBound<qint64>(-1, c.frameLength, 16));
    if (c.frameLength <= 16) {
        EXPECT_EQ(DataMessage::unpackBits(frame.constData(), length, c.bitPos, unsigned(qMin<quint64>(c.width, 1000)),
                                          &value),
                  c.fits);
        EXPECT_EQ(DataMessage::packBits(frame.data(), length, c.bitPos, unsigned(qMin<quint64>(c.width, 1000)), 0),
                  c.fits);
    }
    if (!c.fits) {
        EXPECT_EQ(value, 77u);
        EXPECT_EQ(frame, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, FieldFit,
    ::testing::Values(FitCase{"exactly the frame", 0, 64, 8, true},
                      FitCase{"one bit beyond", 1, 64, 8, false},
                      FitCase{"last bit", 63, 1, 8, true},
                      FitCase{"empty frame", 0, 1, 0, false},
                      FitCase{"width 0 in an empty frame", 0, 0, 0, true},
                      FitCase{"negative bit-pos read as unsigned 32", 0xFFFFFFFBull, 8, 8, false},
                      FitCase{"bit-pos near 2^64", ~quint64(0) - 3, 8, 8, false},
                      FitCase{"negative frame length", 0, 1, -1, false},
                      FitCase{"width above 64", 0, 65, 16, false},
                      FitCase{"width 128", 0, 128, 16, false}));

} // namespace
