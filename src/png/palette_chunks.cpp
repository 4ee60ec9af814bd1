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

namespace {

// Bits a grey sample is held at: 2-bit samples are held (and written) as 4-bit ones.
unsigned HeldGreyBits(uint8_t depth) { return depth == 2 ? 4 : depth; }

// The key's grey level as the DIB's grey table shows it, before gamma.
uint8_t GreyKeyLevel(uint16_t sample, uint8_t depth)
{
    const unsigned bits = HeldGreyBits(depth);
    if (bits == 16)
        return static_cast<uint8_t>(sample >> 8);
    if (bits >= 8)
        return static_cast<uint8_t>(sample);
    const unsigned max = (1u << bits) - 1;
    return static_cast<uint8_t>(std::min<unsigned>(sample, max) * 255 / max);
}

// The file sample of a grey level at the depth the picture is written at.
uint16_t GreyKeySample(uint8_t level, uint8_t depth)
{
    const unsigned bits = HeldGreyBits(depth);
    if (bits == 16)
        return static_cast<uint16_t>(level << 8);
    if (bits >= 8)
        return level;
    const unsigned max = (1u << bits) - 1;
    return static_cast<uint16_t>((level * max + 127) / 255);
}

}  // namespace

// Keys are stored as the samples the encoder writes for pixels of that colour (the
// inverse gamma applied, 16-bit samples in their high byte, low-depth grey scaled), so
// the key names the same pixels in the file as in the picture.
void TChunktRNS::StoreKeyColor(TColor color)
{
    const uint8_t r = platform::GetRValue(color);
    const uint8_t g = platform::GetGValue(color);
    const uint8_t b = platform::GetBValue(color);
    const auto& inverse = OwnerImage().InverseGammaTable;
    const TPngHeaderFields& fields = RequireHeader().HeaderFields;
    AlphaValues.fill(0);
    IsBitTransparency = true;
    switch (fields.ColorType) {
    case COLOR_GRAYSCALE: {
        ResizeBody(2);
        const uint16_t sample = GreyKeySample(inverse[r], fields.BitDepth);
        AlphaValues[0] = static_cast<uint8_t>(sample >> 8);
        AlphaValues[1] = static_cast<uint8_t>(sample);
        break;
    }
    case COLOR_RGB: {
        ResizeBody(6);
        const uint8_t levels[3] = {inverse[r], inverse[g], inverse[b]};
        for (int i = 0; i < 3; ++i)
            AlphaValues[size_t(2 * i + (fields.BitDepth == 16 ? 0 : 1))] = levels[i];
        break;
    }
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

// The key as the picture's pixels show it: the same sample reduction and gamma table as
// the image data went through when read.
TColor TChunktRNS::KeyColor() const
{
    const TPngHeaderFields& fields = RequireHeader().HeaderFields;
    const auto& gamma = OwnerImage().GammaTable;
    switch (fields.ColorType) {
    case COLOR_GRAYSCALE: {
        const uint8_t level = gamma[GreyKeyLevel(uint16_t(AlphaValues[0] << 8 | AlphaValues[1]), fields.BitDepth)];
        return platform::RGB(level, level, level);
    }
    case COLOR_RGB: {
        const size_t low = fields.BitDepth == 16 ? 0 : 1;
        return platform::RGB(gamma[AlphaValues[low]], gamma[AlphaValues[2 + low]], gamma[AlphaValues[4 + low]]);
    }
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
    const TPngHeaderFields& fields = RequireHeader().HeaderFields;
    switch (fields.ColorType) {
    case COLOR_GRAYSCALE:
        // A 2-bit picture is held and written at 4 bits: its key sample moves with it.
        if (fields.BitDepth == 2 && length >= 2 && AlphaValues[0] == 0 && AlphaValues[1] <= 3)
            AlphaValues[1] = static_cast<uint8_t>(AlphaValues[1] * 5);
        IsBitTransparency = true;
        break;
    case COLOR_RGB:
        IsBitTransparency = true;
        break;
    case COLOR_PALETTE: {
        // One key colour can stand for the values only when a single entry is fully
        // transparent and every other one opaque; anything else needs blending.
        uint32_t clear = 0, partial = 0;
        for (uint32_t i = 0; i < length; ++i) {
            clear += AlphaValues[i] == 0;
            partial += AlphaValues[i] != 0 && AlphaValues[i] != 255;
        }
        IsBitTransparency = clear == 1 && partial == 0;
        break;
    }
    default:
        break;
    }
    return true;
}

bool TChunktRNS::MarksTransparency() const
{
    for (uint32_t i = 0; i < BodySize() && i < 256; ++i)
        if (AlphaValues[i] != 255)
            return true;
    return false;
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
