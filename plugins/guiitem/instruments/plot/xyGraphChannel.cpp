#include "xyGraphChannel.h"

#include "Plugin_GuiItem_Colors.h"
#include "xyGraph.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRectF>

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <utility>

namespace {

bool isFinite(double value)
{
    return std::isfinite(value);
}

// Places points on pixels as xyGraphRound rounds them. This runs for every
// buffered point of every channel whenever the view moves: on x86-64 both
// coordinates of a point go through one SSE2 register without a branch;
// elsewhere the same steps run one by one.
class PixelPlacer
{
public:
    PixelPlacer(double kx, double bx, double ky, double by)
#if defined(__SSE2__)
        : k(_mm_set_pd(ky, kx)), b(_mm_set_pd(by, bx))
#else
        : kx(kx), bx(bx), ky(ky), by(by)
#endif
    {
    }

    // False, leaving the pixel as it was, for a point that is not finite.
    bool place(const QPointF& point, int& x, int& y) const
    {
#if defined(__SSE2__)
        static_assert(sizeof(QPointF) == 2 * sizeof(double), "a point is two coordinates");
        const __m128d in = _mm_loadu_pd(reinterpret_cast<const double*>(&point));
        if (_mm_movemask_pd(_mm_cmpeq_pd(_mm_sub_pd(in, in), _mm_setzero_pd())) != 3)
            return false;
        __m128d v = _mm_add_pd(_mm_mul_pd(in, k), b);
        v = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-limit)), _mm_set1_pd(limit));
        const __m128d shifted = _mm_add_pd(v, _mm_set1_pd(0.5));
        __m128i rounded = _mm_cvttpd_epi32(shifted);
        const __m128d wentUp = _mm_cmpgt_pd(_mm_cvtepi32_pd(rounded), shifted);
        rounded = _mm_add_epi32(rounded, _mm_shuffle_epi32(_mm_castpd_si128(wentUp), _MM_SHUFFLE(3, 1, 2, 0)));
        x = _mm_cvtsi128_si32(rounded);
        y = _mm_cvtsi128_si32(_mm_shuffle_epi32(rounded, _MM_SHUFFLE(1, 1, 1, 1)));
        return true;
#else
        if (!isFinite(point.x()) || !isFinite(point.y()))
            return false;
        x = xyGraphRound(point.x() * kx + bx);
        y = xyGraphRound(point.y() * ky + by);
        return true;
#endif
    }

private:
    static constexpr double limit = 1e7;
#if defined(__SSE2__)
    __m128d k;
    __m128d b;
#else
    double kx, bx, ky, by;
#endif
};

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

xyGraphChannel::Transform xyGraphChannel::transform() const
{
    // px = ((x + offsetX) / scaleX + scrollChX + panChX) / divisionsX / unitsPerDivX * zoomX * width
    // py = (1 - ((y + offsetY) / scaleY + scrollChY + panChY) / divisionsY / unitsPerDivY * zoomY) * height
    const xyGraphView& view = graph->view;
    const double pixelsPerUnitX = view.zoomX * view.width / (view.divisionsX * view.unitsPerDivX());
    const double pixelsPerUnitY = view.zoomY * view.height / (view.divisionsY * view.unitsPerDivY());
    Transform t;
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
    path.clear();
    valueAtMarker = QPointF();
    rebuild = true;
    ++revision;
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
    while (!points.empty() && points.size() >= depth)
        points.pop_front();
    if (depth > 0)
        points.push_back(point);
    rebuild = true;
    ++revision;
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
    valueAtMarker = QPointF();
    builtMarkerX = markerX;
    if (points.empty() || !canPlace())
        return;

    // The pixel points, a run of non-finite values breaking the line.
    // Consecutive points in one pixel column draw one vertical stroke from
    // their lowest to their highest pixel, so a solid line keeps of every
    // such run only its first, lowest, highest and last point: the same
    // pixels from at most four points per column, whatever the depth.
    const Transform t = transform();
    const bool thinOut = pen.style() == Qt::SolidLine;
    bool lineOpen = false;
    bool columnOpen = false;
    // The open column: its x, and the y of its first, lowest, highest and
    // last point (pixel y grows downward: the lowest value has the largest
    // y). The updates are written without branches, as noisy data would
    // mispredict most of them.
    int columnX = 0;
    int firstY = 0;
    int lowY = 0;
    int highY = 0;
    int lastY = 0;
    bool lowBeforeHigh = true;
    // The value under the cursor: the last point, in buffer order, left of
    // it; none when the cursor lies right of the newest point.
    int lastX = 0;
    std::size_t markerIndex = std::numeric_limits<std::size_t>::max();

    auto emitPoint = [&](int x, int y) {
        if (!lineOpen) {
            path.moveTo(x, y);
            lineOpen = true;
        } else {
            path.lineTo(x, y);
        }
    };
    auto flushColumn = [&]() {
        if (!columnOpen)
            return;
        const int a = lowBeforeHigh ? lowY : highY;
        const int b = lowBeforeHigh ? highY : lowY;
        emitPoint(columnX, firstY);
        if (a != firstY)
            emitPoint(columnX, a);
        if (b != a)
            emitPoint(columnX, b);
        if (lastY != b)
            emitPoint(columnX, lastY);
        columnOpen = false;
    };

    const PixelPlacer placer(t.kx, t.bx, t.ky, t.by);
    const xyGraphPoints::Runs runs = points.runs();
    std::size_t index = 0;
    for (const auto& run : {std::make_pair(runs.first, runs.firstCount),
                            std::make_pair(runs.second, runs.secondCount)}) {
        for (const QPointF* point = run.first; point != run.first + run.second; ++point, ++index) {
            int x = 0;
            int y = 0;
            if (!placer.place(*point, x, y)) {
                flushColumn();
                lineOpen = false;
                continue;
            }
            markerIndex = markerX > x ? index : markerIndex;
            lastX = x;
            if (!thinOut) {
                emitPoint(x, y);
                continue;
            }
            if (columnOpen && x == columnX) {
                const bool newLow = y > lowY;
                const bool newHigh = y < highY;
                lowY = newLow ? y : lowY;
                highY = newHigh ? y : highY;
                lowBeforeHigh = newHigh | (lowBeforeHigh & !newLow);
                lastY = y;
                continue;
            }
            flushColumn();
            columnX = x;
            firstY = lowY = highY = lastY = y;
            lowBeforeHigh = true;
            columnOpen = true;
        }
    }
    flushColumn();
    if (markerIndex < points.size() && !(markerX > lastX))
        valueAtMarker = points[markerIndex];

    if (pen.style() == Qt::NoPen)
        path = stroker.createStroke(path);
}

void xyGraphChannel::findValueAtMarker()
{
    // As in rebuildPath, for a cursor that moved over an unchanged path.
    valueAtMarker = QPointF();
    builtMarkerX = markerX;
    if (points.empty() || !canPlace())
        return;
    const Transform t = transform();
    int lastX = 0;
    for (const QPointF& point : points) {
        if (!isFinite(point.x()) || !isFinite(point.y()))
            continue;
        const int x = xyGraphRound(point.x() * t.kx + t.bx);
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
