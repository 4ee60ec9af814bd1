/*
 * Converts between numbers and their text form. NumberToText takes the shortest round-trip digits
 * from std::to_chars and lays them out as plain, fractional or exponent text by the decimal
 * exponent. TextToNumber trims IsSpace characters, checks the literal's shape by hand, and only
 * then lets from_chars or strtod compute the value, so any stray character gives NaN rather than a
 * partial parse.
 */
#include "flash/avm2/vm/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace flash::avm2 {

bool IsSpace(char16_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    // The default arm covers the contiguous run 0x2000–0x200A, so the case labels list only the
    // scattered code points.
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

std::u16string IntToText(int64_t i) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    return std::u16string(buf, r.ptr);
}

std::u16string NumberToText(double d) {
    if (std::isnan(d)) return u"NaN";
    if (d == 0) return u"0";
    if (std::isinf(d)) return d > 0 ? u"Infinity" : u"-Infinity";
    // Integral values within ±2^53 are exact in int64_t, so they print as plain integers; for
    // example, 1e15 becomes "1000000000000000".
    if (d >= -9007199254740992.0 && d <= 9007199254740992.0 && d == std::trunc(d))
        return IntToText(static_cast<int64_t>(d));
    char buf[64];
    // Scientific form with no precision gives the shortest digits that round-trip. For 123.456
    // this is "1.23456e+02", so digits is "123456", k=6 and n=3.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits.push_back(sci[i]);
    int exponent = std::atoi(sci.c_str() + e + 1);
    int k = static_cast<int>(digits.size());
    // n is the number of digits before the decimal point. The branches below pick the layout: for
    // 1.5e-7, n=-6, which falls through to exponent form, "1.5e-7".
    int n = exponent + 1;
    std::string out;
    if (k <= n && n <= 21) {
        // Integer with trailing zeros. This branch is not reached for integers already printed
        // above, but it is for larger ones such as 1e20: k=1, n=21, giving "1" plus twenty zeros.
        out = digits + std::string(n - k, '0');
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits. For 123.456, digits.substr(0,3) gives "123" and the
        // rest gives "456".
        out = digits.substr(0, n) + "." + digits.substr(n);
    } else if (-6 < n && n <= 0) {
        // Small fractions keep leading zeros. For 1e-6, n=-5, giving "0." + "00000" + "1".
        out = "0." + std::string(-n, '0') + digits;
    } else {
        // Past 10^21 the reference player writes at most 15 digits, cut, not rounded.
        if (n > 21 && k > 15) {
            // For 1.2345678901234567e25, the 17 digits are cut to 15 and trailing zeros are
            // stripped, giving "1.23456789012345e+25".
            digits.resize(15);
            while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
            k = static_cast<int>(digits.size());
        }
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += n - 1 >= 0 ? "e+" : "e-";
        // The exponent printed is n-1, the power of ten of the first digit.
        out += std::to_string(std::abs(n - 1));
    }
    if (negative) out.insert(0, "-");
    return std::u16string(out.begin(), out.end());
}

double TextToNumber(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    // Empty text, or text that is only white space, converts to 0, not NaN.
    if (b == e) return 0;
    std::string t;
    for (size_t i = b; i < e; ++i) {
        // Every valid literal is ASCII once trimmed, so any wider unit ends the parse with NaN.
        if (s[i] > 0x7F) return std::numeric_limits<double>::quiet_NaN();
        t.push_back(static_cast<char>(s[i]));
    }
    size_t p = 0;
    bool negative = false;
    // At most one sign is taken off. "--5" leaves "-5", which has no leading digit and becomes
    // NaN.
    if (t[p] == '+' || t[p] == '-') negative = t[p++] == '-';
    std::string_view rest(t.c_str() + p, t.size() - p);
    if (rest == "Infinity") return negative ? -INFINITY : INFINITY;
    // Hexadecimal needs at least one character after "0x" and accepts the sign taken above:
    // "-0x1A" gives -26. A bare "0x" falls through to the decimal check and fails at the 'x'.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        double v = 0;
        for (size_t i = 2; i < rest.size(); ++i) {
            char c = rest[i];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return std::numeric_limits<double>::quiet_NaN();
            v = v * 16 + digit;
        }
        return negative ? -v : v;
    }
    // A decimal literal: digits, an optional fraction, an optional exponent.
    size_t i = 0, digits = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i, ++digits;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i, ++digits;
    }
    // Digits may sit on either side of the point (".5" or "5."), but a lone "." has none.
    if (digits == 0) return std::numeric_limits<double>::quiet_NaN();
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        size_t j = i + 1;
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') ++j, ++expDigits;
        if (expDigits == 0) return std::numeric_limits<double>::quiet_NaN();
        i = j;
    }
    // Anything left after the literal, such as "12px", makes the whole string NaN.
    if (i != rest.size()) return std::numeric_limits<double>::quiet_NaN();
    double v = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), v);
    // from_chars leaves v at 0 when the value is out of range ("1e400"). strtod parses such text
    // again and gives infinity on overflow; a genuine zero is simply parsed twice.
    if (std::isinf(v) || v == 0) v = std::strtod(std::string(rest).c_str(), nullptr);
    return negative ? -v : v;
}

}  // namespace flash::avm2
