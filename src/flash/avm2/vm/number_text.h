#pragma once
// Numbers to text and back as the language converts them.
#include <cstdint>
#include <string>
#include <string_view>

namespace flash::avm2 {

// ToString(Number): shortest round-trip digits, plain up to 21 integer digits, exponent
// form beyond ("1e+21", "1.5e-7"), "NaN", "Infinity", "-Infinity"; -0 is "0".
std::u16string NumberToText(double d);
std::u16string IntToText(int64_t i);
// ToNumber(String): surrounding white space allowed, decimal with optional exponent,
// "0x" hexadecimal, "Infinity" with a sign; "" and white space alone are 0; else NaN.
double TextToNumber(std::u16string_view s);
// The white space the conversions skip.
bool IsSpace(char16_t c);

}  // namespace flash::avm2
