// Frames from bitmaps and other pictures: indexed bitmaps keep their indices and colour
// table, other formats go through the colour reduction first; a transparent bitmap brings
// its mask along. Pictures come in through their copy into a bitmap.
#include <cstring>
#include <exception>

#include "gif/color_reduction.h"
#include "gif/dib_access.h"
#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "platform/delphi_math.h"

namespace gif {

namespace {

constexpr const char* kConverting = "Converting...";

// Progress before every 32nd row.
class TRowProgress {
public:
    TRowProgress(TGIFSubImage& frame, int height) : frame_(frame), height_(height) {}
    void BeforeRow(int y) const
    {
        // Only rows 0, 32, 64 and so on report; percent is y x 100 / height through MulDiv, so row
        // 96 of 300 reports 32.
        if (y % 32 != 0)
            return;
        if (TGifPicture* image = frame_.Image())
            image->ReportProgress(&frame_, TProgressStage::psRunning, platform::MulDiv(y, 100, height_), false,
                                  kConverting);
    }

private:
    TGIFSubImage& frame_;
    int height_;
};

void CopyIndexedRows8(TGIFSubImage& frame, TDIBReader& reader, const TRowProgress& progress)
{
    // Colours come from the cached bitmap, the same bitmap the reader reads.
    frame.LocalColors().LoadFromDibColors(*frame.CachedBitmap());
    const int width = frame.Width();
    for (int y = 0; y < frame.Height(); ++y) {
        progress.BeforeRow(y);
        std::memcpy(frame.RowPointer(y), reader.RowAddress(y), static_cast<size_t>(width));
    }
}

void CopyIndexedRows4(TGIFSubImage& frame, TDIBReader& reader, const TRowProgress& progress)
{
    const auto& table = frame.CachedBitmap()->ColorTable();
    frame.LocalColors().LoadFromRgbQuads(table.data(), static_cast<int>(table.size()));
    for (int y = 0; y < frame.Height(); ++y) {
        progress.BeforeRow(y);
        const uint8_t* src = reader.RowAddress(y);
        uint8_t* dst = frame.RowPointer(y);
        // Two pixels per byte, high nibble first: byte 0x3A gives 3 at even x and 10 at odd x.
        for (int x = 0; x < frame.Width(); ++x)
            dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
    }
}

void CopyIndexedRows1(TGIFSubImage& frame, TDIBReader& reader, const TRowProgress& progress)
{
    const auto& table = frame.CachedBitmap()->ColorTable();
    frame.LocalColors().LoadFromRgbQuads(table.data(), static_cast<int>(table.size()));
    for (int y = 0; y < frame.Height(); ++y) {
        progress.BeforeRow(y);
        const uint8_t* src = reader.RowAddress(y);
        uint8_t* dst = frame.RowPointer(y);
        // Eight pixels per byte, most significant bit first: x = 9 reads bit 6 of byte 1.
        for (int x = 0; x < frame.Width(); ++x)
            dst[x] = (src[x / 8] >> (7 - (x & 7))) & 1;
    }
}

// Indices in order of first appearance. The last eight colours sit in a ring searched
// backwards from the last hit, so runs and small colour sets skip the map search.
// Keys are blue + green x 256 + red x 65536 and go into the map as they are; the entries
// are turned into red, green, blue once all rows are done.
void IndexRgbRows(TGIFSubImage& frame, TDIBReader& reader, const TRowProgress& progress)
{
    // Index -1 marks a slot not yet filled, and the search stops at the first such slot it meets.
    struct TSlot {
        uint32_t Key = 0;
        int Index = -1;
    };
    TSlot ring[8];
    int cursor = 0;
    TGIFColorMap& map = frame.LocalColors();
    for (int y = 0; y < frame.Height(); ++y) {
        progress.BeforeRow(y);
        const uint8_t* src = reader.RowAddress(y);
        uint8_t* dst = frame.RowPointer(y);
        for (int x = 0; x < frame.Width(); ++x) {
            // The first byte of the pixel is lowest: bytes 10, 20, 30 give 10 + 20 x 256 + 30 x
            // 65536.
            const uint32_t key = src[3 * x] | (src[3 * x + 1] << 8) | (static_cast<uint32_t>(src[3 * x + 2]) << 16);
            int index = -1;
            int i = cursor;
            do {
                if (ring[i].Index < 0)
                    break;
                if (ring[i].Key == key) {
                    index = ring[i].Index;
                    cursor = i;
                    break;
                }
                // (i + 7) & 7 steps back one slot with wrap, so slot 0 is followed by slot 7.
                i = (i + 7) & 7;
            } while (i != cursor);
            if (index < 0) {
                index = map.AppendUniqueColor(key);
                // A new colour goes into the slot after the cursor, which then becomes the cursor,
                // so the next pixel checks it first.
                cursor = (cursor + 1) & 7;
                ring[cursor] = {key, index};
            }
            dst[x] = static_cast<uint8_t>(index);
        }
    }
    TGIFColor* entries = map.Entries();
    // Red and Blue are swapped because the keys keep blue in their low byte.
    for (int i = 0; i < map.Count(); ++i)
        std::swap(entries[i].Red, entries[i].Blue);
}

// The platform's mask of a transparent bitmap: non-zero where the pixel shows the
// transparent colour.
platform::TBitmap TransparencyMaskOf(const platform::TBitmap& bitmap)
{
    platform::TBitmap mask(bitmap.Width(), bitmap.Height(), platform::TPixelFormat::pf8bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = mask.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            row[x] = bitmap.GetPixel(x, y) == (bitmap.TransparentColor & 0xFFFFFF) ? 1 : 0;
    }
    return mask;
}

// The graphic drawn at (0, 0) onto a 24-bit bitmap of its size.
void DrawIntoBitmap(platform::TBitmap& bitmap, platform::TGraphic& graphic)
{
    bitmap = platform::TBitmap(graphic.Width(), graphic.Height(), platform::TPixelFormat::pf24bit);
    graphic.Draw(bitmap, platform::Rect(0, 0, graphic.Width(), graphic.Height()));
}

}  // namespace

// Empty graphics leave the frame reset. Otherwise the graphic copies itself into a bitmap. If that
// throws a std::exception, the graphic is drawn onto a 24-bit bitmap instead, and other exceptions
// pass through. The bitmap then goes through the bitmap import.
void TGIFSubImage::Assign(platform::TGraphic& graphic)
{
    ResetFrame();
    if (graphic.Empty())
        return;
    platform::TBitmap temporary;
    try {
        graphic.AssignTo(temporary);
    } catch (const std::exception&) {
        DrawIntoBitmap(temporary, graphic);
    }
    Assign(temporary);
}

// Sizes the frame from the bitmap and keeps 1-, 4- and 8-bit bitmaps as the cached bitmap. Any
// other format is reduced to a palette with the picture's reduction, dither and palette bits, or
// defaults when there is no picture. It then copies or indexes the cached bitmap's pixels into the
// frame and adds the source's transparency as an extra colour. Progress reports Starting, then
// each 32nd row, then Ending at 100, or Ending at 0 before an error is rethrown.
void TGIFSubImage::Assign(platform::TBitmap& bitmap)
{
    ResetFrame();
    if (bitmap.Empty())
        return;
    SetBoundValue(bvWidth, bitmap.Width());
    SetBoundValue(bvHeight, bitmap.Height());

    using platform::TPixelFormat;
    const TPixelFormat sourceFormat = bitmap.PixelFormat();
    if (sourceFormat == TPixelFormat::pf1bit || sourceFormat == TPixelFormat::pf4bit ||
        sourceFormat == TPixelFormat::pf8bit) {
        FreshBitmap() = bitmap;
    } else {
        TGifPicture* image = Image();
        cachedBitmap_ = ReduceToPalette(bitmap, image ? image->ReductionPalette : rpOctreeSystem,
                                        image ? image->DitherKind : dkFloydSteinberg,
                                        image ? image->PaletteBits : kDefaultPaletteBits, nullptr);
    }
    TPixelFormat format = cachedBitmap_->PixelFormat();
    AllocPixels();

    TGifPicture* image = Image();
    if (image)
        image->ReportProgress(this, TProgressStage::psStarting, 0, false, kConverting);
    try {
        // A reduced bitmap in any other format is read as 24-bit and indexed colour by colour.
        if (format != TPixelFormat::pf1bit && format != TPixelFormat::pf4bit && format != TPixelFormat::pf8bit)
            format = TPixelFormat::pf24bit;
        TDIBReader reader(*cachedBitmap_, format);
        const TRowProgress progress(*this, Height());
        switch (format) {
        case TPixelFormat::pf1bit: CopyIndexedRows1(*this, reader, progress); break;
        case TPixelFormat::pf4bit: CopyIndexedRows4(*this, reader, progress); break;
        case TPixelFormat::pf8bit: CopyIndexedRows8(*this, reader, progress); break;
        default: IndexRgbRows(*this, reader, progress); break;
        }
        if (bitmap.Transparent) {
            // The mask is taken from the original bitmap, not the reduced one.
            platform::TBitmap mask = TransparencyMaskOf(bitmap);
            AddTransparencyMask(mask);
        }
    } catch (...) {
        if (image)
            image->ReportProgress(this, TProgressStage::psEnding, 0, false, kConverting);
        throw;
    }
    if (image)
        image->ReportProgress(this, TProgressStage::psEnding, 100, false, kConverting);
}

// Gives the pixels marked non-zero in the mask a new colour entry and a graphic control extension
// naming that entry transparent. The table is reordered first. An empty table, or a full one with
// no free index, is left unchanged. When no pixel is marked, the added entry is removed again and
// no extension is added.
void TGIFSubImage::AddTransparencyMask(platform::TBitmap& mask)
{
    localColors_->OptimizeOrder();
    if (localColors_->Count() == 0 || localColors_->Count() == 256)
        return;
    const int index = localColors_->AppendColor(platform::clBlack);
    TDIBReader reader(mask, platform::TPixelFormat::pf8bit);
    bool marked = false;
    // Only the area covered by both the frame and the mask is marked.
    const int width = std::min(Width(), mask.Width());
    for (int y = 0; y < std::min(Height(), mask.Height()); ++y) {
        const uint8_t* m = reader.RowAddress(y);
        uint8_t* p = RowPointer(y);
        for (int x = 0; x < width; ++x)
            if (m[x] != 0) {
                p[x] = static_cast<uint8_t>(index);
                marked = true;
            }
    }
    if (!marked) {
        localColors_->DeleteColor(index);
        return;
    }
    auto extension = std::make_unique<TGIFGraphicControlExtension>(this);
    extension->MarkTransparent(true);
    extension->ChooseTransparentIndex(static_cast<uint8_t>(index));
    extensionItems_->AppendItem(std::move(extension));
}

}  // namespace gif
