#pragma once
// Number text as ActionScript 3 writes it: ToString with the shortest digits that read
// back to the same number, toString(radix), toFixed, toExponential and toPrecision.
#include <cstdint>
#include <optional>
#include <string>

namespace flash::avm2::support {

std::u16string NumberToString(double value);
std::u16string IntToString(int32_t value);
std::u16string UintToString(uint32_t value);

// radix 2..36; 10 gives NumberToString. Fractions are written with as many digits as
// it takes to tell the number from its neighbours.
std::u16string NumberToRadixString(double value, int radix);

// The digit counts each formatter takes; outside them the caller raises RangeError #1002.
struct DigitsRange {
    int min;
    int max;
    bool Contains(double digits) const { return digits >= min && digits <= max; }
};
inline constexpr DigitsRange kFixedDigits{0, 20};
inline constexpr DigitsRange kExponentialDigits{0, 20};
inline constexpr DigitsRange kPrecisionDigits{1, 21};

// The digit argument is taken as ToInteger would take it (NaN is 0, fractions dropped).
// nullopt: the count lies outside its range.
std::optional<std::u16string> NumberToFixed(double value, double fractionDigits);
// fractionDigits nullopt: as many digits as the number needs.
std::optional<std::u16string> NumberToExponential(double value, std::optional<double> fractionDigits);
// precision nullopt: plain NumberToString.
std::optional<std::u16string> NumberToPrecision(double value, std::optional<double> precision);

}  // namespace flash::avm2::support
