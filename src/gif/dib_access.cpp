/*
 * Gives the colour reducer row pointers. The reader converts its bitmap in place once and returns
 * that bitmap's scan lines. The writer checks its arguments, allocates a zero-filled bitmap on the
 * first row request and moves it into the target on Commit.
 */
#include "gif/dib_access.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "gif/gif_exception.h"
#include "platform/exceptions.h"

namespace gif {

using platform::TPixelFormat;

TDIBReader::TDIBReader(platform::TBitmap& bitmap, TPixelFormat pixelFormat) : TDIB(bitmap, pixelFormat)
{
    bitmap_.SetPixelFormat(pixelFormat);
}

uint8_t* TDIBReader::RowAddress(int row) { return bitmap_.ScanLine(row); }

TDIBWriter::TDIBWriter(platform::TBitmap& bitmap, TPixelFormat pixelFormat, int width, int height,
                       const platform::TPalette* palette)
    : TDIB(bitmap, pixelFormat), width_(width), height_(height < 0 ? -height : height)
{
    if (pixelFormat != TPixelFormat::pf8bit && pixelFormat != TPixelFormat::pf24bit)
        RaiseGifError(msg::UnsupportedPixelFormat);
    if (width <= 0 || height == 0)
        RaiseGifError(msg::InvalidImageDimensions);
    if (palette)
        palette_ = *palette;
}

void TDIBWriter::AllocateDib()
{
    // The old image is dropped first, so a failed allocation leaves HasDib() false.
    dib_.reset();
    paletteCount_ = 0;
    try {
        auto dib = std::make_unique<platform::TBitmap>(width_, height_, pixelFormat_);
        std::memset(dib->Bits(), 0, dib->ImageSize());
        if (pixelFormat_ == TPixelFormat::pf8bit) {
            std::vector<platform::TRGBQuad> table(256);
            // Table entries beyond the palette stay zero, which is black; the reserved byte of
            // each copied entry is forced to 0.
            paletteCount_ = std::min(palette_.Count(), 256);
            for (int i = 0; i < paletteCount_; ++i) {
                table[static_cast<size_t>(i)] = palette_[i];
                table[static_cast<size_t>(i)].rgbReserved = 0;
            }
            dib->SetColorTable(table);
        }
        dib_ = std::move(dib);
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfResources(msg::DibAllocationFailed);
    } catch (const platform::EOutOfResources&) {
        throw platform::EOutOfResources(msg::DibAllocationFailed);
    }
}

uint8_t* TDIBWriter::RowAddress(int row)
{
    if (!dib_)
        AllocateDib();
    if (row < 0 || row >= height_)
        throw platform::EInvalidGraphic(msg::ScanLineOutOfRange);
    return dib_->ScanLine(row);
}

void TDIBWriter::Commit()
{
    if (!dib_)
        return;
    platform::TBitmap& target = bitmap_;
    // Transparency and resolution are taken from the target, so the replacement keeps them.
    dib_->Transparent = target.Transparent;
    dib_->TransparentColor = target.TransparentColor;
    dib_->HorzResolution = target.HorzResolution;
    dib_->VertResolution = target.VertResolution;
    target = std::move(*dib_);
    dib_.reset();
}

}  // namespace gif
