/*
 * Reads ActionScript 3 numbers from UTF-16 text. StringToNumber, ParseInt and ParseFloat each skip
 * leading white space and one sign themselves, then pass the rest to shared helpers.
 * DecimalLiteralLength measures how much text forms a decimal literal, DecimalValue turns that
 * literal into a correctly rounded double through std::from_chars, and PowerOfTwoValue or
 * DigitsValue build values from digit runs in other radixes. StringToNumber requires the whole
 * trimmed text to be one literal, while ParseInt and ParseFloat stop at the first unit that cannot
 * continue it. The sign is applied last by multiplying, so "-0" gives negative zero.
 */
#include "flash/avm2/support/number_parse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace flash::avm2::support {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Gives digit values for radixes up to 36, with letters in either case. Any other unit gets 99,
// which is above every valid radix, so callers that compare the result with the radix stop on it
// or reject it.
int DigitValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Correctly rounded value of a decimal literal in ASCII ("12.5e-3"); the text is known
// to be well formed.
double DecimalValue(const std::string& text) {
    double value = 0;
    // std::from_chars does not accept a leading '+', so every caller strips the sign first. On
    // result_out_of_range the standard leaves value untouched, so the magnitude is worked out by
    // hand below.
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc::result_out_of_range) return value;
    // Too large or too small for a double: find the magnitude to tell which.
    long long exponent = 0;
    size_t e = text.find_first_of("eE");
    if (e != std::string::npos) {
        bool negative = text[e + 1] == '-';
        // The digits after e (its sign skipped) build the exponent. Growth stops past a billion so
        // the long long cannot overflow, and that is still far beyond any exponent a double can
        // reach.
        for (size_t i = e + 1; i < text.size(); ++i)
            if (IsDigit(text[i]) && exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    size_t mantissa_end = e == std::string::npos ? text.size() : e;
    // value = 0.d... * 10^(integer_digits - leading_zeros + exponent), d the first non-zero digit
    long long integer_digits = 0, leading_zeros = 0;
    bool seen_point = false, seen_nonzero = false;
    for (size_t i = 0; i < mantissa_end; ++i) {
        if (text[i] == '.') {
            seen_point = true;
            continue;
        }
        if (!seen_point) ++integer_digits;
        if (text[i] != '0') seen_nonzero = true;
        if (!seen_nonzero) ++leading_zeros;
    }
    if (!seen_nonzero) return 0.0;
    // Take "0.00012e-400". The integer part "0" gives integer_digits 1 and the four zeros before
    // the 1 give leading_zeros 4, so position is -3 and position + exponent is -403, which gives
    // 0. For "5e400", 1 + 400 > 0 gives Infinity.
    long long position = integer_digits - leading_zeros;
    return position + exponent > 0 ? kInfinity : 0.0;
}

// Correctly rounded value of digits in a radix that is a power of two.
double PowerOfTwoValue(std::u16string_view digits, int radix) {
    // Each digit becomes bits_per_digit bits (4 for radix 16, 5 for radix 32), with leading zero
    // bits dropped so that bits starts at the first 1. The digits are expected to be valid for the
    // radix.
    int bits_per_digit = 0;
    while ((1 << bits_per_digit) < radix) ++bits_per_digit;
    std::vector<bool> bits;
    for (char16_t c : digits) {
        int d = DigitValue(c);
        for (int b = bits_per_digit - 1; b >= 0; --b) {
            bool bit = (d >> b) & 1;
            if (bits.empty() && !bit) continue;
            bits.push_back(bit);
        }
    }
    // Up to 53 significant bits fit a double's mantissa exactly.
    if (bits.size() <= 53) {
        double v = 0;
        for (bool bit : bits) v = v * 2 + bit;
        return v;
    }
    uint64_t mantissa = 0;
    for (size_t i = 0; i < 53; ++i) mantissa = (mantissa << 1) | bits[i];
    // Longer runs round to nearest, ties to even. Bit 53 is the round bit and any later 1 is
    // sticky, so a run ending in exactly one half rounds up only when the 53rd bit is odd. ldexp
    // then scales by the number of dropped bits, capped at 4096, which is already past the double
    // range, so huge runs come out as Infinity.
    bool round = bits[53];
    bool sticky = false;
    for (size_t i = 54; i < bits.size() && !sticky; ++i) sticky = bits[i];
    if (round && (sticky || (mantissa & 1))) ++mantissa;
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(std::min<size_t>(bits.size() - 53, 4096)));
}

// parseInt's value: a power-of-two radix is exact; any other radix, 10 included, adds
// digit by digit in doubles as the reference player does, so long decimal runs round
// the way it shows them (parseInt("123456789012345678") is 123456789012345700).
double DigitsValue(std::u16string_view digits, int radix) {
    // (radix & (radix - 1)) == 0 holds for 2, 4, 8, 16 and 32 among the valid radixes.
    if ((radix & (radix - 1)) == 0) return PowerOfTwoValue(digits, radix);
    double v = 0;
    for (char16_t c : digits) v = v * radix + DigitValue(c);
    return v;
}

std::u16string_view TrimStart(std::u16string_view text) {
    size_t b = 0;
    while (b < text.size() && IsStrWhiteSpace(text[b])) ++b;
    return text.substr(b);
}

// Length of the longest decimal literal at the start ("12", "1.5e3", ".5"); 0 if none.
size_t DecimalLiteralLength(std::u16string_view text) {
    size_t i = 0;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    // A point counts only with a digit on at least one side, so "." alone gives 0 while "1." and
    // ".5" each give 2.
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        size_t fraction = 0;
        while (j < text.size() && IsDigit(text[j])) ++j, ++fraction;
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0) return 0;
    // The exponent is taken only when digits follow it. In "1e" or "1e+" the length stays 1, so
    // ParseFloat reads 1 and StringToNumber gives NaN.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t k = j;
        while (k < text.size() && IsDigit(text[k])) ++k;
        if (k > j) i = k;
    }
    return i;
}

}  // namespace

bool IsStrWhiteSpace(char16_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

double StringToNumber(std::u16string_view text) {
    // Both ends are trimmed here, unlike parseInt and parseFloat, which skip only leading space.
    text = TrimStart(text);
    while (!text.empty() && IsStrWhiteSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return 0;
    double sign = 1;
    std::u16string_view body = text;
    if (body[0] == '+' || body[0] == '-') {
        sign = body[0] == '-' ? -1 : 1;
        body.remove_prefix(1);
    }
    // Only the exact word after the sign counts. "Infinityx" falls through to the literal check
    // and comes out NaN.
    if (body == u"Infinity") return sign * kInfinity;
    // A sign before "0x" is accepted and applied to the hex value, so "-0x10" is -16. Any non-hex
    // unit makes the whole string NaN.
    if (StartsWith(body, u"0x") || StartsWith(body, u"0X")) {
        std::u16string_view digits = body.substr(2);
        if (digits.empty()) return kNaN;
        for (char16_t c : digits)
            if (DigitValue(c) >= 16) return kNaN;
        return sign * PowerOfTwoValue(digits, 16);
    }
    size_t length = DecimalLiteralLength(body);
    // The literal must cover the whole body. This also keeps out from_chars spellings such as
    // "inf" or "nan", which DecimalLiteralLength never counts.
    if (length == 0 || length != body.size()) return kNaN;
    return sign * DecimalValue(std::string(body.begin(), body.end()));
}

double ParseInt(std::u16string_view text, int32_t radix) {
    text = TrimStart(text);
    double sign = 1;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    // Radix 0 means none was given: the value is decimal, but a "0x" prefix still switches to 16.
    // An explicit 16 also strips the prefix. Every other explicit radix keeps it, so
    // parseInt("0x1", 10) reads only "0".
    int r = radix;
    bool strip_prefix = true;
    if (r != 0) {
        if (r < 2 || r > 36) return kNaN;
        strip_prefix = r == 16;
    } else {
        r = 10;
    }
    if (strip_prefix && (StartsWith(text, u"0x") || StartsWith(text, u"0X"))) {
        text.remove_prefix(2);
        r = 16;
    }
    // Digits run until the first unit whose value is not below the radix. If there are none at
    // all, as with "0x" alone, the result is NaN.
    size_t end = 0;
    while (end < text.size() && DigitValue(text[end]) < r) ++end;
    if (end == 0) return kNaN;
    return sign * DigitsValue(text.substr(0, end), r);
}

double ParseFloat(std::u16string_view text) {
    text = TrimStart(text);
    double sign = 1;
    std::u16string_view body = text;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        sign = body[0] == '-' ? -1 : 1;
        body.remove_prefix(1);
    }
    // Unlike StringToNumber, a prefix is enough here: any text after "Infinity" or after the
    // literal is ignored.
    if (StartsWith(body, u"Infinity")) return sign * kInfinity;
    size_t length = DecimalLiteralLength(body);
    if (length == 0) return kNaN;
    std::u16string_view literal = body.substr(0, length);
    return sign * DecimalValue(std::string(literal.begin(), literal.end()));
}

}  // namespace flash::avm2::support
