#ifndef PLUGIN_GUIITEM_COLORSCALE_H
#define PLUGIN_GUIITEM_COLORSCALE_H

#include "qvkavrio_export.h"

#include <QColor>

// Maps a value within a range onto a hue from blue (at min) through cyan,
// green and yellow to red (at max), for items that colour by magnitude.
class QVKAVRIO_EXPORT Plugin_GuiItem_ColorScale
{
public:
    // Linear scale; values outside the range are clamped to it. A range
    // without width, a NaN value or a bound that is not finite gives blue.
    static QRgb getColorFromIndex(double value, double min, double max);
    // Logarithmic scale starting at 0.1 whatever min is (min only clamps):
    // t = (log10(x) + 1) / (log10(max) + 1). Values at or below 0.1 give
    // blue, as do a NaN value, a bound that is not finite and a range whose
    // top is at or below 0.1.
    static QRgb getColorFromIndexLog10(double value, double min, double max);

    // colors[k] = getColorFromIndex(values[k], min, max) (or the Log10 form)
    // for k in 0..count-1, with the range checked once: for pictures, where
    // a line of points shares one range.
    static void getColorsFromIndex(const double* values, QRgb* colors, int count, double min, double max);
    static void getColorsFromIndexLog10(const double* values, QRgb* colors, int count, double min, double max);
};

#endif // PLUGIN_GUIITEM_COLORSCALE_H
