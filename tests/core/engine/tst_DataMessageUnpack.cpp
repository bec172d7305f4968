// Unpacking a received frame: the value of every field at every place in
// frames of every short length (the fields near a frame's end and frames
// shorter than a 64-bit load take their own ways), and receivers that change
// the message from inside the write of one of its fields.
#include "DataRoadFixtures.h"
#include "ReferenceBitPacker.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QVector>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Frames of 1 to 17 bytes, every width, every offset at which the field fits
// and the first beyond: the value read is the reference's, and a field that
// does not fit is refused with the value untouched. Mismatches are counted
// and the first is named, so that a fault shows once rather than thousands
// of times.
TEST(FrameUnpack, EveryFieldOfEveryShortFrame)
{
    QRandomGenerator random(53);
    int mismatches = 0;
    QString firstMismatch;
    for (int frameLength = 1; frameLength <= 17; ++frameLength) {
        QByteArray frame(frameLength, '\0');
        for (char& byte : frame)
            byte = char(random.bounded(256));
        for (int width = 1; width <= 64; ++width) {
            for (int bitPos = 0; bitPos <= frameLength * 8 - width + 1 && bitPos >= 0; ++bitPos) {
                const bool fits = bitPos + width <= frameLength * 8;
                quint64 read = 0x5A5A;
                const bool unpacked =
                    DataMessage::unpackBits(frame.constData(), frame.size(), quint64(bitPos), unsigned(width), &read);
                const quint64 expected = fits ? referenceUnpack(frame, bitPos, width) : 0x5A5A;
                if (unpacked != fits || read != expected) {
                    if (mismatches++ == 0)
                        firstMismatch = QStringLiteral("length %1 width %2 bit-pos %3: read %4, expected %5")
                                            .arg(frameLength)
                                            .arg(width)
                                            .arg(bitPos)
                                            .arg(read, 0, 16)
                                            .arg(expected, 0, 16);
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << firstMismatch.toStdString();
}

// --- Receivers that change the message mid-frame --------------------------------------------

// Four uint8 fields at bytes 0..3 of an rx message, each writing a signal
// with one recording reader. The reader of the first signal runs `change`
// when it gets its value, from inside the write of the first field.
class MidFrameChange : public ::testing::Test
{
protected:
    MidFrameChange()
    {
        message = fixture.addMessage("0x10", "rx");
        for (int i = 0; i < 4; ++i) {
            signalItems[i] = std::make_unique<RawSignal>(QStringLiteral("s%1").arg(i), 8);
            readers[i] = std::make_unique<RecordingOwner>(QStringLiteral("r%1").arg(i));
            readers[i]->attach(signalItems[i].get());
            fields[i] = fixture.addField(message, signalItems[i].get(), quint64(i) * 8);
        }
    }
    ~MidFrameChange() override
    {
        fixture.handler.deleteTreeItemChilds();
        for (auto& reader : readers)
            reader.reset();
    }

    void onFirstValue(std::function<void()> change)
    {
        readers[0]->whenReceived = [this, change] {
            readers[0]->whenReceived = nullptr;
            change();
        };
    }

    // The values each reader got, in field order.
    QVector<QVector<quint64>> received() const
    {
        QVector<QVector<quint64>> all;
        for (const auto& reader : readers)
            all.append(reader->values);
        return all;
    }

    void unpack(DataMessage* target) { fixture.handler.unpackMessage("\x01\x02\x03\x04", 4, target); }

    // Declared first: the fields and readers let go of the signals first.
    std::unique_ptr<RawSignal> signalItems[4];
    HandlerFixture fixture;
    DataMessage* message = nullptr;
    DataMessage_Field* fields[4] = {};
    std::unique_ptr<RecordingOwner> readers[4];
};

// A field that left the message ends the frame there: the fields before it
// are written, neither it nor the fields after it.
TEST_F(MidFrameChange, FieldDeletedByAReceiverEndsTheFrame)
{
    onFirstValue([this] {
        message->deleteTreeItemChild(fields[2]);
        fields[2] = nullptr;
    });
    unpack(message);
    EXPECT_EQ(received(), (QVector<QVector<quint64>>{{1}, {2}, {}, {}}));
    EXPECT_EQ(message->getTreeItemChildCount(), 3);

    // The next frame goes to the fields that are left.
    unpack(message);
    EXPECT_EQ(received(), (QVector<QVector<quint64>>{{1, 1}, {2, 2}, {}, {4}}));
}

// A field that joined meanwhile waits for the next frame; the fields the
// frame came to are all written.
TEST_F(MidFrameChange, FieldAddedByAReceiverWaitsForTheNextFrame)
{
    RawSignal extra("extra", 8);
    RecordingOwner extraReader("extra reader");
    extraReader.attach(&extra);
    onFirstValue([this, &extra] { fixture.addField(message, &extra, 0); });
    unpack(message);
    EXPECT_EQ(received(), (QVector<QVector<quint64>>{{1}, {2}, {3}, {4}}));
    EXPECT_TRUE(extraReader.values.isEmpty());

    unpack(message);
    EXPECT_EQ(extraReader.values, QVector<quint64>{1});
    fixture.handler.deleteTreeItemChilds();
}

// A message deleted from inside the write of its first field is left at
// once (the sanitizer build catches any later touch of it).
TEST_F(MidFrameChange, MessageDeletedByAReceiverIsLeftAtOnce)
{
    onFirstValue([this] {
        fixture.handler.deleteTreeItemChilds();
        message = nullptr;
    });
    unpack(message);
    EXPECT_EQ(received(), (QVector<QVector<quint64>>{{1}, {}, {}, {}}));
    EXPECT_EQ(fixture.handler.getTreeItemChildCount(), 0);
}

} // namespace
