/*
 * Measures and renders a single line of UTF-8 text with FreeType into a 24-bit bitmap. TextLayout
 * opens a face for the font's family and style, derives pixel metrics from the font height, and
 * maps each code point to a glyph index in that face or, when missing, in a fallback face.
 * MeasureText sums the glyph advances; RenderTextBitmap sizes a canvas from that measurement,
 * builds a second layout with bold forced on or off, blends each glyph's coverage at the pen
 * position, and adds underline and strike-out lines. The character size is set before every glyph
 * load because the glyphs of one layout can come from different faces.
 */
#include "imaging/text_bitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "platform/font_resolver.h"
#include "platform/exceptions.h"

namespace imaging {

namespace {

using platform::TFont;

constexpr int kDefaultEmPixels = 12;

// Decodes 1- to 4-byte sequences; a bad lead byte, a sequence cut off by the end or a bad
// continuation byte yields U+FFFD and advances one byte. For example C3 A9 gives U+00E9, while a
// trailing E2 82 gives two U+FFFD.
std::vector<uint32_t> DecodeUtf8(const std::string& text)
{
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

// em is the pixel size passed to FreeType; ascent and descent are rounded pixels.
struct Metrics {
    double em = kDefaultEmPixels;
    int ascent = 0;
    int descent = 0;
};

// Windows sizes a font by its cell (ascent + descent from the OS/2 table) for a positive
// height and by its em for a negative one.
Metrics MetricsOf(FT_Face face, int height)
{
    // Example: height 16, 2048 units, win ascent 1854 and descent 434 give em = 16 x 2048 / 2288 =
    // 14.32, ascent round(12.96) = 13 and descent 3. A height of 0 keeps the default em of 12.
    int units = face->units_per_EM ? face->units_per_EM : 2048;
    double up = face->ascender, down = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF &&
                                                                                 os2->usWinAscent + os2->usWinDescent > 0) {
        up = os2->usWinAscent;
        down = os2->usWinDescent;
    }
    // Neither the OS/2 table nor the face gave a usable cell, so an 80/20 split of the em is
    // assumed.
    if (up + down <= 0) {
        up = units * 0.8;
        down = units * 0.2;
    }
    Metrics m;
    if (height < 0)
        m.em = -height;
    else if (height > 0)
        m.em = height * units / (up + down);
    m.ascent = static_cast<int>(std::lround(up * m.em / units));
    m.descent = static_cast<int>(std::lround(down * m.em / units));
    return m;
}

struct Glyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
};

class TextLayout {
public:
    TextLayout(const TFont& font, uint8_t style, const std::string& text)
    {
        request_.Family = font.Name;
        request_.Bold = (style & platform::fsBold) != 0;
        request_.Italic = (style & platform::fsItalic) != 0;
        request_.Chinese = font.Charset == 134;
        primary_ = platform::OpenFontFace(request_);
        if (!primary_)
            throw platform::EInvalidGraphic("No font found for \"" + font.Name + "\"");
        metrics_ = MetricsOf(primary_, font.Height());
        for (uint32_t cp : DecodeUtf8(text)) {
            Glyph g{primary_, FT_Get_Char_Index(primary_, cp)};
            // Index 0 means the face has no glyph for the code point; when no fallback face is
            // found the glyph keeps the primary face and index 0.
            if (g.index == 0) {
                if (FT_Face other = platform::FallbackFontFace(request_, cp)) {
                    g.face = other;
                    g.index = FT_Get_Char_Index(other, cp);
                }
            }
            glyphs_.push_back(g);
        }
    }

    const Metrics& metrics() const { return metrics_; }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }

    // Loads a glyph at the layout's size, with bold or italic made up when the face lacks them.
    FT_GlyphSlot Load(const Glyph& g, bool render) const
    {
        FT_Set_Char_Size(g.face, 0, static_cast<FT_F26Dot6>(std::lround(metrics_.em * 64)), 72, 72);
        if (FT_Load_Glyph(g.face, g.index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return nullptr;
        FT_GlyphSlot slot = g.face->glyph;
        if (request_.Italic && !(g.face->style_flags & FT_STYLE_FLAG_ITALIC))
            FT_GlyphSlot_Oblique(slot);
        if (request_.Bold && !(g.face->style_flags & FT_STYLE_FLAG_BOLD))
            FT_GlyphSlot_Embolden(slot);
        if (render && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
        return slot;
    }

    // Rounds the 26.6 advance to whole pixels: 480 (7.5 px) becomes 8. A glyph that fails to load
    // advances nothing.
    int Advance(const Glyph& g) const
    {
        FT_GlyphSlot slot = Load(g, false);
        return slot ? static_cast<int>((slot->advance.x + 32) >> 6) : 0;
    }

    // Each glyph is loaded again to get its advance; no kerning is added.
    int Width() const
    {
        int w = 0;
        for (const Glyph& g : glyphs_)
            w += Advance(g);
        return w;
    }

    FT_Face primary() const { return primary_; }

private:
    platform::TFontRequest request_;
    FT_Face primary_ = nullptr;
    Metrics metrics_;
    std::vector<Glyph> glyphs_;
};

// Blends the colour into a BGR pixel by coverage / 255 with rounding; pixels off the canvas are
// dropped, which clips glyphs that overhang. Example: white under black at coverage 128 becomes
// (255 x 127 + 127) / 255 = 127.
void Cover(platform::TBitmap& target, int x, int y, int coverage, platform::TColor color)
{
    if (coverage <= 0 || x < 0 || y < 0 || x >= target.Width() || y >= target.Height())
        return;
    uint8_t* p = target.ScanLine(y) + x * 3;
    const uint8_t c[3] = {platform::GetBValue(color), platform::GetGValue(color), platform::GetRValue(color)};
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>((p[k] * (255 - coverage) + c[k] * coverage + 127) / 255);
}

// Draws at least one row, from column 0 to the pen's end.
void Line(platform::TBitmap& target, int width, int top, int thickness, platform::TColor color)
{
    for (int y = top; y < top + std::max(thickness, 1); ++y)
        for (int x = 0; x < width; ++x)
            Cover(target, x, y, 255, color);
}

}  // namespace

// The height is ascent plus descent; this layout uses the font's own style, so bold as given by
// the font.
TTextExtent MeasureText(const TFont& font, const std::string& text)
{
    TextLayout layout(font, font.Style, text);
    return {layout.Width(), layout.metrics().ascent + layout.metrics().descent};
}

void RenderTextBitmap(platform::TBitmap& target, const TFont& font, const std::string& text, bool keepColor,
                      bool bold)
{
    // Emptied first, so the target stays empty if the measuring or layout throws.
    target = platform::TBitmap();
    // Colours with the top byte set are system colours elsewhere; text falls back to black.
    platform::TColor color = keepColor ? font.Color : platform::TColor(0x808080);
    if (color > 0xFFFFFF)
        color = platform::clBlack;
    const TTextExtent extent = MeasureText(font, text);
    // Two spare pixels each way for the rounding of glyph edges; the format must stay 24-bit
    // because Cover writes three bytes per pixel.
    platform::TBitmap canvas(extent.Width + 2, extent.Height + 2, platform::TPixelFormat::pf24bit);

    const uint8_t style = static_cast<uint8_t>(bold ? (font.Style | platform::fsBold) : (font.Style & ~platform::fsBold));
    TextLayout layout(font, style, text);
    const int baseline = layout.metrics().ascent;
    // Glyph bitmaps are placed at pen + bitmap_left and at baseline - bitmap_top, since FreeType's
    // bitmap_top counts upward from the baseline.
    int pen = 0;
    for (const Glyph& g : layout.glyphs()) {
        FT_GlyphSlot slot = layout.Load(g, true);
        if (!slot)
            continue;
        const FT_Bitmap& bm = slot->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col)
                Cover(canvas, pen + slot->bitmap_left + static_cast<int>(col), baseline - slot->bitmap_top + static_cast<int>(row),
                      src[col], color);
        }
        pen += static_cast<int>((slot->advance.x + 32) >> 6);
    }
    const FT_Face face = layout.primary();
    // Converts font units to pixels for the underline and strike-out values.
    const double scale = layout.metrics().em / (face->units_per_EM ? face->units_per_EM : 2048);
    // FreeType gives the underline position negative below the baseline, so subtracting it moves
    // the line down.
    if (style & platform::fsUnderline)
        Line(canvas, pen, baseline - static_cast<int>(std::lround(face->underline_position * scale)),
             static_cast<int>(std::lround(face->underline_thickness * scale)), color);
    if (style & platform::fsStrikeOut) {
        // Default of 0.3 of the ascent above the baseline, replaced by the OS/2 strike-out values
        // when that table is present.
        int position = baseline - static_cast<int>(std::lround(layout.metrics().ascent * 0.3));
        int thickness = static_cast<int>(std::lround(face->underline_thickness * scale));
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
            position = baseline - static_cast<int>(std::lround(os2->yStrikeoutPosition * scale));
            thickness = static_cast<int>(std::lround(os2->yStrikeoutSize * scale));
        }
        Line(canvas, pen, position, thickness, color);
    }
    target = std::move(canvas);
}

}  // namespace imaging
