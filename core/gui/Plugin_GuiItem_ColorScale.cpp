#include "Plugin_GuiItem_ColorScale.h"

#include <cmath>

namespace {

// First the upper bound, then the lower: with an inverted range the value
// ends at min.
double clampToRange(double value, double min, double max)
{
    double x = value;
    if (x > max)
        x = max;
    if (x < min)
        x = min;
    return x;
}

// Blue at t = 0 through cyan, green and yellow to red at t = 1. QColor
// rejects hues outside [0, 1] and has no defined result for NaN, so t is
// kept in range and anything that is not a number ends at blue.
QRgb colorAt(double t)
{
    if (!(t >= 0.0))
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    double hue = 1.0 - 1.0 / 3.0 - t * 240.0 / 360.0;
    if (hue < 0)
        hue += 1.0;
    return QColor::fromHsvF(hue, 1.0, 1.0, 1.0).rgb();
}

bool isUsableInput(double value, double min, double max)
{
    return !std::isnan(value) && std::isfinite(min) && std::isfinite(max);
}

} // namespace

QRgb Plugin_GuiItem_ColorScale::getColorFromIndex(double value, double min, double max)
{
    if (!isUsableInput(value, min, max) || max == min)
        return colorAt(0.0);
    const double x = clampToRange(value, min, max);
    return colorAt((x - min) / (max - min));
}

QRgb Plugin_GuiItem_ColorScale::getColorFromIndexLog10(double value, double min, double max)
{
    if (!isUsableInput(value, min, max))
        return colorAt(0.0);
    // The scale starts at 0.1 (log10 = -1); below it log10(x) + 1 turns
    // negative, and a top at or below 0.1 leaves nothing to divide by.
    const double x = clampToRange(value, min, max);
    const double top = std::log10(max) + 1.0;
    if (x <= 0.1 || !(top > 0.0))
        return colorAt(0.0);
    return colorAt((std::log10(x) + 1.0) / top);
}
