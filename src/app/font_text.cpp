/*
 * Converts text between UTF-8 and GB18030 with iconv, and stores a font as a fixed-width hex
 * header followed by its GB18030 name. HexStrToFont parses and checks every field, including the
 * name's conversion, before assigning any, so an error leaves the font untouched. ScrambleText
 * xors a length-prefixed text with a random 16-digit key and writes key and result as hex.
 * UnscrambleText reads the key back from the first 16 bytes to undo it.
 */
#include "app/font_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>

#include "platform/delphi_math.h"
#include "platform/exceptions.h"

namespace app {

namespace {

std::string Convert(const std::string& in, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw platform::EConvertError(std::string("没有字符集转换: ") + from + " -> " + to);
    // The whole output must fit in this buffer in one iconv call. If it does not, iconv stops with
    // input left over and Convert raises.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || srcLeft != 0)
        throw platform::EConvertError("'" + in + "' is not a valid text in " + from);
    // Trims the unused tail of the buffer.
    out.resize(out.size() - dstLeft);
    return out;
}

// Accepts 1 to 8 hex digits of either case, with no sign or prefix, so any accepted field fits in
// 32 bits. For example, "1F" gives 31.
std::optional<uint32_t> HexField(std::string_view digits)
{
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    uint32_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

uint32_t NeedHex(std::string_view digits)
{
    const auto v = HexField(digits);
    if (!v)
        throw platform::EConvertError("'$" + std::string(digits) + "' is not a valid integer value");
    return *v;
}

}  // namespace

std::string Utf8ToGb18030(const std::string& utf8) { return Convert(utf8, "GB18030", "UTF-8"); }
std::string Gb18030ToUtf8(const std::string& gb) { return Convert(gb, "UTF-8", "GB18030"); }

std::string FontToHexStr(const platform::TFont& font)
{
    const std::string name = Utf8ToGb18030(font.Name);
    char buf[96];
    // Precision pads each field with zeros to its width. The widths add up to the 32-character
    // header HexStrToFont expects. A negative height is written as its 32-bit pattern, so -13
    // becomes FFFFFFF3.
    std::snprintf(buf, sizeof buf, "%.8X%.8X%.4X%.4X%.1X%.2X%.1X%.4X", static_cast<uint32_t>(font.Color),
                  static_cast<uint32_t>(font.Height()), static_cast<uint32_t>(font.Size()),
                  static_cast<uint32_t>(font.PixelsPerInch), static_cast<uint32_t>(font.Pitch),
                  static_cast<uint32_t>(font.Charset), static_cast<uint32_t>(font.Style),
                  static_cast<uint32_t>(name.size()));
    return buf + name;
}

void HexStrToFont(const std::string& text, platform::TFont& font)
{
    // The header alone is 32 characters, so a text holding only a header is ignored too.
    if (text.size() <= 32)
        return;
    const std::string_view t(text);
    const uint32_t color = NeedHex(t.substr(0, 8));
    // The cast restores a negative height from its pattern: FFFFFFF3 gives -13.
    const int32_t height = static_cast<int32_t>(NeedHex(t.substr(8, 8)));
    const uint32_t size = NeedHex(t.substr(16, 4));
    const uint32_t ppi = NeedHex(t.substr(20, 4));
    const uint32_t pitch = NeedHex(t.substr(24, 1));
    const uint32_t charset = NeedHex(t.substr(25, 2));
    const uint32_t style = NeedHex(t.substr(27, 1));
    const uint32_t nameLength = NeedHex(t.substr(28, 4));
    if (pitch > 2)
        throw platform::EConvertError("invalid font pitch " + std::to_string(pitch));
    // Size is above 32 here, so the subtraction cannot wrap.
    if (t.size() - 32 < nameLength)
        throw platform::EConvertError("font name shorter than its length");
    const std::string name = Gb18030ToUtf8(std::string(t.substr(32, nameLength)));

    font.Color = color;
    font.SetHeight(height);
    // The size sets the height again, from the pixels per inch the font had so far.
    font.SetSize(static_cast<int>(size));
    font.PixelsPerInch = static_cast<int>(ppi);
    font.Pitch = static_cast<platform::TFontPitch>(pitch);
    font.Charset = static_cast<uint8_t>(charset);
    font.Style = static_cast<uint8_t>(style);
    font.Name = name;
}

namespace {
std::mt19937& ScrambleEngine()
{
    // Its own generator: scrambling must not reseed the one the rest of the program shares.
    static std::mt19937 engine(std::random_device{}());
    return engine;
}
}  // namespace

std::string ScrambleText(const std::string& text)
{
    // Each key digit is 0 to 9, so the xor changes only the low four bits of a byte.
    std::uniform_int_distribution<int> digit(0, 9);
    std::string key(16, '0');
    for (char& c : key)
        c = static_cast<char>('0' + digit(ScrambleEngine()));
    // "ab" becomes "2,ab"; with a first key digit of 3, '2' (0x32) turns into 0x31.
    std::string p = platform::IntToStr(static_cast<int64_t>(text.size())) + "," + text;
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<char>(static_cast<uint8_t>(p[i]) ^ (key[i % 16] - '0'));
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * (key.size() + p.size()));
    // Key first, then payload, two hex characters a byte: "ab" gives 16 + 4 bytes, or 40
    // characters.
    for (const std::string* part : {&key, &p})
        for (unsigned char c : *part) {
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    return out;
}

std::string UnscrambleText(const std::string& text)
{
    std::string bytes;
    // A lone trailing character is ignored.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<char>(NeedHex(std::string_view(text).substr(i, 2))));
    const std::string key = bytes.substr(0, 16);
    std::string data = bytes.size() > 16 ? bytes.substr(16) : std::string();
    for (size_t i = 0; i < data.size(); ++i) {
        const char k = key[i % 16];
        if (k < '0' || k > '9')
            throw platform::EConvertError("'" + std::string(1, k) + "' is not a valid key digit");
        data[i] = static_cast<char>(static_cast<uint8_t>(data[i]) ^ (k - '0'));
    }
    // The length prefix holds only digits, so the first comma is its end even when the text
    // contains commas. The length itself is not checked.
    const size_t comma = data.find(',');
    return comma == std::string::npos ? data : data.substr(comma + 1);
}

}  // namespace app
