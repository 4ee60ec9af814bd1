#pragma once
// Plays a GIF picture on a canvas: steps through the frames with their delays, honours
// their disposal methods and the looping extension, and reports through five events.
// A threaded painter runs on its own thread but does everything that touches the canvas,
// the frames' bitmaps or the event handlers on the picture's thread (thread_sync.h);
// one that is not threaded runs at once inside the call that starts it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bitmap.h"

namespace gif {

class TGifPicture;
class TGIFPainter;

using TPainterEvent = std::function<void(TGIFPainter& painter)>;

// Timing of painted animations, in hundredths of a second unless stated.
inline constexpr int kMsPerHundredth = 12;
inline constexpr int kDefaultFrameDelay = 10;
inline constexpr int kMinFrameDelay = 3;
inline constexpr int kMaxFrameDelay = 1000;  // painters that are not threaded only
inline constexpr int kWaitSliceMs = 100;

// The milliseconds to wait before the next frame: its delay x 12 less half the time spent
// since the last wait ended, scaled by 100 / speed (rounded). failed is set when the
// result does not fit, for which the caller waits 12000 ms.
int PainterWaitMs(int nextDelay, int64_t elapsedMs, int speed, bool& failed);

// The painters of one picture. The picture's thread alone changes the list; a painter
// that has ended stays in it, detached, until the picture reaps it.
struct TPainterList {
    std::recursive_mutex Lock;
    std::vector<std::unique_ptr<TGIFPainter>> Items;
    TGIFPainter* DrawPainter = nullptr;
};

class TGIFPainter {
public:
    TGIFPainter(TGifPicture* image, uint16_t options, const platform::TRect& rect, platform::TBitmap& canvas);
    ~TGIFPainter();
    TGIFPainter(const TGIFPainter&) = delete;
    TGIFPainter& operator=(const TGIFPainter&) = delete;

    // Starts the thread of a threaded painter (one that is not has already run).
    void Launch();
    // Asks the painter to stop; a threaded one is woken from its wait.
    void Halt();

    TGifPicture* Image() const { return image_; }
    platform::TBitmap& Canvas() const { return canvas_; }
    const platform::TRect& PaintRect() const { return rect_; }
    uint16_t Options() const { return options_; }
    int Speed() const { return speed_; }
    bool Threaded() const;
    bool Terminated() const { return terminated_; }
    bool HasPainted() const { return hasPainted_; }
    int FrameDisposal() const { return frameDisposal_; }
    int PrevDisposal() const { return prevDisposal_; }
    // True once the painter has ended and left its picture.
    bool Detached() const { return detached_; }

    // The frame being shown, -1 when not painting. An OnFrameEnd handler may set it to
    // choose the next frame.
    std::atomic<int> ActiveFrame{-1};

    TPainterEvent OnPaintStart;
    TPainterEvent OnFrameStart;
    TPainterEvent OnFrameEnd;
    TPainterEvent OnLoopRestart;
    TPainterEvent OnPaintEnd;

private:
    friend class TGifPicture;

    // The whole run: passes, loops, frames. An exception ends the painter and is kept.
    void Execute();
    void RunThread();
    void Detach();
    // On the picture's thread: through SynchronizeCall when threaded, else directly.
    // Nothing happens once the painter is terminated.
    void RunInContext(const std::function<void()>& call);
    void FireHandler(const TPainterEvent& handler);
    void WaitForNextFrame(int nextDelay, int64_t& lastTime, int64_t& overshoot);
    void PaintPlain();
    void PaintBuffered();
    void RestoreArea(platform::TBitmap& buffer);

    TGifPicture* image_;
    platform::TBitmap& canvas_;
    const platform::TRect rect_;
    const uint16_t options_;
    const int speed_;
    int targetWidth_ = 0;   // the canvas's size when painting began (poCheckCanvas)
    int targetHeight_ = 0;
    platform::TColor background_ = 0;
    int frameDisposal_ = 1;
    int prevDisposal_ = 1;
    std::atomic<bool> hasPainted_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> restartRequested_{false};
    std::atomic<bool> detached_{false};
    std::exception_ptr pendingError_;
    TGIFPainter** ownerRef_ = nullptr;

    std::unique_ptr<platform::TBitmap> underBuffer_;
    std::unique_ptr<platform::TBitmap> composeBuffer_;
    std::unique_ptr<platform::TBitmap> savedBackground_;

    // The wake event: auto-reset; it ends a threaded painter's wait early.
    std::mutex wakeLock_;
    std::condition_variable wakeSignal_;
    bool woken_ = false;

    std::thread thread_;
};

}  // namespace gif
