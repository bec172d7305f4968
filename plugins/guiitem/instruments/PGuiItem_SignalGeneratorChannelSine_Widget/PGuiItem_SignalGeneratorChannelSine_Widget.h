#ifndef PGUIITEM_SIGNALGENERATORCHANNELSINE_WIDGET_H
#define PGUIITEM_SIGNALGENERATORCHANNELSINE_WIDGET_H

#include "PGuiItem_SignalGeneratorChannelA_Widget.h"

// A sine wave, A·sin(2πft + φ) + o, at the tick's time of day.
class PGuiItem_SignalGeneratorChannelSine_Widget : public PGuiItem_SignalGeneratorChannelA_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_SignalGeneratorChannelSine_Widget(PluginInterface_GuiItem* plugin);

    void generate(const QTime& tickTime) override;
    PGuiItem_SignalGeneratorChannelSine_Widget* createInstance() override;
};

#endif // PGUIITEM_SIGNALGENERATORCHANNELSINE_WIDGET_H
