/*
 * Keeps the one wait window's state (whether it exists and which owner was saved) and passes every
 * change on to the installed view, or to a built-in recording view when none is installed.
 * ShowWaitWindow creates the window on its first call and then sets both texts. SetWaitText1 and
 * SetWaitText2 do nothing until a window exists. CloseWaitWindow enables the saved owner again,
 * destroys the window and clears the state. Message pumps around these steps let the view draw
 * while the caller works. The file also formats durations and turns a progress position into a
 * whole-percent label.
 */
#include "utility/wait_window.h"

#include <algorithm>

#include "platform/delphi_math.h"
#include "utility/utility_unit.h"

namespace utility {

std::string FormatDuration(int64_t ms)
{
    // Everything below a whole second is dropped and hours are not capped. For example 3601000 ms
    // gives 3601 s, so h=1, m=0, s=1 and the text is "1小时1秒", with the zero minutes left out.
    const int64_t seconds = ms / 1000;
    const int64_t h = seconds / 60 / 60;
    const int64_t m = (seconds / 60) % 60;
    const int64_t s = seconds % 60;
    std::string text;
    if (h > 0)
        text += platform::IntToStr(h) + "小时";
    if (m > 0)
        text += platform::IntToStr(m) + "分钟";
    if (s > 0)
        text += platform::IntToStr(s) + "秒";
    // Reached only when no unit is positive: under one second, zero or negative input. For example
    // 999 gives "999毫秒" and -5000 gives "-5000毫秒".
    if (text.empty())
        text = platform::IntToStr(ms) + "毫秒";
    return text;
}

// Only records the call. The height follows the interface's sizes, 82 with the second line and 49
// without, and each call is counted.
void TRecordingWaitWindowView::Create(TWindowHandle, bool showText2)
{
    exists = true;
    this->showText2 = showText2;
    height = showText2 ? 82 : 49;
    ++created;
}

void TRecordingWaitWindowView::BringToFront(bool repaint)
{
    // A repaint is counted only when one is asked for, so repaints tells the refreshing calls
    // apart from the others.
    if (repaint)
        ++repaints;
}

void TRecordingWaitWindowView::SetOwnerEnabled(TWindowHandle owner, bool enabled)
{
    // Disabling records the owner. Enabling clears the record whichever owner is passed.
    disabledOwner = enabled ? nullptr : owner;
}

namespace {

// Kept apart from the view, so WaitWindowExists does not depend on which view is installed.
struct WaitWindowState {
    bool exists = false;
    TWindowHandle savedOwner = nullptr;
};

WaitWindowState& State()
{
    static WaitWindowState s;
    return s;
}

TRecordingWaitWindowView& BuiltInView()
{
    static TRecordingWaitWindowView v;
    return v;
}

// Not owned. While it is null every routine draws through the built-in recording view.
TWaitWindowView* g_view = nullptr;

}  // namespace

void SetWaitWindowView(TWaitWindowView* view) { g_view = view; }
TWaitWindowView& WaitWindowView() { return g_view ? *g_view : BuiltInView(); }
bool WaitWindowExists() { return State().exists; }

void ShowWaitWindow(const std::string& text1, const std::string& text2, bool transparent, TWindowHandle owner,
                    bool disableOwner, bool showText2)
{
    WaitWindowState& s = State();
    TWaitWindowView& v = WaitWindowView();
    // Falls back to the active form, which can still be null. In that case no owner is disabled
    // and none is restored later.
    if (!owner)
        owner = ActiveFormHandle();
    // A window is created only once. Later calls reuse it, so their showText2 and owner do not
    // reach Create.
    if (!s.exists) {
        v.Create(owner, showText2);
        s.exists = true;
    }
    v.SetTransparent(transparent);
    v.SetText1(text1);
    v.SetText2(text2);
    v.BringToFront(true);
    // Pumps messages so the view can paint before the caller starts its long work.
    UserDialogs().ProcessMessages();
    // Replaced on every call, even when disableOwner is false. CloseWaitWindow enables whichever
    // owner was saved last.
    s.savedOwner = owner;
    if (s.savedOwner && disableOwner)
        v.SetOwnerEnabled(s.savedOwner, false);
}

void SetWaitText1(const std::string& text, bool refresh)
{
    if (!State().exists)
        return;
    WaitWindowView().SetText1(text);
    // Always raised. The repaint and the message pump happen only when refresh is true.
    WaitWindowView().BringToFront(refresh);
    if (refresh)
        UserDialogs().ProcessMessages();
}

void SetWaitText2(const std::string& text, bool refresh)
{
    if (!State().exists)
        return;
    WaitWindowView().SetText2(text);
    WaitWindowView().BringToFront(refresh);
    if (refresh)
        UserDialogs().ProcessMessages();
}

void CloseWaitWindow()
{
    // Runs the pumps and resets the state even when no window exists.
    UserDialogs().ProcessMessages();
    WaitWindowState& s = State();
    if (s.exists) {
        // Errors from the view are swallowed so that the state below is still cleared.
        try {
            if (s.savedOwner)
                WaitWindowView().SetOwnerEnabled(s.savedOwner, true);
            WaitWindowView().Destroy();
        } catch (...) {
            // Closing the wait window never reports anything.
        }
    }
    s.exists = false;
    s.savedOwner = nullptr;
    UserDialogs().ProcessMessages();
}

void TQZProgressBar::SetPositionValue(double v)
{
    // The new position is stored even when the span is zero. In that case the bar and the label
    // keep their old values.
    if (v == position_)
        return;
    position_ = v;
    const double span = max_ - min_;
    if (span == 0)
        return;
    // Rounded, then clamped to 0..100. For example min 0, max 200 and v 50 give 25, and v 250
    // gives 100. Changing min or max alone does not recompute the bar.
    const int p = static_cast<int>(std::clamp<int64_t>(platform::Round((v - min_) * 100 / span), 0, 100));
    // The label is rebuilt only when the whole percent changes.
    if (p == bar_)
        return;
    bar_ = p;
    UpdateLabel();
}

void TQZProgressBar::SetTitle(const std::string& t)
{
    if (t == title_)
        return;
    title_ = t;
    UpdateLabel();
}

void TQZProgressBar::UpdateLabel()
{
    const std::string percent = platform::IntToStr(bar_) + "%";
    // For example "扫描:25%", or just "25%" when there is no title.
    label_ = title_.empty() ? percent : title_ + ":" + percent;
}

}  // namespace utility
