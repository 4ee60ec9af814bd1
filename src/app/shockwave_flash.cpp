/*
 * Wraps a flash::TFlashPlayer as a window control. FlashView passes mouse, key, paint and resize
 * events to TShockwaveFlash, which drives the player and marks the picture dirty. Pictures for the
 * window and captures are painted by a TPaintWorker off the window's thread. PaintFrame paints on
 * its caller's thread with painters taken from a pool that share one painter share. A precise
 * QTimer advances the player by the real time elapsed while it plays and is not advanced by hand.
 * movieGeneration_ lets pictures made for an earlier movie be dropped.
 */
#include "app/shockwave_flash.h"

#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/paint_worker.h"
#include "flash/flash_player.h"
#include "platform/bitmap.h"

namespace app {

namespace {

class FlashView : public QWidget {
public:
    FlashView(QWidget* parent, TShockwaveFlash* control) : QWidget(parent), control_(control)
    {
        setFocusPolicy(Qt::StrongFocus);
        // PaintWidget draws over the widget itself, filling the background whenever the image is
        // smaller, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Moves with no button held are delivered too, so the movie sees the pointer hover.
        setMouseTracking(true);
    }
    // The last picture the worker finished. PaintWidget draws it until a newer one arrives.
    QImage image;

protected:
    // The left button goes to the movie; the right one opens the program's menu and a
    // double-click goes full screen (the application's message hook takes both first).
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            control_->MouseInput(1, e->position().x(), e->position().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            control_->MouseInput(2, e->position().x(), e->position().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override { control_->MouseInput(0, e->position().x(), e->position().y()); }
    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

    void paintEvent(QPaintEvent*) override { control_->PaintWidget(); }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        control_->SyncSize();
    }

private:
    void Key(QKeyEvent* e, bool down)
    {
        // A held key repeats as release-and-press pairs. The repeated releases are dropped, so the
        // movie gets one release, when the key really comes up.
        if (e->isAutoRepeat() && !down)
            return;
        const QString text = e->text();
        // Only a single printable character is passed. Codes below 8 and DEL give 0, and so does
        // Shift alone, whose text is empty.
        const uint32_t ch = text.size() == 1 && text[0].unicode() >= 8 && text[0].unicode() != 127 ? text[0].unicode() : 0;
        control_->KeyInput(down, FlashKeyCode(e->key()), ch);
    }

    TShockwaveFlash* control_;
};

FlashView* View(QWidget* w) { return static_cast<FlashView*>(w); }

}  // namespace

TShockwaveFlash::TShockwaveFlash(ui::TComponent* owner, ui::TWinControl* parent)
    : ui::TControl(owner, parent),
      player_(std::make_unique<flash::TFlashPlayer>()),
      framePainterShare_(flash::TFramePainter::NewShare()),
      painter_(std::make_unique<TPaintWorker>(framePainterShare_)),
      clock_(std::make_unique<QTimer>()),
      elapsed_(std::make_unique<QElapsedTimer>())
{
    clock_->setTimerType(Qt::PreciseTimer);
    QObject::connect(clock_.get(), &QTimer::timeout, clock_.get(), [this] { ui::Invoke([this] { Tick(); }); });
    SetWidget(new FlashView(ParentWidgetOf(parent), this));
    SyncSize();
}

TShockwaveFlash::~TShockwaveFlash()
{
    clock_->stop();
    // The worker goes before the widget its pictures are for.
    painter_.reset();
}

std::string TShockwaveFlash::Movie() const { return player_->Movie(); }

void TShockwaveFlash::SetMovie(const std::string& path)
{
    SyncSize();
    // Bumped before the load, so a picture requested under the old movie fails the generation
    // check in PaintWidget's callback. The cleared image keeps the old movie off the window
    // meanwhile.
    ++movieGeneration_;
    View(Widget())->image = QImage();
    player_->SetMovie(path);
    UpdateClock();
    Refresh();
}

uint32_t TShockwaveFlash::BackgroundColor() const { return player_->BackgroundColor(); }

void TShockwaveFlash::SetBackgroundColor(uint32_t rrggbb)
{
    player_->SetBackgroundColor(rrggbb);
    Refresh();
}

bool TShockwaveFlash::Playing() const { return player_->Playing(); }

void TShockwaveFlash::SetPlaying(bool playing)
{
    player_->SetPlaying(playing);
    UpdateClock();
}

int TShockwaveFlash::TotalFrames() const { return player_->TotalFrames(); }

void TShockwaveFlash::Play()
{
    player_->Play();
    UpdateClock();
}

void TShockwaveFlash::Stop()
{
    player_->Stop();
    UpdateClock();
    Refresh();
}

void TShockwaveFlash::StopPlay()
{
    player_->StopPlay();
    UpdateClock();
    Refresh();
}

void TShockwaveFlash::GotoFrame(int frame)
{
    ++gotoFrameCalls_;
    player_->GotoFrame(frame);
    Refresh();
}

int TShockwaveFlash::CurrentFrame() const { return player_->CurrentFrame(); }

bool TShockwaveFlash::IsPlaying() const { return player_->IsPlaying(); }

bool TShockwaveFlash::PaintTo(platform::TBitmap& target, const std::function<bool()>& giveUp)
{
    SyncSize();
    // The snapshot is taken here on the caller's thread; only its painting runs on the worker, and
    // the call returns when that ends or is given up.
    return painter_->Capture(player_->Snapshot(), target, giveUp);
}

// Also true while any PaintFrame call is painting, which framePaints_ counts.
bool TShockwaveFlash::Capturing() const { return painter_->Capturing() || framePaints_ > 0; }

std::shared_ptr<const flash::TFrameSnapshot> TShockwaveFlash::CaptureFrame()
{
    SyncSize();
    return player_->Snapshot();
}

bool TShockwaveFlash::PaintFrame(const flash::TFrameSnapshot& frame, platform::TBitmap& target,
                                 const std::atomic<bool>* giveUp)
{
    std::unique_ptr<flash::TFramePainter> painter;
    {
        std::lock_guard hold(framePaintersLock_);
        // A painter is taken from the pool under the lock and used outside it, so several callers
        // can paint at once, each with its own painter; new painters join the pool when returned.
        if (!framePainters_.empty()) {
            painter = std::move(framePainters_.back());
            framePainters_.pop_back();
        } else {
            painter = std::make_unique<flash::TFramePainter>(framePainterShare_);
        }
    }
    ++framePaints_;
    bool painted = false;
    try {
        painted = painter->PaintTo(frame, target, giveUp);
    } catch (...) {
        // On a throw, the count still drops, and the painter is destroyed rather than returned to
        // the pool.
        --framePaints_;
        throw;
    }
    --framePaints_;
    std::lock_guard hold(framePaintersLock_);
    framePainters_.push_back(std::move(painter));
    return painted;
}

void TShockwaveFlash::ReleaseFramePainters()
{
    std::lock_guard hold(framePaintersLock_);
    framePainters_.clear();
}

// Pending while a repaint is asked for, or while the worker holds or paints a picture. Nothing is
// pending with no movie loaded.
bool TShockwaveFlash::PreviewPending() const { return player_->Loaded() && (dirty_ || painter_->Busy()); }

void TShockwaveFlash::SetGeometry(int left, int top, int width, int height)
{
    ui::TControl::SetGeometry(left, top, width, height);
    SyncSize();
}

void TShockwaveFlash::SyncSize()
{
    // A control of zero width or height still gives the player 1x1. The player is resized and
    // repainted only when its size actually changed.
    const int w = std::max(1, Width()), h = std::max(1, Height());
    if (player_->Width() != w || player_->Height() != h) {
        player_->SetSize(w, h);
        Refresh();
    }
}

void TShockwaveFlash::Refresh()
{
    dirty_ = true;
    if (Widget())
        Widget()->update();
}

void TShockwaveFlash::PaintWidget()
{
    FlashView* v = View(Widget());
    const int w = std::max(1, v->width()), h = std::max(1, v->height());
    const uint32_t c = player_->BackgroundColor();
    // c is 0xRRGGBB; for example, 0xFFFFFF gives 255 in each channel, which is white.
    const QColor background((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    QPainter p(v);
    if (!player_->Loaded()) {
        dirty_ = false;
        p.fillRect(v->rect(), background);
        return;
    }
    // A new picture is requested when something changed or the size differs from the last request;
    // otherwise the last picture is drawn again.
    if (dirty_ || previewWidth_ != w || previewHeight_ != h) {
        SyncSize();
        dirty_ = false;
        previewWidth_ = w;
        previewHeight_ = h;
        // Painted off the window's thread: the window shows the last picture until it comes.
        painter_->RequestPreview(player_->Snapshot(), w, h, [this, generation = movieGeneration_](const QImage& image) {
            if (generation != movieGeneration_)
                return;
            View(Widget())->image = image;
            Widget()->update();
        });
    }
    // An image smaller than the widget (none yet, or one made at a smaller size) would leave parts
    // uncovered, so the background is filled first.
    if (v->image.width() < w || v->image.height() < h)
        p.fillRect(v->rect(), background);
    p.drawImage(0, 0, v->image);
}

void TShockwaveFlash::MouseInput(int kind, double x, double y)
{
    if (!inputEnabled_ || !player_->Loaded())
        return;
    SyncSize();
    switch (kind) {
    case 1: player_->MouseDown(x, y); break;
    case 2: player_->MouseUp(x, y); break;
    default: player_->MouseMove(x, y); break;
    }
    Refresh();
}

void TShockwaveFlash::KeyInput(bool down, int keyCode, uint32_t charCode)
{
    // A key with neither a mapped code nor a character is not sent.
    if (!inputEnabled_ || !player_->Loaded() || (keyCode == 0 && charCode == 0))
        return;
    if (down)
        player_->KeyDown(keyCode, charCode);
    else
        player_->KeyUp(keyCode, charCode);
    Refresh();
}

int FlashKeyCode(int qtKey)
{
    // Letters and digits keep their value, since Qt uses their ASCII codes for them. F1 maps to
    // 112, so F12 maps to 123.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // the same ASCII codes
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 112 + (qtKey - Qt::Key_F1);
    // The shifted and unshifted characters of one key share a code; for example, ';' and ':' both
    // give 186. Keys not listed give 0.
    static const std::pair<int, int> kKeys[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9}, {Qt::Key_Backtab, 9}, {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16}, {Qt::Key_Control, 17}, {Qt::Key_Alt, 18}, {Qt::Key_Pause, 19}, {Qt::Key_CapsLock, 20},
        {Qt::Key_Escape, 27}, {Qt::Key_Space, 32}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
        {Qt::Key_Home, 36}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46}, {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
        {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186}, {Qt::Key_Equal, 187}, {Qt::Key_Plus, 187},
        {Qt::Key_Comma, 188}, {Qt::Key_Less, 188}, {Qt::Key_Minus, 189}, {Qt::Key_Underscore, 189},
        {Qt::Key_Period, 190}, {Qt::Key_Greater, 190}, {Qt::Key_Slash, 191}, {Qt::Key_Question, 191},
        {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219},
        {Qt::Key_Backslash, 220}, {Qt::Key_Bar, 220}, {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
        {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
    };
    for (const auto& [qt, code] : kKeys)
        if (qt == qtKey)
            return code;
    return 0;
}

void TShockwaveFlash::SetAdvancedByHand(bool byHand)
{
    byHand_ = byHand;
    UpdateClock();
}

void TShockwaveFlash::UpdateClock()
{
    if (player_->Loaded() && player_->IsPlaying() && !byHand_) {
        // A running clock keeps its interval; a changed rate takes effect only after the clock
        // stops and starts again.
        if (!clock_->isActive()) {
            const double rate = player_->PlaybackRate();
            // Tick at the frame rate (the clock passes the real time elapsed, so late ticks catch up).
            const int interval = rate > 0 ? std::clamp(static_cast<int>(std::floor(1000.0 / rate)), 1, 1000) : 1000;
            // Started with the clock, so the first tick measures from here.
            elapsed_->start();
            clock_->start(interval);
        }
    } else {
        clock_->stop();
    }
}

void TShockwaveFlash::Tick()
{
    // The real time since the last tick in milliseconds, so a late tick advances the movie
    // further.
    const double ms = static_cast<double>(elapsed_->nsecsElapsed()) / 1e6;
    elapsed_->restart();
    if (player_->Loaded() && player_->AdvanceTime(ms))
        Refresh();
    // The clock stops itself once the movie stops playing or is unloaded.
    if (!player_->Loaded() || !player_->IsPlaying())
        clock_->stop();
}

}  // namespace app
