#pragma once
// UTF-16 strings of ActionScript 3 to and from UTF-8 text.
#include <string>
#include <string_view>

namespace flash::avm2::support {

// Bytes that start no valid sequence stand for themselves (Latin-1), as in older movies.
std::u16string Utf8ToUtf16(std::string_view text);
// A lone surrogate is written as U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace flash::avm2::support
