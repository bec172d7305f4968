/*
 * Checks the reading of text as unsigned and signed 64-bit numbers, with one table of cases and
 * one parameterised test for either kind. A case carries the text, the expected value and the
 * expected success flag. A refused text must give 0 along with false, so good and bad texts go
 * through the same comparisons.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

namespace {

struct UintCase
{
    const char* text;
    quint64 value;
    bool ok;
};

class StringToUint : public ::testing::TestWithParam<UintCase>
{
};

TEST_P(StringToUint, Converts)
{
    const UintCase& c = GetParam();
    // Starts as the opposite of the expected flag, so a call that leaves ok unwritten fails below.
    bool ok = !c.ok;
    EXPECT_EQ(NumberText::stringToUint(QString::fromUtf8(c.text), &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    // A null ok pointer is allowed.
    EXPECT_EQ(NumberText::stringToUint(QString::fromUtf8(c.text), nullptr), c.value) << c.text;
}

// The prefixes are matched in lower case: 0x1F gives 31, 0X1F is refused. 18446744073709551615 is
// the largest quint64; one more is refused, not wrapped to a small number.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringToUint,
    ::testing::Values(
        UintCase{"0x1F", 31, true},
        UintCase{"0xffffffffffffffff", 0xffffffffffffffffULL, true},
        UintCase{"0b101", 5, true},
        UintCase{"42", 42, true},
        UintCase{" 7 ", 7, true},
        UintCase{"18446744073709551615", 0xffffffffffffffffULL, true},
        UintCase{"18446744073709551616", 0, false},
        UintCase{"0x10000000000000000", 0, false},
        UintCase{"0X1F", 0, false},
        UintCase{"", 0, false},
        UintCase{"0x", 0, false},
        UintCase{"0b", 0, false},
        UintCase{"0b102", 0, false},
        UintCase{"0xG1", 0, false},
        UintCase{"12a", 0, false},
        UintCase{"-5", 0, false}));

struct SintCase
{
    const char* text;
    qint64 value;
    bool ok;
};

class StringToSint : public ::testing::TestWithParam<SintCase>
{
};

TEST_P(StringToSint, Converts)
{
    const SintCase& c = GetParam();
    bool ok = !c.ok;
    EXPECT_EQ(NumberText::stringToSint(QString::fromUtf8(c.text), &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
}

// The sign of a hex text follows its prefix: 0x-7F gives -127. 0xffffffffffffffff is out of range
// here and not read as -1.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringToSint,
    ::testing::Values(
        SintCase{"-5", -5, true},
        SintCase{"+5", 5, true},
        SintCase{"0x7F", 127, true},
        SintCase{"0x-7F", -127, true},
        SintCase{"0b11", 3, true},
        SintCase{"9223372036854775807", 9223372036854775807LL, true},
        SintCase{"-9223372036854775808", (-9223372036854775807LL - 1), true},
        SintCase{"9223372036854775808", 0, false},
        SintCase{"0xffffffffffffffff", 0, false},
        SintCase{"", 0, false},
        SintCase{"0x", 0, false},
        SintCase{"--1", 0, false},
        SintCase{"1.5", 0, false}));

} // namespace
