#include "flash/avm2/support/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace flash::avm2::support {
namespace {

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Decimal digits of a positive finite number and the power of ten of the first digit:
// value = 0.d1d2d3... * 10^(point).
struct Decimal {
    std::string digits;  // no leading or trailing zeros
    int point = 0;       // digits before the decimal point (may be <= 0)
};

Decimal FromScientific(std::string_view text) {
    // text: "d.ddde+XX" or "de-XX"
    Decimal out;
    size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') out.digits.push_back(text[i]);
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    out.point = exponent + 1;
    return out;
}

Decimal ShortestDigits(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return FromScientific(std::string_view(buf, r.ptr - buf));
}

// Every double has a finite decimal expansion; 780 significant digits hold the longest.
Decimal ExactDigits(double value) {
    std::vector<char> buf(820);
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 780);
    return FromScientific(std::string_view(buf.data(), r.ptr - buf.data()));
}

// Keeps `count` leading digits (count may be <= 0; one more when all were nines), rounding half away from zero on the
// exact value: where two results are equally near, the standard picks the larger.
Decimal RoundTo(const Decimal& exact, int count) {
    Decimal out;
    out.point = exact.point;
    if (count < 0) return Decimal{"", exact.point};
    out.digits = exact.digits.substr(0, static_cast<size_t>(count));
    bool up = static_cast<size_t>(count) < exact.digits.size() && exact.digits[count] >= '5';
    while (out.digits.size() < static_cast<size_t>(count)) out.digits.push_back('0');
    if (up) {
        int i = count - 1;
        while (i >= 0 && out.digits[i] == '9') out.digits[i--] = '0';
        if (i >= 0) {
            ++out.digits[i];
        } else {
            // All nines: one digit more, the last of them a zero.
            out.digits.insert(out.digits.begin(), '1');
            ++out.point;
        }
    }
    return out;
}

std::string ExponentText(int exponent) {
    return std::string(exponent < 0 ? "e-" : "e+") + std::to_string(exponent < 0 ? -exponent : exponent);
}

// ToInteger of a digit-count argument.
double DigitCount(double d) { return std::isnan(d) ? 0 : std::trunc(d); }

char DigitChar(int d) { return static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10); }

// The digits of a non-negative integral double in a radix, exactly.
std::string IntegerDigits(double value, int radix) {
    std::string out;
    if (value < 9007199254740992.0) {
        uint64_t u = static_cast<uint64_t>(value);
        do {
            out.insert(out.begin(), DigitChar(static_cast<int>(u % radix)));
            u /= radix;
        } while (u);
        return out;
    }
    // mantissa * 2^exponent held as base 2^32 limbs, least significant first.
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);
    uint64_t m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    exponent -= 53;
    std::vector<uint32_t> limbs{static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    for (; exponent > 0; --exponent) {
        uint32_t carry = 0;
        for (uint32_t& limb : limbs) {
            uint32_t next = limb >> 31;
            limb = (limb << 1) | carry;
            carry = next;
        }
        if (carry) limbs.push_back(carry);
    }
    while (!limbs.empty()) {
        uint64_t rest = 0;
        for (size_t i = limbs.size(); i-- > 0;) {
            uint64_t cur = (rest << 32) | limbs[i];
            limbs[i] = static_cast<uint32_t>(cur / radix);
            rest = cur % radix;
        }
        out.insert(out.begin(), DigitChar(static_cast<int>(rest)));
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }
    return out;
}

}  // namespace

std::u16string NumberToString(double value) {
    if (std::isnan(value)) return u"NaN";
    if (value == 0) return u"0";
    if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
    std::string out;
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    Decimal d = ShortestDigits(value);
    int k = static_cast<int>(d.digits.size());
    int n = d.point;
    if (k <= n && n <= 21) {
        out += d.digits + std::string(n - k, '0');
    } else if (0 < n && n <= 21) {
        out += d.digits.substr(0, n) + "." + d.digits.substr(n);
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(-n, '0') + d.digits;
    } else {
        // Past 10^21 the reference player writes at most 15 digits, cut, not rounded.
        if (n > 21 && k > 15) {
            d.digits.resize(15);
            while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
            k = static_cast<int>(d.digits.size());
        }
        out += d.digits.substr(0, 1);
        if (k > 1) out += "." + d.digits.substr(1);
        out += ExponentText(n - 1);
    }
    return Widen(out);
}

std::u16string IntToString(int32_t value) { return Widen(std::to_string(value)); }

std::u16string UintToString(uint32_t value) { return Widen(std::to_string(value)); }

std::u16string NumberToRadixString(double value, int radix) {
    if (radix == 10 || radix < 2 || radix > 36 || !std::isfinite(value) || value == 0) return NumberToString(value);
    std::string out;
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    double integer = std::floor(value);
    double fraction = value - integer;
    std::string whole = IntegerDigits(integer, radix);
    if (fraction > 0) {
        // Half the gap to the next double: digits past that no longer change the number.
        double delta = std::max(0.5 * (std::nextafter(value, std::numeric_limits<double>::infinity()) - value),
                                std::numeric_limits<double>::denorm_min());
        std::string digits;
        while (fraction >= delta && digits.size() < 1100) {
            fraction *= radix;
            delta *= radix;
            int digit = static_cast<int>(fraction);
            fraction -= digit;
            digits.push_back(DigitChar(digit));
            if (fraction > 0.5 || (fraction == 0.5 && (digit & 1))) {
                if (fraction + delta > 1) {
                    // The rest rounds this digit up; carry into the digits before it.
                    for (;;) {
                        if (digits.empty()) {
                            whole = IntegerDigits(integer + 1, radix);
                            break;
                        }
                        int last = digits.back() <= '9' ? digits.back() - '0' : digits.back() - 'a' + 10;
                        digits.pop_back();
                        if (last + 1 < radix) {
                            digits.push_back(DigitChar(last + 1));
                            break;
                        }
                    }
                    break;
                }
            }
        }
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        out += whole;
        if (!digits.empty()) out += "." + digits;
    } else {
        out += whole;
    }
    return Widen(out);
}

std::optional<std::u16string> NumberToFixed(double value, double fractionDigits) {
    double f = DigitCount(fractionDigits);
    if (!kFixedDigits.Contains(f)) return std::nullopt;
    if (std::isnan(value)) return u"NaN";
    if (std::fabs(value) >= 1e21 || std::isinf(value)) return NumberToString(value);
    int digits = static_cast<int>(f);
    std::string out;
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    std::string all;  // the rounded number times 10^digits, as digits
    if (value == 0) {
        all = "0";
    } else if (value >= 9007199254740992.0) {
        // Whole numbers past 2^53 are written with their shortest digits, zeros after:
        // 1e18 + 128 gives 1000000000000000100.
        Decimal d = ShortestDigits(value);
        size_t zeros = static_cast<size_t>(std::max<int>(d.point - static_cast<int>(d.digits.size()), 0)) + digits;
        all = d.digits + std::string(zeros, '0');
    } else {
        Decimal exact = ExactDigits(value);
        Decimal r = RoundTo(exact, exact.point + digits);
        if (r.digits.empty()) r.digits = "0";
        // r.digits hold the number's digits down to 10^-digits.
        all = r.digits;
    }
    if (all.size() <= static_cast<size_t>(digits)) all.insert(all.begin(), digits + 1 - all.size(), '0');
    out += all.substr(0, all.size() - digits);
    if (digits > 0) out += "." + all.substr(all.size() - digits);
    // Strip leading zeros of the integer part the rounding may have left ("00.5").
    size_t start = out[0] == '-' ? 1 : 0;
    while (out.size() > start + 1 && out[start] == '0' && out[start + 1] != '.') out.erase(start, 1);
    return Widen(out);
}

std::optional<std::u16string> NumberToExponential(double value, std::optional<double> fractionDigits) {
    double f = fractionDigits ? DigitCount(*fractionDigits) : 0;
    if (fractionDigits && !kExponentialDigits.Contains(f)) return std::nullopt;
    if (!std::isfinite(value)) return NumberToString(value);
    std::string out;
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    if (value == 0) {
        if (!fractionDigits) return u"0e+0";
        // The reference player writes zero this way.
        if (f == 0) return u"1e-15";
        return Widen("0." + std::string(static_cast<size_t>(f), '0') + "e-16");
    }
    Decimal d = ShortestDigits(value);
    if (fractionDigits) {
        d = RoundTo(ExactDigits(value), static_cast<int>(f) + 1);
        d.digits.resize(static_cast<size_t>(f) + 1);
    }
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    out += ExponentText(d.point - 1);
    return Widen(out);
}

std::optional<std::u16string> NumberToPrecision(double value, std::optional<double> precision) {
    if (!precision) return NumberToString(value);
    double p = DigitCount(*precision);
    if (!kPrecisionDigits.Contains(p)) return std::nullopt;
    if (!std::isfinite(value)) return NumberToString(value);
    int count = static_cast<int>(p);
    // The reference player writes zero with one more digit than asked, all after the point.
    if (value == 0) return Widen("0." + std::string(count, '0'));
    std::string out;
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    Decimal d = RoundTo(ExactDigits(value), count);
    d.digits.resize(count);
    int e = d.point - 1;
    if (e < -6 || e >= count) {
        out += d.digits.substr(0, 1);
        if (count > 1) out += "." + d.digits.substr(1);
        out += ExponentText(e);
    } else if (e == count - 1) {
        out += d.digits;
    } else if (e >= 0) {
        out += d.digits.substr(0, e + 1) + "." + d.digits.substr(e + 1);
    } else {
        out += "0." + std::string(-(e + 1), '0') + d.digits;
    }
    return Widen(out);
}

}  // namespace flash::avm2::support
