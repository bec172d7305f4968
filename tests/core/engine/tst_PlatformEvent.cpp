// The receive event of the platform layer: an eventfd that another party
// signals through its descriptor, reset by the wait that sees it, and a
// failed wait that still lasts its time instead of returning at once.
#include "Platform.h"
#include "PlatformEvent.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <unistd.h>

TEST(PlatformEvent, SignalledThroughItsDescriptorAndResetByTheWait)
{
    PlatformEvent event;
    ASSERT_TRUE(event.isValid());
    EXPECT_FALSE(event.wait(0));
    // As the adapter library signals it: a write to the descriptor.
    const std::uint64_t one = 1;
    ASSERT_EQ(write(event.handle(), &one, sizeof one), ssize_t(sizeof one));
    ASSERT_EQ(write(event.handle(), &one, sizeof one), ssize_t(sizeof one));
    EXPECT_TRUE(event.wait(1000));
    // Two signals before the wait are one wake.
    EXPECT_FALSE(event.wait(0));
    event.set();
    EXPECT_TRUE(event.wait(1000));
}

TEST(PlatformEvent, SetWakesAWaitingThread)
{
    PlatformEvent event;
    bool woken = false;
    std::unique_ptr<QThread> waiter(QThread::create([&] { woken = event.wait(60000); }));
    waiter->start();
    event.set();
    ASSERT_TRUE(waiter->wait(30000));
    EXPECT_TRUE(woken);
}

// A wait on a closed event fails; it must not return at once, or a thread
// that loops on it would spin.
TEST(PlatformEvent, FailedWaitLastsItsTime)
{
    PlatformEvent event;
    event.close();
    EXPECT_FALSE(event.isValid());
    EXPECT_EQ(event.handle(), -1);
    event.set();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(event.wait(50));
    EXPECT_GE(clock.elapsed(), 45);
}

TEST(Platform, PcanLibraryIsLoadedByItsBareName)
{
    EXPECT_EQ(Platform::pcanLibraryName(), QStringLiteral("PCANBasic"));
}
