#pragma once
// Arithmetic and decimal text with the semantics the original program relied on,
// independent of the process locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Round half to even, like Delphi's Round in the default FPU mode.
int64_t Round(double value);
// Truncate toward zero.
int64_t Trunc(double value);
// (a * b) / c rounded to nearest (halves away from zero) on a 64-bit product;
// -1 when c is 0 or the result does not fit 32 bits, as the Windows routine does.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// Floating division that raises EZeroDivide instead of producing an infinity.
double CheckedDivide(double numerator, double denominator);

std::string IntToStr(int64_t value);
// Digits with an optional sign; leading and trailing blanks are ignored.
std::optional<int64_t> TryStrToInt(std::string_view text);
int64_t StrToIntDef(std::string_view text, int64_t fallback);

// Shortest text that reads back as the same double, always with "." as separator.
std::string FloatToStr(double value);
// Fixed number of decimals, "." as separator.
std::string FloatToStrFixed(double value, int decimals);
std::optional<double> TryStrToFloat(std::string_view text);

std::string Trim(std::string_view text);
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace platform
