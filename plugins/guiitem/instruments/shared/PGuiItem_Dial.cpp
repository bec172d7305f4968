/*
 * Turns a widget size and two scale angles into the radius, the mark paths and the drawing calls
 * of a round dial. The functions keep no state, so the caller carries radius, scale and paths from
 * one to the next. A first radius serves for a trial outline, whose bounds give the fitted radius,
 * and the arc length there can cap the number of marks. paintOutline leaves the painter shifted,
 * so a paintScale after it draws in the same coordinates.
 */
#include "PGuiItem_Dial.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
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
    // Ends given in reverse are swapped: start 225 and end -45 give lo -45, hi 225 and span 270.
    Scale scale{std::min(start, end), std::max(start, end), 0.0f};
    // The low end stays when a scale is too wide: 0 to 400 becomes 0 to 360. The new hi is the
    // same sum that fullTurn() compares with.
    if (scale.hi - scale.lo > 360.0f)
        scale.hi = scale.lo + 360.0f;
    scale.span = scale.hi - scale.lo;
    return scale;
}

float PGuiItem_Dial::firstRadius(int width, int height)
{
    return float(std::min(width, height)) / 2.0f - 25.0f;
}

float PGuiItem_Dial::fittedRadius(float radius, const QRectF& bounds, int width, int height)
{
    // The larger ratio wins, so the tighter side decides. Bounds of 280 x 230 in a 200 x 200
    // widget give 1.5 and 1.25, and a radius of 75 shrinks to 50.
    const double grow = std::max((bounds.width() + 20.0) / width, (bounds.height() + 20.0) / height);
    return grow > 0.0 && std::isfinite(grow) ? float(double(radius) / grow) : radius;
}

double PGuiItem_Dial::arcLength(double radius, float span)
{
    return radius * double(span) / 180.0 * pi;
}

float PGuiItem_Dial::markStep(double range, float increment, float extent, double cap, double* count)
{
    // Written as a negation so that a NaN increment is refused too. *count is then left untouched.
    if (!(increment > 0.0f))
        return 0.0f;
    *count = range / double(increment);
    if (!std::isfinite(*count) || !(*count > 0.0) || *count > cap)
        return 0.0f;
    // A range of 100 with increment 10 over 270 degrees gives a count of 10 and a step of 27.
    const float step = float(double(extent) / *count);
    return std::isfinite(step) && step > 0.0f ? step : 0.0f;
}

void PGuiItem_Dial::addMark(QPainterPath* path, double radius, double length, float angle)
{
    const QPointF unit = direction(double(angle));
    path->moveTo(radius * unit);
    path->lineTo((radius - length) * unit);
}

void PGuiItem_Dial::addMinorMarks(QPainterPath* path, const Scale& scale, double range, float increment,
                                  double radius, double cap)
{
    double count = 0.0;
    // The half step past hi absorbs the rounding of repeated addition: with hi 270 and step 27 the
    // limit is 283.5, so a last mark at 270.0001 is still drawn and one at 297 is not.
    if (const float step = markStep(range, increment, scale.span, cap, &count))
        walk(scale.lo, scale.hi + step / 2.0f, step, count,
             [&](float angle) { addMark(path, radius, 5.0, angle); });
}

void PGuiItem_Dial::paintOutline(QPainter* painter, const QPainterPath& outline, const QPen& pen,
                                 const QBrush& brush)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = outline.controlPointRect();
    painter->translate(10.0 - bounds.x(), 10.0 - bounds.y());
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->drawPath(outline);
}

void PGuiItem_Dial::paintScale(QPainter* painter, const QPen& axisPen, const QPainterPath& major,
                               const QPainterPath& minor, const QPen& labelPen, const QPainterPath& labels)
{
    // The brush is cleared next because paintOutline leaves its own on the painter, and these
    // paths are to be stroked without a fill.
    painter->setPen(axisPen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(major);

    QColor minorColor = axisPen.color();
    minorColor.setAlpha(80);
    painter->setPen(QPen(minorColor, 1.0));
    painter->drawPath(minor);

    painter->setPen(labelPen);
    painter->setBrush(QBrush(labelPen.color()));
    painter->drawPath(labels);
}

bool PGuiItem_Dial::setPenColor(QPen* pen, const QVariant& value)
{
    // This asks about the type alone, and a string passes whatever it says. The converted colour
    // is therefore checked again below.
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
        // toInt gives 0 for text it can't read, so "1.5px" fails the size test and ends in false.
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
