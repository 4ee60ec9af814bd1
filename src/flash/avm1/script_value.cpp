/*
 * Converts script numbers to and from text and narrows numbers to 32-bit integers, following the
 * player's value rules. NumberToString writes decimal text, and NumberToRadixString falls back to
 * it for radix 10, for a radix outside 2..36 and for non-finite input. StringToNumber converts a
 * whole string and fails to NaN. ParseIntPrefix and ParseFloatPrefix read only a leading number.
 * ParseFloatPrefix measures its prefix and hands it to StringToNumber at version 5, so only
 * decimal is read. The two helpers in the unnamed namespace are shared by all the parsers.
 */
#include "flash/avm1/script_value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace flash {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Letters count from 10 in either case, so 'z' and 'Z' are 35. Any other character gives 99, which
// is at least every radix allowed, so it ends every digit loop.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

std::string NumberToString(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    // Also catches -0, which prints as "0".
    if (d == 0) return "0";
    // Below 1e15 a whole number fits int64_t exactly and prints without an exponent, so 123456.0
    // gives "123456". Larger whole numbers go through %.15g, so 1e20 gives "1e+20".
    if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
        return std::string(buf, r.ptr);
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s = buf;
    // "1e-05" -> "1e-5": the exponent carries no leading zeros.
    size_t e = s.find('e');
    if (e != std::string::npos) {
        // Skips the 'e' and the sign that %g always writes. For "1e-05", e is 1 and digits is 3,
        // so one '0' is erased, giving "1e-5". The loop condition keeps at least the last exponent
        // digit.
        size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
    }
    return s;
}

std::string NumberToRadixString(double d, int radix) {
    if (radix == 10 || radix < 2 || radix > 36 || !std::isfinite(d)) return NumberToString(d);
    // Other radices print the integer part, as the player does.
    int64_t n = static_cast<int64_t>(std::trunc(std::clamp(d, -9.0e18, 9.0e18)));
    bool negative = n < 0;
    // Negating in unsigned arithmetic gives the magnitude without signed overflow.
    uint64_t u = negative ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    std::string out;
    do {
        int digit = static_cast<int>(u % radix);
        // Digits come lowest first, so each one goes in front of those already written. Letters
        // are lowercase.
        out.insert(out.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
        u /= radix;
    } while (u);
    if (negative) out.insert(out.begin(), '-');
    return out;
}

double StringToNumber(std::string_view s, int version) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Spaces may lead, not trail.
    size_t b = 0;
    while (b < s.size() && IsSpace(s[b])) ++b;
    s.remove_prefix(b);
    if (s.empty()) return kNaN;
    // From version 6 the sign comes after the prefix, so "0x-1A" gives -26. Any character that is
    // not a hexadecimal digit gives NaN, trailing blanks included.
    if (version >= 6 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        std::string_view digits = s.substr(2);
        bool negative = false;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
            negative = digits[0] == '-';
            digits.remove_prefix(1);
        }
        if (digits.empty()) return kNaN;
        double v = 0;
        for (char c : digits) {
            int d = DigitValue(c);
            if (d >= 16) return kNaN;
            v = v * 16 + d;
        }
        return negative ? -v : v;
    }
    std::string_view body = s;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // Requiring a digit or a dot here keeps from_chars from seeing a second sign or words such as
    // "inf" and "nan", which it would otherwise accept.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '.')) return kNaN;
    // "017" reads as octal 15. "019" and "0.5" contain a character that is not octal and go on to
    // the decimal path.
    if (version >= 6 && body.size() > 1 && body[0] == '0' &&
        body.find_first_not_of("01234567") == std::string_view::npos) {
        double v = 0;
        for (char c : body) v = v * 8 + (c - '0');
        return negative ? -v : v;
    }
    double v = 0;
    // The whole body must be consumed, so any leftover text, trailing blanks included, gives NaN.
    auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    // An out-of-range result is taken as infinity, and the sign is applied afterwards.
    if (r.ec == std::errc::result_out_of_range) {
        v = std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
        return kNaN;
    }
    return negative ? -v : v;
}

double ParseIntPrefix(std::string_view s, int radix) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto isX = [&](size_t at) { return at < s.size() && (s[at] == 'x' || s[at] == 'X'); };
    auto isSign = [&](size_t at) { return at < s.size() && (s[at] == '+' || s[at] == '-'); };
    size_t i = 0;
    bool negative = false;
    if (s.size() >= 2 && s[0] == '0' && isX(1)) {
        // "0x" opens the text: hexadecimal unless a radix is given, which then reads what
        // follows; blanks and a sign may come after it.
        if (radix == 0) radix = 16;
        i = 2;
        while (i < s.size() && IsSpace(s[i])) ++i;
        // "0x 1F" gives 31, and "0x-1F" gives -31.
        if (isSign(i)) negative = s[i++] == '-';
    } else if (isSign(0) && s.size() >= 3 && s[1] == '0' && isX(2)) {
        // A sign before "0x" is passed over with the 0, and the digits start at the x.
        if (radix == 0) radix = 10;
        // With radix 0, "-0x1A" gives NaN, because 'x' is not a decimal digit and so nothing is
        // read.
        i = 2;
    } else {
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (isSign(i)) negative = s[i++] == '-';
        if (radix == 0) {
            radix = 10;
            // A leading 0 makes it octal, when nothing stood before the sign and nothing
            // but octal digits follows.
            bool octal = i < s.size() && s[i] == '0' && !IsSpace(s[0]);
            for (size_t k = i; octal && k < s.size(); ++k) octal = s[k] >= '0' && s[k] <= '7';
            if (octal) radix = 8;
        }
    }
    // An explicit radix outside 2..36 gives NaN. The hexadecimal branch sets 16 only when no radix
    // was given.
    if (radix < 2 || radix > 36) return nan;
    double v = 0;
    size_t start = i;
    // Stops at the first character invalid in the radix, so "12px" in radix 10 gives 12.
    for (; i < s.size(); ++i) {
        int d = DigitValue(s[i]);
        if (d >= radix) break;
        v = v * radix + d;
    }
    if (i == start) return nan;
    return negative ? -v : v;
}

double ParseFloatPrefix(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    s.remove_prefix(i);
    // Measures the longest decimal prefix: an optional sign, digits, then an optional dot with
    // more digits.
    size_t n = 0;
    if (n < s.size() && (s[n] == '+' || s[n] == '-')) ++n;
    size_t digitsStart = n;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
    if (n < s.size() && s[n] == '.') {
        ++n;
        while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
    }
    // "", "+", "." and "-." have no digits and give NaN, while "5." and ".5" pass.
    if (n == digitsStart || (n == digitsStart + 1 && s[digitsStart] == '.'))
        return std::numeric_limits<double>::quiet_NaN();
    // The exponent is taken only when a digit follows it, so "2.5e+x" reads as 2.5.
    if (n < s.size() && (s[n] == 'e' || s[n] == 'E')) {
        size_t m = n + 1;
        if (m < s.size() && (s[m] == '+' || s[m] == '-')) ++m;
        if (m < s.size() && std::isdigit(static_cast<unsigned char>(s[m]))) {
            while (m < s.size() && std::isdigit(static_cast<unsigned char>(s[m]))) ++m;
            n = m;
        }
    }
    // Version 5 turns off hexadecimal and octal, so "017" gives 17, and "0x1A" was already cut to
    // "0" by the scan.
    return StringToNumber(s.substr(0, n), 5);  // decimal only
}

int32_t ToInt32(double d) {
    if (!std::isfinite(d)) return 0;
    // fmod keeps the sign of its dividend, so negative remainders are lifted by 2^32 into
    // 0..2^32-1 before being reinterpreted as signed. For example, -1 becomes 4294967295 and then
    // -1, and 2147483648 becomes -2147483648.
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

}  // namespace flash
