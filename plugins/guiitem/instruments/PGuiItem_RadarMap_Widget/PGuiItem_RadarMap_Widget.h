#ifndef PGUIITEM_RADARMAP_WIDGET_H
#define PGUIITEM_RADARMAP_WIDGET_H

#include "PGuiItem_Doc.h"
#include "PGuiItem_RadarMap_Decoder.h"
#include "Plugin_GuiItem_Widget.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPair>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>
#include <QVariant>
#include <QVector>

class QPaintEvent;
class QResizeEvent;

// Shows radar targets on a polar chart: a sector (or disc) with angle spokes,
// range rings and their labels, and one small coloured shape per target.
// Each radar-map packet on the bound char signal replaces the whole picture.
//
// Frame, grid and labels are built as paths on resize and property changes;
// a packet becomes a list of plain target values, and painting draws each
// target's form in its own frame. Packets arriving faster than the screen
// are merged into one repaint by the base.
class PGuiItem_RadarMap_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT
    Q_PROPERTY(QVariant axis_text_color READ getAxisTextColor WRITE setAxisTextColor)
    Q_PROPERTY(QVariant frame_color READ getFrameColor WRITE setFrameColor)
    Q_PROPERTY(QVariant frame_fill_color READ getFrameFillColor WRITE setFrameFillColor)
    Q_PROPERTY(QVariant axis_color READ getAxisColor WRITE setAxisColor)
    Q_PROPERTY(QVariant axis_font_family READ getAxisFontFamily WRITE setAxisFontFamily)
    Q_PROPERTY(QVariant axis_font_size READ getAxisFontSize WRITE setAxisFontSize)

public:
    // Where and how a target is drawn: its form in a width x height box
    // centred on the origin, turned by `orientation` degrees about its own
    // centre, moved `distance` pixels out along the x axis, then turned by
    // `angle` degrees about the map's centre. Kept as values rather than a
    // path: Qt converts every path at its first draw into a copy of its own,
    // which for tens of thousands of targets costs most of the paint and
    // hundreds of megabytes.
    struct Shape
    {
        double angle = 0.0;
        double distance = 0.0;
        double orientation = 0.0;
        double width = 0.0;
        double height = 0.0;
        quint8 form = 0;

        QRectF box() const { return QRectF(-width / 2.0, -height / 2.0, width, height); }
        // Maps the box's frame into the map's, centred on the map's centre.
        QTransform placement() const
        {
            return QTransform().rotate(angle).translate(distance, 0.0).rotate(orientation);
        }
    };
    // The target's colour and its shape.
    using Target = QPair<QColor, Shape>;

    explicit PGuiItem_RadarMap_Widget(PluginInterface_GuiItem* plugin);

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // Char signals only: they carry the packets.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // A packet: replaces the targets and asks for a repaint.
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    // Empties the targets; the map changes at its next repaint.
    void receiveDefault() override;

    // Colour reads give QVariant(QColor), the fill QVariant(QBrush). A value
    // that cannot be read as a colour is ignored; a fill that converts but
    // fails becomes the empty brush.
    QVariant getAxisTextColor() const { return textPen.color(); }
    void setAxisTextColor(const QVariant& value);
    QVariant getFrameColor() const { return framePen.color(); }
    void setFrameColor(const QVariant& value);
    QVariant getFrameFillColor() const { return frameBrush; }
    void setFrameFillColor(const QVariant& value);
    QVariant getAxisColor() const { return axisPen.color(); }
    void setAxisColor(const QVariant& value);
    QVariant getAxisFontFamily() const { return axisFont.family(); }
    void setAxisFontFamily(const QVariant& value);
    // Pixel size, -1 when the size was given in points.
    QVariant getAxisFontSize() const { return axisFont.pixelSize(); }
    // "<n>px" or "<n>pt", double quotes removed; anything else, and sizes of
    // 0 or below, change nothing.
    void setAxisFontSize(const QVariant& value);

    // The outline for the screen angles a1 <= a2 at the current radius: the
    // outer arc closed by rounded corners (a sector below a half turn, a
    // chord across the gap below a full one, the circle at a full turn).
    void buildFramePath(QPainterPath* path, float a1, float a2) const;

    // The target a record becomes at the current radius and scales, or
    // false when it has no finite place on the map.
    bool placeTarget(const PGuiItem_RadarMap_Decoder::Record& record, Target* target) const;

    // Public so that a rebuild can be asked for without an event; the
    // argument is not used.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

protected:
    void refreshDisplay() override;

private:
    // Whether the scales can be drawn at all: finite, angle min below max.
    bool drawable() const;
    PGuiItem_RadarMap_Decoder::Limits limits() const;

public:
    // State; the tests reach it directly.
    QVector<Target> targets;
    float frameStart = 0.0f;
    float frameEnd = 0.0f;
    float angleMin = 0.0f;
    float angleMax = 0.0f;
    float angleMajor = 0.0f;
    float angleMinor = 0.0f;
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    float rangeMinor = 0.0f;
    float rangeMajor = 0.0f;
    float targetScale = 0.0f;
    bool highlight = false;
    float cornerRadius = 10.0f;
    float radius = 0.0f;
    QPainterPath framePath;
    QPainterPath minorGridPath;
    QPainterPath majorGridPath;
    QPainterPath labelPath;
    QPainterPath frameArea;
    QPen textPen;
    QPen framePen;
    QBrush frameBrush;
    QPen axisPen;
    QFont axisFont;

private:
    // Reused from packet to packet, so a packet of no more records than the
    // last allocates nothing.
    QVector<PGuiItem_RadarMap_Decoder::Record> records;
};

#endif // PGUIITEM_RADARMAP_WIDGET_H
