/*
 * Keeps an image as one byte vector of padded top-down rows, plus a colour table for the indexed
 * formats, and translates between colour values and each format's pixel bytes. Allocate is the
 * single place that checks limits and sizes storage. SetSize and SetPixelFormat move the current
 * bitmap aside, reallocate, and copy or convert the pixels back from the moved-out copy. Row
 * access goes through ScanLine, which checks the row index, while GetPixel and SetPixel quietly
 * ignore coordinates outside the bitmap. Indexed writes pick the nearest colour-table entry, and
 * FillRect and CopyRect build on the same accessors.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

namespace platform {

namespace {

// 16-bit pixels: x1r5g5b5, each 5-bit channel spread to 8 bits by repeating its top bits.
uint16_t Pack555(uint8_t r, uint8_t g, uint8_t b)
{
    // Keeps the top five bits of each channel, with red at bits 10 to 14; for example white
    // 255,255,255 becomes 31,31,31, the word 0x7FFF.
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}
// Repeating the top bits maps 31 to 255 and 0 to 0, so full and empty channels survive a round
// trip; 16 becomes 132.
uint8_t Spread5(unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
TColor Unpack555(const uint8_t* p)
{
    // Pixel words are little-endian, low byte first, matching Store555.
    const unsigned v = p[0] | p[1] << 8;
    return RGB(Spread5((v >> 10) & 31), Spread5((v >> 5) & 31), Spread5(v & 31));
}
void Store555(uint8_t* p, TColor c)
{
    const uint16_t v = Pack555(GetRValue(c), GetGValue(c), GetBValue(c));
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

int BitsOf(TPixelFormat pf) { return static_cast<int>(pf); }

int64_t DibRowBytes(int64_t width, int bitsPerPixel)
{
    // Example: 10 pixels at 24 bits is 240 bits, rounded up to 256 bits, so 32 bytes; at 1 bit the
    // same width takes 4 bytes.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

std::vector<TRGBQuad> DefaultColorTable(TPixelFormat pf)
{
    static const TColor vga[16] = {
        RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
        RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    std::vector<TRGBQuad> t;
    switch (pf) {
    case TPixelFormat::pf1bit:
        t = {QuadFromColor(clBlack), QuadFromColor(clWhite)};
        break;
    case TPixelFormat::pf4bit:
        for (TColor c : vga)
            t.push_back(QuadFromColor(c));
        break;
    case TPixelFormat::pf8bit:
        // The 16 standard colours, a 6x6x6 colour cube and a grey ramp.
        for (TColor c : vga)
            t.push_back(QuadFromColor(c));
        // Six levels per channel (0, 51, ... 255) give 216 entries; with the 16 colours above and
        // the 24 greys below, the table has exactly 256.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back(QuadFromColor(RGB(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51))));
        for (int i = 0; i < 24; ++i) {
            // The greys run from 8 to 238 in steps of 10.
            uint8_t v = static_cast<uint8_t>(8 + i * 10);
            t.push_back(QuadFromColor(RGB(v, v, v)));
        }
        break;
    // 16, 24 and 32 bits have no table, so the result stays empty.
    default:
        break;
    }
    return t;
}

TBitmap::TBitmap(int width, int height, TPixelFormat pf)
{
    Allocate(width, height, pf);
    // The order matters: Clear maps white through the colour table, so the table must be set
    // first.
    colorTable_ = DefaultColorTable(pf);
    Clear(clWhite);
}

void TBitmap::Allocate(int width, int height, TPixelFormat pf)
{
    // Every check runs before any field changes, so a throw leaves the bitmap as it was.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        throw EOutOfResources("Bitmap size out of range: " + std::to_string(width) + "x" + std::to_string(height));
    const int64_t row = DibRowBytes(width, BitsOf(pf));
    // Computed in 64 bits; at the largest side and 32 bits a row is 4 MiB, which still fits the
    // int rowBytes_.
    const int64_t total = row * height;
    if (total > kMaxBytes)
        throw EOutOfResources("Not enough storage is available to process this command (" +
                              std::to_string(width) + "x" + std::to_string(height) + ")");
    width_ = width;
    height_ = height;
    format_ = pf;
    rowBytes_ = static_cast<int>(row);
    // New pixels are all zero bytes; the callers fill them afterwards.
    pixels_.assign(static_cast<size_t>(total), 0);
}

int TBitmap::WhiteIndex() const
{
    int i = TPalette(colorTable_).NearestIndex(clWhite);
    // A negative index from NearestIndex falls back to entry 0.
    return i < 0 ? 0 : i;
}

void TBitmap::SetSize(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    // The current content moves into old so that Allocate can rebuild this object; every later
    // read of the previous pixels, table and settings goes through old.
    TBitmap old = std::move(*this);
    Allocate(width, height, old.format_);
    // An indexed bitmap whose table was empty gets the default one, so the new white area has an
    // entry to map to.
    colorTable_ = old.colorTable_.empty() ? DefaultColorTable(format_) : old.colorTable_;
    Transparent = old.Transparent;
    TransparentColor = old.TransparentColor;
    HorzResolution = old.HorzResolution;
    VertResolution = old.VertResolution;
    Clear(clWhite);
    // Only the overlap of the old and new sizes is copied; for example, 100x50 resized to 80x60
    // copies 80x50 and leaves the bottom ten rows white.
    const int w = std::min(width, old.width_);
    const int h = std::min(height, old.height_);
    if (w > 0 && h > 0) {
        // From 8 bits up each pixel owns whole bytes, so a row's first w pixels copy at once
        // (8-bit with w=80 copies 80 bytes). 1- and 4-bit pixels share bytes, so they go index by
        // index.
        if (BitCount() >= 8) {
            const size_t bytes = static_cast<size_t>(w) * (BitCount() / 8);
            for (int y = 0; y < h; ++y)
                std::memcpy(ScanLine(y), old.ScanLine(y), bytes);
        } else {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    SetPixelIndex(x, y, old.GetPixelIndex(x, y));
        }
    }
}

void TBitmap::SetPixelFormat(TPixelFormat pf)
{
    if (pf == format_)
        return;
    // This uses the same move-aside as SetSize; the size stays and only the format changes.
    TBitmap old = std::move(*this);
    Allocate(old.width_, old.height_, pf);
    Transparent = old.Transparent;
    TransparentColor = old.TransparentColor;
    HorzResolution = old.HorzResolution;
    VertResolution = old.VertResolution;
    const int bits = BitsOf(pf);
    if (bits <= 8) {
        // Keep the old table when it fits the new depth, otherwise start from the default one.
        if (!old.colorTable_.empty() && old.colorTable_.size() <= (size_t(1) << bits))
            colorTable_ = old.colorTable_;
        else
            colorTable_ = DefaultColorTable(pf);
        // Every old pixel, read as a colour, is stored as the index of its nearest entry in the
        // table chosen above.
        TPalette pal(colorTable_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                SetPixelIndex(x, y, pal.NearestIndex(old.GetPixel(x, y)));
        return;
    }
    // True-colour formats carry no table.
    colorTable_.clear();
    if (bits == 16) {
        for (int y = 0; y < height_; ++y) {
            uint8_t* dst = ScanLine(y);
            for (int x = 0; x < width_; ++x)
                Store555(dst + 2 * x, old.GetPixel(x, y));
        }
        return;
    }
    for (int y = 0; y < height_; ++y) {
        uint8_t* dst = ScanLine(y);
        const uint8_t* src = old.ScanLine(y);
        for (int x = 0; x < width_; ++x) {
            uint8_t b, g, r, a = 255;
            // 24- and 32-bit sources are read straight from their blue, green and red bytes;
            // smaller formats go through GetPixel to get a colour.
            if (old.BitCount() >= 24) {
                const int step = old.BitCount() / 8;
                b = src[x * step];
                g = src[x * step + 1];
                r = src[x * step + 2];
                // A source alpha byte is read only when both the old and the new format are
                // 32-bit; every other case writes alpha 255.
                if (step == 4 && pf == TPixelFormat::pf32bit)
                    a = src[x * step + 3];
            } else {
                const TColor c = old.GetPixel(x, y);
                r = GetRValue(c);
                g = GetGValue(c);
                b = GetBValue(c);
            }
            if (bits == 24) {
                dst[x * 3] = b;
                dst[x * 3 + 1] = g;
                dst[x * 3 + 2] = r;
            } else {
                dst[x * 4] = b;
                dst[x * 4 + 1] = g;
                dst[x * 4 + 2] = r;
                dst[x * 4 + 3] = old.BitCount() == 32 ? a : 255;
            }
        }
    }
}

uint8_t* TBitmap::ScanLine(int y)
{
    // On an empty bitmap every row index is out of range, so each call throws.
    if (y < 0 || y >= height_)
        throw EInvalidGraphic("Scan line index out of range");
    return pixels_.data() + static_cast<size_t>(y) * rowBytes_;
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    if (y < 0 || y >= height_)
        throw EInvalidGraphic("Scan line index out of range");
    return pixels_.data() + static_cast<size_t>(y) * rowBytes_;
}

bool TBitmap::AlphaInUse() const
{
    if (format_ != TPixelFormat::pf32bit)
        return false;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = ScanLine(y);
        for (int x = 0; x < width_; ++x)
            if (row[4 * x + 3] != 0)
                return true;
    }
    return false;
}

void TBitmap::SetColorTable(const std::vector<TRGBQuad>& table)
{
    const int bits = BitCount();
    // Pixel indices are not remapped: a pixel whose index is at or past the new table's end reads
    // back as black through GetPixel.
    if (bits > 8)
        throw EInvalidGraphic("A true-colour bitmap has no colour table");
    if (table.size() > 256 || table.size() > (size_t(1) << bits))
        throw EInvalidGraphic("Colour table too large for the pixel format");
    colorTable_ = table;
}

int TBitmap::GetPixelIndex(int x, int y) const
{
    const uint8_t* row = ScanLine(y);
    if (x < 0 || x >= width_)
        throw EInvalidGraphic("Pixel index out of range");
    switch (format_) {
    case TPixelFormat::pf1bit:
        // Pixels are packed most significant bit first, so x=10 is bit 5 of byte 1.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case TPixelFormat::pf4bit:
        // Two pixels share a byte, with the even x in the high nibble; x=5 is the low nibble of
        // byte 2.
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case TPixelFormat::pf8bit:
        return row[x];
    default:
        throw EInvalidGraphic("Not an indexed bitmap");
    }
}

void TBitmap::SetPixelIndex(int x, int y, int index)
{
    uint8_t* row = ScanLine(y);
    if (x < 0 || x >= width_)
        throw EInvalidGraphic("Pixel index out of range");
    switch (format_) {
    case TPixelFormat::pf1bit: {
        // This uses the same bit order as GetPixelIndex, and only the lowest bit of index is used.
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>((index & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
        break;
    }
    case TPixelFormat::pf4bit:
        // Only the low four bits of index are stored; the other pixel's nibble is kept.
        if (x & 1)
            row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    case TPixelFormat::pf8bit:
        // Values above 255 keep only their low byte.
        row[x] = static_cast<uint8_t>(index);
        break;
    default:
        throw EInvalidGraphic("Not an indexed bitmap");
    }
}

TColor TBitmap::GetPixel(int x, int y) const
{
    // Outside the bitmap the result is white rather than an exception.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return clWhite;
    if (BitCount() <= 8) {
        const int i = GetPixelIndex(x, y);
        // An index past the end of the colour table reads as black.
        return i < static_cast<int>(colorTable_.size()) ? ColorFromQuad(colorTable_[static_cast<size_t>(i)]) : clBlack;
    }
    const uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * (BitCount() / 8);
    if (format_ == TPixelFormat::pf16bit)
        return Unpack555(p);
    // True-colour bytes are stored blue first, so they are reordered into a colour value; a 32-bit
    // alpha byte is ignored.
    return RGB(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(int x, int y, TColor color)
{
    // Writes outside the bitmap are dropped.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    if (BitCount() <= 8) {
        const int i = TPalette(colorTable_).NearestIndex(color);
        // A negative nearest index stores entry 0.
        SetPixelIndex(x, y, i < 0 ? 0 : i);
        return;
    }
    uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * (BitCount() / 8);
    if (format_ == TPixelFormat::pf16bit) {
        Store555(p, color);
        return;
    }
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
    // Writing a colour always makes a 32-bit pixel opaque.
    if (BitCount() == 32)
        p[3] = 255;
}

void TBitmap::FillRect(const TRect& rect, TColor color)
{
    // Clipping example: rect -5,0,10,4 on an 8-pixel-wide bitmap fills columns 0 to 7 of rows 0 to
    // 3; an empty or fully outside rect does nothing.
    const int l = std::max(0, rect.Left), t = std::max(0, rect.Top);
    const int r = std::min(width_, rect.Right), b = std::min(height_, rect.Bottom);
    if (l >= r || t >= b)
        return;
    if (BitCount() <= 8) {
        // The nearest entry is looked up once for the whole rectangle.
        int index = TPalette(colorTable_).NearestIndex(color);
        if (index < 0)
            index = 0;
        if (color == clWhite)
            index = WhiteIndex();
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                SetPixelIndex(x, y, index);
        return;
    }
    const int step = BitCount() / 8;
    // px holds the pixel bytes for 24 and 32 bits with alpha 255. For 16 bits, Store555 overwrites
    // its first two bytes, and only step = 2 bytes are copied.
    uint8_t px[4] = {GetBValue(color), GetGValue(color), GetRValue(color), 255};
    if (format_ == TPixelFormat::pf16bit)
        Store555(px, color);
    // Fill the first row pixel by pixel, then copy it: whole frames are cleared often.
    uint8_t* first = ScanLine(t) + static_cast<size_t>(l) * step;
    for (int x = l; x < r; ++x)
        std::memcpy(first + static_cast<size_t>(x - l) * step, px, static_cast<size_t>(step));
    // Later rows copy the finished span of the first row, covering only the clipped columns.
    for (int y = t + 1; y < b; ++y)
        std::memcpy(ScanLine(y) + static_cast<size_t>(l) * step, first, static_cast<size_t>(r - l) * step);
}

void TBitmap::CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect)
{
    const int dw = dest.Width(), dh = dest.Height();
    const int sw = sourceRect.Width(), sh = sourceRect.Height();
    // Any empty rectangle, whether destination or source, copies nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // Raw bytes are copied only between equal formats of 16 bits and up. Indexed pixels may share
    // bytes and use different tables, so they go colour by colour.
    const bool sameFormat = source.format_ == format_ && BitCount() >= 16;
    const int step = BitCount() / 8;
    for (int dy = 0; dy < dh; ++dy) {
        const int ty = dest.Top + dy;
        // Destination pixels outside this bitmap and source pixels outside source are skipped one
        // by one, so a rectangle that hangs off an edge copies only the overlap.
        if (ty < 0 || ty >= height_)
            continue;
        // Nearest neighbour: the source row is top + dy*sh/dh, computed in 64 bits; for example, a
        // 2-row source stretched to 4 rows reads rows 0, 0, 1, 1.
        const int sy = sourceRect.Top + static_cast<int>(static_cast<int64_t>(dy) * sh / dh);
        if (sy < 0 || sy >= source.height_)
            continue;
        for (int dx = 0; dx < dw; ++dx) {
            const int tx = dest.Left + dx;
            if (tx < 0 || tx >= width_)
                continue;
            const int sx = sourceRect.Left + static_cast<int>(static_cast<int64_t>(dx) * sw / dw);
            if (sx < 0 || sx >= source.width_)
                continue;
            if (sameFormat) {
                std::memcpy(ScanLine(ty) + static_cast<size_t>(tx) * step,
                            source.ScanLine(sy) + static_cast<size_t>(sx) * step, static_cast<size_t>(step));
            } else {
                SetPixel(tx, ty, source.GetPixel(sx, sy));
            }
        }
    }
}

void TBitmap::Draw(int x, int y, const TBitmap& source)
{
    // Both rectangles have the source's size, so nothing is stretched.
    CopyRect({x, y, x + source.width_, y + source.height_}, source, {0, 0, source.width_, source.height_});
}

}  // namespace platform
