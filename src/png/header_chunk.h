#pragma once
// IHDR: the image header, which also owns the pixels as a device-independent bitmap
// (rows bottom-up, each padded to 4 bytes; 24-bit blue-green-red for truecolour,
// 1/4/8-bit indices with a colour table otherwise) plus a separate alpha plane.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/color.h"
#include "png/chunk.h"

namespace png {

// PNG colour types.
enum : uint8_t {
    COLOR_GRAYSCALE = 0,
    COLOR_RGB = 2,
    COLOR_PALETTE = 3,
    COLOR_GRAYSCALEALPHA = 4,
    COLOR_RGBALPHA = 6,
};

// The IHDR data fields in file order.
struct TPngHeaderFields {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t CompressionMethod = 0;
    uint8_t FilterMethod = 0;
    uint8_t InterlaceMethod = 0;
};

// The bitmap description of the pixel memory: a bitmap info header and 256 colours.
struct TDibInfo {
    uint32_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;  // positive: rows bottom-up
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    std::array<platform::TRGBQuad, 256> Colors{};
};

// Whether the standard allows this colour type with this bit depth.
bool IsValidColorTypeAndDepth(uint8_t colorType, uint8_t bitDepth);

class TChunkIHDR : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunkIHDR(TPngPicture& owner) : TChunk(owner, Class()) {}

    void CopyContents(const TChunk& source) override;
    // Checks the header (13 bytes, sizes 1 to 65535 within the picture's read limits,
    // compression 0, interlace 0 or 1, a valid colour type and depth) and prepares the DIB.
    bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length) override;
    // Depth 2 is written (and kept) as 4, since such images are held at 4 bits per pixel;
    // the interlace byte is the picture's Interlacing. A width or height of 0 is refused.
    bool SaveToStream(platform::TStream& stream) override;

    TPngHeaderFields HeaderFields;
    TDibInfo DibInfo;

    bool UsesColorTable() const { return usesColorTable_; }
    int64_t RowStride() const { return rowStride_; }
    bool HasPixels() const { return !pixels_.empty(); }
    // The pixel memory, bottom row first.
    uint8_t* PixelRows() { return pixels_.data(); }
    const uint8_t* PixelRows() const { return pixels_.data(); }
    // Image row y (0 = top) within the pixel memory.
    uint8_t* ImageRow(uint32_t y) { return pixels_.data() + rowStride_ * (int64_t(HeaderFields.Height) - 1 - y); }
    const uint8_t* ImageRow(uint32_t y) const
    {
        return pixels_.data() + rowStride_ * (int64_t(HeaderFields.Height) - 1 - y);
    }
    // Width x height alpha bytes, top row first (colour types 4 and 6), else empty.
    std::vector<uint8_t>& AlphaPlane() { return alpha_; }
    const std::vector<uint8_t>& AlphaPlane() const { return alpha_; }

    // Fresh, zeroed pixel memory (and alpha plane) in the format of the header fields;
    // an unlisted colour type or depth gets none. Lack of memory raises EPNGOutMemory.
    void PrepareDibBuffer();
    void ReleaseDib();
    // Whether the pixel memory and alpha plane have the size and format the header fields
    // call for (fields changed after PrepareDibBuffer make them disagree).
    bool DibMatchesHeader() const;

private:
    void SetDibInfo(uint16_t bitCount, bool colorTable);

    bool usesColorTable_ = false;
    int64_t rowStride_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> alpha_;
};

}  // namespace png
