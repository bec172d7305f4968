/*
 * Turns each generator tick into one of two levels, picked by the sign of a sine at the tick's
 * time of day, with no state kept between ticks.
 */
#include "PGuiItem_SignalGeneratorChannelSquare_Widget.h"

#include "Signal_PortOut.h"

#include <cmath>

PGuiItem_SignalGeneratorChannelSquare_Widget::PGuiItem_SignalGeneratorChannelSquare_Widget(
    PluginInterface_GuiItem* plugin)
    : PGuiItem_SignalGeneratorChannelA_Widget(plugin, QStringLiteral("signalGeneratorChannelSquare"))
{
    displayName = QStringLiteral("Signal Generator Channel: Square");
}

void PGuiItem_SignalGeneratorChannelSquare_Widget::generate(const QTime& tickTime)
{
    if (!outPort()->getSignal())
        return;
    const double argument = 2.0 * M_PI * double(frequency) * secondsOf(tickTime) + double(phase);
    // High while the sine of the same argument is above 0; a zero sine
    // counts as low.
    const bool high = std::sin(double(float(argument))) > 0.0;
    // Amplitude 2 and offset 1 give 3 when high and -1 when low; a negative amplitude swaps the
    // two levels.
    const double value = (high ? double(amplitude) : -double(amplitude)) + double(offset);
    // Stays last, since the write may delete this channel.
    writeValue(float(value));
}

PGuiItem_SignalGeneratorChannelSquare_Widget* PGuiItem_SignalGeneratorChannelSquare_Widget::createInstance()
{
    return new PGuiItem_SignalGeneratorChannelSquare_Widget(getPlugin());
}
