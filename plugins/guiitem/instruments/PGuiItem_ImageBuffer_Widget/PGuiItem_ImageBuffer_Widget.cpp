/*
 * Shows packets of image points as a false-colour picture inside a frame with X and Y axes and a Z
 * colour legend. rebuildFrame draws titles, ticks, labels and legend into a cached image;
 * paintEvent lays that image down, decodes the stored packet and scales the picture into the data
 * area. Changes of property, legend size or widget size go through reload, which rebuilds the
 * frame, while a new packet only replaces the buffer and asks for a refresh. Both halves share
 * dataWidth, dataHeight and the text sizes, which rebuildFrame sets, so it has to run before a
 * paint can place the picture.
 */
#include "PGuiItem_ImageBuffer_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PGuiItem_ImageBuffer_Decoder.h"
#include "Plugin_GuiItem_ColorScale.h"

#include <QDoubleValidator>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each key is used three times: to append the property in the constructor, and to pick the member
// in setKavrioProperty and in getKavrioProperty. A new key needs all three, or it falls through to
// the base class.
const QString keyLabelX = QStringLiteral("label-x");
const QString keyMinX = QStringLiteral("min-x");
const QString keyMaxX = QStringLiteral("max-x");
const QString keyUnitX = QStringLiteral("unit-x");
const QString keyLabelY = QStringLiteral("label-y");
const QString keyMinY = QStringLiteral("min-y");
const QString keyMaxY = QStringLiteral("max-y");
const QString keyUnitY = QStringLiteral("unit-y");
const QString keyLabelZ = QStringLiteral("label-z");
const QString keyScaleZ = QStringLiteral("scale-z");
const QString keyMinZ = QStringLiteral("min-z");
const QString keyMaxZ = QStringLiteral("max-z");
const QString keyUnitZ = QStringLiteral("unit-z");
const QString textLinear = QStringLiteral("linear");
const QString textLog10 = QStringLiteral("log10");
const QString textEnabled = QStringLiteral("enabled");
const QString textDisabled = QStringLiteral("disabled");

// A range value as the item keeps it: the single-precision float of the
// value, widened again. Numbers beyond the float range become infinite
// rather than undefined; text that is no number becomes 0.
double toStoredFloat(const QVariant& value)
{
    // 0.1 comes back as 0.10000000149..., the nearest float. A NaN fails both comparisons below
    // and stays NaN.
    const double number = value.toDouble();
    if (number > double(std::numeric_limits<float>::max()))
        return double(std::numeric_limits<float>::infinity());
    if (number < -double(std::numeric_limits<float>::max()))
        return -double(std::numeric_limits<float>::infinity());
    return double(float(number));
}

// "X axis" with "mm" gives "X axis (mm)"; without a unit the label stands alone. Both texts go in
// with a single arg call, so a "%2" typed in the label is not replaced by the unit.
QString titled(const QString& label, const QString& unit)
{
    return unit.isEmpty() ? label : QStringLiteral("%1 (%2)").arg(label, unit);
}

// A coordinate of the frame as a painter takes it. Anything the frame
// cannot show is pulled in to just outside its edge, so a tick keeps its
// visible part and nothing far away overflows an int.
int toPixel(qint64 position, qint64 extent)
{
    // With an extent of 500, a position of 10000000000 becomes 500 and one of -3000 becomes -1,
    // both one pixel outside the visible 0 to 499.
    return int(std::clamp<qint64>(position, -1, extent));
}

// Whether a box of `size` pixels starting at `position` touches [0, extent).
bool touches(qint64 position, qint64 size, qint64 extent)
{
    // The end is exclusive: a box of 5 pixels at -5 covers -5 to -1 and does not touch, while one
    // at -4 does.
    return position < extent && position + size > 0;
}

} // namespace

PGuiItem_ImageBuffer_Widget::PGuiItem_ImageBuffer_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("imageBuffer"), false, false, false, QStringLiteral("horizontal"))
{
    // Registers the compiled-in resources even when the code is linked from a static library. The
    // argument is the base name of the .qrc file and has to follow it if that is renamed.
    Q_INIT_RESOURCE(PGuiItem_ImageBuffer_Widget);
    displayName = QStringLiteral("ImageBuffer");

    setKavrioPropertyEnable(QStringLiteral("data-out"), false);
    if (KavrioProperty* enabled = kavrioProperty(QStringLiteral("enabled"))) {
        enabled->setDefaultValue(textEnabled);
        enabled->setOptions(QStringList{textEnabled, textDisabled});
        enabled->setDoc(QStringLiteral("Defines if the widget can get focus for user interaction or if the widget "
                                       "is greyed out.<ul><li>%1: The widget can always get focus</li><li>%2: The "
                                       "widget is always greyed out</li></ul>")
                            .arg(textEnabled, textDisabled));
    }
    enabledMode = EnabledMode_enabled;

    // Creates a property, hands it to appendProperty and returns the pointer, so that callers can
    // add options or a validator. The helpers below build on it and differ only in what they
    // attach.
    auto append = [this](const QString& key, KavrioProperty::InputType inputType, const char* initial,
                         const QString& doc, bool mandatory = false, bool omitIfDefault = true) {
        auto* property = appendProperty(
            new KavrioProperty(key, inputType, true, QString::fromLatin1(initial), mandatory, omitIfDefault));
        property->setDoc(doc);
        return property;
    };
    auto label = [&append](const QString& key, const char* initial, const char* doc) {
        append(key, KavrioProperty::InputType_lineEdit, initial, QString::fromLatin1(doc));
    };
    auto number = [&append](const QString& key, const char* initial, const char* doc) {
        KavrioProperty* property = append(key, KavrioProperty::InputType_lineEdit, initial, QString::fromLatin1(doc));
        property->setValidator(new QDoubleValidator());
        property->setNumberRule(KavrioProperty::NumberRule_finite);
    };
    auto unit = [&append](const QString& key, const char* doc) {
        append(key, KavrioProperty::InputType_lineEdit, "", QString::fromLatin1(doc))
            ->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_unit));
    };
    label(keyLabelX, "X axis", "X axis label");
    number(keyMinX, "0", "Minimal X axis value.");
    number(keyMaxX, "100", "Maximal X axis value.");
    unit(keyUnitX, "X axis unit");
    label(keyLabelY, "Y axis", "Y axis label");
    number(keyMinY, "0", "Minimal Y axis value.");
    number(keyMaxY, "100", "Maximal Y axis value.");
    unit(keyUnitY, "Y axis unit");
    label(keyLabelZ, "Z axis", "Z axis label");
    // The only property here passed as mandatory and not omitted when it holds its default.
    append(keyScaleZ, KavrioProperty::InputType_comboBox, "linear",
           QStringLiteral("Z axis scale format:<ul><li>%1: Linear scale</li><li>%2: Log 10 scale</li></ul>")
               .arg(textLinear, textLog10),
           true, false)
        ->setOptions(QStringList{textLinear, textLog10});
    number(keyMinZ, "0", "Minimal Z axis value.");
    number(keyMaxZ, "100", "Maximal Z axis value.");
    unit(keyUnitZ, "Z axis unit");

    if (KavrioProperty* styleSheet = kavrioProperty(QStringLiteral("style-sheet"))) {
        const QString td = QStringLiteral("td");
        QString text = QStringLiteral("Widget class: PGuiItem_ImageBuffer_Widget<br/>Elements:<table>");
        text += appendDocTableHeader({QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("ID")});
        text += appendDocTableRow({QStringLiteral("Image"), QStringLiteral("QLabel"), QStringLiteral("__image")}, td);
        text += appendDocTableRow(
            {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")}, td);
        text += appendDocTableRow(
            {QStringLiteral("Unit label min"), QStringLiteral("QLabel"), QStringLiteral("__labelMin")}, td);
        text += appendDocTableRow(
            {QStringLiteral("Unit label max"), QStringLiteral("QLabel"), QStringLiteral("__labelMax")}, td);
        text += QStringLiteral("</table> <table> ");
        text += appendDocTableHeader(
            {QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("Property")});
        text += appendDocTableRow({QStringLiteral("Legend width in pixel"),
                                   QStringLiteral("PGuiItem_ImageBuffer_Widget"), QStringLiteral("legend_width")},
                                  td);
        text += appendDocTableRow({QStringLiteral("Legend height in pixel"),
                                   QStringLiteral("PGuiItem_ImageBuffer_Widget"), QStringLiteral("legend_height")},
                                  td);
        text += QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> page for more "
                               "information on style sheet.");
        styleSheet->setDoc(text);
    }

    // getKavrioProperty answers from these members and not from the KavrioProperty objects, so the
    // texts must equal the initial values given above.
    xLabel = QStringLiteral("X axis");
    yLabel = QStringLiteral("Y axis");
    zLabel = QStringLiteral("Z axis");

    installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

AbstractTreeItem* PGuiItem_ImageBuffer_Widget::createInstance()
{
    // The new item shares the plugin but starts from the constructor's defaults; no property value
    // or packet is carried over here.
    return new PGuiItem_ImageBuffer_Widget(plugin);
}

bool PGuiItem_ImageBuffer_Widget::acceptsDataItem(DataItem* signal)
{
    // The type is tested as a bit mask, so a signal is accepted when its char bit is set, whatever
    // other bits it has. A null signal is refused.
    return signal && (signal->typeId & DataItem::TypeId_char);
}

void PGuiItem_ImageBuffer_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    rebuildFrame();
}

void PGuiItem_ImageBuffer_Widget::refreshTreeItemView()
{
    update();
}

void PGuiItem_ImageBuffer_Widget::refreshDisplay()
{
    update();
}

void PGuiItem_ImageBuffer_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    // Only the latest packet is kept. Decoding waits for paintEvent, so a packet replaced before
    // the next paint costs no decoding.
    buffer = std::move(bytes);
    requestRefresh();
}

void PGuiItem_ImageBuffer_Widget::receiveDefault()
{
    // With an empty buffer paintEvent stops after the frame, so the axes and the legend stay
    // visible without a picture.
    buffer.clear();
    picture = QImage();
    refreshTreeItemView();
}

void PGuiItem_ImageBuffer_Widget::decodeBuffer(const QByteArray& packet)
{
    QString warning;
    // A refused packet leaves the picture null, so paintEvent shows the frame alone. The buffer is
    // kept, so the warning is repeated at each paint until another packet arrives. An empty packet
    // gives no warning.
    if (!PGuiItem_ImageBuffer_Decoder::decode(packet, zMin, zMax, zScale == ZScale_log10, picture, warning)
        && !warning.isEmpty())
        qWarning() << warning;
}

void PGuiItem_ImageBuffer_Widget::setLegendWidth(unsigned int width)
{
    // A width or a height of 0 hides the whole legend, and rebuildFrame then gives its room to the
    // data area.
    legendWidth = width;
    reload();
}

void PGuiItem_ImageBuffer_Widget::setLegendHeight(unsigned int height)
{
    legendHeight = height;
    reload();
}

QVariant PGuiItem_ImageBuffer_Widget::setKavrioProperty(QString name, QVariant value)
{
    // An unchanged value ends here, without rebuilding the frame or raising a data change.
    if (getKavrioProperty(name) == value)
        return value;

    if (name == keyLabelX)
        xLabel = value.toString();
    else if (name == keyUnitX)
        xUnit = value.toString();
    else if (name == keyLabelY)
        yLabel = value.toString();
    else if (name == keyUnitY)
        yUnit = value.toString();
    else if (name == keyLabelZ)
        zLabel = value.toString();
    else if (name == keyUnitZ)
        zUnit = value.toString();
    else if (name == keyMinX)
        xMin = toStoredFloat(value);
    else if (name == keyMaxX)
        xMax = toStoredFloat(value);
    else if (name == keyMinY)
        yMin = toStoredFloat(value);
    else if (name == keyMaxY)
        yMax = toStoredFloat(value);
    else if (name == keyMinZ)
        // The log10 scale starts at 0 whatever is written.
        zMin = zScale == ZScale_log10 ? 0.0 : toStoredFloat(value);
    else if (name == keyMaxZ)
        zMax = toStoredFloat(value);
    else if (name == keyScaleZ) {
        const QString text = value.toString();
        // Any other text leaves the scale as it was, and the caller gets the kept scale back as
        // the return value.
        if (text == textLinear) {
            zScale = ZScale_linear;
        } else if (text == textLog10) {
            zScale = ZScale_log10;
            // Going back to linear keeps this 0: the earlier minimum is not restored, so min-z has
            // to be written after the scale is linear again.
            zMin = 0.0;
        }
    } else {
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    }
    reload();
    refreshTreeItemView();
    raiseDataChanged();
    // Reads the value back, so the caller sees what was really stored: writing 5 to min-z on the
    // log10 scale returns 0.
    return getKavrioProperty(name);
}

QVariant PGuiItem_ImageBuffer_Widget::getKavrioProperty(QString name) const
{
    if (name == keyLabelX)
        return xLabel;
    if (name == keyUnitX)
        return xUnit;
    if (name == keyLabelY)
        return yLabel;
    if (name == keyUnitY)
        return yUnit;
    if (name == keyLabelZ)
        return zLabel;
    if (name == keyUnitZ)
        return zUnit;
    // The ranges hold floats (see toStoredFloat): handed on as such, they
    // are written as the floats they are.
    if (name == keyMinX)
        return float(xMin);
    if (name == keyMaxX)
        return float(xMax);
    if (name == keyMinY)
        return float(yMin);
    if (name == keyMaxY)
        return float(yMax);
    if (name == keyMinZ)
        return float(zMin);
    if (name == keyMaxZ)
        return float(zMax);
    if (name == keyScaleZ)
        return zScale == ZScale_log10 ? textLog10 : textLinear;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

int PGuiItem_ImageBuffer_Widget::pictureLeft() const
{
    // Must equal `left` in rebuildFrame, just as pictureTop must equal `top`; otherwise the
    // picture slides away from its ticks.
    return 2 * margin + 1 + labelWidth + tickLength;
}

int PGuiItem_ImageBuffer_Widget::pictureTop() const
{
    return textHeight + 2 * margin + 1;
}

void PGuiItem_ImageBuffer_Widget::resizeEvent(QResizeEvent*)
{
    // The frame is drawn for one exact widget size, so each resize needs a new one.
    reload();
}

void PGuiItem_ImageBuffer_Widget::rebuildFrame()
{
    {
        // Measures with a painter on an image, because the frame's texts are drawn by such a
        // painter too and not with the widget's own font. The block ends the painter before its
        // image goes.
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter measure(&scratch);
        const QFontMetrics metrics(measure.font());
        textHeight = metrics.height();
        labelWidth = metrics.horizontalAdvance(QStringLiteral("+00000.000"));
    }
    const qint64 m = margin;
    const qint64 T = tickLength;
    const qint64 L = labelWidth;
    const qint64 H = textHeight;
    const qint64 LW = legendWidth;
    const qint64 LH = legendHeight;
    const bool legendShown = LW != 0 && LH != 0;

    // Sizes in 64 bits: a legend of up to 2^32 - 1 pixels from a style sheet
    // leaves the data area far below zero, never wrapped around.
    dataWidth = qint64(width()) - (3 * m + 2 + L);
    // With margin 5, labels 60, ticks 5, a legend of 20 and a widget 600 wide, dataWidth is 600 -
    // 77 - 90 = 433 and frameWidth below comes to 598. That is width() - 2, which leaves one pixel
    // on each side when paintEvent draws the frame at (1, 1).
    if (legendShown)
        dataWidth -= LW + T + m + L;
    dataHeight = qint64(height()) - (5 * m + 2 + 3 * H);
    // The bar is never taller than the data area. If that is negative, so is the bar height, and
    // the loop that paints the bar does not run.
    const qint64 barHeight = std::min(LH, dataHeight);

    const qint64 frameWidth = 3 * m + L + T + dataWidth + (legendShown ? LW + m + L : 0);
    const qint64 frameHeight = 5 * m + 3 * H + dataHeight;
    if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > std::numeric_limits<int>::max()
        || frameHeight > std::numeric_limits<int>::max()) {
        // No frame is drawn, but dataWidth and dataHeight keep their new values. The reverse also
        // happens: a small widget can have a valid frame and a data area below zero, which is why
        // paintEvent checks both.
        frame = QImage();
        return;
    }
    QImage next(int(frameWidth), int(frameHeight), QImage::Format_RGB32);
    if (next.isNull()) {
        frame = QImage();
        return;
    }
    next.fill(background);

    // The same origin as pictureLeft() and pictureTop(), reckoned in 64 bits; change them
    // together.
    const qint64 left = 2 * m + 1 + L + T;
    const qint64 top = H + 2 * m + 1;
    const qint64 bottom = top + dataHeight;
    auto px = [frameWidth](qint64 x) { return toPixel(x, frameWidth); };
    auto py = [frameHeight](qint64 y) { return toPixel(y, frameHeight); };

    QPainter painter(&next);
    painter.setPen(QColor(Qt::black));

    // A QRect made of two points includes both corners: rows m + 1 to m + H are exactly H pixels
    // high.
    painter.drawText(QRect(QPoint(1, int(m + 1)), QPoint(int(frameWidth), int(m + H))), Qt::AlignCenter,
                     titled(zLabel, zUnit));

    if (legendShown) {
        const qint64 x0 = left + dataWidth + m;
        // The bar, pixel by pixel: only the part inside the frame.
        const qint64 firstColumn = std::max<qint64>(x0, 0);
        // A bar from -30 with a width of 50 paints columns 0 to 19. If it lies wholly outside, the
        // first column exceeds the last and the loop below does nothing.
        const qint64 lastColumn = std::min<qint64>(x0 + LW - 1, frameWidth - 1);
        for (qint64 j = 0; j <= barHeight && firstColumn <= lastColumn; ++j) {
            const qint64 row = top + j;
            if (row < 0 || row >= frameHeight)
                continue;
            // The index runs from barHeight in the top row down to 0 in the bottom row, so the
            // highest colour is on top. The bar is coloured linearly on both scales; only the
            // labels beside it move.
            const QRgb color = Plugin_GuiItem_ColorScale::getColorFromIndex(double(barHeight - j), 0.0,
                                                                            double(barHeight));
            // Writes into the image while the painter is open on it. This works as long as `next`
            // has no copy, since scanLine would then detach it and change other pixels than the
            // painter does.
            auto* pixels = reinterpret_cast<QRgb*>(next.scanLine(int(row)));
            std::fill(pixels + firstColumn, pixels + lastColumn + 1, color);
        }
        for (int k = 0; k <= 10; ++k) {
            double value = 0.0;
            qint64 y = 0;
            if (zScale == ZScale_log10) {
                // One label a decade, ending at zMax: 1000 gives 1, 10, 100 and 1000 for k from 7
                // to 10, and the smaller ones are skipped below.
                value = zMax / std::pow(10.0, 10 - k);
                // No label below 1, and none where the scale has no finite
                // place for it (an infinite or NaN top).
                if (!(value >= 1.0) || !std::isfinite(value))
                    continue;
                // The bottom of the bar stands for 0.1, one decade below 1. With zMax 1000 and a
                // bar of 200, the label 1 sits 50 pixels up (200 * 1 / 4), 10 at 100, 100 at 150
                // and 1000 at the top.
                const double position = double(barHeight) * (std::log10(value) + 1.0) / (std::log10(zMax) + 1.0);
                if (!std::isfinite(position) || std::fabs(position) > double(std::numeric_limits<int>::max()))
                    continue;
                y = top + barHeight - qint64(position);
            } else {
                // From 0 to 100 on a bar of 200, k = 3 gives the value 30, placed 60 pixels above
                // the bottom.
                value = zMin + k * (zMax - zMin) / 10.0;
                y = top + barHeight - (k * barHeight) / 10;
            }
            if (y < -H || y > frameHeight + H)
                continue;
            // Ticks point inward from both edges of the bar. Both ends share one y, so pulling an
            // x in to the frame shortens a tick without tilting it.
            if (touches(x0, T + 1, frameWidth))
                painter.drawLine(px(x0), py(y), px(x0 + T), py(y));
            if (touches(x0 + LW - T - 1, T + 1, frameWidth))
                painter.drawLine(px(x0 + LW - T - 1), py(y), px(x0 + LW - 1), py(y));
            const qint64 textLeft = x0 + LW + m;
            // The negative field width pads on the right, so the numbers start next to the bar.
            // The Y labels use a positive width and right alignment to end next to their ticks.
            if (touches(textLeft, L, frameWidth))
                painter.drawText(QRect(int(textLeft), int(y - H / 2), int(L), int(H)), Qt::AlignLeft,
                                 QStringLiteral("%1").arg(value, -7, 'g'));
        }
    }

    for (int k = 0; k <= 10; ++k) {
        // Counts upwards from the bottom: with bottom at 450 and a data height of 400, k = 3 lands
        // on 330 and, for a range of 0 to 100, is labelled 30.
        const qint64 y = qint64(double(bottom) - k * double(dataHeight) / 10.0);
        const double value = yMin + k * (yMax - yMin) / 10.0;
        if (y < -H || y > frameHeight + H)
            continue;
        painter.drawText(QRect(int(m + 1), int(y - H / 2), int(L), int(H)), Qt::AlignRight,
                         QStringLiteral("%1").arg(value, 7, 'g'));
        // The tick ends at `left`, the edge of the data area, with one margin between its start
        // and the label.
        painter.drawLine(int(2 * m + 1 + L), int(y), int(2 * m + 1 + L + T), int(y));
    }

    for (int k = 0; k <= 10; ++k) {
        const qint64 x = qint64(double(left) + k * double(dataWidth) / 10.0);
        // A label is centred on its tick, so the test reaches half a label to each side; tick and
        // label are skipped together when both lie outside.
        if (!touches(x - L / 2, L + 1, frameWidth))
            continue;
        const double value = xMin + k * (xMax - xMin) / 10.0;
        if (bottom >= -T && bottom <= frameHeight)
            painter.drawLine(int(x), int(bottom), int(x), int(bottom + T));
        if (touches(bottom + T + m, H, frameHeight))
            painter.drawText(QRect(int(x - L / 2), int(bottom + T + m), int(L), int(H)), Qt::AlignHCenter,
                             QStringLiteral("%1").arg(value, 0, 'g'));
    }

    // Stacked below the data area: tick, margin, number, margin, then the title.
    const qint64 xTitleTop = bottom + T + 2 * m + H;
    if (touches(xTitleTop, H, frameHeight))
        painter.drawText(QRect(QPoint(1, int(xTitleTop)), QPoint(int(frameWidth), int(xTitleTop + H - 1))),
                         Qt::AlignCenter, titled(xLabel, xUnit));

    painter.save();
    painter.rotate(-90);
    // After the rotation x runs up the frame and y to the right, so this shift puts the origin at
    // the bottom left. With a frame height of 300 and margin 5, the text's point (1, 1) lands on
    // (6, 299). Shifting before rotating would throw the title out of the frame.
    painter.translate(-double(frameHeight), double(m));
    painter.drawText(QRect(QPoint(1, 1), QPoint(int(frameHeight), int(H))), Qt::AlignCenter, titled(yLabel, yUnit));
    painter.restore();
    // The painter still points at `next`, so it has to finish before the image is moved away.
    painter.end();

    frame = std::move(next);
}

void PGuiItem_ImageBuffer_Widget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!frame.isNull())
        painter.drawImage(1, 1, frame);
    if (buffer.isEmpty())
        return;
    // Decoding at each paint means that a changed Z range or scale recolours the stored packet
    // without a new one arriving.
    decodeBuffer(buffer);
    if (picture.isNull() || dataWidth <= 0 || dataHeight <= 0)
        return;
    // Nearest-pixel scaling, drawn straight from the picture: no scaled copy.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(pictureLeft() + 1, pictureTop() + 1, int(dataWidth), int(dataHeight)), picture);
}
