#pragma once
// Row access to bitmaps in a fixed pixel format. A reader converts the caller's bitmap
// to the format it asks for and hands out the bitmap's own rows; a writer builds a new
// 8- or 24-bit image row by row and replaces the bitmap's content on Commit.
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace gif {

class TDIB {
public:
    TDIB(platform::TBitmap& bitmap, platform::TPixelFormat pixelFormat)
        : bitmap_(bitmap), pixelFormat_(pixelFormat) {}
    virtual ~TDIB() = default;
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;

    // Row 0 is the top row.
    virtual uint8_t* RowAddress(int row) = 0;

    platform::TBitmap& Bitmap() const { return bitmap_; }
    platform::TPixelFormat PixelFormat() const { return pixelFormat_; }

protected:
    platform::TBitmap& bitmap_;
    platform::TPixelFormat pixelFormat_;
};

class TDIBReader : public TDIB {
public:
    // Converts the bitmap in place to pixelFormat.
    TDIBReader(platform::TBitmap& bitmap, platform::TPixelFormat pixelFormat);
    // The bitmap's own row; a row outside the bitmap raises.
    uint8_t* RowAddress(int row) override;
};

class TDIBWriter : public TDIB {
public:
    // pixelFormat must be pf8bit or pf24bit ("Unsupported PixelFormat"); width and height
    // non-zero ("Invalid image dimensions"). An 8-bit image gets a 256-entry colour table:
    // the palette's entries (at most 256) followed by black. Nothing is allocated yet.
    TDIBWriter(platform::TBitmap& bitmap, platform::TPixelFormat pixelFormat, int width, int height,
               const platform::TPalette* palette);

    // Allocates the zero-filled image on first use; a row outside 0..height-1 raises
    // "Scan line index out of range".
    uint8_t* RowAddress(int row) override;

    // Replaces the bitmap's pixels, size, format and colour table with the rows written.
    // Without any row access the bitmap stays untouched.
    void Commit();

    bool HasDib() const { return dib_ != nullptr; }
    // Entries taken from the palette (the rest of the 256 are black).
    int PaletteCount() const { return paletteCount_; }

private:
    void AllocateDib();

    std::unique_ptr<platform::TBitmap> dib_;
    platform::TPalette palette_;
    int paletteCount_ = 0;
    int width_;
    int height_;
};

}  // namespace gif
