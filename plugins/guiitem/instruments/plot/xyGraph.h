#ifndef XYGRAPH_H
#define XYGRAPH_H

#include "xyGraphChannel.h"
#include "xyGraphView.h"

#include <QBasicTimer>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;

// The plotting canvas of the graph and oscilloscope items: a division grid
// with red zero axes, the traces of its channels, a legend box per channel,
// a cursor line and a zoom box. The user moves the view with a left drag,
// zooms with the wheel (Ctrl: Y only, Alt: X only) and box-zooms with a
// middle drag; a press on a legend box reports that channel. While its owner
// runs, a 100 ms tick scrolls the newest point onto the right edge, unless
// the user has zoomed or moved the view. A tick that finds nothing changed
// puts the timer to sleep until a point, an event of the canvas or a change
// of its view or layout wakes it, so an idle canvas wakes nobody.
//
// The plot keeps a usable area whatever room the owner's layout leaves: the
// size hints ask for it, and where the canvas is short of room the legend
// gives way first (narrower boxes with shortened texts, one column or a few
// rows that the wheel scrolls through) rather than pushing the plot out.
//
// The canvas never owns its channels; the owner removes a channel before
// destroying it. The owner supplies the two labels for the scale and cursor
// texts.
class xyGraph : public QWidget
{
    Q_OBJECT
    // The plot area, for those who see the canvas through Qt's meta-object
    // only (the program window's tests).
    Q_PROPERTY(QRect plotArea READ plotArea)

public:
    explicit xyGraph(QWidget* parent);

    // Puts the channel before the one at `index` (the end when out of
    // range), numbers all of them 0, 1, 2, ... in that order (the legend's
    // order and numbers) and lays out; no repaint.
    void addChannel(xyGraphChannel* channel, int index = -1);
    // Removes it, renumbers the others 0, 1, 2, ..., lays out and repaints;
    // a removed selected channel is no longer selected.
    void removeChannel(xyGraphChannel* channel);
    // The owner's acquisition state: the tick runs while it is set and the
    // canvas has channels.
    void setRunning(bool running);
    // Something the tick reacts to may have changed: the tick runs again (if
    // the owner runs and there are channels) and does not sleep before it
    // has seen the change. Cheap enough to be called for every point.
    void wakeTick();
    // Whether the tick's timer runs.
    bool isTicking() const { return timer.isActive(); }
    // Points kept per channel, 0 to maximumBufferDepth (taken at the next
    // add).
    void setBufferDepth(int depth);
    void setDivisions(int x, int y);
    // The origin offset in divisions (the graph's "offset-y" is its y).
    void setScroll(QPointF scroll);
    void setUnitsPerDivision(QPointF unitsPerDivision);
    void setSamplePeriodFactor(double factor);
    void setSamplePeriod(float period);
    // -1 derives the time per division from the buffer depth, the sample
    // period and the divisions; while they give none (no divisions, no
    // buffer) -1 is kept and derives when they change.
    void setTimePerDivision(float timePerDivision);
    void setUnitX(QString unit);
    void setMultiChannel(bool on);
    // 1 left, 2 top, 4 right, 8 bottom, anything else no legend.
    void setLegendPosition(int position);
    void layoutChannels();
    // Zoom 1, no pan: the view as it was before the user zoomed or moved
    // it, and the tick scrolls again.
    void resetView();
    void setPan(QPointF pan, QPointF fraction);
    // The first visible channel whose legend box, as last painted, holds
    // the point (canvas coordinates); null when none does.
    xyGraphChannel* channelAt(QPoint point) const;
    // "X: <units per division> <unit>/Div", empty without a unit; while a
    // time per division of -1 is not worked out, what -1 asks for.
    QString scaleText() const;
    QRect plotArea() const { return plotRect; }

    // Room for the minimum plot with the legend, its boxes at their
    // narrowest: below this the canvas is squeezed, not laid out.
    QSize minimumSizeHint() const override;
    // Room for a comfortable plot with the legend's boxes at their full
    // width.
    QSize sizeHint() const override;

    static constexpr int maximumBufferDepth = 16777216;
    // The smallest plot area the canvas asks its owner's layout for: ten
    // divisions of 16 pixels across, ten of 10 pixels down.
    static constexpr int minimumPlotWidth = 160;
    static constexpr int minimumPlotHeight = 100;
    // Below this width the legend beside the plot narrows its boxes first.
    static constexpr int comfortablePlotWidth = 2 * minimumPlotWidth;
    // The arrows that mark a legend with boxes beyond its ends.
    static constexpr int moreArrowWidth = 14;
    static constexpr int moreArrowHeight = 8;

    // The view and the state the owners and the channels read.
    QPen framePen;
    QRect plotRect;
    QRect legendItemRect;
    QRect lastLegendItemRect;
    // The legend box as laid out: legendItemRect, narrower where the canvas
    // has no room for the full width.
    QRect legendBox;
    // Where the legend stands, and which of the visible channels' boxes it
    // shows: from legendFirst on, legendCapacity of them (all in
    // multi-channel mode), legendColumns to a row above or below the plot.
    // The wheel over the legend moves legendFirst.
    QRect legendArea;
    int legendFirst = 0;
    int legendCapacity = 0;
    int legendColumns = 1;
    int legendSpacingX = 5;
    int legendSpacingY = 5;
    bool running = false;
    bool autoscroll = true;
    QPoint pressPos;
    QPointF pressPan;
    QRect zoomBox;
    QPoint mousePos;
    int dragMode = 0;
    int bufferDepth = 6000;
    double samplePeriodFactor = 1.0;
    float samplePeriod = 1.0f;
    float timePerDivision = 1.0f;
    QString unitX;
    QList<xyGraphChannel*> channels;
    xyGraphChannel* selectedChannel = nullptr;
    bool multiChannel = false;
    int stripHeight = 0;
    int legendPosition = 2;
    xyGraphView view;
    QLabel* scaleLabel = nullptr;
    QLabel* cursorLabel = nullptr;

public slots:
    void setSelectedChannel(int index);
    void setPenWidth(int penWidth);
    void setColor(Qt::GlobalColor color);
    void setFlatCap();
    void setSquareCap();
    void setRoundCap();
    void setBevelJoin();
    void setMiterJoin();
    void setRoundJoin();
    void setSolidLine();
    void setDashLine();
    void setDotLine();
    void setDashDotLine();
    void setDashDotDotLine();
    void setCustomDashLine();
    void setAutoscroll(int value);
    int getAutoscroll();

signals:
    void channelSelected(xyGraphChannel::ChannelId channelId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // One tick of the autoscroll timer.
    void autoscrollTick();

private:
    // Gives the channels from `from` on their place as number.
    void renumberChannels(int from);
    // The size of a legend box in the canvas's font (legendItemRect once
    // painted).
    QSize legendItemSize() const;
    // The narrowest a legend box may become: half its full width.
    static int narrowestLegendWidth(int fullWidth) { return fullWidth / 2; }
    // A plot `plotWidth` wide and of the minimum height, with the legend's
    // boxes `boxWidth` wide.
    QSize sizeWithLegend(int boxWidth, int plotWidth) const;
    // Moves the legend's first shown box by `steps` rows (a column's boxes
    // at the side): true when it moved.
    bool scrollLegend(int steps);
    int visibleChannelCount() const;
    // Marks the ends of a legend that shows only some of its boxes.
    void paintLegendMore(QPainter* painter, bool above, bool below) const;
    void recomputeUnitsPerDivX();
    // A -1 kept by setTimePerDivision derives again.
    void deriveTimePerDivision();
    void updateScaleLabel();
    void setPenStyle(Qt::PenStyle style);
    void setPenCap(Qt::PenCapStyle cap);
    void setPenJoin(Qt::PenJoinStyle join);
    // What the picture shows, as far as the tick can change it: the view,
    // the cursor, the gestures and every channel's points.
    quint64 pictureSignature() const;
    // The event's position rounded to a pixel, and whether it lies in the
    // plot area (edges included).
    QPoint eventPoint(const QPointF& position, bool* inPlot) const;

    QBasicTimer timer;
    // The minimum size the owner's layout last heard of.
    QSize hintedSize;
    quint64 paintedSignature = 0;
    // The picture signature the last timer tick left, and whether anything
    // woke the tick since: a tick that changes neither puts it to sleep.
    quint64 tickSignature = 0;
    bool tickStirred = true;
};

#endif // XYGRAPH_H
