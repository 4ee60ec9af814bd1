/*
 * Converts between UTF-8 bytes and code points; decoding never fails, because a byte that begins
 * no complete sequence is kept as a code point of its own value.
 */
#include "flash/text/utf8.h"

#include <cstdint>

namespace flash {

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        // The lead byte sets how many continuation bytes follow: F0 to F7 three, E0 to EF two, C2
        // to DF one; ASCII, lone continuation bytes, C0 and C1 get none.
        int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        if (b >= 0xF8) extra = 0;
        char32_t cp = extra == 3 ? b & 7 : extra == 2 ? b & 15 : extra == 1 ? b & 31 : b;
        bool valid = extra > 0;
        for (int k = 1; valid && k <= extra; ++k) {
            // A sequence cut short by the text's end or by a byte outside 80 to BF is dropped; for
            // E2 41, E2 comes out as U+00E2 and decoding resumes at 41.
            if (i + k >= text.size() || (static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) valid = false;
            else cp = cp << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        }
        if (extra > 0 && valid) {
            out.push_back(cp);
            i += extra + 1;
        } else {
            out.push_back(b);
            ++i;
        }
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

}  // namespace flash
