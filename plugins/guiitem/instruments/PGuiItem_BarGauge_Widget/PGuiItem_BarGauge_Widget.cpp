/*
 * Draws a vertical gauge: a framed scale with ticks and labels, an arrow beside it, a filled bar,
 * and the title and value below. A number from the signal is stored and a refresh requested;
 * refreshDisplay then schedules a repaint, and paintEvent draws from the stored state. Frame,
 * ticks and arrow are paths built in resizeEvent, so setKavrioProperty calls it after a change.
 * Colours are kept in pens and brushes, and reading a colour property looks its name up from
 * there. Paths and painting share an origin at the bar's lower left corner, with y negative
 * upwards.
 */
#include "PGuiItem_BarGauge_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Number.h"

#include <QDoubleValidator>
#include <QFontMetrics>
#include <QIntValidator>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString keyMin = QStringLiteral("min");
const QString keyMax = QStringLiteral("max");
const QString keyIncMajor = QStringLiteral("tick-inc-major");
const QString keyIncMinor = QStringLiteral("tick-inc-minor");
const QString keyIncLabel = QStringLiteral("tick-inc-label");
const QString keyNeedleColor = QStringLiteral("niddle-color");
const QString keyNeedleFill = QStringLiteral("niddle-fill-color");
const QString keyNeedleAlpha = QStringLiteral("niddle-alpha");
const QString keyFrameColor = QStringLiteral("frame-color");
const QString keyFrameFill = QStringLiteral("frame-fill-color");
const QString keyFrameAlpha = QStringLiteral("frame-alpha");
const QString keyTextColor = QStringLiteral("text-color");
const QString keyTextAlpha = QStringLiteral("text-alpha");

// A bit mask, so a single AND in acceptsDataItem tests for all of them; char signals are not
// included.
constexpr int acceptedTypes = DataItem::TypeId_bit | DataItem::TypeId_bitfield | DataItem::TypeId_float |
                              DataItem::TypeId_sint8 | DataItem::TypeId_sint16 | DataItem::TypeId_sint32 |
                              DataItem::TypeId_sint64 | DataItem::TypeId_uint8 | DataItem::TypeId_uint16 |
                              DataItem::TypeId_uint32 | DataItem::TypeId_uint64;

// A number from a file or the property box as the float the gauge keeps;
// values beyond the float range become infinite rather than undefined.
float toFloat(const QVariant& value)
{
    // Text that is no number reads as 0. A NaN fails both range tests below and stays NaN, which
    // hasScale and markPositions then have to catch.
    const double number = value.toReal();
    if (number > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (number < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return float(number);
}

unsigned char toAlpha(const QVariant& value)
{
    // Keeps the low 8 bits: 300 becomes 44 and 256 becomes 0, fully transparent. Text that is no
    // number gives 0.
    return static_cast<unsigned char>(value.toUInt() & 0xFFu);
}

// The alpha the item keeps of a value, said in one line where that is not
// the number given: a colour's alpha has 8 bits.
unsigned char keptAlpha(const AbstractTreeItem* item, const QString& name, const QVariant& value)
{
    const unsigned char alpha = toAlpha(value);
    PGuiItem_Number::sayKept(item, name, value, alpha);
    return alpha;
}

} // namespace

PGuiItem_BarGauge_Widget::PGuiItem_BarGauge_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("barGauge"), false, false, false, QStringLiteral("horizontal"))
{
    // Registers the built-in resources explicitly, because a linker may drop their automatic
    // registration when they come from a static library.
    Q_INIT_RESOURCE(PGuiItem_BarGauge_Widget);
    displayName = QStringLiteral("Bar Bauge");

    auto append = [this](const QString& key, KavrioProperty::InputType inputType, const char* defaultValue,
                         const QString& doc) {
        auto* property = appendProperty(
            new KavrioProperty(key, inputType, true, QString::fromLatin1(defaultValue), false, false));
        property->setDoc(doc);
        return property;
    };
    // The validator and the number rule belong to the property row. setKavrioProperty applies
    // neither itself, so the members can still become infinite or NaN.
    auto number = [&append](const QString& key, const char* defaultValue, const QString& doc) {
        KavrioProperty* property = append(key, KavrioProperty::InputType_lineEdit, defaultValue, doc);
        property->setValidator(new QDoubleValidator());
        property->setNumberRule(KavrioProperty::NumberRule_finite);
    };
    auto color = [&append](const QString& key, const char* defaultValue, const char* doc) {
        append(key, KavrioProperty::InputType_comboBox, defaultValue, QString::fromLatin1(doc))
            ->setOptions(Plugin_GuiItem_colors.options());
    };
    auto alpha = [&append](const QString& key, const char* defaultValue, const char* doc) {
        append(key, KavrioProperty::InputType_lineEdit, defaultValue, QString::fromLatin1(doc))
            ->setValidator(new QIntValidator(0, 255));
    };
    number(keyMin, "0", QStringLiteral("Gauge axis minimal value. Must be smaller than %1").arg(keyMax));
    number(keyMax, "25", QStringLiteral("Gauge axis maximal value. Must be bigger than %1").arg(keyMin));
    number(keyIncMajor, "2", QStringLiteral("Gauge axis tick mark major increment"));
    number(keyIncMinor, "1", QStringLiteral("Gauge axis tick mark minor increment"));
    number(keyIncLabel, "2", QStringLiteral("Gauge axis label increment"));
    color(keyNeedleColor, "red", "Gauge niddle border color");
    color(keyNeedleFill, "red", "Gauge niddle fill color");
    alpha(keyNeedleAlpha, "100",
          "Gauge niddle trensparency. value between 0 (Fully transparent) and 255 (Not transparent)");
    color(keyFrameColor, "dark gray", "Gauge border and axis color");
    color(keyFrameFill, "black", "Gauge fill color");
    alpha(keyFrameAlpha, "200",
          "Gauge border, fill and axis trensparency. value between 0 (Fully transparent) and 255 (Not transparent)");
    color(keyTextColor, "dark gray", "Gauge text color");
    alpha(keyTextAlpha, "255",
          "Gauge text trensparency. value between 0 (Fully transparent) and 255 (Not transparent)");

    if (KavrioProperty* styleSheet = kavrioProperty(QStringLiteral("style-sheet")))
        styleSheet->setDoc(QStringLiteral("Widget class: PGuiItem_BarGauge_Widget<br/>See the <a "
                                          "href=':/help/stylesheet.html'>style sheet</a> page for more "
                                          "information on style sheet."));

    setMinimumHeight(200);
    setMinimumWidth(200);
    resize(150, 250);
    value = 0.0f;

    // The members start from the rows' own defaults, so the two agree without repeating the
    // numbers. They are assigned directly, not through setKavrioProperty, which would first
    // compare against members not set yet and report a data change for each.
    auto initial = [this](const QString& key) { return kavrioProperty(key)->getDefaultValue(); };
    min = toFloat(initial(keyMin));
    max = toFloat(initial(keyMax));
    tickIncMajor = toFloat(initial(keyIncMajor));
    tickIncMinor = toFloat(initial(keyIncMinor));
    tickIncLabel = toFloat(initial(keyIncLabel));

    setPenAndBrush(initial(keyFrameColor).toString(), initial(keyFrameFill).toString(),
                   toAlpha(initial(keyFrameAlpha)), &framePen, &frameBrush);
    setPenAndBrush(initial(keyNeedleColor).toString(), initial(keyNeedleFill).toString(),
                   toAlpha(initial(keyNeedleAlpha)), &needlePen, &needleBrush);
    // The bar's colour is fixed; setKavrioProperty has no branch that changes it.
    setPenAndBrush(QString(), QStringLiteral("green"), 255, &barPen, &barBrush);
    setTextColor(initial(keyTextColor).toString(), toAlpha(initial(keyTextAlpha)));

    installEventFilter(this);
}

void PGuiItem_BarGauge_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
}

QVariant PGuiItem_BarGauge_Widget::setKavrioProperty(QString name, QVariant newValue)
{
    // An unchanged value ends here, so it neither rebuilds the paths nor reports a data change.
    if (getKavrioProperty(name) == newValue)
        return newValue;

    QString penName;
    QString brushName;
    unsigned char alpha = 0;
    if (name == keyMin) {
        min = toFloat(newValue);
    } else if (name == keyMax) {
        max = toFloat(newValue);
    } else if (name == keyIncMajor) {
        tickIncMajor = toFloat(newValue);
    } else if (name == keyIncMinor) {
        tickIncMinor = toFloat(newValue);
    } else if (name == keyIncLabel) {
        tickIncLabel = toFloat(newValue);
    } else if (name == keyNeedleColor || name == keyNeedleFill || name == keyNeedleAlpha) {
        // The setter takes both names and the alpha together, so the current three are read back
        // first and only the one named by the property is replaced. The frame and text branches
        // below work the same way.
        Plugin_GuiItem_colors.getColor(needlePen.color().rgba(), penName, alpha);
        Plugin_GuiItem_colors.getColor(needleBrush.color().rgba(), brushName, alpha);
        if (name == keyNeedleColor)
            penName = newValue.toString();
        else if (name == keyNeedleFill)
            brushName = newValue.toString();
        else
            alpha = keptAlpha(this, name, newValue);
        setNiddleColor(penName, brushName, alpha);
    } else if (name == keyFrameColor || name == keyFrameFill || name == keyFrameAlpha) {
        getFrameColor(penName, brushName, alpha);
        if (name == keyFrameColor)
            penName = newValue.toString();
        else if (name == keyFrameFill)
            brushName = newValue.toString();
        else
            alpha = keptAlpha(this, name, newValue);
        setFrameColor(penName, brushName, alpha);
    } else if (name == keyTextColor || name == keyTextAlpha) {
        getTextColor(penName, alpha);
        if (name == keyTextColor)
            penName = newValue.toString();
        else
            alpha = keptAlpha(this, name, newValue);
        setTextColor(penName, alpha);
    } else {
        Plugin_GuiItem_Widget::setKavrioProperty(name, newValue);
    }
    // The tick marks are part of framePath, which depends on min, max and the increments. Without
    // this rebuild the old ticks would stay beside labels that paintEvent works out afresh. The
    // event argument is not used, so null will do.
    resizeEvent(nullptr);
    update();
    raiseDataChanged();
    // Reads the value back instead of returning newValue, so the caller sees what was kept: an
    // alpha given as 300 returns 44.
    return getKavrioProperty(name);
}

QVariant PGuiItem_BarGauge_Widget::getKavrioProperty(QString name) const
{
    // As the floats they are, so that they are written as such.
    if (name == keyMin)
        return min;
    if (name == keyMax)
        return max;
    if (name == keyIncMajor)
        return tickIncMajor;
    if (name == keyIncMinor)
        return tickIncMinor;
    if (name == keyIncLabel)
        return tickIncLabel;

    QString penName;
    QString brushName;
    unsigned char alpha = 0;
    if (name == keyNeedleColor || name == keyNeedleFill || name == keyNeedleAlpha) {
        // Both lookups write the same alpha variable, so the one returned is the fill's. The
        // constructor gives border and fill the same alpha.
        Plugin_GuiItem_colors.getColor(needlePen.color().rgba(), penName, alpha);
        Plugin_GuiItem_colors.getColor(needleBrush.color().rgba(), brushName, alpha);
        if (name == keyNeedleColor)
            return penName;
        if (name == keyNeedleFill)
            return brushName;
        return int(alpha);
    }
    if (name == keyFrameColor || name == keyFrameFill || name == keyFrameAlpha) {
        getFrameColor(penName, brushName, alpha);
        if (name == keyFrameColor)
            return penName;
        if (name == keyFrameFill)
            return brushName;
        return int(alpha);
    }
    if (name == keyTextColor || name == keyTextAlpha) {
        getTextColor(penName, alpha);
        if (name == keyTextColor)
            return penName;
        return int(alpha);
    }
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QString PGuiItem_BarGauge_Widget::getValue()
{
    // Six significant digits: 1234567 shows as 1.23457e+06. paintEvent prints this same text with
    // the unit after it.
    return QString::number(double(value), 'g', 6);
}

bool PGuiItem_BarGauge_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & acceptedTypes);
}

AbstractTreeItem* PGuiItem_BarGauge_Widget::createInstance()
{
    return new PGuiItem_BarGauge_Widget(getPlugin());
}

// The receivers store the number and ask for a refresh: they run inside
// every write of the signal.

void PGuiItem_BarGauge_Widget::receiveValue(Signal_PortIn*, quint64 number, bool)
{
    // A float holds whole numbers exactly only up to 2^24, so 16777217 is stored as 16777216. The
    // six digits shown do not reach that far.
    value = float(number);
    requestRefresh();
}

void PGuiItem_BarGauge_Widget::receiveValue(Signal_PortIn*, qint64 number, bool)
{
    value = float(number);
    requestRefresh();
}

void PGuiItem_BarGauge_Widget::receiveValue(Signal_PortIn*, float number, bool)
{
    value = number;
    requestRefresh();
}

void PGuiItem_BarGauge_Widget::receiveDefault(quint64 number)
{
    // A default value is shown like a received one. The null port is fine because the receivers
    // here ignore it.
    receiveValue(nullptr, number, true);
}

void PGuiItem_BarGauge_Widget::receiveDefault(qint64 number)
{
    receiveValue(nullptr, number, true);
}

void PGuiItem_BarGauge_Widget::receiveDefault(float number)
{
    receiveValue(nullptr, number, true);
}

// Looks the colours up by name and gives pen and brush the same alpha. An empty name means no
// outline or no fill, not a default colour.
void PGuiItem_BarGauge_Widget::setPenAndBrush(const QString& penColorName, const QString& brushColorName,
                                              unsigned char alpha, QPen* pen, QBrush* brush)
{
    auto tableColor = [alpha](const QString& name) {
        QColor color(Plugin_GuiItem_colors.getColor(name));
        color.setAlpha(alpha);
        return color;
    };
    *pen = penColorName.isEmpty() ? QPen(Qt::NoPen) : QPen(tableColor(penColorName));
    *brush = brushColorName.isEmpty() ? QBrush(Qt::NoBrush) : QBrush(tableColor(brushColorName), Qt::SolidPattern);
}

// Returns the distances from the scale's start, in pixels, at which marks of one kind stand. A
// range of 25 with increment 1 on a length of 100 gives count 25 and step 4, hence 26 marks from 0
// to 100. An empty result means that this kind is not drawn.
QVector<double> PGuiItem_BarGauge_Widget::markPositions(double range, double increment, double length)
{
    QVector<double> positions;
    // Written as a negation so that a NaN increment is refused along with zero and negative ones.
    if (!(increment > 0.0))
        return positions;
    // Marks are counted before any is made: more than one per pixel, or a
    // count that is no number, leaves the kind out.
    const double count = range / increment;
    if (!std::isfinite(count) || count > length)
        return positions;
    // An infinite increment gives count 0 and an infinite step, so only the mark at 0 is made
    // before the loop stops.
    const double step = length / count;
    // Half a step of slack keeps the mark at the far end when repeated addition lands slightly
    // past length.
    const double limit = length + step / 2.0;
    positions.reserve(int(count) + 2);
    for (double pos = 0.0; pos <= limit;) {
        positions.append(pos);
        const double next = pos + step;
        // An infinite step, or one lost in the position's rounding, would
        // never reach the limit.
        if (!std::isfinite(next) || !(next > pos))
            break;
        pos = next;
    }
    return positions;
}

void PGuiItem_BarGauge_Widget::refreshDisplay()
{
    update();
}

// Guards the divisions by the range: finite ends with min below max make the range a positive,
// finite double. With equal or reversed ends, resizeEvent adds no ticks and paintEvent draws
// nothing.
bool PGuiItem_BarGauge_Widget::hasScale() const
{
    return std::isfinite(min) && std::isfinite(max) && min < max;
}

void PGuiItem_BarGauge_Widget::resizeEvent(QResizeEvent*)
{
    // An arrow pointing right, its tip at the origin. Moving it vertically in paintEvent sets the
    // tip against the bar's left edge at the height of the value.
    needlePath = QPainterPath();
    needlePath.moveTo(0, 0);
    needlePath.lineTo(-5, -5);
    needlePath.lineTo(-5, -2);
    needlePath.lineTo(-10, -2);
    needlePath.lineTo(-10, 2);
    needlePath.lineTo(-5, 2);
    needlePath.lineTo(-5, 5);
    needlePath.closeSubpath();

    framePath = QPainterPath();
    // In the shifted coordinates this runs from one pixel above the widget's bottom edge to its
    // top edge; the negative height makes it extend upwards.
    framePath.addRoundedRect(QRectF(-leftMargin, bottomMargin - 1, width() - 2, 1 - height()), cornerRadius,
                             cornerRadius, Qt::AbsoluteSize);
    // A painter path fills by the odd-even rule by default, so this rectangle inside the frame
    // stays a hole: only its outline is drawn and the frame's fill colour does not cover the bar
    // area.
    framePath.addRect(QRectF(0, 0, barWidth, -barLength));
    if (!hasScale())
        return;
    const double range = double(max) - double(min);
    // Iterates over the members' addresses so that the comparison below can tell which kind is
    // being drawn: minor ticks get half the length of major ones.
    for (const float* increment : {&tickIncMinor, &tickIncMajor}) {
        const double end = barWidth + (increment == &tickIncMinor ? tickLength / 2.0 : double(tickLength));
        for (double pos : markPositions(range, double(*increment), barLength)) {
            framePath.moveTo(barWidth, -pos);
            framePath.lineTo(end, -pos);
        }
    }
}

void PGuiItem_BarGauge_Widget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!hasScale())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the bar's lower left corner, where the coordinates of both paths start.
    // Everything painted after this relies on it.
    painter.translate(leftMargin, height() - bottomMargin);

    painter.setPen(framePen);
    painter.setBrush(frameBrush);
    painter.drawPath(framePath);

    // Subtracted as doubles because the difference of two large floats, such as 3e38 and -3e38,
    // would overflow a float.
    const double range = double(max) - double(min);
    const QFontMetrics metrics = painter.fontMetrics();
    if (tickIncLabel > 0) {
        const int lineHeight = metrics.height();
        const int half = lineHeight / 2;
        painter.setPen(textPen);
        painter.setBrush(Qt::NoBrush);
        // Runs in step with the positions: each mark adds one increment, so min 0 with increment 2
        // prints 0, 2, 4 and so on. Six digits hide the float's rounding, so an increment of 0.1
        // prints as 0.1.
        double label = min;
        for (double pos : markPositions(range, double(tickIncLabel), barLength)) {
            const QString text = QString::number(label, 'g', 6);
            // Starting half a line above the mark centres the text on its tick; the width is that
            // of the text itself, so labels begin at the same left edge.
            painter.drawText(QRectF(barWidth + tickLength + 1, -(half + pos), metrics.horizontalAdvance(text),
                                    lineHeight),
                             Qt::AlignCenter, text);
            label += double(tickIncLabel);
        }
    }

    const int lineHeight = metrics.height();
    painter.setPen(textPen);
    // The value takes the last text line above the widget's bottom edge and the title the line
    // over it, each centred across the whole width.
    painter.drawText(QRectF(-leftMargin, bottomMargin - lineHeight, width(), lineHeight), Qt::AlignCenter,
                     getValue() + unit());
    painter.drawText(QRectF(-leftMargin, bottomMargin - 2 * lineHeight, width(), lineHeight), Qt::AlignCenter,
                     title());

    // A value that is no number has no place on the scale: no needle, no
    // bar; the text above shows "nan".
    if (std::isnan(value))
        return;
    painter.setPen(needlePen);
    painter.setBrush(needleBrush);
    // The shift below is for the arrow only; it must be undone before paintBar, which counts from
    // the same origin.
    painter.save();
    // Above max the arrow rests at the top, below min it stays unshifted at the bottom. In between
    // it moves in proportion: 12.5 on a scale from 0 to 25 puts it halfway up.
    if (value > max)
        painter.translate(0, -barLength);
    else if (value >= min)
        painter.translate(0, -barLength * (double(value) - min) / range);
    painter.drawPath(needlePath);
    painter.restore();

    paintBar(painter);
}

// The bar in scale coordinates: its ends are worked out in doubles as the
// zero line plus whole-pixel offsets, then clamped to the widget, so that a
// narrow range far from zero cannot push a coordinate past the int range.
void PGuiItem_BarGauge_Widget::paintBar(QPainter& painter) const
{
    const double range = double(max) - double(min);
    const double length = barLength;
    // The y of the value 0 on this scale, which may lie outside the bar. With min -10, max 10 and
    // length 100 it is -50, halfway up; with min 10 and max 20 it is 100, below the bar.
    const double zero = length * min / range;
    double top = 0.0;
    double extent = 0.0;
    // Zero lies below the scale, so top moves the start to the scale's lower end and the bar grows
    // upwards. From 10 to 20 over 100 pixels, 15 gives zero 100, top -100 and extent -50: the bar
    // runs from 0 to -50.
    if (min > 0) {
        if (value <= min)
            return;
        const double v = std::min(value, max);
        top = std::trunc(-length * min / range);
        // Measured from min, not from 0, since the bar starts at the lower end. At or below min
        // there is no bar at all.
        extent = std::trunc(-length * (v - min) / range);
    } else if (max < 0) {
        if (value >= max)
            return;
        const double v = std::max(value, min);
        // Zero lies above the scale, so the bar hangs from the upper end. From -20 to -10 over 100
        // pixels, -15 gives zero -200, top 100 and extent 50: it runs from -100 down to -50.
        top = std::trunc(-length * max / range);
        extent = std::trunc(length * (max - v) / range);
    } else {
        // Zero lies on the scale and the bar starts there, rising for positive values and falling
        // for negative ones, held to the scale's end on that side. From -10 to 10 over 100 pixels,
        // 5 gives extent -25.
        const double v = value > 0 ? std::min(value, max) : std::max(value, min);
        extent = std::trunc(-length * v / range);
    }
    // The widget's bottom and top edges in shifted coordinates. As y is negative upwards, highest
    // is the smaller number and has to be the lower bound of the clamp.
    const double lowest = bottomMargin;
    const double highest = bottomMargin - height();
    const double from = std::clamp(zero + top, highest, lowest);
    const double to = std::clamp(zero + top + extent, highest, lowest);
    // A value of 0, or a bar shorter than one pixel, has extent 0 and draws nothing.
    if (from == to)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(barBrush);
    // The height is negative for a bar that rises and positive for one that hangs down.
    painter.drawRect(QRectF(0, from, barWidth, to - from));
    painter.restore();
}
