// The image buffer item: its decoder over byte tables from a small encoder
// (picture, warnings byte-exact), the frame and picture probed by pixels
// with a pinned font, the legend's geometry at any unsigned size, properties,
// packets from a real char signal, and a seeded bounded pass of random and
// truncated packets through the shown item.
#include "InstrumentsFixture.h"
#include "KeptGrab.h"

#include "PGuiItem_ImageBuffer_Decoder.h"
#include "PGuiItem_ImageBuffer_Types.h"
#include "PGuiItem_ImageBuffer_Widget.h"
#include "PlotCanvas.h"
#include "Plugin_GuiItem_ColorScale.h"
#include "Watchdog.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const QRgb blue = 0xFF0000FF;
const QRgb red = 0xFFFF0000;
const QRgb green = 0xFF00FF00;

// The sending side: an 8-byte header and the points as given.
QByteArray packet(int version, int format, int width, int height, const QByteArray& points = QByteArray())
{
    QByteArray bytes(8, '\0');
    bytes[0] = char(version);
    bytes[1] = char(format);
    qToLittleEndian<quint16>(quint16(width), bytes.data() + 2);
    qToLittleEndian<quint16>(quint16(height), bytes.data() + 4);
    return bytes + points;
}

template <class Point>
QByteArray points(std::initializer_list<Point> values)
{
    QByteArray bytes;
    for (Point value : values) {
        char raw[sizeof(Point)];
        qToLittleEndian<Point>(value, raw);
        bytes.append(raw, int(sizeof(Point)));
    }
    return bytes;
}

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float value : values) {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        bytes += points<quint32>({bits});
    }
    return bytes;
}

QString quoted(const char* text)
{
    return QStringLiteral("\"PGuiItem_ImageBuffer_Widget: %1\"").arg(QString::fromLatin1(text));
}

struct DecodeCase
{
    const char* name;
    QByteArray bytes;
    double zMin = 0.0;
    double zMax = 100.0;
    bool log10 = false;
    // Pixels line by line; empty with no warning: an empty picture.
    QVector<QRgb> pixels;
    QString warning;
};

const QByteArray quadrants = QByteArray::fromHex("0105020002000000000064003200FFFF");

QList<DecodeCase> decodeCases()
{
    const QString badSize = quoted("Invalid buffer size ");
    const QString tooLarge = quoted("Image resolution not supported. Max image size is 8294400 points");
    return {
        {"2x2 uint16", quadrants, 0, 100, false, {blue, red, green, red}, {}},
        {"one byte short", quadrants.left(15), 0, 100, false, {}, badSize},
        {"bytes behind the grid", quadrants + QByteArray(4, '\x7F'), 0, 100, false, {blue, red, green, red}, {}},
        {"empty packet", QByteArray(), 0, 100, false, {}, {}},
        {"7 bytes", quadrants.left(7), 0, 100, false, {}, quoted("invalid header")},
        {"header only, width 0", packet(1, 8, 0, 7), 0, 100, false, {}, {}},
        {"version 2 at 4000 x 2500", packet(2, 8, 4000, 2500), 0, 100, false, {}, tooLarge},
        {"65535 squared in 16 bytes", packet(1, 7, 65535, 65535, QByteArray(8, '\0')), 0, 100, false, {}, tooLarge},
        {"8294401 points", packet(1, 4, 601, 13801), 0, 100, false, {}, tooLarge},
        {"version 2", packet(2, 4, 1, 1, QByteArray(1, '\0')), 0, 100, false, {}, quoted("versionsupported '2' ")},
        {"version 0", packet(0, 4, 1, 1, QByteArray(1, '\0')), 0, 100, false, {}, quoted("versionsupported '0' ")},
        {"format 9", packet(1, 9, 1, 1, QByteArray(1, '\0')), 0, 100, false, {}, quoted("Data format not supported '9' ")},
        {"format 255", packet(1, 255, 0, 0), 0, 100, false, {}, quoted("Data format not supported '255' ")},
        {"int8 FF is -1", packet(1, 0, 1, 1, "\xFF"), -1, 1, false, {blue}, {}},
        {"uint8 FF is 255", packet(1, 4, 1, 1, "\xFF"), 0, 255, false, {red}, {}},
        {"uint64 all bits is no -1", packet(1, 7, 1, 1, QByteArray(8, '\xFF')), -1, 100, false, {red}, {}},
        {"int64 min", packet(1, 3, 1, 1, points<qint64>({std::numeric_limits<qint64>::min()})), -1, 100, false,
         {blue}, {}},
        {"int32 on log10", packet(1, 2, 2, 1, points<qint32>({10, 1000})), 0, 1000, true,
         {Plugin_GuiItem_ColorScale::getColorFromIndexLog10(10, 0, 1000), red}, {}},
        {"int16 stays linear", packet(1, 1, 2, 1, points<qint16>({10, 1000})), 0, 1000, true,
         {Plugin_GuiItem_ColorScale::getColorFromIndex(10, 0, 1000), red}, {}},
        {"uint32 stays linear", packet(1, 6, 1, 1, points<quint32>({10})), 0, 1000, true,
         {Plugin_GuiItem_ColorScale::getColorFromIndex(10, 0, 1000)}, {}},
        {"float NaN and infinities", packet(1, 8, 3, 1, floats({float(notANumber), float(infinity), -float(infinity)})),
         0, 100, false, {blue, red, blue}, {}},
        {"min-z = max-z", packet(1, 8, 2, 1, floats({5, 50})), 50, 50, false, {blue, blue}, {}},
        {"infinite range", packet(1, 8, 1, 1, floats({5})), 0, infinity, false, {blue}, {}},
    };
}

class ImageBuffer : public InstrumentsFixture
{
protected:
    void SetUp() override
    {
        InstrumentsFixture::SetUp();
        savedFont = QApplication::font();
        // The frame is drawn with the application's font: pinned, so that
        // label sizes and positions are the same everywhere.
        QApplication::setFont(PlotCanvas::pinnedFont());
    }

    void TearDown() override
    {
        InstrumentsFixture::TearDown();
        QApplication::setFont(savedFont);
    }

    PGuiItem_ImageBuffer_Widget* newItem()
    {
        return dynamic_cast<PGuiItem_ImageBuffer_Widget*>(create(QStringLiteral("imageBuffer")));
    }

    QStringList warnings() const { return messages.texts(QtWarningMsg); }

    // The shown item's pixels, in the item's coordinates.
    static QImage grab(PGuiItem_ImageBuffer_Widget* item) { return item->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Rows of the frame column that hold a black tick.
    static QList<int> blackRows(const QImage& frame, int x)
    {
        QList<int> rows;
        for (int y = 0; y < frame.height(); ++y) {
            if (frame.pixel(x, y) == 0xFF000000)
                rows.append(y);
        }
        return rows;
    }

    QFont savedFont;
};

TEST_F(ImageBuffer, DecoderTable)
{
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        PGuiItem_ImageBuffer_Widget* item = newItem();
        ASSERT_NE(item, nullptr);
        if (c.log10)
            item->setKavrioProperty(QStringLiteral("scale-z"), QStringLiteral("log10"));
        item->setKavrioProperty(QStringLiteral("min-z"), c.zMin);
        item->setKavrioProperty(QStringLiteral("max-z"), c.zMax);
        messages.clear();
        item->decodeBuffer(c.bytes);
        if (c.warning.isEmpty())
            EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
        else
            EXPECT_EQ(warnings(), QStringList{c.warning});
        const QImage& picture = item->getPicture();
        if (c.pixels.isEmpty()) {
            EXPECT_TRUE(picture.isNull());
            continue;
        }
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        ASSERT_EQ(picture.width() * picture.height(), c.pixels.size());
        for (int i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(picture.pixel(i % picture.width(), i / picture.width()), c.pixels[i]) << "point " << i;
    }
}

// The published header: every name the senders use, served as the help
// page's annex.
TEST_F(ImageBuffer, PublishedHeaderAndHelp)
{
    QFile header(QStringLiteral(":/PGuiItem_Basic/imageBuffer/pguiitem_imagebuffer_types.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QByteArray text = header.readAll();
    for (const char* name :
         {"#ifndef PGUIITEM_IMAGEBUFFER_TYPES_H", "#include <QtGlobal>", "PGUIITEM_IMAGEBUFFER_MAX_RESOLUTION (3840 * 2160)",
          "PGuiItem_ImageBuffer_version_1 = 1", "PGuiItem_ImageBuffer_RawDataFormat_index_float32 = 8",
          "PGuiItem_ImageBuffer_Header;", "PGUIITEM_IMAGEBUFFER_HEADER_SIZE (8)", "PGuiItem_ImageBuffer_Packet;",
          "quint64 : 16;"})
        EXPECT_TRUE(text.contains(name)) << name;
    EXPECT_EQ(text.count("The data value is mapped to a color index."), 9);
    static_assert(sizeof(PGuiItem_ImageBuffer_Header) == PGUIITEM_IMAGEBUFFER_HEADER_SIZE, "packed header");

    QFile page(QStringLiteral(":/PGuiItem_Basic/imageBuffer/help/main.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("${instert-resource::/PGuiItem_Basic/imageBuffer/pguiitem_imagebuffer_types.h}"));
    EXPECT_FALSE(QImage(QStringLiteral(":/PGuiItem_Basic/imageBuffer/help/screenShot.png")).isNull());
}

// Every length of a valid header's packet, 0 to 64 bytes: one warning or
// none, as the rules say, and the picture only when the grid is whole.
TEST_F(ImageBuffer, EveryPacketLength)
{
    PGuiItem_ImageBuffer_Widget* item = newItem();
    ASSERT_NE(item, nullptr);
    const QByteArray full = packet(1, 5, 4, 4, QByteArray(56, '\x11'));
    for (int length = 0; length <= 64; ++length) {
        SCOPED_TRACE(length);
        messages.clear();
        item->decodeBuffer(full.left(length));
        QStringList expected;
        if (length > 0 && length < 8)
            expected << quoted("invalid header");
        else if (length >= 8 && length < 8 + 32)
            expected << quoted("Invalid buffer size ");
        EXPECT_EQ(warnings(), expected);
        EXPECT_EQ(item->getPicture().isNull(), length < 40);
    }
}

TEST_F(ImageBuffer, PropertiesFollowTheirRules)
{
    PGuiItem_ImageBuffer_Widget* item = newItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getKavrioProperty("label-z"), QVariant(QStringLiteral("Z axis")));
    EXPECT_EQ(item->getKavrioProperty("scale-z"), QVariant(QStringLiteral("linear")));
    EXPECT_FALSE(item->kavrioProperty("data-out")->isEnabled());
    EXPECT_EQ(item->kavrioProperty("enabled")->getDefaultValue(), QVariant(QStringLiteral("enabled")));

    item->setKavrioProperty("min-x", QStringLiteral("0.1"));
    EXPECT_EQ(item->getKavrioProperty("min-x").toDouble(), double(0.1f));
    item->setKavrioProperty("max-y", QStringLiteral("1e300"));
    EXPECT_EQ(item->getKavrioProperty("max-y").toDouble(), infinity);
    item->setKavrioProperty("min-y", QStringLiteral("not a number"));
    EXPECT_EQ(item->getKavrioProperty("min-y").toDouble(), 0.0);

    item->setKavrioProperty("min-z", 5);
    EXPECT_EQ(item->getZMin(), 5.0);
    item->setKavrioProperty("scale-z", QStringLiteral("log10"));
    EXPECT_EQ(item->getZScale(), PGuiItem_ImageBuffer_Widget::ZScale_log10);
    EXPECT_EQ(item->getZMin(), 0.0);
    item->setKavrioProperty("min-z", 7);
    EXPECT_EQ(item->getZMin(), 0.0);
    item->setKavrioProperty("scale-z", QStringLiteral("cubic"));
    EXPECT_EQ(item->getZScale(), PGuiItem_ImageBuffer_Widget::ZScale_log10);
    item->setKavrioProperty("scale-z", QStringLiteral("linear"));
    EXPECT_EQ(item->getZMin(), 0.0);
    item->setKavrioProperty("min-z", 7);
    EXPECT_EQ(item->getZMin(), 7.0);
}

// A packet through a real char signal, shown: the four quadrants in the data
// area, the legend bar from red at the top to blue at the bottom.
TEST_F(ImageBuffer, QuadrantsFromASignal)
{
    PGuiItem_ImageBuffer_Widget* item = newItem();
    ASSERT_NE(item, nullptr);
    bind(item, QStringLiteral("text"), QString());
    item->setFixedSize(400, 300);
    showInWindow({item});
    writeBytes(QStringLiteral("text"), quadrants);
    ASSERT_TRUE(waitFor([item] { return item->getBuffer() == quadrants; }));
    const QImage image = grab(item);
    keepGrab(image, QStringLiteral("imageBuffer-quadrants.png"));

    const int left = item->pictureLeft() + 1;
    const int top = item->pictureTop() + 1;
    const int w = int(item->getDataWidth());
    const int h = int(item->getDataHeight());
    ASSERT_GT(w, 8);
    ASSERT_GT(h, 8);
    EXPECT_EQ(image.pixel(left + w / 4, top + h / 4), blue);
    EXPECT_EQ(image.pixel(left + 3 * w / 4, top + h / 4), red);
    EXPECT_EQ(image.pixel(left + w / 4, top + 3 * h / 4), green);
    EXPECT_EQ(image.pixel(left + 3 * w / 4, top + 3 * h / 4), red);
    // Nothing of the picture outside the data area.
    EXPECT_EQ(image.pixel(left - 2, top + h / 4), 0xFFFFFFFF);

    // The legend bar, right of the data area: red at its top row, blue at
    // its bottom, always linear.
    const QImage& frame = item->getFrame();
    const int barX = int(item->pictureLeft() + item->getDataWidth() + item->getMargin()) + item->getLegendWidth() / 2;
    const int barTop = item->pictureTop();
    EXPECT_EQ(frame.pixel(barX, barTop), red);
    EXPECT_EQ(frame.pixel(barX, barTop + h), blue);

    // The reset empties packet and picture; the frame stays.
    messages.clear();
    item->receiveDefault();
    EXPECT_TRUE(item->getBuffer().isEmpty());
    EXPECT_TRUE(item->getPicture().isNull());
    EXPECT_FALSE(item->getFrame().isNull());
    EXPECT_TRUE(warnings().isEmpty());
}

// The legend's label ticks: eleven on the linear scale; on log10 with a top
// of 1000 only 1, 10, 100 and 1000; none for a top of 0.5, inf or nan.
TEST_F(ImageBuffer, LegendLabels)
{
    struct Case
    {
        const char* scale;
        double zMax;
        int ticks;
    };
    for (const Case& c : {Case{"linear", 100, 11}, Case{"log10", 1000, 4}, Case{"log10", 0.5, 0},
                          Case{"log10", infinity, 0}, Case{"log10", notANumber, 0}, Case{"linear", infinity, 11}}) {
        SCOPED_TRACE(std::string(c.scale) + " " + std::to_string(c.zMax));
        PGuiItem_ImageBuffer_Widget* item = newItem();
        ASSERT_NE(item, nullptr);
        item->resize(400, 300);
        item->setKavrioProperty("scale-z", QString::fromLatin1(c.scale));
        item->setKavrioProperty("max-z", c.zMax);
        item->reload();
        const QImage& frame = item->getFrame();
        ASSERT_FALSE(frame.isNull());
        const int x0 = int(item->pictureLeft() + item->getDataWidth() + item->getMargin());
        const int top = item->pictureTop();
        const int bar = int(std::min<qint64>(800, item->getDataHeight()));
        QList<int> rows;
        for (int row : blackRows(frame, x0 + 1)) {
            if (row >= top && row <= top + bar)
                rows.append(row);
        }
        EXPECT_EQ(rows.size(), c.ticks);
        if (c.ticks == 4) {
            keepGrab(frame, QStringLiteral("imageBuffer-log10.png"));
            // Each label's tick sits where the bar has that value's colour.
            QList<int> expected;
            for (double value : {1000.0, 100.0, 10.0, 1.0})
                expected.append(top + bar - int(bar * (std::log10(value) + 1) / 4));
            EXPECT_EQ(rows, expected);
        }
    }
}

// legend_height 0 gives the data area the legend's width; a legend of
// 4294967295 pixels, from a style sheet or the property, leaves the data
// area empty and the bar clipped to the frame.
TEST_F(ImageBuffer, LegendAtAnyUnsignedSize)
{
    PGuiItem_ImageBuffer_Widget* item = newItem();
    ASSERT_NE(item, nullptr);
    item->resize(400, 300);
    item->reload();
    const qint64 withLegend = item->getDataWidth();
    item->setProperty("legend_height", 0u);
    EXPECT_EQ(item->getDataWidth(), withLegend + 20 + item->getTickLength() + item->getMargin() + item->getLabelWidth());

    Watchdog watchdog("huge legend");
    item->setStyleSheet(QStringLiteral("PGuiItem_ImageBuffer_Widget { qproperty-legend_width: 4294967295; "
                                       "qproperty-legend_height: 4294967295; }"));
    item->ensurePolished();
    showInWindow({item});
    EXPECT_EQ(item->getLegendWidth(), 4294967295u);
    EXPECT_EQ(item->getLegendHeight(), 4294967295u);
    EXPECT_LT(item->getDataWidth(), 0);
    item->receiveValue(nullptr, quadrants);
    item->repaint();
    const QImage& frame = item->getFrame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.width(), item->width() - 2);
    // Where the bar would begin, inside the frame, it is coloured.
    EXPECT_NE(frame.pixel(frame.width() - 1, item->pictureTop()), 0xFFFFFFFF);
}

// Random packets through the shown item: mutated headers with every format
// code and sizes near the limits, lengths 0..64 and whole grids; each repaint
// reports at most one warning, and a picture only ever has the header's size.
TEST_F(ImageBuffer, SeededFuzzThroughTheItem)
{
    PGuiItem_ImageBuffer_Widget* item = newItem();
    ASSERT_NE(item, nullptr);
    item->resize(300, 240);
    showInWindow({item});
    QRandomGenerator random(52);
    Watchdog watchdog("image buffer fuzz", std::chrono::seconds(300));
    const quint16 sides[] = {0, 1, 2, 3, 7, 255, 601, 2160, 3840, 13801, 32768, 65535};
    for (int round = 0; round < 3000; ++round) {
        const int version = random.bounded(8) ? 1 : int(random.bounded(256));
        const int format = random.bounded(4) ? int(random.bounded(9)) : int(random.bounded(3, 16));
        const quint16 width = random.bounded(3) ? quint16(random.bounded(9)) : sides[random.bounded(12)];
        const quint16 height = random.bounded(3) ? quint16(random.bounded(9)) : sides[random.bounded(12)];
        QByteArray bytes = packet(version, format, width, height);
        const int size = PGuiItem_ImageBuffer_Decoder::pointSize(format);
        const quint64 wanted = quint64(width) * height * quint64(size);
        const int length = random.bounded(3) == 0 && wanted <= 4096 ? int(wanted) : int(random.bounded(57));
        for (int i = 0; i < length; ++i)
            bytes.append(char(random.bounded(256)));
        if (random.bounded(5) == 0)
            bytes.truncate(int(random.bounded(bytes.size() + 1)));
        if (random.bounded(3) == 0)
            item->setKavrioProperty("max-z", random.bounded(4) ? random.bounded(2000.0) : (random.bounded(2) ? infinity : notANumber));
        messages.clear();
        item->receiveValue(nullptr, bytes);
        item->repaint();
        ASSERT_LE(warnings().size(), 1) << round;
        // An empty packet is not decoded: it draws no picture.
        const QImage& picture = item->getPicture();
        if (!bytes.isEmpty() && !picture.isNull()) {
            ASSERT_TRUE(warnings().isEmpty()) << round;
            ASSERT_EQ(picture.width(), int(width));
            ASSERT_EQ(picture.height(), int(height));
            ASSERT_GE(quint64(bytes.size()), 8 + wanted);
        }
    }
}

} // namespace
