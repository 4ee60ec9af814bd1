// A frame on screen: its indices rendered into an 8-bit bitmap with a transparency mask,
// drawn onto canvases (scaled, tiled, through the mask), and cropped to its opaque pixels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/dib_access.h"
#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "gif/mask_builder.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/masked_blit.h"
#include "gif/fixed_palettes.h"
#include "platform/delphi_math.h"

namespace gif {

namespace {

constexpr const char* kRendering = "Rendering...";

// Entries are compared position by position as colours through ColorFromQuad; a count mismatch
// fails at once.
bool SamePalette(const platform::TPalette& a, const std::vector<platform::TRGBQuad>& b)
{
    if (a.Count() != static_cast<int>(b.size()))
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (platform::ColorFromQuad(a[i]) != platform::ColorFromQuad(b[static_cast<size_t>(i)]))
            return false;
    return true;
}

}  // namespace

platform::TBitmap* TGIFSubImage::DisplayBitmap()
{
    // The cached bitmap is returned as is; blank frames return null and nothing is cached.
    if (cachedBitmap_)
        return cachedBitmap_.get();
    if (IsBlank())
        return nullptr;
    TGifPicture* image = Image();
    if (image)
        image->ReportProgress(this, TProgressStage::psStarting, 0, false, kRendering);
    try {
        // Progress reports bracket the render, and on failure the report ends at 0 before the
        // exception is rethrown.
        cachedBitmap_ = image && image->UseDither() ? RenderDitheredBitmap() : RenderBitmap();
    } catch (...) {
        if (image)
            image->ReportProgress(this, TProgressStage::psEnding, 0, image->PaletteModified, kRendering);
        throw;
    }
    if (image) {
        image->ReportProgress(this, TProgressStage::psEnding, 100, image->PaletteModified, kRendering);
        // When a render changed the picture's palette, the picture is told that this frame
        // changed.
        if (image->PaletteModified)
            image->Changed(this);
    }
    return cachedBitmap_.get();
}

std::unique_ptr<platform::TBitmap> TGIFSubImage::RenderBitmap()
{
    auto bitmap = std::make_unique<platform::TBitmap>();
    const platform::TPalette palette = DisplayPalette();
    // A blank frame gets a bitmap of the right size with no pixels copied into it.
    if (IsBlank()) {
        bitmap->SetSize(Width(), Height());
        return bitmap;
    }
    const int width = Width(), height = Height();
    TDIBWriter writer(*bitmap, platform::TPixelFormat::pf8bit, width, height, &palette);

    // The pending request is cleared whether or not a mask is built, so MaskReady renders again
    // only after maskNeeded_ is set anew.
    const bool maskWanted = maskNeeded_ && isTransparent_;
    maskNeeded_ = false;
    // Without a control extension index 0 is used, but it matters only when a mask is built, which
    // needs isTransparent_.
    const uint8_t t = controlExtension_ ? controlExtension_->TransparentIndex() : 0;
    std::unique_ptr<internal::TMaskBuilder> mask;
    if (maskWanted)
        mask = std::make_unique<internal::TMaskBuilder>(width, height);

    // Packed indices are read without giving up their packed form.
    const uint8_t* pixels = static_cast<const TGIFSubImage*>(this)->PixelData();
    TGifPicture* image = Image();
    for (int y = 0; y < height; ++y) {
        // Progress is reported every 32 rows; with height 100 it reports 0, 32, 64 and 96.
        if (image && y % 32 == 0)
            image->ReportProgress(this, TProgressStage::psRunning, y * 100 / height, false, kRendering);
        const uint8_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        std::memcpy(writer.RowAddress(y), src, static_cast<size_t>(width));
        if (mask) {
            for (int x = 0; x < width; ++x)
                if (src[x] == t)
                    mask->Mark(x, y);
        }
    }
    // mask_ is replaced only when the builder yields a mask; otherwise the previous mask stays.
    if (mask)
        if (auto made = mask->Take())
            mask_ = std::move(made);
    writer.Commit();
    return bitmap;
}

bool TGIFSubImage::MaskReady()
{
    // RenderBitmap builds the mask only while it renders, so a pending mask forces the cached
    // bitmap to be dropped and rendered again.
    if (maskNeeded_ && isTransparent_) {
        DropBitmap();
        DisplayBitmap();
    }
    return mask_ != nullptr;
}

platform::TPalette TGIFSubImage::DisplayPalette()
{
    // Sources are tried in order: the cached bitmap's colour table, the stored handle, a web-safe
    // palette when dithering, the local colour table, then the picture's palette. The last of
    // these is not stored.
    if (cachedBitmap_ && !cachedBitmap_->ColorTable().empty())
        return platform::TPalette(cachedBitmap_->ColorTable());
    if (paletteHandle_)
        return *paletteHandle_;
    TGifPicture* image = Image();
    if (image && image->UseDither()) {
        paletteHandle_ = std::make_unique<platform::TPalette>(MakeWebSafePalette());
        return *paletteHandle_;
    }
    if (localColors_->Count() > 0) {
        paletteHandle_ = std::make_unique<platform::TPalette>(localColors_->ToPalette());
        return *paletteHandle_;
    }
    return image ? image->GetPalette() : platform::TPalette();
}

void TGIFSubImage::SetDisplayPalette(std::unique_ptr<platform::TPalette> palette)
{
    // Null replacing null, or a palette equal to the stored one, changes nothing.
    if (!palette && !paletteHandle_)
        return;
    if (palette && paletteHandle_ && SamePalette(*palette, paletteHandle_->Entries()))
        return;
    paletteHandle_ = std::move(palette);
    // The cached bitmap is dropped only when its colour table no longer matches the new palette;
    // the picture is then marked palette-modified and notified.
    if (cachedBitmap_ && !(paletteHandle_ && SamePalette(*paletteHandle_, cachedBitmap_->ColorTable()))) {
        DropBitmap();
        if (TGifPicture* image = Image()) {
            image->PaletteModified = true;
            image->Changed(this);
        }
    }
}

void TGIFSubImage::AssignTo(platform::TBitmap& dest)
{
    const platform::TBitmap* bitmap = DisplayBitmap();
    // A frame with no display bitmap gives an empty bitmap.
    dest = bitmap ? *bitmap : platform::TBitmap();
}

platform::TRect TGIFSubImage::ScreenToRect(const platform::TRect& r) const
{
    const TGifPicture* image = Image();
    const int w = image ? image->Width() : 0;
    const int h = image ? image->Height() : 0;
    const int rw = r.Width(), rh = r.Height();
    // This maps the frame's place on the logical screen into r. For a 200x100 screen, a frame at
    // left 50 with width 100, and r 400 wide from 0, x runs from 100 to 300.
    return platform::Rect(r.Left + platform::MulDiv(Left(), rw, w), r.Top + platform::MulDiv(Top(), rh, h),
                          r.Left + platform::MulDiv(Left() + Width(), rw, w),
                          r.Top + platform::MulDiv(Top() + Height(), rh, h));
}

void TGIFSubImage::PaintFrame(platform::TBitmap& canvas, const platform::TRect& r, bool transparent, bool tile)
{
    // Tiling uses r unscaled, with the frame at its native size.
    if (tile)
        PaintStretched(canvas, r, transparent, true);
    else
        PaintStretched(canvas, ScreenToRect(r), transparent, false);
}

void TGIFSubImage::PaintStretched(platform::TBitmap& canvas, const platform::TRect& r, bool transparent, bool tile)
{
    const TGifPicture* image = Image();
    // A picture without a screen size gives no grid; its frames are drawn once.
    const int stepX = image && image->Width() > 0 ? image->Width() : std::max(Width(), 1);
    const int stepY = image && image->Height() > 0 ? image->Height() : std::max(Height(), 1);
    auto eachTile = [&](auto draw) {
        // Tiles start at r's corner plus the frame's offset and repeat every screen width and
        // height; with a 100-wide screen, left 10 and r from 0 to 250, columns fall at 10, 110 and
        // 210.
        for (int x = r.Left + Left(); x < r.Right; x += stepX)
            for (int y = r.Top + Top(); y < r.Bottom; y += stepY)
                draw(platform::Rect(x, y, x + Width(), y + Height()));
    };

    // The masked path is taken only when it is asked for, the frame is transparent and a mask can
    // be had; otherwise the bitmap is drawn opaque.
    if (transparent && isTransparent_ && MaskReady()) {
        const platform::TBitmap* bitmap = DisplayBitmap();
        if (!bitmap)
            return;
        const platform::TRect whole = platform::Rect(0, 0, bitmap->Width(), bitmap->Height());
        if (tile)
            eachTile([&](const platform::TRect& cell) { MaskedStretchBlt(canvas, cell, *bitmap, whole, *mask_); });
        else
            MaskedStretchBlt(canvas, r, *bitmap, whole, *mask_);
        return;
    }
    const platform::TBitmap* bitmap = DisplayBitmap();
    if (!bitmap)
        return;
    const platform::TRect whole = platform::Rect(0, 0, bitmap->Width(), bitmap->Height());
    if (tile)
        eachTile([&](const platform::TRect& cell) { StretchDraw(canvas, cell, *bitmap, whole); });
    else
        StretchDraw(canvas, r, *bitmap, whole);
}

void TGIFSubImage::TrimTransparent()
{
    if (IsBlank() || !isTransparent_ || !controlExtension_)
        return;
    const uint8_t t = controlExtension_->TransparentIndex();
    const int width = Width(), height = Height();
    const uint8_t* p = PixelData();
    auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; };
    auto columnClear = [&](int x, int top, int bottom) {
        for (int y = top; y <= bottom; ++y)
            if (at(x, y) != t)
                return false;
        return true;
    };
    auto rowClear = [&](int y, int left, int right) {
        for (int x = left; x <= right; ++x)
            if (at(x, y) != t)
                return false;
        return true;
    };
    // The frame shrinks to the smallest box holding a non-transparent index. Columns are peeled
    // from the left and then the right over all rows, then rows from the top and bottom within the
    // surviving columns.
    int l = 0, r = width - 1, top = 0, b = height - 1;
    while (l <= r && columnClear(l, top, b))
        ++l;
    while (l <= r && columnClear(r, top, b))
        --r;
    if (l <= r) {
        while (top <= b && rowClear(top, l, r))
            ++top;
        while (top <= b && rowClear(b, l, r))
            --b;
    }
    // A frame in which every pixel is transparent is reset rather than cropped.
    if (l > r || top > b) {
        ResetFrame();
        return;
    }
    const int newWidth = r - l + 1, newHeight = b - top + 1;
    std::vector<uint8_t> trimmed(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));
    for (int y = 0; y < newHeight; ++y)
        std::memcpy(trimmed.data() + static_cast<size_t>(y) * static_cast<size_t>(newWidth),
                    p + static_cast<size_t>(y + top) * static_cast<size_t>(width) + static_cast<size_t>(l),
                    static_cast<size_t>(newWidth));
    pixels_ = std::move(trimmed);
    // Written directly: the logical screen stays as it is.
    descriptor_.Left = static_cast<uint16_t>(descriptor_.Left + l);
    descriptor_.Top = static_cast<uint16_t>(descriptor_.Top + top);
    descriptor_.Width = static_cast<uint16_t>(newWidth);
    descriptor_.Height = static_cast<uint16_t>(newHeight);
    // The cached bitmap and mask still have the old size, so both are dropped.
    DropBitmap();
    DropMask();
}

}  // namespace gif
