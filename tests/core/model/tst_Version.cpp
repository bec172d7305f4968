/*
 * Checks how Version is read from text, printed and compared. Two tables of cases each run through
 * one parameterized test body, and a plain test covers numbers given directly and a failed
 * setVersion(). Throughout, a major of -1 stands for an undefined version.
 */
#include "Version.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char* text;
    long long major, minor, patch;
    // Not always the text again: missing parts show as 0, and parts after the third are gone.
    const char* printed;
};

class VersionParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(VersionParse, ReadsCompletelyOrNotAtAll)
{
    const ParseCase& c = GetParam();
    const Version v{QString::fromUtf8(c.text)};
    EXPECT_EQ(v, Version(c.major, c.minor, c.patch)) << c.text;
    EXPECT_EQ(v.toString(), QString::fromUtf8(c.printed)) << c.text;
}

// A part that is present must be a number, so the empty ones in "2..3" and "2.38." fail the whole
// text, but a fourth part is ignored even when it is "x". The twenty nines exceed a 64-bit
// integer.
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionParse,
    ::testing::Values(
        ParseCase{"2.38", 2, 38, 0, "2.38.0"},
        ParseCase{"2", 2, 0, 0, "2.0.0"},
        ParseCase{"1.2.3", 1, 2, 3, "1.2.3"},
        ParseCase{"1.2.3.4", 1, 2, 3, "1.2.3"},
        ParseCase{"1.2.3.x", 1, 2, 3, "1.2.3"},
        ParseCase{"", -1, 0, 0, "Version undefined"},
        ParseCase{"2.x", -1, 0, 0, "Version undefined"},
        ParseCase{"2..3", -1, 0, 0, "Version undefined"},
        ParseCase{"2.38.", -1, 0, 0, "Version undefined"},
        ParseCase{"x2.38", -1, 0, 0, "Version undefined"},
        ParseCase{"-1.5.0", -1, 5, 0, "Version undefined"},
        ParseCase{"1.-2.3", 1, -2, 3, "1.-2.3"},
        ParseCase{"0.0.0", 0, 0, 0, "0.0.0"},
        ParseCase{"99999999999999999999", -1, 0, 0, "Version undefined"}));

TEST(Version, NumbersAreStoredUnchanged)
{
    EXPECT_EQ(Version(2, 38, 0).toString(), QStringLiteral("2.38.0"));
    // Major alone decides: the 7s don't make it defined.
    EXPECT_TRUE(Version(-1, 7, 7).isUndefined());
    EXPECT_EQ(Version(-1, 7, 7).toString(), QStringLiteral("Version undefined"));
    Version v(1, 2, 3);
    v.setVersion(QStringLiteral("bad"));
    EXPECT_EQ(v, Version(-1, 0, 0)) << "a failed parse must not leave the old parts";
}

struct OrderCase
{
    Version smaller;
    Version larger;
};

class VersionOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(VersionOrder, IsLexicographic)
{
    const OrderCase& c = GetParam();
    EXPECT_LT(c.smaller, c.larger);
    EXPECT_GT(c.larger, c.smaller);
    EXPECT_NE(c.smaller, c.larger);
    // Comparing a value with itself covers the equal half of <= and >=.
    EXPECT_LE(c.smaller, c.smaller);
    EXPECT_GE(c.larger, c.larger);
}

// In the first pair minor 10 < 38 decides, although patch 99 > 0.
INSTANTIATE_TEST_SUITE_P(
    Pairs, VersionOrder,
    ::testing::Values(
        OrderCase{Version(2, 10, 99), Version(2, 38, 0)},
        OrderCase{Version(2, 38, 0), Version(2, 38, 1)},
        OrderCase{Version(2, 99, 99), Version(3, 0, 0)},
        OrderCase{Version(1, -2, 3), Version(1, 0, 0)},
        OrderCase{Version(QStringLiteral("1.0.0")), Version(QStringLiteral("2.12.0"))}));

} // namespace
