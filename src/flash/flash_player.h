#pragma once
// The movie player that stands in for the Flash control: it loads an SWF file, keeps
// its timeline, seeks and plays on a clock the caller drives, and paints the frame it
// shows into a bitmap with the "ShowAll" scale mode. However a movie is made, a frame costs
// bounded work: scripts keep to an instruction budget per frame, and drawing to the limits
// of flash/render/drawing_limits.h (filters as the reference player limits them, a cap on
// one frame's shape and filter work).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class TBitmap;
}

namespace flash {

// What the player shows at one moment, copied so that another thread can paint it while
// the player goes on: the movie, the objects shown, the background colour and the size.
class TFrameSnapshot;

class TFlashPlayer {
public:
    TFlashPlayer();
    ~TFlashPlayer();
    TFlashPlayer(const TFlashPlayer&) = delete;
    TFlashPlayer& operator=(const TFlashPlayer&) = delete;

    // Writing a path loads that movie synchronously, shows frame 1 and starts playing
    // (looping). Writing "http://", any other URL or "" unloads; nothing is ever fetched.
    // Writing the same path again reloads from frame 1. A movie that fails to load leaves the
    // player empty (TotalFrames raises) and LoadError() says why. Reading gives the last value written.
    void SetMovie(const std::string& path);
    const std::string& Movie() const;
    bool Loaded() const;
    const std::string& LoadError() const;

    // 0xRRGGBB. Once written it overrides the movie's own colour and survives reloads.
    uint32_t BackgroundColor() const;
    void SetBackgroundColor(uint32_t rrggbb);
    // The colour the movie itself sets (white when it sets none); meaningful while loaded.
    uint32_t MovieBackgroundColor() const;

    bool Playing() const;
    void SetPlaying(bool playing);
    // The header's frame count; raises platform::Exception when nothing is loaded.
    int TotalFrames() const;
    void Play();
    void Stop();       // stays on the current frame
    void StopPlay();   // stays stopped, no rewind
    // 1-based; n <= 1 shows the first frame, n past the count the last. Never starts playback.
    // Gives exactly what playing frames 1..n from load gives, movie clips and script state
    // included, with the main timeline stepped to each of those frames whatever the movie's
    // own stops and jumps said (a script on frame n may still jump elsewhere).
    // Backward seeks are pixel-identical to forward ones.
    void GotoFrame(int frame);
    int CurrentFrame() const;  // 0 when nothing is loaded
    bool IsPlaying() const;
    // True once a script of the movie ran out of a frame's instructions: from then on none
    // of the movie's scripts runs, as when the reference player's slow-script prompt is
    // answered (a seek to a frame before that point runs them again).
    bool ScriptsStopped() const;

    // Header data of the loaded movie.
    double FrameRate() const;      // frames per second, from the 8.8 header value
    // A header rate of 0 plays at 12 frames per second, the authoring tools' default rate
    // (the scripts' clock counts frames at it too).
    static constexpr double kZeroRateFramesPerSecond = 12.0;
    // The rate playback runs at: FrameRate(), or kZeroRateFramesPerSecond when that is 0.
    double PlaybackRate() const;
    int StageWidth() const;        // XMax div 20
    int StageHeight() const;       // YMax div 20

    // Clock: advance playback by elapsed milliseconds at PlaybackRate(); returns
    // true when at least one frame of playback ran. Nothing runs while stopped.
    bool AdvanceTime(double milliseconds);
    // One frame of playback: enterFrame handlers run, the main timeline moves on (looping after
    // its last frame, or as its scripts stop and jump it), every movie clip advances once and
    // the frame's scripts run. Returns false, doing nothing, while stopped.
    bool AdvanceFrame();

    // The control's size in pixels: the capture size (550 x 400 until set).
    void SetSize(int width, int height);
    int Width() const;
    int Height() const;

    // The user's mouse and keys while the movie is previewed, between frames. Positions are
    // in the control's pixels, where PaintTo puts the stage. Buttons change state and the
    // movie's scripts run what the event calls for at once; the next paint shows it. Seeks
    // (GotoFrame) replay frames without any input. keyCode is the reference player's key
    // code (65 for A, 13 for Enter, 37 to 40 for the arrows), charCode the character typed
    // (0 for none).
    void MouseMove(double x, double y);
    void MouseDown(double x, double y);
    void MouseUp(double x, double y);
    void KeyDown(int keyCode, uint32_t charCode);
    void KeyUp(int keyCode, uint32_t charCode);

    // Receives every line the movie's scripts print with trace() (ActionScript 1/2 and 3),
    // from the next load on; an empty function drops them.
    void SetTraceSink(std::function<void(const std::string&)> sink);

    // Draws the frame shown into target at (0, 0); target becomes Width() x Height(), 24 bits.
    void PaintTo(platform::TBitmap& target) const;
    // Same picture into 32-bit BGRA memory (alpha 255) for an on-screen widget.
    void PaintToBgra(uint8_t* pixels, int width, int height, int strideBytes) const;
    // The frame shown, at the control's size, for a TFramePainter.
    std::shared_ptr<const TFrameSnapshot> Snapshot() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Paints snapshots, one at a time, on whatever thread it is used on; it keeps the drawing
// caches of the movie it painted last. Its pictures are those TFlashPlayer paints.
class TFramePainter {
public:
    // Painters made with the same share, each on a thread of its own, decode the bitmaps of
    // the movie they paint once between them (a share serves one movie at a time).
    class Share;
    static std::shared_ptr<Share> NewShare();
    explicit TFramePainter(std::shared_ptr<Share> share = nullptr);
    ~TFramePainter();
    TFramePainter(const TFramePainter&) = delete;
    TFramePainter& operator=(const TFramePainter&) = delete;

    // As TFlashPlayer::PaintTo and PaintToBgra. Painting stops soon after *giveUp turns
    // true; the result is then false and the picture unfinished.
    bool PaintTo(const TFrameSnapshot& frame, platform::TBitmap& target, const std::atomic<bool>* giveUp = nullptr);
    bool PaintToBgra(const TFrameSnapshot& frame, uint8_t* pixels, int width, int height, int strideBytes,
                     const std::atomic<bool>* giveUp = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace flash
