#ifndef PGUIITEM_SIGNALGENERATORCHANNELA_WIDGET_H
#define PGUIITEM_SIGNALGENERATORCHANNELA_WIDGET_H

#include "PGuiItem_SignalGeneratorChannel_Widget.h"

class Signal_PortOut;

// A generator channel with the four wave parameters (frequency in Hz,
// amplitude, phase in radians, offset) that drives a numeric signal.
class PGuiItem_SignalGeneratorChannelA_Widget : public PGuiItem_SignalGeneratorChannel_Widget
{
    Q_OBJECT

public:
    PGuiItem_SignalGeneratorChannelA_Widget(PluginInterface_GuiItem* plugin, const QString& typeKey);

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // Floats and every signed and unsigned integer type.
    bool acceptsDataItem(DataItem* signal) override;

    float getFrequency() const { return frequency; }
    float getAmplitude() const { return amplitude; }
    float getPhase() const { return phase; }
    float getOffset() const { return offset; }

    // Seconds since midnight of the tick; an invalid time counts as 0.
    static double secondsOf(const QTime& tickTime);

protected:
    // Writes the value to the bound signal, converted to its type by the
    // signal's own output port (integers truncated toward zero, saturated
    // as that port does). The last thing a generate does: the write may
    // delete the channel.
    void writeValue(float value);

    float frequency = 0.1f;
    float amplitude = 1.0f;
    float phase = 0.0f;
    float offset = 0.0f;
};

#endif // PGUIITEM_SIGNALGENERATORCHANNELA_WIDGET_H
