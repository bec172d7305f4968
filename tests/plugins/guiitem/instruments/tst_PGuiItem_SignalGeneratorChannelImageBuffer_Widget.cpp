// The random image-buffer channel of the signal generator: its properties,
// the packets it writes into a real char signal in every point format, and
// sizes and values beyond what a packet or a format holds.
#include "GeneratorChannelFixture.h"

#include "AbstractTreeItem_PropertyEditor.h"
#include "KavrioProperty.h"
#include "PGuiItem_SignalGeneratorChannelImageBuffer_Widget.h"

#include <QIntValidator>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

using ImageBufferChannel = PGuiItem_SignalGeneratorChannelImageBuffer_Widget;

const QStringList formats{"index_int8",  "index_int16",  "index_int32",  "index_int64",  "index_uint8",
                          "index_uint16", "index_uint32", "index_uint64", "index_float32"};

// Point `index` of a packet read as its format, apart from the channel's
// code.
double pointAt(const QByteArray& packet, int format, qint64 index)
{
    static const int sizes[] = {1, 2, 4, 8, 1, 2, 4, 8, 4};
    const char* point = packet.constData() + 8 + index * sizes[format];
    switch (format) {
    case 0: return qint8(*point);
    case 1: return qFromLittleEndian<qint16>(point);
    case 2: return qFromLittleEndian<qint32>(point);
    case 3: return double(qFromLittleEndian<qint64>(point));
    case 4: return quint8(*point);
    case 5: return qFromLittleEndian<quint16>(point);
    case 6: return qFromLittleEndian<quint32>(point);
    case 7: return double(qFromLittleEndian<quint64>(point));
    default: return qFromLittleEndian<float>(point);
    }
}

class ImageBufferChannelTest : public GeneratorChannelFixture
{
protected:
    ImageBufferChannel* newImageChannel(const QString& output = QStringLiteral("text"))
    {
        return newChannel<ImageBufferChannel>("signalGeneratorChannelImageBuffer", output);
    }

    // One tick into "text": the packet it wrote, empty when none.
    QByteArray tick(ImageBufferChannel* channel)
    {
        RecordingOwner& reader = recorders.empty() ? record(QStringLiteral("text")) : *recorders.front();
        reader.byteArrays.clear();
        channel->generate(QTime(12, 0));
        EXPECT_LE(reader.byteArrays.size(), 1);
        return reader.byteArrays.isEmpty() ? QByteArray() : reader.byteArrays.front();
    }
};

} // namespace

TEST_F(ImageBufferChannelTest, PropertiesAndHelp)
{
    ImageBufferChannel* channel = newImageChannel(QString());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getDisplayName(), "Signal Generator Channel: Image Buffer (random)");
    // The ramp has no wave.
    for (const char* name : {"frequency", "amplitude", "phase", "offset"})
        EXPECT_FALSE(channel->isKavrioPropertyEnabled(name)) << name;
    EXPECT_TRUE(channel->isKavrioPropertyEnabled("data-out"));

    struct Row
    {
        const char* name;
        KavrioProperty::InputType input;
        const char* defaultValue;
        QVariant value;
        QString doc;
        QStringList options;
        int validatorTop;
    };
    QString formatDoc =
        "Data format:<ul><li>index_int8: indexed, 8 bits signed integer</li><li>index_int16: indexed, 16 bits signed "
        "integer</li><li>index_int32: indexed, 32 bits signed integer</li><li>index_int64: indexed, 64 bits signed "
        "integer</li><li>index_uint8: indexed, 8 bits unsigned signed integer</li><li>index_uint16: indexed, 16 "
        "bits unsigned signed integer</li><li>index_uint32: indexed, 32 bits unsigned signed integer</li><li>"
        "index_uint64: indexed, 64 bits unsigned signed integer</li><li>index_float32: indexed, 32 bits "
        "float</li></ul>";
    const QList<Row> rows{
        {"image-width", KavrioProperty::InputType_lineEdit, "800", 800, "Image width (point per line)", {}, 3840},
        {"image-height", KavrioProperty::InputType_lineEdit, "600", 600, "Image height (point per column)", {}, 2160},
        {"min-value", KavrioProperty::InputType_lineEdit, "0", 0.0f, "Image point minimal value", {}, 0},
        {"max-value", KavrioProperty::InputType_lineEdit, "100", 100.0f, "Image point maximal value", {}, 0},
        {"data-format", KavrioProperty::InputType_comboBox, "index_float32", "index_float32", formatDoc, formats, 0},
        {"version", KavrioProperty::InputType_comboBox, "1", "1", "Data version:<ul><li>1: Version 1</li></ul>",
         {"1"}, 0},
    };
    // Appended in this order behind the base's properties.
    const QList<KavrioProperty*>& properties = channel->getKavrioProperties();
    const int first = properties.indexOf(channel->kavrioProperty("image-width"));
    ASSERT_EQ(first, properties.size() - rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        KavrioProperty* property = properties[first + i];
        EXPECT_EQ(property->getName(), row.name);
        EXPECT_EQ(property->getInputType(), row.input);
        EXPECT_TRUE(property->isEnabled());
        EXPECT_EQ(property->getDefaultValue(), QString::fromLatin1(row.defaultValue));
        EXPECT_EQ(property->getDocText(), row.doc);
        const QVariant value = channel->getKavrioProperty(row.name);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(value.userType(), row.value.userType());
        if (!row.options.isEmpty()) {
            QStringList sorted = row.options;
            sorted.sort();
            EXPECT_EQ(QStringList(property->getOptions().keys()), sorted);
        }
        auto* range = qobject_cast<QIntValidator*>(property->getValidator());
        EXPECT_EQ(range != nullptr, row.validatorTop > 0);
        if (range) {
            EXPECT_EQ(range->bottom(), 1);
            EXPECT_EQ(range->top(), row.validatorTop);
        }
    }
}

// Each write in turn: the value read back and how many data-changed
// notifications it raised.
TEST_F(ImageBufferChannelTest, WritesReadBack)
{
    auto* channel = new CountingNotifications<ImageBufferChannel>(root);
    items << channel;
    channel->getPropertyEditor()->createWidget();
    struct Case
    {
        const char* name;
        QVariant value;
        QVariant readBack;
        int notifications;
    };
    const QList<Case> cases{
        {"image-width", "1024", 1024, 1},
        {"image-width", "1024", "1024", 0},
        {"image-width", 1024, 1024, 0},
        // The packet's field has 16 bits: a larger number keeps its low bits.
        {"image-width", "70000", 4464, 1},
        {"image-width", "abc", 0, 1},
        {"image-height", "0", 0, 1},
        {"min-value", "-5.5", -5.5f, 1},
        {"max-value", "1e39", std::numeric_limits<float>::infinity(), 1},
        {"data-format", "index_int8", "index_int8", 1},
        // Names compare case-sensitively; other texts keep the format.
        {"data-format", "INDEX_UINT8", "index_int8", 1},
        {"data-format", "index_int8", "index_int8", 0},
        {"version", "2", "1", 1},
        {"version", "1", "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value.toString().toStdString());
        const int before = channel->notifications;
        EXPECT_EQ(channel->setKavrioProperty(c.name, c.value), c.readBack);
        EXPECT_EQ(channel->getKavrioProperty(c.name), c.readBack);
        EXPECT_EQ(channel->notifications - before, c.notifications);
    }
    channel->getPropertyEditor()->close();
}

// The defaults: 800 x 600 float points from 75 in the top row down to 0.125
// in the last, the header's reserved bytes 0.
TEST_F(ImageBufferChannelTest, DefaultPacket)
{
    ImageBufferChannel* channel = newImageChannel();
    const QByteArray packet = tick(channel);
    ASSERT_EQ(packet.size(), 1920008);
    EXPECT_EQ(packet.left(8).toHex(' '), "01 08 20 03 58 02 00 00");
    const QByteArray firstRow = QByteArray::fromHex("00009642").repeated(800);
    const QByteArray lastRow = QByteArray::fromHex("0000003e").repeated(800);
    EXPECT_EQ(packet.mid(8, 3200), firstRow);
    EXPECT_EQ(packet.right(3200), lastRow);
    // The value is the channel's own buffer, shared, not a copy.
    EXPECT_EQ(packet.constData(), channel->getBuffer().constData());
    EXPECT_EQ(complaints(), QStringList());
}

// Whole ramps in several formats, read back point by point: v(y) = min +
// (max − min)·(height − y)/width, truncated toward zero for integers,
// the magnitude for unsigned formats.
TEST_F(ImageBufferChannelTest, RampsInEveryFormat)
{
    struct Case
    {
        int format;
        int width;
        int height;
        float min;
        float max;
    };
    const QList<Case> cases{
        {8, 7, 5, 0, 100},     {2, 7, 5, 0, 100},  {0, 3, 4, 100, 0},    // min above max: rising
        {1, 5, 9, -50, 50},    {3, 2, 3, -1e3f, 7}, {4, 6, 4, -90, -10}, // negatives as magnitudes
        {5, 4, 4, -300, 300},  {6, 9, 2, 1, 2},     {7, 3, 3, 0, 1e6f},  {8, 1, 3, -1, 1},
    };
    ImageBufferChannel* channel = newImageChannel();
    for (const Case& c : cases) {
        SCOPED_TRACE(formats[c.format].toStdString() + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        channel->setKavrioProperty("data-format", formats[c.format]);
        channel->setKavrioProperty("image-width", c.width);
        channel->setKavrioProperty("image-height", c.height);
        channel->setKavrioProperty("min-value", c.min);
        channel->setKavrioProperty("max-value", c.max);
        const QByteArray packet = tick(channel);
        const int size = ImageBufferChannel::pointSize(c.format);
        ASSERT_EQ(packet.size(), 8 + c.width * c.height * size);
        EXPECT_EQ(quint8(packet[1]), c.format);
        for (int y = 0; y < c.height; ++y) {
            const double exact = double(c.min) + (double(c.max) - c.min) * (c.height - y) / c.width;
            double expected = exact;
            if (c.format == 8)
                expected = float(exact);
            else if (c.format >= 4)
                expected = std::trunc(std::fabs(exact));
            else
                expected = std::trunc(exact);
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(pointAt(packet, c.format, qint64(y) * c.width + x), expected) << y << "," << x;
        }
    }
}

// One point (1 x 1: the value is max-value) beyond its format's range or
// not a number: integers saturate and NaN is 0; the float format keeps
// NaN and turns what is beyond the float range into infinity.
TEST_F(ImageBufferChannelTest, ValuesBeyondTheFormat)
{
    struct Case
    {
        int format;
        const char* max;
        const char* bytes;
    };
    const QList<Case> cases{
        {0, "500", "7f"},
        {0, "-500", "80"},
        {0, "-2.7", "fe"},
        {0, "nan", "00"},
        {0, "inf", "7f"},
        {1, "40000", "ff7f"},
        {1, "-40000", "0080"},
        {2, "3e9", "ffffff7f"},
        {2, "-3e9", "00000080"},
        {2, "-inf", "00000080"},
        {3, "1e19", "ffffffffffffff7f"},
        {3, "-9.2233720e18", "0000000000000080"},
        {3, "nan", "0000000000000000"},
        {4, "-2.7", "02"},
        {4, "256", "ff"},
        {4, "nan", "00"},
        {5, "-70000", "ffff"},
        {6, "5e9", "ffffffff"},
        {6, "-7", "07000000"},
        {7, "1e30", "ffffffffffffffff"},
        {7, "-inf", "ffffffffffffffff"},
        {7, "4294967296", "0000000001000000"},
        {8, "inf", "0000807f"},
        {8, "-inf", "000080ff"},
    };
    ImageBufferChannel* channel = newImageChannel();
    channel->setKavrioProperty("image-width", 1);
    channel->setKavrioProperty("image-height", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(formats[c.format].toStdString() + " " + c.max);
        channel->setKavrioProperty("data-format", formats[c.format]);
        channel->setKavrioProperty("max-value", c.max);
        EXPECT_EQ(tick(channel).mid(8).toHex(), c.bytes);
    }
    // NaN stays a float NaN; twice the largest float is infinite.
    channel->setKavrioProperty("data-format", "index_float32");
    channel->setKavrioProperty("max-value", "nan");
    EXPECT_TRUE(std::isnan(pointAt(tick(channel), 8, 0)));
    channel->setKavrioProperty("image-height", 2);
    channel->setKavrioProperty("min-value", "-3e38");
    channel->setKavrioProperty("max-value", "3e38");
    const QByteArray packet = tick(channel);
    EXPECT_EQ(pointAt(packet, 8, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(pointAt(packet, 8, 1), double(3e38f));
}

// Sizes any 16-bit numbers: over 8,294,400 points the channel writes
// nothing and says so once, until a property changes; the limit itself
// and an empty image are written.
TEST_F(ImageBufferChannelTest, SizesBeyondThePacketLimit)
{
    ImageBufferChannel* channel = newImageChannel();
    channel->setKavrioProperty("data-format", "index_uint8");
    channel->setKavrioProperty("image-width", "65535");
    channel->setKavrioProperty("image-height", "65535");
    const QString warning = QStringLiteral(
        "PGuiItem_SignalGeneratorChannelImageBuffer_Widget::generate(): 65535 x 65535 points are more than the "
        "8294400 an image buffer holds, nothing is sent");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tick(channel).isEmpty());
    EXPECT_EQ(log.texts(QvLog_Interface::Type_warning), QStringList(warning));

    // 65535 x 126 fits, 65535 x 127 is over again and warned anew.
    channel->setKavrioProperty("image-height", "126");
    EXPECT_EQ(tick(channel).size(), 8 + 65535 * 126);
    channel->setKavrioProperty("image-height", "127");
    EXPECT_TRUE(tick(channel).isEmpty());
    EXPECT_TRUE(tick(channel).isEmpty());
    ASSERT_EQ(log.texts(QvLog_Interface::Type_warning).size(), 2);
    EXPECT_EQ(log.texts(QvLog_Interface::Type_warning)[1],
              "PGuiItem_SignalGeneratorChannelImageBuffer_Widget::generate(): 65535 x 127 points are more than the "
              "8294400 an image buffer holds, nothing is sent");

    channel->setKavrioProperty("image-width", "3840");
    channel->setKavrioProperty("image-height", "2160");
    EXPECT_EQ(tick(channel).size(), 8 + 8294400);
    // Empty images: the header alone, also with rows of no points.
    const QList<std::tuple<const char*, const char*, QByteArray>> empties{
        {"0", "0", "01 08 00 00 00 00 00 00"},
        {"5", "0", "01 08 05 00 00 00 00 00"},
        {"0", "7", "01 08 00 00 07 00 00 00"},
    };
    for (const auto& empty : empties) {
        // A fresh channel: its buffer is exactly the header.
        ImageBufferChannel* fresh = newImageChannel();
        fresh->setKavrioProperty("image-width", std::get<0>(empty));
        fresh->setKavrioProperty("image-height", std::get<1>(empty));
        EXPECT_EQ(tick(fresh).toHex(' '), std::get<2>(empty));
    }
    EXPECT_EQ(log.texts(QvLog_Interface::Type_warning).size(), 2);
}

// A receiver holding the last packet keeps it as it was while the next
// ticks write new ones, of the same size or another.
TEST_F(ImageBufferChannelTest, HeldPacketStaysAsReceived)
{
    ImageBufferChannel* channel = newImageChannel();
    channel->setKavrioProperty("image-width", 4);
    channel->setKavrioProperty("image-height", 2);
    const QByteArray held = tick(channel);
    const QByteArray copy(held.constData(), held.size());
    channel->setKavrioProperty("max-value", "200");
    const QByteArray second = tick(channel);
    channel->setKavrioProperty("image-height", 3);
    tick(channel);
    EXPECT_EQ(held, copy);
    EXPECT_NE(second, copy);
    EXPECT_EQ(second.size(), copy.size());
}

// Without a signal nothing is built or sent, and nothing is said.
TEST_F(ImageBufferChannelTest, UnboundWritesNothing)
{
    RecordingOwner& reader = record(QStringLiteral("text"));
    ImageBufferChannel* channel = newImageChannel(QString());
    channel->generate(QTime(1, 0));
    EXPECT_TRUE(reader.byteArrays.isEmpty());
    EXPECT_TRUE(channel->getBuffer().isEmpty());
    EXPECT_EQ(complaints(), QStringList());
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty());
}
