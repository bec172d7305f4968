#include "xyGraph.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

constexpr int legendLeft = 1;
constexpr int legendTop = 2;
constexpr int legendRight = 4;
constexpr int legendBottom = 8;
constexpr int tickMilliseconds = 100;

bool isFinite(double value)
{
    return std::isfinite(value);
}

double boundedZoom(double zoom)
{
    return qBound(xyGraphView::minimumZoom, zoom, xyGraphView::maximumZoom);
}

} // namespace

xyGraph::xyGraph(QWidget* parent)
    : QWidget(parent), view(this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(true);
}

void xyGraph::addChannel(xyGraphChannel* channel, int index)
{
    if (!channel || channels.contains(channel))
        return;
    channel->graph = this;
    channel->legendSpacingX = legendSpacingX;
    channel->legendSpacingY = legendSpacingY;
    if (index < 0 || index > channels.size())
        index = channels.size();
    channels.insert(index, channel);
    renumberChannels(index);
    layoutChannels();
    setRunning(running);
}

void xyGraph::removeChannel(xyGraphChannel* channel)
{
    if (!channel || !channels.contains(channel))
        return;
    channels.removeAll(channel);
    channel->graph = nullptr;
    if (selectedChannel == channel)
        selectedChannel = nullptr;
    renumberChannels(0);
    layoutChannels();
    setRunning(running);
    update();
}

void xyGraph::renumberChannels(int from)
{
    for (int index = from; index < channels.size(); ++index)
        channels.at(index)->id = xyGraphChannel::ChannelId(index);
}

void xyGraph::setRunning(bool on)
{
    running = on;
    if (running && !channels.isEmpty())
        wakeTick();
    else
        timer.stop();
}

void xyGraph::wakeTick()
{
    tickStirred = true;
    if (running && !timer.isActive() && !channels.isEmpty())
        timer.start(tickMilliseconds, this);
}

void xyGraph::setBufferDepth(int depth)
{
    bufferDepth = qBound(0, depth, maximumBufferDepth);
    deriveTimePerDivision();
}

void xyGraph::setDivisions(int x, int y)
{
    view.divisionsX = x;
    view.divisionsY = y;
    view.updateChannelPan();
    deriveTimePerDivision();
    layoutChannels();
    update();
}

void xyGraph::setScroll(QPointF scroll)
{
    view.scrollChX = scroll.x();
    view.scrollChY = scroll.y();
    view.scrollY = scroll.y();
    // With autoscroll on, the tick owns the horizontal scroll.
    if (!autoscroll)
        view.scrollX = scroll.x();
    layoutChannels();
    update();
}

void xyGraph::setUnitsPerDivision(QPointF unitsPerDivision)
{
    view.divisionScale.scaleX = unitsPerDivision.x();
    view.divisionScale.scaleY = unitsPerDivision.y();
    view.updateChannelPan();
    view.rebuildGrid();
    wakeTick();
}

void xyGraph::setSamplePeriodFactor(double factor)
{
    samplePeriodFactor = factor;
    recomputeUnitsPerDivX();
    deriveTimePerDivision();
}

void xyGraph::setSamplePeriod(float period)
{
    samplePeriod = period;
    recomputeUnitsPerDivX();
    deriveTimePerDivision();
}

void xyGraph::setTimePerDivision(float value)
{
    // -1 fits the whole buffer into the plot. Without divisions, or without
    // a buffer or a sample period, there is nothing to fit (and no number to
    // divide by): -1 is kept, and derives once there is.
    if (value == -1.0f && view.divisionsX > 0) {
        const double fitted = double(bufferDepth) * double(samplePeriod) * samplePeriodFactor / view.divisionsX;
        if (fitted <= double(std::numeric_limits<float>::max()) && float(fitted) > 0.0f)
            value = float(fitted);
    }
    timePerDivision = value;
    recomputeUnitsPerDivX();
    layoutChannels();
    updateScaleLabel();
}

void xyGraph::deriveTimePerDivision()
{
    if (timePerDivision == -1.0f)
        setTimePerDivision(-1.0f);
}

void xyGraph::setUnitX(QString unit)
{
    unitX = std::move(unit);
    updateScaleLabel();
}

QString xyGraph::scaleText() const
{
    if (unitX.isEmpty())
        return QString();
    // -1 that could not be worked out yet (no divisions, no buffer or no
    // sample period): what it asks for, not a scale of -1.
    if (timePerDivision == -1.0f)
        return QStringLiteral("X: fits the whole buffer");
    return QStringLiteral("X: ") + QString::number(view.unitsPerDivX() * samplePeriodFactor * samplePeriod, 'g', 6)
           + QLatin1Char(' ') + unitX + QStringLiteral("/Div");
}

void xyGraph::setMultiChannel(bool on)
{
    if (on && (legendPosition & (legendTop | legendBottom)))
        legendPosition = legendLeft;
    multiChannel = on;
    mousePos = QPoint(1, 0);
    layoutChannels();
    update();
}

void xyGraph::setLegendPosition(int position)
{
    // Strips stack downward: in multi-channel mode the legend stands beside
    // them only.
    if (!multiChannel || (position & (legendLeft | legendRight)))
        legendPosition = position;
    layoutChannels();
    update();
}

int xyGraph::visibleChannelCount() const
{
    int count = 0;
    for (const xyGraphChannel* channel : channels)
        count += channel->visible ? 1 : 0;
    return count;
}

QSize xyGraph::legendItemSize() const
{
    if (!legendItemRect.isNull())
        return legendItemRect.size();
    // Before the first paint: the measure the paint will take.
    const QFontMetrics metrics(font());
    return QSize(20 * metrics.horizontalAdvance(QLatin1Char('m')), int(metrics.lineSpacing() * 3.5 + 1.0));
}

QSize xyGraph::sizeWithLegend(int boxWidth, int plotWidth) const
{
    // The inverse of layoutChannels: the frame takes a pixel or two, the
    // legend a row or a column of boxes.
    const QSize item = legendItemSize();
    const int sx = legendSpacingX;
    const int sy = legendSpacingY;
    if (legendPosition == legendLeft || legendPosition == legendRight) {
        // Strips stack downward, each as high as a legend box at least.
        const int boxes = multiChannel ? qMax(1, visibleChannelCount()) : 1;
        return QSize(plotWidth + 1 + boxWidth + 2 * sx,
                     qMax(minimumPlotHeight + 2, boxes * (item.height() + sy) + 2 * sy + 1));
    }
    if ((legendPosition == legendTop || legendPosition == legendBottom) && !multiChannel)
        return QSize(qMax(plotWidth + 2, boxWidth + 2 * sx), minimumPlotHeight + 1 + item.height() + 3 * sy);
    // Without a legend the strips still stack downward.
    if (multiChannel)
        return QSize(plotWidth, qMax(minimumPlotHeight,
                                     qMax(1, visibleChannelCount()) * (item.height() + sy) + 2 * sy + 1));
    return QSize(plotWidth, minimumPlotHeight);
}

QSize xyGraph::minimumSizeHint() const
{
    return sizeWithLegend(narrowestLegendWidth(legendItemSize().width()), minimumPlotWidth);
}

QSize xyGraph::sizeHint() const
{
    return sizeWithLegend(legendItemSize().width(), comfortablePlotWidth);
}

void xyGraph::layoutChannels()
{
    const int widgetWidth = width();
    const int widgetHeight = height();
    const int visibleCount = visibleChannelCount();
    const int itemWidth = legendItemRect.width();
    const int itemHeight = legendItemRect.height();
    const int sx = legendSpacingX;
    const int sy = legendSpacingY;
    auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };

    // The legend gives way to the plot: beside it, its boxes narrow down to
    // half their width before the plot gets narrower than comfortable, and
    // it shows one column, or above or below as many rows as leave the plot
    // its minimum height. What does not fit is reached with the wheel over
    // the legend.
    legendBox = legendItemRect;
    legendColumns = 1;
    legendCapacity = visibleCount;
    if (legendPosition == legendLeft || legendPosition == legendRight) {
        const int room = widgetWidth - comfortablePlotWidth - 1 - 2 * sx;
        legendBox.setWidth(qBound(narrowestLegendWidth(itemWidth), room, itemWidth));
        const int legendWidth = visibleCount == 0 && !multiChannel ? 2 * sx : legendBox.width() + 2 * sx;
        if (!multiChannel)
            legendCapacity = qMax(1, (widgetHeight - sy) / qMax(1, sy + itemHeight));
        if (legendPosition == legendLeft) {
            plotRect = QRect(QPoint(legendWidth, 1), QPoint(widgetWidth - 2, widgetHeight - 2));
            legendArea = QRect(0, 0, legendWidth, widgetHeight);
        } else {
            plotRect = QRect(QPoint(1, 1), QPoint(widgetWidth - legendWidth - 1, widgetHeight - 2));
            legendArea = QRect(widgetWidth - legendWidth, 0, legendWidth, widgetHeight);
        }
    } else if ((legendPosition == legendTop || legendPosition == legendBottom) && !multiChannel) {
        legendBox.setWidth(qBound(1, widgetWidth - 2 * sx, qMax(1, itemWidth)));
        legendColumns = qMax(1, (widgetWidth - sx) / qMax(1, sx + legendBox.width()));
        const int rowsNeeded = ceilDiv(visibleCount, legendColumns);
        const int rowsRoom = qMax(1, (widgetHeight - minimumPlotHeight - 1 - 2 * sy) / qMax(1, sy + itemHeight));
        const int rows = qMin(rowsNeeded, rowsRoom);
        legendCapacity = rows * legendColumns;
        const int legendHeight = rows * (sy + itemHeight) + 2 * sy;
        if (legendPosition == legendTop) {
            plotRect = QRect(QPoint(1, legendHeight), QPoint(widgetWidth - 2, widgetHeight - 2));
            legendArea = QRect(0, 0, widgetWidth, legendHeight);
        } else {
            plotRect = QRect(QPoint(1, 1), QPoint(widgetWidth - 2, widgetHeight - legendHeight - 1));
            legendArea = QRect(0, widgetHeight - legendHeight, widgetWidth, legendHeight);
        }
    } else {
        plotRect = QRect(QPoint(0, 0), QPoint(widgetWidth - 1, widgetHeight - 1));
        legendArea = QRect();
    }
    scrollLegend(0);

    // In multi-channel mode every strip is a view of its own height.
    QRect viewRect(0, 0, plotRect.width(), plotRect.height());
    if (multiChannel) {
        const int strips = qMax(visibleCount, 1);
        stripHeight = qMax((plotRect.height() - (strips + 1) * sy) / strips, itemHeight);
        viewRect.setHeight(stripHeight);
    }
    view.setSize(viewRect);
    for (xyGraphChannel* channel : qAsConst(channels))
        channel->rebuild = true;
    // The owner's layout hears of new wishes only: a layout runs for every
    // move of the view too.
    const QSize least = minimumSizeHint();
    if (least != hintedSize) {
        hintedSize = least;
        updateGeometry();
    }
    wakeTick();
}

bool xyGraph::scrollLegend(int steps)
{
    // The legend scrolls by whole rows and never past its last box.
    const int hidden = qMax(0, visibleChannelCount() - legendCapacity);
    const int lastFirst = (hidden + legendColumns - 1) / legendColumns * legendColumns;
    const int first = qBound(0, legendFirst + steps * legendColumns, lastFirst);
    if (first == legendFirst)
        return false;
    legendFirst = first;
    return true;
}

void xyGraph::resetView()
{
    view.zoomX = 1.0;
    view.zoomY = 1.0;
    view.panChX = 0.0;
    view.panChY = 0.0;
    view.panX = 0.0;
    view.panY = 0.0;
    layoutChannels();
    update();
}

void xyGraph::setPan(QPointF pan, QPointF fraction)
{
    const double panX = pan.x() + fraction.x() * view.divisionsX / view.zoomX;
    const double panY = pan.y() + fraction.y() * view.divisionsY / view.zoomY;
    if (!isFinite(panX) || !isFinite(panY))
        return;
    view.panX = panX;
    view.panY = panY;
    view.updateChannelPan();
    layoutChannels();
    update();
}

xyGraphChannel* xyGraph::channelAt(QPoint point) const
{
    for (xyGraphChannel* channel : channels) {
        if (channel->visible && channel->legendRect.contains(point))
            return channel;
    }
    return nullptr;
}

// --- Pen slots -----------------------------------------------------------------

void xyGraph::setSelectedChannel(int index)
{
    if (index < 0)
        selectedChannel = nullptr;
    else if (index < channels.size())
        selectedChannel = channels.at(index);
}

void xyGraph::setPenWidth(int penWidth)
{
    if (!selectedChannel)
        return;
    selectedChannel->pen.setWidth(penWidth / 10);
    selectedChannel->stroker.setWidth(selectedChannel->pen.width());
    update();
}

void xyGraph::setColor(Qt::GlobalColor color)
{
    if (!selectedChannel)
        return;
    selectedChannel->pen.setColor(QColor(color));
    update();
}

void xyGraph::setPenCap(Qt::PenCapStyle cap)
{
    if (!selectedChannel)
        return;
    selectedChannel->pen.setCapStyle(cap);
    selectedChannel->stroker.setCapStyle(cap);
    update();
}

void xyGraph::setPenJoin(Qt::PenJoinStyle join)
{
    if (!selectedChannel)
        return;
    selectedChannel->pen.setJoinStyle(join);
    selectedChannel->stroker.setJoinStyle(join);
    update();
}

void xyGraph::setPenStyle(Qt::PenStyle style)
{
    if (!selectedChannel)
        return;
    selectedChannel->pen.setStyle(style);
    update();
}

void xyGraph::setFlatCap() { setPenCap(Qt::FlatCap); }
void xyGraph::setSquareCap() { setPenCap(Qt::SquareCap); }
void xyGraph::setRoundCap() { setPenCap(Qt::RoundCap); }
void xyGraph::setBevelJoin() { setPenJoin(Qt::BevelJoin); }
void xyGraph::setMiterJoin() { setPenJoin(Qt::MiterJoin); }
void xyGraph::setRoundJoin() { setPenJoin(Qt::RoundJoin); }
void xyGraph::setSolidLine() { setPenStyle(Qt::SolidLine); }
void xyGraph::setDashLine() { setPenStyle(Qt::DashLine); }
void xyGraph::setDotLine() { setPenStyle(Qt::DotLine); }
void xyGraph::setDashDotLine() { setPenStyle(Qt::DashDotLine); }
void xyGraph::setDashDotDotLine() { setPenStyle(Qt::DashDotDotLine); }
void xyGraph::setCustomDashLine() { setPenStyle(Qt::NoPen); }

void xyGraph::setAutoscroll(int value)
{
    autoscroll = value != 0;
    wakeTick();
}

int xyGraph::getAutoscroll()
{
    return autoscroll ? 1 : 0;
}

// --- Mouse and wheel ---------------------------------------------------------------

QPoint xyGraph::eventPoint(const QPointF& position, bool* inPlot) const
{
    const QPoint point(xyGraphRound(position.x()), xyGraphRound(position.y()));
    *inPlot = plotRect.contains(point);
    return point;
}

void xyGraph::mousePressEvent(QMouseEvent* event)
{
    bool inPlot = false;
    const QPoint point = eventPoint(event->localPos(), &inPlot);
    if (xyGraphChannel* channel = channelAt(point)) {
        emit channelSelected(channel->id);
        event->accept();
        return;
    }
    if (!inPlot) {
        event->ignore();
        return;
    }
    const QPoint plotPoint = point - plotRect.topLeft();
    if (event->button() == Qt::LeftButton) {
        pressPos = plotPoint;
        dragMode = 1;
        pressPan = QPointF(view.panX, view.panY);
        event->accept();
    } else if (event->button() == Qt::MiddleButton && !multiChannel) {
        dragMode = 2;
        zoomBox.setCoords(plotPoint.x(), plotPoint.y(), plotPoint.x(), plotPoint.y());
        event->accept();
    } else {
        event->ignore();
    }
}

void xyGraph::mouseMoveEvent(QMouseEvent* event)
{
    bool inPlot = false;
    const QPoint point = eventPoint(event->localPos(), &inPlot);
    if (!inPlot) {
        event->ignore();
        return;
    }
    mousePos = point - plotRect.topLeft();
    if (dragMode == 1) {
        const double w = view.width;
        const double h = view.height;
        const double panY = (((1.0 - mousePos.y() / h) - (1.0 - pressPos.y() / h)) * view.divisionsY) / view.zoomY
                            + pressPan.y();
        const double panX = ((mousePos.x() / w - pressPos.x() / w) * view.divisionsX) / view.zoomX + pressPan.x();
        // An empty plot or no divisions move nothing.
        if (isFinite(panX) && isFinite(panY)) {
            view.panX = panX;
            view.panY = panY;
            view.updateChannelPan();
            layoutChannels();
        }
        update();
        event->accept();
    } else if (dragMode == 2) {
        zoomBox.setBottomRight(mousePos);
        update();
        event->accept();
    } else {
        // The cursor line and the value under it follow the mouse.
        update();
        event->ignore();
    }
}

void xyGraph::mouseReleaseEvent(QMouseEvent* event)
{
    bool inPlot = false;
    const QPoint point = eventPoint(event->localPos(), &inPlot);
    // Released outside the plot, the gesture stays open and goes on when
    // the mouse comes back.
    if (!inPlot || dragMode == 0) {
        event->ignore();
        return;
    }
    if (dragMode == 1) {
        dragMode = 0;
        event->accept();
        return;
    }
    dragMode = 0;
    zoomBox.setBottomRight(point - plotRect.topLeft());
    zoomBox = zoomBox.normalized();
    const double w = view.width;
    const double h = view.height;
    const double bottom = 1.0 - zoomBox.bottom() / h;
    const double top = 1.0 - zoomBox.top() / h;
    const double left = zoomBox.left() / w;
    const double right = zoomBox.right() / w;
    const double dy = bottom - top;
    const double dx = left - right;
    // A box without width or height is no zoom.
    if (dx != 0.0 && dy != 0.0 && isFinite(dx) && isFinite(dy)) {
        const double panY = view.divisionsY * (-bottom) / view.zoomY + view.panY;
        const double panX = view.divisionsX * (-left) / view.zoomX + view.panX;
        if (isFinite(panX) && isFinite(panY)) {
            view.panX = panX;
            view.panY = panY;
            view.updateChannelPan();
            view.zoomX = boundedZoom(view.zoomX / std::fabs(dx));
            view.zoomY = boundedZoom(view.zoomY / std::fabs(dy));
            layoutChannels();
        }
    }
    update();
    event->accept();
}

void xyGraph::wheelEvent(QWheelEvent* event)
{
    bool inPlot = false;
    eventPoint(event->position(), &inPlot);
    const QPoint delta = event->angleDelta();
    // Over a legend that holds more than it shows, the wheel scrolls it.
    if (!inPlot && delta.y() != 0 && legendArea.contains(xyGraphRound(event->position().x()),
                                                         xyGraphRound(event->position().y()))) {
        if (scrollLegend(delta.y() > 0 ? -1 : 1)) {
            update();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (!inPlot || delta.isNull()) {
        event->ignore();
        return;
    }
    // One notch (120) is 15 degrees: the zoom changes by 1/24 of it. A
    // factor of zero or below (a delta of 2880 and more) zooms nothing.
    auto zoomed = [](double zoom, double factor) { return factor > 0.0 ? boundedZoom(zoom * factor) : zoom; };
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::AltModifier) {
        view.zoomX = zoomed(view.zoomX, 1.0 - delta.x() * 0.125 / 360.0);
    } else {
        const double factor = 1.0 - delta.y() * 0.125 / 360.0;
        view.zoomY = zoomed(view.zoomY, factor);
        if (modifiers != Qt::ControlModifier)
            view.zoomX = zoomed(view.zoomX, factor);
    }
    layoutChannels();
    update();
    event->accept();
}

// --- Tick, paint, resize -------------------------------------------------------------

bool xyGraph::event(QEvent* event)
{
    // Any event but a timer's may change what the tick sees: a paint asked
    // for after a channel's settings changed, a resize, the mouse. A canvas
    // shown again first catches up with what its tick would have done while
    // it slept hidden, so that the first picture is the one it always was.
    if (event->type() == QEvent::Show && !timer.isActive() && running && !channels.isEmpty())
        autoscrollTick();
    if (event->type() != QEvent::Timer)
        wakeTick();
    return QWidget::event(event);
}

void xyGraph::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    autoscrollTick();
    // The tick sleeps once one of them neither scrolled nor found a new
    // point or any other change of the picture, and nothing woke it in
    // between: every later tick would do the same nothing.
    const quint64 signature = pictureSignature();
    if (!tickStirred && signature == tickSignature)
        timer.stop();
    tickSignature = signature;
    tickStirred = false;
}

void xyGraph::autoscrollTick()
{
    if (channels.isEmpty())
        return;
    // A tick repaints only a picture that has changed since the last paint:
    // an idle graph costs nothing.
    const auto repaintIfChanged = [this]() {
        if (pictureSignature() != paintedSignature)
            update();
    };
    const bool viewAtRest = qFuzzyCompare(view.zoomX, 1.0) && qFuzzyCompare(view.zoomY, 1.0)
                            && std::fabs(view.panX) <= 1e-12 && std::fabs(view.panY) <= 1e-12;
    // The user's zoom or move freezes the scrolling until the view is reset.
    if (!autoscroll || !viewAtRest || !view.isUsable()) {
        repaintIfChanged();
        return;
    }

    bool found = false;
    QPoint newest;
    for (const xyGraphChannel* channel : qAsConst(channels)) {
        if (channel->points.empty())
            continue;
        const QPointF& point = channel->points.back();
        if (!isFinite(point.x()) || !isFinite(point.y()))
            continue;
        const QPoint q = channel->scale(point);
        if (!found || newest.x() == 0 || q.x() > newest.x()) {
            newest = q;
            found = true;
        }
    }
    // The newest point goes onto the right edge when it lies beyond it, or
    // left of the plot (after midnight the time of day starts again at 0).
    if (found && (newest.x() > view.width || newest.x() < 0)) {
        const double pixels = newest.x() - view.width;
        const double divisions = pixels / view.width * view.divisionsX / view.zoomX;
        const double scrollChX = view.scrollChX - divisions * view.unitsPerDivX();
        const double scrollX = view.scrollX - divisions;
        if (isFinite(scrollChX) && isFinite(scrollX)) {
            view.scrollChX = scrollChX;
            view.scrollX = scrollX;
            view.rebuildGrid();
        }
    }
    repaintIfChanged();
}

quint64 xyGraph::pictureSignature() const
{
    quint64 signature = view.generation();
    auto mix = [&signature](quint64 value) { signature = (signature ^ value) * 0x100000001b3ull; };
    mix(quint64(quint32(mousePos.x())) << 32 | quint32(mousePos.y()));
    mix(quint64(dragMode));
    mix(quint64(quint32(zoomBox.right())) << 32 | quint32(zoomBox.bottom()));
    for (const xyGraphChannel* channel : channels) {
        mix(channel->getRevision());
        mix(quintptr(channel));
    }
    return signature;
}


void xyGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChannels();
}

void xyGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int widgetWidth = width();
    const int widgetHeight = height();

    // The legend boxes measure the font; a new size lays the plot out again
    // before anything is drawn around it.
    const QFont font = painter.font();
    const QFontMetrics metrics(font);
    const int lineSpacing = metrics.lineSpacing();
    legendItemRect = QRect(0, 0, 20 * metrics.horizontalAdvance(QLatin1Char('m')), int(lineSpacing * 3.5 + 1.0));
    if (legendItemRect != lastLegendItemRect) {
        lastLegendItemRect = legendItemRect;
        layoutChannels();
    }
    const QPainterPath widgetBox = xyGraphChannel::roundedBox(QRect(0, 0, widgetWidth, widgetHeight), 16);
    const QPainterPath plotBox = xyGraphChannel::roundedBox(plotRect, 16);
    const bool usable = view.isUsable();
    if (cursorLabel && usable) {
        const double position = (double(mousePos.x()) / view.width * view.divisionsX / view.zoomX - view.panX)
                                * timePerDivision;
        cursorLabel->setText(QStringLiteral("%1 %2").arg(QString::number(position, 'g', -1), unitX));
    } else if (cursorLabel) {
        cursorLabel->setText(QString());
    }

    const int itemHeight = legendItemRect.height();
    const int sx = legendSpacingX;
    const int sy = legendSpacingY;
    auto drawTrace = [&](xyGraphChannel* channel) {
        channel->markerX = mousePos.x();
        const QPainterPath& trace = channel->getPath();
        if (channel->pen.style() == Qt::NoPen)
            painter.fillPath(trace, QBrush(channel->pen.color()));
        else
            painter.strokePath(trace, channel->pen);
    };
    auto drawGrid = [&]() {
        painter.strokePath(view.gridPath, view.gridPen);
        painter.strokePath(view.axisPath, view.axisPen);
    };

    if (!multiChannel) {
        painter.save();
        painter.setClipPath(plotBox);
        painter.translate(plotRect.topLeft());
        if (usable) {
            drawGrid();
            for (xyGraphChannel* channel : qAsConst(channels)) {
                if (channel->visible)
                    drawTrace(channel);
            }
        }
        painter.restore();
        painter.setClipPath(widgetBox);

        // The boxes from legendFirst on, as many as the legend shows, row
        // by row; the others have no box to press until scrolled to.
        QPoint start(0, 0);
        QPoint step(0, 0);
        QPoint wrap(0, 0);
        switch (legendPosition) {
        case legendLeft:
            start = QPoint(sx, sy);
            step = QPoint(0, itemHeight + sy);
            break;
        case legendTop:
            start = QPoint(sx, sy);
            step = QPoint(legendBox.width() + sx, 0);
            wrap = QPoint(0, itemHeight + sy);
            break;
        case legendRight:
            start = QPoint(plotRect.width() + sx, sy);
            step = QPoint(0, itemHeight + sy);
            break;
        case legendBottom:
            start = QPoint(sx, plotRect.height() + sy);
            step = QPoint(legendBox.width() + sx, 0);
            wrap = QPoint(0, itemHeight + sy);
            break;
        default:
            // Any other position has no legend.
            break;
        }
        int shown = 0;
        int place = 0;
        for (xyGraphChannel* channel : qAsConst(channels)) {
            if (!channel->visible)
                continue;
            const int index = place++;
            if (step.isNull() || index < legendFirst || shown >= legendCapacity) {
                channel->legendRect = QRect();
                continue;
            }
            // A column at a side; rows of legendColumns boxes above or below.
            const QPoint position = wrap.isNull()
                                        ? start + shown * step
                                        : start + (shown % legendColumns) * step + (shown / legendColumns) * wrap;
            channel->paintLegend(&painter, position, legendBox, font);
            ++shown;
        }
        if (!step.isNull() && shown < place)
            paintLegendMore(&painter, legendFirst > 0, legendFirst + shown < place);
    } else {
        const int stripStep = qMax(itemHeight, stripHeight) + sy;
        painter.save();
        painter.setClipPath(plotBox);
        painter.translate(plotRect.topLeft());
        painter.translate(0, sy);
        for (xyGraphChannel* channel : qAsConst(channels)) {
            if (!channel->visible)
                continue;
            painter.setClipRect(QRect(0, -1, plotRect.width(), stripHeight + 2));
            if (usable) {
                drawGrid();
                drawTrace(channel);
            }
            painter.translate(0, stripStep);
        }
        painter.restore();
        painter.save();
        painter.setClipPath(widgetBox);
        QPoint position(sx + (legendPosition == legendRight ? view.width : 0), 2 * sy);
        for (xyGraphChannel* channel : qAsConst(channels)) {
            if (!channel->visible)
                continue;
            channel->paintLegend(&painter, position, legendBox, font);
            position.ry() += stripStep;
        }
        painter.restore();
    }

    QPen frame = framePen;
    frame.setWidth(2);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(plotBox);
    painter.drawPath(widgetBox);
    frame.setWidth(1);
    painter.setPen(frame);
    painter.translate(plotRect.topLeft());
    painter.drawLine(mousePos.x(), 1, mousePos.x(), plotRect.height());
    if (dragMode == 2) {
        const QRect box = zoomBox.normalized();
        painter.drawRect(box.left(), box.top(), box.right() - box.left() + 1, box.bottom() - box.top() + 1);
    }
    paintedSignature = pictureSignature();
}

void xyGraph::paintLegendMore(QPainter* painter, bool above, bool below) const
{
    // An arrow at the legend's corner for each end with boxes beyond it:
    // the wheel over the legend brings them in. It stands on a plate of the
    // window's colour, in the colour of its text, so that it shows on the
    // boxes and on any style's background alike.
    const int width = moreArrowWidth;
    const int height = moreArrowHeight;
    const int margin = 2;
    const int x = legendArea.right() - width - 2 * margin;
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor plate = palette().color(QPalette::Window);
    auto arrow = [&](int top, bool pointsUp) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(plate);
        painter->drawRoundedRect(QRectF(x - margin, top - margin, width + 2 * margin, height + 2 * margin), 3, 3);
        QPainterPath path;
        const double tipY = pointsUp ? top : top + height;
        const double baseY = pointsUp ? top + height : top;
        path.moveTo(x + width / 2.0, tipY);
        path.lineTo(x + width, baseY);
        path.lineTo(x, baseY);
        path.closeSubpath();
        painter->fillPath(path, ink);
        painter->restore();
    };
    if (above)
        arrow(legendArea.top() + 2 * margin, true);
    if (below)
        arrow(legendArea.bottom() - 2 * margin - height, false);
}

void xyGraph::recomputeUnitsPerDivX()
{
    // Without a sample period there is no time axis: a scale of 0 leaves the
    // view without a picture rather than divide by it.
    view.divisionScale.scaleX = samplePeriod != 0.0f && samplePeriodFactor != 0.0
                                    ? double(timePerDivision) / double(samplePeriod) / samplePeriodFactor
                                    : 0.0;
    view.updateChannelPan();
    view.rebuildGrid();
    wakeTick();
}

void xyGraph::updateScaleLabel()
{
    if (scaleLabel)
        scaleLabel->setText(scaleText());
}
