#include "xyGraphChannel.h"

#include "Plugin_GuiItem_Colors.h"
#include "xyGraph.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRectF>

#include <cmath>

namespace {

bool isFinite(double value)
{
    return std::isfinite(value);
}

// The dash pattern of a custom dash line (pen style Qt::NoPen), drawn as the
// filled outline of the stroked trace.
QVector<qreal> customDashPattern()
{
    return {1, 4, 3, 4, 9, 4, 27, 4, 9, 4, 3, 4};
}

} // namespace

xyGraphChannel::xyGraphChannel()
    : pen(QBrush(Qt::blue), 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin)
{
    stroker.setWidth(pen.width());
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setDashPattern(customDashPattern());
}

xyGraphChannel::~xyGraphChannel() = default;

bool xyGraphChannel::canPlace() const
{
    return graph && graph->view.isUsable() && isFinite(offsetX) && isFinite(offsetY) && isFinite(scaleX)
           && isFinite(scaleY) && scaleX != 0.0 && scaleY != 0.0;
}

xyGraphTransform xyGraphChannel::transform() const
{
    // px = ((x + offsetX) / scaleX + scrollChX + panChX) / divisionsX / unitsPerDivX * zoomX * width
    // py = (1 - ((y + offsetY) / scaleY + scrollChY + panChY) / divisionsY / unitsPerDivY * zoomY) * height
    const xyGraphView& view = graph->view;
    const double pixelsPerUnitX = view.zoomX * view.width / (view.divisionsX * view.unitsPerDivX());
    const double pixelsPerUnitY = view.zoomY * view.height / (view.divisionsY * view.unitsPerDivY());
    xyGraphTransform t;
    t.kx = pixelsPerUnitX / scaleX;
    t.bx = offsetX * t.kx + (view.scrollChX + view.panChX) * pixelsPerUnitX;
    t.ky = -pixelsPerUnitY / scaleY;
    t.by = view.height + offsetY * t.ky - (view.scrollChY + view.panChY) * pixelsPerUnitY;
    return t;
}

QPoint xyGraphChannel::scale(QPointF point) const
{
    if (!canPlace())
        return QPoint();
    return transform().map(point);
}

QPointF xyGraphChannel::unscale(QPoint pixel) const
{
    if (!canPlace())
        return QPointF();
    const xyGraphView& view = graph->view;
    double x = double(pixel.x()) / view.width * view.divisionsX * view.unitsPerDivX() / view.zoomX
               - (view.scrollChX + view.panChX);
    double y = (1.0 - double(pixel.y()) / view.height) * view.divisionsY * view.unitsPerDivY() / view.zoomY
               - (view.scrollChY + view.panChY);
    x = x * scaleX - offsetX;
    y = y * scaleY - offsetY;
    return QPointF(x, y);
}

void xyGraphChannel::setUnitY(QString unit)
{
    unitY = std::move(unit);
}

void xyGraphChannel::setColor(QString name)
{
    pen.setColor(QColor(Plugin_GuiItem_colors.getColor(name)));
}

QString xyGraphChannel::getColor() const
{
    return Plugin_GuiItem_colors.getColor(pen.color().rgb());
}

void xyGraphChannel::setWidth(int width)
{
    pen.setWidth(width);
}

int xyGraphChannel::getWidth() const
{
    return pen.width();
}

void xyGraphChannel::setFormatString(QString format)
{
    formatString = std::move(format);
}

QString xyGraphChannel::getFormatString() const
{
    return formatString;
}

void xyGraphChannel::setFormatFieldWidth(int width)
{
    formatFieldWidth = width;
}

int xyGraphChannel::getFormatFieldWidth() const
{
    return formatFieldWidth;
}

void xyGraphChannel::setFormatFillChar(QChar fill)
{
    formatFillChar = fill;
}

QChar xyGraphChannel::getFormatFillChar() const
{
    return formatFillChar;
}

void xyGraphChannel::setFormatPrecision(int precision)
{
    formatPrecision = precision;
}

int xyGraphChannel::getFormatPrecision() const
{
    return formatPrecision;
}

void xyGraphChannel::setFormatFormat(char format)
{
    formatFormat = format;
}

char xyGraphChannel::getFormatFormat() const
{
    return formatFormat;
}

QString xyGraphChannel::getFormatedValue(float value)
{
    // A format without a place marker is shown as it is, rather than have
    // QString::arg complain on every paint.
    if (!formatString.contains(QLatin1Char('%')))
        return formatString;
    // No fill character pads with blanks, not with zero characters; field
    // width and precision from a file are bounded, as every value display's
    // are, so that a paint never builds a text of gigabytes.
    const int fieldWidth = qBound(-1024, formatFieldWidth, 1024);
    const int precision = qMin(formatPrecision, 99);
    const QChar fill = formatFillChar.isNull() ? QLatin1Char(' ') : formatFillChar;
    return formatString.arg(double(value), fieldWidth, formatFormat, precision, fill);
}

void xyGraphChannel::paintLegend(QPainter* painter, QPoint pos, QRect itemRect, QFont font)
{
    const QFontMetrics metrics(font);
    const int lineSpacing = metrics.lineSpacing();
    legendRect = itemRect.translated(pos - itemRect.topLeft());
    const QPainterPath box = roundedBox(itemRect, 12);

    painter->save();
    painter->translate(pos);
    if (pen.style() == Qt::NoPen)
        painter->fillPath(box, QBrush(pen.color()));
    else
        painter->strokePath(box, pen);
    painter->setFont(font);
    painter->setPen(textPen);
    QRect textRect = itemRect.translated(legendSpacingX, legendSpacingY);
    // A box narrowed for want of room shortens its texts rather than cut
    // them off at its edge.
    const int textWidth = qMax(0, itemRect.width() - 2 * legendSpacingX);
    auto line = [&](const QString& text) {
        painter->drawText(textRect, Qt::AlignLeft, metrics.elidedText(text, Qt::ElideRight, textWidth));
        textRect.translate(0, lineSpacing);
    };
    // A unit that brings its own leading blank (as a graph channel's does)
    // gets no second one.
    const QString unit = unitY.startsWith(QLatin1Char(' ')) ? unitY : QLatin1Char(' ') + unitY;
    line(QStringLiteral("%1: %2").arg(QString::number(id), name));
    line(QStringLiteral("Y: ") + QString::number(scaleY, 'g', 6) + unit + QStringLiteral("/Div"));
    if (!points.empty())
        line(QStringLiteral("Value: ") + getFormatedValue(float(valueAtMarker.y())) + unit);
    painter->restore();
}

void xyGraphChannel::clear()
{
    points.clear();
    trace.clear();
    droppedPoints = 0;
    path.clear();
    valueAtMarker = QPointF();
    rebuild = true;
    ++revision;
    if (graph)
        graph->wakeTick();
}

double xyGraphChannel::last()
{
    return points.back().y();
}

void xyGraphChannel::add(QPointF point)
{
    // Runs for every value of the plotted signal: no path work here, the
    // path is rebuilt at the next paint from whatever the buffer then holds.
    // The oldest points go first, so a full buffer never grows.
    const std::size_t depth = std::size_t(qMax(graph ? graph->bufferDepth : 6000, 0));
    while (!points.empty() && points.size() >= depth) {
        points.pop_front();
        ++droppedPoints;
    }
    if (depth > 0)
        points.push_back(point);
    rebuild = true;
    ++revision;
    if (graph)
        graph->wakeTick();
}

QPainterPath& xyGraphChannel::getPath()
{
    const PathKey key{graph ? graph->view.generation() : 0, offsetX, offsetY, scaleX, scaleY, pen.style(),
                      pen.widthF(), stroker.width(), stroker.capStyle(), stroker.joinStyle()};
    if (rebuild || !(key == builtKey)) {
        rebuildPath();
        builtKey = key;
        rebuild = false;
    } else if (!(markerX == builtMarkerX)) {
        findValueAtMarker();
        builtMarkerX = markerX;
    }
    return path;
}

void xyGraphChannel::rebuildPath()
{
    // Emptied in place: the path keeps its memory from one rebuild to the
    // next instead of asking the system for fresh pages each time.
    path.clear();
    if (points.empty() || !canPlace()) {
        trace.clear();
        valueAtMarker = QPointF();
        builtMarkerX = markerX;
        return;
    }
    const xyGraphTransform t = transform();
    if (pen.style() == Qt::SolidLine) {
        // Only the points that came since the last paint are read when the
        // view has only scrolled.
        trace.update(points, droppedPoints, t);
        trace.addTo(path);
        findValueAtMarker();
        return;
    }

    // Dashed lines keep every point: their pattern runs along the length of
    // the line. A point that is not finite breaks it.
    trace.clear();
    bool lineOpen = false;
    for (const QPointF& point : points) {
        int x = 0;
        int y = 0;
        if (!t.place(point, x, y)) {
            lineOpen = false;
            continue;
        }
        if (lineOpen)
            path.lineTo(x, y);
        else
            path.moveTo(x, y);
        lineOpen = true;
    }
    findValueAtMarker();
    if (pen.style() == Qt::NoPen)
        path = stroker.createStroke(path);
}

void xyGraphChannel::findValueAtMarker()
{
    // The last point, in buffer order, left of the cursor; none when the
    // cursor lies right of the newest point.
    valueAtMarker = QPointF();
    builtMarkerX = markerX;
    if (points.empty() || !canPlace())
        return;
    if (pen.style() == Qt::SolidLine) {
        quint64 index = 0;
        if (trace.lastPointLeftOf(markerX, index) && index >= droppedPoints
            && index - droppedPoints < points.size())
            valueAtMarker = points[std::size_t(index - droppedPoints)];
        return;
    }
    const xyGraphTransform t = transform();
    int lastX = 0;
    for (const QPointF& point : points) {
        int x = 0;
        int y = 0;
        if (!t.place(point, x, y))
            continue;
        if (markerX > x)
            valueAtMarker = point;
        lastX = x;
    }
    if (markerX > lastX)
        valueAtMarker = QPointF();
}

QPainterPath xyGraphChannel::roundedBox(const QRect& rect, int r)
{
    const double left = rect.left() + 1;
    const double top = rect.top() + 1;
    const double right = rect.right();
    const double bottom = rect.bottom();
    QPainterPath box;
    box.moveTo(right - r, top);
    box.arcTo(QRectF(right - r, top, r, r), 90, -90);
    box.arcTo(QRectF(right - r, bottom - r, r, r), 0, -90);
    box.arcTo(QRectF(left, bottom - r, r, r), 270, -90);
    box.arcTo(QRectF(left, top, r, r), 180, -90);
    box.closeSubpath();
    return box;
}
