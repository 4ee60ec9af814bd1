#pragma once
// TPngPicture: a PNG image held as its list of chunks, the pixels in the header chunk,
// plus the encoder settings. Built from a platform bitmap, given a key colour when
// asked, and saved as a PNG file or stream; read from a PNG stream, drawn onto a
// bitmap with its transparency, copied into a bitmap, and read or changed pixel by pixel.
//
// The converter's road:
//     png::TPngPicture png;
//     png.Assign(frame);                        // 24-bit frame -> 8-bit truecolour
//     if (transparent) png.SetTransparentKey(key);
//     png.SaveToFile(path);                     // temporary name, renamed when complete
#include <array>
#include <cstdint>

#include "platform/color.h"
#include "platform/graphic.h"
#include "png/chunk_list.h"
#include "png/png_limits.h"
#include "png/row_filters.h"
#include "png/row_packing.h"

namespace platform {
class TBitmap;
class TPalette;
struct TRect;
}

namespace png {

class TChunkIHDR;

// The eight bytes every PNG file starts with.
inline constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

class TPngPicture : public platform::TGraphic {
public:
    TPngPicture();
    ~TPngPicture() override;
    TPngPicture(const TPngPicture&) = delete;
    TPngPicture& operator=(const TPngPicture&) = delete;

    // Applied to colour samples when a file is read; the identity unless a gAMA chunk was read.
    std::array<uint8_t, 256> GammaTable{};
    // Applied to colour samples and palette entries when writing.
    std::array<uint8_t, 256> InverseGammaTable{};
    TPngRowFilters RowFilters{prfSub};
    // zlib level (0 to 9) of the image data and of zTXt text.
    uint8_t DeflateLevel = 7;
    // 0 none, 1 Adam7.
    uint8_t Interlacing = 0;
    TPngReadLimits ReadLimits;

    // Size of the deflate output buffer, hence of a full IDAT chunk: never below 65535.
    uint32_t IdatChunkLimit() const { return idatChunkLimit_; }
    void SetIdatChunkLimit(uint32_t limit) { idatChunkLimit_ = limit < 65535 ? 65535 : limit; }

    TPNGList& ChunkList() { return chunks_; }
    const TPNGList& ChunkList() const { return chunks_; }

    // The header's size, 0 without a header.
    int Width() const override;
    int Height() const override;
    // True when the chunk list is empty.
    bool Empty() const override;
    // A PNG cannot be resized through its size: both raise EPngError.
    void SetWidth(int width);
    void SetHeight(int height);

    // The signature, then every chunk in list order (an empty picture writes the
    // signature alone). Every write is checked; a stream that takes fewer bytes raises.
    void SaveToStream(platform::TStream& stream) override;

    // Reads a PNG stream, replacing the content. Every chunk's CRC is checked, sizes are
    // bounded by ReadLimits (the overload sets them first), and bad input raises the PNG
    // errors; a failed read keeps the chunks read so far, the failing one included.
    void LoadFromStream(platform::TStream& stream) override;
    void LoadFromStream(platform::TStream& stream, const TPngReadLimits& limits);

    // From a PNG picture: CopyFromPng. From a bitmap: BuildFromBitmapHandle with the
    // bitmap's transparency flag and colour. Another graphic raises platform::EConvertError.
    void Assign(const TPngPicture& source);
    void Assign(const platform::TBitmap& source);
    void Assign(const platform::TGraphic& source);

    // Replaces the content with the bitmap: 1, 4 and 8-bit bitmaps become palette images
    // of that depth with a palette of 2^bits entries, 24 and 32-bit bitmaps 8-bit
    // truecolour (alpha dropped). When transparent, the key colour (red low) gets a tRNS
    // chunk. An empty bitmap raises EPngError and leaves the picture as it was.
    void BuildFromBitmapHandle(const platform::TBitmap& bitmap, bool transparent, platform::TColor keyColor);
    // Copies settings and every chunk (the pixels with the header).
    void CopyFromPng(const TPngPicture& source);

    // Makes the colour (red low) the transparent key, adding or rewriting the tRNS chunk.
    // Nothing without a header; colour types with alpha raise EPNGCannotChangeTransparent.
    // A palette without that colour ends up with no tRNS chunk: nothing is transparent.
    void SetTransparentKey(platform::TColor color);
    // 0 none, 1 one key colour or transparent palette entry, 2 alpha values. Needs a header.
    int TransparencyKind() const;
    bool HasTransparency() const { return TransparencyKind() != 0; }
    // The key colour of the tRNS chunk (red low), 0 without one.
    platform::TColor KeyColor() const;

    // Chunk 0 as the header, else EPNGHeaderNotPresent.
    TChunkIHDR& HeaderChunk() const;
    bool HasHeaderChunk() const;
    // Bytes per packed row and per complete pixel of the header's image; zeros without one.
    TRowGeometry RowGeometry() const;

    // Draws onto the canvas, clipped to it; nothing without a header. By TransparencyKind:
    // 0 the image stretched into rect; 1 the same, leaving the canvas where a pixel has the
    // key colour; 2 blended by its alpha over the canvas at its own size at rect's top-left.
    void Draw(platform::TBitmap& canvas, const platform::TRect& rect) const;
    void Draw(platform::TBitmap& canvas, const platform::TRect& rect) override
    {
        static_cast<const TPngPicture&>(*this).Draw(canvas, rect);
    }
    // The blending of kind 2: out = (alpha x image + (255 - alpha) x canvas + 255) div 256
    // per channel. A palette index without a PLTE entry raises EPngError.
    void DrawBlended(platform::TBitmap& canvas, const platform::TRect& rect) const;
    // The destination becomes a copy of the pixels: 1, 4 or 8 bits with the colour table,
    // or 24 bits (alpha dropped); marked transparent with the key colour when the picture
    // has one. Without a header raises platform::EConvertError.
    void AssignTo(platform::TBitmap& destination) const override;
    void AssignTo(TPngPicture& destination) const { destination.CopyFromPng(*this); }

    // Clipboard: saved as the picture drawn onto a bitmap of its size (bitmap data); loaded
    // from bitmap data as an opaque picture. Other formats raise EInvalidGraphic.
    void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data) override;
    void LoadFromClipboardFormat(uint16_t format, const std::vector<uint8_t>* data) override;

    // The 256 colours of the DIB's colour table for greyscale and palette images, else an
    // empty palette. Needs a header.
    platform::TPalette Palette() const;
    // Copies up to 256 colours into the colour table of a greyscale or palette image.
    void SetPalette(const platform::TPalette& palette);

    // The colour (red low) of pixel x, y; 0 outside the image. A palette index without a
    // PLTE entry raises EPngError.
    platform::TColor PixelColor(int x, int y) const;
    // Sets pixel x, y (nothing outside the image): palette and greyscale images get the
    // nearest colour their pixels can index, grey with alpha the colour's red byte; the
    // alpha is kept.
    void SetPixelColor(int x, int y, platform::TColor color);
    // Image row y (0 = top) in the pixel memory; null outside the image. Needs a header.
    uint8_t* RowAddress(int y);
    const uint8_t* RowAddress(int y) const;

    // Frees every chunk and resets both gamma tables to the identity.
    void DropAllChunks();
    void ResetGammaTables();

private:
    // Removes a tRNS chunk that holds no key (its colour is in no palette entry).
    void DropEmptyTransparency();

    TPNGList chunks_;
    uint32_t idatChunkLimit_ = 65535;
};

}  // namespace png
