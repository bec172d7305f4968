// The clock gauge item: its properties and the Qt properties style sheets
// set, the values it takes from real signals, its drawing probed pixel by
// pixel, and inputs that must neither hang the drawing nor make Qt complain.
#include "InstrumentsFixture.h"
#include "KeptGrab.h"

#include "DataItem.h"
#include "LogCapture.h"
#include "PaintCounter.h"
#include "PGuiItem_ClockGauge_Widget.h"
#include "PlotCanvas.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"
#include "Watchdog.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr double pi = 3.14159265358979323846;

QPointF direction(double degrees)
{
    return {std::cos(degrees * pi / 180.0), std::sin(degrees * pi / 180.0)};
}

class ClockGauge : public InstrumentsFixture
{
protected:
    PGuiItem_ClockGauge_Widget* newDial()
    {
        return dynamic_cast<PGuiItem_ClockGauge_Widget*>(create(QStringLiteral("clockGauge")));
    }

    // A dial painted in known colours and the pinned font, so that grabs
    // probe the same everywhere: white face, black needle, red arc.
    PGuiItem_ClockGauge_Widget* paintedDial()
    {
        PGuiItem_ClockGauge_Widget* dial = newDial();
        dial->setFont(PlotCanvas::pinnedFont());
        dial->axisFont = PlotCanvas::pinnedFont();
        dial->setFrameFillColor(QBrush(Qt::white));
        dial->setNiddleColor(QColor(Qt::black));
        dial->setNiddleFillColor(QBrush(Qt::black));
        dial->setArcColor(QColor(Qt::red));
        dial->setArcFillColor(QBrush(Qt::red));
        dial->resize(200, 200);
        dial->resizeEvent(nullptr);
        return dial;
    }

    // Grabs the dial; the picture is kept in KAVRIO_GRAB_DIR when it is set.
    static QImage grabbed(PGuiItem_ClockGauge_Widget* dial, const QString& name)
    {
        const QImage image = dial->grab().toImage();
        keepGrab(image, QStringLiteral("clockGauge-%1.png").arg(name));
        return image;
    }

    // Where the scale's centre lies in the widget: the outline's top-left
    // control point goes to (10, 10).
    static QPointF centreOf(const PGuiItem_ClockGauge_Widget* dial)
    {
        const QRectF outline = dial->framePath.controlPointRect();
        return {10.0 - outline.x(), 10.0 - outline.y()};
    }

    static bool isRed(const QColor& colour) { return colour.red() > 200 && colour.green() < 80 && colour.blue() < 80; }
    static bool isBlack(const QColor& colour) { return colour.lightness() < 60; }

    bool quiet() const { return messages.messages.isEmpty() && log.lines.isEmpty(); }

    LogCapture log;
};

struct PropertyCase
{
    const char* name;
    QVariant value;
    float readBack;
};

} // namespace

// --- Properties ---------------------------------------------------------------------

TEST_F(ClockGauge, DefaultsAndIdentity)
{
    PGuiItem_ClockGauge_Widget* dial = newDial();
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->getDisplayName(), "Clock Gauge");
    EXPECT_EQ(dial->minimumSize(), QSize(200, 200));
    EXPECT_EQ(dial->getValue(), "0");
    const std::pair<const char*, float> defaults[] = {{"min", 0.0f},          {"max", 25.0f},
                                                      {"angle-start", -280.0f}, {"angle-end", 25.0f},
                                                      {"tick-inc-major", 1.0f}, {"tick-inc-minor", 0.5f},
                                                      {"tick-inc-label", 5.0f}};
    for (const auto& [name, value] : defaults) {
        const QVariant read = dial->getKavrioProperty(name);
        EXPECT_EQ(read.userType(), int(QMetaType::Float)) << name;
        EXPECT_EQ(read.toFloat(), value) << name;
        EXPECT_TRUE(dial->isKavrioPropertyEnabled(name)) << name;
    }
    for (const char* name : {"format", "format-string", "format-precision", "format-format"})
        EXPECT_TRUE(dial->isKavrioPropertyEnabled(name)) << name;
    // Without a style sheet: black outlines, no fills.
    EXPECT_EQ(dial->getNiddleColor(), QVariant(QColor(Qt::black)));
    EXPECT_EQ(dial->getFrameFillColor().value<QBrush>().style(), Qt::NoBrush);
    EXPECT_TRUE(quiet());
}

TEST_F(ClockGauge, PropertiesAreStoredAsGivenAndReadBackAsFloats)
{
    const float inf = std::numeric_limits<float>::infinity();
    const QList<PropertyCase> cases{
        {"min", "30", 30.0f},           {"angle-start", 400, 400.0f}, {"angle-end", "-400", -400.0f},
        {"tick-inc-major", "0", 0.0f},  {"tick-inc-minor", "-1", -1.0f}, {"tick-inc-label", "1e-30", 1e-30f},
        {"max", "1e39", inf},           {"min", "-inf", -inf},         {"max", "abc", 0.0f},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value.toString().toStdString());
        PGuiItem_ClockGauge_Widget* dial = newDial();
        const QVariant read = dial->setKavrioProperty(c.name, c.value);
        EXPECT_EQ(read.userType(), int(QMetaType::Float));
        EXPECT_EQ(read.toFloat(), c.readBack);
        EXPECT_EQ(dial->getKavrioProperty(c.name).toFloat(), c.readBack);
    }
    PGuiItem_ClockGauge_Widget* dial = newDial();
    EXPECT_TRUE(std::isnan(dial->setKavrioProperty("min", "nan").toFloat()));
    EXPECT_TRUE(quiet());
}

// A set to the value held returns at once: no rebuild, no repaint.
TEST_F(ClockGauge, SameValueNeitherRebuildsNorRepaints)
{
    PGuiItem_ClockGauge_Widget* dial = newDial();
    showInWindow({dial});
    ASSERT_TRUE(waitFor([&] { return !dial->labelPath.isEmpty(); }));
    // Paints and refreshes asked for so far are done (a refresh comes one
    // frame after its request).
    ASSERT_TRUE(runTimerTurns(20, 3));
    PaintCounter counter;
    dial->installEventFilter(&counter);
    dial->labelPath = QPainterPath();

    EXPECT_EQ(dial->setKavrioProperty("angle-end", "25"), QVariant("25"));
    ASSERT_TRUE(runTimerTurns(20, 3));
    EXPECT_TRUE(dial->labelPath.isEmpty());
    EXPECT_EQ(counter.paints, 0);

    EXPECT_EQ(dial->setKavrioProperty("angle-end", "30").toFloat(), 30.0f);
    EXPECT_FALSE(dial->labelPath.isEmpty());
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
}

// --- Style sheets ------------------------------------------------------------------

TEST_F(ClockGauge, StyleSheetSetsColoursAndFonts)
{
    PGuiItem_ClockGauge_Widget* dial = newDial();
    dial->setStyleSheet(QStringLiteral("PGuiItem_ClockGauge_Widget {"
                                       " qproperty-axis_text_color: rgb(1, 2, 3);"
                                       " qproperty-frame_color: #D7D7D7;"
                                       " qproperty-frame_fill_color: white;"
                                       " qproperty-axis_color: red;"
                                       " qproperty-niddle_color: rgba(255, 0, 0, 160);"
                                       " qproperty-niddle_fill_color: rgba(0, 0, 255, 100);"
                                       " qproperty-arc_color: green;"
                                       " qproperty-arc_fill_color: rgba(0, 128, 0, 60);"
                                       " qproperty-axis_font_family: \"DejaVu Sans\";"
                                       " qproperty-axis_font_size: 12px; }"));
    dial->ensurePolished();
    EXPECT_EQ(dial->getAxisTextColor(), QVariant(QColor(1, 2, 3)));
    EXPECT_EQ(dial->framePen.color(), QColor("#D7D7D7"));
    EXPECT_EQ(dial->frameBrush, QBrush(Qt::white));
    EXPECT_EQ(dial->axisPen.color(), QColor(Qt::red));
    EXPECT_EQ(dial->needlePen.color(), QColor(255, 0, 0, 160));
    EXPECT_EQ(dial->needleBrush.color(), QColor(0, 0, 255, 100));
    EXPECT_EQ(dial->arcPen.color(), QColor("green"));
    EXPECT_EQ(dial->arcBrush.color(), QColor(0, 128, 0, 60));
    EXPECT_EQ(dial->getAxisFontFamily(), QVariant("DejaVu Sans"));
    EXPECT_EQ(dial->getAxisFontSize(), QVariant(12));
    EXPECT_TRUE(quiet());
}

// Sizes and colours a style sheet gives: "px" and "pt" set the size; a bare
// number, a size of 0 or below and a value that is no colour change nothing
// and make no complaint.
TEST_F(ClockGauge, StyleSheetValuesThatDoNotFitChangeNothing)
{
    struct SizeCase
    {
        const char* size;
        int pixelSize;
        int pointSize;
    };
    const SizeCase sizes[] = {{"12px", 12, -1}, {"10pt", -1, 10}, {"12", 7, -1}, {"0px", 7, -1}, {"-3pt", 7, -1},
                              {"abcpx", 7, -1}};
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.size);
        PGuiItem_ClockGauge_Widget* dial = newDial();
        dial->axisFont.setPixelSize(7);
        dial->setStyleSheet(QStringLiteral("PGuiItem_ClockGauge_Widget { qproperty-axis_font_size: %1; }")
                                .arg(QString::fromLatin1(c.size)));
        dial->ensurePolished();
        EXPECT_EQ(dial->getAxisFontSize(), QVariant(c.pixelSize));
        EXPECT_EQ(dial->axisFont.pointSize(), c.pointSize);
    }

    for (const char* property : {"niddle_color", "arc_color", "niddle_fill_color", "frame_fill_color"}) {
        SCOPED_TRACE(property);
        PGuiItem_ClockGauge_Widget* dial = newDial();
        dial->setNiddleColor(QColor(Qt::blue));
        dial->setArcColor(QColor(Qt::blue));
        dial->setNiddleFillColor(QBrush(Qt::blue));
        dial->setFrameFillColor(QBrush(Qt::blue));
        dial->setStyleSheet(QStringLiteral("PGuiItem_ClockGauge_Widget { qproperty-%1: nocolour; }")
                                .arg(QString::fromLatin1(property)));
        dial->ensurePolished();
        const QVariant read = dial->property(property);
        if (read.userType() == QMetaType::QBrush)
            EXPECT_EQ(read.value<QBrush>(), QBrush(Qt::blue));
        else
            EXPECT_EQ(read.value<QColor>(), QColor(Qt::blue));
    }
    // Written directly: text that names no colour, an empty brush.
    PGuiItem_ClockGauge_Widget* dial = newDial();
    dial->setArcColor(QColor(Qt::blue));
    dial->setArcColor(QStringLiteral("nocolour"));
    dial->setArcFillColor(QBrush(Qt::blue));
    dial->setArcFillColor(QBrush());
    EXPECT_EQ(dial->arcPen.color(), QColor(Qt::blue));
    EXPECT_EQ(dial->arcBrush, QBrush(Qt::blue));
    EXPECT_TRUE(quiet()) << messages.texts().join('\n').toStdString();
}

// --- Values from signals ------------------------------------------------------------

TEST_F(ClockGauge, TakesNumericSignalsAndRefusesTheOthers)
{
    PGuiItem_ClockGauge_Widget* dial = newDial();
    bind(dial, "u64", QString());
    ASSERT_EQ(dial->inPort()->getSignal(), signal("u64"));
    write("u64", "18446744073709551615");
    EXPECT_EQ(dial->getValue(), "1.84467e+19");
    bind(dial, "s64", QString());
    write("s64", "-3");
    EXPECT_EQ(dial->getValue(), "-3");
    EXPECT_TRUE(dial->connectInput(signal("flag")));
    EXPECT_TRUE(dial->connectInput(signal("grp.dev.reg.field")));

    for (const char* path : {"text", "grp.dev.reg", "grp", "grp.dev"}) {
        ASSERT_NE(signal(path), nullptr);
        SCOPED_TRACE(path);
        messages.clear();
        EXPECT_FALSE(dial->connectInput(signal(path)));
        EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("'%1' data not support the signal with type '%2'")
                                                         .arg(dial->name())
                                                         .arg(signal(path)->typeId)));
    }

    // Bytes leave the value as it was.
    dial->receiveValue(nullptr, 2.5f, true);
    static_cast<Signal_PortOwner*>(dial)->receiveValue(nullptr, QByteArray("12"));
    EXPECT_EQ(dial->getValue(), "2.5");
}

// Any number of writes between two turns of the event loop give one repaint,
// which shows the last value.
TEST_F(ClockGauge, ManyWritesGiveOneRepaint)
{
    PGuiItem_ClockGauge_Widget* dial = newDial();
    bind(dial, "f", QString());
    showInWindow({dial});
    // The first paints of the shown window are done.
    ASSERT_TRUE(runTimerTurns(20, 5));
    EXPECT_EQ(paintsAfterWrites(dial, "f", 100000), 1);
    EXPECT_EQ(dial->getValue(), "100000");
}

// --- Drawing ------------------------------------------------------------------------

// 0 to 90 degrees at max: the needle lies along 6 o'clock and the arc fills
// the ring between radius + 2 and radius + 23 over the whole quarter. A value
// that is no number shows neither.
TEST_F(ClockGauge, QuarterDialAtMaxPointsToSixOClock)
{
    PGuiItem_ClockGauge_Widget* dial = paintedDial();
    dial->setKavrioProperty("angle-start", 0);
    dial->setKavrioProperty("angle-end", 90);
    dial->receiveValue(nullptr, 25.0f, true);
    const QImage image = grabbed(dial, "quarter-at-max");
    const QPointF centre = centreOf(dial);
    const double radius = dial->radius;
    auto at = [&](double degrees, double distance) {
        return image.pixelColor((centre + distance * direction(degrees)).toPoint());
    };
    for (double distance : {radius * 0.3, radius * 0.6, radius * 0.9})
        EXPECT_TRUE(isBlack(at(90.0, distance))) << distance;
    EXPECT_FALSE(isBlack(at(0.0, radius * 0.6)));
    EXPECT_FALSE(isBlack(at(45.0, radius * 0.6)));
    for (double degrees : {10.0, 45.0, 80.0}) {
        EXPECT_TRUE(isRed(at(degrees, radius + 4))) << degrees;
        EXPECT_TRUE(isRed(at(degrees, radius + 12))) << degrees;
        EXPECT_TRUE(isRed(at(degrees, radius + 21))) << degrees;
        EXPECT_FALSE(isRed(at(degrees, radius - 2))) << degrees;
        EXPECT_FALSE(isRed(at(degrees, radius + 26))) << degrees;
    }

    dial->receiveValue(nullptr, std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_EQ(dial->getValue(), "nan");
    const QImage blank = grabbed(dial, "quarter-nan");
    auto blankAt = [&](double degrees, double distance) {
        return blank.pixelColor((centre + distance * direction(degrees)).toPoint());
    };
    EXPECT_FALSE(isBlack(blankAt(90.0, radius * 0.6)));
    EXPECT_FALSE(isRed(blankAt(45.0, radius + 12)));
    EXPECT_TRUE(quiet());
}

// Defaults: labels 0 to 25 every 61 degrees from direction -280, none
// between them.
TEST_F(ClockGauge, DefaultLabelsLie61DegreesApart)
{
    PGuiItem_ClockGauge_Widget* dial = paintedDial();
    grabbed(dial, "defaults");
    // The outline fills 200 x 200 up to a 10-pixel margin.
    EXPECT_NEAR(dial->radius, 75.0 / 1.1, 0.05);
    const double inset = QFontMetrics(dial->axisFont).horizontalAdvance(QStringLiteral("360"));
    const double place = dial->radius - inset - 5.0;
    for (int k = 0; k < 6; ++k) {
        const QPointF at = place * direction(-280.0 + 61.0 * k);
        EXPECT_TRUE(dial->labelPath.intersects(QRectF(at - QPointF(3, 3), QSizeF(6, 6)))) << k;
        if (k < 5) {
            const QPointF between = place * direction(-280.0 + 61.0 * k + 30.5);
            EXPECT_FALSE(dial->labelPath.intersects(QRectF(between - QPointF(3, 3), QSizeF(6, 6)))) << k;
        }
    }
    // 25 major marks and 51 minor ones (half a step past the end).
    EXPECT_EQ(dial->majorTickPath.elementCount(), 2 * 26);
    EXPECT_EQ(dial->minorTickPath.elementCount(), 2 * 51);
}

// A full circle leaves out the last major mark and label, which would lie
// on the first; the minor marks are drawn at both ends.
TEST_F(ClockGauge, FullCircleSkipsTheClosingMarkAndLabel)
{
    PGuiItem_ClockGauge_Widget* dial = paintedDial();
    dial->setKavrioProperty("max", 10);
    dial->setKavrioProperty("angle-start", -180);
    dial->setKavrioProperty("angle-end", 180);
    grabbed(dial, "full-circle");
    EXPECT_EQ(dial->majorTickPath.elementCount(), 2 * 10);
    EXPECT_EQ(dial->minorTickPath.elementCount(), 2 * 21);
    // "0" at 9 o'clock, "5" at 3 o'clock, and no "10" over the "0".
    const QFontMetrics metrics(dial->axisFont);
    const double place = dial->radius - metrics.horizontalAdvance(QStringLiteral("360")) - 5.0;
    const double zeroWidth = metrics.boundingRect(QStringLiteral("0")).width();
    EXPECT_NEAR(dial->labelPath.boundingRect().left(), -place - zeroWidth / 2.0, 1.5);
    EXPECT_TRUE(dial->labelPath.intersects(QRectF(QPointF(place - 3, -3), QSizeF(6, 6))));
}

// A range min >= max or one that is not finite paints nothing at all.
TEST_F(ClockGauge, RangeThatCannotBeDrawnPaintsNothing)
{
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"min", "30"}, {"min", "25"}, {"max", "nan"},
                                      {"max", "1e39"}, {"min", "-inf"}}) {
        SCOPED_TRACE(std::string(name) + " = " + value);
        PGuiItem_ClockGauge_Widget* dial = paintedDial();
        dial->setKavrioProperty(name, value);
        const QImage image = dial->grab().toImage();
        QImage empty(image.size(), image.format());
        empty.fill(image.pixel(0, 0));
        EXPECT_EQ(image, empty);
        EXPECT_TRUE(dial->majorTickPath.isEmpty());
        EXPECT_TRUE(dial->labelPath.isEmpty());
    }
    EXPECT_TRUE(quiet());
}

// Marks of one kind are built up to one per pixel of arc length, and left out
// beyond: a dial with millions of marks would hang the panel.
TEST_F(ClockGauge, MarksAreCappedAtOnePerPixelOfArc)
{
    PGuiItem_ClockGauge_Widget* dial = paintedDial();
    const double arcLength = dial->radius * 305.0 / 180.0 * pi;
    const double under = 25.0 / (arcLength * 0.95);
    const double over = 25.0 / (arcLength * 1.05);
    dial->setKavrioProperty("tick-inc-minor", under);
    EXPECT_GT(dial->minorTickPath.elementCount(), 2 * int(arcLength * 0.9));
    dial->setKavrioProperty("tick-inc-minor", over);
    EXPECT_TRUE(dial->minorTickPath.isEmpty());
    // The other kinds stay.
    EXPECT_EQ(dial->majorTickPath.elementCount(), 2 * 26);
    EXPECT_FALSE(dial->labelPath.isEmpty());

    // Labels closer than a line of text would lie on top of each other:
    // one per text height of arc at the most.
    const double lines = arcLength / QFontMetrics(dial->axisFont).height();
    dial->setKavrioProperty("tick-inc-label", 25.0 / (lines * 0.95));
    EXPECT_FALSE(dial->labelPath.isEmpty());
    dial->setKavrioProperty("tick-inc-label", 25.0 / (lines * 1.05));
    EXPECT_TRUE(dial->labelPath.isEmpty());
    EXPECT_EQ(dial->majorTickPath.elementCount(), 2 * 26);
}

// Bad values from files, scripts and signals: every rebuild and paint ends,
// the marks stay within the cap, nothing is logged and Qt does not complain.
TEST_F(ClockGauge, BadInputEndsQuietly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QList<std::pair<const char*, QVariant>> settings{
        {"min", "nan"},          {"max", "nan"},           {"max", "1e39"},          {"min", "-inf"},
        {"min", "25"},           {"min", "26"},            {"min", "-3e38"},         {"tick-inc-major", 0},
        {"tick-inc-minor", -1},  {"tick-inc-label", -1},   {"tick-inc-major", 1e-30}, {"tick-inc-minor", 1e-30},
        {"tick-inc-label", 1e-30}, {"tick-inc-major", "inf"}, {"tick-inc-minor", "inf"}, {"tick-inc-label", "inf"},
        {"tick-inc-label", "nan"}, {"angle-start", 400},   {"angle-start", -400},    {"angle-end", 400},
        {"angle-end", "nan"},    {"angle-start", "nan"},   {"angle-start", 1e30},    {"angle-end", "-1e30"},
        {"angle-start", 25},     {"format-precision", 2000}};
    const QList<std::pair<QSize, float>> shows{{QSize(200, 200), float(nan)},  {QSize(4000, 4000), float(inf)},
                                               {QSize(200, 4000), float(-inf)}, {QSize(4000, 200), 1.8446744e19f},
                                               {QSize(201, 203), 12.5f}};
    for (const auto& [name, value] : settings) {
        for (const auto& [size, shown] : shows) {
            const std::string what = std::string(name) + " = " + value.toString().toStdString() + " at "
                                     + std::to_string(size.width()) + "x" + std::to_string(size.height());
            SCOPED_TRACE(what);
            Watchdog watchdog(what);
            PGuiItem_ClockGauge_Widget* dial = newDial();
            dial->resize(size);
            dial->setKavrioProperty(name, value);
            dial->receiveValue(nullptr, shown, true);
            EXPECT_FALSE(dial->grab().isNull());
            const double cap = 2.0 * (dial->radius * 2.0 * pi + 2.0);
            EXPECT_LE(dial->minorTickPath.elementCount(), cap);
            EXPECT_LE(dial->majorTickPath.elementCount(), cap);
            items.removeOne(dial);
            dial->getPlugin()->deleteWidget(dial);
        }
    }
    EXPECT_TRUE(quiet()) << messages.texts().join('\n').toStdString();
}
