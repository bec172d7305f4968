// The oscilloscope item under random replies through a real signal, shown,
// so that its canvas paints whatever the replies leave behind: random and
// mutated replies of every id and of 0 to 300 bytes, sample counts up to
// 255, channel counts up to 65535, first indices near 2^32, depths of 0 and
// 0xFFFFFFFF, interval 0, NaN and infinite floats. Each reply is checked
// against what it must do, read here from the bytes on their own: a reply
// that is not whole changes nothing and sends nothing; a whole one keeps the
// channels, combos and curves within their bounds. The seed is fixed, so a
// failure repeats; the run is bounded.
#include "InstrumentsFixture.h"

#include "DataItemPool.h"
#include "PGuiItem_OscilloscopeChannel_Widget.h"
#include "PGuiItem_Oscilloscope_Widget.h"
#include "SignalFixtures.h"
#include "Version.h"
#include "xyGraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

namespace {

// Drives the oscilloscope item with seeded replies and compares it with a second, independent
// reading of the same bytes. For each round draw() builds a reply, often from wellFormed() and
// then mutated, and feed() puts it on the signal through writer and collects what the item sent
// through commands. kindOf() sorts the reply by id and length, and that kind picks the checks: an
// unchanged Snapshot for refused replies, exact channel, depth and point counts for whole ones.
// The before values must be taken ahead of setValue(), since the checks compare against them
// directly after it. The drawing code looks at the item's current channels, so the sequence
// depends on the item's state as well as on the seed.
quint16 id16(const QByteArray& reply)
{
    return quint16(uchar(reply[0]) | (uchar(reply[1]) << 8));
}

// Low byte first. The uchar casts matter where char is signed: without them a byte of 0xFF would
// widen to -1 and spoil the upper byte. There is no bounds check, so callers must know that offset
// + 1 lies inside the reply.
quint16 field16(const QByteArray& reply, int offset)
{
    return quint16(uchar(reply[offset]) | (uchar(reply[offset + 1]) << 8));
}

// Built from two 16-bit halves, low half first: F0 FF FF FF reads as 0xFFFFFFF0. The upper half is
// widened before the shift so that it stays unsigned.
quint32 field32(const QByteArray& reply, int offset)
{
    return quint32(field16(reply, offset)) | (quint32(field16(reply, offset + 2)) << 16);
}

void put16(QByteArray& reply, int offset, quint16 value)
{
    reply[offset] = char(value & 0xFF);
    reply[offset + 1] = char(value >> 8);
}

void put32(QByteArray& reply, int offset, quint32 value)
{
    put16(reply, offset, quint16(value & 0xFFFF));
    put16(reply, offset + 2, quint16(value >> 16));
}

// Copies the bit pattern instead of converting the value, so NaN, infinity and -0.0 reach the
// reply exactly as they are.
void putFloat(QByteArray& reply, int offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    put32(reply, offset, bits);
}

// What a reply must do, from its bytes alone.
enum class Kind { silent, malformed, unknown, state, signalInfo, assignment, samples };

// The length is tested before any field is read, so a kind other than silent, malformed or unknown
// guarantees that the fields feed() reads are present. Longer replies than needed still count as
// whole; an unlisted id is unknown whatever follows it.
Kind kindOf(const QByteArray& reply)
{
    if (reply.isEmpty())
        return Kind::silent;
    if (reply.size() < 2)
        return Kind::malformed;
    switch (id16(reply)) {
    case 0x1101:
        return reply.size() >= 26 ? Kind::state : Kind::malformed;
    case 0x1103:
        return reply.size() >= 18 ? Kind::signalInfo : Kind::malformed;
    case 0x1106:
        return reply.size() >= 6 ? Kind::assignment : Kind::malformed;
    case 0x1109: {
        if (reply.size() < 14)
            return Kind::malformed;
        // The count decides the length needed: 48 samples take 14 + 4 * 48 = 206 bytes, 0 samples
        // only 14. A count of 49 is malformed however long the reply is.
        const int n = uchar(reply[6]);
        return n <= 48 && reply.size() >= 14 + 4 * n ? Kind::samples : Kind::malformed;
    }
    default:
        return Kind::unknown;
    }
}

// Everything a reply may change, for the ones that must change nothing.
struct Snapshot
{
    QStringList texts;
    QVector<qint64> numbers;
    // Compares by position, so both snapshots must be filled in the same order. A channel more or
    // less changes the list lengths and shows up as a difference too.
    bool operator==(const Snapshot& other) const { return texts == other.texts && numbers == other.numbers; }
};

const float specialFloats[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 0.0f, -0.0f,
                               std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), 1.0f};

class OscilloscopeFuzz : public InstrumentsFixture
{
protected:
    void SetUp() override
    {
        InstrumentsFixture::SetUp();
        QDomDocument document;
        // The signal that carries the item's commands has to be in the pool before bind() and
        // attach() refer to it by name.
        ASSERT_TRUE(document.setContent(QStringLiteral("<var name=\"scopeCommand\" type=\"char\"/>")));
        ASSERT_NE(pool.importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
        scope = dynamic_cast<PGuiItem_Oscilloscope_Widget*>(create(QStringLiteral("oscilloscope")));
        ASSERT_NE(scope, nullptr);
        bind(scope, QStringLiteral("text"), QStringLiteral("scopeCommand"));
        ASSERT_TRUE(commands.attach(signal(QStringLiteral("scopeCommand"))));
        ASSERT_TRUE(writer.connectOutput(signal(QStringLiteral("text"))));
        showInWindow({scope});
        window->resize(900, 600);
        // widget() hands back null for an unknown name and its callers dereference the result
        // unchecked. Failing here, by name, keeps a renamed child from becoming a crash inside
        // feed(), because a fatal failure in SetUp() keeps the test body from running.
        for (const char* name : {"runCheckBox", "singleCheckBox", "refreshStateButton", "channelComboBox",
                                 "triggerChannelComboBox", "signalComboBox", "triggerModeComboBox",
                                 "slopeComboBox", "bufferDepthLineEdit", "levelLineEdit",
                                 "samplingIntervalLineEdit", "samplingPeriodLineEdit"})
            ASSERT_NE(scope->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    }

    // Also runs when SetUp() failed halfway, so a connection may not have been made yet. The
    // connections are undone before the base fixture takes down its own part.
    void TearDown() override
    {
        writer.disconnectOutput(nullptr);
        commands.disconnectInput(nullptr);
        commands.disconnectOutput(nullptr);
        InstrumentsFixture::TearDown();
    }

    template <typename Widget>
    Widget* widget(const char* name) const
    {
        return scope->findChild<Widget*>(QLatin1String(name));
    }

    // Records the selection, then the text and data of each entry in order, so a moved selection,
    // a reordered list and a changed id all count as a change.
    static void addTexts(QStringList& texts, const QComboBox* box)
    {
        texts << QString::number(box->currentIndex());
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i) << box->itemData(i).toString();
    }

    Snapshot snapshot() const
    {
        Snapshot shot;
        for (const char* name : {"channelComboBox", "triggerChannelComboBox", "signalComboBox",
                                 "triggerModeComboBox", "slopeComboBox"})
            addTexts(shot.texts, widget<QComboBox>(name));
        for (const char* name :
             {"bufferDepthLineEdit", "levelLineEdit", "samplingIntervalLineEdit", "samplingPeriodLineEdit"})
            shot.texts << widget<QLineEdit>(name)->text();
        // The level is kept as bits because NaN compares unequal to itself: as a float, an
        // untouched NaN level would look like a change after a refused reply.
        quint32 levelBits;
        const float level = scope->getTriggerLevel();
        std::memcpy(&levelBits, &level, 4);
        shot.numbers << widget<QCheckBox>("runCheckBox")->isChecked() << widget<QCheckBox>("singleCheckBox")->isChecked()
                     << widget<QPushButton>("refreshStateButton")->isEnabled() << levelBits
                     << scope->getSamplingInterval() << scope->getTriggerMode() << scope->getSlope()
                     << scope->getTriggerChannel() << scope->getCanvas()->bufferDepth;
        for (const PGuiItem_OscilloscopeChannel_Widget* channel : scope->getChannels()) {
            const xyGraphChannel& plot = channel->plotChannel;
            // The coordinates are not copied; the number of points and the revision stand in for
            // them, which keeps a snapshot cheap with many points.
            shot.numbers << plot.id << plot.signalId << qint64(plot.points.size()) << qint64(plot.getRevision());
            shot.texts << plot.name << plot.unitY;
        }
        return shot;
    }

    // Searches by the channel's own id, not its position in the list, and gives null if none has
    // it.
    const PGuiItem_OscilloscopeChannel_Widget* channelById(quint16 id) const
    {
        for (const PGuiItem_OscilloscopeChannel_Widget* channel : scope->getChannels())
            if (channel->plotChannel.id == id)
                return channel;
        return nullptr;
    }

    // Sends one reply and checks what it did.
    void feed(const QByteArray& reply, int round)
    {
        const Kind kind = kindOf(reply);
        const Snapshot before = snapshot();
        // The list in commands keeps growing over the rounds, so the count before the reply marks
        // where this reply's own commands begin.
        const int channelsBefore = scope->getChannels().size();
        const int commandsBefore = commands.byteArrays.size();
        // What a sample reply meets: its channel, that channel's signal and
        // points.
        const PGuiItem_OscilloscopeChannel_Widget* target =
            kind == Kind::samples || kind == Kind::assignment ? channelById(field16(reply, 2)) : nullptr;
        // Read before the reply goes out, because an assignment rewrites the signal id and samples
        // change the points. The target pointer itself is used again afterwards, so the channel
        // widgets have to survive the reply.
        const bool signalMatches = target && target->plotChannel.signalId == field16(reply, 4);
        const size_t pointsBefore = target ? target->plotChannel.points.size() : 0;
        // Taken beforehand so that the later check rests on the state the reply met.
        const bool singleChecked = widget<QCheckBox>("singleCheckBox")->isChecked();
        messages.clear();

        // The checks follow at once with no event loop in between, so they rely on the reply being
        // handled within this call.
        writer.outPort()->setValue(reply);
        const QStringList warnings = messages.texts(QtWarningMsg);
        const QList<QByteArray> sent = commands.byteArrays.mid(commandsBefore);
        const std::string where = "round " + std::to_string(round) + ", " + std::to_string(reply.size()) +
                                  " bytes: " + reply.left(16).toHex(' ').toStdString();

        // Nothing but a refresh is ever sent in answer to a reply.
        for (const QByteArray& command : sent)
            ASSERT_EQ(command, QByteArray::fromHex("021100000000")) << where;
        ASSERT_LE(scope->getChannels().size(), PGuiItem_Oscilloscope_Widget::maximumChannels) << where;
        ASSERT_EQ(widget<QComboBox>("channelComboBox")->count(), scope->getChannels().size()) << where;
        ASSERT_EQ(widget<QComboBox>("triggerChannelComboBox")->count(), scope->getChannels().size()) << where;

        switch (kind) {
        case Kind::silent:
        case Kind::malformed:
        case Kind::unknown:
            ASSERT_TRUE(sent.isEmpty()) << where;
            ASSERT_TRUE(snapshot() == before) << where;
            // Must precede the checks below, which take the first warning and need the list not to
            // be empty.
            ASSERT_EQ(warnings.size(), kind == Kind::silent ? 0 : 1) << where;
            if (kind == Kind::unknown) {
                // The id appears in lower-case hex without padding: the bytes 0B 11 give "Unknown
                // message ID:0x110b".
                ASSERT_EQ(warnings.first(), QStringLiteral("Unknown message ID:0x%1").arg(id16(reply), 0, 16))
                    << where;
            } else if (kind == Kind::malformed) {
                ASSERT_TRUE(warnings.first().startsWith("PGuiItem_Oscilloscope_Widget: ")) << where;
            }
            break;
        case Kind::state: {
            // The channel list grows but does not shrink: with 6 channels a count of 2 leaves 6, a
            // count of 20 makes 20, and 65535 stops at the maximum.
            const int wanted = qMin(int(field16(reply, 24)), PGuiItem_Oscilloscope_Widget::maximumChannels);
            ASSERT_EQ(scope->getChannels().size(), qMax(channelsBefore, wanted)) << where;
            // The limit is applied while the depth is still unsigned. 0x80000000 and 0xFFFFFFFF
            // therefore both become 16777216 and not a negative int; 512 stays 512.
            ASSERT_EQ(scope->getCanvas()->bufferDepth, int(qMin<quint32>(field32(reply, 14), 16777216u))) << where;
            ASSERT_TRUE(sent.isEmpty()) << where;
            ASSERT_EQ(warnings.size(), field16(reply, 24) > 255 ? 1 : 0) << where;
            break;
        }
        case Kind::signalInfo:
            ASSERT_TRUE(sent.isEmpty()) << where;
            ASSERT_TRUE(warnings.isEmpty()) << where;
            // Looks the entry up by its data, the signal id. The text shown for it is not checked.
            ASSERT_GE(widget<QComboBox>("signalComboBox")->findData(field16(reply, 2)), 0) << where;
            break;
        case Kind::assignment:
            if (target) {
                ASSERT_TRUE(sent.isEmpty()) << where;
                ASSERT_TRUE(warnings.isEmpty()) << where;
                ASSERT_EQ(target->plotChannel.signalId, field16(reply, 4)) << where;
            } else {
                ASSERT_EQ(sent.size(), 1) << where;
                ASSERT_EQ(warnings, QStringList("Channel ID not found. Refresh command send")) << where;
            }
            break;
        case Kind::samples: {
            // Bit 0 of byte 7 marks the last reply of a capture. This check stands before the
            // channel lookup because a single capture must stop Run even when the samples are
            // refused for their channel or signal.
            const bool last = (uchar(reply[7]) & 1) != 0;
            if (last && singleChecked) {
                ASSERT_FALSE(widget<QCheckBox>("runCheckBox")->isChecked()) << where;
            }
            if (!target) {
                ASSERT_EQ(sent.size(), 1) << where;
                ASSERT_EQ(warnings, QStringList("Channel ID not found. Refresh command send")) << where;
                break;
            }
            if (!signalMatches) {
                ASSERT_EQ(sent.size(), 1) << where;
                ASSERT_EQ(warnings, QStringList("Channel ID / signal ID does not match. Refresh command send"))
                    << where;
                break;
            }
            ASSERT_TRUE(sent.isEmpty()) << where;
            ASSERT_TRUE(warnings.isEmpty()) << where;
            // Counts replies that got past both id checks, including those with no samples, for
            // the check at the end of the test.
            ++plotted;
            // The buffer as xyGraphChannel::add keeps it: oldest out first.
            const quint32 first = field32(reply, 10);
            const int n = uchar(reply[6]);
            const size_t depth = size_t(qMax(scope->getCanvas()->bufferDepth, 0));
            // A first index of 0 starts the curve afresh; any other one continues from the points
            // already there.
            size_t expected = first == 0 ? 0 : pointsBefore;
            // Trimming happens per sample, so a reply with no samples leaves a curve longer than
            // the depth as it is. With 5 points, depth 3 and 2 samples, the first sample trims to
            // 2 and adds one, the second does the same from 3, and 3 remain. With depth 0 the
            // first sample empties the curve and none is added.
            for (int k = 0; k < n; ++k) {
                while (expected > 0 && expected >= depth)
                    --expected;
                if (depth > 0)
                    ++expected;
            }
            const xyGraphPoints& points = target->plotChannel.points;
            ASSERT_EQ(points.size(), expected) << where;
            if (n > 0 && depth > 0) {
                // The last sample at its index, added in 32 bits and read
                // as signed; its value unchanged, NaN included.
                const quint32 lastIndex = first + quint32(n - 1);
                // From 0xFFFFFFF0, 48 samples end at index 31 after the wrap; from 0x7FFFFFE0 they
                // end at 0x8000000F, which reads as -2147483633.
                qint32 signedIndex;
                std::memcpy(&signedIndex, &lastIndex, 4);
                ASSERT_EQ(points.back().x(), double(signedIndex)) << where;
                quint32 bits = field32(reply, 14 + 4 * (n - 1));
                float value;
                std::memcpy(&value, &bits, 4);
                // NaN needs its own branch, since ASSERT_EQ would fail on two NaNs.
                if (std::isnan(value)) {
                    ASSERT_TRUE(std::isnan(points.back().y())) << where;
                } else {
                    ASSERT_EQ(points.back().y(), double(value)) << where;
                }
            }
            break;
        }
        }
    }

    // A reply of the kind with every field drawn, the special values often.
    QByteArray wellFormed(QRandomGenerator& random, quint16 id, int maxChannels)
    {
        // One draw in three is special; the rest lie from -1000 up to 1000.
        auto anyFloat = [&] {
            return random.bounded(3) == 0 ? specialFloats[random.bounded(int(std::size(specialFloats)))]
                                          : float(random.bounded(2000.0) - 1000.0);
        };
        // Channel ids mostly those that exist, sometimes any.
        auto channelId = [&] {
            const int count = scope->getChannels().size();
            return random.bounded(5) == 0 || count == 0 ? quint16(random.bounded(65536))
                                                        : quint16(random.bounded(count));
        };
        // Signal ids from a few, so that samples often match.
        auto signalId = [&] { return quint16(random.bounded(4) == 0 ? 255 : random.bounded(4)); };
        switch (id) {
        case 0x1101: {
            // Two bytes longer than the 26 required, so cutting off one or two still leaves a
            // whole reply.
            QByteArray reply(28, '\0');
            put16(reply, 0, id);
            putFloat(reply, 2, anyFloat());
            putFloat(reply, 6, random.bounded(3) == 0 ? anyFloat() : 0.001f);
            const quint32 depths[] = {0, 1, 47, 512, 100000, 0xFFFFFFFFu, 0x80000000u};
            put32(reply, 14, random.bounded(3) == 0 ? random.generate() : depths[random.bounded(7)]);
            // Run and Single mostly off: a refresh would reset them anyway.
            reply[18] = char(random.bounded(256) & (random.bounded(4) == 0 ? 0xFF : 0xFC));
            reply[19] = char(random.bounded(256));
            // The draw goes past 16 bits on purpose of range: 65536 to 69999 wrap to 0 to 4463,
            // and one in three is set to 0 outright.
            put16(reply, 20, quint16(random.bounded(3) == 0 ? 0 : random.bounded(70000)));
            put16(reply, 22, channelId());
            put16(reply, 24, quint16(random.bounded(maxChannels + 1)));
            return reply;
        }
        case 0x1103: {
            // 18 bytes of header and 256 after it. At the full length of 256 no zero byte follows,
            // so a reader has to stop at the field's end.
            QByteArray reply(274, '\0');
            put16(reply, 0, id);
            put16(reply, 2, signalId());
            const int length = random.bounded(257);
            // No byte in the run is zero, so it ends at the drawn length. About half of the bytes
            // may come from below 32, the others start at 32.
            for (int i = 0; i < length; ++i)
                reply[18 + i] = char(random.bounded(random.bounded(2) ? 1 : 32, 256));
            return reply;
        }
        case 0x1106: {
            QByteArray reply(10, '\0');
            put16(reply, 0, id);
            put16(reply, 2, channelId());
            put16(reply, 4, signalId());
            return reply;
        }
        default: {
            QByteArray reply(206, '\0');
            put16(reply, 0, id);
            // May be null when the drawn id belongs to no channel; the reply then gets freshly
            // drawn ids, which exercises the refresh path.
            const PGuiItem_OscilloscopeChannel_Widget* channel = channelById(channelId());
            put16(reply, 2, channel ? channel->plotChannel.id : channelId());
            // Three in four replies for an existing channel carry its current signal id, so that
            // they pass the match check and reach the curve.
            put16(reply, 4, channel && random.bounded(4) ? channel->plotChannel.signalId : signalId());
            reply[6] = char(random.bounded(49));
            reply[7] = char(random.bounded(256));
            // 0 restarts the curve, 0x7FFFFFE0 crosses the signed limit after 32 samples and
            // 0xFFFFFFF0 wraps to 0 after 16, both within one full reply.
            const quint32 firsts[] = {0, 48, 0x7FFFFFE0u, 0xFFFFFFF0u};
            put32(reply, 10, random.bounded(2) ? firsts[random.bounded(4)] : random.generate());
            // All 48 slots are filled whatever the count says, so a count changed later still
            // finds drawn values.
            for (int k = 0; k < 48; ++k)
                putFloat(reply, 14 + 4 * k, anyFloat());
            return reply;
        }
        }
    }

    QByteArray draw(QRandomGenerator& random, int maxChannels)
    {
        const quint16 replyIds[] = {0x1101, 0x1103, 0x1106, 0x1109};
        if (random.bounded(4) == 0) {
            // Raw bytes, an id from the whole range now and then.
            QByteArray reply(random.bounded(301), '\0');
            for (char& byte : reply)
                byte = char(random.bounded(256));
            // Two in three get an id from 0x1100 to 0x110B, which holds the four known ids and
            // eight unknown ones. Fully random ids would almost always end as unknown.
            if (reply.size() >= 2 && random.bounded(3))
                put16(reply, 0, quint16(0x1100 + random.bounded(12)));
            return reply;
        }
        QByteArray reply = wellFormed(random, replyIds[random.bounded(4)], maxChannels);
        // Two of the six outcomes leave the reply whole as built.
        switch (random.bounded(6)) {
        case 0:
            // The new length runs from 0 to the full size, so both the empty reply and the uncut
            // one occur.
            reply.truncate(random.bounded(reply.size() + 1));
            break;
        case 1:
            // The added bytes all share one value and bring the total to 300 at most: a reply of
            // 274 gains 0 to 26.
            reply.append(QByteArray(random.bounded(300 - reply.size() + 1), char(random.bounded(256))));
            break;
        case 2:
            // Counts above 48 turn the reply malformed; up to 48 it stays whole, as all the slots
            // are there.
            if (id16(reply) == 0x1109)
                reply[6] = char(random.bounded(256));
            break;
        case 3:
            // May hit the id as well and so turn the reply into another kind, which is why feed()
            // classifies the finished bytes.
            reply[random.bounded(reply.size())] = char(random.bounded(256));
            break;
        default:
            break;
        }
        return reply;
    }

    PGuiItem_Oscilloscope_Widget* scope = nullptr;
    int plotted = 0;
    // Stands at the receiving end of scopeCommand and keeps what the item sends.
    RecordingOwner commands{QStringLiteral("commands")};
    // Drives the item's text signal; replies go in through its outPort().
    Signal_PortOwnerDummy writer{QStringLiteral("target")};
};

TEST_F(OscilloscopeFuzz, SeededRepliesKeepTheItemWithinItsBounds)
{
    // An extra draw anywhere shifts all later ones, so a changed generator gives a different run
    // even with the same seed.
    QRandomGenerator random(0x0509u);
    int round = 0;
    // First a few channels, so that samples and assignments find theirs;
    // then counts up to 65535, capped at 255 channels.
    for (const int maxChannels : {6, 65535}) {
        // 2000 rounds and then 300. The round number runs on across both passes, so a failure
        // message names one round only, and the canvas gets its pause ten times in all.
        for (int i = 0; i < (maxChannels == 6 ? 2000 : 300); ++i, ++round) {
            feed(draw(random, maxChannels), round);
            // A failed ASSERT leaves feed() but not this loop, so the test has to stop itself
            // here.
            if (HasFatalFailure())
                return;
            // The canvas paints on its tick what the replies left.
            if (round % 250 == 0)
                QTest::qWait(110);
        }
    }
    // Gives the canvas a tick for the rounds after the last pause, which would otherwise end
    // unpainted.
    QTest::qWait(110);
    // The pass reaches the curves, not only the refusals.
    EXPECT_GT(plotted, 100);
}

} // namespace
