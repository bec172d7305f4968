/*
 * Turns radar-map packets into coloured shapes on a polar chart and draws them over a grid of
 * spokes and rings. Property changes land in plain float fields, after which resizeEvent rebuilds
 * the outline, grid, label and clip paths and sets the radius. A packet runs from receiveValue
 * through the decoder to placeTarget, which turns each record into pixels and degrees using that
 * radius, so the geometry has to be built before targets can land in their right places.
 * paintEvent then combines the stored paths and targets without recomputing either.
 */
#include "PGuiItem_RadarMap_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Dial.h"
#include "PGuiItem_RadarMap_Types.h"

#include <QDebug>
#include <QDoubleValidator>
#include <QFontMetrics>
#include <QIntValidator>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// These keys tie three places together: the constructor registers a property under each, and
// setKavrioProperty and getKavrioProperty map it to a field. A new key needs all three, or its
// value falls through to the base class.
const QString keyFrameAngleStart = QStringLiteral("frame-angle-start");
const QString keyFrameAngleEnd = QStringLiteral("frame-angle-end");
const QString keyAngleMin = QStringLiteral("angle-min");
const QString keyAngleMax = QStringLiteral("angle-max");
const QString keyAngleTickIncMajor = QStringLiteral("angle-tick-inc-major");
const QString keyAngleTickIncMinor = QStringLiteral("angle-tick-inc-minor");
const QString keyRangeMin = QStringLiteral("range-min");
const QString keyRangeMax = QStringLiteral("range-max");
const QString keyRangeTickIncMinor = QStringLiteral("range-tick-inc-minor");
const QString keyRangeTickIncMajor = QStringLiteral("range-tick-inc-major");
const QString keyTargetScaleFactor = QStringLiteral("target-scale-factor");
const QString keyHighlightContour = QStringLiteral("highlight-contour");

using Dial = PGuiItem_Dial;

} // namespace

// Registers the properties first, then fills the fields from their default values, so the default
// strings below are the one source of the initial state. The kavrioProperty lookups after
// registration are used without a null check and rely on this order.
PGuiItem_RadarMap_Widget::PGuiItem_RadarMap_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("radarMap"), false, false, false, QStringLiteral("horizontal"))
{
    // Registers the Qt resources explicitly; when they are linked in from a static library, their
    // own initialiser may be dropped by the linker.
    Q_INIT_RESOURCE(PGuiItem_RadarMap_Widget);
    displayName = QStringLiteral("Radar Map");
    setUpdateRule(UpdateRule_allOnNewData);

    for (const char* key : {"data-out", "auto-connect", "enabled", "update-method", "title"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);

    // The validator may be null, as for the check box at the end, which has no text to validate.
    auto append = [this](const QString& key, KavrioProperty::InputType input, const char* initial,
                         const QString& doc, QValidator* validator) {
        KavrioProperty* property =
            appendProperty(new KavrioProperty(key, input, true, QString::fromLatin1(initial), false, false));
        property->setDoc(doc);
        if (validator)
            property->setValidator(validator);
    };
    const auto line = KavrioProperty::InputType_lineEdit;
    // The two-argument form of arg fills both places in one pass: %1 becomes the end key and %2
    // the start key.
    const QString frameDoc = QStringLiteral("Angle turns clockwise and 0 it at 9:00.Having %1 smaller than %2 "
                                            "reverse the angle axis direction. Value are between -360 to +360.")
                                 .arg(keyFrameAngleEnd, keyFrameAngleStart);
    // With the defaults the frame sweeps from -280 to 25, which is 305 degrees, for 120 angle
    // units. One unit therefore covers about 2.54 degrees on screen.
    append(keyFrameAngleStart, line, "-280", QStringLiteral("Defines the start angle of the frame. ") + frameDoc,
           new QIntValidator(-360, 360));
    append(keyFrameAngleEnd, line, "25", QStringLiteral("Defines the end angle of the frame. ") + frameDoc,
           new QIntValidator(-360, 360));
    append(keyAngleMin, line, "0", QStringLiteral("Angle minimal value. Must be smaller than %1").arg(keyAngleMax),
           new QDoubleValidator());
    append(keyAngleMax, line, "120", QStringLiteral("Angle maximal value. Must be bigger than %1").arg(keyAngleMin),
           new QDoubleValidator());
    append(keyAngleTickIncMajor, line, "30", QStringLiteral("Angle tick mark major increment. Set to 0 to disable."),
           new QDoubleValidator());
    append(keyAngleTickIncMinor, line, "5", QStringLiteral("Angle tick mark minor increment. Set to 0 to disable."),
           new QDoubleValidator());
    append(keyRangeMin, line, "0", QStringLiteral("Range min value"), new QDoubleValidator());
    append(keyRangeMax, line, "100", QStringLiteral("Range max value"), new QDoubleValidator());
    append(keyRangeTickIncMinor, line, "5", QStringLiteral("Range tick mark minor increment. Set to 0 to disable."),
           new QDoubleValidator());
    append(keyRangeTickIncMajor, line, "20", QStringLiteral("Range tick mark major increment. Set to 0 to disable."),
           new QDoubleValidator());
    append(keyTargetScaleFactor, line, "25", QStringLiteral("Target scale factor."), new QDoubleValidator());
    // The target scale multiplies a target's size: 0 and below draw, as
    // small or mirrored targets.
    for (const QString* key : {&keyFrameAngleStart, &keyFrameAngleEnd, &keyAngleMin, &keyAngleMax,
                               &keyAngleTickIncMajor, &keyAngleTickIncMinor, &keyRangeMin, &keyRangeMax,
                               &keyRangeTickIncMinor, &keyRangeTickIncMajor, &keyTargetScaleFactor})
        kavrioProperty(*key)->setNumberRule(KavrioProperty::NumberRule_finite);
    // Registered after the loop above because the finite-number rule has no meaning for a check
    // box.
    append(keyHighlightContour, KavrioProperty::InputType_checkBox, "false",
           QStringLiteral("If enable, highlight the target contour by forcing the alpha channel to no transparency "
                          "and setting the color saturation to maximum."),
           nullptr);

    if (KavrioProperty* styleSheet = kavrioProperty(QStringLiteral("style-sheet"))) {
        const QString className = QStringLiteral("PGuiItem_RadarMap_Widget");
        const QString header =
            appendDocTableHeader({QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("Property")});
        // The second name of each pair has to match a Q_PROPERTY of the class, since that is the
        // name a style sheet sets with the qproperty- prefix.
        const QList<QPair<const char*, const char*>> elements{{"Gauge text color", "axis_text_color"},
                                                              {"Gauge text font family", "axis_font_family"},
                                                              {"Gauge text font size", "axis_font_size"},
                                                              {"Gauge border", "frame_color"},
                                                              {"Gauge fill color", "frame_fill_color"},
                                                              {"Gauge axis color", "axis_color"}};
        QString rows;
        for (const auto& element : elements)
            rows += appendDocTableRow(
                {QString::fromLatin1(element.first), className, QString::fromLatin1(element.second)},
                QStringLiteral("td"));
        styleSheet->setDoc(QStringLiteral("Widget class: PGuiItem_RadarMap_Widget<br/>Elements:<table>") + header
                           + rows
                           + QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> "
                                            "page for more information on style sheet."));
    }

    setMinimumHeight(200);
    setMinimumWidth(200);
    // The fields are written directly rather than through setKavrioProperty, so construction
    // triggers no path rebuild and no change notice for each value.
    auto initial = [this](const QString& key) { return kavrioProperty(key)->getDefaultValue().toFloat(); };
    frameStart = initial(keyFrameAngleStart);
    frameEnd = initial(keyFrameAngleEnd);
    angleMin = initial(keyAngleMin);
    angleMax = initial(keyAngleMax);
    angleMajor = initial(keyAngleTickIncMajor);
    angleMinor = initial(keyAngleTickIncMinor);
    rangeMin = initial(keyRangeMin);
    rangeMax = initial(keyRangeMax);
    rangeMinor = initial(keyRangeTickIncMinor);
    rangeMajor = initial(keyRangeTickIncMajor);
    targetScale = initial(keyTargetScaleFactor);
    highlight = kavrioProperty(keyHighlightContour)->getDefaultValue().toBool();
    cornerRadius = 10.0f;
    // Stays 0 until resizeEvent finds a usable size. With radius 0 placeTarget puts every target
    // it accepts at the centre.
    radius = 0.0f;
    installEventFilter(this);
}

// --- Properties -------------------------------------------------------------------

QVariant PGuiItem_RadarMap_Widget::setKavrioProperty(QString name, QVariant value)
{
    // An unchanged value ends here, which saves the rebuild of all paths and a change notice. On
    // this way out the caller gets back its own value, while a real change returns the value as
    // stored.
    if (getKavrioProperty(name) == value)
        return value;

    // Values are kept as given: the geometry and the placement decide what
    // they can show of them.
    float* field = nullptr;
    // The chain picks just the address of the field, so that the conversion to float stands in one
    // place below. If the pointer stays null, the name is either the check box or one for the base
    // class.
    if (name == keyFrameAngleStart)
        field = &frameStart;
    else if (name == keyFrameAngleEnd)
        field = &frameEnd;
    else if (name == keyAngleMin)
        field = &angleMin;
    else if (name == keyAngleMax)
        field = &angleMax;
    else if (name == keyAngleTickIncMajor)
        field = &angleMajor;
    else if (name == keyAngleTickIncMinor)
        field = &angleMinor;
    else if (name == keyRangeMin)
        field = &rangeMin;
    else if (name == keyRangeMax)
        field = &rangeMax;
    else if (name == keyRangeTickIncMinor)
        field = &rangeMinor;
    else if (name == keyRangeTickIncMajor)
        field = &rangeMajor;
    else if (name == keyTargetScaleFactor)
        field = &targetScale;

    // Text that is no number converts to 0, which for a tick increment means that its marks are
    // switched off.
    if (field)
        *field = float(value.toReal());
    else if (name == keyHighlightContour)
        highlight = value.toBool();
    else
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);

    // Rebuilds the paths from the new values; the event argument is unused, so null is fine. This
    // also runs for properties handled by the base class, as the code does not tell which of them
    // affect the geometry.
    resizeEvent(nullptr);
    update();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_RadarMap_Widget::getKavrioProperty(QString name) const
{
    // The fields are the storage for these properties, so this reads them rather than the property
    // objects. setKavrioProperty depends on it twice: to detect an unchanged value and to report
    // the stored one, already narrowed to float.
    if (name == keyFrameAngleStart)
        return frameStart;
    if (name == keyFrameAngleEnd)
        return frameEnd;
    if (name == keyAngleMin)
        return angleMin;
    if (name == keyAngleMax)
        return angleMax;
    if (name == keyAngleTickIncMajor)
        return angleMajor;
    if (name == keyAngleTickIncMinor)
        return angleMinor;
    if (name == keyRangeMin)
        return rangeMin;
    if (name == keyRangeMax)
        return rangeMax;
    if (name == keyRangeTickIncMinor)
        return rangeMinor;
    if (name == keyRangeTickIncMajor)
        return rangeMajor;
    if (name == keyTargetScaleFactor)
        return targetScale;
    if (name == keyHighlightContour)
        return highlight;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

bool PGuiItem_RadarMap_Widget::acceptsDataItem(DataItem* signal)
{
    // typeId is tested as a bit mask, not for equality, so a type with further bits set passes as
    // long as the char bit is among them. A null signal is refused.
    return signal && (signal->typeId & DataItem::TypeId_char);
}

AbstractTreeItem* PGuiItem_RadarMap_Widget::createInstance()
{
    // The new widget shares the plugin but starts from the default property values; nothing of
    // this instance's settings or targets is copied.
    return new PGuiItem_RadarMap_Widget(getPlugin());
}

// --- Packets ------------------------------------------------------------------------

PGuiItem_RadarMap_Decoder::Limits PGuiItem_RadarMap_Widget::limits() const
{
    // The order must follow the fields of Limits, as the values are matched by position. Because
    // they are read anew for each packet, changed limits act from the next packet on.
    return {angleMin, angleMax, rangeMin, rangeMax};
}

void PGuiItem_RadarMap_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    // Cleared before decoding, so a packet that yields no records leaves an empty map instead of
    // the previous picture.
    targets.clear();
    // A warning is logged but does not end the call: whatever records the decoder has delivered
    // are still placed.
    const QString warning = PGuiItem_RadarMap_Decoder::decode(bytes, limits(), &records);
    if (!warning.isEmpty())
        qWarning() << warning;
    // An upper bound, since placeTarget may reject records; it spares the list from growing step
    // by step.
    targets.reserve(records.size());
    // One object can serve all records because placeTarget writes the colour and every field of
    // the shape before it returns true, so nothing carries over from the record before.
    Target target;
    for (const PGuiItem_RadarMap_Decoder::Record& record : qAsConst(records))
        if (placeTarget(record, &target))
            targets.append(target);
    // Goes through the base's merging of repaints instead of calling update() per packet; the
    // repaint itself is asked for in refreshDisplay.
    requestRefresh();
}

void PGuiItem_RadarMap_Widget::receiveDefault()
{
    targets.clear();
}

void PGuiItem_RadarMap_Widget::refreshDisplay()
{
    update();
}

bool PGuiItem_RadarMap_Widget::placeTarget(const PGuiItem_RadarMap_Decoder::Record& record, Target* target) const
{
    // In double: finite limits can still overflow a float difference. Equal
    // range limits put every target at the centre; equal or infinite angle
    // limits, and infinite range limits, leave no finite place: skipped.
    const double rangeSpan = double(rangeMax) - double(rangeMin);
    // Linear and not clamped: with range 0 to 100 and radius 200, distance 50 lands 100 pixels
    // out, and distance 120 would land at 240, where the clip in paintEvent hides what lies beyond
    // the rim.
    const double outward = rangeSpan == 0.0
                               ? 0.0
                               : (double(record.distance) - double(rangeMin)) * double(radius) / rangeSpan;
    // Uses frameStart and frameEnd as given, not sorted, so swapping them reverses the direction
    // in which angles grow. With the defaults, angle 60 gives -280 + 60 * 305 / 120 = -127.5
    // degrees.
    const double turn = double(frameStart)
                        + (double(record.angle) - double(angleMin)) * (double(frameEnd) - double(frameStart))
                              / (double(angleMax) - double(angleMin));
    // A byte of 255 means the full target scale: at the default 25, 255 gives 25 pixels and 51
    // gives 5. The size depends on neither the radius nor the range limits.
    const double width = record.width / 255.0 * double(targetScale);
    const double height = record.height / 255.0 * double(targetScale);
    // Tested before the first write to the target, so a rejected record leaves it untouched.
    // Infinities and NaN, such as 0 / 0 from equal angle limits, must not reach the painter's
    // transform.
    if (!std::isfinite(outward) || !std::isfinite(turn) || !std::isfinite(width) || !std::isfinite(height))
        return false;

    namespace Types = PGuiItem_RadarMap_Types;
    const int scale = Types::channelScale;
    // The largest channel value, 31, becomes 248 and not 255, so even the highest alpha leaves a
    // slight transparency.
    target->first = QColor(record.red * scale, record.green * scale, record.blue * scale, record.alpha * scale);
    Shape& shape = target->second;
    shape.angle = turn;
    shape.distance = outward;
    // Dividing by 255 makes 255 a full turn, the same direction as 0. A byte of 64 gives about
    // 90.35 degrees.
    shape.orientation = record.orientation * 360.0 / 255.0;
    shape.width = width;
    shape.height = height;
    // Copied without a check; paintEvent skips the forms it does not know.
    shape.form = record.form;
    return true;
}

// --- Colours and font set by style sheets ----------------------------------------

void PGuiItem_RadarMap_Widget::setAxisTextColor(const QVariant& value)
{
    // Colours are applied while painting and are no part of the stored paths, so a repaint is
    // enough and nothing has to be rebuilt.
    if (Dial::setPenColor(&textPen, value))
        update();
}

void PGuiItem_RadarMap_Widget::setFrameColor(const QVariant& value)
{
    if (Dial::setPenColor(&framePen, value))
        update();
}

void PGuiItem_RadarMap_Widget::setFrameFillColor(const QVariant& value)
{
    if (!value.canConvert<QBrush>())
        return;
    frameBrush = value.value<QBrush>();
    update();
}

void PGuiItem_RadarMap_Widget::setAxisColor(const QVariant& value)
{
    if (Dial::setPenColor(&axisPen, value))
        update();
}

void PGuiItem_RadarMap_Widget::setAxisFontFamily(const QVariant& value)
{
    axisFont.setFamily(value.toString());
    update();
}

void PGuiItem_RadarMap_Widget::setAxisFontSize(const QVariant& value)
{
    Dial::setFontSize(&axisFont, value);
    update();
}

// --- Geometry and drawing -----------------------------------------------------------

bool PGuiItem_RadarMap_Widget::drawable() const
{
    // The range limits are left out on purpose of the test: unusable ones cost the rings in
    // resizeEvent, while the outline and the spokes can still be drawn. NaN fails isfinite, so it
    // cannot slip through the comparison.
    return std::isfinite(angleMin) && std::isfinite(angleMax) && angleMin < angleMax && std::isfinite(frameStart)
           && std::isfinite(frameEnd);
}

void PGuiItem_RadarMap_Widget::buildFramePath(QPainterPath* path, float a1, float a2) const
{
    // Reads the radius field, which the caller has to set beforehand. The arcs are chosen so that
    // their turns add up to 360 degrees, which lets straight lines and arcs meet without a kink.
    const double sweep = double(a2) - double(a1);
    const double corner = double(cornerRadius);
    // The outline runs 25 pixels outside the scale's rim. The corner centres lie one corner radius
    // further in, so each corner circle touches the outer arc from inside: radius 100 gives an
    // outer arc at 125 and, with corners of 10, centres at 115.
    const double outer = double(radius) + 25.0;
    const QPointF startCentre = (outer - corner) * Dial::direction(double(a1));
    const QPointF endCentre = (outer - corner) * Dial::direction(double(a2));

    // Qt counts arc angles counter-clockwise, hence the negated directions.
    *path = QPainterPath();
    path->arcMoveTo(Dial::square(QPointF(), outer), -double(a1));
    path->arcTo(Dial::square(QPointF(), outer), -double(a1), -sweep);
    // Below a half turn the outline has three rounded corners: 90 degrees at each end of the arc
    // and 180 - sweep around the map's centre. A sweep of 60 turns 60 + 90 + 120 + 90 = 360. arcTo
    // itself adds the straight line from one corner to the next.
    if (sweep < 180.0) {
        path->arcTo(Dial::square(endCentre, corner), -double(a2), -90.0);
        path->arcTo(Dial::square(QPointF(), corner), -(double(a2) + 90.0), -(180.0 - sweep));
        path->arcTo(Dial::square(startCentre, corner), -(double(a1) - 90.0), -90.0);
    } else if (sweep < 360.0) {
        // From a half turn up, the two end corners share the gap and the line between them forms
        // the chord. For a sweep of 305 the gap is 55, so each corner turns 27.5 degrees.
        const double gap = 360.0 - sweep;
        path->arcTo(Dial::square(endCentre, corner), -double(a2), -gap / 2.0);
        path->arcTo(Dial::square(startCentre, corner), -(double(a1) - gap / 2.0), -gap / 2.0);
    }
    path->closeSubpath();
}

void PGuiItem_RadarMap_Widget::resizeEvent(QResizeEvent*)
{
    // Everything is emptied first, so that an early return below leaves no path or radius from an
    // earlier size or setting.
    framePath = QPainterPath();
    minorGridPath = QPainterPath();
    majorGridPath = QPainterPath();
    labelPath = QPainterPath();
    frameArea = QPainterPath();
    radius = 0.0f;
    const int width = this->width();
    const int height = this->height();
    // Frame angles that are no numbers have no outline to draw.
    if (width <= 0 || height <= 0 || !std::isfinite(frameStart) || !std::isfinite(frameEnd))
        return;

    // The paths are built over the sorted angles lo to hi, as buildFramePath needs them; whether
    // the axis is reversed matters just for the labels further down.
    const Dial::Scale scale = Dial::scaleOf(frameStart, frameEnd);
    // The outline's extent depends on the frame angles, so the radius is found in two passes: a
    // first radius gives a trial outline, and its bounds give the fitted radius. buildFramePath
    // reads the field, hence the assignment before each call.
    radius = Dial::firstRadius(width, height);
    QPainterPath probe;
    buildFramePath(&probe, scale.lo, scale.hi);
    radius = Dial::fittedRadius(radius, probe.controlPointRect(), width, height);
    buildFramePath(&framePath, scale.lo, scale.hi);

    const double r = double(radius);
    // The clip area for the targets ends at the scale's rim, inside the outline's margin. A full
    // turn takes a plain ellipse, because the sector form would add straight sides to the centre.
    if (scale.fullTurn()) {
        frameArea.addEllipse(Dial::square(QPointF(), r));
    } else {
        frameArea.moveTo(0.0, 0.0);
        frameArea.arcTo(Dial::square(QPointF(), r), -double(scale.lo), -double(scale.span));
        frameArea.closeSubpath();
    }

    // Written as negated comparisons so that NaN also returns here. The outline and clip area are
    // already built and stay.
    if (!(scale.span > 0.0f) || !(radius > 0.0f))
        return;

    // Marks and labels follow the gauges' rule: at most one mark a pixel,
    // one label a text height, so a tiny increment cannot build millions.
    const QFontMetrics metrics(axisFont);
    // At least 1, because it is used as a divisor below.
    const double textHeight = std::max(1, metrics.height());
    // Filled by the markStep calls that take its address and read right after each of them; the
    // spokes and both kinds of rings reuse it.
    double count = 0.0;
    if (std::isfinite(angleMin) && std::isfinite(angleMax) && angleMin < angleMax) {
        const double range = double(angleMax) - double(angleMin);
        const double arcLength = Dial::arcLength(r, scale.span);
        const double cap = Dial::markCap(arcLength);
        Dial::addMinorMarks(&minorGridPath, scale, range, angleMinor, r, cap);
        // A step of 0 skips the block. The step is in screen degrees while labels count in angle
        // units: with the defaults, 30 units correspond to 305 * 30 / 120 = 76.25 degrees.
        if (const float step = Dial::markStep(range, angleMajor, scale.span, cap, &count)) {
            // Labels are dropped all together when they would crowd, not thinned out; the spokes
            // remain.
            const bool labelled = count <= arcLength / textHeight;
            // The width of a sample text, not of the real label: a label starts this far plus 5
            // pixels inside the rim, so one wider than the sample reaches closer to the rim or
            // past it.
            const double inset = metrics.horizontalAdvance(QStringLiteral("360"));
            // The walk runs upward from lo, and in a reversed frame lo is frameEnd, which belongs
            // to angleMax. A frame from 25 to -280 is therefore labelled 120, 90, 60 and so on.
            const bool descending = frameStart > frameEnd;
            float label = descending ? angleMax : angleMin;
            const float labelStep = descending ? -angleMajor : angleMajor;
            // On a full turn the last mark would fall on the first, so the walk ends one step
            // earlier. The lambda advances the label itself, so it relies on being called once per
            // mark in rising order.
            Dial::walk(scale.lo, scale.fullTurn() ? scale.hi - step : scale.hi, step, count, [&](float angle) {
                majorGridPath.moveTo(r * Dial::direction(double(angle)));
                majorGridPath.lineTo(0.0, 0.0);
                if (labelled) {
                    QPainterPath text;
                    // Six significant digits hide the error that repeated float addition builds
                    // up, so increments of 0.1 still read 0.3.
                    text.addText(0.0, 0.0, axisFont, QString::number(double(label), 'g', 6));
                    // The call nearest the text acts first: the label is moved out along the x
                    // axis and then turned with its spoke, so it reads along the spoke.
                    labelPath.addPath(QTransform().rotate(double(angle)).translate(r - inset - 5.0, 0.0).map(text));
                }
                label += labelStep;
            });
        }
    }

    if (std::isfinite(rangeMin) && std::isfinite(rangeMax) && rangeMin < rangeMax) {
        const double range = double(rangeMax) - double(rangeMin);
        const double cap = Dial::markCap(r);
        // arcMoveTo starts a new subpath for each ring; without it, arcTo would draw a line from
        // the end of the previous ring.
        auto ring = [&](QPainterPath& path, float ringRadius) {
            const QRectF box = Dial::square(QPointF(), double(ringRadius));
            path.arcMoveTo(box, -double(scale.lo));
            path.arcTo(box, -double(scale.lo), -double(scale.span));
        };
        // Half a step of slack keeps the outermost ring when rounding puts it just above the
        // radius: at radius 100 and step 20 the limit is 110, which takes in 100 but not 120.
        if (const float step = Dial::markStep(range, rangeMinor, radius, cap, &count))
            Dial::walk(0.0f, radius + step / 2.0f, step, count,
                       [&](float ringRadius) { ring(minorGridPath, ringRadius); });
        if (const float step = Dial::markStep(range, rangeMajor, radius, cap, &count)) {
            const bool labelled = count <= r / textHeight;
            float label = rangeMin;
            Dial::walk(0.0f, radius + step / 2.0f, step, count, [&](float ringRadius) {
                ring(majorGridPath, ringRadius);
                // Zero and negative values get no label, so with a range from 0 the ring of no
                // size at the centre stays unmarked. The label still advances below, which keeps
                // the later ones right.
                if (labelled && label > 0.0f) {
                    QPainterPath text;
                    text.addText(0.0, 0.0, axisFont, QString::number(double(label), 'g', 6));
                    // Read from the last call: the text is turned a quarter, moved out to its ring
                    // and then turned to the frame's lower edge. It thus starts on that edge and
                    // runs clockwise into the sector, across the radius.
                    labelPath.addPath(QTransform()
                                          .rotate(double(scale.lo))
                                          .translate(double(ringRadius), 0.0)
                                          .rotate(90.0)
                                          .map(text));
                }
                label += rangeMajor;
            });
        }
    }
}

void PGuiItem_RadarMap_Widget::paintEvent(QPaintEvent*)
{
    if (!drawable())
        return;
    QPainter painter(this);
    Dial::paintOutline(&painter, framePath, framePen, frameBrush);
    // The labels take only the text pen's colour, in a plain pen.
    Dial::paintScale(&painter, axisPen, majorGridPath, minorGridPath, QPen(textPen.color()), labelPath);

    // Set after the outline and scale, which reach beyond this area, and before the targets. The
    // clip is fixed in the coordinates valid now, so the per-target transforms below do not move
    // it.
    painter.setClipPath(frameArea);
    // Each target is drawn in its own frame, set as the painter's transform,
    // from a box or three corners on the stack: nothing is allocated per
    // target but a pen and a brush where the colour changes.
    namespace Types = PGuiItem_RadarMap_Types;
    const QTransform base = painter.transform();
    // Makes the first drawn target set pen and brush whatever its colour. Later ones do so when
    // the colour differs from the one before, so runs of equal colour are cheapest.
    bool coloured = false;
    QColor current;
    for (const Target& target : qAsConst(targets)) {
        const Shape& shape = target.second;
        if (shape.form > Types::formTriangle)
            continue;
        if (!coloured || target.first != current) {
            coloured = true;
            current = target.first;
            QColor contour = current;
            // Keeps hue and brightness but forces full saturation and opacity, for the contour
            // alone; the fill keeps its own alpha. A colour of 248, 120, 120 gets an opaque
            // contour of 248, 0, 0, while a grey has no hue and stays grey.
            if (highlight)
                contour.setHsvF(contour.hsvHueF(), 1.0, contour.valueF(), 1.0);
            painter.setPen(QPen(contour, 1.0));
            painter.setBrush(current);
        }
        // The placement acts first, then the map's own transform. Starting from base each time
        // replaces the previous target's transform instead of adding to it.
        painter.setTransform(shape.placement() * base);
        const QRectF box = shape.box();
        switch (shape.form) {
        case Types::formEllipse:
            painter.drawEllipse(box);
            break;
        case Types::formRectangle:
            painter.drawRect(box);
            break;
        case Types::formTriangle: {
            // The y axis points down, so before any turn the base is at the bottom and the apex on
            // top: a 10 x 20 box gives (-5, 10), (5, 10) and (0, -10).
            const QPointF corners[3] = {{-shape.width / 2.0, shape.height / 2.0},
                                        {shape.width / 2.0, shape.height / 2.0},
                                        {0.0, -shape.height / 2.0}};
            painter.drawPolygon(corners, 3);
            break;
        }
        default:
            break;
        }
    }
}
