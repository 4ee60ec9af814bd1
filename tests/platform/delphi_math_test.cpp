/*
 * Checks the numeric and text helpers against fixed expected values. Round ties go to the even
 * neighbour, MulDiv ties go away from zero and MulDiv returns -1 for a zero divisor or an
 * out-of-range result. Decimal text uses a point whatever the C locale says.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/delphi_math.h"
#include "platform/exceptions.h"

using namespace platform;

TEST(DelphiMath, RoundIsHalfToEven)
{
    // Each .5 case lands on the even neighbour: 2.5 gives 2 and 3.5 gives 4. Negatives mirror
    // this, so -1.5 gives -2.
    struct Case { double in; int64_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {137.5, 138}, {136.5, 136}, {0.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(DelphiMath, TruncGoesTowardZero)
{
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(83333.99), 83333);
}

TEST(DelphiMath, RoundAndTruncRaiseOnNonFinite)
{
    // 1.0 / 0.0 is positive infinity, so both non-finite kinds are covered: infinity here and NaN
    // on the next line.
    EXPECT_THROW(Round(1.0 / 0.0 * 1.0), EConvertError);
    EXPECT_THROW(Trunc(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

TEST(DelphiMath, MulDivRoundsAndFlagsOverflow)
{
    // 10*3/4 is 7.5 and gives 8, and -10/4 gives -3, so ties move away from zero. 0x40000000*4 is
    // 2^32, which does not fit in 32 bits and yields -1. 100000*100000 is 10^10 but the quotient
    // 100000 fits, so the product is held wider than 32 bits.
    struct Case { int32_t a, b, c, out; } cases[] = {
        {9, 96, 72, 12},   {10, 3, 4, 8},     {10, 1, 4, 3},   {-10, 1, 4, -3},
        {5, 1, 2, 3},      {-5, 1, 2, -3},    {7, 1, 0, -1},   {0x40000000, 4, 1, -1},
        {100000, 100000, 100000, 100000}, {-12, 72, 96, -9}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DelphiMath, CheckedDivideRaisesOnZero)
{
    EXPECT_DOUBLE_EQ(CheckedDivide(1000, 8), 125);
    EXPECT_THROW(CheckedDivide(1, 0), EZeroDivide);
}

// setlocale may fail if the machine lacks this locale; the checks then run under the saved one.
TEST(DelphiMath, DecimalTextIgnoresTheLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    // A comma-decimal locale, when the machine has one, must not change anything.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(FloatToStr(12.5), "12.5");
    EXPECT_EQ(FloatToStrFixed(29.96875, 2), "29.97");
    EXPECT_EQ(TryStrToFloat("12.5").value_or(-1), 12.5);
    EXPECT_FALSE(TryStrToFloat("12,5").has_value());
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(DelphiMath, IntegerText)
{
    // Surrounding spaces and a leading '+' are accepted. Any trailing junk gives the default.
    // 99999999999 needs more than 32 bits.
    struct Case { const char* in; int64_t out; } cases[] = {
        {"42", 42}, {" -7 ", -7}, {"+3", 3}, {"abc", -1}, {"", -1}, {"12x", -1}, {"99999999999", 99999999999}};
    for (const Case& c : cases)
        EXPECT_EQ(StrToIntDef(c.in, -1), c.out) << c.in;
    EXPECT_EQ(IntToStr(-1234567890123), "-1234567890123");
}
