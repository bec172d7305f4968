// The bar gauge item: its properties and colour accessors, values from real
// signals, the picture probed by pixels (with a pinned font), the bounded
// mark loops, and bad input from files and signals under a watchdog.
#include "InstrumentsFixture.h"

#include "AbstractTreeItem_PropertyEditor.h"
#include "DataItem.h"
#include "KavrioProperty.h"
#include "LogCapture.h"
#include "PaintCounter.h"
#include "PGuiItem_BarGauge_Widget.h"
#include "PlotCanvas.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"
#include "Signal_PortOut.h"
#include "TreeItemWidgetItem.h"
#include "Watchdog.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

struct MarkCount
{
    int minor = 0;
    int major = 0;
};

class BarGauge : public InstrumentsFixture
{
protected:
    PGuiItem_BarGauge_Widget* newBar()
    {
        auto* bar = dynamic_cast<PGuiItem_BarGauge_Widget*>(create(QStringLiteral("barGauge")));
        if (bar)
            bar->setFont(PlotCanvas::pinnedFont());
        return bar;
    }

    // Marks in the frame path: a move to the bar's right side and a line
    // 5 (minor) or 10 (major) pixels right of it.
    static MarkCount marks(const PGuiItem_BarGauge_Widget* bar)
    {
        MarkCount count;
        const QPainterPath& path = bar->getFramePath();
        for (int i = 0; i + 1 < path.elementCount(); ++i) {
            const QPainterPath::Element from = path.elementAt(i);
            const QPainterPath::Element to = path.elementAt(i + 1);
            if (!from.isMoveTo() || from.x != 30.0 || !to.isLineTo() || to.y != from.y)
                continue;
            count.minor += to.x == 35.0 ? 1 : 0;
            count.major += to.x == 40.0 ? 1 : 0;
        }
        return count;
    }

    static bool isBarGreen(QRgb pixel) { return qGreen(pixel) > 100 && qRed(pixel) < 40 && qBlue(pixel) < 40; }

    // Rows of the column that show the bar's green.
    static QList<int> greenRows(const QImage& image, int x)
    {
        QList<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            if (isBarGreen(image.pixel(x, y)))
                rows.append(y);
        }
        return rows;
    }

    // Rows from first to last, one each.
    static QList<int> span(int first, int last)
    {
        QList<int> rows;
        for (int y = first; y <= last; ++y)
            rows.append(y);
        return rows;
    }

    // The picture as the screen would show it, kept under /tmp for a look.
    static QImage grabbed(QWidget* widget, const QString& name)
    {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QDir::temp().filePath(QStringLiteral("kavrio-bar-gauge"));
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        return image;
    }

    LogCapture log;
};

// The thirteen own properties, in order, with their input, default and help;
// a new gauge reads them back from its fields, pens and brushes.
TEST_F(BarGauge, PropertiesDefaultsAndSize)
{
    PGuiItem_BarGauge_Widget* bar = newBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getDisplayName(), "Bar Bauge");
    EXPECT_EQ(bar->size(), QSize(200, 250));
    EXPECT_EQ(bar->getValue(), "0");

    const QString alphaDoc = QStringLiteral(" trensparency. value between 0 (Fully transparent) and 255 (Not "
                                            "transparent)");
    struct Row
    {
        const char* name;
        KavrioProperty::InputType input;
        const char* defaultText;
        QVariant readBack;
        QString doc;
    };
    const auto line = KavrioProperty::InputType_lineEdit;
    const auto combo = KavrioProperty::InputType_comboBox;
    const QList<Row> rows{
        {"min", line, "0", 0.0, "Gauge axis minimal value. Must be smaller than max"},
        {"max", line, "25", 25.0, "Gauge axis maximal value. Must be bigger than min"},
        {"tick-inc-major", line, "2", 2.0, "Gauge axis tick mark major increment"},
        {"tick-inc-minor", line, "1", 1.0, "Gauge axis tick mark minor increment"},
        {"tick-inc-label", line, "2", 2.0, "Gauge axis label increment"},
        {"niddle-color", combo, "red", "red", "Gauge niddle border color"},
        {"niddle-fill-color", combo, "red", "red", "Gauge niddle fill color"},
        {"niddle-alpha", line, "100", 100, "Gauge niddle" + alphaDoc},
        {"frame-color", combo, "dark gray", "dark gray", "Gauge border and axis color"},
        {"frame-fill-color", combo, "black", "black", "Gauge fill color"},
        {"frame-alpha", line, "200", 200, "Gauge border, fill and axis" + alphaDoc},
        {"text-color", combo, "dark gray", "dark gray", "Gauge text color"},
        {"text-alpha", line, "255", 255, "Gauge text" + alphaDoc},
    };
    const QList<KavrioProperty*>& properties = bar->getKavrioProperties();
    ASSERT_GE(properties.size(), rows.size());
    const int first = properties.size() - rows.size();
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const KavrioProperty* property = properties[first + i];
        EXPECT_EQ(property->getName(), rows[i].name);
        EXPECT_EQ(property->getInputType(), rows[i].input);
        EXPECT_EQ(property->getDefaultValue().toString(), rows[i].defaultText);
        EXPECT_EQ(property->getDocText(), rows[i].doc);
        EXPECT_EQ(property->getOptions().isEmpty(), rows[i].input != combo);
        EXPECT_EQ(bar->getKavrioProperty(rows[i].name), rows[i].readBack);
    }
    EXPECT_EQ(bar->kavrioProperty("style-sheet")->getDocText(),
              "Widget class: PGuiItem_BarGauge_Widget<br/>See the <a href=':/help/stylesheet.html'>style "
              "sheet</a> page for more information on style sheet.");
}

// The same value again neither repaints nor tells the property editor; a new
// one does both. Colour changes keep the other half of the group.
TEST_F(BarGauge, SetsReadBackAndOnlyChangesNotify)
{
    PGuiItem_BarGauge_Widget* bar = newBar();
    showInWindow({bar});
    PaintCounter counter;
    bar->installEventFilter(&counter);
    AbstractTreeItem_PropertyEditor* editor = bar->getPropertyEditor();
    std::unique_ptr<QWidget> form(editor->createWidget());
    QLineEdit* maxEdit = nullptr;
    for (TreeItemWidgetItem* row : editor->getRows()) {
        if (row->getProperty()->getName() == "max")
            maxEdit = qobject_cast<QLineEdit*>(row->getEditor());
    }
    ASSERT_NE(maxEdit, nullptr);
    // Paints asked for so far are done: a refresh (one frame) has its turns.
    ASSERT_TRUE(runTimerTurns(20, 3));
    counter.paints = 0;
    messages.clear();
    maxEdit->setText("typed");

    EXPECT_EQ(bar->setKavrioProperty("max", 25.0), 25.0);
    ASSERT_TRUE(runTimerTurns(20, 3));
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(maxEdit->text(), "typed");

    EXPECT_EQ(bar->setKavrioProperty("max", "40"), 40.0);
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
    EXPECT_NE(maxEdit->text(), "typed");

    // Accepted though it is over max: nothing shows (see the grabs).
    EXPECT_EQ(bar->setKavrioProperty("min", "50"), 50.0);
    EXPECT_EQ(bar->getKavrioProperty("min"), 50.0);

    EXPECT_EQ(bar->setKavrioProperty("niddle-alpha", "50"), 50);
    EXPECT_EQ(bar->getKavrioProperty("niddle-color"), "red");
    EXPECT_EQ(bar->getKavrioProperty("niddle-fill-color"), "red");
    EXPECT_EQ(bar->getNeedlePen().color().alpha(), 50);
    EXPECT_EQ(bar->setKavrioProperty("niddle-fill-color", "blue"), "blue");
    EXPECT_EQ(bar->getKavrioProperty("niddle-color"), "red");
    EXPECT_EQ(bar->getKavrioProperty("niddle-alpha"), 50);

    EXPECT_EQ(bar->setKavrioProperty("text-color", "no such colour"), "black");
    EXPECT_EQ(bar->getTextPen().color(), QColor(0, 0, 0, 255));
    EXPECT_EQ(bar->setKavrioProperty("text-alpha", 256), 0);
    EXPECT_EQ(bar->setKavrioProperty("frame-alpha", "abc"), 0);
    EXPECT_EQ(bar->getKavrioProperty("frame-color"), "dark gray");

    // An alpha keeps 8 bits, and says so where that is not the number given.
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList({"Bar Bauge keeps text-alpha '256' as 0", "Bar Bauge keeps frame-alpha 'abc' as 0"}));
    messages.clear();

    // Other names go to the base.
    bar->setKavrioProperty("title", "Pressure");
    EXPECT_EQ(bar->getKavrioProperty("title"), "Pressure");
    editor->close();
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(log.lines.isEmpty()) << log.texts().join('\n').toStdString();
}

TEST_F(BarGauge, ColourAccessors)
{
    PGuiItem_BarGauge_Widget* bar = newBar();
    QString color;
    QString fill;
    unsigned char alpha = 0;

    bar->setTextColor(QString(), 77);
    EXPECT_EQ(bar->getTextPen().style(), Qt::NoPen);
    bar->getTextColor(color, alpha);
    EXPECT_EQ(color, "black");
    EXPECT_EQ(alpha, 255);

    // No fill: the empty brush's colour is opaque black, and its alpha is
    // the one reported.
    bar->setFrameColor("gray", QString(), 100);
    EXPECT_EQ(bar->getFrameBrush().style(), Qt::NoBrush);
    EXPECT_EQ(bar->getFramePen().color(), QColor(128, 128, 128, 100));
    bar->getFrameColor(color, fill, alpha);
    EXPECT_EQ(color, "gray");
    EXPECT_EQ(fill, "black");
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(bar->getKavrioProperty("frame-alpha"), 255);

    bar->setFrameColor("red", "blue", 128);
    bar->getFrameColor(color, fill, alpha);
    EXPECT_EQ(color, "red");
    EXPECT_EQ(fill, "blue");
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(bar->getFrameBrush().style(), Qt::SolidPattern);

    bar->setNiddleColor("green", "no such colour", 9);
    EXPECT_EQ(bar->getNeedleBrush().color(), QColor(0, 0, 0, 9));
    EXPECT_EQ(bar->getKavrioProperty("niddle-color"), "green");
    EXPECT_EQ(bar->getKavrioProperty("niddle-fill-color"), "black");
}

// Values through bound signals of each type: numbers land as floats, the
// other kinds are refused with the base's text.
TEST_F(BarGauge, ValuesFromRealSignals)
{
    PGuiItem_BarGauge_Widget* bar = newBar();
    bind(bar, "u64", QString());
    ASSERT_EQ(bar->inPort()->getSignal(), signal("u64"));
    write("u64", "18446744073709551615");
    EXPECT_EQ(bar->getValue(), "1.84467e+19");

    bind(bar, "s64", QString());
    write("s64", "-3");
    EXPECT_EQ(bar->getValue(), "-3");

    bind(bar, "flag", QString());
    ASSERT_EQ(bar->inPort()->getSignal(), signal("flag"));
    write("flag", "1");
    EXPECT_EQ(bar->getValue(), "1");

    bind(bar, "f", QString());
    write("f", "2.5");
    EXPECT_EQ(bar->getValue(), "2.5");
    bar->receiveValue(nullptr, QByteArray("7"));
    EXPECT_EQ(bar->getValue(), "2.5");

    for (const char* path : {"text", "grp.dev.reg", "grp", "grp.dev"}) {
        SCOPED_TRACE(path);
        Plugin_GuiItem_Widget* other = create("barGauge");
        messages.clear();
        EXPECT_FALSE(other->connectInput(signal(path)));
        EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("'%1' data not support the signal with type '%2'")
                                                         .arg(other->name())
                                                         .arg(signal(path)->typeId)));
    }
}

// 100,000 writes between two turns of the event loop: one repaint, showing
// the last value.
TEST_F(BarGauge, ManyWritesGiveOneRepaint)
{
    PGuiItem_BarGauge_Widget* bar = newBar();
    bind(bar, "u32", QString());
    showInWindow({bar});
    // The first paints of the shown window are done.
    ASSERT_TRUE(runTimerTurns(20, 5));
    EXPECT_EQ(paintsAfterWrites(bar, "u32", 100000), 1);
    EXPECT_EQ(bar->getValue(), "100000");
}

// Mark counts for each kind, with the increments as a file may give them:
// a kind with more than one mark per pixel of scale, or none that ends,
// is left out; a range that is not finite has no marks.
TEST_F(BarGauge, MarksAreBounded)
{
    struct Case
    {
        const char* min;
        const char* max;
        const char* minor;
        const char* major;
        int minorMarks;
        int majorMarks;
    };
    const QList<Case> cases{
        {"0", "25", "1", "2", 26, 14},
        {"0", "25", "0.125", "0.12", 201, 0},  // just at the cap, just over it
        {"0", "25", "0", "-1", 0, 0},
        {"0", "25", "1e-30", "inf", 0, 1},     // infinite step: the mark at min only
        {"0", "1e39", "1", "2", 0, 0},         // max is infinite as a float
        {"-inf", "25", "1", "2", 0, 0},
        {"nan", "25", "1", "2", 0, 0},
        {"25", "25", "1", "2", 0, 0},
        {"30", "25", "1", "2", 0, 0},
        {"0", "3e38", "1e36", "1e37", 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.min) + ".." + c.max + " " + c.minor + " " + c.major);
        PGuiItem_BarGauge_Widget* bar = newBar();
        Watchdog watchdog(std::string("marks ") + c.min + ".." + c.max + " " + c.minor + " " + c.major);
        bar->setKavrioProperty("tick-inc-minor", c.minor);
        bar->setKavrioProperty("tick-inc-major", c.major);
        bar->setKavrioProperty("tick-inc-label", c.minor);
        bar->setKavrioProperty("max", c.max);
        bar->setKavrioProperty("min", c.min);
        const MarkCount count = marks(bar);
        EXPECT_EQ(count.minor, c.minorMarks);
        EXPECT_EQ(count.major, c.majorMarks);
        EXPECT_FALSE(bar->grab().isNull());
    }
    EXPECT_EQ(PGuiItem_BarGauge_Widget::markPositions(25, 2, 200).last(), 208.0);
}

// The picture at defaults: the frame's 26 minor marks 8 pixels apart and 14
// major ones (the last above the scale), no bar at 0.
TEST_F(BarGauge, GrabAtDefaults)
{
    PGuiItem_BarGauge_Widget* bar = newBar();
    const QImage image = grabbed(bar, QStringLiteral("defaults"));
    ASSERT_EQ(image.size(), QSize(200, 250));
    // The marks are lighter than the dark frame fill around them; rows
    // between the frame's top and bottom edges.
    auto markRows = [&image](int x) {
        QList<int> rows;
        const int fill = qGray(image.pixel(x, 5));
        for (int y = 5; y < 235; ++y) {
            if (qGray(image.pixel(x, y)) > fill + 20 && (rows.isEmpty() || rows.last() < y - 2))
                rows.append(y);
        }
        return rows;
    };
    EXPECT_EQ(marks(bar).minor, 26);
    EXPECT_EQ(marks(bar).major, 14);
    // Near the bar the 26 minor marks (0 to 25) and the last major one (26)
    // stand 8 pixels apart; further right only the 14 major ones, 16 apart,
    // the last 8 pixels above the scale's end.
    const QList<int> near = markRows(62);
    const QList<int> major = markRows(67);
    ASSERT_EQ(near.size(), 27);
    ASSERT_EQ(major.size(), 14);
    for (int i = 1; i < near.size(); ++i)
        EXPECT_EQ(near[i] - near[i - 1], 8);
    for (int i = 1; i < major.size(); ++i)
        EXPECT_EQ(major[i] - major[i - 1], 16);
    EXPECT_EQ(major.first(), near.first());
    EXPECT_EQ(major.last(), near.last());
    for (int x = 30; x < 60; ++x)
        EXPECT_TRUE(greenRows(image, x).isEmpty()) << x;
}

// Where the bar stands for each kind of range, probed row by row at its
// left and right edges and in its middle.
TEST_F(BarGauge, GrabBarByRange)
{
    struct Case
    {
        const char* name;
        const char* min;
        const char* max;
        float value;
        QList<int> rows;
    };
    const QList<Case> cases{
        {"up-from-zero", "-10", "10", 5.0f, span(70, 119)},
        {"down-from-zero", "-10", "10", -5.0f, span(120, 169)},
        {"zero", "-10", "10", 0.0f, {}},
        {"above-range", "10", "20", 30.0f, span(20, 219)},
        {"below-range", "10", "20", 5.0f, {}},
        {"hangs-from-max", "-20", "-10", -15.0f, span(20, 119)},
        {"above-negative-range", "-20", "-10", -5.0f, {}},
        {"far-from-zero", "100000000", "100000008", 100000008.0f, span(20, 219)},
        {"infinite-value", "-10", "10", float(infinity), span(20, 119)},
        {"not-a-number", "-10", "10", float(notANumber), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PGuiItem_BarGauge_Widget* bar = newBar();
        bar->setKavrioProperty("max", c.max);
        bar->setKavrioProperty("min", c.min);
        bar->receiveDefault(c.value);
        const QImage image = grabbed(bar, QStringLiteral("bar-") + c.name);
        for (int x : {30, 45, 59})
            EXPECT_EQ(greenRows(image, x), c.rows) << x;
        EXPECT_TRUE(greenRows(image, 29).isEmpty());
        EXPECT_TRUE(greenRows(image, 60).isEmpty());
    }
}

// min not below max: only the background, whatever the value.
TEST_F(BarGauge, GrabBlankWithoutScale)
{
    PGuiItem_BarGauge_Widget* bar = newBar();
    bar->setKavrioProperty("min", "30");
    bar->setKavrioProperty("title", "Hidden");
    bar->receiveDefault(27.0f);
    EXPECT_EQ(bar->getKavrioProperty("min"), 30.0);
    const QImage image = grabbed(bar, QStringLiteral("blank"));
    const QRgb background = image.pixel(0, 0);
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            other += image.pixel(x, y) != background ? 1 : 0;
    }
    EXPECT_EQ(other, 0);
}

// What a file or a signal may hand the gauge: read back as the rules say, no
// message, no Qt warning, and every paint and rebuild ends, up to
// 4000 x 4000 pixels.
TEST_F(BarGauge, BadInput)
{
    struct Setting
    {
        const char* name;
        QVariant value;
        QVariant readBack;
    };
    const QList<Setting> settings{
        {"min", "nan", notANumber},          {"max", "1e39", infinity},
        {"min", "-inf", -infinity},          {"min", "25", 25.0},
        {"min", "40", 40.0},                 {"min", "0", 0.0},
        {"max", "25", 25.0},                 {"tick-inc-minor", "0", 0.0},
        {"tick-inc-major", "-1", -1.0},      {"tick-inc-label", "1e-30", double(1e-30f)},
        {"tick-inc-minor", "inf", infinity}, {"tick-inc-label", "inf", infinity},
        {"niddle-alpha", "256", 0},          {"text-alpha", "abc", 0},
        {"frame-color", "mauve", "black"},   {"niddle-fill-color", "", "black"},
    };
    const QList<float> values{float(notANumber), float(infinity), -float(infinity), 18446744073709551615.0f, 0.0f};
    PGuiItem_BarGauge_Widget* bar = newBar();
    for (const Setting& setting : settings) {
        SCOPED_TRACE(std::string(setting.name) + " " + setting.value.toString().toStdString());
        Watchdog watchdog(std::string("set ") + setting.name + " " + setting.value.toString().toStdString());
        const QVariant readBack = bar->setKavrioProperty(setting.name, setting.value);
        if (setting.readBack.type() == QVariant::Double && std::isnan(setting.readBack.toDouble()))
            EXPECT_TRUE(std::isnan(readBack.toDouble()));
        else
            EXPECT_EQ(readBack, setting.readBack);
        for (float value : values) {
            bar->receiveDefault(value);
            bar->grab();
        }
    }
    for (const QSize size : {QSize(4000, 4000), QSize(200, 4000), QSize(4000, 200), QSize(300, 400)}) {
        Watchdog watchdog("resize and paint");
        bar->resize(size);
        bar->receiveDefault(12.0f);
        EXPECT_EQ(bar->grab().size(), size);
    }
    bar->receiveValue(nullptr, QByteArray(3, '\xff'));
    EXPECT_EQ(bar->getValue(), "12");
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList({"Bar Bauge keeps niddle-alpha '256' as 0", "Bar Bauge keeps text-alpha 'abc' as 0"}));
    messages.clear();
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(log.lines.isEmpty()) << log.texts().join('\n').toStdString();
}

// A whole number loaded into a field narrower than its type keeps what the
// field keeps (an alpha its low 8 bits, an image's width and height their
// low 16 bits, a pen the nearest width from 0 to 32767, which Qt's pen
// takes), and one line names the item, the property, the text and the value
// kept. Numbers the field holds load without a word.
TEST_F(BarGauge, NarrowWholeNumbersLoadWithALine)
{
    const struct
    {
        const char* kind;
        const char* property;
        const char* text;
        int kept;
        const char* line;
    } cases[] = {
        {"barGauge", "niddle-alpha", "300", 44, "Bar Bauge 'loaded' keeps niddle-alpha '300' as 44"},
        {"barGauge", "frame-alpha", "2147483647", 255, "Bar Bauge 'loaded' keeps frame-alpha '2147483647' as 255"},
        {"barGauge", "text-alpha", "-1", 0, "Bar Bauge 'loaded' keeps text-alpha '-1' as 0"},
        {"barGauge", "text-alpha", "255", 255, nullptr},
        {"signalGeneratorChannelImageBuffer", "image-width", "70000", 4464,
         "Signal Generator Channel: Image Buffer (random) 'loaded' keeps image-width '70000' as 4464"},
        {"signalGeneratorChannelImageBuffer", "image-height", "65536", 0,
         "Signal Generator Channel: Image Buffer (random) 'loaded' keeps image-height '65536' as 0"},
        {"signalGeneratorChannelImageBuffer", "image-width", "65535", 65535, nullptr},
        {"channel", "pen-width", "2147483647", 32767, "Graph Channel 'loaded' keeps pen-width '2147483647' as 32767"},
        {"channel", "pen-width", "32767", 32767, nullptr},
        {"channel", "pen-width", "-3", 0, "Graph Channel 'loaded' keeps pen-width '-3' as 0"},
        {"oscilloscopeChannel", "pen-width", "-2147483648", 0,
         "Oscilloscope Channel 'loaded' keeps pen-width '-2147483648' as 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.property + " '" + c.text + "'");
        Plugin_GuiItem_Widget* item = create(QString::fromLatin1(c.kind));
        ASSERT_NE(item, nullptr);
        QDomDocument document;
        QDomElement element = document.createElement(QString::fromLatin1(c.kind));
        element.setAttribute(QStringLiteral("id"), QStringLiteral("loaded"));
        element.setAttribute(QString::fromLatin1(c.property), QString::fromLatin1(c.text));
        messages.clear();
        item->importProperties(element, Version(2, 38, 0));
        EXPECT_EQ(item->getKavrioProperty(QString::fromLatin1(c.property)).toInt(), c.kept);
        QStringList expected;
        if (c.line)
            expected << QString::fromLatin1(c.line);
        // The line is the only one: Qt's pen says nothing of its own.
        EXPECT_EQ(messages.texts(), expected);
    }
}

} // namespace
