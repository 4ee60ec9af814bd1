#pragma once
// UTF-8 text and code points. Older movies store text in a local code page, so a byte
// that starts no valid sequence stands for itself (Latin-1) instead of failing.
#include <string>
#include <string_view>

#include "flash/script_support/utf16.h"

namespace flash {

std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(std::u32string_view text);
using script_support::AppendUtf8;

}  // namespace flash
