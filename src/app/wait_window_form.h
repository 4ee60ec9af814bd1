#pragma once
// The wait window of folder scans: a borderless topmost box with two text lines, two
// (hidden) percent bars and the time used so far, drawn for the utility unit's wait-window
// routines.
#include <cstdint>
#include <memory>

#include "platform/ui/form.h"
#include "platform/ui/range_controls.h"
#include "platform/ui/standard_controls.h"
#include "platform/ui/timer.h"
#include "utility/wait_window.h"

namespace app {

// A percent bar with its label: shows the span MinValue..MaxValue as 0..100.
class TQZProgressBar : public ui::TProgressBar {
public:
    TQZProgressBar(ui::TComponent* owner, ui::TWinControl* parent);
    utility::TQZProgressBar& Model() { return model_; }
    void SetPositionValue(double v);
    void SetTitle(const std::string& t);
    std::string LabelText() const { return model_.LabelText(); }

private:
    void Sync();
    utility::TQZProgressBar model_;
};

class Tf_qzprogress : public ui::TForm {
public:
    explicit Tf_qzprogress(ui::TComponent* owner);
    ~Tf_qzprogress() override;

    ui::TLabel* Label1 = nullptr;
    TQZProgressBar* pbm = nullptr;
    TQZProgressBar* pbd = nullptr;
    ui::TLabel* Label2 = nullptr;
    ui::TLabel* Label3 = nullptr;
    ui::TTimer* Timer1 = nullptr;

    void FormShow(ui::TComponent* sender);
    void Timer1Timer(ui::TComponent* sender);
    void FormClose(ui::TComponent* sender, ui::TCloseAction& action);
    // The destroy step: waits for the timer to acknowledge the stop, then gives the owner back.
    void FormDestroy();

    void* SavedOwner = nullptr;
    uint32_t StartTick = 0;
};

// Draws the utility unit's wait window with Tf_qzprogress.
class TQtWaitWindowView : public utility::TWaitWindowView {
public:
    TQtWaitWindowView();
    ~TQtWaitWindowView() override;
    void Create(utility::TWindowHandle owner, bool showText2) override;
    void SetTransparent(bool transparent) override;
    void SetText1(const std::string& text) override;
    void SetText2(const std::string& text) override;
    void BringToFront(bool repaint) override;
    void SetOwnerEnabled(utility::TWindowHandle owner, bool enabled) override;
    void Destroy() override;

    Tf_qzprogress* Form() const { return form_.get(); }

private:
    std::unique_ptr<Tf_qzprogress> form_;
};

// Milliseconds of a monotonic clock, wrapping like a 32-bit tick count.
uint32_t TickCount32();

}  // namespace app
