#pragma once
// A window timer: it fires on the user-interface thread from the message loop, so a
// timer handler never runs while another handler runs, except inside a message pump.
#include <memory>

#include "platform/ui/control.h"

class QTimer;

namespace ui {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    // Enabling a disabled timer starts its interval from now.
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    // Changing the interval of a running timer starts it again.
    void SetInterval(int milliseconds);
    // Runs the handler as a tick would.
    void Tick();
    // A timer ticked by hand keeps its state but never ticks from the message loop, so the
    // ticks do not depend on how long the work between them took; only Tick runs it.
    bool TickedByHand() const { return byHand_; }
    void SetTickedByHand(bool byHand);
    TNotifyEvent OnTimer;

private:
    void Update();
    std::unique_ptr<QTimer> timer_;
    bool enabled_ = true;
    int interval_ = 1000;
    bool byHand_ = false;
};

}  // namespace ui
