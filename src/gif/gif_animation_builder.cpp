#include "gif/gif_animation_builder.h"

#include <algorithm>

#include "gif/application_extension.h"
#include "gif/gif_exception.h"
#include "gif/graphic_control_extension.h"

namespace gif {

namespace {

constexpr int64_t kMaxScreenSide = 65535;
constexpr uint32_t kMaxDelayHundredths = 65535;

void CheckFrameBitmap(const platform::TBitmap& bitmap, uint16_t left, uint16_t top)
{
    // Checked before the frame is appended, so a refused bitmap leaves no half frame.
    if (bitmap.Empty())
        RaiseGifError(msg::ImageEmpty);
    if (left + static_cast<int64_t>(bitmap.Width()) > kMaxScreenSide ||
        top + static_cast<int64_t>(bitmap.Height()) > kMaxScreenSide)
        RaiseGifError(msg::InvalidImageDimensions);
}

void DecorateFrame(TGIFSubImage& frame, bool first, bool transparent, uint32_t delayMs, uint16_t left, uint16_t top,
                   bool dispose)
{
    if (first) {
        auto loop = std::make_unique<TGIFAppExtNSLoop>(&frame);
        loop->LoopCount = 0;
        frame.ExtensionItems().AppendItem(std::move(loop));
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
    // Longer delays than the 16-bit field holds are kept at its maximum rather than wrapped.
    control->SetDelayHundredths(static_cast<uint16_t>(std::min(delayMs / 10, kMaxDelayHundredths)));
    if (transparent) {
        control->MarkTransparent(true);
        control->ChooseTransparentIndex(BottomLeftPixelIndex(frame));
        if (dispose)
            control->SetDisposalMethod(gdRestoreBackground);
    }
    frame.ExtensionItems().AppendItem(std::move(control));
    frame.SetBoundValue(TGIFSubImage::bvLeft, left);
    frame.SetBoundValue(TGIFSubImage::bvTop, top);
}

void ApplyAnimationSettings(TGifPicture& picture, bool useOctreeSystem)
{
    if (useOctreeSystem)
        picture.ReductionPalette = rpOctreeSystem;
    picture.DitherKind = dkFloydSteinberg;
    picture.FrameEncoding = feLzw;
}

}  // namespace

uint8_t BottomLeftPixelIndex(TGIFSubImage& frame) { return frame.PixelIndexAt(0, frame.Height() - 1); }

void TGifAnimationBuilder::BeginGifAnimation(bool useOctreeSystem)
{
    current_.reset();
    current_ = std::make_unique<TGifPicture>();
    ApplyAnimationSettings(*current_, useOctreeSystem);
}

int TGifAnimationBuilder::AddGifFrame(platform::TBitmap& bitmap, bool transparent, uint32_t delayMs, uint16_t left,
                                      uint16_t top, bool dispose)
{
    if (!current_)
        RaiseGifError(msg::NoAnimation);
    CheckFrameBitmap(bitmap, left, top);
    const int index = current_->AppendFrame(bitmap);
    TGIFSubImage& frame = current_->Frames().FrameAt(index);
    DecorateFrame(frame, index == 0, transparent, delayMs, left, top, dispose);
    // What stays of a finished frame is what the file needs: the reduced bitmap is only
    // a display cache, and the indices are kept as their compressed image data.
    frame.DropBitmap();
    frame.PackPixels();
    return index;
}

TGifEncodedFrame EncodeGifFrame(platform::TBitmap& bitmap, bool first, bool transparent, uint32_t delayMs,
                                uint16_t left, uint16_t top, bool dispose, bool useOctreeSystem)
{
    CheckFrameBitmap(bitmap, left, top);
    // A picture of the frame's own with the animation's settings: a frame's bytes depend on
    // nothing but its bitmap and these settings.
    TGifPicture picture;
    ApplyAnimationSettings(picture, useOctreeSystem);
    TGIFSubImage& frame = picture.Frames().FrameAt(picture.AppendFrame(bitmap));
    DecorateFrame(frame, first, transparent, delayMs, left, top, dispose);
    frame.DropBitmap();
    TGifEncodedFrame encoded;
    platform::TMemoryStream bytes;
    frame.SaveToStream(bytes);
    encoded.Bytes = std::move(bytes.Data());
    encoded.Right = frame.Left() + frame.Width();
    encoded.Bottom = frame.Top() + frame.Height();
    encoded.ColorResolution = frame.ResolutionBits();
    encoded.BitsPerPixel = frame.IndexBits();
    encoded.Version = frame.NeededVersion();
    return encoded;
}

std::unique_ptr<TGifPicture> TGifAnimationBuilder::FinishGifAnimation()
{
    if (!current_)
        return nullptr;
    // The caller gets the animation itself rather than a deep copy of it: the copy would
    // write the same bytes and double the memory for a moment. It leaves with the state a
    // fresh copy would have: the copied settings, its own defaults for the rest, no handlers.
    std::unique_ptr<TGifPicture> picture = std::move(current_);
    picture->PaletteBits = kDefaultPaletteBits;
    picture->FrameEncoding = feLzw;
    picture->PlaybackSpeed = kDefaultPlaybackSpeed;
    picture->OnGifWarning = nullptr;
    picture->OnProgress = nullptr;
    return picture;
}

}  // namespace gif
