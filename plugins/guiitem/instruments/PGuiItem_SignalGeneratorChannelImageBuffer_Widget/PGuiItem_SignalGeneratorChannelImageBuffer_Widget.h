#ifndef PGUIITEM_SIGNALGENERATORCHANNELIMAGEBUFFER_WIDGET_H
#define PGUIITEM_SIGNALGENERATORCHANNELIMAGEBUFFER_WIDGET_H

#include "PGuiItem_SignalGeneratorChannelA_Widget.h"

#include <QByteArray>

// A test pattern for the image buffer item: on every tick one whole image
// buffer packet, a ramp whose rows run from a high value at the top to a low
// one at the bottom, in the chosen point format, into a char signal.
class PGuiItem_SignalGeneratorChannelImageBuffer_Widget : public PGuiItem_SignalGeneratorChannelA_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_SignalGeneratorChannelImageBuffer_Widget(PluginInterface_GuiItem* plugin);

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // Char signals only: the packet is a byte array.
    bool acceptsDataItem(DataItem* signal) override;
    void generate(const QTime& tickTime) override;
    PGuiItem_SignalGeneratorChannelImageBuffer_Widget* createInstance() override;

    // The point formats in code order, as the data-format options name them.
    static const QStringList& formatNames();
    // Bytes of one point of the format code; 0 for an unknown code.
    static int pointSize(int format);
    // The packet of the last tick (empty before the first).
    const QByteArray& getBuffer() const { return buffer; }

private:
    // The point value as the format stores it, little-endian, into `point`
    // (pointSize bytes): integers truncated toward zero and saturated at the
    // format's limits, NaN as 0; unsigned formats take the magnitude.
    static void encodePoint(int format, double value, char* point);

    quint16 imageWidth = 800;
    quint16 imageHeight = 600;
    float minValue = 0.0f;
    float maxValue = 100.0f;
    int dataFormat = 8;
    int dataVersion = 1;
    // Rebuilt in place on every tick and shared with the value written.
    QByteArray buffer;
    // The size warning is given once until the properties change.
    bool sizeReported = false;
};

#endif // PGUIITEM_SIGNALGENERATORCHANNELIMAGEBUFFER_WIDGET_H
