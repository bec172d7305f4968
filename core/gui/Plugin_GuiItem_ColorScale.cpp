#include "Plugin_GuiItem_ColorScale.h"

#include <algorithm>
#include <array>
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

// QColor keeps a hue in hundredths of a degree, so the scale has 36,001
// colours. They are converted once, and a point costs a table read instead
// of an HSV conversion (the conversion took nearly all of a picture's
// time). At full saturation and value one channel changes within each
// sixth of the circle and the other two stay at 0 or 255, so the table
// holds that channel's byte per hue (36 KB, which stays in the cache while
// a picture streams through it) beside the fixed part of each sixth.
class HueTable
{
public:
    HueTable()
    {
        for (int sixth = 0; sixth < 7; ++sixth) {
            // Red, green, blue: the channel that moves in this sixth; the
            // hue 36000, alone in the seventh, is the hue 0.
            static const int movingShift[7] = {8, 16, 0, 8, 16, 0, 8};
            shift[sixth] = movingShift[sixth];
            const int start = sixth * 6000;
            fixed[sixth] = QColor::fromHsvF(double(start) / 36000.0, 1.0, 1.0, 1.0).rgb() & ~(0xFFu << shift[sixth]);
        }
        for (size_t hue = 0; hue < level.size(); ++hue) {
            const QRgb rgb = QColor::fromHsvF(double(hue) / 36000.0, 1.0, 1.0, 1.0).rgb();
            level[hue] = quint8(rgb >> shift[hue / 6000]);
        }
    }

    QRgb color(int hue) const
    {
        const int sixth = hue / 6000;
        return fixed[sixth] | (QRgb(level[size_t(hue)]) << shift[sixth]);
    }

private:
    std::array<quint8, 36001> level{};
    QRgb fixed[7] = {};
    int shift[7] = {};
};

const HueTable& hueTable()
{
    static const HueTable table;
    return table;
}

// Blue at t = 0 through cyan, green and yellow to red at t = 1. QColor
// rejects hues outside [0, 1] and has no defined result for NaN, so t is
// kept in range and anything that is not a number ends at blue. The hue is
// rounded to hundredths of a degree as QColor::fromHsvF rounds it.
QRgb colorAt(double t, const HueTable& table = hueTable())
{
    if (!(t >= 0.0))
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    double hue = 2.0 / 3.0 - t * (2.0 / 3.0);
    if (hue < 0)
        hue += 1.0;
    return table.color(qRound(hue * 36000));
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

void Plugin_GuiItem_ColorScale::getColorsFromIndex(const double* values, QRgb* colors, int count, double min,
                                                   double max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || max == min) {
        std::fill(colors, colors + count, colorAt(0.0));
        return;
    }
    const HueTable& table = hueTable();
    const QRgb blue = colorAt(0.0, table);
    const double width = max - min;
    for (int k = 0; k < count; ++k) {
        const double value = values[k];
        colors[k] = std::isnan(value) ? blue : colorAt((clampToRange(value, min, max) - min) / width, table);
    }
}

void Plugin_GuiItem_ColorScale::getColorsFromIndexLog10(const double* values, QRgb* colors, int count, double min,
                                                        double max)
{
    const HueTable& table = hueTable();
    const QRgb blue = colorAt(0.0, table);
    const double top = std::log10(max) + 1.0;
    if (!std::isfinite(min) || !std::isfinite(max) || !(top > 0.0)) {
        std::fill(colors, colors + count, blue);
        return;
    }
    for (int k = 0; k < count; ++k) {
        const double value = values[k];
        if (std::isnan(value)) {
            colors[k] = blue;
            continue;
        }
        const double x = clampToRange(value, min, max);
        colors[k] = x <= 0.1 ? blue : colorAt((std::log10(x) + 1.0) / top, table);
    }
}
