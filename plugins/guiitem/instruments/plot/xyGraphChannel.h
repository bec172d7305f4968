#ifndef XYGRAPHCHANNEL_H
#define XYGRAPHCHANNEL_H

#include "xyGraphPoints.h"
#include "xyGraphTrace.h"

#include <QChar>
#include <QFont>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QtGlobal>

class QPainter;
class xyGraph;

// One plotted trace of the canvas xyGraph: a bounded buffer of points (x in
// seconds or samples, y the value), the pen it is drawn with, its own offset
// and scale, the number format of its legend value and the painter path
// built from its points. Owner items embed it by value and hand it to a
// canvas, which lays it out and reads its fields; the channel reads the
// canvas's view (zoom, pan, scroll, divisions) to turn values into pixels.
//
// The fields are public: the owning items set name, offsets, scales and
// visibility directly.
class xyGraphChannel
{
public:
    using ChannelId = quint16;
    static constexpr ChannelId noSignal = 0x00FF;
    static constexpr ChannelId noChannel = 0x00FF;

    xyGraphChannel();
    // Does not leave the canvas: the owner removes the channel first.
    ~xyGraphChannel();
    xyGraphChannel(const xyGraphChannel&) = delete;
    xyGraphChannel& operator=(const xyGraphChannel&) = delete;

    // Channel value to pixel of the plot area. Values the view cannot place
    // (non-finite, or an unusable view) come out clamped, never undefined.
    QPoint scale(QPointF point) const;
    // Pixel of the plot area to channel value; the inverse of scale before
    // rounding.
    QPointF unscale(QPoint pixel) const;

    void setUnitY(QString unit);
    // Pen colour by name from the colour table.
    void setColor(QString name);
    // The colour table's name of the pen colour, "black" when it has none.
    QString getColor() const;
    void setWidth(int width);
    int getWidth() const;
    void setFormatString(QString format);
    QString getFormatString() const;
    void setFormatFieldWidth(int width);
    int getFormatFieldWidth() const;
    void setFormatFillChar(QChar fill);
    QChar getFormatFillChar() const;
    void setFormatPrecision(int precision);
    int getFormatPrecision() const;
    void setFormatFormat(char format);
    char getFormatFormat() const;
    // The legend's text of a value: the format string's "%1" filled with it.
    QString getFormatedValue(float value);

    // Paints the legend box with its two or three lines at `pos` and keeps
    // where it went in legendRect, for hit tests.
    void paintLegend(QPainter* painter, QPoint pos, QRect itemRect, QFont font);

    void clear();
    // The newest value; the channel must hold a point.
    double last();
    // Appends a point and drops the oldest beyond the canvas's buffer depth.
    void add(QPointF point);
    // Counts the changes of the points (add, clear): the canvas repaints on
    // its tick only when something it shows has changed.
    quint64 getRevision() const { return revision; }
    // The trace in plot pixels, rebuilt when the points, the view, the pen
    // or the channel's scale changed since the last call; valueAtMarker
    // follows the cursor.
    QPainterPath& getPath();

    // The rounded box around a rectangle (corner size r) that frames the
    // legend boxes, the plot and the canvas.
    static QPainterPath roundedBox(const QRect& rect, int r);

    QString name;
    QPen pen;
    QPen textPen;
    QPainterPathStroker stroker;
    // Set on every layout of the canvas and by add: the path must be
    // rebuilt before it is drawn next.
    bool rebuild = false;
    // Oldest first; dropping the oldest and appending take constant time
    // without allocating once the buffer is full.
    xyGraphPoints points;
    QString unitY;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    // Pixel column of the cursor; written by the canvas before every paint.
    double markerX = 0.0;
    QPointF valueAtMarker;
    QPainterPath path;
    QString formatString = QStringLiteral("%1");
    int formatFieldWidth = 0;
    QChar formatFillChar;
    int formatPrecision = -1;
    char formatFormat = 'g';
    ChannelId id = noChannel;
    ChannelId signalId = noSignal;
    bool visible = true;
    int legendSpacingX = 0;
    int legendSpacingY = 0;
    xyGraph* graph = nullptr;
    QRect legendRect;

private:
    // The channel transform of the canvas's current view.
    xyGraphTransform transform() const;

    // Whether the view and the channel's own scale can place points at all.
    bool canPlace() const;
    void rebuildPath();
    void findValueAtMarker();

    // What the path was last built from; a difference rebuilds it.
    struct PathKey
    {
        quint64 viewGeneration = 0;
        double offsetX = 0.0;
        double offsetY = 0.0;
        double scaleX = 0.0;
        double scaleY = 0.0;
        Qt::PenStyle penStyle = Qt::SolidLine;
        double penWidth = 0.0;
        double strokerWidth = 0.0;
        Qt::PenCapStyle strokerCap = Qt::FlatCap;
        Qt::PenJoinStyle strokerJoin = Qt::BevelJoin;

        bool operator==(const PathKey& other) const
        {
            return viewGeneration == other.viewGeneration && offsetX == other.offsetX && offsetY == other.offsetY
                   && scaleX == other.scaleX && scaleY == other.scaleY && penStyle == other.penStyle
                   && penWidth == other.penWidth && strokerWidth == other.strokerWidth
                   && strokerCap == other.strokerCap && strokerJoin == other.strokerJoin;
        }
    };
    PathKey builtKey;
    double builtMarkerX = 0.0;
    quint64 revision = 0;
    // The thinned solid trace, kept up to date between paints, and the
    // running number of the oldest point in the buffer.
    xyGraphTrace trace;
    quint64 droppedPoints = 0;
};

#endif // XYGRAPHCHANNEL_H
