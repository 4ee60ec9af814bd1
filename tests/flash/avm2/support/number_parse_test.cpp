/*
 * Checks three string-to-number conversions against tables of UTF-16 inputs and expected doubles.
 * StringToNumber must consume the whole text apart from surrounding white space. ParseInt takes a
 * radix and the longest run of valid digits. ParseFloat takes the longest decimal prefix. Every
 * row goes through ExpectSame, which accepts any NaN for a NaN expectation and otherwise demands
 * the exact value and sign bit, so -0.0 and 0 are told apart.
 */
#include "flash/avm2/support/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace flash::avm2::support {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of a conversion table; rows that must not parse hold kNaN as their value.
struct ParseCase {
    std::u16string_view text;
    double value;  // NaN expected where isnan
};

// Uses exact equality, not a tolerance, so each expected value must be the very double the parser
// rounds to. The signbit check is needed because EXPECT_EQ treats -0.0 and 0.0 as equal.
void ExpectSame(double got, double want, std::u16string_view text) {
    // Narrows each UTF-16 unit to one char, so non-ASCII inputs print garbled; only the failure
    // message is affected.
    std::string t(text.begin(), text.end());
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << t << " gave " << got;
    } else {
        EXPECT_EQ(got, want) << t;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << t;
    }
}

// Only isnan is ever asked of this value, so its bit pattern never matters.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Empty and all-blank text give 0, not NaN. Trailing characters, inner spaces, a bare sign, a lone
// "0x", lowercase "infinity" and "NaN" itself give NaN. A leading zero stays decimal ("013" is
// 13), and hex takes a sign. Skipped white space includes Unicode spaces such as U+2000, U+3000,
// U+00A0 and U+2028. Exponents out of range saturate to ±Infinity or ±0 with the sign kept. The
// tiny mantissa times 1e400 is still far above the largest double, and the long integer must round
// to Infinity.
TEST(StringToNumberTest, WholeTextMustBeANumber) {
    const ParseCase cases[] = {
        {u"", 0}, {u"   ", 0}, {u"0", 0}, {u"-0.0", -0.0}, {u"1.2315e2", 123.15}, {u"0xFF1306", 16716550},
        {u"-0x123456789abcde8", -81985529216486888.0}, {u"+0x10", 16}, {u"0x", kNaN}, {u"0xg", kNaN},
        {u"Infinity", kInf}, {u"-Infinity", -kInf}, {u"+Infinity", kInf}, {u"infinity", kNaN}, {u"inf", kNaN},
        {u"+Infiniti", kNaN}, {u"NaN", kNaN}, {u"true", kNaN}, {u"str", kNaN}, {u" 999", 999}, {u"\t999", 999},
        {u"013  ", 13}, {u"\u20001234\u2001", 1234}, {u"3.e1", 30}, {u".01e-2", 0.0001}, {u"1.e", kNaN},
        {u".", kNaN}, {u"+", kNaN}, {u"1e2000", kInf}, {u"-1e2000", -kInf}, {u"1e-2000", 0},
        {u"-1e-2000", -0.0}, {u"1 2", kNaN}, {u"12px", kNaN}, {u"\u00a0\u30005\u2028", 5},
        {u"0.000000000000000000000000000000000000000000000000001e400", kInf},
        {u"1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070963302864166928879109465555478519404026306574886715058206819089020007083836762738548458177115317644757302700698555713669596228429148198608349364752927190741684443655107043427115596995080930428801779041744977919999", kInf},
    };
    for (const auto& c : cases) ExpectSame(StringToNumber(c.text), c.value, c.text);
}

// Hex digits beyond 53 significant bits round to nearest, ties to even. Near 2^60 doubles are 256
// apart. 0x1000000000000080 is 2^60+128, an exact tie, so it goes to the even neighbour 2^60. The
// ...81 row is past the tie and goes up to 2^60+256. The ...180 row is 2^60+384, a tie between
// +256 and +512, and takes +512, whose last mantissa bit is even.
TEST(StringToNumberTest, LongHexadecimalRoundsToNearestEven) {
    const ParseCase cases[] = {
        {u"0x1000000000000080", 1152921504606846976.0}, {u"0x1000000000000081", 1152921504606847232.0},
        {u"0x1000000000000180", 1152921504606847488.0}, {u"0x100000000000017f", 1152921504606847232.0},
        {u"0x10000000000000000", 18446744073709551616.0},
    };
    for (const auto& c : cases) ExpectSame(StringToNumber(c.text), c.value, c.text);
}

// A radix of 0 lets the text choose: a 0x or 0X prefix selects 16, anything else 10.
struct ParseIntCase {
    std::u16string_view text;
    int32_t radix;
    double value;
};

// A radix other than 0 outside 2..36 gives NaN. Digits stop at the first character invalid for the
// radix: "yz" in radix 35 is just y = 34, and "-77" in radix 9 is -(7*9+7) = -70. So "1e2" gives
// 1, "0x10" in radix 10 gives 0, and radix 16 still skips the prefix. No digit at all, as in "9"
// in radix 8, "-", "" or "Infinity", gives NaN.
TEST(ParseIntTest, RadixPrefixesAndLongestDigitRun) {
    const ParseIntCase cases[] = {
        {u"yz", 36, 1259}, {u"yz", 35, 34}, {u"yz", 37, kNaN}, {u"10", 1, kNaN}, {u"+77", 0, 77},
        {u"-77", 9, -70}, {u"\u20001234\u2000", 0, 1234}, {u"123456789012345678", 0, 123456789012345696.0} /* digit by digit, not nearest */,
        {u"9", 8, kNaN}, {u"1e2", 0, 1}, {u"1.9999999999999999999", 0, 1}, {u"0x10", 0, 16},
        {u"0x10", 10, 0}, {u"0x10", 16, 16}, {u"0022", 10, 22}, {u"0022", 0, 22}, {u"010", 0, 10},
        {u"     0xabcdef     ", 0, 11259375}, {u"0X", 0, kNaN}, {u"", 0, kNaN}, {u"-", 0, kNaN},
        {u"-0", 0, -0.0}, {u"12abc", 0, 12}, {u"Infinity", 0, kNaN},
        {u"000000100000000100100011010001010110011110001001101010111101", 2, 9027215253084860.0},
        {u"000000100000000100100011010001010110011110001001101010111111", 2, 9027215253084864.0},
        {u"0x1000000000000081", 0, 1152921504606847232.0},
    };
    for (const auto& c : cases) ExpectSame(ParseInt(c.text, c.radix), c.value, c.text);
}

// Reads the longest decimal prefix. A dangling exponent marker or sign is dropped, so "1e+" gives
// 1. Hex is never read, so "0x10" stops after the 0. "Infinity" followed by other characters still
// counts.
TEST(ParseFloatTest, LongestDecimalPrefix) {
    const ParseCase cases[] = {
        {u"3.14abc", 3.14}, {u"  -.5", -0.5}, {u"1e", 1}, {u"1e+", 1}, {u"1e-2x", 0.01}, {u"0x10", 0},
        {u"Infinityx", kInf}, {u"-Infinity", -kInf}, {u"abc", kNaN}, {u".", kNaN}, {u"1e2000", kInf},
        {u"1e-2000", 0}, {u"\u3000 12", 12}, {u"5.", 5},
    };
    for (const auto& c : cases) ExpectSame(ParseFloat(c.text), c.value, c.text);
}

}  // namespace
}  // namespace flash::avm2::support
