/*
 * Number helpers that do not depend on the locale. Round and Trunc turn finite doubles into int64
 * or raise EConvertError. MulDiv scales through a 64-bit product and rounds to nearest. The text
 * routines use to_chars and from_chars, and the three string readers share ParseWhole, which trims
 * first and demands that the whole text parse.
 */
#include "platform/delphi_math.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/exceptions.h"

namespace platform {

int64_t Round(double value)
{
    // The limit sits just under the int64 range (about 9.22e18), so the cast below cannot
    // overflow; NaN and infinities raise as well.
    if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
        throw EConvertError("Invalid floating point operation");
    // nearbyint honours the current rounding mode, which is round-half-even by default.
    return static_cast<int64_t>(std::nearbyint(value));
}

int64_t Trunc(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
        throw EConvertError("Invalid floating point operation");
    return static_cast<int64_t>(std::trunc(value));
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    int64_t quotient = product / c;
    const int64_t remainder = product % c;
    // Division truncates toward zero, so when twice the leftover is at least |c| the quotient
    // moves one step away from zero. Example: 7*1/2 gives 3 remainder 1, and 2 >= 2 makes it 4;
    // -7*1/2 gives -3, which becomes -4.
    const uint64_t twiceRem = 2 * static_cast<uint64_t>(remainder < 0 ? -remainder : remainder);
    const uint64_t absC = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
    if (twiceRem >= absC)
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(quotient);
}

double CheckedDivide(double numerator, double denominator)
{
    if (denominator == 0.0)
        throw EZeroDivide("Floating point division by zero");
    return numerator / denominator;
}

std::string IntToStr(int64_t value)
{
    // 32 bytes hold any int64 with its sign, so to_chars cannot run out of room here.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

namespace {

// Trimmed text with an optional "+", read whole by from_chars; anything left over fails.
template <class T>
std::optional<T> ParseWhole(std::string_view text)
{
    std::string t = Trim(text);
    std::string_view v = t;
    // The '+' is stripped by hand because from_chars accepts a leading '-' but not '+'.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty())
        return std::nullopt;
    T out {};
    auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    // Characters left after the number, as in "12abc", fail the whole parse instead of yielding
    // 12.
    if (res.ec != std::errc() || res.ptr != v.data() + v.size())
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<int64_t> TryStrToInt(std::string_view text) { return ParseWhole<int64_t>(text); }

int64_t StrToIntDef(std::string_view text, int64_t fallback)
{
    return TryStrToInt(text).value_or(fallback);
}

std::string FloatToStr(double value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string FloatToStrFixed(double value, int decimals)
{
    char buf[400];
    // A large value with many decimals may not fit in 400 bytes; the shortest form is then
    // returned instead.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return FloatToStr(value);
    return std::string(buf, res.ptr);
}

std::optional<double> TryStrToFloat(std::string_view text) { return ParseWhole<double>(text); }

std::string Trim(std::string_view text)
{
    // Delphi's Trim drops every control character and blank at both ends.
    size_t b = 0, e = text.size();
    // Every byte up to and including the space counts as blank, so tabs, CR and LF go; bytes above
    // 127 stay.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

std::string UpperCaseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerCaseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && UpperCaseAscii(a) == UpperCaseAscii(b);
}

}  // namespace platform
