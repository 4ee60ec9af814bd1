/*
 * Tests the number-to-text conversions: shortest digits for NumberToString, integer texts,
 * any-radix texts, and the toFixed, toExponential and toPrecision forms. Formatters that can fail
 * return an optional, and Text turns an empty one into <RangeError>, so every expectation is a
 * plain string compare.
 */
#include "flash/avm2/support/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flash/script_support/utf16.h"

namespace flash::avm2::support {
namespace {

using script_support::Utf16ToUtf8;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Text(const std::u16string& s) { return Utf16ToUtf8(s); }
// An empty result stands for a RangeError; it becomes a marker string so error cases sit in the
// same tables.
std::string Text(const std::optional<std::u16string>& s) { return s ? Utf16ToUtf8(*s) : "<RangeError>"; }

struct NumberText {
    double value;
    const char* text;
};

TEST(NumberToStringTest, ShortestDigitsPlacedAsTheStandardSays) {
    const NumberText cases[] = {
        {0, "0"}, {-0.0, "0"}, {kNaN, "NaN"}, {kInf, "Infinity"}, {-kInf, "-Infinity"},
        {1, "1"}, {-1, "-1"}, {123.15, "123.15"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"}, {1e20, "100000000000000000000"}, {123456789012345680000.0, "123456789012345680000"},
        {0.000001, "0.000001"}, {0.0000001, "1e-7"}, {1.5e-7, "1.5e-7"}, {-2.5e300, "-2.5e+300"},
        {5e-324, "5e-324"},
        // Past 10^21 at most 15 digits, cut: the reference player's texts.
        {1.7976931348623157e308, "1.79769313486231e+308"}, {-5.0382092584196585e263, "-5.03820925841965e+263"},
        {1.2345678901234566e-7, "1.2345678901234566e-7"},
        {2147483647, "2147483647"}, {4294967296.5, "4294967296.5"}, {0.5, "0.5"}, {16716550, "16716550"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(NumberToString(c.value)), c.text) << c.text;
}

TEST(NumberToStringTest, IntegersOfTheIntAndUintTypes) {
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    EXPECT_EQ(Text(IntToString(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(Text(UintToString(4294967295u)), "4294967295");
}

struct RadixCase {
    double value;
    int radix;
    const char* text;
};

// Fractions continue in the radix: 0.75 in base 4 is 0.3, -10.5 in hex is -a.8, and 0.1 in base 2
// spells out the double's exact binary expansion.
TEST(NumberToRadixStringTest, IntegersFractionsAndSigns) {
    const RadixCase cases[] = {
        {255, 16, "ff"}, {-255, 16, "-ff"}, {255, 2, "11111111"}, {35, 36, "z"}, {0, 2, "0"},
        {255, 10, "255"}, {kNaN, 16, "NaN"}, {-kInf, 2, "-Infinity"},
        {0.5, 2, "0.1"}, {0.75, 4, "0.3"}, {-10.5, 16, "-a.8"}, {0.1, 2, "0.0001100110011001100110011001100110011001100110011001101"},
        {1e21, 16, "3635c9adc5dea00000"}, {18014398509481988.0, 2, "1000000000000000000000000000000000000000000000000000100"},
        {4294967295, 36, "1z141z3"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(NumberToRadixString(c.value, c.radix)), c.text) << c.text;
}

// Odd radices give endless expansions of these values, so the output must stop, under 1200
// characters, and still read back.
TEST(NumberToRadixStringTest, FractionsInOddRadicesEndAndReadBack) {
    for (double v : {0.1, 1.0 / 3, 123.456, 1e-10}) {
        for (int radix : {3, 7, 36}) {
            std::string s = Text(NumberToRadixString(v, radix));
            ASSERT_LT(s.size(), 1200u) << s;
            size_t point = s.find('.');
            ASSERT_NE(point, std::string::npos) << s;
            // Summing the digits back gives the number again, or its neighbour at worst.
            double back = std::stoll(s.substr(0, point), nullptr, radix);
            // Each fractional digit i adds digit times radix^-i.
            double scale = 1;
            for (size_t i = point + 1; i < s.size(); ++i) {
                scale /= radix;
                back += std::stoi(s.substr(i, 1), nullptr, radix) * scale;
            }
            // A relative tolerance of 2e-15 allows an error of about one unit in the last place.
            EXPECT_NEAR(back, v, std::fabs(v) * 2e-15) << radix << " " << s;
        }
    }
}

struct FormatCase {
    double value;
    double digits;
    const char* text;
};

// Rounds the exact binary value half away from zero: 1.005 is stored just below, so it gives 1.00,
// while 2.5 and -2.5 give 3 and -3. A NaN digit count acts as 0, and 1e21 falls back to
// NumberToString.
TEST(NumberToFixedTest, RoundsTheExactValueHalfUp) {
    const FormatCase cases[] = {
        {2489.8237, 3, "2489.824"}, {2489.8237, 2, "2489.82"}, {2489.8237, 7, "2489.8237000"},
        {2489.8237, 0, "2490"}, {0.5, 0, "1"}, {2.5, 0, "3"}, {1.5, 0, "2"}, {-2.5, 0, "-3"},
        {1.005, 2, "1.00"}, {1.45, 1, "1.4"}, {9.99, 1, "10.0"}, {0.006, 2, "0.01"},
        {0.004, 2, "0.00"}, {0.0006, 2, "0.00"}, {0, 2, "0.00"}, {-0.0, 0, "0"},
        // Whole numbers past 2^53 keep their shortest digits.
        {1000000000000000128.0, 0, "1000000000000000100"}, {1000000000000000128.0, 2, "1000000000000000100.00"},
        {9007199254740993.0, 1, "9007199254740992.0"}, {1e21, 2, "1e+21"}, {kNaN, 2, "NaN"},
        {4, 2, "4.00"}, {4294967295, 20, "4294967295.00000000000000000000"}, {123.456, kNaN, "123"},
        {0.1, 20, "0.10000000000000000555"}, {-1e-7, 2, "-0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(NumberToFixed(c.value, c.digits)), c.text) << c.text;
}

// 1.25 with one digit rounds up to 1.3. Zero gets unusual exponents: 1e-15 with no digits and
// 0.0e-16 otherwise.
TEST(NumberToExponentialTest, DigitsAfterThePointAndTheZeroOfTheReferencePlayer) {
    const FormatCase cases[] = {
        {123456, 2, "1.23e+5"}, {123456, 0, "1e+5"}, {0.00015, 1, "1.5e-4"}, {1.25, 1, "1.3e+0"},
        {-1.5, 0, "-2e+0"}, {99.9, 1, "1.0e+2"}, {1e21, 3, "1.000e+21"}, {kInf, 2, "Infinity"},
        {0, 0, "1e-15"}, {0, 1, "0.0e-16"}, {-0.0, 4, "0.0000e-16"}, {kNaN, 20, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(NumberToExponential(c.value, c.digits)), c.text) << c.text;
    // With no count, as many digits are printed as the shortest text needs.
    EXPECT_EQ(Text(NumberToExponential(123.456, std::nullopt)), "1.23456e+2");
}

TEST(NumberToPrecisionTest, FixedOrExponentialByMagnitude) {
    const FormatCase cases[] = {
        {123.15, 1, "1e+2"}, {123.15, 2, "1.2e+2"}, {123.15, 3, "123"}, {123.15, 4, "123.2"},
        {16716550, 8, "16716550"}, {16716550, 9, "16716550.0"}, {16716550, 7, "1.671655e+7"},
        {2147483647, 1, "2e+9"}, {2147483647, 21, "2147483647.00000000000"}, {-1, 3, "-1.00"},
        {0.000123, 2, "0.00012"}, {0.0000001234, 2, "1.2e-7"}, {1, 1, "1"},
        {0, 1, "0.0"}, {0, 2, "0.00"}, {-0.0, 21, "0.000000000000000000000"}, {kNaN, 3, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(NumberToPrecision(c.value, c.digits)), c.text) << c.text;
    EXPECT_EQ(Text(NumberToPrecision(0.1, std::nullopt)), "0.1");
}

// toFixed accepts 0 to 20 digits and truncates fractions, so 20.9 acts as 20. toExponential fails
// at 21, and toPrecision accepts 1 to 21.
TEST(NumberFormatRangeTest, DigitCountsOutsideTheirRangesAreRangeErrors) {
    EXPECT_EQ(Text(NumberToFixed(1, 21)), "<RangeError>");
    EXPECT_EQ(Text(NumberToFixed(1, -1)), "<RangeError>");
    EXPECT_EQ(Text(NumberToFixed(1, 20.9)), "1.00000000000000000000");
    EXPECT_EQ(Text(NumberToExponential(1, 21)), "<RangeError>");
    EXPECT_EQ(Text(NumberToPrecision(1, 0)), "<RangeError>");
    EXPECT_EQ(Text(NumberToPrecision(1, 22)), "<RangeError>");
    EXPECT_EQ(Text(NumberToPrecision(1, kInf)), "<RangeError>");
    // The range is checked before the value: NaN with a bad count is still an error.
    EXPECT_EQ(Text(NumberToFixed(kNaN, 25)), "<RangeError>");
}

}  // namespace
}  // namespace flash::avm2::support
