// The random radar-map channel of the signal generator: its target scene in
// the packets it writes into a real char signal, the three targets driven
// by the wave parameters, counts beyond what a packet holds, and wave
// parameters that are no numbers. Last, a generator feeding both byte-buffer
// channels to a shown image buffer and radar map.
#include "GeneratorChannelFixture.h"
#include "KeptGrab.h"

#include "AbstractTreeItem_PropertyEditor.h"
#include "KavrioProperty.h"
#include "PGuiItem_ImageBuffer_Widget.h"
#include "PGuiItem_RadarMap_Widget.h"
#include "PGuiItem_SignalGeneratorChannelImageBuffer_Widget.h"
#include "PGuiItem_SignalGeneratorChannelRadarMap_Widget.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QtEndian>

#include <cmath>
#include <cstdlib>

namespace {

using RadarMapChannel = PGuiItem_SignalGeneratorChannelRadarMap_Widget;

// One record of a packet, read by the published layout apart from the
// channel's code.
struct Record
{
    float angle;
    float distance;
    int orientation;
    int red;
    int green;
    int blue;
    int alpha;
    int form;
    int width;
    int height;
};

QList<Record> recordsOf(const QByteArray& packet)
{
    QList<Record> records;
    for (int offset = 8; offset + 14 <= packet.size(); offset += 14) {
        const char* bytes = packet.constData() + offset;
        const quint32 bits = qFromLittleEndian<quint32>(bytes + 8);
        records.append({qFromLittleEndian<float>(bytes), qFromLittleEndian<float>(bytes + 4), int(bits & 0xFF),
                        int((bits >> 8) & 0x1F), int((bits >> 13) & 0x1F), int((bits >> 18) & 0x1F),
                        int((bits >> 23) & 0x1F), int(bits >> 28), quint8(bytes[12]), quint8(bytes[13])});
    }
    return records;
}

// x − 2π·trunc(x / 2π), as a float.
double turnRemainder(double x)
{
    return float(x - 2 * M_PI * std::trunc(x / (2 * M_PI)));
}

class RadarMapChannelTest : public GeneratorChannelFixture
{
protected:
    RadarMapChannel* newRadarChannel(const QString& output = QStringLiteral("text"))
    {
        return newChannel<RadarMapChannel>("signalGeneratorChannelRadarMap", output);
    }

    // One tick into "text" at the time: the packet it wrote, empty when none.
    QByteArray tick(RadarMapChannel* channel, const QTime& time = QTime(12, 0))
    {
        RecordingOwner& reader = recorders.empty() ? record(QStringLiteral("text")) : *recorders.front();
        reader.byteArrays.clear();
        channel->generate(time);
        EXPECT_LE(reader.byteArrays.size(), 1);
        return reader.byteArrays.isEmpty() ? QByteArray() : reader.byteArrays.front();
    }
};

} // namespace

TEST_F(RadarMapChannelTest, PropertiesAndWrites)
{
    auto* channel = new CountingNotifications<RadarMapChannel>(root);
    items << channel;
    EXPECT_EQ(channel->getDisplayName(), "Signal Generator Channel: Radar Map (random)");
    // The wave parameters drive the leading targets.
    for (const char* name : {"frequency", "amplitude", "phase", "offset", "data-out"})
        EXPECT_TRUE(channel->isKavrioPropertyEnabled(name)) << name;
    KavrioProperty* count = channel->getKavrioProperties().last();
    EXPECT_EQ(count->getName(), "target-count");
    EXPECT_EQ(count->getInputType(), KavrioProperty::InputType_lineEdit);
    EXPECT_EQ(count->getDefaultValue(), "100");
    EXPECT_EQ(count->getDocText(), "Target count");
    EXPECT_EQ(channel->getKavrioProperty("target-count"), QVariant(100u));
    EXPECT_EQ(channel->getKavrioProperty("target-count").userType(), int(QMetaType::UInt));

    channel->getPropertyEditor()->createWidget();
    const QList<std::tuple<QVariant, QVariant, int>> writes{
        {"100", 100u, 0}, {"7", 7u, 1}, {"abc", 0u, 1}, {"70000", 70000u, 1}, {"many", 0u, 1}, {"0", 0u, 0},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(std::get<0>(write).toString().toStdString());
        const int before = channel->notifications;
        EXPECT_EQ(channel->setKavrioProperty("target-count", std::get<0>(write)), std::get<1>(write));
        EXPECT_EQ(channel->notifications - before, std::get<2>(write));
    }
    EXPECT_EQ(channel->setKavrioProperty("amplitude", "2.5"), 2.5f);
    channel->getPropertyEditor()->close();
}

// 100 targets: 1,408 bytes, the reserved header bytes 0; a write of the
// same count keeps the scene, another count makes a new one at the next
// tick.
TEST_F(RadarMapChannelTest, DefaultPacketAndNewScenes)
{
    std::srand(7);
    RadarMapChannel* channel = newRadarChannel();
    const QByteArray packet = tick(channel);
    ASSERT_EQ(packet.size(), 1408);
    EXPECT_EQ(packet.left(8).toHex(' '), "01 00 64 00 00 00 00 00");
    EXPECT_EQ(packet.constData(), channel->getPacket().constData());

    channel->setKavrioProperty("target-count", "100");
    EXPECT_FALSE(channel->getPacket().isEmpty());
    channel->setKavrioProperty("target-count", "50");
    EXPECT_TRUE(channel->getPacket().isEmpty());
    const QByteArray fewer = tick(channel);
    EXPECT_EQ(fewer.size(), 8 + 14 * 50);
    EXPECT_EQ(fewer.left(8).toHex(' '), "01 00 32 00 00 00 00 00");

    // One seed, one scene.
    std::srand(99);
    const QList<Record> first = recordsOf(tick(newRadarChannel()));
    std::srand(99);
    const QList<Record> second = recordsOf(tick(newRadarChannel()));
    ASSERT_EQ(first.size(), 100);
    ASSERT_EQ(second.size(), 100);
    for (int i = 3; i < 100; ++i)
        EXPECT_EQ(std::make_tuple(first[i].angle, first[i].distance, first[i].orientation, first[i].form),
                  std::make_tuple(second[i].angle, second[i].distance, second[i].orientation, second[i].form))
            << i;
}

// Counts 0 to 3 show the leading targets one by one: the sweeping ellipse,
// the one swinging by the amplitude, the orbiting triangle.
TEST_F(RadarMapChannelTest, LeadingTargetsFollowTheWave)
{
    struct Case
    {
        int count;
        float amplitude;
        float offset;
    };
    const QList<Case> cases{{0, 5, 2}, {1, 5, 2}, {2, 5, 2}, {3, 5, 2}, {2, 0, 0}};
    const QTime time(0, 0, 12, 500);
    const double seconds = 12.5;
    const float frequency = 0.1f;
    const float phase = 0.3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " A " + std::to_string(c.amplitude));
        RadarMapChannel* channel = newRadarChannel();
        channel->setKavrioProperty("target-count", c.count);
        channel->setKavrioProperty("frequency", frequency);
        channel->setKavrioProperty("phase", phase);
        channel->setKavrioProperty("amplitude", c.amplitude);
        channel->setKavrioProperty("offset", c.offset);
        for (int i = 0; i < 2; ++i) {
            const QByteArray packet = tick(channel, time);
            ASSERT_EQ(packet.size(), 8 + 14 * c.count);
            EXPECT_EQ(qFromLittleEndian<quint16>(packet.constData() + 2), c.count);
        }
        const QList<Record> records = recordsOf(channel->getPacket());
        if (c.count > 0) {
            const Record& sweep = records[0];
            EXPECT_NEAR(sweep.angle, 360 * turnRemainder(2 * M_PI * double(frequency) * seconds) / (2 * M_PI), 1e-3);
            EXPECT_EQ(sweep.distance, 50.0f);
            EXPECT_EQ(std::make_tuple(sweep.width, sweep.height, sweep.form), std::make_tuple(20, 255, 0));
            EXPECT_EQ(sweep.orientation,
                      int(std::trunc(255 * turnRemainder(2 * M_PI * 10 * double(frequency) * seconds) / (2 * M_PI))));
        }
        const double argument = turnRemainder(float(2 * M_PI * double(frequency) * seconds + double(phase)));
        if (c.count > 1) {
            const Record& swing = records[1];
            EXPECT_NEAR(swing.angle, 360 * argument / (2 * M_PI), 1e-3);
            EXPECT_NEAR(swing.distance, c.amplitude * std::sin(10 * argument) + 50 + c.offset, 1e-3);
            EXPECT_LE(swing.form, 1);
        }
        if (c.count > 2) {
            const Record& orbit = records[2];
            EXPECT_NEAR(orbit.angle, 360 * argument / (2 * M_PI), 1e-3);
            EXPECT_NEAR(orbit.distance, 200.0 / 3, 1e-4);
            EXPECT_EQ(std::make_tuple(orbit.width, orbit.height, orbit.form), std::make_tuple(255, 127, 2));
            EXPECT_EQ(orbit.orientation, int(std::trunc(-orbit.angle * 255.0 / 360)) & 0xFF);
        }
    }
}

// Many ticks of a seeded scene: alphas stay 0 or 15..31 (the triangle's 0
// or 25..31), sizes at least 2, and the drifting targets keep form and
// orientation and move by small steps inside the limits.
TEST_F(RadarMapChannelTest, ScenesOverManyTicks)
{
    std::srand(12345);
    RadarMapChannel* channel = newRadarChannel();
    channel->setKavrioProperty("target-count", "40");
    QList<Record> previous;
    for (int step = 0; step < 300; ++step) {
        const QList<Record> records = recordsOf(tick(channel, QTime(8, 0).addMSecs(step * 100)));
        ASSERT_EQ(records.size(), 40);
        for (int i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(std::to_string(step) + " / " + std::to_string(i));
            const Record& target = records[i];
            const int lowest = i == 2 ? 25 : 15;
            EXPECT_TRUE(target.alpha == 0 || (target.alpha >= lowest && target.alpha <= 31)) << target.alpha;
            EXPECT_GE(target.width, 2);
            EXPECT_GE(target.height, 2);
            if (i < 3)
                continue;
            EXPECT_LE(target.form, 1);
            EXPECT_GE(target.angle, 0.0f);
            EXPECT_LE(target.angle, 360.0f);
            EXPECT_GE(target.distance, 0.0f);
            EXPECT_LE(target.distance, 100.0f);
            if (previous.isEmpty())
                continue;
            EXPECT_EQ(target.form, previous[i].form);
            EXPECT_EQ(target.orientation, previous[i].orientation);
            EXPECT_LE(std::fabs(target.angle - previous[i].angle), 0.3601);
            EXPECT_LE(std::fabs(target.distance - previous[i].distance), 0.1001);
        }
        previous = records;
    }
}

// The count field has 16 bits: above 65,535 the channel sends 65,535
// targets, says so once per scene and keeps the property as written.
TEST_F(RadarMapChannelTest, CountsBeyondTheCountField)
{
    RadarMapChannel* channel = newRadarChannel();
    const QString warning = QStringLiteral(
        "PGuiItem_SignalGeneratorChannelRadarMap_Widget::generate(): target-count %1 is more than the 65535 targets a "
        "radar map packet holds, 65535 are sent");
    for (const char* count : {"65536", "4294967295"}) {
        SCOPED_TRACE(count);
        log.clear();
        channel->setKavrioProperty("target-count", count);
        for (int i = 0; i < 2; ++i) {
            const QByteArray packet = tick(channel);
            ASSERT_EQ(packet.size(), 8 + 14 * 65535);
            EXPECT_EQ(packet.left(8).toHex(' '), "01 00 ff ff 00 00 00 00");
        }
        EXPECT_EQ(log.texts(QvLog_Interface::Type_warning), QStringList(warning.arg(count)));
        EXPECT_EQ(channel->getKavrioProperty("target-count").toString(), count);
    }
    log.clear();
    channel->setKavrioProperty("target-count", "65535");
    EXPECT_EQ(tick(channel).size(), 8 + 14 * 65535);
    EXPECT_EQ(complaints(), QStringList());
}

// Wave parameters that are no numbers, or so large that the angle loses
// every digit, leave the turning targets unturned (orientation 0) or turn
// them by a defined amount; the sanitizers see no undefined conversion.
TEST_F(RadarMapChannelTest, NonFiniteWaveParameters)
{
    struct Case
    {
        const char* frequency;
        const char* phase;
        bool sweepNotFinite;
        bool orbitNotFinite;
    };
    const QList<Case> cases{
        {"nan", "0", true, true},   {"inf", "0", true, true},    {"-inf", "1", true, true},
        {"0.1", "nan", false, true}, {"0.1", "inf", false, true}, {"1e30", "0", false, false},
        {"-3e38", "3e38", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frequency) + " / " + c.phase);
        RadarMapChannel* channel = newRadarChannel();
        channel->setKavrioProperty("target-count", "3");
        channel->setKavrioProperty("frequency", c.frequency);
        channel->setKavrioProperty("phase", c.phase);
        channel->setKavrioProperty("amplitude", "3e38");
        channel->setKavrioProperty("offset", "3e38");
        const QList<Record> records = recordsOf(tick(channel, QTime(23, 59, 59, 999)));
        ASSERT_EQ(records.size(), 3);
        EXPECT_EQ(std::isfinite(records[0].angle), !c.sweepNotFinite);
        EXPECT_EQ(std::isfinite(records[2].angle), !c.orbitNotFinite);
        if (c.sweepNotFinite) {
            EXPECT_EQ(records[0].orientation, 0);
        }
        if (c.orbitNotFinite) {
            EXPECT_EQ(records[2].orientation, 0);
        }
    }
}

// A receiver holding the last packet keeps it as it was while the next
// tick moves the targets.
TEST_F(RadarMapChannelTest, HeldPacketStaysAsReceived)
{
    RadarMapChannel* channel = newRadarChannel();
    const QByteArray held = tick(channel, QTime(9, 0));
    const QByteArray copy(held.constData(), held.size());
    const QByteArray next = tick(channel, QTime(9, 0, 1));
    EXPECT_EQ(held, copy);
    EXPECT_NE(next, copy);
}

// Without a signal the targets are neither made nor moved, and nothing is
// said.
TEST_F(RadarMapChannelTest, UnboundMakesNoTargets)
{
    RecordingOwner& reader = record(QStringLiteral("text"));
    RadarMapChannel* channel = newRadarChannel(QString());
    channel->setKavrioProperty("target-count", "70000");
    channel->generate(QTime(1, 0));
    EXPECT_TRUE(channel->getPacket().isEmpty());
    EXPECT_TRUE(reader.byteArrays.isEmpty());
    EXPECT_EQ(complaints(), QStringList());
}

// The generator takes both byte-buffer channels; each refuses any other
// parent.
TEST_F(RadarMapChannelTest, OnlyUnderASignalGenerator)
{
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    Plugin_GuiItem_Widget* page = create(QStringLiteral("tabPage"));
    for (const char* kind : {"signalGeneratorChannelImageBuffer", "signalGeneratorChannelRadarMap"}) {
        SCOPED_TRACE(kind);
        Plugin_GuiItem_Widget* channel = newChannel<Plugin_GuiItem_Widget>(kind, QString());
        messages.clear();
        EXPECT_FALSE(channel->setTreeItemParent(page, -1));
        EXPECT_TRUE(messages.contains(
            QtCriticalMsg,
            QStringLiteral("'%1' does not accept '%2' as parent").arg(kind, page->getTreeItemShortInfoPath())));
        EXPECT_FALSE(channel->acceptTreeItemParent(nullptr));
        EXPECT_TRUE(channel->setTreeItemParent(generator, -1));
        items.removeOne(channel);
    }
    EXPECT_EQ(generator->getChannels().size(), 2);
    EXPECT_EQ(page->getTreeItemChildCount(), 0);
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
}

// A running generator feeds both byte-buffer channels, each into its own
// char signal, to a shown image buffer and radar map: the ramp's rows run
// from yellow at the top to blue at the bottom, and the map shows the
// targets within its angle range of 0..120 degrees. The grabs go to the
// temporary folder.
TEST_F(RadarMapChannelTest, GeneratorFeedsImageBufferAndRadarMap)
{
    std::srand(2024);
    PGuiItem_TimeOfDay::pin(QTime(10, 30, 15, 250));
    PGuiItem_SignalGenerator_Widget* generator = newGenerator();
    newChannel<PGuiItem_SignalGeneratorChannelImageBuffer_Widget>("signalGeneratorChannelImageBuffer", "text",
                                                                  generator);
    RadarMapChannel* radar = newChannel<RadarMapChannel>("signalGeneratorChannelRadarMap", "frames", generator);
    auto* buffer = dynamic_cast<PGuiItem_ImageBuffer_Widget*>(create(QStringLiteral("imageBuffer")));
    auto* map = dynamic_cast<PGuiItem_RadarMap_Widget*>(create(QStringLiteral("radarMap")));
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(map, nullptr);
    bind(buffer, "text", QString());
    bind(map, "frames", QString());
    QWidget* panel = showInWindow({buffer, map});
    panel->resize(1000, 480);
    QApplication::processEvents();

    generator->setKavrioProperty("update-interval", "20");
    generator->setKavrioProperty("on", true);
    ASSERT_TRUE(waitFor([&] { return !map->targets.isEmpty() && buffer->getBuffer().size() == 1920008; }));
    generator->setKavrioProperty("on", false);
    QApplication::processEvents();

    const QImage rampShot = buffer->grab().toImage();
    keepGrab(rampShot, QStringLiteral("generator-imagebuffer.png"));
    const int left = buffer->pictureLeft() + 1;
    const int top = buffer->pictureTop() + 1;
    const int height = int(buffer->getDataHeight());
    ASSERT_GT(height, 20);
    ASSERT_GT(buffer->getDataWidth(), 20);
    const int column = left + int(buffer->getDataWidth()) / 2;
    const QColor first = rampShot.pixelColor(column, top);
    const QColor last = rampShot.pixelColor(column, top + height - 1);
    EXPECT_NEAR(first.hsvHue(), 60, 3) << first.name().toStdString();
    EXPECT_NEAR(last.hsvHue(), 240, 3) << last.name().toStdString();
    int previousHue = first.hsvHue();
    for (int y = top; y < top + height; ++y) {
        const QColor pixel = rampShot.pixelColor(column, y);
        EXPECT_EQ(pixel.hsvSaturation(), 255) << y;
        EXPECT_GE(pixel.hsvHue(), previousHue) << y;
        previousHue = pixel.hsvHue();
    }

    // The map keeps exactly the records inside its angle and range limits.
    int inside = 0;
    for (const Record& target : recordsOf(radar->getPacket()))
        inside += target.angle >= 0 && target.angle <= 120 && target.distance >= 0 && target.distance <= 100;
    EXPECT_GT(inside, 10);
    EXPECT_LT(inside, 100);
    EXPECT_EQ(map->targets.size(), inside);
    const QImage withTargets = map->grab().toImage();
    keepGrab(withTargets, QStringLiteral("generator-radarmap.png"));
    map->receiveDefault();
    const QImage empty = map->grab().toImage();
    ASSERT_EQ(empty.size(), withTargets.size());
    int changed = 0;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            changed += empty.pixel(x, y) != withTargets.pixel(x, y);
    EXPECT_GT(changed, 100);
    EXPECT_EQ(complaints(), QStringList());
    // No packet was refused (the offscreen platform may speak for itself).
    EXPECT_TRUE(messages.texts(QtWarningMsg).filter("PGuiItem_").isEmpty())
        << messages.texts(QtWarningMsg).join('\n').toStdString();
}
