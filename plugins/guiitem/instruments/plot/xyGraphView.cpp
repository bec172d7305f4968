/*
 * Maps between division units and plot pixels and builds the grid and axis paths through that
 * mapping. Pan and scroll are summed into one offset per axis, which is applied before the zoom.
 * rebuildGrid also raises the generation number that tells channels their paths are out of date,
 * so it has to run after the public view fields change; setSize does this itself.
 */
#include "xyGraphView.h"

#include <cmath>

namespace {

bool isFinite(double value)
{
    return std::isfinite(value);
}

} // namespace

xyGraphView::xyGraphView(xyGraph* owner)
    : axisPen(QBrush(Qt::red), 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin),
      gridPen(QBrush(Qt::lightGray), 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin),
      owner(owner)
{
}

void xyGraphView::setSize(const QRect& rect)
{
    width = rect.width();
    height = rect.height();
    rebuildGrid();
}

QPoint xyGraphView::gridToPixel(QPointF grid) const
{
    const double px = (grid.x() + scrollX + panX) / divisionsX * zoomX * width;
    // Pixel y runs downwards, hence the subtraction from 1. In the default view grid (0, 0) gives
    // x = 5 / 10 * 400 = 200 and y = (1 - 5 / 10) * 200 = 100, the middle of the plot.
    const double py = (1.0 - (grid.y() + scrollY + panY) / divisionsY * zoomY) * height;
    return QPoint(xyGraphRound(px), xyGraphRound(py));
}

QPointF xyGraphView::pixelToGrid(QPoint pixel) const
{
    if (width <= 0 || height <= 0 || divisionsX == 0 || divisionsY == 0 || zoomX == 0.0 || zoomY == 0.0)
        return QPointF();
    const double gx = double(pixel.x()) / width * divisionsX / zoomX - (scrollX + panX);
    const double gy = (1.0 - double(pixel.y()) / height) * divisionsY / zoomY - (scrollY + panY);
    return QPointF(gx, gy);
}

bool xyGraphView::isUsable() const
{
    // The division scales must be positive, so a negative one makes the view unusable as well.
    const double unitsX = unitsPerDivX();
    const double unitsY = unitsPerDivY();
    return width > 0 && height > 0 && divisionsX > 0 && divisionsY > 0 && isFinite(zoomX) && zoomX > 0.0
           && isFinite(zoomY) && zoomY > 0.0 && isFinite(unitsX) && unitsX > 0.0 && isFinite(unitsY)
           && unitsY > 0.0 && isFinite(panX) && isFinite(panY) && isFinite(panChX) && isFinite(panChY)
           && isFinite(scrollX) && isFinite(scrollY) && isFinite(scrollChX) && isFinite(scrollChY);
}

void xyGraphView::updateChannelPan()
{
    panChX = panX * unitsPerDivX();
    panChY = panY * unitsPerDivY();
}

void xyGraphView::rebuildGrid()
{
    // Raised even when the view is unusable, so that channels notice that change too.
    ++viewGeneration;
    axisPath = QPainterPath();
    gridPath = QPainterPath();
    if (!isUsable())
        return;

    const double ox = scrollX + panX;
    const double oy = scrollY + panY;
    const double spanX = divisionsX / zoomX;
    const double spanY = divisionsY / zoomY;

    // Lines at every integer division inside the plot, the one on the top or
    // right edge left out. The lines are counted, not stepped through in
    // doubles: far from the origin i + 1 may equal i.
    auto addLines = [&](double origin, double span, int pixels, bool horizontal) {
        // With the default origin 5 and span 10, first is -5 and end is 5, so ten lines run from
        // -5 to 4.
        const double first = std::ceil(-origin);
        const double end = span - origin;
        if (!(end > first))
            return;
        const double count = std::ceil(end - first);
        auto line = [&](double i) {
            const QPointF from = horizontal ? QPointF(-ox, i) : QPointF(i, -oy);
            const QPointF to = horizontal ? QPointF(spanX - ox, i) : QPointF(i, spanY - oy);
            QPainterPath& path = i == 0.0 ? axisPath : gridPath;
            path.moveTo(gridToPixel(from));
            path.lineTo(gridToPixel(to));
        };
        // More lines than pixels make no grid, only grey; the zero line
        // still shows where it lies.
        if (count > pixels) {
            if (first <= 0.0 && 0.0 < end)
                line(0.0);
            return;
        }
        for (int k = 0; k < int(count); ++k) {
            const double i = first + k;
            // For large values first + k can round up to end.
            if (i >= end)
                break;
            line(i);
        }
    };
    addLines(oy, spanY, height, true);
    addLines(ox, spanX, width, false);
}
