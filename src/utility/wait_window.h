#pragma once
// The wait window of long scans: a borderless topmost box with two text lines and the
// time used so far. The routines keep the window's state; drawing belongs to a view that
// the window layer installs (a recording view serves tests and tools).
#include <cstdint>
#include <memory>
#include <string>

#include "utility/user_dialogs.h"

namespace utility {

// "1小时1秒", "1分钟1秒", "999毫秒" ...
std::string FormatDuration(int64_t milliseconds);

// What the wait window shows; the window layer draws it.
class TWaitWindowView {
public:
    virtual ~TWaitWindowView() = default;
    // Creates the window: 482 pixels wide, 82 high with the second line, 49 without.
    virtual void Create(TWindowHandle owner, bool showText2) = 0;
    virtual void SetTransparent(bool transparent) = 0;
    virtual void SetText1(const std::string& text) = 0;
    virtual void SetText2(const std::string& text) = 0;
    // Shows it in front of every other window and repaints it at once when refresh is true.
    virtual void BringToFront(bool repaint) = 0;
    virtual void SetOwnerEnabled(TWindowHandle owner, bool enabled) = 0;
    virtual void Destroy() = 0;
};

// Records what a wait window would show.
class TRecordingWaitWindowView : public TWaitWindowView {
public:
    void Create(TWindowHandle owner, bool showText2) override;
    void SetTransparent(bool transparent) override { this->transparent = transparent; }
    void SetText1(const std::string& text) override { text1 = text; ++text1Changes; }
    void SetText2(const std::string& text) override { text2 = text; ++text2Changes; }
    void BringToFront(bool repaint) override;
    void SetOwnerEnabled(TWindowHandle owner, bool enabled) override;
    void Destroy() override { exists = false; ++destroyed; }

    bool exists = false;
    bool showText2 = false;
    bool transparent = false;
    std::string text1, text2;
    int height = 0;
    int created = 0, destroyed = 0, repaints = 0, text1Changes = 0, text2Changes = 0;
    TWindowHandle disabledOwner = nullptr;
};

// Installs the view that draws the wait window (not owned); nullptr restores a recording one.
void SetWaitWindowView(TWaitWindowView* view);
TWaitWindowView& WaitWindowView();
bool WaitWindowExists();

void ShowWaitWindow(const std::string& text1, const std::string& text2, bool transparent, TWindowHandle owner,
                    bool disableOwner, bool showText2);
void SetWaitText1(const std::string& text, bool refresh);
void SetWaitText2(const std::string& text, bool refresh);
void CloseWaitWindow();

// The percent bar of the wait window: shows the span MinValue..MaxValue as 0..100.
class TQZProgressBar {
public:
    double MinValue() const { return min_; }
    double MaxValue() const { return max_; }
    double PositionValue() const { return position_; }
    const std::string& Title() const { return title_; }
    void SetMinValue(double v) { min_ = v; }
    void SetMaxValue(double v) { max_ = v; }
    void SetPositionValue(double v);
    void SetTitle(const std::string& t);
    int BarPosition() const { return bar_; }
    const std::string& LabelText() const { return label_; }

private:
    void UpdateLabel();
    double min_ = 0, max_ = 100, position_ = 0;
    std::string title_;
    int bar_ = 0;
    std::string label_ = "0%";
};

}  // namespace utility
