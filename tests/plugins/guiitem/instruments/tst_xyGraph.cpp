#include "PaintCounter.h"
#include "PlotCanvas.h"
#include "WaitLimits.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

bool viewIsFinite(const xyGraphView& view)
{
    for (double value : {view.zoomX, view.zoomY, view.panX, view.panY, view.panChX, view.panChY, view.scrollX,
                         view.scrollY, view.scrollChX, view.scrollChY}) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

TEST(xyGraph, ScaleLabelAndTimePerDivision)
{
    PlotCanvas canvas;
    QLabel label;
    canvas.scaleLabel = &label;
    EXPECT_EQ(canvas.scaleText(), QString());
    canvas.setUnitX(QStringLiteral("s"));
    EXPECT_EQ(label.text(), QStringLiteral("X: 1 s/Div"));
    canvas.setTimePerDivision(0.25f);
    EXPECT_EQ(label.text(), QStringLiteral("X: 0.25 s/Div"));
    // -1 fits the buffer: 6000 points over 10 divisions.
    canvas.setTimePerDivision(-1.0f);
    EXPECT_EQ(canvas.timePerDivision, 600.0f);
    EXPECT_EQ(label.text(), QStringLiteral("X: 600 s/Div"));
    canvas.setDivisions(0, 10);
    canvas.setTimePerDivision(-1.0f);
    EXPECT_EQ(canvas.timePerDivision, -1.0f);
}

struct TimeAxisCase
{
    const char* name;
    int divisionsX;
    int divisionsY;
    int bufferDepth;
    float timePerDivision;
};

// Divisions and times per division that make no picture reach the canvas
// (a script sets them, or the divisions a file holds): it keeps them as
// given, draws no grid and no trace, and neither fails nor hangs through
// paints, ticks and gestures, in either display mode. -1 asks it to fit the
// whole buffer into the plot: without divisions or without a buffer there is
// nothing to fit (and nothing to divide by), so -1 waits and fits once they
// are there; the time it then works out stays when the divisions change.
TEST(xyGraph, TimeAxisWithoutPictureCopesAndMinusOneWaits)
{
    const TimeAxisCase cases[] = {
        {"no divisions", 0, 10, 6000, 1.0f},        {"negative divisions", -3, 10, 6000, 1.0f},
        {"no value divisions", 10, 0, 6000, 1.0f},  {"negative value divisions", 10, -4, 6000, 1.0f},
        {"zero time", 10, 10, 6000, 0.0f},          {"negative time", 10, 10, 6000, -2.0f},
        {"fit without divisions", 0, 10, 6000, -1.0f}, {"fit with negative divisions", -3, 10, 6000, -1.0f},
        {"fit without a buffer", 10, 10, 0, -1.0f},
    };
    for (const bool multiChannel : {false, true}) {
        for (const TimeAxisCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (multiChannel ? ", multi-channel" : ""));
            PlotCanvas canvas(400, 300, 2);
            canvas.setMultiChannel(multiChannel);
            xyGraphChannel channels[2];
            for (xyGraphChannel& channel : channels) {
                canvas.addChannel(&channel);
                for (int i = 0; i < 50; ++i)
                    channel.add(QPointF(i, i % 7));
            }
            canvas.setBufferDepth(c.bufferDepth);
            canvas.setDivisions(c.divisionsX, c.divisionsY);
            canvas.setTimePerDivision(c.timePerDivision);
            EXPECT_EQ(canvas.timePerDivision, c.timePerDivision);
            EXPECT_FALSE(canvas.view.isUsable());
            canvas.grab();
            canvas.tick();
            const QPoint middle = canvas.plotRect.center();
            canvas.wheel(middle, QPoint(0, 120));
            canvas.press(Qt::LeftButton, middle);
            canvas.move(middle + QPoint(5, 5), Qt::LeftButton);
            canvas.release(Qt::LeftButton, middle + QPoint(5, 5));
            canvas.grab();
            EXPECT_TRUE(viewIsFinite(canvas.view));
            EXPECT_TRUE(canvas.view.gridPath.isEmpty());
            EXPECT_TRUE(channels[0].getPath().isEmpty());

            // Room for a picture again: 6000 points over 4 divisions.
            canvas.resetView();
            canvas.setDivisions(4, 10);
            canvas.setBufferDepth(6000);
            if (c.timePerDivision == -1.0f)
                EXPECT_EQ(canvas.timePerDivision, 1500.0f);
            else
                canvas.setTimePerDivision(1.0f);
            EXPECT_TRUE(canvas.view.isUsable());
            canvas.grab();
            EXPECT_FALSE(canvas.view.gridPath.isEmpty());
            EXPECT_FALSE(channels[0].getPath().isEmpty());
            const float fitted = canvas.timePerDivision;
            canvas.setDivisions(8, 10);
            EXPECT_EQ(canvas.timePerDivision, fitted);
            for (xyGraphChannel& channel : channels)
                canvas.removeChannel(&channel);
        }
    }
    // Without a sample period there is no time axis, and nothing is divided
    // by it: the scale of the time axis is 0, no picture, until there is one.
    PlotCanvas canvas;
    canvas.setSamplePeriod(0.0f);
    EXPECT_EQ(canvas.view.unitsPerDivX(), 0.0);
    EXPECT_FALSE(canvas.view.isUsable());
    canvas.setSamplePeriod(0.5f);
    EXPECT_EQ(canvas.view.unitsPerDivX(), 2.0);
    EXPECT_TRUE(canvas.view.isUsable());
}

struct LayoutCase
{
    int legend;
    bool multi;
    int channels;
};

class xyGraphLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// Plot area and legend share the canvas as the legend position says; the
// legend boxes measure the font, known after the first paint.
TEST_P(xyGraphLayout, PlotRectLeavesRoomForTheLegend)
{
    const LayoutCase& c = GetParam();
    PlotCanvas canvas(600, 300, c.legend);
    canvas.setMultiChannel(c.multi);
    if (c.multi)
        canvas.setLegendPosition(c.legend);
    xyGraphChannel channels[8];
    for (int i = 0; i < c.channels; ++i)
        canvas.addChannel(&channels[i]);
    canvas.grab();
    const int iw = canvas.legendItemRect.width();
    const int ih = canvas.legendItemRect.height();
    ASSERT_GT(iw, 0);
    ASSERT_GT(ih, 0);
    const int W = 600;
    const int H = 300;
    const int n = c.channels;
    QRect expected;
    switch (canvas.legendPosition) {
    case 1:
    case 4: {
        // One column of boxes, never more: those that do not fit are
        // scrolled to.
        const int L = n == 0 && !c.multi ? 10 : iw + 10;
        expected = canvas.legendPosition == 1 ? QRect(QPoint(L, 1), QPoint(W - 2, H - 2))
                                              : QRect(QPoint(1, 1), QPoint(W - L - 1, H - 2));
        break;
    }
    case 2:
    case 8: {
        // As many rows as leave the plot its minimum height.
        const int columns = (W - 5) / (5 + iw);
        const int rows = qMin((n + columns - 1) / columns, qMax(1, (H - xyGraph::minimumPlotHeight - 11) / (5 + ih)));
        const int T = rows * (5 + ih) + 10;
        expected = canvas.legendPosition == 2 ? QRect(QPoint(1, T), QPoint(W - 2, H - 2))
                                              : QRect(QPoint(1, 1), QPoint(W - 2, H - T - 1));
        break;
    }
    default:
        expected = QRect(0, 0, W, H);
    }
    EXPECT_EQ(canvas.plotRect, expected);
    EXPECT_EQ(canvas.view.width, expected.width());
    if (c.multi) {
        const int m = qMax(n, 1);
        EXPECT_EQ(canvas.view.height, qMax((expected.height() - (m + 1) * 5) / m, ih));
    } else {
        EXPECT_EQ(canvas.view.height, expected.height());
    }
    for (int i = 0; i < c.channels; ++i)
        canvas.removeChannel(&channels[i]);
}

INSTANTIATE_TEST_SUITE_P(Positions, xyGraphLayout,
                         ::testing::Values(LayoutCase{1, false, 3}, LayoutCase{2, false, 3}, LayoutCase{4, false, 8},
                                           LayoutCase{8, false, 5}, LayoutCase{0, false, 2},
                                           LayoutCase{16, false, 2}, LayoutCase{1, true, 3},
                                           LayoutCase{4, true, 1}, LayoutCase{2, true, 0}));

// A legend beside the plot holding more channels than fit stays one column
// and leaves the plot its width; the wheel over it brings the others in, a
// row at a time and no further than the last. Boxes out of view take no
// presses.
TEST(xyGraph, LongLegendBesideScrollsInsteadOfPushingThePlotOut)
{
    PlotCanvas canvas(700, 200, 4);
    xyGraphChannel channels[8];
    for (xyGraphChannel& channel : channels)
        canvas.addChannel(&channel);
    canvas.grab();
    const int iw = canvas.legendItemRect.width();
    ASSERT_GT(iw, 0);
    EXPECT_EQ(canvas.plotRect.width(), 700 - (iw + 10) - 1);
    const int shown = canvas.legendCapacity;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 8);
    auto shownChannels = [&] {
        QList<int> indexes;
        for (int i = 0; i < 8; ++i) {
            if (!channels[i].legendRect.isEmpty())
                indexes << i;
        }
        return indexes;
    };
    QList<int> expected;
    for (int i = 0; i < shown; ++i)
        expected << i;
    EXPECT_EQ(shownChannels(), expected);
    for (int i = 1; i < shown; ++i)
        EXPECT_EQ(channels[i].legendRect.left(), channels[0].legendRect.left());

    const QPoint overLegend(canvas.plotRect.right() + iw / 2, 20);
    const QPoint overPlot = canvas.plotRect.center();
    EXPECT_TRUE(canvas.wheel(overLegend, QPoint(0, -120)));
    canvas.grab();
    expected.clear();
    for (int i = 1; i <= shown; ++i)
        expected << i;
    EXPECT_EQ(shownChannels(), expected);
    EXPECT_EQ(canvas.channelAt(channels[0].legendRect.center()), nullptr);
    EXPECT_EQ(canvas.channelAt(channels[shown].legendRect.center()), &channels[shown]);
    // Down to the last box, then no further; the plot's zoom is untouched.
    for (int turn = 0; turn < 8; ++turn)
        canvas.wheel(overLegend, QPoint(0, -120));
    EXPECT_FALSE(canvas.wheel(overLegend, QPoint(0, -120)));
    canvas.grab();
    EXPECT_EQ(shownChannels().last(), 7);
    EXPECT_EQ(shownChannels().size(), shown);
    EXPECT_EQ(canvas.view.zoomX, 1.0);
    EXPECT_EQ(canvas.view.zoomY, 1.0);
    for (int turn = 0; turn < 8; ++turn)
        canvas.wheel(overLegend, QPoint(0, 120));
    canvas.grab();
    EXPECT_EQ(shownChannels().first(), 0);
    // The wheel over the plot zooms as before.
    EXPECT_TRUE(canvas.wheel(overPlot, QPoint(0, 120)));
    EXPECT_NE(canvas.view.zoomX, 1.0);
    for (xyGraphChannel& channel : channels)
        canvas.removeChannel(&channel);
}

// The arrows that say a legend holds more boxes than it shows are big
// enough to see and drawn in the palette's text colour on a plate of its
// window colour, whatever colour the grid and frame have: at the end with
// hidden boxes only.
TEST(xyGraph, LegendMoreArrowsStandOut)
{
    PlotCanvas canvas(700, 200, 4);
    QPalette palette = canvas.palette();
    palette.setColor(QPalette::WindowText, QColor(20, 20, 20));
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    canvas.setPalette(palette);
    // The style sheets' light grey grid, which the frame takes too.
    canvas.framePen.setColor(QColor(0xD7, 0xD7, 0xD7));
    xyGraphChannel channels[8];
    for (xyGraphChannel& channel : channels)
        canvas.addChannel(&channel);
    canvas.grab();
    ASSERT_LT(canvas.legendCapacity, 8);

    // The arrow's ink in the corner band of the legend (`top`: its top end).
    auto ink = [&](bool top) {
        const QImage image = canvas.grab().toImage();
        const QRect band(canvas.legendArea.right() - 30, top ? canvas.legendArea.top() : canvas.legendArea.bottom() - 20,
                         31, 21);
        QRect found;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                if (image.rect().contains(x, y) && QColor(image.pixel(x, y)) == QColor(20, 20, 20))
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found;
    };
    EXPECT_TRUE(ink(true).isEmpty());
    const QRect below = ink(false);
    EXPECT_GE(below.width(), 10) << below.width();
    EXPECT_GE(below.height(), 5) << below.height();

    // At the last box only the upper arrow is left.
    for (int turn = 0; turn < 8; ++turn)
        canvas.wheel(QPoint(canvas.plotRect.right() + 20, 20), QPoint(0, -120));
    const QRect above = ink(true);
    EXPECT_GE(above.width(), 10) << above.width();
    EXPECT_GE(above.height(), 5) << above.height();
    EXPECT_TRUE(ink(false).isEmpty());
    for (xyGraphChannel& channel : channels)
        canvas.removeChannel(&channel);
}

struct RoomCase
{
    int legend;
    bool multi;
    int channels;
};

class xyGraphRoom : public ::testing::TestWithParam<RoomCase>
{
};

// Given no more than its minimum size, the canvas keeps the minimum plot
// area with its legend wherever it stands: the boxes narrow to half their
// width, and a legend above or below keeps to one row. Given its size hint,
// the boxes have their full width.
TEST_P(xyGraphRoom, MinimumSizeKeepsThePlot)
{
    const RoomCase& c = GetParam();
    PlotCanvas canvas(10, 10, c.legend);
    canvas.setMultiChannel(c.multi);
    canvas.setLegendPosition(c.legend);
    xyGraphChannel channels[6];
    for (int i = 0; i < c.channels; ++i)
        canvas.addChannel(&channels[i]);
    canvas.grab();
    const int iw = canvas.legendItemRect.width();
    ASSERT_GT(iw, 0);
    const QSize least = canvas.minimumSizeHint();
    EXPECT_TRUE(least.width() <= canvas.sizeHint().width() && least.height() <= canvas.sizeHint().height());
    canvas.resize(least);
    canvas.grab();
    EXPECT_GE(canvas.plotRect.width(), xyGraph::minimumPlotWidth);
    EXPECT_GE(canvas.plotRect.height(), xyGraph::minimumPlotHeight);
    if (c.legend == 1 || c.legend == 4) {
        EXPECT_EQ(canvas.legendBox.width(), iw / 2);
    }
    for (int i = 0; i < c.channels; ++i) {
        if (!channels[i].legendRect.isEmpty()) {
            EXPECT_TRUE(QRect(QPoint(0, 0), least).contains(channels[i].legendRect)) << i;
        }
    }
    canvas.resize(canvas.sizeHint());
    canvas.grab();
    EXPECT_GE(canvas.plotRect.width(), xyGraph::minimumPlotWidth);
    EXPECT_GE(canvas.plotRect.height(), xyGraph::minimumPlotHeight);
    if (c.legend != 0) {
        EXPECT_EQ(canvas.legendBox.width(), iw);
    }
    for (int i = 0; i < c.channels; ++i)
        canvas.removeChannel(&channels[i]);
}

INSTANTIATE_TEST_SUITE_P(Positions, xyGraphRoom,
                         ::testing::Values(RoomCase{1, false, 6}, RoomCase{2, false, 6}, RoomCase{4, false, 6},
                                           RoomCase{8, false, 2}, RoomCase{0, false, 2}, RoomCase{4, true, 2},
                                           RoomCase{4, false, 0}));

// Multi-channel mode stacks strips, so the legend stands beside them only.
TEST(xyGraph, MultiChannelKeepsTheLegendBeside)
{
    PlotCanvas canvas(400, 200, 2);
    canvas.setMultiChannel(true);
    EXPECT_EQ(canvas.legendPosition, 1);
    canvas.setLegendPosition(8);
    EXPECT_EQ(canvas.legendPosition, 1);
    canvas.setLegendPosition(4);
    EXPECT_EQ(canvas.legendPosition, 4);
    canvas.setMultiChannel(false);
    EXPECT_EQ(canvas.legendPosition, 4);
}

struct WheelCase
{
    const char* name;
    Qt::KeyboardModifiers modifiers;
    QPoint delta;
    double zoomX;
    double zoomY;
};

class xyGraphWheel : public ::testing::TestWithParam<WheelCase>
{
};

TEST_P(xyGraphWheel, ZoomsTheAxesTheModifiersSay)
{
    const WheelCase& c = GetParam();
    PlotCanvas canvas;
    EXPECT_TRUE(canvas.wheel(QPoint(100, 100), c.delta, c.modifiers)) << c.name;
    EXPECT_DOUBLE_EQ(canvas.view.zoomX, c.zoomX) << c.name;
    EXPECT_DOUBLE_EQ(canvas.view.zoomY, c.zoomY) << c.name;
}

constexpr double notchOut = 1.0 - 15.0 / 360.0;
constexpr double notchIn = 1.0 + 15.0 / 360.0;

INSTANTIATE_TEST_SUITE_P(
    Modifiers, xyGraphWheel,
    ::testing::Values(WheelCase{"none", Qt::NoModifier, QPoint(0, 120), notchOut, notchOut},
                      WheelCase{"backward", Qt::NoModifier, QPoint(0, -120), notchIn, notchIn},
                      WheelCase{"ctrl", Qt::ControlModifier, QPoint(0, 120), 1.0, notchOut},
                      WheelCase{"alt", Qt::AltModifier, QPoint(120, 0), notchOut, 1.0},
                      WheelCase{"alt vertical", Qt::AltModifier, QPoint(0, 120), 1.0, 1.0},
                      WheelCase{"shift", Qt::ShiftModifier, QPoint(0, 120), notchOut, notchOut},
                      WheelCase{"ctrl shift", Qt::ControlModifier | Qt::ShiftModifier, QPoint(0, 120), notchOut,
                                notchOut},
                      // A factor of zero or below zooms nothing; -5760 triples.
                      WheelCase{"huge forward", Qt::NoModifier, QPoint(0, 5760), 1.0, 1.0},
                      WheelCase{"huge backward", Qt::NoModifier, QPoint(0, -5760), 3.0, 3.0}));

// Any number of notches stays within the zoom bounds, where the grid is
// still drawable; outside the plot or without a delta nothing happens.
TEST(xyGraph, WheelZoomIsBounded)
{
    PlotCanvas canvas;
    for (int i = 0; i < 10000; ++i)
        canvas.wheel(QPoint(10, 10), QPoint(0, 120));
    EXPECT_DOUBLE_EQ(canvas.view.zoomX, xyGraphView::minimumZoom);
    canvas.grab();
    for (int i = 0; i < 10000; ++i)
        canvas.wheel(QPoint(10, 10), QPoint(0, -120));
    EXPECT_DOUBLE_EQ(canvas.view.zoomY, xyGraphView::maximumZoom);
    canvas.grab();
    EXPECT_TRUE(viewIsFinite(canvas.view));

    PlotCanvas framed(400, 200, 2);
    framed.grab();
    EXPECT_FALSE(framed.wheel(QPoint(2, 2), QPoint(0, 120)));
    EXPECT_FALSE(framed.wheel(framed.plotRect.center(), QPoint(0, 0)));
    EXPECT_EQ(framed.view.zoomX, 1.0);
}

// A left drag moves the view by the mouse's way in divisions; released
// outside the plot, the drag goes on when the mouse comes back.
TEST(xyGraph, LeftDragMovesTheView)
{
    PlotCanvas canvas;
    canvas.press(Qt::LeftButton, QPoint(100, 100));
    EXPECT_EQ(canvas.dragMode, 1);
    canvas.move(QPoint(140, 80), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(canvas.view.panX, 1.0);
    EXPECT_DOUBLE_EQ(canvas.view.panY, 1.0);
    canvas.release(Qt::LeftButton, QPoint(500, 80));
    EXPECT_FALSE(canvas.lastAccepted);
    EXPECT_EQ(canvas.dragMode, 1);
    canvas.move(QPoint(180, 80), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(canvas.view.panX, 2.0);
    canvas.release(Qt::LeftButton, QPoint(180, 80));
    EXPECT_EQ(canvas.dragMode, 0);
    canvas.resetView();
    EXPECT_EQ(canvas.view.panX, 0.0);
    EXPECT_EQ(canvas.view.panChY, 0.0);
}

// A middle drag zooms into the box: its bottom left corner becomes the
// plot's, and the box fills the plot. A box without width or height, or
// one in multi-channel mode, zooms nothing.
TEST(xyGraph, MiddleDragZoomsIntoTheBox)
{
    PlotCanvas canvas;
    const QPointF corner = canvas.view.pixelToGrid(QPoint(100, 150));
    const QPointF opposite = canvas.view.pixelToGrid(QPoint(300, 50));
    canvas.press(Qt::MiddleButton, QPoint(300, 50));
    canvas.move(QPoint(200, 100), Qt::MiddleButton);
    EXPECT_EQ(canvas.dragMode, 2);
    canvas.release(Qt::MiddleButton, QPoint(100, 150));
    EXPECT_EQ(canvas.dragMode, 0);
    EXPECT_DOUBLE_EQ(canvas.view.zoomX, 2.0);
    EXPECT_DOUBLE_EQ(canvas.view.zoomY, 2.0);
    EXPECT_EQ(canvas.view.gridToPixel(corner), QPoint(0, 200));
    EXPECT_EQ(canvas.view.gridToPixel(opposite), QPoint(400, 0));

    for (int size : {0, 1}) {
        PlotCanvas flat;
        flat.press(Qt::MiddleButton, QPoint(100, 100));
        flat.release(Qt::MiddleButton, QPoint(100 + size, 180));
        EXPECT_NEAR(flat.view.zoomX, size == 0 ? 1.0 : 400.0, 1e-6);
        const double zoomY = flat.view.zoomY;
        flat.press(Qt::MiddleButton, QPoint(100, 100));
        flat.release(Qt::MiddleButton, QPoint(300, 100));
        EXPECT_EQ(flat.view.zoomY, zoomY);
        flat.grab();
    }

    PlotCanvas multi(400, 200, 1);
    multi.setMultiChannel(true);
    multi.grab();
    multi.press(Qt::MiddleButton, multi.plotRect.center());
    EXPECT_EQ(multi.dragMode, 0);
}

// The tick puts the newest point on the right edge, also when the time of
// day starts again at midnight; a zoom or move freezes it until the view is
// reset.
TEST(xyGraph, AutoscrollKeepsTheNewestPointOnTheRightEdge)
{
    PlotCanvas canvas;
    xyGraphChannel a;
    xyGraphChannel b;
    canvas.addChannel(&a);
    canvas.addChannel(&b);
    canvas.setScroll(QPointF(0, 5));
    for (int i = 0; i < 100; ++i)
        a.add(QPointF(86000 + i * 0.1, i % 7));
    b.add(QPointF(86005, 1));
    canvas.tick();
    EXPECT_EQ(a.scale(a.points.back()).x(), 400);
    EXPECT_EQ(b.scale(b.points.back()).x(), 204);
    const double scroll = canvas.view.scrollChX;

    canvas.wheel(QPoint(10, 10), QPoint(0, 120));
    a.add(QPointF(86020, 1));
    canvas.tick();
    EXPECT_EQ(canvas.view.scrollChX, scroll);
    canvas.resetView();
    canvas.tick();
    EXPECT_EQ(a.scale(a.points.back()).x(), 400);

    canvas.press(Qt::LeftButton, QPoint(100, 100));
    canvas.move(QPoint(101, 100), Qt::LeftButton);
    canvas.release(Qt::LeftButton, QPoint(101, 100));
    const double moved = canvas.view.scrollChX;
    a.add(QPointF(86030, 1));
    canvas.tick();
    EXPECT_EQ(canvas.view.scrollChX, moved);
    canvas.resetView();

    // After midnight: the newest points lie far left of the plot.
    a.clear();
    b.clear();
    a.add(QPointF(0.5, 1));
    a.add(QPointF(1.0, 2));
    canvas.tick();
    EXPECT_EQ(a.scale(a.points.back()).x(), 400);
    EXPECT_TRUE(viewIsFinite(canvas.view));

    canvas.setAutoscroll(0);
    a.add(QPointF(50, 1));
    canvas.tick();
    EXPECT_EQ(canvas.getAutoscroll(), 0);
    EXPECT_GT(a.scale(a.points.back()).x(), 400);
}

TEST(xyGraph, TickRunsWhileRunningWithChannels)
{
    PlotCanvas canvas;
    xyGraphChannel channel;
    canvas.setRunning(true);
    canvas.addChannel(&channel);
    channel.add(QPointF(100, 0));
    const double before = canvas.view.scrollChX;
    ASSERT_TRUE(QTest::qWaitFor([&]() { return canvas.view.scrollChX != before; }, waitLimitMs));
    canvas.removeChannel(&channel);
    EXPECT_EQ(channel.graph, nullptr);
}

// The tick repaints a picture that has changed, and leaves an idle one.
TEST(xyGraph, TickRepaintsOnlyWhatChanged)
{
    PaintCounter counter;
    PlotCanvas canvas;
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    channel.add(QPointF(0, 0));
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas, waitLimitMs));
    QApplication::processEvents();
    canvas.installEventFilter(&counter);
    for (int i = 0; i < 3; ++i)
        canvas.tick();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    channel.add(QPointF(1, 1));
    canvas.tick();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    canvas.removeEventFilter(&counter);
    canvas.removeChannel(&channel);
}

// A press on a legend box reports that channel and starts no gesture; the
// ids follow the list after a removal.
TEST(xyGraph, LegendPressSelectsAChannel)
{
    PlotCanvas canvas(600, 300, 2);
    qRegisterMetaType<xyGraphChannel::ChannelId>("xyGraphChannel::ChannelId");
    QSignalSpy spy(&canvas, &xyGraph::channelSelected);
    xyGraphChannel channels[3];
    for (xyGraphChannel& channel : channels)
        canvas.addChannel(&channel);
    canvas.setSelectedChannel(0);
    canvas.removeChannel(&channels[0]);
    EXPECT_EQ(canvas.selectedChannel, nullptr);
    EXPECT_EQ(channels[1].id, 0);
    EXPECT_EQ(channels[2].id, 1);
    canvas.setSelectedChannel(5);
    EXPECT_EQ(canvas.selectedChannel, nullptr);
    canvas.setSelectedChannel(1);
    EXPECT_EQ(canvas.selectedChannel, &channels[2]);

    canvas.grab();
    ASSERT_FALSE(channels[2].legendRect.isEmpty());
    EXPECT_EQ(canvas.channelAt(channels[2].legendRect.bottomRight()), &channels[2]);
    EXPECT_EQ(canvas.channelAt(canvas.plotRect.center()), nullptr);
    canvas.press(Qt::LeftButton, channels[2].legendRect.center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<xyGraphChannel::ChannelId>(), 1);
    EXPECT_EQ(canvas.dragMode, 0);
    channels[2].visible = false;
    EXPECT_EQ(canvas.channelAt(channels[2].legendRect.center()), nullptr);
    canvas.removeChannel(&channels[1]);
    canvas.removeChannel(&channels[2]);
}

struct BadViewCase
{
    const char* name;
    std::function<void(PlotCanvas&, xyGraphChannel&)> apply;
};

class xyGraphBadView : public ::testing::TestWithParam<BadViewCase>
{
};

// Settings that make no picture are kept as set; the canvas then paints
// frame and legend only, and nothing it computes itself turns non-finite.
TEST_P(xyGraphBadView, PaintsNothingAndStaysFinite)
{
    const BadViewCase& c = GetParam();
    PlotCanvas canvas(400, 200, 2);
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    for (int i = 0; i < 50; ++i)
        channel.add(QPointF(86000 + i, i));
    c.apply(canvas, channel);
    canvas.grab();
    canvas.tick();
    canvas.wheel(canvas.plotRect.center(), QPoint(0, 120));
    canvas.press(Qt::LeftButton, canvas.plotRect.center());
    canvas.move(canvas.plotRect.center() + QPoint(3, 3), Qt::LeftButton);
    canvas.release(Qt::LeftButton, canvas.plotRect.center() + QPoint(3, 3));
    canvas.press(Qt::MiddleButton, canvas.plotRect.center());
    canvas.release(Qt::MiddleButton, canvas.plotRect.center() + QPoint(9, 9));
    canvas.grab();
    for (double value : {canvas.view.zoomX, canvas.view.zoomY, canvas.view.panX, canvas.view.panY})
        EXPECT_TRUE(std::isfinite(value)) << c.name;
    EXPECT_TRUE(canvas.view.gridPath.isEmpty() || canvas.view.isUsable()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, xyGraphBadView,
    ::testing::Values(
        BadViewCase{"no divisions", [](PlotCanvas& g, xyGraphChannel&) { g.setDivisions(0, 10); }},
        BadViewCase{"negative divisions", [](PlotCanvas& g, xyGraphChannel&) { g.setDivisions(10, -3); }},
        BadViewCase{"zero time", [](PlotCanvas& g, xyGraphChannel&) { g.setTimePerDivision(0.0f); }},
        BadViewCase{"notANumber time", [](PlotCanvas& g, xyGraphChannel&) { g.setTimePerDivision(float(notANumber)); }},
        BadViewCase{"negative time", [](PlotCanvas& g, xyGraphChannel&) { g.setTimePerDivision(-2.0f); }},
        BadViewCase{"infinite offset", [](PlotCanvas& g, xyGraphChannel&) { g.setScroll(QPointF(0, infinity)); }},
        BadViewCase{"zero channel scale", [](PlotCanvas&, xyGraphChannel& c) { c.scaleY = 0.0; }},
        BadViewCase{"notANumber channel offset", [](PlotCanvas&, xyGraphChannel& c) { c.offsetX = notANumber; }},
        BadViewCase{"no size", [](PlotCanvas& g, xyGraphChannel&) { g.resize(0, 0); g.layoutChannels(); }},
        BadViewCase{"one pixel", [](PlotCanvas& g, xyGraphChannel&) { g.resize(1, 1); g.layoutChannels(); }},
        BadViewCase{"huge divisions", [](PlotCanvas& g, xyGraphChannel&) { g.setDivisions(2000000000, 2000000000); }},
        BadViewCase{"zero sample period", [](PlotCanvas& g, xyGraphChannel&) { g.setSamplePeriod(0.0f); }}));

// An axis with more lines than the plot has pixels draws only its zero
// line; the grid stays what the plot can show.
TEST(xyGraph, DenseGridDrawsOnlyTheZeroLines)
{
    PlotCanvas canvas;
    canvas.setDivisions(2000000000, 10);
    EXPECT_EQ(canvas.view.gridPath.elementCount(), 2 * 9);
    EXPECT_EQ(canvas.view.axisPath.elementCount(), 4);
    canvas.setDivisions(10, 10);
    EXPECT_EQ(canvas.view.gridPath.elementCount(), 2 * 18);
}

// The picture: red zero axes crossing in the centre, a grey grid, and every
// trace in its colour at the pixels its points scale to.
TEST(xyGraph, PaintsGridAxesAndTraces)
{
    PlotCanvas canvas(481, 281, 2);
    xyGraphChannel red;
    xyGraphChannel green;
    canvas.addChannel(&red);
    canvas.addChannel(&green);
    red.name = QStringLiteral("sine");
    red.setUnitY(QStringLiteral("V"));
    red.pen.setColor(Qt::darkMagenta);
    green.name = QStringLiteral("ramp");
    green.scaleY = 0.5;
    green.setUnitY(QStringLiteral("A"));
    green.pen.setColor(Qt::darkGreen);
    for (int i = -50; i <= 50; ++i) {
        red.add(QPointF(i / 10.0, 2.5 * std::sin(i / 8.0)));
        green.add(QPointF(i / 10.0, -1.5 + i / 100.0));
    }
    canvas.mousePos = QPoint(300, 40);
    // The first paint already frames the plot where the legend leaves it.
    const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(image.pixel(canvas.plotRect.center().x(), canvas.plotRect.top() + 1)), QColor(Qt::black));
    const QString file = QString::fromLocal8Bit(qgetenv("KAVRIO_PLOT_PNG"));
    if (!file.isEmpty())
        image.save(file);
    const QPoint origin = canvas.plotRect.topLeft();
    auto at = [&](QPoint p) { return QColor(image.pixel(origin + p)); };
    // Axes cross in the centre of the plot; grid lines every division.
    const xyGraphView& view = canvas.view;
    EXPECT_EQ(view.gridToPixel(QPointF(0, 0)), QPoint(qRound(view.width / 2.0), qRound(view.height / 2.0)));
    EXPECT_EQ(at(view.gridToPixel(QPointF(0, 3.5))), QColor(Qt::red));
    EXPECT_EQ(at(view.gridToPixel(QPointF(-4.5, 0))), QColor(Qt::red));
    EXPECT_EQ(at(view.gridToPixel(QPointF(2, 3.5))), QColor(Qt::lightGray));
    EXPECT_EQ(at(view.gridToPixel(QPointF(-4.5, -2))), QColor(Qt::lightGray));
    EXPECT_EQ(at(view.gridToPixel(QPointF(-4.5, -2.5))), canvas.palette().color(QPalette::Window));
    for (int i = -40; i <= 40; i += 7) {
        EXPECT_EQ(at(red.scale(red.points[size_t(i + 50)])), QColor(Qt::darkMagenta)) << i;
        EXPECT_EQ(at(green.scale(green.points[size_t(i + 50)])), QColor(Qt::darkGreen)) << i;
    }
    // The legend boxes stand above the plot, in the channels' colours.
    EXPECT_LT(red.legendRect.bottom(), canvas.plotRect.top());
    EXPECT_EQ(QColor(image.pixel(red.legendRect.left() + 1, red.legendRect.center().y())), QColor(Qt::darkMagenta));
    canvas.removeChannel(&red);
    canvas.removeChannel(&green);
}

// Random gestures, settings and values in any order: no crash, no hang, the
// canvas's own view stays finite.
TEST(xyGraph, SeededRandomGestures)
{
    QRandomGenerator random(0x23);
    PlotCanvas canvas(300, 200, 2);
    xyGraphChannel channels[3];
    for (xyGraphChannel& channel : channels)
        canvas.addChannel(&channel);
    const double values[] = {0, 1, -1, 1e30, -1e30, notANumber, infinity, -infinity, 86399.999, 0.001};
    for (int step = 0; step < 600; ++step) {
        const QPoint pos(random.bounded(-20, 320), random.bounded(-20, 220));
        xyGraphChannel& channel = channels[random.bounded(3)];
        switch (random.bounded(12)) {
        case 0:
            canvas.wheel(pos, QPoint(random.bounded(-6000, 6000), random.bounded(-6000, 6000)),
                         Qt::KeyboardModifiers(random.bounded(4) << 25));
            break;
        case 1:
            canvas.press(random.bounded(2) ? Qt::LeftButton : Qt::MiddleButton, pos);
            break;
        case 2:
            canvas.move(pos, Qt::LeftButton);
            break;
        case 3:
            canvas.release(Qt::LeftButton, pos);
            break;
        case 4:
            channel.add(QPointF(values[random.bounded(10)], values[random.bounded(10)]));
            break;
        case 5:
            channel.add(QPointF(random.bounded(86400.0), random.bounded(200.0) - 100.0));
            break;
        case 6:
            canvas.tick();
            break;
        case 7:
            canvas.setLegendPosition(1 << random.bounded(5));
            canvas.setMultiChannel(random.bounded(4) == 0);
            break;
        case 8:
            canvas.setDivisions(random.bounded(-2, 30), random.bounded(-2, 30));
            break;
        case 9:
            canvas.resetView();
            break;
        case 10:
            canvas.setBufferDepth(random.bounded(-10, 500));
            break;
        default:
            canvas.grab();
            break;
        }
        ASSERT_TRUE(viewIsFinite(canvas.view)) << step;
    }
    for (xyGraphChannel& channel : channels)
        canvas.removeChannel(&channel);
}
