// The radar map: its packet decoder on bytes from a test encoder, the item's
// properties and style-sheet values, targets from a real char signal, its
// drawing probed pixel by pixel, and inputs that must neither hang the
// geometry nor place a target nowhere.
#include "InstrumentsFixture.h"
#include "KeptGrab.h"

#include "LogCapture.h"
#include "PGuiItem_RadarMap_Decoder.h"
#include "PGuiItem_RadarMap_Types.h"
#include "PGuiItem_RadarMap_Widget.h"
#include "PaintCounter.h"
#include "PlotCanvas.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"
#include "Watchdog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

namespace Types = PGuiItem_RadarMap_Types;
using Decoder = PGuiItem_RadarMap_Decoder;

constexpr double pi = 3.14159265358979323846;
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Unit vector for an angle in widget coordinates. Because y grows downwards there, larger angles
// turn clockwise: 0 points right, 90 points down, and -127.5 gives about (-0.61, -0.79), up and to
// the left.
QPointF direction(double degrees)
{
    return {std::cos(degrees * pi / 180.0), std::sin(degrees * pi / 180.0)};
}

// Builds packets byte by byte, as a target would send them.
struct Encoder
{
    // The defaults describe a black, fully transparent target of zero size at angle 0 and distance
    // 0, which the default limits still accept. In the packed word the orientation has 8 bits,
    // each colour and alpha 5 bits and the form 4 bits, so tests keep to 0..255, 0..31 and 0..15.
    struct Target
    {
        float angle = 0.0f;
        float distance = 0.0f;
        quint32 orientation = 0, red = 0, green = 0, blue = 0, alpha = 0, form = 0;
        quint8 width = 0;
        quint8 height = 0;
    };

    // The count is written low byte first, so 5 becomes 05 00. It is taken as given and need not
    // match the records that follow, which lets the tests declare more or fewer records than they
    // append.
    static QByteArray header(quint8 version, quint8 type, quint16 count)
    {
        QByteArray bytes(Types::headerSize, '\xA5');  // the reserved bytes hold anything
        bytes[0] = char(version);
        bytes[1] = char(type);
        bytes[2] = char(count & 0xFF);
        bytes[3] = char(count >> 8);
        return bytes;
    }

    // Lays out one record at the offsets the item publishes. memcpy keeps the host's byte order
    // for the two floats, so the result matches the packet layout on a little-endian host, where
    // 60.0f becomes 00 00 70 42.
    static QByteArray record(const Target& target)
    {
        QByteArray bytes(Types::rawData0Size, '\0');
        std::memcpy(bytes.data() + Types::angleOffset, &target.angle, 4);
        std::memcpy(bytes.data() + Types::distanceOffset, &target.distance, 4);
        const quint32 bits = Types::packBits(target.orientation, target.red, target.green, target.blue,
                                             target.alpha, target.form);
        // The packed word is split by shifts, low byte first, and so does not depend on the host's
        // byte order: 0x1F801F00 becomes 00 1F 80 1F, the bytes seen in targetPacket.
        for (int k = 0; k < 4; ++k)
            bytes[Types::bitsOffset + k] = char((bits >> (8 * k)) & 0xFF);
        bytes[Types::widthOffset] = char(target.width);
        bytes[Types::heightOffset] = char(target.height);
        return bytes;
    }

    // A well-formed packet of version 1 and type 0 whose count equals the number of records. The
    // count is cut to 16 bits, so lists must stay below 65536 targets.
    static QByteArray packet(const QList<Target>& targets)
    {
        QByteArray bytes = header(1, 0, quint16(targets.size()));
        for (const Target& target : targets)
            bytes += record(target);
        return bytes;
    }
};

// The packet of the issue: one red 25 x 25 rectangle at angle 60, distance
// 50, alpha 248.
const QByteArray targetPacket = QByteArray::fromHex("0100010000000000000070420000484200" "1F801FFFFF");

// Angle limits first, then distance limits. They equal the item's own defaults for angle-min,
// angle-max, range-min and range-max, so decoder tests and widget tests accept the same targets.
Decoder::Limits defaults()
{
    return {0.0f, 120.0f, 0.0f, 100.0f};
}

class RadarMap : public InstrumentsFixture
{
protected:
    // Gives null if the factory returns an item of another class. DefaultsIdentityAndResources
    // asserts this once; the other tests use the pointer without a check.
    PGuiItem_RadarMap_Widget* newMap()
    {
        return dynamic_cast<PGuiItem_RadarMap_Widget*>(create(QStringLiteral("radarMap")));
    }

    // A map in known colours and the pinned font: white frame, blue axes,
    // black labels.
    PGuiItem_RadarMap_Widget* paintedMap(int size = 300)
    {
        PGuiItem_RadarMap_Widget* map = newMap();
        map->setFont(PlotCanvas::pinnedFont());
        map->axisFont = PlotCanvas::pinnedFont();
        map->setFrameFillColor(QBrush(Qt::white));
        map->setAxisColor(QColor(Qt::blue));
        map->resize(size, size);
        // Qt holds back the resize event of a hidden widget until it is shown, and these maps are
        // only grabbed. Calling the handler directly builds the radius and the paths for the size
        // just set, so tests can read them at once. The event is null, so the handler has to work
        // without it.
        map->resizeEvent(nullptr);
        return map;
    }

    // Grabs the map; the picture is kept in KAVRIO_GRAB_DIR when it is set.
    static QImage grabbed(PGuiItem_RadarMap_Widget* map, const QString& name)
    {
        const QImage image = map->grab().toImage();
        keepGrab(image, QStringLiteral("radarMap-%1.png").arg(name));
        return image;
    }

    // The map's centre in the widget: the outline's top-left control point
    // goes to (10, 10).
    static QPointF centreOf(const PGuiItem_RadarMap_Widget* map)
    {
        // The paths are stored about the map's centre, so the outline's left and top are negative:
        // with a left edge at -130 the centre lies at x = 10 + 130 = 140. The control points are
        // used instead of the tight bounding box because they can lie outside the curve, and the
        // layout goes by them.
        const QRectF outline = map->framePath.controlPointRect();
        return {10.0 - outline.x(), 10.0 - outline.y()};
    }

    // The box a target covers on the map, about the map's centre.
    static QRectF placedBox(const PGuiItem_RadarMap_Widget::Target& target)
    {
        // mapRect returns the upright rectangle around the turned box. Its centre is exactly the
        // target's centre, but its sides grow with the turn: a 25 x 25 box turned by 127.5 degrees
        // measures about 35.05 each way.
        return target.second.placement().mapRect(target.second.box());
    }

    // A target of red 248 and alpha 248 over the white frame blends to about (248, 7, 7) and
    // passes; white, black and axis blue fail. The pale red of the highlight test fails too,
    // because its green and blue are 128.
    static bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
    // Blue, or a one-pixel blue line blended with the white frame.
    static bool isBlue(const QColor& c) { return c.blue() > 200 && c.blue() - c.red() > 60; }
    static bool isWhite(const QColor& c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }

    // Counts subpaths. Each spoke, tick or ring that is drawn begins with one moveTo, so on the
    // grid paths this is the number of marks. isMoveTo() adds 1 when true and 0 otherwise.
    static int moves(const QPainterPath& path)
    {
        int count = 0;
        for (int k = 0; k < path.elementCount(); ++k)
            count += path.elementAt(k).isMoveTo();
        return count;
    }

    // Holds only while neither the message capture nor the log has received anything. Tests whose
    // log also receives the port connections must check messages.messages alone.
    bool quiet() const { return messages.messages.isEmpty() && log.lines.isEmpty(); }

    LogCapture log;
};

} // namespace

// --- Decoder -------------------------------------------------------------------------

struct DecodeCase
{
    const char* name;
    QByteArray packet;
    int records;
    // Empty when the packet is accepted or silently ignored. A null and an empty QString compare
    // equal, so QString() matches either.
    QString warning;
};

TEST(RadarMapDecoder, PacketsGiveTheirRecordsAndWarnings)
{
    // Angle 10 and distance 20 lie within the default limits, so the number of records in each
    // case depends only on the header and the length, never on the limit check.
    Encoder::Target inside;
    inside.angle = 10.0f;
    inside.distance = 20.0f;
    const QByteArray two = Encoder::record(inside) + Encoder::record(inside);
    const QByteArray typeOne = Encoder::header(1, 1, 2) + two;
    // The record count is the smaller of the declared count and the whole records present: 36
    // bytes hold (36 - 8) / 14 = 2, and 20 bytes hold none because the first record ends at byte
    // 22. Version 255 shows that the byte is read unsigned. Only a wrong version warns; another
    // type yields nothing without a word.
    const DecodeCase cases[] = {
        {"target", targetPacket, 1, QString()},
        {"version 2", Encoder::header(2, 0, 2) + two, 0, "PGuiItem_RadarMap_Widget: versionsupported '2' "},
        {"empty", QByteArray(), 0, "PGuiItem_RadarMap_Widget: versionsupported '0' "},
        {"version 255", QByteArray(1, '\xFF'), 0, "PGuiItem_RadarMap_Widget: versionsupported '255' "},
        {"type 1", typeOne, 0, QString()},
        {"type byte missing", QByteArray(1, '\x01'), 0, QString()},
        {"36 bytes, count 5", Encoder::header(1, 0, 5) + two, 2, QString()},
        {"36 bytes, count 1", Encoder::header(1, 0, 1) + two, 1, QString()},
        {"count 0", Encoder::header(1, 0, 0) + two, 0, QString()},
        {"20 bytes", Encoder::header(1, 0, 1) + two.left(12), 0, QString()},
        {"7 bytes", Encoder::header(1, 0, 1).left(7), 0, QString()},
    };
    // Starts with three stale entries and is shared by the cases, so a decode that appended to the
    // vector, or left it alone on refusal, would show up as a wrong size.
    QVector<Decoder::Record> records(3);
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoder::decode(c.packet, defaults(), &records), c.warning);
        EXPECT_EQ(records.size(), c.records);
    }
}

TEST(RadarMapDecoder, FieldsComeFromTheirBits)
{
    QVector<Decoder::Record> records;
    // Asserted along with the size below, because first() on an empty vector is not allowed. The
    // floats can be compared exactly, as 60 and 50 have exact binary forms.
    ASSERT_TRUE(Decoder::decode(targetPacket, defaults(), &records).isEmpty());
    ASSERT_EQ(records.size(), 1);
    const Decoder::Record& target = records.first();
    EXPECT_EQ(target.angle, 60.0f);
    EXPECT_EQ(target.distance, 50.0f);
    // The bytes 00 1F 80 1F read low byte first are 0x1F801F00. The low 8 bits give orientation 0,
    // the next 5 give red 31, green and blue above them are 0, bits 23 to 27 give alpha 31, and
    // the top 4 bits give form 1.
    EXPECT_EQ(target.orientation, 0);
    EXPECT_EQ(target.red, 31);
    EXPECT_EQ(target.green, 0);
    EXPECT_EQ(target.blue, 0);
    EXPECT_EQ(target.alpha, 31);
    EXPECT_EQ(target.form, Types::formRectangle);
    EXPECT_EQ(target.width, 255);
    EXPECT_EQ(target.height, 255);

    // Bytes 8-11 of a record: red alone; black opaque ellipse; transparent
    // triangle; every field at its top.
    struct BitsCase
    {
        const char* bits;
        int orientation, red, green, blue, alpha, form;
    };
    // Each pattern is in packet order, low byte first. 80E00300 is the word 0x0003E080: its low
    // byte is orientation 128 and bits 13 to 17 are green 31. The fields straddle byte borders, so
    // a wrong shift or mask would leak into a neighbour, which is why the other fields are
    // compared with 0 as well.
    const BitsCase bitsCases[] = {{"001F0000", 0, 31, 0, 0, 0, 0},
                                  {"0000800F", 0, 0, 0, 0, 31, 0},
                                  {"00000020", 0, 0, 0, 0, 0, 2},
                                  {"80E00300", 128, 0, 31, 0, 0, 0},
                                  {"00007C00", 0, 0, 0, 31, 0, 0},
                                  {"FFFFFFFF", 255, 31, 31, 31, 31, 15}};
    for (const BitsCase& c : bitsCases) {
        SCOPED_TRACE(c.bits);
        QByteArray packet = targetPacket;
        // The packed word begins at byte 16, which is 8 header bytes plus 8 bytes of angle and
        // distance. Four bytes replace four, so the length and the other fields stay as they were,
        // and the copy leaves targetPacket itself unchanged for the next case.
        packet.replace(16, 4, QByteArray::fromHex(c.bits));
        Decoder::decode(packet, defaults(), &records);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].orientation, c.orientation);
        EXPECT_EQ(records[0].red, c.red);
        EXPECT_EQ(records[0].green, c.green);
        EXPECT_EQ(records[0].blue, c.blue);
        EXPECT_EQ(records[0].alpha, c.alpha);
        EXPECT_EQ(records[0].form, c.form);
    }
}

// Bounds are inclusive; a NaN or infinite angle or distance is left out
// (NaN would pass every comparison).
TEST(RadarMapDecoder, RecordsOutsideTheLimitsOrNotFiniteAreLeftOut)
{
    struct LimitCase
    {
        float angle;
        float distance;
        bool kept;
    };
    // nextafter gives the first float above 120, about 0.0000076 higher, so the upper angle bound
    // is checked to the last bit. Each row puts only one of the two values outside or at a bound,
    // so a failure points to one comparison.
    const LimitCase cases[] = {{120.0f, 50.0f, true},   {std::nextafter(120.0f, 200.0f), 50.0f, false},
                               {0.0f, 0.0f, true},      {-0.001f, 50.0f, false},
                               {60.0f, 100.0f, true},   {60.0f, 100.01f, false},
                               {notANumber, 50.0f, false},     {60.0f, notANumber, false},
                               {inf, 50.0f, false},     {60.0f, -inf, false}};
    QVector<Decoder::Record> records;
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << ", " << c.distance);
        Encoder::Target target;
        target.angle = c.angle;
        target.distance = c.distance;
        Decoder::decode(Encoder::packet({target}), defaults(), &records);
        EXPECT_EQ(records.size(), c.kept ? 1 : 0);
    }
    // Infinite limits keep every finite record, none that is not.
    Encoder::Target finite;
    // The distance stays 0, so only the angle stretches the limits. The value is far beyond the
    // default range but finite, and must therefore be kept.
    finite.angle = 1e30f;
    Decoder::decode(Encoder::packet({finite}), {-inf, inf, -inf, inf}, &records);
    EXPECT_EQ(records.size(), 1);
}

// Every length 0..64 of a packet declaring 4 records: only whole records are
// read, and a short header counts its missing bytes as 0.
TEST(RadarMapDecoder, EveryLengthReadsOnlyWholeRecords)
{
    Encoder::Target target;
    target.angle = 30.0f;
    target.distance = 40.0f;
    // Header and four records make 8 + 4 * 14 = 64 bytes, so the longest length in the loop is
    // exactly the complete packet.
    const QByteArray full = Encoder::packet({target, target, target, target}) + QByteArray(8, '\x01');
    QVector<Decoder::Record> records;
    for (int length = 0; length <= 64; ++length) {
        SCOPED_TRACE(length);
        // A copy of its own, so that ASan sees any read past the end.
        const QByteArray packet(full.constData(), length);
        const QString warning = Decoder::decode(packet, defaults(), &records);
        // From length 1 on the version byte is present and reads 1. Only the empty packet has its
        // version counted as 0, and so only that one warns.
        EXPECT_EQ(warning, length == 0 ? Decoder::versionWarning(0) : QString());
        // Lengths 8 to 21 hold a header and part of a record and give none; 22 gives the first, 35
        // still one, 36 the second, and 64 all four that the header declares.
        EXPECT_EQ(records.size(), length < 8 ? 0 : std::min(4, (length - 8) / 14));
    }
}

// --- Properties ----------------------------------------------------------------------

TEST_F(RadarMap, DefaultsIdentityAndResources)
{
    PGuiItem_RadarMap_Widget* map = newMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getDisplayName(), "Radar Map");
    EXPECT_EQ(map->getObjectType(), "radarMap");
    EXPECT_EQ(map->minimumSize(), QSize(200, 200));
    EXPECT_EQ(map->updateRule, Signal_PortOwner::UpdateRule_allOnNewData);
    // The values are whole numbers, which a float holds exactly, so EXPECT_EQ needs no tolerance.
    // The type is checked as well, because a property that came back as double or string would
    // still convert to the same number.
    const std::pair<const char*, float> numbers[] = {
        {"frame-angle-start", -280.0f}, {"frame-angle-end", 25.0f},      {"angle-min", 0.0f},
        {"angle-max", 120.0f},          {"angle-tick-inc-major", 30.0f}, {"angle-tick-inc-minor", 5.0f},
        {"range-min", 0.0f},            {"range-max", 100.0f},           {"range-tick-inc-minor", 5.0f},
        {"range-tick-inc-major", 20.0f}, {"target-scale-factor", 25.0f}};
    for (const auto& [name, value] : numbers) {
        const QVariant read = map->getKavrioProperty(name);
        EXPECT_EQ(read.userType(), int(QMetaType::Float)) << name;
        EXPECT_EQ(read.toFloat(), value) << name;
        EXPECT_TRUE(map->isKavrioPropertyEnabled(name)) << name;
    }
    EXPECT_EQ(map->getKavrioProperty("highlight-contour"), QVariant(false));
    EXPECT_EQ(map->kavrioProperty("highlight-contour")->getInputType(), KavrioProperty::InputType_checkBox);
    for (const char* name : {"data-out", "auto-connect", "enabled", "update-method", "title"})
        EXPECT_FALSE(map->isKavrioPropertyEnabled(name)) << name;
    EXPECT_TRUE(map->isKavrioPropertyEnabled("data-in"));
    EXPECT_EQ(map->cornerRadius, 10.0f);

    // The complete text is compared character by character, so a change of its wording in the item
    // has to be made here as well.
    EXPECT_EQ(map->kavrioProperty("frame-angle-start")->getDocText(),
              "Defines the start angle of the frame. Angle turns clockwise and 0 it at 9:00.Having frame-angle-end "
              "smaller than frame-angle-start reverse the angle axis direction. Value are between -360 to +360.");

    // The help page embeds the published header, which names the layout.
    for (const char* file : {"help/main.html", "help/brief.html", "help/screenShot.png", "images/toolIcon.png",
                             "pguiitem_radarmap_types.h"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/PGuiItem_Basic/radarMap/") + file)) << file;
    QFile page(":/PGuiItem_Basic/radarMap/help/main.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("${instert-resource::/PGuiItem_Basic/radarMap/pguiitem_radarmap_types.h}"));
    QFile header(":/PGuiItem_Basic/radarMap/pguiitem_radarmap_types.h");
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QByteArray text = header.readAll();
    // contains() compares bytes, so the blanks between a macro and its value count: realigning the
    // defines in the header breaks this test.
    for (const char* name : {"PGuiItem_RadarMap_Header", "PGuiItem_RadarMap_RawData0", "PGuiItem_RadarMap_Packet",
                             "PGUIITEM_RADARMAP_HEADER_SIZE   8", "PGUIITEM_RADARMAP_RAWDATA0_SIZE 14",
                             "PGuiItem_RadarMap_Form_elipse", "PGuiItem_RadarMap_version_1",
                             "PGuiItem_RadarMap_RawDataType_0"})
        EXPECT_TRUE(text.contains(name)) << name;
    EXPECT_TRUE(quiet());
}

TEST_F(RadarMap, PropertiesAreStoredAsGivenAndRebuildTheGeometry)
{
    struct PropertyCase
    {
        const char* name;
        QVariant value;
        // Both the setter's return value and a later read must equal this.
        QVariant readBack;
    };
    // Values are converted to the property's type but not limited to a sensible range: 400 exceeds
    // the documented 360 and stays, -3 stays negative, -1e39 is too large for a float and becomes
    // minus infinity, and text that is no number becomes 0.
    const PropertyCase cases[] = {
        {"frame-angle-start", "400", 400.0f}, {"angle-min", "-1e39", -inf},  {"range-max", "abc", 0.0f},
        {"target-scale-factor", 2.5, 2.5f},   {"angle-tick-inc-major", "-3", -3.0f},
        {"highlight-contour", "true", true},  {"highlight-contour", 1, true},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value.toString().toStdString());
        // A new map for each case, so that the second highlight-contour row again starts from
        // false and really changes the value.
        PGuiItem_RadarMap_Widget* map = newMap();
        EXPECT_EQ(map->setKavrioProperty(c.name, c.value), c.readBack);
        EXPECT_EQ(map->getKavrioProperty(c.name), c.readBack);
    }
    // NaN is unequal to itself, so it cannot stand in the table above and needs isnan.
    EXPECT_TRUE(std::isnan(newMap()->setKavrioProperty("range-min", "nan").toFloat()));

    // The same value returns at once, without a rebuild; another rebuilds.
    PGuiItem_RadarMap_Widget* map = paintedMap();
    // The emptied path serves as a marker. Setting angle-max to its present 120 must leave it
    // empty, whereas 90 rebuilds the geometry and fills it with labels again. This needs a map
    // that already has a size, hence paintedMap.
    map->labelPath = QPainterPath();
    EXPECT_EQ(map->setKavrioProperty("angle-max", 120.0f), QVariant(120.0f));
    EXPECT_TRUE(map->labelPath.isEmpty());
    map->setKavrioProperty("angle-max", "90");
    EXPECT_FALSE(map->labelPath.isEmpty());
    EXPECT_TRUE(quiet());
}

TEST_F(RadarMap, AxisFontSizeTakesPixelsOrPointsOnly)
{
    struct SizeCase
    {
        const char* size;
        int pixelSize;
        int pointSize;
    };
    // A number without a unit, a zero size and text before the unit are ignored, so the 7 pixels
    // set beforehand remain. Quotes around the value are accepted. QFont keeps either a pixel or a
    // point size and reports -1 for the other, which is why 12pt reads back as pixel size -1.
    const SizeCase sizes[] = {{"12px", 12, -1}, {"\"12px\"", 12, -1}, {"12pt", -1, 12}, {"12", 7, -1},
                              {"0px", 7, -1},   {"abcpx", 7, -1}};
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.size);
        PGuiItem_RadarMap_Widget* map = newMap();
        // A size that no accepted case uses, so a refused string can be told from one that was
        // applied.
        map->axisFont.setPixelSize(7);
        map->setAxisFontSize(QString::fromLatin1(c.size));
        EXPECT_EQ(map->getAxisFontSize(), QVariant(c.pixelSize));
        EXPECT_EQ(map->axisFont.pointSize(), c.pointSize);
    }
    PGuiItem_RadarMap_Widget* map = newMap();
    map->setStyleSheet(QStringLiteral("PGuiItem_RadarMap_Widget { qproperty-axis_text_color: rgb(1, 2, 3);"
                                      " qproperty-frame_color: #D7D7D7; qproperty-frame_fill_color: white;"
                                      " qproperty-axis_color: red; qproperty-axis_font_family: \"DejaVu Sans\";"
                                      " qproperty-axis_font_size: 11px; }"));
    // Style-sheet values set through qproperty are applied when the widget is polished. That would
    // otherwise wait until it is shown, and the reads below would still see the old values.
    map->ensurePolished();
    EXPECT_EQ(map->getAxisTextColor(), QVariant(QColor(1, 2, 3)));
    EXPECT_EQ(map->framePen.color(), QColor("#D7D7D7"));
    EXPECT_EQ(map->frameBrush, QBrush(Qt::white));
    EXPECT_EQ(map->axisPen.color(), QColor(Qt::red));
    EXPECT_EQ(map->getAxisFontFamily(), QVariant("DejaVu Sans"));
    EXPECT_EQ(map->getAxisFontSize(), QVariant(11));
    // A name that is no colour must leave the pen as it was, here at the red from the style sheet.
    map->setAxisColor(QStringLiteral("nocolour"));
    EXPECT_EQ(map->axisPen.color(), QColor(Qt::red));
    // The log holds the port connections only.
    EXPECT_TRUE(messages.messages.isEmpty());
}

// --- Targets from signals ------------------------------------------------------------

TEST_F(RadarMap, TakesPacketsFromACharSignalOnly)
{
    PGuiItem_RadarMap_Widget* map = paintedMap();
    bind(map, "text", QString());
    ASSERT_EQ(map->inPort()->getSignal(), signal("text"));
    // The write reaches the map before the call returns, so the targets can be read straight away
    // without running the event loop.
    writeBytes("text", targetPacket);
    ASSERT_EQ(map->targets.size(), 1);
    // The 5-bit fields are multiplied by 8, so the highest value 31 gives 248 and not 255; even
    // the most opaque target lets a little of the background through.
    EXPECT_EQ(map->targets[0].first, QColor(248, 0, 0, 248));

    // A refused packet empties the map and warns, byte-exact, once.
    writeBytes("text", Encoder::header(2, 0, 0));
    EXPECT_TRUE(map->targets.isEmpty());
    // The text is the decoder's warning in quotes, and the blank before the closing quote belongs
    // to the warning itself.
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList("\"PGuiItem_RadarMap_Widget: versionsupported '2' \""));
    messages.clear();
    writeBytes("text", Encoder::header(1, 1, 0) + targetPacket.mid(8));
    writeBytes("text", targetPacket);
    // The valid packet just before leaves one target on the map, so the empty list afterwards
    // shows that receiveDefault removes it, and does so without a message.
    map->receiveDefault();
    EXPECT_TRUE(map->targets.isEmpty());
    // The log holds the port connections only.
    EXPECT_TRUE(messages.messages.isEmpty());

    for (const char* path : {"u8", "f", "flag", "grp.dev.reg"}) {
        SCOPED_TRACE(path);
        // The refusal has to show twice: in the return value, and in a critical message that names
        // both the map and the type of the refused signal.
        EXPECT_FALSE(map->connectInput(signal(path)));
        EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("'%1' data not support the signal with type '%2'")
                                                         .arg(map->name())
                                                         .arg(signal(path)->typeId)));
    }
}

// Packets arriving faster than the screen give one repaint, of the last.
TEST_F(RadarMap, ManyPacketsGiveOneRepaintOfTheLast)
{
    PGuiItem_RadarMap_Widget* map = newMap();
    bind(map, "text", QString());
    showInWindow({map});
    // The first paints of the shown window are done.
    ASSERT_TRUE(runTimerTurns(20, 5));
    // Installed only after the window's first paints have been delivered, so those are not
    // counted. It is a local object created after the map; Qt drops a destroyed object from the
    // event filters by itself.
    PaintCounter counter;
    map->installEventFilter(&counter);
    Encoder::Target target;
    for (int count = 1; count <= 200; ++count)
    {
        QList<Encoder::Target> targets;
        // The number of targets changes from packet to packet, from 1 to 7, so the final count
        // tells which packet was kept: 200 % 7 + 1 = 5, whereas the one before it had 4.
        for (int k = 0; k <= count % 7; ++k)
            targets.append(target);
        writeBytes("text", Encoder::packet(targets));
    }
    // The loop above never returns to the event loop, so a map that merely requests an update has
    // not painted yet. A count above 0 here would mean it paints synchronously for incoming
    // packets.
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
    // A second refresh (one frame later) would be delivered in these turns.
    ASSERT_TRUE(runTimerTurns(20, 5));
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(map->targets.size(), 200 % 7 + 1);
}

// The target lands 25 x 25 at -127.5 degrees, radius R/2; the range
// and angle scales place it as they say, and a target without a finite place
// is left out.
TEST_F(RadarMap, TargetsArePlacedOnTheScales)
{
    PGuiItem_RadarMap_Widget* map = paintedMap();
    const double radius = map->radius;
    ASSERT_GT(radius, 50.0);
    // The packet goes straight to the receiving method with a null port, which tests placement
    // without a signal or a connection.
    map->receiveValue(nullptr, targetPacket);
    ASSERT_EQ(map->targets.size(), 1);
    const QRectF box = placedBox(map->targets[0]);
    // Angle 60 is half of 0 to 120, and the frame runs from -280 to 25, so the target lies at -280
    // + 305 / 2 = -127.5 degrees. Distance 50 of 100 gives half the radius.
    const QPointF expected = radius / 2.0 * direction(-127.5);
    EXPECT_NEAR(box.center().x(), expected.x(), 1e-3);
    EXPECT_NEAR(box.center().y(), expected.y(), 1e-3);
    // Turned by -127.5 degrees, the 25 x 25 square spans 25 * (|cos| + |sin|).
    const double span = 25.0 * (std::abs(std::cos(127.5 * pi / 180.0)) + std::abs(std::sin(127.5 * pi / 180.0)));
    EXPECT_NEAR(box.width(), span, 1e-3);
    EXPECT_NEAR(box.height(), span, 1e-3);

    struct PlaceCase
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> properties;
        float angle;
        float distance;
        bool placed;
        QPointF centre;  // in units of R
    };
    // Each target passes the decoder's limits, so the outcome depends on the scales alone. With
    // the frame from 90 to -90, angle 0 lies at 90 degrees, straight down, and distance 100 on the
    // rim: (0, 1). A range without a usable span falls back to the centre, but an angle scale
    // without one gives no direction, so the target is dropped.
    const PlaceCase cases[] = {
        {"reversed frame, angle min at 90", {{"frame-angle-start", "90"}, {"frame-angle-end", "-90"}}, 0.0f,
         100.0f, true, QPointF(0.0, 1.0)},
        {"range min = max: the centre", {{"range-max", "0"}}, 60.0f, 0.0f, true, QPointF()},
        {"infinite range limit: the centre", {{"range-max", "inf"}}, 60.0f, 50.0f, true, QPointF()},
        {"angle min = max", {{"angle-max", "0"}}, 0.0f, 50.0f, false, QPointF()},
        {"infinite angle limit", {{"angle-min", "-inf"}}, 60.0f, 50.0f, false, QPointF()},
        {"infinite scale", {{"target-scale-factor", "inf"}}, 60.0f, 50.0f, false, QPointF()},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PGuiItem_RadarMap_Widget* other = paintedMap();
        for (const auto& [name, value] : c.properties)
            other->setKavrioProperty(name, value);
        Encoder::Target target;
        target.angle = c.angle;
        target.distance = c.distance;
        target.width = 10;
        target.height = 10;
        other->receiveValue(nullptr, Encoder::packet({target}));
        // Asserted, because the code below reads targets[0] whenever a place is expected.
        ASSERT_EQ(other->targets.size(), c.placed ? 1 : 0);
        if (c.placed) {
            const QPointF centre = placedBox(other->targets[0]).center();
            EXPECT_NEAR(centre.x(), c.centre.x() * other->radius, 1e-3);
            EXPECT_NEAR(centre.y(), c.centre.y() * other->radius, 1e-3);
        }
    }
    EXPECT_TRUE(quiet());
}

// --- Drawing -------------------------------------------------------------------------

// Defaults: 5 spokes labelled 0 to 120, 25 minor ticks, 6 major rings
// labelled 20 to 100 and 21 minor ones; the gap between 25 and 80 degrees.
TEST_F(RadarMap, DefaultsDrawSpokesTicksAndRings)
{
    PGuiItem_RadarMap_Widget* map = paintedMap();
    const QImage image = grabbed(map, "defaults");
    const double radius = map->radius;
    // The ring at the centre is a point and adds no subpath of its own.
    EXPECT_EQ(moves(map->majorGridPath), 5 + 5);
    // Ticks at 0, 5 ... 120 make 120 / 5 + 1 = 25, including those under the spokes. Rings at 5,
    // 10 ... 100 make 20, as the one at 0 has no extent.
    EXPECT_EQ(moves(map->minorGridPath), 25 + 20);

    const QPointF centre = centreOf(map);
    // Reads exactly one pixel. It serves the checks for empty places, where looking at the
    // neighbours could pick up a nearby line.
    auto at = [&](double degrees, double distance) {
        return image.pixelColor((centre + distance * direction(degrees)).toPoint());
    };
    // A one-pixel line may fall between pixels: the bluest of the 3 x 3
    // around the point.
    auto near = [&](double degrees, double distance) {
        const QPoint point = (centre + distance * direction(degrees)).toPoint();
        QColor bluest = image.pixelColor(point);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor colour = image.pixelColor(point + QPoint(dx, dy));
                // Blue minus red is 0 for white and black and 255 for pure axis blue, so a
                // background pixel never wins over a line, even one that is blended.
                if (colour.blue() - colour.red() > bluest.blue() - bluest.red())
                    bluest = colour;
            }
        return bluest;
    };
    // Four major steps share the 305 degrees, so the spokes are 76.25 degrees apart.
    for (double spoke : {-280.0, -203.75, -127.5, -51.25, 25.0}) {
        SCOPED_TRACE(spoke);
        // The minor rings lie 0.05 of the radius apart. At 0.325 the probe is midway between those
        // at 0.30 and 0.35, so the blue found here comes from the spoke and not from a ring.
        EXPECT_TRUE(isBlue(near(spoke, radius * 0.325)));
        EXPECT_TRUE(isWhite(at(spoke + 12.0, radius * 0.325)));
    }
    for (int ring = 1; ring <= 5; ++ring) {
        SCOPED_TRACE(ring);
        // -240 degrees lies between the first two spokes, at -280 and -203.75, so only rings can
        // colour it.
        EXPECT_TRUE(isBlue(near(-240.0, radius * ring / 5.0)));
        // Between two major rings there are four minor steps of 0.25 each. Going back by 0.125
        // lands midway between a major ring and the minor one inside it.
        EXPECT_TRUE(isWhite(at(-240.0, radius * (ring - 0.125) / 5.0)));
    }
    // No spoke or ring crosses the gap; the outline closes it short of the
    // outer rim.
    EXPECT_TRUE(isWhite(at(50.0, radius * 0.5)));
    EXPECT_TRUE(isWhite(at(50.0, radius * 0.8)));
    // Pixel (0, 0) lies outside the outline, which starts at (10, 10), and so shows the plain
    // background. Twenty pixels beyond the radius the gap shows this same background, while at
    // -240 degrees the white frame still reaches that far.
    EXPECT_EQ(at(50.0, radius + 20.0), image.pixelColor(0, 0));
    EXPECT_TRUE(isWhite(at(-240.0, radius + 20.0)));

    // Labels: 0 30 60 90 120 inside the spokes' ends, 20 ... 100 along the
    // first spoke (none at the centre).
    const double inset = QFontMetrics(map->axisFont).horizontalAdvance(QStringLiteral("360"));
    for (double spoke : {-280.0, -203.75, -127.5, -51.25, 25.0}) {
        // The angle labels are drawn inwards from the rim by the width of the widest text, 360. A
        // 6 x 6 box is probed instead of a point, because a point may fall between the strokes of
        // a digit.
        const QPointF label = (radius - inset - 5.0 + 2.0) * direction(spoke);
        EXPECT_TRUE(map->labelPath.intersects(QRectF(label - QPointF(3, 3), QSizeF(6, 6)))) << spoke;
    }
    for (int ring = 1; ring <= 5; ++ring) {
        // -190 is -280 + 90, so each range label sits 4 pixels to the side of its ring's crossing
        // with the first spoke, at right angles to it.
        const QPointF label = radius * ring / 5.0 * direction(-280.0) + 4.0 * direction(-190.0);
        EXPECT_TRUE(map->labelPath.intersects(QRectF(label - QPointF(3, 3), QSizeF(6, 6)))) << ring;
    }
    EXPECT_FALSE(map->labelPath.intersects(QRectF(-3, -3, 6, 6)));
}

TEST_F(RadarMap, TargetShowsRedAtItsPlace)
{
    PGuiItem_RadarMap_Widget* map = paintedMap();
    map->receiveValue(nullptr, targetPacket);
    const QImage image = grabbed(map, "target");
    const QPointF centre = centreOf(map) + map->radius / 2.0 * direction(-127.5);
    const QPointF across = direction(-127.5 + 90.0);
    const QPointF along = direction(-127.5);
    // The square reaches 12.5 pixels from its centre along both of its own axes. Probes at 10 are
    // inside and those at 16 outside, each with room for rounding to whole pixels and for smoothed
    // edges.
    for (double offset : {0.0, 10.0, -10.0}) {
        EXPECT_TRUE(isRed(image.pixelColor((centre + offset * across).toPoint()))) << offset;
        EXPECT_TRUE(isRed(image.pixelColor((centre + offset * along).toPoint()))) << offset;
    }
    for (double offset : {16.0, -16.0}) {
        EXPECT_FALSE(isRed(image.pixelColor((centre + offset * across).toPoint()))) << offset;
        EXPECT_FALSE(isRed(image.pixelColor((centre + offset * along).toPoint()))) << offset;
    }
    EXPECT_TRUE(quiet());
}

// Each form in its 25 x 12.5 box, long side outward, turned about its own
// centre by its orientation before it is placed; forms 3 to 15 draw nothing.
// Points are (outward, across) from the target's centre.
TEST_F(RadarMap, FormsAreDrawnTurnedAndPlaced)
{
    struct FormCase
    {
        const char* name;
        quint32 form;
        quint32 orientation;
        std::vector<QPointF> red;
        std::vector<QPointF> notRed;
    };
    // The half sides are 12.5 and 6.25. The point (10, 5) lies in the rectangle but not in the
    // ellipse, where 0.8 * 0.8 + 0.8 * 0.8 = 1.28 exceeds 1. In the triangle it lies near the
    // base, where the half width is still about 11, while at (10, -5), close to the apex, only
    // about 1 is left.
    const FormCase cases[] = {
        {"ellipse", Types::formEllipse, 0, {{0, 0}, {10, 0}, {-10, 0}, {0, 4}}, {{0, 8}, {10, 5}, {-10, -5}}},
        {"rectangle", Types::formRectangle, 0, {{0, 0}, {10, 5}, {-10, -5}}, {{0, 8}, {15, 0}}},
        // A quarter turn (64 of 255): the long side goes across.
        {"rectangle turned", Types::formRectangle, 64, {{0, 10}, {0, -10}, {5, 10}}, {{10, 0}, {-10, 0}}},
        // Apex towards negative across, base on positive across.
        {"triangle", Types::formTriangle, 0, {{0, 0}, {10, 5}, {-10, 5}, {0, -4}}, {{10, -5}, {-10, -5}, {0, 8}}},
        {"form 7", 7, 0, {}, {{0, 0}, {10, 5}, {0, -4}}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        PGuiItem_RadarMap_Widget* map = paintedMap();
        Encoder::Target target;
        target.angle = 60.0f;
        target.distance = 50.0f;
        target.red = 31;
        target.alpha = 31;
        target.form = c.form;
        target.orientation = c.orientation;
        // Sizes are fractions of 255 times target-scale-factor: 255 gives 25 pixels and 128 gives
        // 128 / 255 * 25, about 12.5.
        target.width = 255;
        target.height = 128;
        map->receiveValue(nullptr, Encoder::packet({target}));
        // An unknown form is not dropped on receipt. The target stays in the list with its place,
        // and only the painting passes it over.
        ASSERT_EQ(map->targets.size(), 1);
        const QImage image = grabbed(map, QStringLiteral("form-%1").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        const QPointF centre = centreOf(map) + map->radius / 2.0 * direction(-127.5);
        auto at = [&](QPointF point) {
            // -37.5 is -127.5 + 90, so the second coordinate runs at right angles to the outward
            // direction and the probe points turn with the target.
            return image.pixelColor((centre + point.x() * direction(-127.5) + point.y() * direction(-37.5)).toPoint());
        };
        for (const QPointF& point : c.red)
            EXPECT_TRUE(isRed(at(point))) << point.x() << ", " << point.y();
        for (const QPointF& point : c.notRed)
            EXPECT_FALSE(isRed(at(point))) << point.x() << ", " << point.y();
    }
    EXPECT_TRUE(quiet());
}

// An alpha-0 target is invisible, unless highlight-contour draws its
// contour saturated and opaque.
TEST_F(RadarMap, HighlightShowsTheContourOfATransparentTarget)
{
    for (bool highlight : {false, true}) {
        SCOPED_TRACE(highlight);
        PGuiItem_RadarMap_Widget* map = paintedMap();
        map->setKavrioProperty("highlight-contour", highlight);
        Encoder::Target target;
        target.angle = 60.0f;
        target.distance = 50.0f;
        // Alpha keeps its default of 0. Red 31 becomes 248, while 16 in green and blue becomes
        // 128, too pale to count as red unless the contour is saturated.
        target.red = 31;
        target.green = 16;  // pale red: the highlight saturates it
        target.blue = 16;
        target.width = 255;
        target.height = 255;
        map->receiveValue(nullptr, Encoder::packet({target}));
        const QImage image = grabbed(map, highlight ? "contour-highlighted" : "contour-plain");
        const QPointF centre = centreOf(map) + map->radius / 2.0 * direction(-127.5);
        const QPointF across = direction(-127.5 + 90.0);
        // The interior must stay transparent in both rounds: the highlight adds a contour, not a
        // filling.
        EXPECT_FALSE(isRed(image.pixelColor((centre + 6.0 * across).toPoint())));
        bool contour = false;
        // The edge lies 12.5 pixels from the centre and the line is thin, so which pixel it covers
        // depends on rounding. Quarter-pixel steps from 11 to 14 cannot jump over it.
        for (double offset = 11.0; offset <= 14.0; offset += 0.25) {
            const QColor colour = image.pixelColor((centre + offset * across).toPoint());
            contour = contour || (colour.red() > 200 && colour.green() < 60 && colour.blue() < 60);
        }
        EXPECT_EQ(contour, highlight);
    }
}

// Angle min >= max paints nothing; equal frame angles draw no ticks, rings
// or labels and show no target.
TEST_F(RadarMap, ScalesThatCannotBeDrawn)
{
    // The first case makes both angle limits 120, the second puts the maximum below the minimum,
    // and the last two bring in values that are not finite.
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"angle-min", "120"},
                                      {"angle-max", "-1"}, {"angle-max", "nan"}, {"frame-angle-end", "inf"}}) {
        SCOPED_TRACE(std::string(name) + " = " + value);
        PGuiItem_RadarMap_Widget* map = paintedMap();
        map->setKavrioProperty(name, value);
        const QImage image = map->grab().toImage();
        // Compares the grab with a picture filled throughout with its own corner pixel, so a
        // single pixel of frame, axis or label makes the two differ.
        QImage empty(image.size(), image.format());
        empty.fill(image.pixel(0, 0));
        EXPECT_EQ(image, empty);
    }
    PGuiItem_RadarMap_Widget* map = paintedMap();
    map->setKavrioProperty("frame-angle-end", "-280");
    map->receiveValue(nullptr, targetPacket);
    EXPECT_TRUE(map->majorGridPath.isEmpty());
    EXPECT_TRUE(map->minorGridPath.isEmpty());
    EXPECT_TRUE(map->labelPath.isEmpty());
    const QImage image = grabbed(map, "equal-frame-angles");
    // Equal frame angles remove the scale but not the frame, unlike the cases above, where nothing
    // at all is painted.
    EXPECT_FALSE(map->framePath.isEmpty());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(isRed(image.pixelColor(x, y))) << x << ", " << y;
    EXPECT_TRUE(quiet());
}

// Spokes, ticks and rings follow the gauges' mark rule: up to one a pixel,
// none of a kind beyond, and a step below the float resolution of the
// running position ends the walk. None of this may hang.
TEST_F(RadarMap, MarksAreBoundedByTheMarkRule)
{
    Watchdog watchdog("radar map mark rule", std::chrono::seconds(120));
    PGuiItem_RadarMap_Widget* map = paintedMap();
    // Length in pixels of the outer arc, radius times 305 degrees in radians. The mark rule
    // compares the number of ticks with this length.
    const double arcLength = map->radius * 305.0 / 180.0 * pi;
    // Asks for 0.95 ticks per pixel, just under the limit, so they are drawn. The bound of 0.9
    // below leaves room for rounding in the running position.
    map->setKavrioProperty("angle-tick-inc-minor", 120.0 / (arcLength * 0.95));
    EXPECT_GT(moves(map->minorGridPath), int(arcLength * 0.9));
    // At 1.05 ticks per pixel the whole set is dropped rather than thinned out. Only the 20 minor
    // rings, which have a limit of their own, remain in the path.
    map->setKavrioProperty("angle-tick-inc-minor", 120.0 / (arcLength * 1.05));
    EXPECT_EQ(moves(map->minorGridPath), 20);  // the rings alone

    // The ticks are still switched off by the previous setting, so pushing the rings over one per
    // pixel of radius empties the path completely. The next step brings back the rings alone,
    // which is why the order of these four settings matters.
    map->setKavrioProperty("range-tick-inc-minor", 100.0 / (map->radius * 1.05));
    EXPECT_EQ(moves(map->minorGridPath), 0);
    map->setKavrioProperty("range-tick-inc-minor", 100.0 / (map->radius * 0.95));
    EXPECT_GT(moves(map->minorGridPath), int(map->radius * 0.9));

    struct BoundCase
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> properties;
    };
    // The tiny steps would need up to 1e32 marks if they were walked. The huge limits are finite,
    // but their difference of 6e38 no longer fits in a float. Infinite and NaN steps must end the
    // walk as well.
    const BoundCase cases[] = {
        {"tiny increments", {{"angle-tick-inc-major", "1e-30"}, {"angle-tick-inc-minor", "1e-7"},
                             {"range-tick-inc-major", "1e-30"}, {"range-tick-inc-minor", "1e-9"}}},
        {"infinite increments", {{"angle-tick-inc-major", "inf"}, {"range-tick-inc-major", "inf"}}},
        {"nan increments", {{"angle-tick-inc-minor", "nan"}, {"range-tick-inc-minor", "nan"}}},
        {"huge limits", {{"angle-min", "-3e38"}, {"angle-max", "3e38"}, {"range-max", "3e38"},
                         {"range-min", "-3e38"}}},
        {"full turns", {{"frame-angle-start", "-360"}, {"frame-angle-end", "360"}}},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        PGuiItem_RadarMap_Widget* other = paintedMap(400);
        for (const auto& [name, value] : c.properties)
            other->setKavrioProperty(name, value);
        // For the major and the minor marks alike, at most one per pixel of a full circumference
        // and one per pixel of radius, with 8 to spare for marks at the ends.
        const double most = 2.0 * (other->radius * 2.0 * pi + other->radius) + 8.0;
        EXPECT_LE(moves(other->minorGridPath) + moves(other->majorGridPath), most);
        // A target and a grab follow, so that placing and painting on these scales must also come
        // to an end, not only the building of the paths.
        other->receiveValue(nullptr, targetPacket);
        grabbed(other, QString::fromLatin1(c.name).replace(' ', '-'));
    }
    // A full turn leaves out the spoke that would lie on the first one.
    PGuiItem_RadarMap_Widget* full = paintedMap();
    full->setKavrioProperty("frame-angle-start", "-360");
    full->setKavrioProperty("frame-angle-end", "360");
    // The default steps of 30 over 0 to 120 would give five spokes. The last coincides with the
    // first and is left out, so four spokes and five rings make 9.
    EXPECT_EQ(moves(full->majorGridPath), 360 / 90 + 5);
}

// --- Bounded fuzz --------------------------------------------------------------------

// Random and mutated packets of 0 to 64 bytes and longer, NaN and infinite
// fields, through a shown item whose scales change now and then: every
// packet warns exactly when its version is not 1, no target has a
// non-finite place, and painting goes on. The seed is fixed; the run is
// bounded.
TEST_F(RadarMap, SeededFuzzThroughTheItem)
{
    Watchdog watchdog("radar map fuzz", std::chrono::seconds(300));
    PGuiItem_RadarMap_Widget* map = newMap();
    bind(map, "text", QString());
    showInWindow({map});
    // The fixed seed makes each run produce the same packets and settings, so the round in which a
    // failure occurs can be reached again.
    QRandomGenerator random(52021);
    // Holds ten values, the number given to bounded(10) where the targets are filled in; the two
    // must change together. Besides NaN and the infinities there are negative zero, the smallest
    // denormal and a value close to the largest float.
    const float specials[] = {notANumber, inf, -inf, 0.0f, -0.0f, 1e-45f, 3.4e38f, 60.0f, 120.0f, 100.0f};
    // The same map is kept throughout, so settings add up from one change to the next. The later
    // pairs return range-max, angle-max, the frame end and the scale factor to their defaults. The
    // length of ten is repeated in the bounded(10) that picks a pair.
    const char* const settings[][2] = {{"range-min", "100"}, {"range-max", "inf"}, {"angle-max", "0"},
                                       {"frame-angle-end", "-280"}, {"angle-tick-inc-minor", "1e-20"},
                                       {"range-max", "100"}, {"angle-max", "120"}, {"frame-angle-end", "25"},
                                       {"target-scale-factor", "nan"}, {"target-scale-factor", "25"}};
    int warnings = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray packet;
        if (random.bounded(2) == 0) {
            packet.resize(int(random.bounded(65)));
            for (char& byte : packet)
                byte = char(random.bounded(256));
            // A random first byte is 1 only once in 256 packets. Setting version and type in two
            // thirds of the longer ones lets the random bytes reach the record decoding, while the
            // rest test the refusal.
            if (packet.size() > 1 && random.bounded(3) > 0) {
                packet[0] = 1;
                packet[1] = 0;
            }
        } else {
            QList<Encoder::Target> targets;
            for (int k = int(random.bounded(6)); k > 0; --k) {
                Encoder::Target target;
                target.angle = specials[random.bounded(10)];
                // Half of the distances are ordinary ones between 0 and 100, so that some targets
                // pass the limits and reach the placement.
                target.distance = random.bounded(2) ? specials[random.bounded(10)] : float(random.bounded(100.0));
                target.orientation = random.bounded(256);
                target.alpha = random.bounded(32);
                target.red = random.bounded(32);
                target.form = random.bounded(16);
                target.width = quint8(random.bounded(256));
                target.height = quint8(random.bounded(256));
                targets.append(target);
            }
            packet = Encoder::packet(targets);
            // The declared count now disagrees with the records in most packets. The cut at a
            // random length comes last, since an empty packet has no byte 2 to overwrite.
            packet[2] = char(random.bounded(256));
            packet.truncate(int(random.bounded(packet.size() + 1)));
        }
        // Fires in round 0 and then every 97 rounds, 42 times in all, so many packets meet each
        // state of the scales.
        if (round % 97 == 0) {
            const auto& setting = settings[random.bounded(10)];
            map->setKavrioProperty(setting[0], setting[1]);
        }
        // Cleared after the property change and before the write, so the messages checked below
        // come from this packet alone.
        messages.clear();
        writeBytes("text", packet);
        // Mirrors the decoder: an empty packet counts as version 0, and the cast keeps bytes from
        // 128 up from turning negative where char is signed.
        const quint8 version = packet.isEmpty() ? 0 : quint8(packet[0]);
        if (version != 1) {
            ++warnings;
            ASSERT_EQ(messages.texts(QtWarningMsg),
                      QStringList(QStringLiteral("\"PGuiItem_RadarMap_Widget: versionsupported '%1' \"").arg(version)));
        } else {
            ASSERT_TRUE(messages.messages.isEmpty()) << messages.texts().join('\n').toStdString();
        }
        for (const PGuiItem_RadarMap_Widget::Target& target : qAsConst(map->targets)) {
            // The mapped box combines place, turn and size, so one value in them that is not
            // finite shows in its position or extent.
            const QRectF box = placedBox(target);
            ASSERT_TRUE(std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width())
                        && std::isfinite(box.height()));
        }
        // Paints are delivered only here, once in 50 rounds, so the run stays short and the map is
        // still drawn under changing scales and targets.
        if (round % 50 == 0)
            QApplication::processEvents();
    }
    // Makes sure the run really exercised the refusal. About a third of the 2000 or so raw packets
    // keep a random version byte, so several hundred warnings are normal and 100 is a low floor.
    EXPECT_GT(warnings, 100);
    QApplication::processEvents();
}
