#ifndef PGUIITEM_CLOCKGAUGE_WIDGET_H
#define PGUIITEM_CLOCKGAUGE_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QBrush>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QVariant>

class QPaintEvent;
class QResizeEvent;

// Shows one numeric signal on a round dial: face, major and minor marks,
// upright labels, a needle and a value arc from zero (or min) to the needle,
// with the value and the title in the dial's gap. The property box sets the
// range, the angles and the increments; colours and the label font come from
// style sheets through the Qt properties below. It writes no signal.
//
// Everything that does not depend on the value (outline, needle, marks and
// label outlines) is built on resize and property changes; a value costs a
// float store and one refresh request, which the base merges to screen rate.
class PGuiItem_ClockGauge_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT
    Q_PROPERTY(QVariant axis_text_color READ getAxisTextColor WRITE setAxisTextColor)
    Q_PROPERTY(QVariant frame_color READ getFrameColor WRITE setFrameColor)
    Q_PROPERTY(QVariant frame_fill_color READ getFrameFillColor WRITE setFrameFillColor)
    Q_PROPERTY(QVariant axis_color READ getAxisColor WRITE setAxisColor)
    Q_PROPERTY(QVariant niddle_color READ getNiddleColor WRITE setNiddleColor)
    Q_PROPERTY(QVariant niddle_fill_color READ getNiddleFillColor WRITE setNiddleFillColor)
    Q_PROPERTY(QVariant arc_color READ getArcColor WRITE setArcColor)
    Q_PROPERTY(QVariant arc_fill_color READ getArcFillColor WRITE setArcFillColor)
    Q_PROPERTY(QVariant axis_font_family READ getAxisFontFamily WRITE setAxisFontFamily)
    Q_PROPERTY(QVariant axis_font_size READ getAxisFontSize WRITE setAxisFontSize)

public:
    explicit PGuiItem_ClockGauge_Widget(PluginInterface_GuiItem* plugin);

    void reload() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // The value as "%g" text with six digits, unclamped.
    QString getValue() override;
    // Bit, bitfield, float and integer signals.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // A bound item (moved, copied, bound by a drop) shows its signal's
    // current value at once.
    bool receiptOnlyShows() const override { return true; }

    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;

    // Colour reads give QVariant(QColor), fill reads QVariant(QBrush). A
    // write that is no colour (or an empty brush), as a style sheet hands
    // over for a value it cannot read, is ignored: the old one stays.
    QVariant getAxisTextColor() const { return axisTextPen.color(); }
    void setAxisTextColor(const QVariant& value);
    QVariant getFrameColor() const { return framePen.color(); }
    void setFrameColor(const QVariant& value);
    QVariant getFrameFillColor() const { return frameBrush; }
    void setFrameFillColor(const QVariant& value);
    QVariant getAxisColor() const { return axisPen.color(); }
    void setAxisColor(const QVariant& value);
    QVariant getNiddleColor() const { return needlePen.color(); }
    void setNiddleColor(const QVariant& value);
    QVariant getNiddleFillColor() const { return needleBrush; }
    void setNiddleFillColor(const QVariant& value);
    QVariant getArcColor() const { return arcPen.color(); }
    void setArcColor(const QVariant& value);
    QVariant getArcFillColor() const { return arcBrush; }
    void setArcFillColor(const QVariant& value);
    QVariant getAxisFontFamily() const { return axisFont.family(); }
    void setAxisFontFamily(const QVariant& value);
    // Pixel size, -1 when the size was given in points.
    QVariant getAxisFontSize() const { return axisFont.pixelSize(); }
    // "<n>px" or "<n>pt"; anything else, and sizes of 0 or below, change
    // nothing.
    void setAxisFontSize(const QVariant& value);

    // The dial outline for the angles a <= b at the current radius: the
    // outer arc closed by rounded ends (a sector below a half turn, a disc
    // with a chord across the gap below a full one, a circle at 360).
    void buildFramePath(QPainterPath* path, float a, float b);

    // Public so that a rebuild can be asked for without an event; the
    // argument is not used.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

protected:
    void refreshDisplay() override;

private:
    void setPenColor(QPen& pen, const QVariant& value);
    void setBrush(QBrush& brush, const QVariant& value);
    // Whether the range and the angles can be drawn at all: finite, and min
    // below max.
    bool drawable() const;

public:
    // State; the tests reach it directly.
    float value = 0.0f;
    float angleStart = 0.0f;
    float angleEnd = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    float tickIncMajor = 0.0f;
    float tickIncMinor = 0.0f;
    float tickIncLabel = 0.0f;
    float hubRadius = 6.0f;
    float rimWidth = 10.0f;
    QPainterPath needlePath;
    QPainterPath framePath;
    QPainterPath minorTickPath;
    QPainterPath majorTickPath;
    QPainterPath labelPath;
    float radius = 0.0f;
    QPen axisTextPen;
    QPen framePen;
    QBrush frameBrush;
    QPen axisPen;
    QPen needlePen;
    QBrush needleBrush;
    QPen arcPen;
    QBrush arcBrush;
    QFont axisFont;
};

#endif // PGUIITEM_CLOCKGAUGE_WIDGET_H
