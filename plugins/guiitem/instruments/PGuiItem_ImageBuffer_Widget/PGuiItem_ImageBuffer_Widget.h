#ifndef PGUIITEM_IMAGEBUFFER_WIDGET_H
#define PGUIITEM_IMAGEBUFFER_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QByteArray>
#include <QImage>

// Shows the latest image-buffer packet of its char signal as a false-colour
// picture in a drawn frame: title, X and Y axes with eleven labels each and
// a colour legend with eleven Z labels on the right.
//
// A packet is only stored; it is decoded at the next repaint, and repaints
// are coalesced to screen rate, so a fast producer costs one decode a frame.
// The frame (texts, ticks, legend bar) is drawn into a picture on resize and
// on property changes. Its geometry is reckoned in 64 bits, as the legend's
// size comes from a style sheet as any unsigned number, and only what lies
// inside the frame is drawn.
class PGuiItem_ImageBuffer_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT
    Q_PROPERTY(unsigned int legend_width READ getLegendWidth WRITE setLegendWidth)
    Q_PROPERTY(unsigned int legend_height READ getLegendHeight WRITE setLegendHeight)

public:
    enum ZScale : int
    {
        ZScale_linear = 0,
        ZScale_log10 = 1
    };

    explicit PGuiItem_ImageBuffer_Widget(PluginInterface_GuiItem* plugin);

    AbstractTreeItem* createInstance() override;
    // Char signals only: they carry the packets as byte arrays.
    bool acceptsDataItem(DataItem* signal) override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // Rebuilds the frame.
    void reload() override;
    void refreshTreeItemView() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

    // A packet replaces the held one and asks for a repaint; nothing is
    // decoded here. The reset empties packet and picture.
    using Plugin_GuiItem_Widget::receiveDefault;
    using Plugin_GuiItem_Widget::receiveValue;
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    void receiveDefault() override;

    // Decodes the packet into the picture, or clears the picture and reports
    // the packet's fault as a warning.
    void decodeBuffer(const QByteArray& packet);

    unsigned int getLegendWidth() const { return legendWidth; }
    unsigned int getLegendHeight() const { return legendHeight; }
    void setLegendWidth(unsigned int width);
    void setLegendHeight(unsigned int height);

    const QImage& getFrame() const { return frame; }
    const QImage& getPicture() const { return picture; }
    const QByteArray& getBuffer() const { return buffer; }
    qint64 getDataWidth() const { return dataWidth; }
    qint64 getDataHeight() const { return dataHeight; }
    int getLabelWidth() const { return labelWidth; }
    int getTextHeight() const { return textHeight; }
    int getMargin() const { return margin; }
    int getTickLength() const { return tickLength; }
    double getZMin() const { return zMin; }
    double getZMax() const { return zMax; }
    ZScale getZScale() const { return zScale; }
    // Where the picture goes in the frame: its left column and top row.
    int pictureLeft() const;
    int pictureTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Repaints with the newest packet, at most once a screen frame.
    void refreshDisplay() override;

private:
    void rebuildFrame();

    QImage frame;
    QImage picture;
    QRgb background = 0xFFFFFFFF;
    int margin = 5;
    int labelWidth = 0;
    int textHeight = 0;
    int tickLength = 5;
    qint64 dataWidth = 200;
    qint64 dataHeight = 200;
    unsigned int legendWidth = 20;
    unsigned int legendHeight = 800;
    double xMin = 0.0;
    double xMax = 100.0;
    double yMin = 0.0;
    double yMax = 100.0;
    double zMin = 0.0;
    double zMax = 100.0;
    QString xUnit;
    QString xLabel;
    QString yUnit;
    QString yLabel;
    QString zUnit;
    QString zLabel;
    ZScale zScale = ZScale_linear;
    QByteArray buffer;
};

#endif // PGUIITEM_IMAGEBUFFER_WIDGET_H
