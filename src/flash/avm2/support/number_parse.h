#pragma once
// Numbers read from text as ActionScript 3 reads them: ToNumber of a string (decimal,
// signed "0x" hexadecimal, "Infinity", surrounding white space), parseInt and parseFloat.
#include <cstdint>
#include <string_view>

namespace flash::avm2::support {

// The white space ToNumber, parseInt and parseFloat skip: the ASCII spaces, line
// terminators, no-break space and the other Unicode space separators.
bool IsStrWhiteSpace(char16_t c);

// "" and all-white-space text are 0; anything that is not a whole number is NaN.
double StringToNumber(std::u16string_view text);

// radix as ToInt32 gives it; 0 means none given (10, or 16 after "0x").
double ParseInt(std::u16string_view text, int32_t radix);
double ParseFloat(std::u16string_view text);

}  // namespace flash::avm2::support
