#pragma once
// One frame of a GIF picture: its image descriptor (place and size on the logical
// screen, packed flags), local colour map, colour indices (one byte per pixel, rows
// top-down), the extensions written before it, and its display caches.
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/color_map.h"
#include "gif/extension_list.h"
#include "gif/gif_item.h"
#include "gif/read_limits.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"

namespace gif {

class TGIFGraphicControlExtension;

// The ten bytes of an image descriptor, written as they stand.
struct TGifImageDescriptor {
    uint8_t Separator = 0x2C;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    // Bit 7 local table; bit 6 interlaced; bit 5 sorted; bits 4-3 reserved;
    // bits 2-0 table size as 2^(value+1).
    uint8_t PackedFields = 0;
};

class TGIFSubImage : public TGIFItem {
public:
    // Selectors of BoundValue and SetBoundValue.
    enum : int { bvLeft = 1, bvTop = 2, bvWidth = 3, bvHeight = 4 };

    explicit TGIFSubImage(TGifPicture* image);
    ~TGIFSubImage() override;

    // Bounds.
    const TGifImageDescriptor& Descriptor() const { return descriptor_; }
    void SetPackedFields(uint8_t packed) { descriptor_.PackedFields = packed; }
    int Left() const { return descriptor_.Left; }
    int Top() const { return descriptor_.Top; }
    int Width() const { return descriptor_.Width; }
    int Height() const { return descriptor_.Height; }
    int BoundValue(int index) const;
    // Any other selector does nothing.
    void SetBoundValue(int index, int value);
    // A new size drops the pixels (the new store is all zeros) and the caches; the
    // picture's logical screen grows to hold the frame. Values, and left + width or
    // top + height, above 65535 fail with "Invalid image dimensions".
    void ApplyBounds(int left, int top, int width, int height);
    platform::TRect BoundsBox() const;
    bool IsBlank() const;
    bool InterlaceFlag() const { return descriptor_.PackedFields & 0x40; }

    // Colours.
    TGIFLocalColorMap& LocalColors() { return *localColors_; }
    const TGIFLocalColorMap& LocalColors() const { return *localColors_; }
    // The local map when it has entries, else the picture's global map when that has
    // entries, else the (empty) local map.
    TGIFColorMap& ActiveColors();
    const TGIFColorMap& ActiveColors() const;
    int IndexBits() const { return localColors_->EntryBits(); }
    int ResolutionBits() const { return IndexBits() - 1; }

    // Extensions and transparency.
    TGIFExtensionList& ExtensionItems() { return *extensionItems_; }
    const TGIFExtensionList& ExtensionItems() const { return *extensionItems_; }
    bool IsTransparent() const { return isTransparent_; }
    void SetIsTransparent(bool value) { isTransparent_ = value; }
    // The first graphic control extension made for this frame; the list owns it.
    TGIFGraphicControlExtension* ControlExtension() const { return controlExtension_; }
    void SetControlExtension(TGIFGraphicControlExtension* extension) { controlExtension_ = extension; }

    // Pixels: Width() x Height() indices, zero-filled when allocated. Packed indices are
    // brought back first: for writing (the packed form is then dropped) or for reading.
    uint8_t* PixelData()
    {
        if (packed_)
            UnpackPixels(false);
        return pixels_.data();
    }
    const uint8_t* PixelData() const
    {
        if (packed_ && pixels_.empty())
            UnpackPixels(true);
        return pixels_.data();
    }
    int64_t PixelCount() const
    {
        return packed_ ? static_cast<int64_t>(Width()) * Height() : static_cast<int64_t>(pixels_.size());
    }
    void AllocPixels();
    void FreePixels();
    // Compact storage (frame_packing.cpp): the indices are kept as the image data they are
    // written as, and the pixel store is freed; saving then writes those bytes as they
    // stand while the frame's colours and the picture's encoding stay as they were. Gives
    // false, keeping the pixels, when they cannot be written as they stand (an index
    // outside the colour table, an interlaced frame, no colour table).
    bool PackPixels();
    bool PixelsPacked() const { return packed_ != nullptr; }
    // Allocates when needed; "Image is empty" for a frame without area.
    void NeedPixels();
    // "Invalid pixel coordinates" outside the frame.
    uint8_t* RowPointer(int y);
    uint8_t PixelIndexAt(int x, int y);

    // Display caches: the bitmap that was indexed or rendered, and the transparency mask.
    platform::TBitmap* CachedBitmap() const { return cachedBitmap_.get(); }
    bool BitmapCached() const { return cachedBitmap_ != nullptr; }
    platform::TBitmap& FreshBitmap();
    void DropBitmap() { cachedBitmap_.reset(); }
    platform::TBitmap* Mask() const { return mask_.get(); }
    void SetMask(std::unique_ptr<platform::TBitmap> mask) { mask_ = std::move(mask); }
    bool MaskNeeded() const { return maskNeeded_; }
    void SetMaskNeeded(bool value) { maskNeeded_ = value; }
    void DropMask();

    // Frees the extensions, empties the local map, drops pixels and caches and sets the
    // size to 0 x 0. Left and top stay.
    void ResetFrame();

    // Deep copy of another frame: descriptor bytes as they stand (the logical screen is
    // not touched), transparency, pixels, local map, every extension (rebuilt from its
    // own bytes) and the cached bitmap. None resets the frame; itself does nothing.
    void Assign(TGIFSubImage* source);
    // Import of a bitmap (frame_import.cpp): the frame takes the bitmap's size (the
    // logical screen grows to hold it); 1-, 4- and 8-bit bitmaps keep their indices and
    // colour table, any other format is reduced with the picture's ReductionPalette,
    // DitherKind and PaletteBits (the source is converted to 24 bits in place), and the
    // result stays in CachedBitmap. A transparent bitmap (Transparent set) marks the
    // pixels of its TransparentColor transparent. An empty bitmap leaves the frame reset.
    void Assign(platform::TBitmap& bitmap);
    // Import of any other picture (a PNG picture, a decoded picture, a GIF picture): the
    // picture's own copy into a bitmap, or when it has none the picture drawn onto a 24-bit
    // bitmap of its size, then the bitmap import above, so a picture marked transparent
    // brings its transparent colour along. An empty picture leaves the frame reset; one
    // that can be neither copied nor drawn raises the drawing's error.
    void Assign(platform::TGraphic& graphic);

    // Marks the pixels where the mask (any format, read at 8 bits) is not 0 transparent,
    // with black appended to the local map after it has been sorted by use and stripped
    // of unused entries; nothing when the map then has 0 or 256 entries.
    void AddTransparencyMask(platform::TBitmap& mask);
    // Turns pixels that show the same colour as the previous frame (which stays on screen)
    // transparent (unchanged_pixels.cpp).
    void HideUnchangedPixels(TGIFSubImage* previous);
    bool CanAddTransparentColor() const;
    // A colour index for transparency: black appended to the local map, or with no local
    // map another frame's transparent index that no pixel of this frame uses, or black
    // appended to the global map.
    int NewTransparentIndex();

    // The packed byte as written: a frame with local colours is written non-interlaced.
    void PrepareDescriptor();
    // 89a with a sorted local map or any extension, else 87a.
    TGifSpecVersion NeededVersion() const override;
    // Extensions, then (unless blank) descriptor, local colour table and image data.
    void SaveToStream(platform::TStream& stream) override;
    // The image data: minimum code size, code sub-blocks, terminator.
    void EncodePixels(platform::TStream& stream);

    // Reads the extensions, then (unless the trailer or a 0 byte follows) the descriptor,
    // local colour table and image data. A width or height of 0 takes the logical screen's
    // (warning "Image exceeds Logical Screen size"); reading never grows the screen.
    // A short descriptor or table fails with "Premature end of data"; a frame larger than
    // the limits with "Invalid image dimensions".
    void LoadFromStream(platform::TStream& stream) override;
    void LoadFromStream(platform::TStream& stream, const TGifReadLimits& limits);
    // The image data into the indices, plain or interlaced. Indices the data does not
    // reach keep the transparent index (0 when the frame is opaque); running out of data
    // only warns. A minimum code size outside 2..8 fails with "Invalid GIF data".
    void DecodePixels(platform::TStream& stream);

    // Display (frame_rendering.cpp). Canvases are bitmaps.
    // The cached bitmap, rendered on first use ("Rendering..." progress); none when blank.
    platform::TBitmap* DisplayBitmap();
    // A new 8-bit bitmap of the indices over DisplayPalette, and the transparency mask
    // when one is due: bit 1 for every pixel of the transparent index, none when no
    // pixel has it. The dithered one maps each pixel's colour onto the web-safe cube.
    std::unique_ptr<platform::TBitmap> RenderBitmap();
    std::unique_ptr<platform::TBitmap> RenderDitheredBitmap();
    // True when the frame has a mask, rendering once to make it when it is due.
    bool MaskReady();
    // The cached bitmap's colour table, else the kept palette, else (kept) the web-safe
    // palette when the picture dithers or the local colours, else the picture's palette.
    platform::TPalette DisplayPalette();
    // Replaces the kept palette (none drops it); a cached bitmap of other colours is
    // dropped and the picture told that its palette changed.
    void SetDisplayPalette(std::unique_ptr<platform::TPalette> palette);
    // The destination becomes a copy of DisplayBitmap (empty for a blank frame).
    void AssignTo(platform::TBitmap& dest);
    // The frame's bounds mapped from the logical screen into r (rounded).
    platform::TRect ScreenToRect(const platform::TRect& r) const;
    // Draws the frame at its place within r (or, tiled, from r's corner in steps of the
    // screen size), transparent pixels keeping the canvas when transparent is set.
    void PaintFrame(platform::TBitmap& canvas, const platform::TRect& r, bool transparent, bool tile);
    void PaintStretched(platform::TBitmap& canvas, const platform::TRect& r, bool transparent, bool tile);
    // Crops a transparent frame to its opaque pixels; a frame with none is reset. The
    // logical screen is left as it is.
    void TrimTransparent();

private:
    // The image data of packed indices and what it was written with.
    struct TPackedPixels {
        std::vector<uint8_t> ImageData;
        int BitsPerPixel = 0;
        int ColorCount = 0;
        int Encoding = 0;
    };
    // Decodes packed indices into the pixel store, keeping or dropping the packed form.
    void UnpackPixels(bool keepPacked) const;
    // What EncodePixels writes with: bits per pixel and colours of the active table, the encoding.
    TPackedPixels EncodingParameters() const;

    TGifImageDescriptor descriptor_;
    std::unique_ptr<TGIFLocalColorMap> localColors_;
    std::unique_ptr<TGIFExtensionList> extensionItems_;
    // Mutable: reading packed indices decodes them here.
    mutable std::vector<uint8_t> pixels_;
    mutable std::unique_ptr<TPackedPixels> packed_;
    bool isTransparent_ = false;
    TGIFGraphicControlExtension* controlExtension_ = nullptr;
    std::unique_ptr<platform::TBitmap> cachedBitmap_;
    std::unique_ptr<platform::TBitmap> mask_;
    bool maskNeeded_ = true;
    std::unique_ptr<platform::TPalette> paletteHandle_;  // palette kept for display
};

}  // namespace gif
