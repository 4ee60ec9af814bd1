/*
 * Reduces images to one bit per pixel for the page writers. BilevelMappingOf reads a 1-bit image's
 * two table colours to decide which index shows white. BilevelRow uses that mapping to copy a row
 * with its bits flipped so that 1 means white, or black with blackIsOne. MakeBilevel copies any
 * image to 24-bit and looks for at most two colours; otherwise it thresholds or dithers by
 * brightness into a new 1-bit bitmap whose index 1 is white.
 */
#include "pagewriters/bilevel_pages.h"

#include <algorithm>
#include <vector>

#include "platform/bitmap.h"

namespace pagewriters {

namespace {

// Brightness 0 to 255 by the ITU-R BT.601 weights.
int Luma(int r, int g, int b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }
int Luma(const platform::TRGBQuad& q) { return Luma(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// Which of two colours shows white: the lighter; equal ones by brightness alone.
void WhiteOf(int luma0, int luma1, bool& white0, bool& white1)
{
    // A tie has no lighter colour, so both go white at 128 or above; a single-colour image thus
    // becomes one solid shade.
    if (luma0 == luma1) {
        white0 = white1 = luma0 >= 128;
    } else {
        white0 = luma0 > luma1;
        white1 = !white0;
    }
}

// The classic recursive 8 x 8 Bayer matrix.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

}  // namespace

TBilevelMapping BilevelMappingOf(const platform::TBitmap& image)
{
    const auto& table = image.ColorTable();
    const platform::TRGBQuad black{}, white{255, 255, 255, 0};
    // A missing table entry counts as black for index 0 and white for index 1.
    const platform::TRGBQuad& c0 = table.size() > 0 ? table[0] : black;
    const platform::TRGBQuad& c1 = table.size() > 1 ? table[1] : white;
    TBilevelMapping m;
    WhiteOf(Luma(c0), Luma(c1), m.ZeroIsWhite, m.OneIsWhite);
    return m;
}

void BilevelRow(const platform::TBitmap& image, int y, TBilevelMapping mapping, bool blackIsOne, uint8_t* out)
{
    const size_t bytes = (static_cast<size_t>(image.Width()) + 7) / 8;
    const uint8_t* in = image.ScanLine(y);
    uint8_t flip = blackIsOne ? 0xFF : 0x00;
    // When both indices look alike, every byte is that solid colour whatever the pixel bits hold.
    if (mapping.ZeroIsWhite == mapping.OneIsWhite) {
        const uint8_t solid = static_cast<uint8_t>((mapping.OneIsWhite ? 0xFF : 0x00) ^ flip);
        for (size_t i = 0; i < bytes; ++i)
            out[i] = solid;
    } else {
        // Index 0 showing white means a pixel bit of 1 is black, so the flip inverts once more.
        // With blackIsOne as well, the two cancel and the bits pass unchanged.
        if (mapping.ZeroIsWhite)
            flip ^= 0xFF;
        for (size_t i = 0; i < bytes; ++i)
            out[i] = in[i] ^ flip;
    }
    // Clears the bits past the width. For example, width 10 gives 2 bytes and a tail of 2, and the
    // mask 0xFF << 6 = 0xC0 keeps the first two bits of the last byte.
    if (const int tail = image.Width() % 8; tail != 0 && bytes > 0)
        out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - tail));
}

platform::TBitmap MakeBilevel(const platform::TBitmap& image, uint8_t conversion)
{
    platform::TBitmap colour = image;
    colour.SetPixelFormat(platform::TPixelFormat::pf24bit);
    const int width = colour.Width(), height = colour.Height();

    // Up to three distinct colours tell a two-colour image from the rest.
    std::vector<uint32_t> distinct;
    // Scanning stops once a third colour is found, so a many-coloured image costs only a few
    // pixels. Only the first two need comparing, because a third push ends both loops.
    for (int y = 0; y < height && distinct.size() <= 2; ++y) {
        const uint8_t* p = colour.ScanLine(y);
        for (int x = 0; x < width && distinct.size() <= 2; ++x, p += 3) {
            // The bytes run blue, green, red, so c reads as 0xRRGGBB, the layout lumaOf unpacks.
            const uint32_t c = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
            if (distinct.empty() || (distinct[0] != c && (distinct.size() < 2 || distinct[1] != c)))
                distinct.push_back(c);
        }
    }
    const auto lumaOf = [](uint32_t c) { return Luma(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c & 0xFF)); };
    bool white0 = false, white1 = false;
    const bool twoColours = distinct.size() <= 2;
    if (twoColours && !distinct.empty())
        WhiteOf(lumaOf(distinct[0]), distinct.size() == 2 ? lumaOf(distinct[1]) : lumaOf(distinct[0]), white0, white1);

    platform::TBitmap out(width, height, platform::TPixelFormat::pf1bit);
    out.SetColorTable({platform::TRGBQuad{0, 0, 0, 0}, platform::TRGBQuad{255, 255, 255, 0}});
    out.HorzResolution = image.HorzResolution;
    out.VertResolution = image.VertResolution;
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = colour.ScanLine(y);
        uint8_t* row = out.ScanLine(y);
        // Zeroing the whole row, padding included, leaves every pixel black unless it is set
        // below.
        std::fill(row, row + out.RowBytes(), uint8_t{0});
        for (int x = 0; x < width; ++x, p += 3) {
            bool white;
            if (twoColours) {
                const uint32_t c = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
                // Any pixel other than the first colour must be the second, since at most two were
                // found.
                white = c == distinct[0] ? white0 : white1;
            } else if (conversion == bcOrderedDither) {
                // Entry t of the matrix sets the threshold (2t + 1) * 255 / 2 against luma * 64.
                // For example, t = 0 needs luma * 64 above 127, so luma 2 or more is white.
                white = Luma(p[2], p[1], p[0]) * 64 > (kBayer[y & 7][x & 7] * 2 + 1) * 255 / 2;
            } else {
                white = Luma(p[2], p[1], p[0]) >= 128;
            }
            if (white)
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    }
    return out;
}

}  // namespace pagewriters
