/*
 * Draws a numeric value on a round gauge with an outline, marks, labels, a needle and a band that
 * grows from zero or from the minimum. The geometry is prepared in resizeEvent(), which turns
 * size, range, angles and increments into painter paths around the origin. A property change calls
 * it directly, since no real resize follows. The receivers only store the value and ask for a
 * refresh, and paintEvent() then draws the prepared paths and works out needle and band from the
 * stored value.
 */
#include "PGuiItem_ClockGauge_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Dial.h"

#include <QColor>
#include <QDoubleValidator>
#include <QFontMetrics>
#include <QIntValidator>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

const QString keyMin = QStringLiteral("min");
const QString keyMax = QStringLiteral("max");
const QString keyAngleStart = QStringLiteral("angle-start");
const QString keyAngleEnd = QStringLiteral("angle-end");
const QString keyTickIncMajor = QStringLiteral("tick-inc-major");
const QString keyTickIncMinor = QStringLiteral("tick-inc-minor");
const QString keyTickIncLabel = QStringLiteral("tick-inc-label");

using Dial = PGuiItem_Dial;

} // namespace

PGuiItem_ClockGauge_Widget::PGuiItem_ClockGauge_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("clockGauge"), false, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_ClockGauge_Widget);
    displayName = QStringLiteral("Clock Gauge");

    // The value text follows the item's format settings.
    for (const char* key : {"format", "format-string", "format-field-width", "format-base", "format-fill-char",
                            "format-precision", "format-format"})
        setKavrioPropertyEnable(QString::fromLatin1(key), true);

    auto append = [this](const QString& key, const char* defaultValue, const QString& doc, QValidator* validator) {
        KavrioProperty* property = appendProperty(new KavrioProperty(
            key, KavrioProperty::InputType_lineEdit, true, QString::fromLatin1(defaultValue), false, false));
        property->setDoc(doc);
        property->setValidator(validator);
    };
    const QString angleDoc = QStringLiteral("Angle turns clockwise and 0 it at 9:00.Having %1 smaller than %2 "
                                            "reverse the gauge axis direction. Value are between -360 to +360.")
                                 .arg(keyAngleEnd, keyAngleStart);
    append(keyMin, "0", QStringLiteral("Gauge axis minimal value. Must be smaller than %1").arg(keyMax),
           new QDoubleValidator());
    append(keyMax, "25", QStringLiteral("Gauge axis maximal value. Must be bigger than %1").arg(keyMin),
           new QDoubleValidator());
    append(keyAngleStart, "-280", QStringLiteral("Defines the start angle of the gauge frame. ") + angleDoc,
           new QIntValidator(-360, 360));
    append(keyAngleEnd, "25", QStringLiteral("Defines the end angle of the gauge frame. ") + angleDoc,
           new QIntValidator(-360, 360));
    append(keyTickIncMajor, "1", QStringLiteral("Gauge axis tick mark major increment"), new QDoubleValidator());
    append(keyTickIncMinor, "0.5", QStringLiteral("Gauge axis tick mark minor increment"), new QDoubleValidator());
    append(keyTickIncLabel, "5", QStringLiteral("Gauge axis label increment"), new QDoubleValidator());
    for (const QString* key :
         {&keyMin, &keyMax, &keyAngleStart, &keyAngleEnd, &keyTickIncMajor, &keyTickIncMinor, &keyTickIncLabel})
        kavrioProperty(*key)->setNumberRule(KavrioProperty::NumberRule_finite);

    // The style-sheet help lists the Qt properties a style sheet sets. Rows
    // are made last first and the header after them, which sets the order in
    // which their background colours alternate.
    if (KavrioProperty* styleSheet = kavrioProperty(QStringLiteral("style-sheet"))) {
        const QString className = QStringLiteral("PGuiItem_ClockGauge_Widget");
        // This list and the next are paired by index: an entry added to one needs its partner at
        // the same place in the other.
        const QStringList elements{
            QStringLiteral("Gauge axis text color"), QStringLiteral("Gauge axis text font family"),
            QStringLiteral("Gauge axis text font size"), QStringLiteral("Gauge border"),
            QStringLiteral("Gauge fill color"), QStringLiteral("Gauge axis color"),
            QStringLiteral("Gauge niddle border color"), QStringLiteral("Gauge niddle fill color"),
            QStringLiteral("Gauge arc color"), QStringLiteral("Gauge arc fill color")};
        const QStringList properties{
            QStringLiteral("axis_text_color"), QStringLiteral("text_font_family"), QStringLiteral("text_font_size"),
            QStringLiteral("frame_color"), QStringLiteral("frame_fill_color"), QStringLiteral("axis_color"),
            QStringLiteral("niddle_color"), QStringLiteral("niddle_fill_color"), QStringLiteral("arc_color"),
            QStringLiteral("arc_fill_color")};
        QStringList rows;
        // Prepending undoes the backward loop, so element 0, made last, ends up as the top row.
        for (int index = elements.size() - 1; index >= 0; --index)
            rows.prepend(appendDocTableRow({elements.at(index), className, properties.at(index)},
                                           QStringLiteral("td")));
        const QString header = appendDocTableHeader(
            {QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("Property")});
        styleSheet->setDoc(QStringLiteral("Widget class: PGuiItem_ClockGauge_Widget<br/>Elements:<table>") + header
                           + rows.join(QString())
                           + QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> "
                                            "page for more information on style sheet."));
    }

    setMinimumHeight(200);
    setMinimumWidth(200);
    value = 0.0f;
    // The starting values are read from the property defaults, so "0.5" is written once and the
    // field cannot differ from the default shown in the property box.
    auto initial = [this](const QString& key) { return kavrioProperty(key)->getDefaultValue().toFloat(); };
    angleStart = initial(keyAngleStart);
    angleEnd = initial(keyAngleEnd);
    min = initial(keyMin);
    max = initial(keyMax);
    tickIncMajor = initial(keyTickIncMajor);
    tickIncMinor = initial(keyTickIncMinor);
    tickIncLabel = initial(keyTickIncLabel);
    hubRadius = 6.0f;
    rimWidth = 10.0f;
    // The radius stays 0 until resizeEvent() has a size to fit the dial into.
    radius = 0.0f;
    installEventFilter(this);
}

void PGuiItem_ClockGauge_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
}

// --- Properties -------------------------------------------------------------------

QVariant PGuiItem_ClockGauge_Widget::setKavrioProperty(QString name, QVariant value)
{
    // An unchanged value ends here, which saves rebuilding all paths and raising a change that did
    // not happen.
    if (getKavrioProperty(name) == value)
        return value;

    // Values are kept as given, out of range or not: the drawing decides
    // what it can show of them.
    const auto asFloat = [&value] { return float(value.toReal()); };
    // Text that does not parse as a number comes out of toReal() as 0.
    if (name == keyMin)
        min = asFloat();
    else if (name == keyMax)
        max = asFloat();
    else if (name == keyAngleStart)
        angleStart = asFloat();
    else if (name == keyAngleEnd)
        angleEnd = asFloat();
    else if (name == keyTickIncMajor)
        tickIncMajor = asFloat();
    else if (name == keyTickIncMinor)
        tickIncMinor = asFloat();
    else if (name == keyTickIncLabel)
        tickIncLabel = asFloat();
    else
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);

    // The paths depend on the range, the angles and the increments, so they are rebuilt before the
    // repaint is scheduled. The handler never looks at its event, which is why null is fine here.
    resizeEvent(nullptr);
    update();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_ClockGauge_Widget::getKavrioProperty(QString name) const
{
    if (name == keyMin)
        return min;
    if (name == keyMax)
        return max;
    if (name == keyAngleStart)
        return angleStart;
    if (name == keyAngleEnd)
        return angleEnd;
    if (name == keyTickIncMajor)
        return tickIncMajor;
    if (name == keyTickIncMinor)
        return tickIncMinor;
    if (name == keyTickIncLabel)
        return tickIncLabel;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QString PGuiItem_ClockGauge_Widget::getValue()
{
    return QString::number(double(value), 'g', 6);
}

bool PGuiItem_ClockGauge_Widget::acceptsDataItem(DataItem* signal)
{
    // One shared bit between the signal's type and the mask is enough to accept it; a null signal
    // is refused before its type is read.
    return signal && (signal->typeId & 0x7F93);
}

AbstractTreeItem* PGuiItem_ClockGauge_Widget::createInstance()
{
    return new PGuiItem_ClockGauge_Widget(getPlugin());
}

// --- Values -------------------------------------------------------------------------

// Every receiver ends in the float one, which keeps the value and asks for a
// refresh; nothing is drawn or allocated per value.

void PGuiItem_ClockGauge_Widget::receiveValue(Signal_PortIn* port, quint64 value, bool)
{
    // The cast picks the float overload. Passing the integer on unchanged would call this same
    // method again without end.
    receiveValue(port, float(value), true);
}

void PGuiItem_ClockGauge_Widget::receiveValue(Signal_PortIn* port, qint64 value, bool)
{
    receiveValue(port, float(value), true);
}

void PGuiItem_ClockGauge_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    // The value is kept as received, even outside the range: the text shows it in full, and
    // paintEvent() limits only the needle and the band.
    this->value = value;
    requestRefresh();
}

void PGuiItem_ClockGauge_Widget::receiveDefault(quint64 value)
{
    // A default has no port to come from. Null can be passed because the float receiver, where the
    // call ends, ignores its port.
    receiveValue(nullptr, value, true);
}

void PGuiItem_ClockGauge_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_ClockGauge_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_ClockGauge_Widget::refreshDisplay()
{
    // update() only schedules a paint, and Qt merges requests that are still pending into one
    // paintEvent().
    update();
}

// --- Colours and font set by style sheets ----------------------------------------

void PGuiItem_ClockGauge_Widget::setPenColor(QPen& pen, const QVariant& value)
{
    // A repaint is asked for only when the helper reports that it took the colour.
    if (Dial::setPenColor(&pen, value))
        update();
}

void PGuiItem_ClockGauge_Widget::setBrush(QBrush& brush, const QVariant& value)
{
    if (!value.canConvert<QBrush>())
        return;
    // A style sheet hands over a solid brush of an invalid colour for a
    // value it cannot read as one.
    const QBrush given = value.value<QBrush>();
    // Gradients and textures carry their look outside the brush colour, so they are not judged by
    // it. A linear gradient is accepted, while a solid brush with an invalid colour is refused and
    // the previous brush stays.
    const bool patterned = given.style() != Qt::NoBrush && !given.gradient() && given.style() != Qt::TexturePattern;
    if (given.style() == Qt::NoBrush || (patterned && !given.color().isValid()))
        return;
    brush = given;
    update();
}

void PGuiItem_ClockGauge_Widget::setAxisTextColor(const QVariant& value)
{
    // This pen colours more than the axis labels: paintEvent() also writes the value and the title
    // with it.
    setPenColor(axisTextPen, value);
}

void PGuiItem_ClockGauge_Widget::setFrameColor(const QVariant& value)
{
    setPenColor(framePen, value);
}

void PGuiItem_ClockGauge_Widget::setFrameFillColor(const QVariant& value)
{
    setBrush(frameBrush, value);
}

void PGuiItem_ClockGauge_Widget::setAxisColor(const QVariant& value)
{
    setPenColor(axisPen, value);
}

void PGuiItem_ClockGauge_Widget::setNiddleColor(const QVariant& value)
{
    setPenColor(needlePen, value);
}

void PGuiItem_ClockGauge_Widget::setNiddleFillColor(const QVariant& value)
{
    setBrush(needleBrush, value);
}

void PGuiItem_ClockGauge_Widget::setArcColor(const QVariant& value)
{
    setPenColor(arcPen, value);
}

void PGuiItem_ClockGauge_Widget::setArcFillColor(const QVariant& value)
{
    setBrush(arcBrush, value);
}

void PGuiItem_ClockGauge_Widget::setAxisFontFamily(const QVariant& value)
{
    axisFont.setFamily(value.toString());
    update();
}

void PGuiItem_ClockGauge_Widget::setAxisFontSize(const QVariant& value)
{
    Dial::setFontSize(&axisFont, value);
    update();
}

// --- Drawing ------------------------------------------------------------------------

bool PGuiItem_ClockGauge_Widget::drawable() const
{
    // The strict comparison refuses min equal to max as well, which matters because paintEvent()
    // divides by their difference. NaN and infinity fail the finite tests.
    return std::isfinite(min) && std::isfinite(max) && min < max && std::isfinite(angleStart)
           && std::isfinite(angleEnd);
}

// Traces the outline clockwise from angle a to angle b, using the current radius, so radius must
// be set before the call. The corners are circles of rimWidth whose centres lie that far inside
// the outer arc, so they join it smoothly.
void PGuiItem_ClockGauge_Widget::buildFramePath(QPainterPath* path, float a, float b)
{
    const double outer = double(radius) + 25.0;
    const double rim = double(rimWidth);
    const double inner = outer - rim;
    const double sweep = double(b) - double(a);
    const QPointF startCentre = inner * Dial::direction(double(a));
    const QPointF endCentre = inner * Dial::direction(double(b));

    // Qt counts arc angles the other way, hence the negated directions.
    *path = QPainterPath();
    path->arcMoveTo(Dial::square(QPointF(), outer), -double(a));
    path->arcTo(Dial::square(QPointF(), outer), -double(a), -sweep);
    // Below half a turn the outline is a sector. The end corner turns 90 degrees, a small arc
    // rounds the centre, and the start corner leads back to the outer arc. For a = 0 and b = 90
    // the arc at the centre runs from 180 to 270, which is a - 90 again after a full turn.
    if (sweep < 180.0) {
        path->arcTo(Dial::square(endCentre, rim), -double(b), -90.0);
        path->arcTo(Dial::square(QPointF(), rim), -(double(b) + 90.0), -(180.0 - sweep));
        path->lineTo(startCentre + rim * Dial::direction(double(a) - 90.0));
        path->arcTo(Dial::square(startCentre, rim), -(double(a) - 90.0), -90.0);
    } else if (sweep < 360.0) {
        // From half a turn up, the opening is cut off by one straight line, and the two corners
        // share the remaining angle. For a = -280 and b = 25 the sweep is 305, so gap is 27.5 and
        // middle 52.5. The end corner turns from 25 to 52.5 and the start corner from 52.5 to 80,
        // which is -280 plus a full turn.
        const double gap = (360.0 - sweep) / 2.0;
        const double middle = double(b) + gap;
        path->arcTo(Dial::square(endCentre, rim), -double(b), -gap);
        path->lineTo(startCentre + rim * Dial::direction(middle));
        path->arcTo(Dial::square(startCentre, rim), -middle, -gap);
    }
    // A sweep of 360 or more skips both branches and leaves just the outer circle.
    path->closeSubpath();
}

void PGuiItem_ClockGauge_Widget::resizeEvent(QResizeEvent*)
{
    // Everything is emptied first, so an early return below leaves no paths from an earlier size
    // or range.
    needlePath = QPainterPath();
    framePath = QPainterPath();
    minorTickPath = QPainterPath();
    majorTickPath = QPainterPath();
    labelPath = QPainterPath();
    radius = 0.0f;
    const int width = this->width();
    const int height = this->height();
    // Angles that are not finite have no outline to draw.
    if (width <= 0 || height <= 0 || !std::isfinite(angleStart) || !std::isfinite(angleEnd))
        return;

    const Dial::Scale scale = Dial::scaleOf(angleStart, angleEnd);
    // The size is found in two passes. A first radius gives a trial outline, whose bounding box
    // then tells how large the final radius can be. buildFramePath() reads the member, so it has
    // to be assigned before both calls.
    radius = Dial::firstRadius(width, height);
    QPainterPath probe;
    buildFramePath(&probe, scale.lo, scale.hi);
    radius = Dial::fittedRadius(radius, probe.controlPointRect(), width, height);

    const double hub = double(hubRadius);
    // The needle lies along the positive x axis, so paintEvent() only has to rotate it. The two
    // factors are the cosine and sine of 15 degrees. The arc goes round the back of the hub from
    // 30 to 330 degrees, and closing the path returns to the tip.
    needlePath.moveTo(double(radius), 0.0);
    needlePath.lineTo(hub * 0.965926, -hub * 0.258819);
    needlePath.arcTo(QRectF(-hub, -hub, 2 * hub, 2 * hub), 30.0, 300.0);
    needlePath.closeSubpath();

    buildFramePath(&framePath, scale.lo, scale.hi);

    // Without a span there is nowhere to put marks, yet outline and needle are already built.
    // Writing the test as "not greater than zero" also catches NaN.
    if (!(scale.span > 0.0f) || !drawable())
        return;
    // In double: a finite range can still overflow a float difference.
    const double range = double(max) - double(min);
    const double arcLength = Dial::arcLength(double(radius), scale.span);
    const double cap = Dial::markCap(arcLength);
    // Minor marks are added before the major increment is tested, so they remain when that
    // increment is zero or negative. Labels and major marks then both drop out.
    Dial::addMinorMarks(&minorTickPath, scale, range, tickIncMinor, double(radius), cap);

    if (!(tickIncMajor > 0.0f))
        return;

    // Labels closer than a line of text lie on top of each other, unread,
    // and each costs an outline of its own: one per text height of arc.
    const QFontMetrics metrics(axisFont);
    // An arc of 600 pixels with text 15 pixels high allows 40 labels at most. The lower bound of 1
    // prevents a division by zero.
    const double labelCap = std::min(cap, arcLength / std::max(1, metrics.height()));
    double count = 0.0;
    if (const float step = Dial::markStep(range, tickIncLabel, scale.span, labelCap, &count)) {
        // One fixed inset is used whatever the label's own width, so the labels sit on a common
        // circle inside the marks.
        const double inset = metrics.horizontalAdvance(QStringLiteral("360"));
        // On a full turn the last position falls on the first one. Stopping one step early, at 330
        // instead of 360 for a step of 30, keeps two labels from being drawn over each other.
        const float limit = scale.fullTurn() ? scale.hi - step : scale.hi;
        const bool ascending = angleStart <= angleEnd;
        // The walk climbs from the lower angle, where a reversed axis has its maximum. A range of
        // 0 to 25 with increment 5 is then labelled 25, 20, 15 and so on down to 0.
        float label = ascending ? min : max;
        const float labelStep = ascending ? tickIncLabel : -tickIncLabel;
        Dial::walk(scale.lo, limit, step, count, [&](float angle) {
            const QString text = QString::number(double(label), 'g', 6);
            const double textWidth = metrics.boundingRect(text).width();
            QPainterPath outline;
            outline.addText(-textWidth / 2.0, textWidth / 2.0, axisFont, text);
            // Turned back and then out along the direction: the label
            // stays upright, centred on its place on the scale.
            outline = QTransform().rotate(-double(angle)).map(outline);
            // Qt applies the step added last first, so the text moves out along x and is then
            // turned. With radius 100, inset 20 and angle 90 its origin goes to (75, 0) and from
            // there to (0, 75).
            outline = QTransform().rotate(double(angle)).translate(double(radius) - inset - 5.0, 0.0).map(outline);
            labelPath.addPath(outline);
            label += labelStep;
        });
    }

    // The count is filled anew here, and a full turn again stops one step early so that no mark is
    // drawn twice.
    if (const float step = Dial::markStep(range, tickIncMajor, scale.span, cap, &count))
        Dial::walk(scale.lo, scale.fullTurn() ? scale.hi - step : scale.hi, step, count,
                   [&](float angle) { Dial::addMark(&majorTickPath, double(radius), 10.0, angle); });
}

void PGuiItem_ClockGauge_Widget::paintEvent(QPaintEvent*)
{
    // Passing this test also guarantees a range above zero for the divisions further down.
    if (!drawable())
        return;
    QPainter painter(this);
    // The outline goes first because its fill would otherwise cover the marks and labels.
    Dial::paintOutline(&painter, framePath, framePen, frameBrush);
    Dial::paintScale(&painter, axisPen, majorTickPath, minorTickPath, axisTextPen, labelPath);

    // Value and title sit in the gap of the scale, two lines from the centre.
    const Dial::Scale scale = Dial::scaleOf(angleStart, angleEnd);
    const QFontMetrics metrics(painter.font());
    const double lineHeight = metrics.height();
    // Up to half a turn the text lies in the middle of the sector; beyond that it moves to the
    // opposite side, into the opening. A scale from -280 spanning 305 has its middle at -127.5,
    // and adding 180 gives 52.5, the centre of the gap.
    double textDirection = double(scale.lo) + double(scale.span) / 2.0;
    if (scale.span > 180.0f)
        textDirection += 180.0;
    const QPointF anchor = 2.0 * lineHeight * Dial::direction(textDirection);
    painter.setPen(axisTextPen);
    auto drawCentred = [&](const QString& text, QPointF centre) {
        QRectF box(0.0, 0.0, metrics.horizontalAdvance(text), lineHeight);
        box.moveCenter(centre);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text);
    };
    // The value stands one line height above the title, which is centred on the anchor itself.
    drawCentred(getFormatedValue(value) + QLatin1Char(' ') + unit(), anchor - QPointF(0.0, lineHeight));
    drawCentred(title(), anchor);

    // A value that is no number has no place on the scale: only its text
    // shows.
    if (std::isnan(value))
        return;
    const bool ascending = angleStart <= angleEnd;
    // A reversed axis keeps its own start and gets a negative turn: from 25 to -280 the turn is
    // -305, and a rising value moves the needle counter-clockwise.
    const double from = ascending ? double(scale.lo) : double(angleStart);
    const double to = ascending ? double(scale.hi) : double(angleEnd);
    const double turn = to - from;
    const double low = double(min);
    const double range = double(max) - low;
    // On a range of 0 to 25 a value of 40 leaves the needle at 25, while the text above still says
    // 40.
    const double shown = std::clamp(double(value), low, double(max));

    painter.save();
    painter.setPen(needlePen);
    painter.setBrush(needleBrush);
    // With from = -280, turn = 305 and a range of 0 to 25, a value of 10 gives -280 + 122 = -158
    // degrees. The save and restore around this keep the rotation from carrying over to the band.
    painter.rotate(from + turn * (shown - low) / range);
    painter.drawPath(needlePath);
    painter.restore();

    // The band from zero (or from min when the range does not cross zero) to
    // the needle, between the marks and the dial's edge.
    const double outerRadius = std::trunc(double(radius) + 23.0);
    const double innerRadius = std::trunc(double(radius) + 2.0);
    // The product is negative only when the limits have opposite signs. A range of -10 to 30
    // starts the band at 0, one of 5 to 25 at 5, and one of -20 to -5 at -20.
    const double reference = low * double(max) < 0.0 ? 0.0 : low;
    const double sweep = turn * (shown - reference) / range;
    const QRectF outer(-outerRadius, -outerRadius, 2 * outerRadius, 2 * outerRadius);
    const QRectF inner(-innerRadius, -innerRadius, 2 * innerRadius, 2 * innerRadius);
    QPainterPath band;
    // The band is built with its reference end at angle 0: along the outer arc back to 0, then
    // along the inner arc out to the value. Qt counts arcs counter-clockwise, so the sweep is
    // negated to match the painter's rotation.
    band.arcMoveTo(outer, -sweep);
    band.arcTo(outer, -sweep, sweep);
    band.arcTo(inner, 0.0, -sweep);
    band.closeSubpath();
    painter.save();
    painter.setPen(arcPen);
    painter.setBrush(arcBrush);
    // Turns the band's zero end to the reference. With from = -100, turn = 200 and a range of -10
    // to 30, zero lies at -50. A value of 20 sweeps 100 degrees and ends at 50, exactly where the
    // needle points.
    painter.rotate(from + turn * (reference - low) / range);
    painter.drawPath(band);
    painter.restore();
}
