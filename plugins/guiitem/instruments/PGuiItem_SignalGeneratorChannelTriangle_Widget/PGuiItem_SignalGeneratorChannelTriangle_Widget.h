#ifndef PGUIITEM_SIGNALGENERATORCHANNELTRIANGLE_WIDGET_H
#define PGUIITEM_SIGNALGENERATORCHANNELTRIANGLE_WIDGET_H

#include "PGuiItem_SignalGeneratorChannelA_Widget.h"

// A triangle wave in phase with cos(2πft + φ), between o − A and o + A.
class PGuiItem_SignalGeneratorChannelTriangle_Widget : public PGuiItem_SignalGeneratorChannelA_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_SignalGeneratorChannelTriangle_Widget(PluginInterface_GuiItem* plugin);

    void generate(const QTime& tickTime) override;
    PGuiItem_SignalGeneratorChannelTriangle_Widget* createInstance() override;
};

#endif // PGUIITEM_SIGNALGENERATORCHANNELTRIANGLE_WIDGET_H
