/*
 * Computes one triangle sample per generator tick by folding the phase angle arithmetically,
 * without a sine and without state between ticks.
 */
#include "PGuiItem_SignalGeneratorChannelTriangle_Widget.h"

#include "Signal_PortOut.h"

#include <cmath>

PGuiItem_SignalGeneratorChannelTriangle_Widget::PGuiItem_SignalGeneratorChannelTriangle_Widget(
    PluginInterface_GuiItem* plugin)
    : PGuiItem_SignalGeneratorChannelA_Widget(plugin, QStringLiteral("signalGeneratorChannelTriangle"))
{
    displayName = QStringLiteral("Signal Generator Channel: Triangle");
}

void PGuiItem_SignalGeneratorChannelTriangle_Widget::generate(const QTime& tickTime)
{
    if (!outPort()->getSignal())
        return;
    const double argument = 2.0 * M_PI * double(frequency) * secondsOf(tickTime) + double(phase);
    // In phase with a cosine: +A at 0, -A at pi. Reduced with floor, so a
    // negative argument continues the same period.
    const double twoPi = 2.0 * M_PI;
    // For -pi/2 the floor of -0.25 is -1, so reduced becomes 3pi/2.
    const double reduced = argument - twoPi * std::floor(argument / twoPi);
    // Distance from mid-period: 1 at 0, 0 at pi, 0.5 at 3pi/2, so it falls before it rises.
    const double rising = std::fabs(reduced / M_PI - 1.0);
    // Stretches 0..1 to -1..1 before scaling, so 0.5 lands on the offset.
    const double value = double(amplitude) * (2.0 * rising - 1.0) + double(offset);
    writeValue(float(value));
}

PGuiItem_SignalGeneratorChannelTriangle_Widget* PGuiItem_SignalGeneratorChannelTriangle_Widget::createInstance()
{
    return new PGuiItem_SignalGeneratorChannelTriangle_Widget(getPlugin());
}
