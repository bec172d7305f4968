#include "PlotCanvas.h"
#include "TextRecorder.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The trace of a channel painted alone on white, the way the canvas paints
// it (stroked with the channel's pen, in plot pixels).
QImage paintTrace(const QPainterPath& path, const QPen& pen, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.strokePath(path, pen);
    return image;
}

// How far two pictures of a trace differ: pixels drawn in one and not the
// other, and of those the ones with no drawn pixel of the other picture
// next to them (a gap or a stray dot one would see).
struct PixelDifference
{
    int drawn = 0;
    int differing = 0;
    int farOff = 0;
};

PixelDifference comparePictures(const QImage& a, const QImage& b)
{
    const QRgb background = qRgb(255, 255, 255);
    auto drawnNear = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p(x + dx, y + dy);
                if (image.rect().contains(p) && image.pixel(p) != background)
                    return true;
            }
        }
        return false;
    };
    PixelDifference difference;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            difference.drawn += pb != background ? 1 : 0;
            if (pa == pb)
                continue;
            ++difference.differing;
            if (!drawnNear(pa != background ? b : a, x, y))
                ++difference.farOff;
        }
    }
    return difference;
}

} // namespace

struct ViewCase
{
    const char* name;
    double zoomX, zoomY, panX, panY, scrollX, scrollY;
    int divisionsX, divisionsY;
    double unitsX, unitsY;
    double offsetX, offsetY, scaleX, scaleY;
};

class xyGraphChannelScale : public ::testing::TestWithParam<ViewCase>
{
};

// A value goes to a pixel and back to within that pixel, whatever the view
// and the channel's own offset and scale.
TEST_P(xyGraphChannelScale, UnscaleInvertsScale)
{
    const ViewCase& c = GetParam();
    PlotCanvas canvas;
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    canvas.setUnitsPerDivision(QPointF(c.unitsX, c.unitsY));
    canvas.setScroll(QPointF(c.scrollX, c.scrollY));
    canvas.view.zoomX = c.zoomX;
    canvas.view.zoomY = c.zoomY;
    canvas.setPan(QPointF(c.panX, c.panY), QPointF());
    canvas.setDivisions(c.divisionsX, c.divisionsY);
    channel.offsetX = c.offsetX;
    channel.offsetY = c.offsetY;
    channel.scaleX = c.scaleX;
    channel.scaleY = c.scaleY;
    const xyGraphView& view = canvas.view;
    const double valuePerPixelX = view.divisionsX * view.unitsPerDivX() / view.zoomX / view.width * c.scaleX;
    const double valuePerPixelY = view.divisionsY * view.unitsPerDivY() / view.zoomY / view.height * c.scaleY;
    for (const QPointF point : {QPointF(0, 0), QPointF(1.25, -3.5), QPointF(-7, 2), QPointF(3.3, 0.01)}) {
        const QPointF back = channel.unscale(channel.scale(point));
        EXPECT_NEAR(back.x(), point.x(), std::fabs(valuePerPixelX) * 0.5 + 1e-9) << c.name;
        EXPECT_NEAR(back.y(), point.y(), std::fabs(valuePerPixelY) * 0.5 + 1e-9) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, xyGraphChannelScale,
                         ::testing::Values(ViewCase{"default", 1, 1, 0, 0, 5, 5, 10, 10, 1, 1, 0, 0, 1, 1},
                                           ViewCase{"zoomed", 3.5, 0.25, 0, 0, 5, 5, 10, 10, 1, 1, 0, 0, 1, 1},
                                           ViewCase{"panned", 1, 1, -2.5, 1.5, 2, 8, 10, 10, 1, 1, 0, 0, 1, 1},
                                           ViewCase{"divisions", 2, 2, 1, 0, 0, 0, 7, 13, 0.5, 4, 0, 0, 1, 1},
                                           ViewCase{"channel", 1, 1, 0, 0, 5, 5, 10, 10, 1, 1, 2.5, -1, 0.5, 2},
                                           ViewCase{"negative scale", 1.5, 1, 0, 0, 5, 5, 10, 10, 2, 1, 0, 3, 1, -0.25}));

TEST(xyGraphChannel, DefaultViewPutsTheOriginInTheCentre)
{
    PlotCanvas canvas(400, 200);
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    EXPECT_EQ(canvas.view.width, 400);
    EXPECT_EQ(canvas.view.height, 200);
    EXPECT_EQ(channel.scale(QPointF(0, 0)), QPoint(200, 100));
    // One division is 40 by 20 pixels; y grows upward.
    EXPECT_EQ(channel.scale(QPointF(1, 1)), QPoint(240, 80));
    EXPECT_EQ(channel.scale(QPointF(-5, -5)), QPoint(0, 200));
}

// The buffer keeps the canvas's depth, newest last, oldest dropped first;
// a depth outside 0..16,777,216 is taken as its nearest bound.
TEST(xyGraphChannel, BufferKeepsTheCanvasDepth)
{
    PlotCanvas canvas;
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    canvas.setBufferDepth(5);
    for (int i = 0; i <= 5; ++i)
        channel.add(QPointF(i, i * 10));
    ASSERT_EQ(channel.points.size(), 5u);
    EXPECT_EQ(channel.points.front(), QPointF(1, 10));
    EXPECT_EQ(channel.last(), 50.0);

    canvas.setBufferDepth(2);
    channel.add(QPointF(6, 60));
    EXPECT_EQ(channel.points.size(), 2u);
    EXPECT_EQ(channel.points.front(), QPointF(5, 50));

    canvas.setBufferDepth(-5);
    EXPECT_EQ(canvas.bufferDepth, 0);
    channel.add(QPointF(7, 70));
    EXPECT_TRUE(channel.points.empty());
    canvas.setBufferDepth(std::numeric_limits<int>::max());
    EXPECT_EQ(canvas.bufferDepth, xyGraph::maximumBufferDepth);

    channel.clear();
    EXPECT_TRUE(channel.points.empty());
    EXPECT_TRUE(channel.getPath().isEmpty());
}

TEST(xyGraphChannel, FormatsTheLegendValue)
{
    xyGraphChannel channel;
    EXPECT_EQ(channel.getFormatedValue(2.5f), QStringLiteral("2.5"));
    channel.setFormatString(QStringLiteral("%1 V"));
    channel.setFormatFormat('f');
    channel.setFormatPrecision(2);
    channel.setFormatFieldWidth(7);
    channel.setFormatFillChar(QLatin1Char('_'));
    EXPECT_EQ(channel.getFormatedValue(2.5f), QStringLiteral("___2.50 V"));
    // Without a fill character the field is padded with blanks; a field
    // width or precision from a file does not make a text of gigabytes.
    channel.setFormatFillChar(QChar());
    EXPECT_EQ(channel.getFormatedValue(2.5f), QStringLiteral("   2.50 V"));
    channel.setFormatFieldWidth(2000000000);
    channel.setFormatPrecision(2000000000);
    EXPECT_LE(channel.getFormatedValue(2.5f).size(), 1100);
    // A format without a place marker shows as it is.
    channel.setFormatString(QStringLiteral("n/a"));
    EXPECT_EQ(channel.getFormatedValue(2.5f), QStringLiteral("n/a"));
}

// The legend says id and name, the Y scale with its unit and, once there
// are points, the value under the cursor (0 right of the newest point).
TEST(xyGraphChannel, LegendLines)
{
    PlotCanvas canvas;
    xyGraphChannel first;
    xyGraphChannel channel;
    canvas.addChannel(&first);
    canvas.addChannel(&channel);
    channel.name = QStringLiteral("v");
    channel.scaleY = 0.5;
    channel.setUnitY(QStringLiteral("V"));
    const QRect itemRect(0, 0, 200, 60);

    auto legend = [&]() {
        TextRecorder device(400, 200);
        QPainter painter(&device);
        channel.getPath();
        channel.paintLegend(&painter, QPoint(10, 20), itemRect, PlotCanvas::pinnedFont());
        return device.texts;
    };
    EXPECT_EQ(legend(), QStringList({QStringLiteral("1: v"), QStringLiteral("Y: 0.5 V/Div")}));
    EXPECT_EQ(channel.legendRect, QRect(10, 20, 200, 60));

    // x 0 is pixel 200, x 1 pixel 240: a cursor between them reads the first.
    channel.add(QPointF(0, 2.5));
    channel.add(QPointF(1, 3.0));
    channel.markerX = 220;
    EXPECT_EQ(legend().value(2), QStringLiteral("Value: 2.5 V"));
    channel.markerX = 300;
    EXPECT_EQ(legend().value(2), QStringLiteral("Value: 0 V"));
    EXPECT_EQ(channel.valueAtMarker, QPointF(0, 0));
    // A unit with its own leading blank gets no second one.
    channel.setUnitY(QStringLiteral(" V"));
    EXPECT_EQ(legend().mid(1), QStringList({QStringLiteral("Y: 0.5 V/Div"), QStringLiteral("Value: 0 V")}));
}

// Points that are not numbers or infinite break the line and are not drawn;
// far-off points are drawn towards, in coordinates the painter takes.
TEST(xyGraphChannel, NonFinitePointsBreakTheLine)
{
    PlotCanvas canvas;
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    for (const QPointF& point : {QPointF(0, 0), QPointF(0.5, 1), QPointF(notANumber, 1), QPointF(1, infinity), QPointF(2, 1), QPointF(3, 1e30),
                                 QPointF(-infinity, 0)})
        channel.add(point);
    const QPainterPath& path = channel.getPath();
    int moves = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        EXPECT_TRUE(std::isfinite(element.x) && std::isfinite(element.y));
        EXPECT_LE(std::fabs(element.y), 1e7);
        moves += element.isMoveTo() ? 1 : 0;
    }
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(path.elementAt(0).x, 200.0);
}

// A solid trace keeps a few points per pixel column and draws the picture of
// the line through every point: noise, steps, gaps and the jump back at
// midnight alike. The rasteriser may place a pixel where a column's stroke
// turns differently (a few per thousand), never leaving a gap.
TEST(xyGraphChannel, ThinnedTraceDrawsEveryPixel)
{
    const QSize size(400, 200);
    PlotCanvas canvas(size.width(), size.height());
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    canvas.setBufferDepth(100000);
    QRandomGenerator random(23);
    for (int i = 0; i < 40000; ++i) {
        const double x = -5.0 + i * 10.0 / 40000;
        double y = 3.0 * std::sin(x * 2.0) + random.bounded(0.3);
        if (i % 9000 < 3)
            y = notANumber;
        if (i == 25000)
            channel.add(QPointF(-4.9, 1));
        channel.add(QPointF(x, y));
    }
    for (int width : {1, 0}) {
        channel.setWidth(width);
        QPainterPath full;
        bool open = false;
        for (const QPointF& point : channel.points) {
            if (!std::isfinite(point.y())) {
                open = false;
                continue;
            }
            const QPoint q = channel.scale(point);
            if (open)
                full.lineTo(q);
            else
                full.moveTo(q);
            open = true;
        }
        const QPainterPath& thinned = channel.getPath();
        EXPECT_LT(thinned.elementCount(), 4 * size.width() + 20);
        const PixelDifference difference =
            comparePictures(paintTrace(thinned, channel.pen, size), paintTrace(full, channel.pen, size));
        EXPECT_EQ(difference.farOff, 0) << width;
        EXPECT_LE(difference.differing * 200, difference.drawn) << width;
    }
}

// While the view scrolls by whole pixels and points come and go, the trace
// is carried forward instead of rebuilt: it draws what a trace built afresh
// from the same points draws (a point exactly on a half pixel may land one
// pixel off, which random steps do not meet).
TEST(xyGraphChannel, CarriedTraceMatchesAFreshOne)
{
    const QSize size(300, 150);
    PlotCanvas canvas(size.width(), size.height());
    xyGraphChannel carried;
    xyGraphChannel fresh;
    canvas.addChannel(&carried);
    canvas.addChannel(&fresh);
    canvas.setBufferDepth(3000);
    QRandomGenerator random(7);
    double x = 0.0;
    for (int tick = 0; tick < 60; ++tick) {
        const int count = random.bounded(0, 400);
        for (int i = 0; i < count; ++i) {
            // Irregular steps: points that fall exactly on a half pixel
            // may round either way after a scroll of whole pixels.
            x += 0.001 + random.bounded(0.004);
            const double y = random.bounded(40) == 0 ? notANumber : 3.0 * std::sin(x) + random.bounded(0.5);
            carried.add(QPointF(x, y));
        }
        canvas.tick();
        if (tick == 30)
            canvas.setScroll(QPointF(canvas.view.scrollChX, 4.0));
        fresh.clear();
        for (const QPointF& point : carried.points)
            fresh.add(point);
        const PixelDifference difference = comparePictures(paintTrace(carried.getPath(), carried.pen, size),
                                                           paintTrace(fresh.getPath(), fresh.pen, size));
        ASSERT_EQ(difference.differing, 0) << tick;
        carried.markerX = random.bounded(size.width());
        fresh.markerX = carried.markerX;
        carried.getPath();
        fresh.getPath();
        ASSERT_EQ(carried.valueAtMarker, fresh.valueAtMarker) << tick;
    }
    canvas.removeChannel(&carried);
    canvas.removeChannel(&fresh);
}

// A custom dash line (no pen) is the filled outline of its dash pattern:
// dashes and gaps along the trace.
TEST(xyGraphChannel, CustomDashIsAFilledOutline)
{
    PlotCanvas canvas;
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    canvas.setSelectedChannel(0);
    canvas.setPenWidth(30);
    canvas.setCustomDashLine();
    channel.add(QPointF(-5, 0));
    channel.add(QPointF(5, 0));
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillPath(channel.getPath(), QBrush(channel.pen.color()));
    painter.end();
    int coloured = 0;
    for (int x = 0; x < 400; ++x)
        coloured += image.pixel(x, 100) == QColor(Qt::blue).rgb() ? 1 : 0;
    EXPECT_GT(coloured, 100);
    EXPECT_LT(coloured, 350);
}
