// Hiding what did not change: pixels that show the previous frame's colour become
// transparent so that the previous frame shows through them.
#include <algorithm>

#include "gif/gif_frame.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"

namespace gif {

namespace {

// The colour of an index in a map; an index beyond the map reads entry 0, as the map's
// own ColorAt does (without its warning, which would come once per pixel). An empty map
// has no colour.
bool ColorOf(const TGIFColorMap& map, int index, TGIFColor& color)
{
    if (map.Count() == 0)
        return false;
    color = map.Entry(index < map.Count() ? index : 0);
    return true;
}

bool UsesIndex(const TGIFSubImage& frame, uint8_t index)
{
    const uint8_t* p = frame.PixelData();
    return std::find(p, p + frame.PixelCount(), index) != p + frame.PixelCount();
}

int TransparentIndexOf(const TGIFSubImage& frame)
{
    return frame.IsTransparent() && frame.ControlExtension() ? frame.ControlExtension()->TransparentIndex() : -1;
}

}  // namespace

bool TGIFSubImage::CanAddTransparentColor() const
{
    if (localColors_->Count() > 0)
        return localColors_->Count() < 256;
    if (TGifPicture* image = Image(); image && image->GlobalColors().Count() > 0)
        return image->GlobalColors().Count() < 256;
    return false;
}

int TGIFSubImage::NewTransparentIndex()
{
    if (localColors_->Count() > 0)
        return localColors_->AppendColor(platform::clBlack);
    TGifPicture* image = Image();
    if (!image)
        return localColors_->AppendColor(platform::clBlack);
    // Another frame's transparent index is only free for this frame when no pixel here
    // shows that colour: otherwise those pixels would vanish too.
    for (int i = 0; i < image->Frames().ItemCount(); ++i) {
        const TGIFSubImage& other = image->Frames().FrameAt(i);
        if (&other == this || other.LocalColors().Count() > 0)
            continue;
        const int index = TransparentIndexOf(other);
        if (index < 0)
            continue;
        if (UsesIndex(*this, static_cast<uint8_t>(index)))
            break;
        return index;
    }
    return image->GlobalColors().AppendColor(platform::clBlack);
}

void TGIFSubImage::HideUnchangedPixels(TGIFSubImage* previous)
{
    if (IsBlank() || !previous || previous->IsBlank())
        return;
    if (const TGIFGraphicControlExtension* control = previous->ControlExtension()) {
        const int disposal = control->DisposalMethod();
        if (disposal == gdRestoreBackground || disposal == gdRestorePrevious)
            return;
    }
    const platform::TRect mine = BoundsBox();
    const platform::TRect theirs = previous->BoundsBox();
    const int left = std::max(mine.Left, theirs.Left), right = std::min(mine.Right, theirs.Right);
    const int top = std::max(mine.Top, theirs.Top), bottom = std::min(mine.Bottom, theirs.Bottom);
    if (left >= right || top >= bottom)
        return;

    int transparent = TransparentIndexOf(*this);
    const bool needsColor = transparent < 0;
    if (needsColor && !CanAddTransparentColor())
        return;
    const int previousTransparent = TransparentIndexOf(*previous);
    bool colorTaken = false;

    for (int y = top; y < bottom; ++y) {
        uint8_t* row = RowPointer(y - Top());
        const uint8_t* previousRow = previous->RowPointer(y - previous->Top());
        for (int x = left; x < right; ++x) {
            uint8_t& pixel = row[x - Left()];
            const uint8_t before = previousRow[x - previous->Left()];
            if ((!needsColor && pixel == transparent) || before == previousTransparent)
                continue;
            // Maps are looked up per pixel: taking a new colour may change them.
            const TGIFColorMap& myMap = ActiveColors();
            const TGIFColorMap& theirMap = previous->ActiveColors();
            bool same = &myMap == &theirMap && pixel == before;
            if (!same) {
                TGIFColor a, b;
                same = ColorOf(myMap, pixel, a) && ColorOf(theirMap, before, b) && a == b;
            }
            if (!same)
                continue;
            if (needsColor && !colorTaken) {
                transparent = NewTransparentIndex();
                colorTaken = true;
            }
            pixel = static_cast<uint8_t>(transparent);
        }
    }

    if (colorTaken) {
        TGIFGraphicControlExtension* control = ControlExtension();
        if (!control) {
            auto extension = std::make_unique<TGIFGraphicControlExtension>(this);
            control = extension.get();
            extensionItems_->AppendItem(std::move(extension));
        }
        control->MarkTransparent(true);
        control->ChooseTransparentIndex(static_cast<uint8_t>(transparent));
    }
    DropBitmap();
    DropMask();
}

}  // namespace gif
