/*
 * Implements the image header chunk: reading and checking its 13 data bytes, writing them back,
 * and keeping pixel memory that matches them. LoadFromStream checks every field and the total
 * memory against the picture's read limits before it stores the fields. PrepareDibBuffer then
 * derives the bitmap format from colour type and depth, computes the padded row stride, and
 * allocates zeroed pixels plus an alpha plane for the alpha colour types. DibMatchesHeader
 * recomputes the same sizes, so writers can detect fields that changed after allocation.
 */
#include "png/header_chunk.h"

#include <algorithm>
#include <new>

#include "png/byte_order.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"

namespace png {

using internal::GetBE32;
using internal::PutBE32;

QZ_PNG_DEFINE_CHUNK_CLASS(TChunkIHDR, TChunk)

bool IsValidColorTypeAndDepth(uint8_t colorType, uint8_t bitDepth)
{
    switch (colorType) {
    case COLOR_GRAYSCALE:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case COLOR_PALETTE:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case COLOR_RGB:
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

namespace {

// Bits per DIB pixel for a colour type and depth, and whether the DIB has a colour
// table; 0 for combinations the DIB cannot hold.
struct DibFormat {
    uint16_t bitCount = 0;
    bool colorTable = false;
};

// RGB and RGBA give 24 bits for any depth, and grey with alpha keeps only the grey sample in an
// indexed bitmap; callers check the depth separately.
DibFormat DibFormatOf(uint8_t colorType, uint8_t bitDepth)
{
    switch (colorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE:
    case COLOR_GRAYSCALEALPHA:
        switch (bitDepth) {
        case 1: return {1, true};
        case 2: return {4, true};  // 2-bit samples are held a nibble each
        case 4: return {4, true};
        case 8: return {8, true};
        case 16: return {8, true};  // the high byte of each sample
        default: return {};
        }
    case COLOR_RGB:
    case COLOR_RGBALPHA:
        return {24, false};
    default:
        return {};
    }
}

}  // namespace

void TChunkIHDR::SetDibInfo(uint16_t bitCount, bool colorTable)
{
    usesColorTable_ = colorTable;
    DibInfo = TDibInfo{};
    // 40 is the size of a bitmap info header.
    DibInfo.Size = 40;
    DibInfo.Width = static_cast<int32_t>(HeaderFields.Width);
    DibInfo.Height = static_cast<int32_t>(HeaderFields.Height);
    DibInfo.Planes = 1;
    DibInfo.BitCount = bitCount;
    DibInfo.Compression = 0;
}

void TChunkIHDR::ReleaseDib()
{
    pixels_ = {};
    alpha_ = {};
}

void TChunkIHDR::PrepareDibBuffer()
{
    // The state is reset first, so an unlisted format leaves BitCount 0, stride 0 and no pixel
    // memory.
    DibInfo = TDibInfo{};
    usesColorTable_ = false;
    ReleaseDib();
    const DibFormat format = DibFormatOf(HeaderFields.ColorType, HeaderFields.BitDepth);
    if (format.bitCount != 0)
        SetDibInfo(format.bitCount, format.colorTable);
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits is 240 bits, (240 + 31) / 32 = 8
    // words, so 32 bytes instead of 30.
    rowStride_ = ((int64_t(DibInfo.BitCount) * HeaderFields.Width + 31) / 32) * 4;
    try {
        // The alpha plane uses one unpadded byte per pixel.
        if (HeaderFields.ColorType == COLOR_GRAYSCALEALPHA || HeaderFields.ColorType == COLOR_RGBALPHA)
            alpha_.assign(size_t(HeaderFields.Width) * HeaderFields.Height, 0);
        if (format.bitCount != 0)
            pixels_.assign(size_t(rowStride_) * HeaderFields.Height, 0);
    } catch (const std::bad_alloc&) {
        // Both buffers are freed, so a failed allocation never leaves one without the other.
        ReleaseDib();
        RaisePngError<EPNGOutMemory>();
    }
}

bool TChunkIHDR::DibMatchesHeader() const
{
    const TPngHeaderFields& f = HeaderFields;
    const DibFormat format = DibFormatOf(f.ColorType, f.BitDepth);
    // An unlisted format never matches, even if the buffers are empty.
    if (format.bitCount == 0 || format.bitCount != DibInfo.BitCount || DibInfo.Width != int64_t(f.Width) ||
        DibInfo.Height != int64_t(f.Height))
        return false;
    // Compared in 64 bits, so a 65535-wide row at 24 bits cannot overflow.
    if (uint64_t(rowStride_) != ((uint64_t(format.bitCount) * f.Width + 31) / 32) * 4 ||
        pixels_.size() != uint64_t(rowStride_) * f.Height)
        return false;
    const bool alpha = f.ColorType == COLOR_GRAYSCALEALPHA || f.ColorType == COLOR_RGBALPHA;
    return alpha_.size() == (alpha ? uint64_t(f.Width) * f.Height : 0);
}

void TChunkIHDR::CopyContents(const TChunk& source)
{
    // The source must be an IHDR or derive from one.
    const auto* header = dynamic_cast<const TChunkIHDR*>(&source);
    if (header == nullptr)
        RaisePngError<EPngError>(messages::kIncompatibleChunks);
    HeaderFields = header->HeaderFields;
    // The buffers are rebuilt from the copied fields, not taken from the source, so their sizes
    // follow the fields.
    PrepareDibBuffer();
    // The source's buffers may disagree with its fields, so only the shorter length is copied.
    const size_t n = std::min(pixels_.size(), header->pixels_.size());
    std::copy_n(header->pixels_.begin(), n, pixels_.begin());
    // Alpha is copied only when both planes have the same size; otherwise the fresh plane stays
    // zeroed.
    if (!alpha_.empty() && alpha_.size() == header->alpha_.size())
        alpha_ = header->alpha_;
    // The colour table is copied last, because PrepareDibBuffer resets DibInfo.
    DibInfo.Colors = header->DibInfo.Colors;
}

bool TChunkIHDR::LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    ReadBodyChecked(stream, name, length);
    // The CRC has already been checked; bytes past the thirteenth are ignored.
    if (length < 13)
        RaisePngError<EPngInvalidIHDR>();
    const uint8_t* b = Body().data();
    TPngHeaderFields f;
    f.Width = GetBE32(b);
    f.Height = GetBE32(b + 4);
    f.BitDepth = b[8];
    f.ColorType = b[9];
    f.CompressionMethod = b[10];
    f.FilterMethod = b[11];
    f.InterlaceMethod = b[12];
    // The fields are taken only once they are known to be sound: a refused header must
    // not leave sizes behind that a later copy would allocate.
    if (f.Width > 65535 || f.Height > 65535)
        RaisePngError<EPNGSizeExceeds>();
    if (f.CompressionMethod != 0)
        RaisePngError<EPNGUnknownCompression>();
    if (f.InterlaceMethod > 1)
        RaisePngError<EPNGUnknownInterlace>();
    // No rows can be held for an empty image, and no unpacker exists for combinations
    // outside the standard: both are broken headers.
    if (f.Width == 0 || f.Height == 0 || !IsValidColorTypeAndDepth(f.ColorType, f.BitDepth))
        RaisePngError<EPngInvalidIHDR>();
    const DibFormat format = DibFormatOf(f.ColorType, f.BitDepth);
    const uint64_t stride = ((uint64_t(format.bitCount) * f.Width + 31) / 32) * 4;
    const bool alpha = f.ColorType == COLOR_GRAYSCALEALPHA || f.ColorType == COLOR_RGBALPHA;
    // For 100 x 50 RGBA the stride is (2400 + 31) / 32 * 4 = 300, so 300 * 50 + 100 * 50 = 20000
    // bytes.
    const uint64_t bytes = stride * f.Height + (alpha ? uint64_t(f.Width) * f.Height : 0);
    if (bytes > OwnerImage().ReadLimits.MaxPixelBytes)
        RaisePngError<EPNGOutMemory>();
    HeaderFields = f;
    // The picture's interlacing follows the file, and SaveToStream writes it back from there.
    OwnerImage().Interlacing = f.InterlaceMethod;
    PrepareDibBuffer();
    return true;
}

bool TChunkIHDR::SaveToStream(platform::TStream& stream)
{
    if (HeaderFields.Width == 0 || HeaderFields.Height == 0)
        RaisePngError<EPngError>(messages::kZeroSize);
    if (HeaderFields.BitDepth == 2)
        HeaderFields.BitDepth = 4;
    // The body is rebuilt from the fields on every save.
    ResizeBody(13);
    uint8_t* b = Body().data();
    PutBE32(b, HeaderFields.Width);
    PutBE32(b + 4, HeaderFields.Height);
    b[8] = HeaderFields.BitDepth;
    b[9] = HeaderFields.ColorType;
    b[10] = HeaderFields.CompressionMethod;
    b[11] = HeaderFields.FilterMethod;
    // The encoder knows Adam7 and nothing else: any other setting writes plain rows.
    b[12] = OwnerImage().Interlacing == 1 ? 1 : 0;
    return WriteFramed(stream);
}

}  // namespace png
