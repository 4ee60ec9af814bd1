#pragma once
// The one-line text form of a font kept in the watermark-font file, and the scrambled
// form of password texts kept in the settings file.
#include <string>

#include "platform/font.h"

namespace app {

// Upper-case hex fields: colour (8), height (8), size (4), pixels per inch (4), pitch (1),
// character set (2), style bits (1), name length in bytes (4), then the name's GB18030 bytes.
std::string FontToHexStr(const platform::TFont& font);
// A text of 32 characters or fewer changes nothing. Every field is read before any is
// assigned: a field that is not hexadecimal, a name shorter than its length or not
// GB18030 raises platform::EConvertError and leaves the font as it was.
void HexStrToFont(const std::string& text, platform::TFont& font);

// Text encodings the stored formats need.
std::string Utf8ToGb18030(const std::string& utf8);
// Raises platform::EConvertError for bytes that are not GB18030.
std::string Gb18030ToUtf8(const std::string& gb);

// Hex of a random 16-digit key followed by the text's length, ",", and the text, each byte
// xored with a key digit. This only keeps a password from being read at a glance; anyone
// with the file can undo it.
std::string ScrambleText(const std::string& text);
// Raises platform::EConvertError for a pair that is not hex or a key character that is not a digit.
std::string UnscrambleText(const std::string& text);

}  // namespace app
