#ifndef PGUIITEM_BARGAUGE_WIDGET_H
#define PGUIITEM_BARGAUGE_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Colors.h"
#include "Plugin_GuiItem_Widget.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QVector>

// Shows one numeric signal on a vertical linear gauge: a 200-pixel scale
// with major and minor marks and labels, a green bar from the zero line (or
// from the end of the range nearest to zero) to the value, an arrow beside
// the scale at the value, and the value with its unit and the title at the
// bottom. Colours come from the property box as colour-table names and live
// in ready-made pens and brushes.
//
// A value only stores a float and asks for a refresh, so a fast signal
// repaints at screen rate. The frame and the marks are built on resize and
// on property changes, never per value. Every mark and label loop is
// bounded: a kind with more than one mark per pixel of scale is left out,
// and a range that is not finite, or not rising, draws nothing.
class PGuiItem_BarGauge_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_BarGauge_Widget(PluginInterface_GuiItem* plugin);

    void reload() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // The value as received, in six significant digits ("nan" included).
    QString getValue() override;
    // Bit, bitfield, float and the integer types.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // A bound item (moved, copied, bound by a drop) shows its signal's
    // current value at once.
    bool receiptOnlyShows() const override { return true; }

    // Byte arrays and a char port's reset keep the base's rule: the gauge
    // stays as it is.
    using Plugin_GuiItem_Widget::receiveDefault;
    using Plugin_GuiItem_Widget::receiveValue;
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;

    // The one place colours are made: a pen of the table colour of
    // penColorName at the alpha (Qt::NoPen for an empty name), and a solid
    // brush of brushColorName at the same alpha (Qt::NoBrush for an empty
    // name). Unknown names give the table's opaque black.
    static void setPenAndBrush(const QString& penColorName, const QString& brushColorName, unsigned char alpha,
                               QPen* pen, QBrush* brush);

    void setTextColor(const QString& color, unsigned char alpha)
    {
        QBrush scratch;
        setPenAndBrush(color, QString(), alpha, &textPen, &scratch);
    }
    void setFrameColor(const QString& color, const QString& fillColor, unsigned char alpha)
    {
        setPenAndBrush(color, fillColor, alpha, &framePen, &frameBrush);
    }
    void setNiddleColor(const QString& color, const QString& fillColor, unsigned char alpha)
    {
        setPenAndBrush(color, fillColor, alpha, &needlePen, &needleBrush);
    }
    void getTextColor(QString& color, unsigned char& alpha) const
    {
        Plugin_GuiItem_colors.getColor(textPen.color().rgba(), color, alpha);
    }
    // The alpha is the fill's: the brush is looked up last.
    void getFrameColor(QString& color, QString& fillColor, unsigned char& alpha) const
    {
        Plugin_GuiItem_colors.getColor(framePen.color().rgba(), color, alpha);
        Plugin_GuiItem_colors.getColor(frameBrush.color().rgba(), fillColor, alpha);
    }

    const QPen& getTextPen() const { return textPen; }
    const QPen& getFramePen() const { return framePen; }
    const QBrush& getFrameBrush() const { return frameBrush; }
    const QPen& getNeedlePen() const { return needlePen; }
    const QBrush& getNeedleBrush() const { return needleBrush; }
    const QPainterPath& getFramePath() const { return framePath; }
    float getValueNumber() const { return value; }

    // Heights above the scale's origin of the marks of one kind: every
    // `increment` from the start of a scale of `length` pixels spanning
    // `range`, while no more than half a step beyond its end. Empty when the
    // increment is not positive or the kind would have more than one mark
    // per pixel of scale; the list ends where the position stops advancing.
    static QVector<double> markPositions(double range, double increment, double length);

protected:
    // Repaints with the newest value, at most once per screen frame.
    void refreshDisplay() override;
    void paintEvent(QPaintEvent* event) override;
    // Rebuilds the needle and frame paths; also called with a null event
    // after every property change.
    void resizeEvent(QResizeEvent* event) override;

private:
    // min below max and both finite: otherwise nothing of the gauge shows.
    bool hasScale() const;
    void paintBar(QPainter& painter) const;

    float value = 0.0f;
    float min = 0.0f;
    float max = 25.0f;
    float tickIncMajor = 2.0f;
    float tickIncMinor = 1.0f;
    float tickIncLabel = 2.0f;
    float cornerRadius = 5.0f;
    float barWidth = 30.0f;
    float barLength = 200.0f;
    float bottomMargin = 30.0f;
    float leftMargin = 30.0f;
    float tickLength = 10.0f;

    QPainterPath needlePath;
    QPainterPath framePath;
    QPen framePen;
    QBrush frameBrush;
    QPen needlePen;
    QBrush needleBrush;
    QPen barPen;
    QBrush barBrush;
    QPen textPen;
};

#endif // PGUIITEM_BARGAUGE_WIDGET_H
