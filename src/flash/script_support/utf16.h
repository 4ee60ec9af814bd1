#pragma once
// UTF-16, the text both script machines hold, to and from UTF-8, and the code point
// writers the text layout shares.
#include <string>
#include <string_view>

namespace flash::script_support {

// One code point as one to four bytes.
void AppendUtf8(std::string& out, char32_t c);

// One code point as one unit or a surrogate pair; past U+10FFFF, U+FFFD.
void AppendUtf16(std::u16string& out, char32_t c);

// A byte that starts no valid sequence stands for itself (Latin-1), as text in an older
// movie's local code page does. A surrogate written as three bytes is kept as its unit:
// compilers store lone surrogates in string constants that way.
std::u16string Utf8ToUtf16(std::string_view text);

enum class LoneSurrogate { Replace, Keep };
// Pairs become one four-byte sequence; a lone surrogate becomes U+FFFD, or with Keep its
// own three bytes, so that text read back from it is unchanged.
std::string Utf16ToUtf8(std::u16string_view text, LoneSurrogate lone = LoneSurrogate::Replace);

}  // namespace flash::script_support
