#include "xyGraph.h"

#include <gtest/gtest.h>

TEST(xyGraphChannel, Placeholder)
{
    xyGraph canvas(nullptr);
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    EXPECT_EQ(channel.id, 0);
    canvas.removeChannel(&channel);
}
