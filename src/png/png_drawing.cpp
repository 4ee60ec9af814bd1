// Drawing a picture onto a platform bitmap, and copying it into one.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/clipboard.h"
#include "platform/streams.h"
#include "platform/exceptions.h"
#include "png/chunk_list.h"
#include "png/header_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"

namespace png {

using platform::TBitmap;
using platform::TColor;
using platform::TRect;
using platform::TRGBQuad;

namespace {

// The d-bit sample of column x in a row of 1, 4 or 8-bit pixels.
inline unsigned IndexAt(const uint8_t* row, uint32_t x, unsigned bits)
{
    // Samples are packed from the high bit down. For 4 bits and x 3, bit is 12, so byte 1 is
    // shifted right by 0 and its low nibble is taken. For 1 bit and x 10, byte 1 is shifted right
    // by 5.
    const size_t bit = size_t(x) * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// The colours of one image row as the DIB shows them.
void RowColors(const TChunkIHDR& header, uint32_t y, TRGBQuad* out)
{
    const uint8_t* row = header.ImageRow(y);
    const uint32_t width = header.HeaderFields.Width;
    const unsigned bits = header.DibInfo.BitCount;
    // Each 24-bit pixel's three bytes fill the quad in the same order Get reads a direct canvas
    // pixel, so Put writes them back unchanged.
    if (bits == 24) {
        for (uint32_t x = 0; x < width; ++x, row += 3)
            out[x] = {row[0], row[1], row[2], 0};
        return;
    }
    // Every other depth is read as indices into the DIB colour table.
    for (uint32_t x = 0; x < width; ++x)
        out[x] = header.DibInfo.Colors[IndexAt(row, x, bits)];
}

// Writes and reads canvas pixels; direct bytes for 24 and 32-bit canvases.
class CanvasAccess {
public:
    // Below 24 bits per pixel, step_ comes out as 0, 1 or 2, so pixels go through SetPixel and
    // GetPixel instead.
    explicit CanvasAccess(TBitmap& canvas) : canvas_(canvas), step_(canvas.BitCount() / 8) {}

    bool Direct() const { return step_ == 3 || step_ == 4; }

    void Put(int x, int y, const TRGBQuad& c)
    {
        // A direct write leaves a 32-bit canvas's fourth byte as it was.
        if (Direct()) {
            uint8_t* p = canvas_.ScanLine(y) + size_t(x) * size_t(step_);
            p[0] = c.rgbBlue;
            p[1] = c.rgbGreen;
            p[2] = c.rgbRed;
        } else {
            canvas_.SetPixel(x, y, platform::ColorFromQuad(c));
        }
    }

    TRGBQuad Get(int x, int y) const
    {
        if (Direct()) {
            const uint8_t* p = canvas_.ScanLine(y) + size_t(x) * size_t(step_);
            return {p[0], p[1], p[2], 0};
        }
        return platform::QuadFromColor(canvas_.GetPixel(x, y));
    }

private:
    TBitmap& canvas_;
    int step_;
};

// Adding 255 and shifting by 8 stands in for dividing by 255. Alpha 255 with image 200 over 0
// gives 51255 >> 8 = 200, and alpha 0 with background 100 gives 25755 >> 8 = 100.
inline uint8_t Blend(unsigned alpha, unsigned image, unsigned background)
{
    return static_cast<uint8_t>((alpha * image + (255 - alpha) * background + 255) >> 8);
}

// Nearest-neighbour stretch of the image into rect, as the canvas's own CopyRect does;
// with keyed set, pixels of the key colour leave the canvas as it is.
void DrawStretched(const TChunkIHDR& header, TBitmap& canvas, const TRect& rect, bool keyed, TColor key)
{
    const int dw = rect.Width(), dh = rect.Height();
    const int64_t sw = header.HeaderFields.Width, sh = header.HeaderFields.Height;
    // An empty or inverted rectangle draws nothing.
    if (dw <= 0 || dh <= 0)
        return;
    const TRGBQuad keyQuad = platform::QuadFromColor(key);
    std::vector<TRGBQuad> colors(static_cast<size_t>(sw));
    int64_t loadedRow = -1;
    CanvasAccess out(canvas);
    // Clips to the canvas. With rect.Left -10, dw 50 and a canvas 30 wide, x0 is 10 and x1 is 40,
    // so only canvas columns 0 to 29 are touched.
    const int x0 = std::max(0, -rect.Left), x1 = std::min(dw, canvas.Width() - rect.Left);
    const int y0 = std::max(0, -rect.Top), y1 = std::min(dh, canvas.Height() - rect.Top);
    for (int dy = y0; dy < y1; ++dy) {
        // Maps the target row to a source row: sh 100 and dh 50 take dy 7 to row 14. When the
        // image is enlarged, several target rows share one source row, which loadedRow keeps from
        // being converted again.
        const int64_t sy = int64_t(dy) * sh / dh;
        if (sy != loadedRow) {
            RowColors(header, uint32_t(sy), colors.data());
            loadedRow = sy;
        }
        for (int dx = x0; dx < x1; ++dx) {
            // Columns scale the same way, so dx * sw / dw stays below sw.
            const TRGBQuad& c = colors[size_t(int64_t(dx) * sw / dw)];
            // The key is compared on red, green and blue only, not on the fourth byte.
            if (keyed && c.rgbRed == keyQuad.rgbRed && c.rgbGreen == keyQuad.rgbGreen && c.rgbBlue == keyQuad.rgbBlue)
                continue;
            out.Put(rect.Left + dx, rect.Top + dy, c);
        }
    }
}

}  // namespace

void TPngPicture::Draw(TBitmap& canvas, const TRect& rect) const
{
    // With no header, or pixel memory that does not fit the header's fields, nothing is drawn.
    if (!HasHeaderChunk() || !HeaderChunk().DibMatchesHeader())
        return;
    // Kind 0 copies the pixels, kind 1 skips pixels of the key colour, and any other kind blends
    // with the canvas.
    switch (TransparencyKind()) {
    case 0: DrawStretched(HeaderChunk(), canvas, rect, false, 0); break;
    case 1: DrawStretched(HeaderChunk(), canvas, rect, true, KeyColor()); break;
    default: DrawBlended(canvas, rect); break;
    }
}

void TPngPicture::DrawBlended(TBitmap& canvas, const TRect& rect) const
{
    if (!HasHeaderChunk() || !HeaderChunk().DibMatchesHeader())
        return;
    const TChunkIHDR& header = HeaderChunk();
    const uint8_t type = header.HeaderFields.ColorType;
    // Only these three colour types carry per-pixel alpha, so any other type returns without
    // drawing.
    if (type != COLOR_RGBALPHA && type != COLOR_GRAYSCALEALPHA && type != COLOR_PALETTE)
        return;
    const int width = int(header.HeaderFields.Width), height = int(header.HeaderFields.Height);
    const auto* plte = chunks_.ChunkOf<TChunkPLTE>();
    const auto* trns = chunks_.ChunkOf<TChunktRNS>();
    // Without PLTE, entries is 0, so every palette pixel raises below.
    const uint32_t entries = plte != nullptr ? std::min<uint32_t>(plte->EntryCount, 256) : 0;
    const unsigned bits = header.DibInfo.BitCount;
    const std::vector<uint8_t>& alphaPlane = header.AlphaPlane();
    CanvasAccess out(canvas);
    const int x0 = std::max(0, -rect.Left), x1 = std::min(width, canvas.Width() - rect.Left);
    const int y0 = std::max(0, -rect.Top), y1 = std::min(height, canvas.Height() - rect.Top);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = header.ImageRow(uint32_t(y));
        // The alpha plane holds width bytes per row, one per pixel.
        const uint8_t* alphaRow = alphaPlane.empty() ? nullptr : alphaPlane.data() + size_t(y) * size_t(width);
        for (int x = x0; x < x1; ++x) {
            TRGBQuad image;
            unsigned alpha;
            if (type == COLOR_PALETTE) {
                const unsigned index = IndexAt(row, uint32_t(x), bits);
                if (index >= entries)
                    RaisePngError<EPngError>(messages::kNoSuchPaletteEntry);
                image = header.DibInfo.Colors[index];
                // Without tRNS, every palette entry counts as opaque.
                alpha = trns != nullptr ? trns->AlphaValues[index] : 255;
            } else if (type == COLOR_GRAYSCALEALPHA) {
                // A grey-with-alpha row is read one byte per pixel as its grey level, and its
                // alpha comes from the separate plane.
                image = {row[x], row[x], row[x], 0};
                alpha = alphaRow[x];
            } else {
                image = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
                alpha = alphaRow[x];
            }
            const int tx = rect.Left + x, ty = rect.Top + y;
            // The canvas pixel is read before it is overwritten, as the background of the blend.
            const TRGBQuad background = out.Get(tx, ty);
            out.Put(tx, ty,
                    {Blend(alpha, image.rgbBlue, background.rgbBlue), Blend(alpha, image.rgbGreen, background.rgbGreen),
                     Blend(alpha, image.rgbRed, background.rgbRed), 0});
        }
    }
}

void TPngPicture::AssignTo(TBitmap& destination) const
{
    if (!HasHeaderChunk() || !HeaderChunk().DibMatchesHeader())
        throw platform::EConvertError("Cannot assign a TPngPicture without an image to a TBitmap.");
    const TChunkIHDR& header = HeaderChunk();
    const int bits = header.DibInfo.BitCount;
    const auto format = static_cast<platform::TPixelFormat>(bits);
    TBitmap copy(int(header.HeaderFields.Width), int(header.HeaderFields.Height), format);
    // Copies 1 << bits colours: 2, 16 or 256.
    if (bits <= 8)
        copy.SetColorTable(std::vector<TRGBQuad>(header.DibInfo.Colors.begin(),
                                                 header.DibInfo.Colors.begin() + (1 << bits)));
    // Copying the shorter of the two row lengths keeps each memcpy inside both rows when their
    // padding differs.
    const size_t rowBytes = std::min<size_t>(size_t(copy.RowBytes()), size_t(header.RowStride()));
    for (int y = 0; y < copy.Height(); ++y)
        std::memcpy(copy.ScanLine(y), header.ImageRow(uint32_t(y)), rowBytes);
    // Only key transparency carries over to the bitmap; blended alpha does not.
    copy.Transparent = TransparencyKind() == 1;
    if (copy.Transparent)
        copy.TransparentColor = KeyColor();
    // The destination keeps its own resolution.
    copy.HorzResolution = destination.HorzResolution;
    copy.VertResolution = destination.VertResolution;
    destination = std::move(copy);
}

void TPngPicture::SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data)
{
    // The picture drawn onto a bitmap of its size, which goes onto the clipboard as a bitmap.
    if (!HasHeaderChunk())
        return;
    TBitmap bitmap(Width(), Height());
    Draw(bitmap, platform::Rect(0, 0, Width(), Height()));
    platform::TMemoryStream stream;
    bitmap.SaveToStream(stream);
    format = platform::CF_BITMAP;
    data = stream.Data();
}

void TPngPicture::LoadFromClipboardFormat(uint16_t format, const std::vector<uint8_t>* data)
{
    if (format != platform::CF_BITMAP)
        throw platform::EInvalidGraphic("Unsupported clipboard format");
    std::vector<uint8_t> fetched;
    // Without data, the clipboard is asked. If it has nothing, fetched stays empty and the bitmap
    // is loaded from an empty stream.
    if (!data) {
        if (auto onClipboard = platform::Clipboard().GetData(format))
            fetched = std::move(*onClipboard);
        data = &fetched;
    }
    platform::TMemoryStream stream(*data);
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    BuildFromBitmapHandle(bitmap, false, platform::clBlack);
}

}  // namespace png
