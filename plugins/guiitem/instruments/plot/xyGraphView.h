#ifndef XYGRAPHVIEW_H
#define XYGRAPHVIEW_H

#include "xyGraphChannel.h"

#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>

class xyGraph;

// The view of a canvas: the plot size in pixels, the divisions, zoom, pan
// and scroll that turn division units into pixels, and the grid and axis
// paths drawn from them. The channel transform reads the same fields, with
// the division scales held by the view's own divisionScale channel.
//
// Values that make no picture (no divisions, a zero scale, a non-finite
// scroll, an empty plot) are kept as they were set; the view then reports
// itself unusable and the canvas draws neither grid nor traces.
class xyGraphView
{
public:
    explicit xyGraphView(xyGraph* owner);

    // width = x2 - x1 + 1, height = y2 - y1 + 1; rebuilds the grid.
    void setSize(const QRect& rect);

    // Division units to plot pixels, and back without rounding.
    QPoint gridToPixel(QPointF grid) const;
    QPointF pixelToGrid(QPoint pixel) const;

    // Resets and refills gridPath and axisPath. An axis whose lines would
    // outnumber the plot's pixels draws only its zero line.
    void rebuildGrid();
    // Whether grid and traces can be drawn: positive size and divisions,
    // finite positive zooms, finite non-zero division scales, finite pan
    // and scroll.
    bool isUsable() const;
    // Pan in channel units from the pan in divisions.
    void updateChannelPan();

    double unitsPerDivX() const { return divisionScale.scaleX; }
    double unitsPerDivY() const { return divisionScale.scaleY; }

    // Bumped whenever the transform may have changed (every grid rebuild);
    // channels rebuild their paths when it differs from the one they saw.
    quint64 generation() const { return viewGeneration; }

    int width = 400;
    int height = 200;
    xyGraphChannel divisionScale;
    QPainterPath axisPath;
    QPainterPath gridPath;
    QPen axisPen;
    QPen gridPen;
    double zoomX = 1.0;
    double zoomY = 1.0;
    double panChX = 0.0;
    double panChY = 0.0;
    double panX = 0.0;
    double panY = 0.0;
    double scrollChX = 5.0;
    double scrollChY = 5.0;
    double scrollX = 5.0;
    double scrollY = 5.0;
    int divisionsX = 10;
    int divisionsY = 10;
    xyGraph* owner;

    // The zoom a wheel or a box may reach; outside it the grid would have
    // no lines or more lines than can be drawn.
    static constexpr double minimumZoom = 1e-3;
    static constexpr double maximumZoom = 1e6;

private:
    quint64 viewGeneration = 1;
};

#endif // XYGRAPHVIEW_H
