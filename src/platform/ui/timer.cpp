/*
 * Drives a QTimer from the enabled_, interval_ and byHand_ fields. Each setter that changes one
 * calls Update, which stops the timer and restarts it only when it is enabled, has a positive
 * interval and is not ticked by hand. Both the QTimer's timeout and outside callers reach OnTimer
 * through Tick.
 */
#include "platform/ui/timer.h"

#include <QTimer>

namespace ui {

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    // PreciseTimer asks Qt for millisecond accuracy instead of a coarser timer.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Tick(); });
    Update();
}

TTimer::~TTimer() { timer_->stop(); }

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(int milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    Update();
}

void TTimer::SetTickedByHand(bool byHand)
{
    byHand_ = byHand;
    Update();
}

void TTimer::Update()
{
    timer_->stop();
    if (enabled_ && interval_ > 0 && !byHand_)
        timer_->start(interval_);
}

void TTimer::Tick() { Fire(OnTimer, this); }

}  // namespace ui
