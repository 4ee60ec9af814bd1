// The screen recording: the movie plays, tmr1 takes a snapshot of the control at the chosen
// interval, and the stop click turns the snapshots into one animated GIF.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

#include "app/crop_to_aspect.h"
#include "app/frame_size_limits.h"
#include "app/main_form.h"
#include "gif/gif_animation_builder.h"
#include "imaging/bitmap_resize.h"
#include "platform/delphi_math.h"
#include "utility/folder_helpers.h"
#include "utility/path_helpers.h"
#include "utility/utility_unit.h"

namespace app {

using namespace ui;

namespace {

constexpr const char* kStartCaption = "开始录制";
constexpr const char* kStopCaption = "停止录制";
constexpr const char* kRecordingText = "正在进行屏幕录像,请稍等......";
constexpr const char* kBuildingText = "屏幕录像完毕,开始生成gif动画文件......";

void Pump() { Application().ProcessMessages(); }

double SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Whether a file of this name may be replaced by the recording's GIF: the GIF is written
// under a temporary name in the same folder and renamed over it.
bool CanReplace(const std::string& path)
{
    if (utility::PathKind(path) == 2)
        return false;
    std::string folder = utility::GetFileFolder(path);
    if (folder.empty())
        folder = ".";
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

double Tf_main::RecordNow() const { return RecordClock ? RecordClock() : SteadyMilliseconds(); }

void Tf_main::b_pmlxClick(TComponent*)
{
    if (b_pmlx->Caption() == kStartCaption)
        StartRecording();
    else
        StopRecording();
}

void Tf_main::StartRecording()
{
    if (FMovieFile.empty()) {
        utility::MsgBox("请选择输入文件!");
        return;
    }
    tmr1->Tag = 1;
    tmr1->SetEnabled(false);
    SaveDialog1->FileName.clear();
    SaveDialog1->Filter = "*.gif|*.gif";
    SaveDialog1->DefaultExt = "gif";
    if (!SaveDialog1->Execute() || SaveDialog1->FileName.empty())
        return;
    const std::string target = SaveDialog1->FileName;
    // An earlier file stays until the finished GIF replaces it.
    if (utility::FindFileExists(target) && !CanReplace(target)) {
        utility::UserDialogs().ShowMessage("输出文件已存在,不能被覆盖!\r\n" + target, "提示",
                                           utility::MB_OK | utility::MB_TOPMOST, Handle());
        return;
    }
    // The output button asks the same save dialog; the recording keeps its own target.
    FRecordOutFile = target;

    tmr1->Tag = 0;
    RecordTicks = 0;
    tmr1->SetInterval(1);
    RecordStartTime = RecordLastTime = RecordNow();
    if (ckt1->Checked())
        ShockwaveFlash1->SetBackgroundColor(0xFFFFFF);
    ShockwaveFlash1->Stop();
    // The preview follower would stop the movie at the end of its main timeline, and with it
    // the clips the recording is for; the trackbar rests until the recording ends.
    Timer3->SetEnabled(false);
    tb->SetEnabled(false);
    const std::string movie = ShockwaveFlash1->Movie();
    ShockwaveFlash1->SetMovie("http://");
    Pump();
    Panel2->SetCaption(kRecordingText);
    b_pmlx->SetCaption(kStopCaption);
    RecordFrames.clear();
    ShockwaveFlash1->SetMovie(movie);
    tmr1->SetEnabled(true);
    ShockwaveFlash1->Play();
}

void Tf_main::tmr1Timer(TComponent*)
{
    tmr1->SetEnabled(false);
    // A tick already due when a load or a conversion ended the recording takes nothing.
    if (tmr1->Tag != 0)
        return;
    platform::TBitmap snapshot;
    platform::TBitmap textMark;
    try {
        tmr1->SetInterval(se_time->Value());
        ++RecordTicks;
        ShockwaveFlash1->PaintTo(snapshot);
        CropToAspect(snapshot, MovieWidth, MovieHeight);
        if (rb_size->ItemIndex() == 2) {
            const double s = e_size->Value() / 100.0;
            const int64_t w = platform::Round(snapshot.Width() * s), h = platform::Round(snapshot.Height() * s);
            CheckFrameSize(w, h);
            imaging::ResizeBitmap(snapshot, static_cast<int>(w), static_cast<int>(h));
        } else if (rb_size->ItemIndex() == 3) {
            CheckFrameSize(e_w->Value(), e_h->Value());
            imaging::ResizeBitmap(snapshot, e_w->Value(), e_h->Value());
        }
        DrawWatermarks(snapshot, textMark);
        const double now = RecordNow();
        if (RecordTicks == 1)
            RecordStartTime = now;
        RecordLastTime = now;
        if (FRecordFolder.empty() || utility::PathKind(FRecordFolder) != 2) {
            FRecordFolder = utility::MakePrivateTempFolder("QzZelkano");
            Pump();
        }
        const std::string path = FRecordFolder + platform::IntToStr(RecordTicks) + ".bmp";
        snapshot.SaveToFile(path);
        RecordFrames.push_back(path);
        Panel2->SetCaption(kRecordingText + platform::IntToStr(RecordTicks));
    } catch (...) {
        // One error box, not one per interval: the recording takes no more snapshots and its
        // button builds the GIF from those taken.
        tmr1->Tag = 1;
        throw;
    }
    if (tmr1->Tag == 0)
        tmr1->SetEnabled(true);
}

void Tf_main::StopRecording()
{
    tmr1->Tag = 1;
    tmr1->SetEnabled(false);
    ShockwaveFlash1->SetBackgroundColor(SavedBackColor);
    Panel2->SetCaption(kBuildingText);
    b_pmlx->SetEnabled(false);
    Pump();

    // Each frame stays as long as the snapshots were apart, so the GIF plays at the speed
    // the movie was recorded at, however late the timer ticked.
    RecordFrameDelay = se_time->Value();
    if (RecordTicks >= 2 && RecordLastTime > RecordStartTime)
        RecordFrameDelay = (RecordLastTime - RecordStartTime) / (RecordTicks - 1);
    const auto delayMs = static_cast<uint32_t>(
        std::min<double>(platform::Trunc(RecordFrameDelay), std::numeric_limits<uint32_t>::max()));

    std::exception_ptr failure;
    gif::TGifAnimationBuilder builder;
    builder.BeginGifAnimation(true);
    try {
        platform::TBitmap bitmap;
        const std::string count = platform::IntToStr(RecordFrames.size());
        for (size_t i = 0; i < RecordFrames.size(); ++i) {
            Panel2->SetCaption(kBuildingText + platform::IntToStr(i + 1) + "/" + count);
            Pump();
            bitmap.LoadFromFile(RecordFrames[i]);
            builder.AddGifFrame(bitmap, false, delayMs, 0, 0, true);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // Whatever was gathered is written; without a frame the save fails and nothing is written.
        Panel2->SetCaption("屏幕录像完毕,开始保存文件......");
        Pump();
        std::unique_ptr<gif::TGifPicture> picture = builder.FinishGifAnimation();
        picture->SaveToFile(FRecordOutFile);
        Panel2->SetCaption("屏幕录像完毕!" + FRecordOutFile);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!FMovieFile.empty())
        tb->SetEnabled(true);
    b_pmlx->SetCaption(kStartCaption);
    b_pmlx->SetEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace app
