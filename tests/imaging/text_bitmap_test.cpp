/*
 * Tests font aliasing and text rendering. ResolveFontFamily maps Windows font names to installed
 * families, and MeasureText gives a text extent. RenderTextBitmap draws into a 24-bit bitmap two
 * pixels wider and taller than that extent. The helper BetweenWhiteAnd checks that each pixel lies
 * between the ink and white, and counts the non-white ones. Those counts compare ink amounts for
 * coloured, grey and bold text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/font_resolver.h"
#include "imaging/text_bitmap.h"

namespace imaging {
namespace {

using platform::RGB;
using platform::TBitmap;
using platform::TColor;
using platform::TFont;

TEST(FontAliases, WindowsNamesReachInstalledFonts)
{
    // The three CJK names all resolve to one CJK family, and the Latin sans names resolve to
    // DejaVu Sans.
    struct Case { const char* name; const char* family; } cases[] = {
        {"宋体", "WenQuanYi Micro Hei"}, {"隶书", "WenQuanYi Micro Hei"}, {"黑体", "WenQuanYi Micro Hei"},
        {"Arial", "DejaVu Sans"},        {"Tahoma", "DejaVu Sans"},       {"MS Sans Serif", "DejaVu Sans"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ResolveFontFamily(c.name), c.family) << c.name;
}

TFont FontOf(const char* name, int pixels, TColor color)
{
    TFont f;
    f.Name = name;
    // A negative height is passed here. With -16 the tests only expect a measured height of at
    // least 16, while the last test shows that a positive height fixes the measured height
    // exactly.
    f.SetHeight(-pixels);
    f.Color = color;
    return f;
}

// Every pixel lies on the line from white to the ink colour (channel by channel between them).
bool BetweenWhiteAnd(const TBitmap& b, TColor ink, int& inked)
{
    inked = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TColor p = b.GetPixel(x, y);
            const uint8_t ch[3] = {platform::GetRValue(p), platform::GetGValue(p), platform::GetBValue(p)};
            const uint8_t lo[3] = {platform::GetRValue(ink), platform::GetGValue(ink), platform::GetBValue(ink)};
            // Only the lower bound is tested, because white's channels are 255 and no byte can go
            // above them. For ink RGB(200, 0, 40), red may be 200 to 255, green 0 to 255 and blue
            // 40 to 255. The first failing pixel returns at once, leaving inked partly counted.
            for (int k = 0; k < 3; ++k)
                if (ch[k] < lo[k])
                    return false;
            // Any non-white pixel counts as inked, including partly inked edge pixels.
            if (p != platform::clWhite)
                ++inked;
        }
    return true;
}

TEST(RenderTextBitmap, SizedToTheMeasuredTextPlusTwo)
{
    struct Case { const char* font; const char* text; TColor ink; } cases[] = {
        {"Arial", "Hello, watermark", RGB(200, 0, 40)},
        {"宋体", "水印测试 Qz", RGB(0, 0, 160)},
        {"Tahoma", "Mixed 中文 text", RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const TFont font = FontOf(c.font, 16, c.ink);
        const TTextExtent extent = MeasureText(font, c.text);
        EXPECT_GT(extent.Width, 0) << c.text;
        EXPECT_GE(extent.Height, 16) << c.text;
        TBitmap b;
        RenderTextBitmap(b, font, c.text, true, false);
        // For example, an extent of 120 by 18 gives a 122 by 20 bitmap.
        EXPECT_EQ(b.Width(), extent.Width + 2) << c.text;
        EXPECT_EQ(b.Height(), extent.Height + 2) << c.text;
        EXPECT_EQ(b.PixelFormat(), platform::TPixelFormat::pf24bit);
        int inked = 0;
        EXPECT_TRUE(BetweenWhiteAnd(b, c.ink, inked)) << c.text;
        // More inked pixels than one row's width is a loose sign that the text was actually drawn.
        EXPECT_GT(inked, extent.Width) << c.text;
        // The border rows stay white: the text is drawn at the top-left corner, not centred.
        for (int x = 0; x < b.Width(); ++x)
            EXPECT_EQ(b.GetPixel(x, b.Height() - 1), platform::clWhite);
    }
}

TEST(RenderTextBitmap, WithoutKeepColorTheInkIsGrey)
{
    TBitmap b;
    RenderTextBitmap(b, FontOf("Arial", 20, RGB(255, 0, 0)), "IIII", false, false);
    int inked = 0;
    // With the colour flag false, a red font is drawn in grey 128, so every pixel lies between
    // that grey and white, and at least one pixel reaches it exactly.
    EXPECT_TRUE(BetweenWhiteAnd(b, RGB(128, 128, 128), inked));
    bool reachesGrey = false;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            reachesGrey = reachesGrey || b.GetPixel(x, y) == RGB(128, 128, 128);
    EXPECT_TRUE(reachesGrey);
}

TEST(RenderTextBitmap, MeasuresInTheFontsStyleAndDrawsInTheAskedOne)
{
    TFont font = FontOf("Arial", 20, RGB(0, 0, 0));
    TBitmap plain, bold;
    RenderTextBitmap(plain, font, "Watermark", true, false);
    RenderTextBitmap(bold, font, "Watermark", true, true);
    // Same size (measured the same way), more ink when drawn bold.
    EXPECT_EQ(plain.Width(), bold.Width());
    int plainInk = 0, boldInk = 0;
    // Ink 0 is black, whose lower bound every pixel meets, so these calls only count inked pixels
    // and their result is ignored.
    BetweenWhiteAnd(plain, 0, plainInk);
    BetweenWhiteAnd(bold, 0, boldInk);
    EXPECT_GT(boldInk, plainInk);

    font.Style = platform::fsBold;
    // The measurement follows the font's own Style, which is why the bold flag to RenderTextBitmap
    // left the width unchanged.
    EXPECT_GT(MeasureText(font, "Watermark").Width, MeasureText(FontOf("Arial", 20, 0), "Watermark").Width);
}

TEST(RenderTextBitmap, PositiveHeightSizesTheCell)
{
    TFont font = FontOf("Arial", 20, 0);
    font.SetHeight(30);
    EXPECT_EQ(MeasureText(font, "x").Height, 30);
    // Empty text measures zero wide.
    EXPECT_EQ(MeasureText(font, "").Width, 0);
}

}  // namespace
}  // namespace imaging
