/*
 * Computes one sine sample per generator tick from the time of day and the channel's settings,
 * keeping no running phase between ticks.
 */
#include "PGuiItem_SignalGeneratorChannelSine_Widget.h"

#include "Signal_PortOut.h"

#include <cmath>

PGuiItem_SignalGeneratorChannelSine_Widget::PGuiItem_SignalGeneratorChannelSine_Widget(PluginInterface_GuiItem* plugin)
    : PGuiItem_SignalGeneratorChannelA_Widget(plugin, QStringLiteral("signalGeneratorChannelSine"))
{
    displayName = QStringLiteral("Signal Generator Channel: Sine");
}

void PGuiItem_SignalGeneratorChannelSine_Widget::generate(const QTime& tickTime)
{
    if (!outPort()->getSignal())
        return;
    // Phase is added in radians, unscaled by frequency: 2 Hz at 0.125 s with phase 0 gives pi/2,
    // so the value is amplitude + offset.
    const double argument = 2.0 * M_PI * double(frequency) * secondsOf(tickTime) + double(phase);
    // The argument is taken as a float before its sine, as a float signal
    // would carry it.
    const double value = double(amplitude) * std::sin(double(float(argument))) + double(offset);
    writeValue(float(value));
}

PGuiItem_SignalGeneratorChannelSine_Widget* PGuiItem_SignalGeneratorChannelSine_Widget::createInstance()
{
    return new PGuiItem_SignalGeneratorChannelSine_Widget(getPlugin());
}
