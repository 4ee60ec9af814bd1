#include "app/shockwave_flash.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "flash/flash_player.h"
#include "platform/bitmap.h"

namespace app {

namespace {

class FlashView : public QWidget {
public:
    FlashView(QWidget* parent, TShockwaveFlash* control) : QWidget(parent), control_(control)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override { control_->PaintWidget(); }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        control_->SyncSize();
    }

private:
    TShockwaveFlash* control_;
};

FlashView* View(QWidget* w) { return static_cast<FlashView*>(w); }

}  // namespace

TShockwaveFlash::TShockwaveFlash(ui::TComponent* owner, ui::TWinControl* parent)
    : ui::TControl(owner, parent),
      player_(std::make_unique<flash::TFlashPlayer>()),
      clock_(std::make_unique<QTimer>()),
      elapsed_(std::make_unique<QElapsedTimer>())
{
    clock_->setTimerType(Qt::PreciseTimer);
    QObject::connect(clock_.get(), &QTimer::timeout, clock_.get(), [this] { ui::Invoke([this] { Tick(); }); });
    SetWidget(new FlashView(ParentWidgetOf(parent), this));
    SyncSize();
}

TShockwaveFlash::~TShockwaveFlash() { clock_->stop(); }

std::string TShockwaveFlash::Movie() const { return player_->Movie(); }

void TShockwaveFlash::SetMovie(const std::string& path)
{
    SyncSize();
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

void TShockwaveFlash::PaintTo(platform::TBitmap& target)
{
    SyncSize();
    player_->PaintTo(target);
}

void TShockwaveFlash::SetGeometry(int left, int top, int width, int height)
{
    ui::TControl::SetGeometry(left, top, width, height);
    SyncSize();
}

void TShockwaveFlash::SyncSize()
{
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
    if (dirty_ || v->image.width() != w || v->image.height() != h) {
        SyncSize();
        if (v->image.width() != w || v->image.height() != h)
            v->image = QImage(w, h, QImage::Format_RGB32);
        if (player_->Loaded()) {
            player_->PaintToBgra(v->image.bits(), w, h, static_cast<int>(v->image.bytesPerLine()));
        } else {
            const uint32_t c = player_->BackgroundColor();
            v->image.fill(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        }
        dirty_ = false;
    }
    QPainter p(v);
    p.drawImage(0, 0, v->image);
}

void TShockwaveFlash::UpdateClock()
{
    if (player_->Loaded() && player_->IsPlaying()) {
        if (!clock_->isActive()) {
            const double rate = player_->PlaybackRate();
            // Tick at the frame rate (the clock passes the real time elapsed, so late ticks catch up).
            const int interval = rate > 0 ? std::clamp(static_cast<int>(std::floor(1000.0 / rate)), 1, 1000) : 1000;
            elapsed_->start();
            clock_->start(interval);
        }
    } else {
        clock_->stop();
    }
}

void TShockwaveFlash::Tick()
{
    const double ms = static_cast<double>(elapsed_->nsecsElapsed()) / 1e6;
    elapsed_->restart();
    if (player_->Loaded() && player_->AdvanceTime(ms))
        Refresh();
    if (!player_->Loaded() || !player_->IsPlaying())
        clock_->stop();
}

}  // namespace app
