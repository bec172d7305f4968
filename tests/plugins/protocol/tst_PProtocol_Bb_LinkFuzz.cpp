// The Bb link engine's receive side under hostile input, seeded and bounded:
// see BbFuzzDriver for what is fed and what is checked. The libFuzzer
// harness in fuzz/ hunts longer with the same driver.
#include "BbFuzzDriver.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <iostream>

TEST(BbLinkFuzz, HostileInputNeverOverrunsOrHangs)
{
    long long runs = 0, fed = 0, delivered = 0;
    for (quint32 seed = 1; seed <= 500; ++seed) {
        QRandomGenerator generator(seed);
        BbFuzzDriver driver([&generator] { return std::uint8_t(generator.generate()); }, [] { return false; });
        QString failure;
        ASSERT_TRUE(driver.run(60, &failure)) << "seed " << seed << ": " << failure.toStdString();
        ++runs;
        fed += driver.bytesFed;
        delivered += driver.messagesDelivered;
    }
    EXPECT_GT(delivered, 0);
    std::cout << runs << " runs, " << fed << " bytes, " << delivered << " messages delivered\n";
}
