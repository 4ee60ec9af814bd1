/*
 * Implements a frame's bounds, pixel store, colour selection and writing. ApplyBounds is the
 * single path for geometry changes: it checks the 16-bit limits, reallocates a zeroed store when
 * the size changes, and grows the picture's logical screen. Indices live either in pixels_ or as
 * packed image data; NeedPixels, RowPointer and PixelIndexAt unpack or allocate on demand.
 * SaveToStream writes extensions, descriptor, local table and image data. EncodePixels reuses
 * packed bytes when they were encoded with the same parameters and otherwise re-encodes with RLE
 * or LZW.
 */
#include "gif/gif_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/lzw_encoder.h"
#include "gif/rle_encoder.h"

namespace gif {

namespace {

// The largest value a 16-bit descriptor field can hold.
constexpr int kMaxBound = 65535;

void CheckBound(int64_t value)
{
    // Sums are checked too, e.g. left 65000 with width 1000 gives 66000 and fails.
    if (value < 0 || value > kMaxBound)
        RaiseGifError(msg::InvalidImageDimensions);
}

}  // namespace

TGIFSubImage::TGIFSubImage(TGifPicture* image)
    : TGIFItem(image),
      localColors_(std::make_unique<TGIFLocalColorMap>(this)),
      extensionItems_(std::make_unique<TGIFExtensionList>(this))
{
}

TGIFSubImage::~TGIFSubImage()
{
    // The extensions go first: a graphic control extension clears its marks on this frame.
    extensionItems_->ClearItems();
}

int TGIFSubImage::BoundValue(int index) const
{
    switch (index) {
    case bvLeft: return descriptor_.Left;
    case bvTop: return descriptor_.Top;
    case bvWidth: return descriptor_.Width;
    case bvHeight: return descriptor_.Height;
    default: return 0;
    }
}

void TGIFSubImage::SetBoundValue(int index, int value)
{
    // All four current values are read so that a single change is checked together with the
    // others.
    int left = descriptor_.Left, top = descriptor_.Top, width = descriptor_.Width, height = descriptor_.Height;
    switch (index) {
    case bvLeft: left = value; break;
    case bvTop: top = value; break;
    case bvWidth: width = value; break;
    case bvHeight: height = value; break;
    // An unknown selector returns before ApplyBounds, so nothing changes.
    default: return;
    }
    ApplyBounds(left, top, width, height);
}

void TGIFSubImage::ApplyBounds(int left, int top, int width, int height)
{
    // Every field is 16 bits in the file; a larger value would wrap into a corrupt image.
    CheckBound(left);
    CheckBound(top);
    CheckBound(width);
    CheckBound(height);
    CheckBound(static_cast<int64_t>(left) + width);
    CheckBound(static_cast<int64_t>(top) + height);

    // Compared before the fields are overwritten; moving left or top keeps the pixels.
    const bool sizeChanged = width != descriptor_.Width || height != descriptor_.Height;
    descriptor_.Left = static_cast<uint16_t>(left);
    descriptor_.Top = static_cast<uint16_t>(top);
    descriptor_.Width = static_cast<uint16_t>(width);
    descriptor_.Height = static_cast<uint16_t>(height);
    if (sizeChanged) {
        // A new size discards the old indices entirely; the new store is all zeros.
        DropBitmap();
        DropMask();
        FreePixels();
        AllocPixels();
    }

    TGifPicture* image = Image();
    if (!image)
        return;
    bool warned = false;
    // A screen of width 0 grows silently; a nonzero one warns, e.g. width 100 with left 50 and
    // width 80 warns and becomes 130.
    if (image->Width() < left + width) {
        if (image->Width() > 0) {
            ReportWarning(1, msg::WidthTooSmall);
            warned = true;
        }
        image->SetWidth(left + width);
    }
    if (image->Height() < top + height) {
        if (image->Height() > 0) {
            ReportWarning(1, msg::HeightTooSmall);
            warned = true;
        }
        image->SetHeight(top + height);
    }
    if (warned)
        ReportWarning(1, msg::ExceedsScreen);
}

platform::TRect TGIFSubImage::BoundsBox() const
{
    return platform::Rect(Left(), Top(), Left() + Width(), Top() + Height());
}

// A blank frame has neither unpacked nor packed indices, or zero area; SaveToStream then writes
// only its extensions.
bool TGIFSubImage::IsBlank() const { return (pixels_.empty() && !packed_) || Width() == 0 || Height() == 0; }

TGIFColorMap& TGIFSubImage::ActiveColors()
{
    if (localColors_->Count() > 0)
        return *localColors_;
    if (TGifPicture* image = Image(); image && image->GlobalColors().Count() > 0)
        return image->GlobalColors();
    return *localColors_;
}

const TGIFColorMap& TGIFSubImage::ActiveColors() const { return const_cast<TGIFSubImage*>(this)->ActiveColors(); }

void TGIFSubImage::AllocPixels()
{
    FreePixels();
    // The 64-bit product avoids int overflow: 65535 × 65535 exceeds the int range.
    const int64_t n = static_cast<int64_t>(Width()) * Height();
    if (n == 0)
        return;
    try {
        pixels_.assign(static_cast<size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfResources(msg::OutOfMemory);
    }
}

void TGIFSubImage::FreePixels()
{
    // Both the packed and unpacked forms are dropped.
    packed_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
}

void TGIFSubImage::NeedPixels()
{
    if (packed_)
        UnpackPixels(false);
    if (pixels_.empty())
        AllocPixels();
    // The store stays empty only when the area is zero.
    if (pixels_.empty())
        RaiseGifError(msg::ImageEmpty);
}

uint8_t* TGIFSubImage::RowPointer(int y)
{
    if (y < 0 || y >= Height())
        RaiseGifError(msg::InvalidPixelCoordinates);
    NeedPixels();
    // Rows are stored one after another, e.g. width 10 and y 3 start at offset 30.
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(Width());
}

uint8_t TGIFSubImage::PixelIndexAt(int x, int y)
{
    if (x < 0 || x >= Width())
        RaiseGifError(msg::InvalidPixelCoordinates);
    return RowPointer(y)[x];
}

platform::TBitmap& TGIFSubImage::FreshBitmap()
{
    DropBitmap();
    cachedBitmap_ = std::make_unique<platform::TBitmap>();
    return *cachedBitmap_;
}

void TGIFSubImage::DropMask()
{
    mask_.reset();
    maskNeeded_ = true;
}

void TGIFSubImage::ResetFrame()
{
    extensionItems_->ClearItems();
    localColors_->ClearEntries();
    FreePixels();
    // Each call goes through ApplyBounds; left and top stay as they were.
    SetBoundValue(bvHeight, 0);
    SetBoundValue(bvWidth, 0);
    isTransparent_ = false;
    controlExtension_ = nullptr;
    DropBitmap();
    DropMask();
}

void TGIFSubImage::PrepareDescriptor()
{
    if (localColors_->Count() > 0) {
        // 0x80 sets the local-table bit and 0xA0 adds the sorted bit. The low bits are EntryBits −
        // 1, e.g. 4 gives 3, meaning a table of 2^(3+1) = 16. The interlace bit is cleared, so
        // EncodePixels writes these frames non-interlaced.
        uint8_t packed = localColors_->Sorted() ? 0xA0 : 0x80;
        packed |= static_cast<uint8_t>(ResolutionBits() & 0x07);
        descriptor_.PackedFields = packed;
    } else {
        // Keeps only the interlace bit and the reserved bits 4–3.
        descriptor_.PackedFields &= 0x58;
    }
}

TGifSpecVersion TGIFSubImage::NeededVersion() const
{
    TGifSpecVersion result = localColors_->Sorted() ? gsv89a : gsv87a;
    // The loop stops as soon as 89a is reached.
    for (int i = 0; i < extensionItems_->ItemCount() && result < gsv89a; ++i)
        result = std::max(result, extensionItems_->ExtensionAt(i).NeededVersion());
    return result;
}

void TGIFSubImage::SaveToStream(platform::TStream& stream)
{
    extensionItems_->SaveItems(stream);
    if (IsBlank())
        return;
    // Run first so the packed byte agrees with the local table written next.
    PrepareDescriptor();
    const TGifImageDescriptor& d = descriptor_;
    // The 16-bit fields are written low byte first, e.g. Left 300 gives 0x2C, 0x01.
    const uint8_t bytes[10] = {d.Separator,
                               static_cast<uint8_t>(d.Left & 0xFF),   static_cast<uint8_t>(d.Left >> 8),
                               static_cast<uint8_t>(d.Top & 0xFF),    static_cast<uint8_t>(d.Top >> 8),
                               static_cast<uint8_t>(d.Width & 0xFF),  static_cast<uint8_t>(d.Width >> 8),
                               static_cast<uint8_t>(d.Height & 0xFF), static_cast<uint8_t>(d.Height >> 8),
                               d.PackedFields};
    stream.WriteBuffer(bytes, sizeof bytes);
    localColors_->WriteTable(stream);
    EncodePixels(stream);
}

TGIFSubImage::TPackedPixels TGIFSubImage::EncodingParameters() const
{
    TPackedPixels p;
    if (localColors_->Count() > 0) {
        p.ColorCount = localColors_->Count();
        p.BitsPerPixel = localColors_->EntryBits();
    } else {
        // Without a local table the picture's largest bit depth is used and the count is 2^bits,
        // e.g. 8 gives 256; with no picture, 0 bits give 1.
        p.BitsPerPixel = Image() ? Image()->MaxBitsPerPixel() : 0;
        p.ColorCount = 1 << p.BitsPerPixel;
    }
    p.Encoding = Image() ? Image()->FrameEncoding : feLzw;
    return p;
}

void TGIFSubImage::EncodePixels(platform::TStream& stream)
{
    const TPackedPixels p = EncodingParameters();
    // Stored bytes are reused only when nothing that shaped them has changed; otherwise they would
    // be read back with the wrong code size or table.
    if (packed_ && !InterlaceFlag() && packed_->BitsPerPixel == p.BitsPerPixel &&
        packed_->ColorCount == p.ColorCount && packed_->Encoding == p.Encoding) {
        stream.WriteBuffer(packed_->ImageData.data(), packed_->ImageData.size());
        return;
    }
    const bool wasPacked = packed_ && pixels_.empty();
    // The const overload unpacks while keeping the packed form, instead of dropping it as the
    // non-const one does.
    const uint8_t* pixels = static_cast<const TGIFSubImage*>(this)->PixelData();
    if (p.Encoding == feRle) {
        TRLEEncoder encoder;
        encoder.EncodeFrame(stream, p.BitsPerPixel, Width(), Height(), InterlaceFlag(), pixels, p.ColorCount);
    } else {
        TLZWEncoder encoder;
        encoder.EncodeFrame(stream, p.BitsPerPixel, Width(), Height(), InterlaceFlag(), pixels, p.ColorCount);
    }
    // Indices decoded only to be written again go back to their packed form.
    if (wasPacked) {
        // Leaves the packed data as the only store again.
        pixels_.clear();
        pixels_.shrink_to_fit();
    }
}

}  // namespace gif
