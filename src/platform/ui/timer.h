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
    TNotifyEvent OnTimer;

private:
    void Update();
    std::unique_ptr<QTimer> timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};

}  // namespace ui
