/*
 * Scales a source rectangle onto a destination by nearest neighbour, with one Blit template
 * serving both the plain and the masked entry points. MapColumns computes once the source column
 * of each destination column that lands inside dest, and SourceRow does the same per row. Rows and
 * columns falling outside either bitmap are skipped. When the source is 8-bit and the destination
 * has 24 or more bits, pixels are written straight from a BGR copy of the colour table; any other
 * pair of formats goes through GetPixel and SetPixel.
 */
#include "gif/masked_blit.h"

#include <array>
#include <cstdint>
#include <vector>

namespace gif {

namespace {

using platform::TBitmap;
using platform::TPixelFormat;
using platform::TRect;

// Source columns for each destination column, and the destination columns to visit.
struct ColumnMap {
    int firstDx = 0, endDx = 0;
    std::vector<int> sourceX;  // indexed by dx - firstDx
};

bool MapColumns(const TBitmap& dest, const TRect& d, const TRect& s, ColumnMap& map)
{
    const int dw = d.Width(), sw = s.Width();
    if (dw <= 0 || d.Height() <= 0 || sw <= 0 || s.Height() <= 0)
        return false;
    // For example, d.Left -3 and d.Right 10 on an 8-wide dest give firstDx 3 and endDx 11, so tx
    // runs from 0 to 7.
    map.firstDx = d.Left < 0 ? -d.Left : 0;
    map.endDx = d.Right > dest.Width() ? dest.Width() - d.Left : dw;
    if (map.firstDx >= map.endDx)
        return false;
    map.sourceX.resize(static_cast<size_t>(map.endDx - map.firstDx));
    // Integer division floors: sw 4 over dw 8 maps to source offsets 0,0,1,1,2,2,3,3. The 64-bit
    // product keeps dx * sw from overflowing.
    for (int dx = map.firstDx; dx < map.endDx; ++dx)
        map.sourceX[static_cast<size_t>(dx - map.firstDx)] =
            s.Left + static_cast<int>(static_cast<int64_t>(dx) * sw / dw);
    return true;
}

int SourceRow(const TRect& d, const TRect& s, int dy)
{
    return s.Top + static_cast<int>(static_cast<int64_t>(dy) * s.Height() / d.Height());
}

bool MaskBit(const TBitmap& mask, int x, int y)
{
    if (x < 0 || y < 0 || x >= mask.Width() || y >= mask.Height())
        return false;
    // Bits are most significant first within a byte, the order TMaskBuilder::Mark sets them.
    // Points outside the mask count as unmasked and are drawn.
    return (mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

template <bool Masked>
void Blit(TBitmap& dest, const TRect& d, const TBitmap& source, const TRect& s, const TBitmap* mask)
{
    ColumnMap map;
    if (!MapColumns(dest, d, s, map))
        return;
    const bool fast = source.PixelFormat() == TPixelFormat::pf8bit && dest.BitCount() >= 24;
    // Indices beyond the colour table's size keep the zeroed entry and draw black.
    std::array<std::array<uint8_t, 3>, 256> bgr{};
    if (fast) {
        const auto& table = source.ColorTable();
        for (size_t i = 0; i < table.size() && i < 256; ++i)
            bgr[i] = {table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
    }
    const int step = dest.BitCount() / 8;
    for (int dy = 0; dy < d.Height(); ++dy) {
        const int ty = d.Top + dy;
        if (ty < 0 || ty >= dest.Height())
            continue;
        const int sy = SourceRow(d, s, dy);
        if (sy < 0 || sy >= source.Height())
            continue;
        const uint8_t* srcRow = source.ScanLine(sy);
        uint8_t* dstRow = dest.ScanLine(ty);
        for (int dx = map.firstDx; dx < map.endDx; ++dx) {
            const int sx = map.sourceX[static_cast<size_t>(dx - map.firstDx)];
            if (sx < 0 || sx >= source.Width())
                continue;
            // A set mask bit leaves the destination pixel as it was.
            if constexpr (Masked) {
                if (MaskBit(*mask, sx, sy))
                    continue;
            }
            const int tx = d.Left + dx;
            if (fast) {
                const auto& c = bgr[srcRow[sx]];
                uint8_t* p = dstRow + static_cast<size_t>(tx) * static_cast<size_t>(step);
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
                // A 32-bit destination also gets an opaque alpha byte.
                if (step == 4)
                    p[3] = 255;
            } else {
                dest.SetPixel(tx, ty, source.GetPixel(sx, sy));
            }
        }
    }
}

}  // namespace

void StretchDraw(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect)
{
    Blit<false>(dest, destRect, source, sourceRect, nullptr);
}

void MaskedStretchBlt(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect,
                      const TBitmap& mask)
{
    Blit<true>(dest, destRect, source, sourceRect, &mask);
}

}  // namespace gif
