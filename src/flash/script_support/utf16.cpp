/*
 * Converts text between UTF-8 and UTF-16. AppendUtf8 and AppendUtf16 write one code point each,
 * and the two whole-string converters build on them. Bytes that fail to decode are kept as Latin-1
 * units rather than rejected, and lone surrogates are replaced or kept as the caller chooses.
 */
#include "flash/script_support/utf16.h"

namespace flash::script_support {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18 & 0x07)));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c > 0x10FFFF) {
        out.push_back(u'\uFFFD');
    } else if (c >= 0x10000) {
        // For example U+1F600 becomes 0xF600 here, then D800 + 0x3D = D83D and DC00 + 0x200 =
        // DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // The input byte count is an upper bound on the units produced, since a sequence never yields
    // more units than its bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // Leads C0 and C1 could only start overlong two-byte forms, and F5 and above only values
        // past U+10FFFF, so none of them starts a sequence.
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        // For example C3 A9 starts from 0x03, and the continuation 0x29 gives 0x03 << 6 | 0x29 =
        // 0xE9.
        char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : b & 0x1F;
        // A sequence cut short by the end of the text is invalid, so its lead byte falls back to
        // Latin-1.
        bool valid = extra > 0 && i + extra < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80) valid = false;
            else c = c << 6 | (cb & 0x3F);
        }
        // Overlong forms and values past U+10FFFF are not valid sequences.
        if (valid && ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))) valid = false;
        if (valid) {
            AppendUtf16(out, c);
            i += extra + 1;
        } else {
            out.push_back(b);
            ++i;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text, LoneSurrogate lone) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are
        // consumed.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000 && lone == LoneSurrogate::Replace) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace flash::script_support
