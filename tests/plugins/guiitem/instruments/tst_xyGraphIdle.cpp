#include "PlotCanvas.h"
#include "WaitLimits.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

// A running canvas whose channels receive nothing lets its tick sleep, so an
// idle graph wakes nobody; a new point wakes it and the newest point is
// scrolled onto the right edge as it always was, after which it sleeps again.
TEST(xyGraphIdle, TickSleepsWithoutPointsAndWakesOnANewOne)
{
    PlotCanvas canvas;
    xyGraphChannel channel;
    canvas.setRunning(true);
    canvas.addChannel(&channel);
    canvas.setScroll(QPointF(0, 5));
    channel.add(QPointF(1, 0));
    ASSERT_TRUE(canvas.isTicking());
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !canvas.isTicking(); }, waitLimitMs));
    // Asleep it stays, however long nothing happens: turns of a timer of
    // the tick's own interval come and go.
    ASSERT_TRUE(runTimerTurns(100, 4));
    EXPECT_FALSE(canvas.isTicking());

    channel.add(QPointF(100, 1));
    EXPECT_TRUE(canvas.isTicking());
    ASSERT_TRUE(QTest::qWaitFor([&]() { return channel.scale(channel.points.back()).x() == 400; }, waitLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !canvas.isTicking(); }, waitLimitMs));

    // A point that stays inside the plot wakes it too, and changes no scroll.
    const double scroll = canvas.view.scrollChX;
    channel.add(QPointF(99, 2));
    EXPECT_TRUE(canvas.isTicking());
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !canvas.isTicking(); }, waitLimitMs));
    EXPECT_EQ(canvas.view.scrollChX, scroll);
    canvas.removeChannel(&channel);
}

// What the tick reacts to besides points wakes it as well: a change of the
// view or layout, the mouse, a new running state. Stopped or without
// channels it never runs.
TEST(xyGraphIdle, ViewChangesAndRunningStateWakeTheTick)
{
    PlotCanvas canvas;
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    channel.add(QPointF(1, 0));
    EXPECT_FALSE(canvas.isTicking());
    canvas.setRunning(true);
    EXPECT_TRUE(canvas.isTicking());

    const auto sleeps = [&canvas]() { return QTest::qWaitFor([&]() { return !canvas.isTicking(); }, waitLimitMs); };
    ASSERT_TRUE(sleeps());
    canvas.setDivisions(8, 10);
    EXPECT_TRUE(canvas.isTicking());
    ASSERT_TRUE(sleeps());
    canvas.setUnitsPerDivision(QPointF(2, 1));
    EXPECT_TRUE(canvas.isTicking());
    ASSERT_TRUE(sleeps());
    canvas.setAutoscroll(1);
    EXPECT_TRUE(canvas.isTicking());
    ASSERT_TRUE(sleeps());
    canvas.move(QPoint(20, 20));
    EXPECT_TRUE(canvas.isTicking());
    ASSERT_TRUE(sleeps());

    canvas.setRunning(false);
    channel.add(QPointF(2, 0));
    EXPECT_FALSE(canvas.isTicking());
    canvas.setRunning(true);
    EXPECT_TRUE(canvas.isTicking());
    canvas.removeChannel(&channel);
    EXPECT_FALSE(canvas.isTicking());
    channel.add(QPointF(3, 0));
    EXPECT_FALSE(canvas.isTicking());
}
