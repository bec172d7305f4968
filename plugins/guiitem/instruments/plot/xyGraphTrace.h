#ifndef XYGRAPHTRACE_H
#define XYGRAPHTRACE_H

#include "xyGraphPoints.h"

#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <deque>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How far from the plot a pixel coordinate may lie: far outside any screen,
// well inside what int and the painter's fixed-point coordinates take.
constexpr double xyGraphPixelLimit = 1e7;

// Rounds a pixel coordinate half up, as qRound does, after clamping it to
// xyGraphPixelLimit; NaN becomes 0. Inline: it runs for every grid line and
// every point of a trace.
inline int xyGraphRound(double value)
{
    if (!(value == value))
        return 0;
    value = value < -xyGraphPixelLimit ? -xyGraphPixelLimit : (value > xyGraphPixelLimit ? xyGraphPixelLimit : value);
    // floor(value + 0.5), which is what qRound gives for every value in
    // range: truncation, one less where it went up.
    const double shifted = value + 0.5;
    const int truncated = int(shifted);
    return truncated - (double(truncated) > shifted ? 1 : 0);
}

// A channel's transform from values to plot pixels: px = x * kx + bx,
// py = y * ky + by, rounded half up (qRound) after clamping to a range that
// int and the painter take.
struct xyGraphTransform
{
    double kx = 0.0;
    double bx = 0.0;
    double ky = 0.0;
    double by = 0.0;

    // False, leaving the pixel as it was, for a point that is not finite.
    // This runs for every point of a trace: on x86-64 both coordinates go
    // through one SSE2 register without a branch.
    bool place(const QPointF& point, int& x, int& y) const
    {
#if defined(__SSE2__)
        constexpr double limit = xyGraphPixelLimit;
        static_assert(sizeof(QPointF) == 2 * sizeof(double), "a point is two coordinates");
        const __m128d in = _mm_loadu_pd(reinterpret_cast<const double*>(&point));
        if (_mm_movemask_pd(_mm_cmpeq_pd(_mm_sub_pd(in, in), _mm_setzero_pd())) != 3)
            return false;
        __m128d v = _mm_add_pd(_mm_mul_pd(in, _mm_set_pd(ky, kx)), _mm_set_pd(by, bx));
        v = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-limit)), _mm_set1_pd(limit));
        const __m128d shifted = _mm_add_pd(v, _mm_set1_pd(0.5));
        __m128i rounded = _mm_cvttpd_epi32(shifted);
        const __m128d wentUp = _mm_cmpgt_pd(_mm_cvtepi32_pd(rounded), shifted);
        rounded = _mm_add_epi32(rounded, _mm_shuffle_epi32(_mm_castpd_si128(wentUp), _MM_SHUFFLE(3, 1, 2, 0)));
        x = _mm_cvtsi128_si32(rounded);
        y = _mm_cvtsi128_si32(_mm_shuffle_epi32(rounded, _MM_SHUFFLE(1, 1, 1, 1)));
        return true;
#else
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return false;
        x = xyGraphRound(point.x() * kx + bx);
        y = xyGraphRound(point.y() * ky + by);
        return true;
#endif
    }

    QPoint map(const QPointF& point) const
    {
        int x = 0;
        int y = 0;
        place(point, x, y);
        return QPoint(x, y);
    }

};

// The thinned form of a solid trace: consecutive points in one pixel column
// draw one vertical stroke from their lowest to their highest pixel, so of
// every such run only the first, lowest, highest and last point are kept:
// the same pixels from at most four points per column, whatever the depth.
//
// It is kept up to date rather than rebuilt: while the view only scrolls by
// whole pixels (as the autoscroll tick moves it) new points are appended and
// dropped ones taken off the front, so a repaint reads only the points that
// came since the last one.
class xyGraphTrace
{
public:
    // Brings the columns up to the points (firstIndex is the running number
    // of the oldest point) under the transform; starts over when the
    // transform changed by more than a whole-pixel scroll.
    void update(const xyGraphPoints& points, quint64 firstIndex, const xyGraphTransform& transform);
    void clear();
    // Appends the trace to the path: a subpath per unbroken line.
    void addTo(QPainterPath& path) const;
    // The running number of the last point, in buffer order, left of the
    // pixel column x; false when there is none or x lies right of the
    // newest point.
    bool lastPointLeftOf(double x, quint64& index) const;

private:
    struct Column
    {
        int x;
        int firstY;
        int lowY;
        int highY;
        int lastY;
        bool lowBeforeHigh;
        // The column starts a line: the first, or the first after a point
        // that is not finite.
        bool lineStart;
        quint64 firstIndex;
        quint64 lastIndex;
    };

    void append(const xyGraphPoints& points, quint64 firstIndex, quint64 from);
    void add(int x, int y, quint64 index);
    void dropBefore(const xyGraphPoints& points, quint64 firstIndex);

    std::deque<Column> columns;
    xyGraphTransform built;
    bool valid = false;
    // Running number after the last point taken in, and whether that point
    // left its line open (it was finite).
    quint64 end = 0;
    bool lineOpen = false;
};

#endif // XYGRAPHTRACE_H
