#include "png/palette_chunks.h"

#include <algorithm>

#include "png/chunk_list.h"
#include "png/header_chunk.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"

namespace png {

using platform::TColor;

QZ_PNG_DEFINE_CHUNK_CLASS(TChunkPLTE, TChunk)
QZ_PNG_DEFINE_CHUNK_CLASS(TChunktRNS, TChunk)

// ---- PLTE

TColor TChunkPLTE::EntryColor(int index) const
{
    if (index < 0 || uint32_t(index) >= EntryCount)
        RaisePngError<EPngError>(messages::kNoSuchPaletteEntry);
    return platform::ColorFromQuad(RequireHeader().DibInfo.Colors[size_t(index)]);
}

bool TChunkPLTE::LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    ReadBodyChecked(stream, name, length);
    if (length % 3 != 0 || length / 3 > 256)
        RaisePngError<EPNGInvalidPalette>();
    EntryCount = length / 3;
    TChunkIHDR& header = RequireHeader();
    const auto& gamma = OwnerImage().GammaTable;
    const uint8_t* b = Body().data();
    for (uint32_t i = 0; i < EntryCount; ++i) {
        platform::TRGBQuad& q = header.DibInfo.Colors[i];
        q.rgbRed = gamma[b[3 * i]];
        q.rgbGreen = gamma[b[3 * i + 1]];
        q.rgbBlue = gamma[b[3 * i + 2]];
        q.rgbReserved = 0;
    }
    return true;
}

bool TChunkPLTE::SaveToStream(platform::TStream& stream)
{
    const TChunkIHDR& header = RequireHeader();
    const auto& inverse = OwnerImage().InverseGammaTable;
    const uint32_t count = std::min<uint32_t>(EntryCount, 256);
    ResizeBody(count * 3);
    uint8_t* b = Body().data();
    for (uint32_t i = 0; i < count; ++i) {
        const platform::TRGBQuad& q = header.DibInfo.Colors[i];
        b[3 * i] = inverse[q.rgbRed];
        b[3 * i + 1] = inverse[q.rgbGreen];
        b[3 * i + 2] = inverse[q.rgbBlue];
    }
    return WriteFramed(stream);
}

void TChunkPLTE::CopyContents(const TChunk& source)
{
    const auto* plte = dynamic_cast<const TChunkPLTE*>(&source);
    if (plte == nullptr)
        RaisePngError<EPngError>(messages::kIncompatibleChunks);
    EntryCount = plte->EntryCount;
}

// ---- tRNS

void TChunktRNS::StoreKeyColor(TColor color)
{
    const uint8_t r = platform::GetRValue(color);
    const uint8_t g = platform::GetGValue(color);
    const uint8_t b = platform::GetBValue(color);
    AlphaValues.fill(0);
    IsBitTransparency = true;
    switch (RequireHeader().HeaderFields.ColorType) {
    case COLOR_GRAYSCALE:
        ResizeBody(2);
        AlphaValues[0] = 0;
        AlphaValues[1] = r;
        break;
    case COLOR_RGB:
        ResizeBody(6);
        AlphaValues[1] = r;
        AlphaValues[3] = g;
        AlphaValues[5] = b;
        break;
    case COLOR_PALETTE: {
        // Only the palette's own entries count: a match past them would give a tRNS
        // longer than PLTE. No match leaves no entry transparent.
        const auto* plte = OwnerImage().ChunkList().ChunkOf<TChunkPLTE>();
        const uint32_t entries = plte != nullptr ? std::min<uint32_t>(plte->EntryCount, 256) : 0;
        const auto& colors = RequireHeader().DibInfo.Colors;
        uint32_t found = entries;
        for (uint32_t i = 0; i < entries; ++i) {
            if (colors[i].rgbRed == r && colors[i].rgbGreen == g && colors[i].rgbBlue == b) {
                found = i;
                break;
            }
        }
        if (found == entries) {
            ResizeBody(0);
            IsBitTransparency = false;
            break;
        }
        for (uint32_t i = 0; i < found; ++i)
            AlphaValues[i] = 255;
        ResizeBody(found + 1);
        break;
    }
    default:
        break;
    }
}

TColor TChunktRNS::KeyColor() const
{
    switch (RequireHeader().HeaderFields.ColorType) {
    case COLOR_GRAYSCALE:
        return platform::RGB(AlphaValues[1], AlphaValues[1], AlphaValues[1]);
    case COLOR_RGB:
        return platform::RGB(AlphaValues[1], AlphaValues[3], AlphaValues[5]);
    case COLOR_PALETTE: {
        const auto* plte = OwnerImage().ChunkList().ChunkOf<TChunkPLTE>();
        for (uint32_t i = 0; i < BodySize() && i < 256; ++i) {
            if (AlphaValues[i] == 0) {
                if (plte == nullptr)
                    RaisePngError<EPngError>(messages::kNoSuchPaletteEntry);
                return plte->EntryColor(int(i));
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}

bool TChunktRNS::LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    ReadBodyChecked(stream, name, length);
    if (length > 256)
        RaisePngError<EPNGInvalidPalette>();
    AlphaValues.fill(255);
    std::copy_n(Body().begin(), length, AlphaValues.begin());
    switch (RequireHeader().HeaderFields.ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_RGB:
        IsBitTransparency = true;
        break;
    case COLOR_PALETTE: {
        IsBitTransparency = false;
        for (uint32_t i = 0; i < length; ++i)
            if (AlphaValues[i] != 255)
                IsBitTransparency = true;
        break;
    }
    default:
        break;
    }
    return true;
}

bool TChunktRNS::SaveToStream(platform::TStream& stream)
{
    if (BodySize() == 0)
        return true;
    if (BodySize() <= 256)
        std::copy_n(AlphaValues.begin(), BodySize(), Body().begin());
    return WriteFramed(stream);
}

void TChunktRNS::CopyContents(const TChunk& source)
{
    const auto* trns = dynamic_cast<const TChunktRNS*>(&source);
    if (trns == nullptr)
        RaisePngError<EPngError>(messages::kIncompatibleChunks);
    AlphaValues = trns->AlphaValues;
    IsBitTransparency = trns->IsBitTransparency;
    TChunk::CopyContents(source);
}

}  // namespace png
