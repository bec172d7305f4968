/*
 * Keeps a plotted line as one record per run of points in a pixel column and turns the records
 * into path segments on demand. update either shifts the existing columns or starts over, then
 * dropBefore trims the old end and append feeds new points through add. Running numbers identify
 * the points, so firstIndex and end tell which are gone and which are new. lineOpen carries over
 * between calls and says whether the next point may continue the last line. addTo and
 * lastPointLeftOf only read the columns, so update has to run before them.
 */
#include "xyGraphTrace.h"


void xyGraphTrace::clear()
{
    columns.clear();
    valid = false;
    end = 0;
    lineOpen = false;
}

void xyGraphTrace::update(const xyGraphPoints& points, quint64 firstIndex, const xyGraphTransform& transform)
{
    const double shift = transform.bx - built.bx;
    const double wholePixels = std::round(shift);
    // The index tests make sure new points follow on without a gap: with end at 100, an oldest
    // point numbered 101 means point 100 was never taken in, and a buffer ending before 100 no
    // longer holds points the columns include.
    const bool scrolledOnly = valid && transform.kx == built.kx && transform.ky == built.ky
                              && transform.by == built.by && std::fabs(shift - wholePixels) < 1e-6
                              && std::fabs(wholePixels) < 1e7 && firstIndex <= end
                              && end <= firstIndex + points.size();
    if (!scrolledOnly) {
        columns.clear();
        built = transform;
        valid = true;
        end = firstIndex;
        lineOpen = false;
    } else if (wholePixels != 0.0) {
        // The columns move with the view; the transform keeps its whole
        // pixel steps, so old and new points fall on the same grid. Columns
        // pushed past the range a fresh build clamps to make it start over.
        const int step = int(wholePixels);
        bool inRange = true;
        for (Column& column : columns) {
            column.x += step;
            inRange = inRange && std::abs(column.x) <= int(xyGraphPixelLimit);
        }
        built.bx += wholePixels;
        if (!inRange) {
            // Clearing valid sends the nested call into the branch that starts over, so it cannot
            // recurse again.
            valid = false;
            update(points, firstIndex, transform);
            return;
        }
    }
    dropBefore(points, firstIndex);
    append(points, firstIndex, end);
}

void xyGraphTrace::dropBefore(const xyGraphPoints& points, quint64 firstIndex)
{
    while (!columns.empty() && columns.front().lastIndex < firstIndex)
        columns.pop_front();
    if (columns.empty() || columns.front().firstIndex >= firstIndex) {
        // Whatever came before this column is gone, so the path has to begin here with a move.
        if (!columns.empty())
            columns.front().lineStart = true;
        return;
    }
    // The oldest column lost some of its points: it is made again from the
    // ones it still has.
    const Column old = columns.front();
    columns.pop_front();
    std::deque<Column> rest;
    rest.swap(columns);
    const bool wasOpen = lineOpen;
    lineOpen = false;
    for (quint64 index = firstIndex; index <= old.lastIndex; ++index) {
        int x = 0;
        int y = 0;
        if (built.place(points[std::size_t(index - firstIndex)], x, y))
            add(x, y, index);
        else
            lineOpen = false;
    }
    for (Column& column : rest)
        columns.push_back(column);
    // Whether the line is open depends on the newest point, which remaking the front column does
    // not change.
    lineOpen = wasOpen;
    if (!columns.empty())
        columns.front().lineStart = true;
}

void xyGraphTrace::append(const xyGraphPoints& points, quint64 firstIndex, quint64 from)
{
    const quint64 last = firstIndex + points.size();
    for (quint64 index = from; index < last; ++index) {
        int x = 0;
        int y = 0;
        if (built.place(points[std::size_t(index - firstIndex)], x, y))
            add(x, y, index);
        else
            lineOpen = false;
    }
    end = last;
}

void xyGraphTrace::add(int x, int y, quint64 index)
{
    if (lineOpen && !columns.empty() && columns.back().x == x) {
        // Without branches: noisy data would mispredict most of them.
        Column& column = columns.back();
        const bool newLow = y > column.lowY;
        const bool newHigh = y < column.highY;
        column.lowY = newLow ? y : column.lowY;
        column.highY = newHigh ? y : column.highY;
        // Pixel y grows downwards, so the low has the larger y. Values 5, 9, 3 end with low 9,
        // high 3 and the low first, and addTo then draws 5, 9, 3.
        column.lowBeforeHigh = newHigh | (column.lowBeforeHigh & !newLow);
        column.lastY = y;
        column.lastIndex = index;
        return;
    }
    columns.push_back(Column{x, y, y, y, y, true, !lineOpen, index, index});
    lineOpen = true;
}

void xyGraphTrace::addTo(QPainterPath& path) const
{
    for (const Column& column : columns) {
        const int x = column.x;
        const int a = column.lowBeforeHigh ? column.lowY : column.highY;
        const int b = column.lowBeforeHigh ? column.highY : column.lowY;
        if (column.lineStart)
            path.moveTo(x, column.firstY);
        else
            path.lineTo(x, column.firstY);
        if (a != column.firstY)
            path.lineTo(x, a);
        if (b != a)
            path.lineTo(x, b);
        if (column.lastY != b)
            path.lineTo(x, column.lastY);
    }
}

bool xyGraphTrace::lastPointLeftOf(double x, quint64& index) const
{
    if (columns.empty() || x > columns.back().x)
        return false;
    bool found = false;
    // The search runs to the end because x need not grow along the trace, and a later column may
    // still match.
    for (const Column& column : columns) {
        if (x > column.x) {
            index = column.lastIndex;
            found = true;
        }
    }
    return found;
}
