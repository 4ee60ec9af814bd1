#pragma once
// The platform bitmap: 1, 4, 8, 16, 24 or 32 bits per pixel, rows top-down in memory,
// each row padded to 4 bytes; pixels blue, green, red (and alpha); 16-bit pixels are
// little-endian words of 5 bits each of red, green and blue (red highest, top bit unused);
// indexed formats carry a colour table of up to 256 entries.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/color.h"

namespace platform {

class TStream;

enum class TPixelFormat { pf1bit = 1, pf4bit = 4, pf8bit = 8, pf16bit = 16, pf24bit = 24, pf32bit = 32 };

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

int BitsOf(TPixelFormat pf);
// Row length of a DIB: bits rounded up to a multiple of 32, in bytes.
int64_t DibRowBytes(int64_t width, int bitsPerPixel);
// The colour table a new indexed bitmap of this format starts with.
std::vector<TRGBQuad> DefaultColorTable(TPixelFormat pf);

class TBitmap {
public:
    // Sides and total size a bitmap may take; larger requests raise EOutOfResources.
    static constexpr int kMaxSide = 1 << 20;
    static constexpr int64_t kMaxBytes = int64_t(1) << 31;

    TBitmap() = default;
    TBitmap(int width, int height, TPixelFormat pf = TPixelFormat::pf24bit);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    TPixelFormat PixelFormat() const { return format_; }
    int BitCount() const { return BitsOf(format_); }
    int RowBytes() const { return rowBytes_; }

    // Resizing keeps the top-left content; new area is white.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    // Converts the pixels: indexed to 24 or 32 bits through the colour table, 32 to 24 drops alpha,
    // anything to 32 gets alpha 255, true colour to indexed picks the nearest table entry.
    void SetPixelFormat(TPixelFormat pf);

    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    uint8_t* Bits() { return pixels_.data(); }
    const uint8_t* Bits() const { return pixels_.data(); }
    size_t ImageSize() const { return pixels_.size(); }

    // A 32-bit bitmap whose alpha bytes are not all 0: a file's reserved byte left at 0
    // carries no transparency.
    bool AlphaInUse() const;

    const std::vector<TRGBQuad>& ColorTable() const { return colorTable_; }
    // Sets the colour table of an indexed bitmap (at most 2^bits and 256 entries); pixels stay as they are.
    void SetColorTable(const std::vector<TRGBQuad>& table);

    bool Transparent = false;
    TColor TransparentColor = clWhite;
    int HorzResolution = 96;  // pixels per inch
    int VertResolution = 96;

    // Pixel access in colour values (red low); indexed bitmaps go through the colour table.
    TColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);
    // Raw index of an indexed bitmap.
    int GetPixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, int index);

    // Canvas operations, clipped to the bitmap.
    void FillRect(const TRect& rect, TColor color);
    void Clear(TColor color) { FillRect({0, 0, width_, height_}, color); }
    // Copies source's rectangle into dest's; different sizes stretch with nearest neighbour.
    void CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect);
    void Draw(int x, int y, const TBitmap& source);

    // BMP files: BITMAPINFOHEADER (or larger) with 1/4/8/16/24/32 bits, uncompressed or
    // 32-bit bit fields; bottom-up and top-down. Anything else raises EInvalidGraphic.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

private:
    void Allocate(int width, int height, TPixelFormat pf);
    int WhiteIndex() const;

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = TPixelFormat::pf24bit;
    int rowBytes_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<TRGBQuad> colorTable_;
};

}  // namespace platform
