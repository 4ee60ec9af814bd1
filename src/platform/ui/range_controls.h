#pragma once
// The frame trackbar and the progress bar.
#include "platform/ui/control.h"

namespace ui {

// OnChange runs only when the position really changes, whoever changes it: setting the
// position it has, or a value the range clamps to it, runs nothing.
class TTrackBar : public TControl {
public:
    TTrackBar(TComponent* owner, TWinControl* parent);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    TNotifyEvent OnChange;

private:
    void Sync();
    void MoveTo(int v);
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    bool syncing_ = false;
};

// Parts complete out of total parts, with the percentage written on the bar.
class TProgressBar : public TControl {
public:
    TProgressBar(TComponent* owner, TWinControl* parent);
    int TotalParts() const { return total_; }
    int PartsComplete() const { return done_; }
    void SetTotalParts(int total);
    void SetPartsComplete(int done);
    void IncPartsByOne() { SetPartsComplete(done_ + 1); }

private:
    void Sync();
    int total_ = 100;
    int done_ = 0;
};

}  // namespace ui
