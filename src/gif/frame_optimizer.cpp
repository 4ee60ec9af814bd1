/*
 * Shrinks a picture before it is saved by running up to five passes over its frames in a fixed
 * order: colour-table sorting, tidying of transparency flags and disposal methods, hiding of
 * pixels that match an earlier frame, trimming of transparent borders, and removal of extensions
 * and frames that carry nothing. All painters are stopped and their lock is held for the whole
 * run, so no painter starts while frames change. Progress is measured against six steps per frame,
 * counted once at the start. When the first tidy pass, the hide pass or the trim pass is skipped,
 * the count still advances by the steps that pass would have used. Any exception ends the progress
 * report at 0 and is rethrown.
 */
#include "gif/frame_optimizer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "gif/application_extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extensions.h"
#include "platform/delphi_math.h"

namespace gif {

namespace {

constexpr const char* kOptimizing = "Optimizing...";

// A frame without a graphic control extension counts as disposal 0.
int DisposalOf(const TGIFSubImage& frame)
{
    return frame.ControlExtension() ? frame.ControlExtension()->DisposalMethod() : 0;
}

// Transparency counts only when a control extension exists to hold the index, which lets the tidy
// and trim passes call ControlExtension() without a null check.
bool IsMarkedTransparent(const TGIFSubImage& frame) { return frame.IsTransparent() && frame.ControlExtension(); }

platform::TRect Intersection(const platform::TRect& a, const platform::TRect& b)
{
    // Right and Bottom are exclusive, so (0,0,10,10) and (10,0,20,10) share no column and yield
    // the default TRect, which callers compare against.
    const platform::TRect r = platform::Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top),
                                             std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
    return r.Left < r.Right && r.Top < r.Bottom ? r : platform::TRect{};
}

// Extensions that carry nothing a viewer needs; the looping extension only counts on
// frame 0 of an animation.
bool IsDisposableExtension(const TGIFExtension& ext, int frameIndex, int frameCount)
{
    if (dynamic_cast<const TGIFCommentExtension*>(&ext) || dynamic_cast<const TGIFTextExtension*>(&ext) ||
        dynamic_cast<const TGIFUnknownAppExtension*>(&ext))
        return true;
    // The loop extension is kept only on frame 0 of a picture with more than one frame; on any
    // other frame, or in a single-frame picture, it is dropped.
    if (dynamic_cast<const TGIFAppExtNSLoop*>(&ext))
        return !(frameIndex == 0 && frameCount > 1);
    return false;
}

}  // namespace

bool ContainsByte(const uint8_t* bytes, uint8_t value, int64_t count)
{
    // memchr is reached only for a positive count, so a count of 0 or less returns false without
    // touching bytes.
    return count > 0 && std::memchr(bytes, value, static_cast<size_t>(count)) != nullptr;
}

void TGifPicture::OptimizeFrames(uint8_t options, TReductionPalette reductionPalette)
{
    if (Empty())
        return;
    StopAllPainters();
    // No painter may start while frames change.
    std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
    ReportProgress(this, TProgressStage::psStarting, 0, false, kOptimizing);
    try {
        // The total is taken from the frame count before any pass runs; frames deleted later do
        // not lower it.
        const int total = 6 * Frames().ItemCount();
        int steps = 0;
        auto advance = [&](int n) {
            steps += n;
            ReportProgress(this, TProgressStage::psRunning, platform::MulDiv(steps, 100, total), false, kOptimizing);
        };
        TGifPictureList& frames = Frames();

        if (options & ofSortColors) {
            if (GlobalColors().Count() > 0)
                GlobalColors().OptimizeOrder();
            for (int k = 0; k < frames.ItemCount(); ++k) {
                // Only frames with a local colour table advance progress here.
                if (frames.FrameAt(k).LocalColors().Count() == 0)
                    continue;
                frames.FrameAt(k).LocalColors().OptimizeOrder();
                advance(1);
            }
        }

        if (options & ofTidy) {
            for (int k = 0; k < frames.ItemCount(); ++k) {
                TGIFSubImage& frame = frames.FrameAt(k);
                // A frame without pixels has nothing to decide it by; it keeps its flag.
                if (!IsMarkedTransparent(frame) || frame.IsBlank())
                    continue;
                // The flag is cleared when the transparent index occurs nowhere in the frame's
                // pixels.
                if (!ContainsByte(frame.PixelData(), frame.ControlExtension()->TransparentIndex(), frame.PixelCount())) {
                    frame.ControlExtension()->MarkTransparent(false);
                    advance(1);
                }
            }
            for (int k = 0; k + 1 < frames.ItemCount(); ++k) {
                TGIFSubImage& frame = frames.FrameAt(k);
                const TGIFSubImage& next = frames.FrameAt(k + 1);
                const int disposal = DisposalOf(frame);
                // Only frames that restore to background or to the previous state, followed by an
                // opaque frame, are considered.
                if ((disposal != gdRestoreBackground && disposal != gdRestorePrevious) || IsMarkedTransparent(next))
                    continue;
                // Example: frame (0,0,100,100) and next (10,10,50,50) overlap in exactly next's
                // box, so the disposal becomes unspecified; a partial overlap only advances
                // progress.
                const platform::TRect overlap = Intersection(frame.BoundsBox(), next.BoundsBox());
                if (overlap == platform::TRect{})
                    continue;
                advance(1);
                // The opaque next frame covers everything the restore would show.
                if (overlap == next.BoundsBox())
                    frame.ControlExtension()->SetDisposalMethod(gdUnspecified);
            }
        } else {
            // When tidy is skipped, this stands in for the two tidy loops.
            advance(2 * frames.ItemCount());
        }

        if (options & ofHideUnchanged) {
            // The pass runs from the last frame back, so each frame is compared with a reference
            // this pass has not yet altered.
            for (int k = frames.ItemCount() - 1; k >= 1; --k) {
                int reference = k - 1;
                // The reference skips back past restore-previous frames but never below frame 1;
                // with frames 1 to 3 all restore-previous, k = 4 takes frame 1.
                while (reference > 1 && DisposalOf(frames.FrameAt(reference)) == gdRestorePrevious)
                    --reference;
                frames.FrameAt(k).HideUnchangedPixels(&frames.FrameAt(reference));
                advance(1);
            }
        } else {
            advance(frames.ItemCount());
        }

        if (options & ofTrim) {
            // The pass runs backwards, so DeleteItem(k) shifts only frames already visited.
            for (int k = frames.ItemCount() - 1; k >= 0; --k) {
                TGIFSubImage& frame = frames.FrameAt(k);
                if (frame.IsBlank() || !IsMarkedTransparent(frame))
                    continue;
                // The delay is read before trimming because an emptied frame is deleted.
                const uint16_t delay = frame.ControlExtension()->DelayHundredths();
                frame.TrimTransparent();
                if (frame.IsBlank()) {
                    // An emptied frame hands its delay to the previous frame when that one is
                    // marked transparent, so delays of 10 and 5 become 15 on the earlier frame.
                    if (k > 0 && IsMarkedTransparent(frames.FrameAt(k - 1))) {
                        TGIFGraphicControlExtension& previous = *frames.FrameAt(k - 1).ControlExtension();
                        previous.SetDelayHundredths(static_cast<uint16_t>(previous.DelayHundredths() + delay));
                    }
                    frames.DeleteItem(k);
                }
                advance(1);
            }
        } else {
            advance(frames.ItemCount());
        }

        if (options & ofTidy) {
            for (int k = frames.ItemCount() - 1; k >= 0; --k) {
                TGIFSubImage& frame = frames.FrameAt(k);
                TGIFExtensionList& extensions = frame.ExtensionItems();
                // The count is read on every iteration, because deleting later frames lowers it.
                const int count = frames.ItemCount();
                for (int e = extensions.ItemCount() - 1; e >= 0; --e)
                    if (IsDisposableExtension(extensions.ExtensionAt(e), k, count))
                        extensions.DeleteItem(e);
                if (TGIFGraphicControlExtension* control = frame.ControlExtension()) {
                    const bool single = count == 1;
                    // The control extension goes when it has no transparency, wants no user input,
                    // and either has zero delay with a disposal below restore-background or
                    // belongs to the only frame.
                    if ((control->DelayHundredths() == 0 || single) && !control->HasTransparency() &&
                        !control->WantsUserInput() && (control->DisposalMethod() < gdRestoreBackground || single))
                        extensions.DeleteItem(extensions.IndexOf(control));
                }
                // Deletion happens only after the extensions have been pruned, so a blank frame
                // that held only disposable extensions is removed as well.
                if (frame.IsBlank() && extensions.ItemCount() == 0)
                    frames.DeleteItem(k);
                advance(1);
            }
        }

        // This check runs after every pass has already changed the frames, so the error leaves the
        // optimised frames in place.
        if (!(options & ofTidy) && (options & ofReduce) && reductionPalette == rpCustom)
            RaiseGifError(msg::InvalidReductionMethod);
    } catch (...) {
        ReportProgress(this, TProgressStage::psEnding, 0, true, kOptimizing);
        throw;
    }
    ReportProgress(this, TProgressStage::psEnding, 100, true, kOptimizing);
}

}  // namespace gif
