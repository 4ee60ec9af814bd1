/*
 * Wraps a QSlider and a QProgressBar as controls whose own fields hold the state, which Sync
 * pushes to the widget. Every track bar change, from the user or from code, goes through MoveTo,
 * which clamps to the range and fires OnChange only on a real change. The syncing_ flag stops the
 * slider's own valueChanged from re-entering MoveTo while Sync updates it. The progress bar clamps
 * negative counts to zero.
 */
#include "platform/ui/range_controls.h"

#include <QProgressBar>
#include <QSlider>
#include <algorithm>

namespace ui {

TTrackBar::TTrackBar(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QSlider(Qt::Horizontal, ParentWidgetOf(parent));
    w->setTickPosition(QSlider::TicksBelow);
    QObject::connect(w, &QSlider::valueChanged, w, [this](int v) {
        if (!syncing_)
            MoveTo(v);
    });
    SetWidget(w);
    Sync();
}

void TTrackBar::Sync()
{
    auto* w = static_cast<QSlider*>(Widget());
    syncing_ = true;
    w->setRange(min_, max_);
    w->setValue(position_);
    // Ticks come every twentieth of the range and page steps every tenth, each at least 1: the
    // default range 0..10 gives 10/20 = 0, so 1, and 10/10 = 1.
    w->setTickInterval(std::max(1, (max_ - min_) / 20));
    w->setPageStep(std::max(1, (max_ - min_) / 10));
    syncing_ = false;
}

void TTrackBar::MoveTo(int v)
{
    v = std::max(min_, std::min(max_, v));
    if (v == position_) {
        Sync();
        return;
    }
    position_ = v;
    Sync();
    Fire(OnChange, this);
}

void TTrackBar::SetPosition(int v) { MoveTo(v); }

void TTrackBar::SetMin(int v)
{
    min_ = v;
    if (max_ < min_)
        max_ = min_;
    MoveTo(position_);
}

void TTrackBar::SetMax(int v)
{
    max_ = v;
    if (min_ > max_)
        min_ = max_;
    MoveTo(position_);
}

TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QProgressBar(ParentWidgetOf(parent));
    w->setTextVisible(true);
    SetWidget(w);
    Sync();
}

void TProgressBar::SetTotalParts(int total)
{
    total_ = std::max(0, total);
    Sync();
}

void TProgressBar::SetPartsComplete(int done)
{
    done_ = std::max(0, done);
    Sync();
}

void TProgressBar::Sync()
{
    auto* w = static_cast<QProgressBar*>(Widget());
    // A total of 0 shows as the range 0..1, so the bar never gets an empty range and done is
    // capped to fit it.
    w->setRange(0, std::max(1, total_));
    w->setValue(std::min(done_, std::max(1, total_)));
}

}  // namespace ui
