#ifndef PGUIITEM_DIAL_H
#define PGUIITEM_DIAL_H

#include <QPointF>
#include <QRectF>

class QBrush;
class QFont;
class QPainter;
class QPainterPath;
class QPen;
class QVariant;

// What the round items (clock gauge, radar map) share: screen directions,
// the ordered span of a scale, the fitting of the outline into the widget,
// the mark rule that keeps a tiny or huge increment from building millions
// of marks, the painting of the outline and the scale, and the reading of
// the colours and font sizes their style sheets set.
class PGuiItem_Dial
{
public:
    // A scale's screen angles: lo and hi ordered, the span at most a turn.
    struct Scale
    {
        float lo;
        float hi;
        float span;

        // A whole turn: its last mark or label would fall on its first.
        bool fullTurn() const { return hi == lo + 360.0f; }
    };

    // The unit vector of a screen direction in degrees: 0 at 3 o'clock,
    // growing clockwise (y points down).
    static QPointF direction(double degrees);

    // The square around a circle of radius r, as arcTo wants it.
    static QRectF square(QPointF centre, double r);

    static Scale scaleOf(float start, float end);

    // The first guess at the scale radius: the outline's outer radius,
    // radius + 25, is half the smaller side.
    static float firstRadius(int width, int height);

    // The scale radius that fits the outline into width x height with about
    // 10 pixels to spare, given `bounds`, the control-point rectangle of the
    // outline built at `radius`; `radius` unchanged when the bounds give no
    // finite positive factor.
    static float fittedRadius(float radius, const QRectF& bounds, int width, int height);

    // The length in pixels of an arc of `radius` over `span` degrees.
    static double arcLength(double radius, float span);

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

    // Adds a mark from the circle of `radius` inwards by `length` pixels in
    // the direction `angle`.
    static void addMark(QPainterPath* path, double radius, double length, float angle);

    // The minor marks, 5 pixels long, `increment` apart on `range` from lo
    // to half a step past hi: both ends of a whole turn are marked. None when
    // markStep leaves the kind out.
    static void addMinorMarks(QPainterPath* path, const Scale& scale, double range, float increment, double radius,
                              double cap);

    // Antialiasing on, the painter moved so that the outline's top-left
    // control point sits at (10, 10), and the outline drawn in its pen and
    // brush.
    static void paintOutline(QPainter* painter, const QPainterPath& outline, const QPen& pen, const QBrush& brush);

    // The major marks in the axis pen without brush, the minor ones in a
    // width-1 pen of the axis colour at alpha 80, then the label outlines
    // filled in the colour of `labelPen`.
    static void paintScale(QPainter* painter, const QPen& axisPen, const QPainterPath& major,
                           const QPainterPath& minor, const QPen& labelPen, const QPainterPath& labels);

    // Sets the pen's colour from a style-sheet value; false, and the pen
    // unchanged, when the value is no valid colour.
    static bool setPenColor(QPen* pen, const QVariant& value);

    // Sets the font's size from "<n>px" or "<n>pt", double quotes removed;
    // anything else, and sizes of 0 or below (QFont would only complain),
    // change nothing and give false.
    static bool setFontSize(QFont* font, const QVariant& value);
};

#endif // PGUIITEM_DIAL_H
