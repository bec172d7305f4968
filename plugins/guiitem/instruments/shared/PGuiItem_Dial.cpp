#include "PGuiItem_Dial.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
}

QPointF PGuiItem_Dial::direction(double degrees)
{
    const double radians = degrees / 180.0 * pi;
    return {std::cos(radians), std::sin(radians)};
}

QRectF PGuiItem_Dial::square(QPointF centre, double r)
{
    return QRectF(centre.x() - r, centre.y() - r, 2.0 * r, 2.0 * r);
}

PGuiItem_Dial::Scale PGuiItem_Dial::scaleOf(float start, float end)
{
    Scale scale{std::min(start, end), std::max(start, end), 0.0f};
    if (scale.hi - scale.lo > 360.0f)
        scale.hi = scale.lo + 360.0f;
    scale.span = scale.hi - scale.lo;
    return scale;
}

float PGuiItem_Dial::markStep(double range, float increment, float extent, double cap, double* count)
{
    if (!(increment > 0.0f))
        return 0.0f;
    *count = range / double(increment);
    if (!std::isfinite(*count) || !(*count > 0.0) || *count > cap)
        return 0.0f;
    const float step = float(double(extent) / *count);
    return std::isfinite(step) && step > 0.0f ? step : 0.0f;
}

bool PGuiItem_Dial::setPenColor(QPen* pen, const QVariant& value)
{
    if (!value.canConvert<QColor>())
        return false;
    const QColor color = value.value<QColor>();
    if (!color.isValid())
        return false;
    pen->setColor(color);
    return true;
}

bool PGuiItem_Dial::setFontSize(QFont* font, const QVariant& value)
{
    QString text = value.toString().remove(QLatin1Char('"'));
    if (text.endsWith(QLatin1String("px"))) {
        const int size = text.remove(QStringLiteral("px")).toInt();
        if (size > 0) {
            font->setPixelSize(size);
            return true;
        }
    } else if (text.endsWith(QLatin1String("pt"))) {
        const int size = text.remove(QStringLiteral("pt")).toInt();
        if (size > 0) {
            font->setPointSize(size);
            return true;
        }
    }
    return false;
}
