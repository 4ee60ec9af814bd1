// Pixel access and the colour table of greyscale and palette pictures.
#include <algorithm>

#include "platform/color.h"
#include "png/chunk_list.h"
#include "png/header_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"

namespace png {

using platform::TColor;

namespace {

// Greyscale and palette images both keep packed samples of DibInfo.BitCount bits with a colour
// table.
bool IsIndexed(uint8_t colorType) { return colorType == COLOR_GRAYSCALE || colorType == COLOR_PALETTE; }

// The header when pixel x, y lies inside an image whose pixel memory is in place.
TChunkIHDR* PixelHeader(const TPngPicture& picture, int x, int y)
{
    // Null for a missing header, a point outside the image, or a DIB that does not match the
    // header, so callers may touch the row without further checks.
    if (!picture.HasHeaderChunk())
        return nullptr;
    TChunkIHDR& header = picture.HeaderChunk();
    if (x < 0 || y < 0 || uint32_t(x) >= header.HeaderFields.Width || uint32_t(y) >= header.HeaderFields.Height ||
        !header.DibMatchesHeader())
        return nullptr;
    return &header;
}

// Entries a pixel of a greyscale or palette picture may index: the DIB's range, and for a
// palette no more than its PLTE holds.
uint32_t IndexableEntries(const TPngPicture& picture, const TChunkIHDR& header)
{
    // 2^BitCount, capped for a palette at its PLTE entries (zero without PLTE), then at 256: a
    // 4-bit image with 10 entries gives 10.
    uint32_t n = 1u << header.DibInfo.BitCount;
    if (header.HeaderFields.ColorType == COLOR_PALETTE) {
        const auto* plte = picture.ChunkList().ChunkOf<TChunkPLTE>();
        n = std::min(n, plte != nullptr ? plte->EntryCount : 0);
    }
    return std::min<uint32_t>(n, 256);
}

}  // namespace

const uint8_t* TPngPicture::RowAddress(int y) const
{
    const TChunkIHDR& header = HeaderChunk();
    // The same bounds and DIB check as PixelHeader, without the column.
    if (y < 0 || uint32_t(y) >= header.HeaderFields.Height || !header.DibMatchesHeader())
        return nullptr;
    return header.ImageRow(uint32_t(y));
}

uint8_t* TPngPicture::RowAddress(int y)
{
    TChunkIHDR& header = HeaderChunk();
    if (y < 0 || uint32_t(y) >= header.HeaderFields.Height || !header.DibMatchesHeader())
        return nullptr;
    return header.ImageRow(uint32_t(y));
}

TColor TPngPicture::PixelColor(int x, int y) const
{
    const TChunkIHDR* header = PixelHeader(*this, x, y);
    if (header == nullptr)
        return 0;
    const uint8_t* row = header->ImageRow(uint32_t(y));
    switch (header->HeaderFields.ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE: {
        const unsigned bits = header->DibInfo.BitCount;
        // Samples are packed most significant first: with 4 bits and x = 3, bit 12 starts in byte
        // 1 at shift 8 - 4 - 4 = 0, the low nibble.
        const size_t bit = size_t(x) * bits;
        const unsigned sample = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (header->HeaderFields.ColorType == COLOR_PALETTE) {
            // The colour table already holds the gamma-corrected palette.
            const auto* plte = chunks_.ChunkOf<TChunkPLTE>();
            if (plte == nullptr)
                RaisePngError<EPngError>(messages::kNoSuchPaletteEntry);
            return plte->EntryColor(int(sample));
        }
        // The sample is stretched to 0..255 before gamma: a 2-bit sample of 2 gives 2 x 255 / 3 =
        // 170.
        const uint8_t g = GammaTable[sample * 255 / ((1u << bits) - 1)];
        return platform::RGB(g, g, g);
    }
    case COLOR_GRAYSCALEALPHA:
        // The row holds one grey byte per pixel; alpha is not read.
        return platform::RGB(row[x], row[x], row[x]);
    default:
        // Three bytes per pixel, blue first, so red is at offset 2.
        return platform::RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
}

void TPngPicture::SetPixelColor(int x, int y, TColor color)
{
    TChunkIHDR* header = PixelHeader(*this, x, y);
    if (header == nullptr)
        return;
    uint8_t* row = header->ImageRow(uint32_t(y));
    const uint8_t r = platform::GetRValue(color), g = platform::GetGValue(color), b = platform::GetBValue(color);
    switch (header->HeaderFields.ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE: {
        // Nearest by squared distance, the lowest index on ties, among the entries the
        // pixel can hold: an index past them would not fit its bits or name no colour.
        const uint32_t n = IndexableEntries(*this, *header);
        // No entry can be indexed, so the pixel is left unchanged.
        if (n == 0)
            return;
        uint32_t best = 0;
        int bestDistance = -1;
        for (uint32_t i = 0; i < n; ++i) {
            const platform::TRGBQuad& q = header->DibInfo.Colors[i];
            const int dr = int(q.rgbRed) - r, dg = int(q.rgbGreen) - g, db = int(q.rgbBlue) - b;
            const int distance = dr * dr + dg * dg + db * db;
            // Only a strictly smaller distance replaces the best, which keeps the lowest index on
            // ties.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        const unsigned bits = header->DibInfo.BitCount;
        const size_t bit = size_t(x) * bits;
        // For 1 bit and x = 10: bit 10, byte 1, shift 8 - 1 - 2 = 5, mask 0x20; only that bit
        // changes.
        const unsigned shift = 8 - bits - unsigned(bit % 8);
        const unsigned mask = ((1u << bits) - 1) << shift;
        row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | (best << shift));
        break;
    }
    case COLOR_GRAYSCALEALPHA:
        // Only the red byte is stored as grey; the alpha is left as it was.
        row[x] = r;
        break;
    default:
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
        break;
    }
}

platform::TPalette TPngPicture::Palette() const
{
    const TChunkIHDR& header = HeaderChunk();
    if (!IsIndexed(header.HeaderFields.ColorType))
        return {};
    // Every entry of the colour table is returned, each with its reserved byte cleared.
    std::vector<platform::TRGBQuad> entries(header.DibInfo.Colors.begin(), header.DibInfo.Colors.end());
    for (platform::TRGBQuad& q : entries)
        q.rgbReserved = 0;
    return platform::TPalette(std::move(entries));
}

void TPngPicture::SetPalette(const platform::TPalette& palette)
{
    TChunkIHDR& header = HeaderChunk();
    if (!IsIndexed(header.HeaderFields.ColorType))
        return;
    // Colours past 256 are ignored; each entry's reserved byte is left as it was.
    const int n = std::min(palette.Count(), 256);
    for (int i = 0; i < n; ++i) {
        platform::TRGBQuad& q = header.DibInfo.Colors[size_t(i)];
        q.rgbRed = palette[i].rgbRed;
        q.rgbGreen = palette[i].rgbGreen;
        q.rgbBlue = palette[i].rgbBlue;
    }
}

}  // namespace png
