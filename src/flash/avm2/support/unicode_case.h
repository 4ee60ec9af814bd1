#pragma once
// Simple (one code unit to one code unit) case mappings of the Unicode Character
// Database for UTF-16 code units: case folding for matching without regard to case, and
// upper and lower case.
#include <cstddef>

namespace flash::avm2::support {

char16_t FoldCase(char16_t c);
char16_t ToUpperCase(char16_t c);
char16_t ToLowerCase(char16_t c);

// The other code units that fold to the same unit as c (at most a few), written to out;
// returns how many.
size_t CaseEquivalents(char16_t c, char16_t (&out)[4]);

}  // namespace flash::avm2::support
