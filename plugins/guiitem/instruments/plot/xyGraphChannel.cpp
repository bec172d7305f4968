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

QPoint xyGraphChannel::scale(QPointF point) const
{
    if (!canPlace())
        return QPoint();
    const xyGraphView& view = graph->view;
    const double x1 = (point.x() + offsetX) / scaleX;
    const double y1 = (point.y() + offsetY) / scaleY;
    const double px = (x1 + view.scrollChX + view.panChX) / view.divisionsX / view.unitsPerDivX() * view.zoomX
                      * view.width;
    const double py = (1.0
                       - (y1 + view.scrollChY + view.panChY) / view.divisionsY / view.unitsPerDivY() * view.zoomY)
                      * view.height;
    return QPoint(xyGraphRound(px), xyGraphRound(py));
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
    return formatString.arg(double(value), formatFieldWidth, formatFormat, formatPrecision, formatFillChar);
}

void xyGraphChannel::paintLegend(QPainter* painter, QPoint pos, QRect itemRect, QFont font)
{
    const int lineSpacing = QFontMetrics(font).lineSpacing();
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
    auto line = [&](const QString& text) {
        painter->drawText(textRect, Qt::AlignLeft, text);
        textRect.translate(0, lineSpacing);
    };
    line(QStringLiteral("%1: %2").arg(QString::number(id), name));
    line(QStringLiteral("Y: ") + QString::number(scaleY, 'g', 6) + QLatin1Char(' ') + unitY + QStringLiteral("/Div"));
    if (!points.empty())
        line(QStringLiteral("Value: ") + getFormatedValue(float(valueAtMarker.y())) + QLatin1Char(' ') + unitY);
    painter->restore();
}

void xyGraphChannel::clear()
{
    points.clear();
    path = QPainterPath();
    valueAtMarker = QPointF();
    rebuild = true;
}

double xyGraphChannel::last()
{
    return points.back().y();
}

void xyGraphChannel::add(QPointF point)
{
    // Runs for every value of the plotted signal: no path work here, the
    // path is rebuilt at the next paint from whatever the buffer then holds.
    const int depth = graph ? graph->bufferDepth : 6000;
    points.push_back(point);
    while (points.size() > size_t(qMax(depth, 0)))
        points.pop_front();
    rebuild = true;
}

QPainterPath& xyGraphChannel::getPath()
{
    const PathKey key{graph ? graph->view.generation() : 0, offsetX, offsetY, scaleX, scaleY, pen.style(),
                      pen.widthF(), stroker.width(), stroker.capStyle(), stroker.joinStyle()};
    if (rebuild || !(key == builtKey)) {
        rebuildPath();
        builtKey = key;
        rebuild = false;
        builtMarkerX = qQNaN();
    }
    if (!(markerX == builtMarkerX)) {
        findValueAtMarker();
        builtMarkerX = markerX;
    }
    return path;
}

void xyGraphChannel::rebuildPath()
{
    path = QPainterPath();
    if (points.empty() || !canPlace())
        return;

    // The pixel points, a run of non-finite values breaking the line.
    // Consecutive points in one pixel column draw one vertical stroke from
    // their lowest to their highest pixel, so a solid line keeps of every
    // such run only its first, lowest, highest and last point: the same
    // pixels from at most four points per column, whatever the depth.
    const bool thinOut = pen.style() == Qt::SolidLine;
    bool lineOpen = false;
    bool columnOpen = false;
    QPoint first;
    QPoint low;
    QPoint high;
    QPoint lastInColumn;
    bool lowBeforeHigh = true;

    auto emitPoint = [&](const QPoint& q) {
        if (!lineOpen) {
            path.moveTo(q);
            lineOpen = true;
        } else {
            path.lineTo(q);
        }
    };
    auto flushColumn = [&]() {
        if (!columnOpen)
            return;
        emitPoint(first);
        const QPoint& a = lowBeforeHigh ? low : high;
        const QPoint& b = lowBeforeHigh ? high : low;
        if (a != first)
            emitPoint(a);
        if (b != a)
            emitPoint(b);
        if (lastInColumn != b)
            emitPoint(lastInColumn);
        columnOpen = false;
    };

    for (const QPointF& point : points) {
        if (!isFinite(point.x()) || !isFinite(point.y())) {
            flushColumn();
            lineOpen = false;
            continue;
        }
        const QPoint q = scale(point);
        if (!thinOut) {
            emitPoint(q);
            continue;
        }
        if (columnOpen && q.x() == first.x()) {
            // Pixel y grows downward: the lowest value has the largest y.
            if (q.y() > low.y()) {
                low = q;
                lowBeforeHigh = false;
            }
            if (q.y() < high.y()) {
                high = q;
                lowBeforeHigh = true;
            }
            lastInColumn = q;
            continue;
        }
        flushColumn();
        first = low = high = lastInColumn = q;
        lowBeforeHigh = true;
        columnOpen = true;
    }
    flushColumn();

    if (pen.style() == Qt::NoPen)
        path = stroker.createStroke(path);
}

void xyGraphChannel::findValueAtMarker()
{
    // The last point, in buffer order, left of the cursor; none when the
    // cursor lies right of the newest point.
    valueAtMarker = QPointF();
    if (points.empty() || !canPlace())
        return;
    int lastX = 0;
    for (const QPointF& point : points) {
        if (!isFinite(point.x()) || !isFinite(point.y()))
            continue;
        const QPoint q = scale(point);
        if (markerX > q.x())
            valueAtMarker = point;
        lastX = q.x();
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
