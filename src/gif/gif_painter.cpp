/*
 * Plays a picture's frames on a canvas. The constructor picks the background colour and creates
 * off-screen bitmaps only when some frame's disposal or poClearOnLoop needs them; their presence
 * later selects buffered painting. Execute runs restart passes, loop passes and frames. For each
 * frame it waits the previous delay, fires OnFrameStart, reads the frame's extensions, paints,
 * works out the next delay and fires OnFrameEnd. A threaded painter runs Execute on its own thread
 * from Launch and hands painting and handlers to the picture's thread; Halt sets the terminated
 * flag and wakes its wait.
 */
#include "gif/gif_painter.h"

#include <chrono>
#include <limits>

#include "gif/application_extension.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/thread_sync.h"
#include "platform/delphi_math.h"

namespace gif {

namespace {

using platform::TBitmap;
using platform::TRect;

// A steady clock, so changes to the wall clock cannot stretch or cut a wait.
int64_t ClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Methods 4 to 7 are undefined; they keep the frame, as method 1 does.
int NormalDisposal(int method) { return method <= 3 ? method : 1; }

constexpr platform::TColor kWindowColor = platform::clWhite;

}  // namespace

// Delay 10, 40 ms elapsed, speed 100: 10*12 - 20 = 100 ms; at speed 200 this gives 50 ms. A speed
// of zero or less also fails.
int PainterWaitMs(int nextDelay, int64_t elapsedMs, int speed, bool& failed)
{
    failed = false;
    const int64_t numerator = static_cast<int64_t>(nextDelay) * kMsPerHundredth - elapsedMs / 2;
    // The numerator is kept within the int32 range divided by 100, so the scaling by 100 cannot
    // overflow.
    if (speed <= 0 || numerator < std::numeric_limits<int32_t>::min() / 100 ||
        numerator > std::numeric_limits<int32_t>::max() / 100) {
        failed = true;
        return 12000;
    }
    return platform::MulDiv(static_cast<int32_t>(numerator), 100, speed);
}

TGIFPainter::TGIFPainter(TGifPicture* image, uint16_t options, const TRect& rect, TBitmap& canvas)
    : image_(image), canvas_(canvas), rect_(rect), options_(options), speed_(image->PlaybackSpeed)
{
    const TGifPictureList& frames = image->Frames();

    // Only the low 24 bits of PaintBackground are taken as the colour.
    if (image->PaintBackground != kNoPaintBackground)
        background_ = image->PaintBackground & 0xFFFFFF;
    else if (image->GlobalColors().Count() > 0)
        background_ = image->ScreenBackgroundColor();
    else
        background_ = kWindowColor;

    // poClearOnLoop counts as a restore of the background, since frame 0's area is restored at the
    // start of each pass.
    bool restores = (options & poClearOnLoop) != 0;
    bool restoresPrevious = false;
    for (int i = 0; i < frames.ItemCount(); ++i) {
        if (const TGIFGraphicControlExtension* control = frames.FrameAt(i).ControlExtension()) {
            restores |= control->DisposalMethod() == gdRestoreBackground;
            restoresPrevious |= control->DisposalMethod() == gdRestorePrevious;
        }
    }
    const TRect whole = platform::Rect(0, 0, rect.Width(), rect.Height());
    auto copyOfTarget = [&] {
        // A rectangle with negative width or height gives an empty bitmap.
        auto buffer = std::make_unique<TBitmap>(std::max(rect.Width(), 0), std::max(rect.Height(), 0));
        buffer->CopyRect(whole, canvas, rect);
        return buffer;
    };
    // The canvas as it was before any frame, kept so transparent painting can restore the real
    // background later.
    if (restores && (options & poTransparent))
        savedBackground_ = copyOfTarget();
    // Without any kind of restore no buffers exist, and Execute then paints each frame straight
    // onto the canvas.
    if (restores || restoresPrevious) {
        underBuffer_ = copyOfTarget();
        composeBuffer_ = std::make_unique<TBitmap>(std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    }
}

TGIFPainter::~TGIFPainter()
{
    // Blocks until the thread has finished Execute and its Detach call; an endless animation that
    // was not halted never finishes.
    if (thread_.joinable())
        thread_.join();
}

bool TGIFPainter::Threaded() const { return options_ & poThreaded; }

void TGIFPainter::Launch()
{
    // A second call while the thread exists does nothing.
    if (Threaded() && !thread_.joinable())
        thread_ = std::thread(&TGIFPainter::RunThread, this);
}

void TGIFPainter::Halt()
{
    // Set before the wake, so the woken thread already sees it when it checks.
    terminated_ = true;
    if (!Threaded())
        return;
    {
        // Set under the lock, so a waiter between its predicate check and its sleep cannot miss
        // it.
        std::lock_guard<std::mutex> guard(wakeLock_);
        woken_ = true;
    }
    wakeSignal_.notify_all();
    // A painter never launched still has to run to its end, where it leaves the picture.
    Launch();
}

void TGIFPainter::RunThread()
{
    Execute();
    // Leaving the picture touches its painter list: that happens on the picture's thread.
    SynchronizeCall([this] { Detach(); });
}

void TGIFPainter::Detach()
{
    // A second call does nothing.
    if (detached_)
        return;
    if (TGifPicture* image = image_) {
        TPainterList& list = image->Painters();
        std::lock_guard<std::recursive_mutex> guard(list.Lock);
        // The owner's slot is cleared only if it still points at this painter, so a slot since
        // given to another painter is left alone.
        if (ownerRef_ && *ownerRef_ == this)
            *ownerRef_ = nullptr;
        ownerRef_ = nullptr;
        image_ = nullptr;
    }
    // A detached painter keeps no bitmaps while it waits to be reaped.
    underBuffer_.reset();
    composeBuffer_.reset();
    savedBackground_.reset();
    detached_ = true;
}

void TGIFPainter::RunInContext(const std::function<void()>& call)
{
    // Once terminated, painting and handlers are dropped, so a halted painter draws nothing more.
    if (terminated_)
        return;
    if (Threaded())
        SynchronizeCall(call);
    else
        call();
}

void TGIFPainter::FireHandler(const TPainterEvent& handler)
{
    if (handler)
        RunInContext([&] { handler(*this); });
}

void TGIFPainter::WaitForNextFrame(int nextDelay, int64_t& lastTime, int64_t& overshoot)
{
    // A zero delay, the first frame of a threaded painter, neither waits nor renders ahead, and
    // leaves lastTime as it was.
    if (nextDelay <= 0) {
        std::this_thread::yield();
        return;
    }
    // The frame's bitmap is made before the wait, so that drawing it takes no time later.
    const int frame = ActiveFrame;
    // The frame index is taken once and the range checked again, since a handler may change
    // ActiveFrame or the frames may change.
    RunInContext([&] {
        if (image_ && frame >= 0 && frame < image_->Frames().ItemCount())
            image_->Frames().FrameAt(frame).DisplayBitmap();
    });
    const int64_t now = ClockMs();
    int64_t waitMs;
    if (speed_ > 0) {
        bool failed = false;
        waitMs = PainterWaitMs(nextDelay, now - lastTime - overshoot, speed_, failed);
        // overshoot keeps the wait just set, so the next elapsed time counts only time after the
        // wait. E.g. wait 100 ms, next call 130 ms later: elapsed 30, and 15 ms comes off the next
        // wait.
        overshoot = failed ? 0 : waitMs;
    } else {
        // With no positive speed, a threaded painter waits until it is woken; one that is not
        // threaded waits 12000 ms.
        waitMs = Threaded() ? -1 : 12000;
    }
    lastTime = now;

    if (Threaded()) {
        // Already late: the next frame follows at once and woken_ is left untouched.
        if (waitMs <= 0 && speed_ > 0)
            return;
        std::unique_lock<std::mutex> guard(wakeLock_);
        bool woken = true;
        if (waitMs < 0)
            wakeSignal_.wait(guard, [&] { return woken_; });
        else
            woken = wakeSignal_.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return woken_; });
        // Cleared after every wait, as an auto-reset event, so one wake ends only one wait.
        woken_ = false;
        // After an early wake, timing starts again from now and the old overshoot is dropped.
        if (woken) {
            overshoot = 0;
            lastTime = ClockMs();
        }
        return;
    }
    // At least 1 ms, so a painter that is not threaded always sleeps and pumps once per frame.
    waitMs = std::max<int64_t>(waitMs, 1);
    while (waitMs > 0 && !terminated_ && !restartRequested_) {
        const int64_t before = ClockMs();
        // Slices of at most 100 ms keep the checks frequent: 250 ms sleeps as 100, 100 and 50.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(waitMs, kWaitSliceMs)));
        // The measured time is subtracted, not the requested time, so oversleeping shortens the
        // rest of the wait.
        waitMs -= ClockMs() - before;
        // The caller's window stays responsive; a quit request ends the painter.
        if (image_ && image_->OnPumpMessages && !terminated_ && !restartRequested_ && !image_->OnPumpMessages())
            terminated_ = true;
    }
}

void TGIFPainter::Execute()
{
    try {
        if (options_ & poCheckCanvas) {
            targetWidth_ = canvas_.Width();
            targetHeight_ = canvas_.Height();
        }
        // Set only to enter the loop once; it is cleared inside, so only a restart requested
        // during the run repeats the whole run.
        restartRequested_ = true;
        while (restartRequested_ && !terminated_) {
            ActiveFrame = 0;
            FireHandler(OnPaintStart);
            hasPainted_ = false;
            restartRequested_ = false;

            // One pass unless a loop extension changes it.
            int64_t loopsLeft = 1;
            int loopStart = 0;
            bool loopSeen = false;
            // A threaded painter shows its first frame at once; one that is not threaded first
            // waits one hundredth.
            int nextDelay = Threaded() ? 0 : 1;
            prevDisposal_ = 1;
            int64_t lastTime = ClockMs();
            int64_t overshoot = 0;

            // A count of -1 never reaches 0, since only positive counts are decremented, so it
            // loops until halted.
            while ((loopsLeft != 0 || (options_ & poLoopForever)) && !terminated_ && !restartRequested_) {
                // Later passes start at the frame that carried the loop extension; frames before
                // it are shown only in the first pass.
                ActiveFrame = loopStart;
                // OnLoopRestart is not fired before anything has been painted.
                if (hasPainted_)
                    FireHandler(OnLoopRestart);
                for (;;) {
                    const int frameIndex = ActiveFrame;
                    // image_ is null once detached, and a handler may have set an index outside
                    // the frames.
                    if (!image_ || frameIndex < 0 || frameIndex >= image_->Frames().ItemCount() || terminated_ ||
                        restartRequested_)
                        break;
                    const TGIFSubImage& frame = image_->Frames().FrameAt(frameIndex);
                    // An empty frame ends the pass's frames.
                    if (frame.IsBlank())
                        break;

                    WaitForNextFrame(nextDelay, lastTime, overshoot);
                    if (terminated_)
                        break;
                    FireHandler(OnFrameStart);
                    if (terminated_)
                        break;

                    frameDisposal_ = 1;
                    const TGIFGraphicControlExtension* control = nullptr;
                    const TGIFExtensionList& extensions = frame.ExtensionItems();
                    for (int e = 0; e < extensions.ItemCount(); ++e) {
                        const TGIFExtension& ext = extensions.ExtensionAt(e);
                        // Only the first loop extension counts. With LoopCount 3 the count is
                        // decremented after each pass (3, 2, 1, 0), giving three passes. A count
                        // of 0 plays forever only when threaded; otherwise it reaches 0 after one
                        // pass.
                        if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&ext); loop && !loopSeen) {
                            loopSeen = true;
                            loopsLeft = loop->LoopCount;
                            if ((loop->LoopCount == 0 || (options_ & poLoopForever)) && Threaded())
                                loopsLeft = -1;
                            loopStart = frameIndex;
                        } else if (const auto* c = dynamic_cast<const TGIFGraphicControlExtension*>(&ext)) {
                            control = c;
                            // When a frame has several control extensions, the last one's disposal
                            // and delay are used.
                            frameDisposal_ = NormalDisposal(c->DisposalMethod());
                        }
                    }

                    RunInContext([this] {
                        if (underBuffer_)
                            PaintBuffered();
                        else
                            PaintPlain();
                    });
                    // Kept so that the next frame's restore-previous can tell whether the
                    // under-buffer still holds the picture from before it.
                    prevDisposal_ = frameDisposal_;
                    if (terminated_)
                        break;

                    // No delay, or zero, means 10 hundredths. Otherwise the delay is at least 3,
                    // and at most 1000 when not threaded: 1 becomes 3, and 2000 becomes 1000.
                    nextDelay = kDefaultFrameDelay;
                    if (control && control->DelayHundredths() > 0) {
                        nextDelay = std::max<int>(control->DelayHundredths(), kMinFrameDelay);
                        if (nextDelay > kMaxFrameDelay && !Threaded())
                            nextDelay = kMaxFrameDelay;
                    }

                    FireHandler(OnFrameEnd);
                    if (terminated_)
                        break;
                    // Advanced only if the OnFrameEnd handler did not choose another frame.
                    if (ActiveFrame == frameIndex)
                        ActiveFrame = frameIndex + 1;
                    // Without poAnimate only the first frame is shown.
                    if (!(options_ & poAnimate))
                        break;
                }
                if (loopsLeft > 0)
                    --loopsLeft;
                // Looping needs both poAnimate and poLoop; otherwise the run ends after one pass.
                if (!((options_ & poAnimate) && (options_ & poLoop)))
                    break;
            }
            if (terminated_)
                break;
        }
        ActiveFrame = -1;
        // RunInContext skips this once terminated, so a halted painter does not fire OnPaintEnd.
        FireHandler(OnPaintEnd);
    } catch (...) {
        // Any exception ends the run; it is kept in pendingError_ instead of escaping the thread.
        terminated_ = true;
        pendingError_ = std::current_exception();
    }
}

void TGIFPainter::PaintPlain()
{
    TGIFSubImage& frame = image_->Frames().FrameAt(ActiveFrame);
    frame.PaintFrame(canvas_, rect_, options_ & poTransparent, options_ & poTile);
    hasPainted_ = true;
}

void TGIFPainter::PaintBuffered()
{
    // If the canvas was resized or emptied since painting began, the painter stops instead of
    // drawing.
    if ((options_ & poCheckCanvas) && (canvas_.Width() != targetWidth_ || canvas_.Height() != targetHeight_ ||
                                       canvas_.Empty())) {
        terminated_ = true;
        return;
    }
    // With poClearOnLoop, frame 0's area in the under-buffer is restored before each pass paints
    // it again.
    const bool clearFirst = (options_ & poClearOnLoop) && ActiveFrame == 0;
    const TRect whole = platform::Rect(0, 0, rect_.Width(), rect_.Height());
    TBitmap* surface = underBuffer_.get();
    TRect surfaceRect = whole;
    bool show = true;
    bool clearAfter = false;
    // With restore-background the frame is shown and then its area is cleared in the under-buffer.
    // With restore-previous it is drawn so that the under-buffer stays as it was. Otherwise the
    // frame stays in the under-buffer for the next frame.
    switch (frameDisposal_) {
    case gdRestoreBackground:
        clearAfter = true;
        break;
    case gdRestorePrevious:
        if (prevDisposal_ <= gdKeep) {
            // The under-buffer keeps the picture from before this frame.
            surface = &canvas_;
            surfaceRect = rect_;
            show = false;
        } else {
            // The under-buffer is copied into the compose buffer so that the frame is drawn over
            // the copy, leaving the under-buffer untouched.
            composeBuffer_->CopyRect(whole, *underBuffer_, whole);
            surface = composeBuffer_.get();
        }
        break;
    default:
        break;
    }
    if (clearFirst)
        RestoreArea(*underBuffer_);
    TGIFSubImage& frame = image_->Frames().FrameAt(ActiveFrame);
    frame.PaintFrame(*surface, surfaceRect, options_ & poTransparent, options_ & poTile);
    // Whatever was drawn off screen is copied onto the canvas's rectangle.
    if (show)
        canvas_.CopyRect(rect_, *surface, whole);
    if (clearAfter)
        RestoreArea(*underBuffer_);
    hasPainted_ = true;
}

void TGIFPainter::RestoreArea(TBitmap& buffer)
{
    // Only the active frame's rectangle is restored, not the whole buffer.
    const TGIFSubImage& frame = image_->Frames().FrameAt(ActiveFrame);
    const TRect whole = platform::Rect(0, 0, buffer.Width(), buffer.Height());
    // At least 1, so a picture of zero size cannot make the tile loops endless.
    const int stepX = std::max(image_->Width(), 1);
    const int stepY = std::max(image_->Height(), 1);
    auto eachCell = [&](auto act) {
        for (int x = 0; x < buffer.Width(); x += stepX)
            for (int y = 0; y < buffer.Height(); y += stepY)
                act(platform::Rect(x + frame.Left(), y + frame.Top(), x + frame.Left() + frame.Width(),
                                   y + frame.Top() + frame.Height()));
    };
    const bool tile = options_ & poTile;
    // Transparent painting copies back the canvas as it was at the start; otherwise the area is
    // filled with the background colour.
    if ((options_ & poTransparent) && savedBackground_) {
        if (tile)
            eachCell([&](const TRect& r) { buffer.CopyRect(r, *savedBackground_, r); });
        else {
            const TRect r = frame.ScreenToRect(whole);
            buffer.CopyRect(r, *savedBackground_, r);
        }
        return;
    }
    // The tiled fill happens only when the frame differs from the picture in both width and
    // height; otherwise a single rectangle is filled.
    if (tile && frame.Width() != image_->Width() && frame.Height() != image_->Height())
        eachCell([&](const TRect& r) { buffer.FillRect(r, background_); });
    else
        buffer.FillRect(frame.ScreenToRect(whole), background_);
}

}  // namespace gif
