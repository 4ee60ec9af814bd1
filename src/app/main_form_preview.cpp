// Loading a movie and previewing it: the file button, the trackbar, the context menu's
// play, stop, go-to-frame and full-screen commands, the playback follower and watchdog,
// and taking the shown frame as the start or end of the range.
#include <algorithm>
#include <optional>

#include "app/main_form.h"
#include "flash/flash_player.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/ui/dialog_driver.h"
#include "platform/ui/screen.h"
#include "swf/swf_header_reader.h"
#include "swf/swf_kind.h"
#include "utility/utility_unit.h"

namespace app {

using namespace ui;

namespace {

// Accepts 1 to 8 hex digits in either case, with no prefix, shifting in four bits per digit;
// "FF8000" gives 0xFF8000. Eight digits at most cannot overflow 32 bits. An empty string, more
// than 8 characters or any non-hex character gives nullopt, and LoadMovie then uses the movie's
// own colour.
std::optional<uint32_t> ParseHexColor(const std::string& text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t v = 0;
    for (char c : text) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

}  // namespace

// Two checks in turn, the kind test and then the header read. An exception from either counts as a
// failed check, shows a message and returns false.
bool Tf_main::ValidateMovieFile(const std::string& path)
{
    int kind = 0;
    try {
        kind = swf::SwfKind(path);
    } catch (const std::exception&) {
        kind = 0;
    }
    if (kind == 0) {
        utility::MsgBox("文件不是合法的swf文件!\r\n" + path);
        return false;
    }
    bool ok = false;
    try {
        swf::TSWFHeader header;
        ok = swf::ReadSwfHeader(path, header);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        utility::MsgBox("文件不是合法的swf文件!" + path);
        return false;
    }
    return true;
}

void Tf_main::Button1Click(TComponent*)
{
    OpenDialog1->MultiSelect = false;
    if (!OpenDialog1->Execute())
        return;
    const std::string path = OpenDialog1->FileName;
    if (!ValidateMovieFile(path))
        return;
    // FMovieFile is set before loading; if LoadMovie throws, ResetAfterFailedLoad clears it again
    // and the exception goes on to the caller.
    FMovieFile = path;
    LoadMovie(path);
}

void Tf_main::ResetAfterFailedLoad()
{
    // Nothing half-loaded may pass for the loaded movie.
    FMovieFile.clear();
    ShockwaveFlash1->SetMovie("");
    tb->SetEnabled(false);
    SetCaption(BaseCaption());
}

void Tf_main::LoadMovie(const std::string& path)
{
    tmr1->Tag = 1;
    FScriptsNoticed = false;
    const std::string failure = "读取出错!" + path;
    try {
        swf::TSWFHeader header;
        bool ok = false;
        try {
            ok = swf::ReadSwfHeader(path, header);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok)
            throw platform::Exception(failure);
        // Header bounds are in twentieths of a pixel, and integer division drops any remainder:
        // XMax 12800 gives 640, and 12810 also gives 640.
        MovieWidth = header.XMax / 20;
        MovieHeight = header.YMax / 20;

        const std::optional<uint32_t> headerColor = ParseHexColor(platform::Trim(header.BgColor.HexText));
        if (headerColor)
            ShockwaveFlash1->SetBackgroundColor(*headerColor);
        ShockwaveFlash1->SetPlaying(false);
        ShockwaveFlash1->SetMovie(path);
        // Reading the frame count checks whether the player took the movie; a failure there is
        // reported with the same read-error message.
        try {
            (void)ShockwaveFlash1->TotalFrames();
        } catch (const std::exception&) {
            throw platform::Exception(failure);
        }
        ShockwaveFlash1->SetPlaying(false);
        // Without a colour in the header's window, the movie's own colour (white when it sets none).
        if (!headerColor)
            ShockwaveFlash1->SetBackgroundColor(ShockwaveFlash1->Player().MovieBackgroundColor());
        SavedBackColor = ShockwaveFlash1->BackgroundColor();

        const int frames = header.FrameCount;
        tb->SetEnabled(true);
        tb->SetPosition(0);
        lbl10->SetCaption("第1帧");
        // The trackbar runs from 0 to the frame count, while the range edits run from 1 to the
        // frame count.
        tb->SetMax(frames);

        const std::string rate = FrameRateText(header.FrameRateInt, header.FrameRateFrac);
        lbl9->SetCaption("共" + platform::IntToStr(frames) + "帧");
        lbl8->SetCaption("帧率:" + rate);
        lbl8->SetHint(rate);
        SetCaption(BaseCaption() + " " + path);

        e_min->SetMaxValue(frames);
        e_min->SetValue(1);
        e_max->SetMaxValue(frames);
        e_max->SetValue(frames);
        rb_size->SetCaption("原大小:" + platform::IntToStr(MovieWidth) + "X" + platform::IntToStr(MovieHeight));
    } catch (...) {
        ResetAfterFailedLoad();
        throw;
    }
}

// Seeks only while stopped, so the playback follower's position updates never send the player
// back. SeekForCapture counts GotoFrame calls made through here to find out whether a seek
// happened.
void Tf_main::tbChange(TComponent*)
{
    lbl10->SetCaption("第" + platform::IntToStr(tb->Position()) + "帧");
    if (!ShockwaveFlash1->IsPlaying())
        ShockwaveFlash1->GotoFrame(tb->Position());
}

void Tf_main::PopupMenu1Popup(TComponent*)
{
    const bool playing = ShockwaveFlash1->IsPlaying();
    N1->SetEnabled(!playing);
    N2->SetEnabled(!playing);
    N3->SetEnabled(playing);
    N4->SetEnabled(true);
    s1->SetEnabled(true);
}

void Tf_main::N1Click(TComponent*)
{
    if (ShockwaveFlash1->IsPlaying())
        return;
    // Blank or unparsable input becomes 0, negatives become 0, and anything above the trackbar's
    // maximum becomes the maximum: 500 on a 120-frame movie lands on 120.
    std::string answer = platform::Trim(InputBox("跳转帧", "请输入要跳转的帧数", "0"));
    if (answer.empty())
        answer = "0";
    int64_t frame = platform::TryStrToInt(answer).value_or(0);
    if (frame < 0)
        frame = 0;
    tb->SetPosition(static_cast<int>(std::min<int64_t>(frame, tb->Max())));
}

void Tf_main::N2Click(TComponent*)
{
    if (ShockwaveFlash1->IsPlaying())
        return;
    if (tb->Position() == tb->Max())
        tb->SetPosition(0);
    const double rate = MovieFrameRate();
    // Less than a second of frames left: start from the beginning.
    if (tb->Max() - tb->Position() < rate)
        tb->SetPosition(0);
    ShockwaveFlash1->Play();
    tb->SetEnabled(false);
    Timer3->SetEnabled(true);
}

void Tf_main::N3Click(TComponent*)
{
    if (ShockwaveFlash1->IsPlaying())
        ShockwaveFlash1->Stop();
    tb->SetEnabled(true);
    // A follower left running could rewind the movie between a later seek and its capture.
    Timer3->SetEnabled(false);
}

// A one-shot follower that re-arms itself. It copies the player's frame to the trackbar and,
// within a second of the end, stops, rewinds to 0 and gives the trackbar back.
void Tf_main::Timer3Timer(TComponent*)
{
    Timer3->SetEnabled(false);
    if (TakeStoppedScriptsNotice())
        Panel2->SetCaption(kScriptsStoppedText);
    tb->SetPosition(ShockwaveFlash1->CurrentFrame());
    const double rate = MovieFrameRate();
    if (tb->Position() == tb->Max() || tb->Max() - tb->Position() < rate) {
        ShockwaveFlash1->Stop();
        tb->SetEnabled(true);
        tb->SetPosition(0);
        ShockwaveFlash1->StopPlay();
    } else {
        Timer3->SetEnabled(true);
    }
}

// Runs every tick. It hands a movie that is playing while the trackbar is still enabled over to
// the follower.
void Tf_main::Timer4Timer(TComponent*)
{
    Timer4->SetEnabled(false);
    // The movie started by itself: follow it.
    if (ShockwaveFlash1->IsPlaying() && tb->Enabled()) {
        tb->SetEnabled(false);
        Timer3->SetEnabled(true);
    }
    Timer4->SetEnabled(true);
}

void Tf_main::lbl4Click(TComponent*)
{
    if (!platform::Trim(ShockwaveFlash1->Movie()).empty())
        e_min->SetValue(ShockwaveFlash1->CurrentFrame());
}

void Tf_main::lbl3Click(TComponent*)
{
    if (!platform::Trim(ShockwaveFlash1->Movie()).empty())
        e_max->SetValue(ShockwaveFlash1->CurrentFrame());
}

namespace {
// Anything that does not parse as an integer becomes "0"; ConvertMovie later raises 0 to 1.
void ZeroUnlessInteger(TSpinEdit* edit)
{
    const std::string text = platform::Trim(edit->Text());
    if (text.empty() || !platform::TryStrToInt(text))
        edit->SetText("0");
}
}  // namespace

void Tf_main::e_minExit(TComponent*) { ZeroUnlessInteger(e_min); }
void Tf_main::e_maxExit(TComponent*) { ZeroUnlessInteger(e_max); }

// Both branches fill the work area. FormResize afterwards refocuses the player and reinstalls the
// message hook, which handles the player's double-click that toggles this.
void Tf_main::N4Click(TComponent*)
{
    const platform::TRect wa = WorkAreaRect();
    if (BorderStyle() != TBorderStyle::bsNone) {
        SetBorderStyle(TBorderStyle::bsNone);
        Panel1->Hide();
        Panel2->Hide();
        pnl3->Hide();
        SetBounds(wa.Left, wa.Top, wa.Width(), wa.Height());
        N4->SetCaption("退出全屏");
        SetFormStyle(TFormStyle::fsStayOnTop);
    } else {
        SetBorderStyle(TBorderStyle::bsSizeable);
        SetBounds(wa.Left, wa.Top, wa.Width(), wa.Height());
        Panel1->Show();
        Panel2->Show();
        pnl3->Show();
        N4->SetCaption("全屏");
        SetFormStyle(TFormStyle::fsNormal);
    }
    FormResize(this);
}

void Tf_main::FormKeyUp(TComponent*, int& Key, TShiftState)
{
    // Escape only leaves full screen; setting Key to 0 consumes it.
    if (Key == VK_ESCAPE && BorderStyle() == TBorderStyle::bsNone) {
        Key = 0;
        N4Click(this);
    }
}

}  // namespace app
