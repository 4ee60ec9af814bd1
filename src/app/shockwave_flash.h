#pragma once
// The movie control of the main window: shows the movie player in a widget, drives its
// playback from a timer at the movie's rate, repaints when the shown frame changes, and
// passes the members the program uses on to the player.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "flash/flash_player.h"
#include "platform/ui/control.h"

class QTimer;
class QElapsedTimer;

namespace platform {
class TBitmap;
}

namespace app {

class TPaintWorker;

class TShockwaveFlash : public ui::TControl {
public:
    TShockwaveFlash(ui::TComponent* owner, ui::TWinControl* parent);
    ~TShockwaveFlash() override;

    // A path loads the movie and starts it; "http://" or "" unloads. Reading gives the last value.
    std::string Movie() const;
    void SetMovie(const std::string& path);
    // 0xRRGGBB.
    uint32_t BackgroundColor() const;
    void SetBackgroundColor(uint32_t rrggbb);
    bool Playing() const;
    void SetPlaying(bool playing);
    // Raises platform::Exception when no movie is loaded.
    int TotalFrames() const;
    void Play();
    void Stop();
    void StopPlay();
    void GotoFrame(int frame);
    int CurrentFrame() const;
    bool IsPlaying() const;

    // The frame shown, drawn into target at (0, 0) at the control's size (24 bits). It is
    // painted off the window's thread while the window's messages are handled; once giveUp
    // answers true the painting stops, and the result is false with no picture in target.
    bool PaintTo(platform::TBitmap& target, const std::function<bool()>& giveUp = {});
    // True while the window's picture of the movie is not yet that of the frame shown.
    bool PreviewPending() const;
    // True while PaintTo or PaintFrame is painting.
    bool Capturing() const;

    // The frame shown at the control's size, to be painted by PaintFrame, on any thread.
    std::shared_ptr<const flash::TFrameSnapshot> CaptureFrame();
    // Paints a frame CaptureFrame gave into target (24 bits); safe on several threads at once,
    // each borrowing a painter of its own. Once *giveUp turns true the painting stops and the
    // result is false.
    bool PaintFrame(const flash::TFrameSnapshot& frame, platform::TBitmap& target, const std::atomic<bool>* giveUp);
    // Frees the painters PaintFrame kept, with their drawing caches.
    void ReleaseFramePainters();

    // A movie advanced by hand plays only as far as the player is told (Player().AdvanceFrame),
    // never from the control's clock, so what it shows does not depend on elapsed time.
    bool AdvancedByHand() const { return byHand_; }
    void SetAdvancedByHand(bool byHand);

    flash::TFlashPlayer& Player() { return *player_; }
    const flash::TFlashPlayer& Player() const { return *player_; }
    // How many seeks were asked of the control since it was made.
    int GotoFrameCalls() const { return gotoFrameCalls_; }

    // Stored settings of the original control; the player always works this way.
    static constexpr const char* WindowMode = "Window";
    static constexpr const char* Quality = "High";
    static constexpr const char* ScaleMode = "ShowAll";

    // The user's mouse and keys reach the movie while previewing; a conversion turns that
    // off, so nothing moves the movie between a frame's seek and its capture.
    bool InputEnabled() const { return inputEnabled_; }
    void SetInputEnabled(bool enabled) { inputEnabled_ = enabled; }

    // Called by the widget.
    void PaintWidget();
    void SyncSize();
    // kind: 0 move, 1 left button down, 2 left button up; at the widget's pixel.
    void MouseInput(int kind, double x, double y);
    // The reference player's key code and the character typed (0 for none).
    void KeyInput(bool down, int keyCode, uint32_t charCode);

protected:
    void SetGeometry(int left, int top, int width, int height) override;

private:
    void Refresh();
    void UpdateClock();
    void Tick();

    std::unique_ptr<flash::TFlashPlayer> player_;
    // What the painters of frames share: the preview's, and those PaintFrame keeps idle.
    std::shared_ptr<flash::TFramePainter::Share> framePainterShare_;
    std::unique_ptr<TPaintWorker> painter_;
    std::mutex framePaintersLock_;
    std::vector<std::unique_ptr<flash::TFramePainter>> framePainters_;
    std::atomic<int> framePaints_{0};                                   // under way
    int previewWidth_ = 0, previewHeight_ = 0;  // the size of the last preview asked for
    uint64_t movieGeneration_ = 0;               // pictures of an earlier movie are dropped
    std::unique_ptr<QTimer> clock_;
    std::unique_ptr<QElapsedTimer> elapsed_;
    int gotoFrameCalls_ = 0;
    bool dirty_ = true;
    bool inputEnabled_ = true;
    bool byHand_ = false;
};

// The reference player's key code for a Qt key (65 for Qt::Key_A, 13 for Return); 0 for
// keys it has no code for.
int FlashKeyCode(int qtKey);

}  // namespace app
