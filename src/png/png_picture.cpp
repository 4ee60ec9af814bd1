/*
 * Implements the chunk-list picture: header queries, saving, copying, building from a bitmap and
 * the tRNS transparency key. Every header query goes through chunk 0, so the header must be the
 * first chunk. Building from a bitmap appends the header, an optional PLTE, an optional tRNS, then
 * IDAT and IEND, and only then fills in the header and pixels. DropAllChunks also resets the gamma
 * tables, so anything that copies tables must do so after it. Setting or storing a key colour is
 * always followed by DropEmptyTransparency, which takes out a tRNS chunk that ended up with no
 * key.
 */
#include "png/png_picture.h"

#include <cstring>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "png/end_chunk.h"
#include "png/header_chunk.h"
#include "png/idat_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_exceptions.h"

namespace png {

using platform::TColor;

// The gamma tables start as the identity, so samples pass unchanged until a read replaces them.
TPngPicture::TPngPicture() : chunks_(*this) { ResetGammaTables(); }

TPngPicture::~TPngPicture() = default;

void TPngPicture::ResetGammaTables()
{
    // Entry i maps to i, for example 200 to 200, in both directions.
    for (int i = 0; i < 256; ++i) {
        GammaTable[size_t(i)] = static_cast<uint8_t>(i);
        InverseGammaTable[size_t(i)] = static_cast<uint8_t>(i);
    }
}

void TPngPicture::DropAllChunks()
{
    ResetGammaTables();
    chunks_.Clear();
}

// Only chunk 0 is looked at: a header placed anywhere else is not found, and Width, Height and
// RowGeometry then report zero.
bool TPngPicture::HasHeaderChunk() const { return dynamic_cast<TChunkIHDR*>(chunks_.ChunkAt(0)) != nullptr; }

TChunkIHDR& TPngPicture::HeaderChunk() const
{
    auto* header = dynamic_cast<TChunkIHDR*>(chunks_.ChunkAt(0));
    if (header == nullptr)
        RaisePngError<EPNGHeaderNotPresent>();
    return *header;
}

int TPngPicture::Width() const { return HasHeaderChunk() ? static_cast<int>(HeaderChunk().HeaderFields.Width) : 0; }

int TPngPicture::Height() const
{
    return HasHeaderChunk() ? static_cast<int>(HeaderChunk().HeaderFields.Height) : 0;
}

bool TPngPicture::Empty() const { return chunks_.Count() == 0; }

void TPngPicture::SetWidth(int) { RaisePngError<EPngError>(messages::kCannotResize); }

void TPngPicture::SetHeight(int) { RaisePngError<EPngError>(messages::kCannotResize); }

TRowGeometry TPngPicture::RowGeometry() const
{
    // Without a header the geometry is value-initialised, so every size in it is zero.
    if (!HasHeaderChunk())
        return {};
    const TPngHeaderFields& f = HeaderChunk().HeaderFields;
    return RowGeometryOf(f.Width, f.ColorType, f.BitDepth);
}

void TPngPicture::SaveToStream(platform::TStream& stream)
{
    stream.WriteBuffer(kPngSignature.data(), kPngSignature.size());
    // Null slots in the list, which CopyFromPng leaves where the source had them, are skipped
    // rather than written.
    for (int i = 0; i < chunks_.Count(); ++i)
        if (TChunk* chunk = chunks_.ChunkAt(i))
            chunk->SaveToStream(stream);
}

void TPngPicture::Assign(const TPngPicture& source) { CopyFromPng(source); }

void TPngPicture::Assign(const platform::TBitmap& source)
{
    BuildFromBitmapHandle(source, source.Transparent, source.TransparentColor);
}

void TPngPicture::Assign(const platform::TGraphic& source)
{
    if (const auto* png = dynamic_cast<const TPngPicture*>(&source)) {
        CopyFromPng(*png);
        return;
    }
    // Any graphic other than a PNG picture is refused rather than converted.
    throw platform::EConvertError("Cannot assign this picture to a TPngPicture.");
}

namespace {

// The header fields and pixels of a bitmap: palette images keep their depth and colour
// table, everything deeper (16, 24, 32 bits) becomes 24-bit blue-green-red.
void HeaderFromBitmap(TChunkIHDR& header, const platform::TBitmap& bitmap)
{
    const int bits = bitmap.BitCount();
    // Depths 1, 4 and 8 count as indexed; 16, 24 and 32 become 3 bytes per pixel.
    const bool indexed = bits < 16;
    TPngHeaderFields& f = header.HeaderFields;
    f.Width = static_cast<uint32_t>(bitmap.Width());
    f.Height = static_cast<uint32_t>(bitmap.Height());
    f.BitDepth = static_cast<uint8_t>(indexed ? bits : 8);
    f.ColorType = indexed ? COLOR_PALETTE : COLOR_RGB;
    f.CompressionMethod = 0;
    f.InterlaceMethod = 0;
    // Prepared after every field is set and before the first row is copied through ImageRow and
    // RowStride.
    header.PrepareDibBuffer();

    const size_t width = f.Width;
    for (uint32_t y = 0; y < f.Height; ++y) {
        const uint8_t* src = bitmap.ScanLine(static_cast<int>(y));
        uint8_t* dst = header.ImageRow(y);
        if (indexed) {
            // Indexed rows are copied whole, RowStride bytes; 24-bit rows copy only width x 3
            // bytes, so nothing past the last pixel is taken.
            std::memcpy(dst, src, static_cast<size_t>(header.RowStride()));
        } else if (bits == 24) {
            std::memcpy(dst, src, width * 3);
        } else if (bits == 16) {
            for (size_t x = 0; x < width; ++x, dst += 3) {
                const platform::TColor c = bitmap.GetPixel(static_cast<int>(x), static_cast<int>(y));
                dst[0] = platform::GetBValue(c);
                dst[1] = platform::GetGValue(c);
                dst[2] = platform::GetRValue(c);
            }
        } else {
            // A 32-bit pixel keeps its first three bytes and drops the fourth: a 3-pixel row reads
            // 12 bytes and writes 9.
            for (size_t x = 0; x < width; ++x, src += 4, dst += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
    }
    if (indexed) {
        const auto& table = bitmap.ColorTable();
        // At most 256 colours are copied, each with its reserved byte cleared.
        for (size_t i = 0; i < table.size() && i < 256; ++i) {
            header.DibInfo.Colors[i] = table[i];
            header.DibInfo.Colors[i].rgbReserved = 0;
        }
    }
}

}  // namespace

void TPngPicture::BuildFromBitmapHandle(const platform::TBitmap& bitmap, bool transparent, TColor keyColor)
{
    // Checked before DropAllChunks, so a refused bitmap leaves the current chunks and gamma tables
    // in place.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
        RaisePngError<EPngError>(messages::kZeroSize);
    const int bits = bitmap.BitCount();
    // The append order puts the header at index 0, where HeaderChunk looks, and keeps IEND last.
    DropAllChunks();
    auto header = std::make_unique<TChunkIHDR>(*this);
    TChunkIHDR* headerChunk = header.get();
    chunks_.Append(std::move(header));
    TChunkPLTE* palette = nullptr;
    if (bits < 16) {
        auto plte = std::make_unique<TChunkPLTE>(*this);
        palette = plte.get();
        chunks_.Append(std::move(plte));
    }
    TChunktRNS* trns = nullptr;
    if (transparent) {
        auto chunk = std::make_unique<TChunktRNS>(*this);
        trns = chunk.get();
        chunks_.Append(std::move(chunk));
    }
    chunks_.Append(std::make_unique<TChunkIDAT>(*this));
    chunks_.Append(std::make_unique<TChunkIEND>(*this));

    HeaderFromBitmap(*headerChunk, bitmap);
    // 2^bits entries: 8 bits gives 256, 4 gives 16, 1 gives 2.
    if (palette != nullptr)
        palette->EntryCount = 1u << bits;
    if (trns != nullptr) {
        trns->StoreKeyColor(keyColor);
        // A key that matches no entry leaves tRNS without a key, and it is removed here.
        DropEmptyTransparency();
    }
}

void TPngPicture::CopyFromPng(const TPngPicture& source)
{
    // Copying into itself would clear the source's chunks before reading them.
    if (&source == this)
        return;
    Interlacing = source.Interlacing;
    SetIdatChunkLimit(source.IdatChunkLimit());
    DeflateLevel = source.DeflateLevel;
    RowFilters = source.RowFilters;
    DropAllChunks();
    // The pixels of a picture read with a gAMA chunk are gamma-corrected; the copy needs
    // the same tables to write them back as they were read.
    GammaTable = source.GammaTable;
    InverseGammaTable = source.InverseGammaTable;
    const TPNGList& from = source.ChunkList();
    // Sizing first and placing each copy at its own index keeps every position, null slots
    // included, so the header stays at index 0.
    chunks_.Resize(from.Count());
    for (int i = 0; i < from.Count(); ++i) {
        const TChunk* original = from.ChunkAt(i);
        if (original == nullptr)
            continue;
        // A new chunk of the original's class is created for this picture; its pointer is kept
        // because the contents are copied only after PutAt receives the owning pointer.
        std::unique_ptr<TChunk> copy = original->ClassOf().Create(*this);
        TChunk* placed = copy.get();
        chunks_.PutAt(i, copy);
        placed->CopyContents(*original);
    }
}

void TPngPicture::SetTransparentKey(TColor color)
{
    if (!HasHeaderChunk())
        return;
    // Colour types without per-pixel alpha take a key colour; any other value is ignored.
    switch (HeaderChunk().HeaderFields.ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_RGB:
    case COLOR_PALETTE: {
        auto* trns = chunks_.ChunkOf<TChunktRNS>();
        if (trns == nullptr)
            trns = chunks_.AddChunkByClass<TChunktRNS>();
        trns->StoreKeyColor(color);
        DropEmptyTransparency();
        break;
    }
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
        // RaisePngError never returns, so this case does not fall into the default.
        RaisePngError<EPNGCannotChangeTransparent>();
    default:
        break;
    }
}

void TPngPicture::DropEmptyTransparency()
{
    auto* trns = chunks_.ChunkOf<TChunktRNS>();
    // A tRNS chunk that holds no key is taken out of the list.
    if (trns != nullptr && !trns->HasKey())
        chunks_.Extract(trns);
}

int TPngPicture::TransparencyKind() const
{
    // HeaderChunk raises EPNGHeaderNotPresent when there is no header, so this needs one.
    const TChunkIHDR& header = HeaderChunk();
    const auto* trns = chunks_.ChunkOf<TChunktRNS>();
    switch (header.HeaderFields.ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_RGB:
        // For greyscale and truecolour, any tRNS chunk is one key colour.
        return trns != nullptr ? 1 : 0;
    case COLOR_PALETTE:
        if (trns == nullptr || !trns->MarksTransparency())
            return 0;
        // Palette transparency is kind 1 when marked as bit transparency, else kind 2 (alpha
        // values).
        return trns->IsBitTransparency ? 1 : 2;
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
        return 2;
    default:
        return 0;
    }
}

TColor TPngPicture::KeyColor() const
{
    const auto* trns = chunks_.ChunkOf<TChunktRNS>();
    return trns != nullptr ? trns->KeyColor() : 0;
}

}  // namespace png
