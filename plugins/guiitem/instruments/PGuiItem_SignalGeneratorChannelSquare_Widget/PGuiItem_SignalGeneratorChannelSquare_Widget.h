#ifndef PGUIITEM_SIGNALGENERATORCHANNELSQUARE_WIDGET_H
#define PGUIITEM_SIGNALGENERATORCHANNELSQUARE_WIDGET_H

#include "PGuiItem_SignalGeneratorChannelA_Widget.h"

// A square wave: A + o while sin(2πft + φ) is above 0, else −A + o.
class PGuiItem_SignalGeneratorChannelSquare_Widget : public PGuiItem_SignalGeneratorChannelA_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_SignalGeneratorChannelSquare_Widget(PluginInterface_GuiItem* plugin);

    void generate(const QTime& tickTime) override;
    PGuiItem_SignalGeneratorChannelSquare_Widget* createInstance() override;
};

#endif // PGUIITEM_SIGNALGENERATORCHANNELSQUARE_WIDGET_H
