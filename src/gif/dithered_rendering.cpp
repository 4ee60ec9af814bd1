// A frame rendered for a paletted display: every pixel's colour dithered onto the
// web-safe cube.
#include <cstring>

#include "gif/color_lookups.h"
#include "gif/dib_access.h"
#include "gif/dither_engines.h"
#include "gif/gif_frame.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/mask_builder.h"

namespace gif {

// Paints the frame into a new 8-bit bitmap with the display palette, one row at a time. Each
// pixel's colour is dithered by Floyd-Steinberg onto the cube lookup. When a mask was asked for
// and the frame is transparent, pixels with the transparent index are marked in the mask instead.
// A blank frame returns a bitmap of the frame's size with no rows written.
std::unique_ptr<platform::TBitmap> TGIFSubImage::RenderDitheredBitmap()
{
    auto bitmap = std::make_unique<platform::TBitmap>();
    const platform::TPalette palette = DisplayPalette();
    if (IsBlank()) {
        bitmap->SetSize(Width(), Height());
        return bitmap;
    }
    const int width = Width(), height = Height();
    TDIBWriter writer(*bitmap, platform::TPixelFormat::pf8bit, width, height, &palette);

    // The request is consumed here, so the next render builds no mask unless it is set again.
    const bool maskWanted = maskNeeded_ && isTransparent_;
    maskNeeded_ = false;
    const uint8_t t = controlExtension_ ? controlExtension_->TransparentIndex() : 0;
    const TGIFColorMap& colors = ActiveColors();
    // An empty table yields the default colour, and an index past the table's end falls back to
    // entry 0: index 40 in a 32-entry table reads entry 0.
    auto colorOf = [&](int index) {
        if (colors.Count() == 0)
            return TGIFColor{};
        return colors.Entry(index < colors.Count() ? index : 0);
    };

    TNetscapeColorLookup lookup;
    TChosenColor chosen;
    // Transparent pixels keep a fill the mask hides: the cube's entry for their colour.
    const TGIFColor transparent = colorOf(t);
    const uint8_t fill = lookup.NearestColor(transparent.Red, transparent.Green, transparent.Blue, chosen);
    TFloydSteinbergDitherer<TNetscapeColorLookup> ditherer(width, lookup);
    std::unique_ptr<internal::TMaskBuilder> mask;
    if (maskWanted)
        mask = std::make_unique<internal::TMaskBuilder>(width, height);

    const uint8_t* pixels = static_cast<const TGIFSubImage*>(this)->PixelData();
    TGifPicture* image = Image();
    for (int y = 0; y < height; ++y) {
        // Percent done comes from rows finished, so row 64 of 200 reports 32.
        if (image && y % 32 == 0)
            image->ReportProgress(this, TProgressStage::psRunning, y * 100 / height, false, "Rendering...");
        const uint8_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t* row = writer.RowAddress(y);
        if (maskWanted)
            std::memset(row, fill, static_cast<size_t>(width));
        // Serpentine: the ditherer says where each row starts and which way it runs.
        for (int n = 0; n < width; ++n) {
            // n only counts pixels; the column comes from the ditherer, so both src and row are
            // indexed by x.
            const int x = ditherer.Column();
            const uint8_t index = src[x];
            if (mask && index == t) {
                mask->Mark(x, y);
                ditherer.StepColumn();
                continue;
            }
            const TGIFColor c = colorOf(index);
            row[x] = ditherer.DitherPixel(c.Red, c.Green, c.Blue, chosen);
        }
        ditherer.StartNextRow();
    }
    if (mask)
        if (auto made = mask->Take())
            mask_ = std::move(made);
    writer.Commit();
    return bitmap;
}

}  // namespace gif
