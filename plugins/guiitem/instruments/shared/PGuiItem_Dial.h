#ifndef PGUIITEM_DIAL_H
#define PGUIITEM_DIAL_H

#include <QPointF>
#include <QRectF>

class QFont;
class QPen;
class QVariant;

// What the round items (clock gauge, radar map) share: screen directions,
// the ordered span of a scale, the mark rule that keeps a tiny or huge
// increment from building millions of marks, and the reading of the colours
// and font sizes their style sheets set.
class PGuiItem_Dial
{
public:
    // A scale's screen angles: lo and hi ordered, the span at most a turn.
    struct Scale
    {
        float lo;
        float hi;
        float span;
    };

    // The unit vector of a screen direction in degrees: 0 at 3 o'clock,
    // growing clockwise (y points down).
    static QPointF direction(double degrees);

    // The square around a circle of radius r, as arcTo wants it.
    static QRectF square(QPointF centre, double r);

    static Scale scaleOf(float start, float end);

    // Most marks or labels one kind may have on an arc this many pixels
    // long: one per pixel. More would hide the dial and take seconds to
    // build.
    static double markCap(double arcLength) { return arcLength; }

    // The step between marks `increment` apart on `range`, spread over
    // `extent` (degrees or pixels), or 0 when that kind is left out: no
    // positive increment, or a count of marks (stored in *count) that is not
    // finite, not positive or over the cap. A tiny increment would build
    // millions of marks, an infinite one none at an infinite step.
    static float markStep(double range, float increment, float extent, double cap, double* count);

    // Calls add(x) for x = from, from + step, ... while x <= limit, by
    // repeated float addition; the walk ends when x stops advancing (a step
    // below the float resolution of x) and after count + 2 marks at most.
    template <class Add>
    static void walk(float from, float limit, float step, double count, Add add)
    {
        const double most = count + 2.0;
        double done = 0.0;
        for (float position = from; position <= limit && done < most; done += 1.0) {
            add(position);
            const float next = position + step;
            if (!(next > position))
                break;
            position = next;
        }
    }

    // Sets the pen's colour from a style-sheet value; false, and the pen
    // unchanged, when the value is no valid colour.
    static bool setPenColor(QPen* pen, const QVariant& value);

    // Sets the font's size from "<n>px" or "<n>pt", double quotes removed;
    // anything else, and sizes of 0 or below (QFont would only complain),
    // change nothing and give false.
    static bool setFontSize(QFont* font, const QVariant& value);
};

#endif // PGUIITEM_DIAL_H
