// The screen recording: the movie plays, tmr1 takes a snapshot of the control at the chosen
// interval, and the stop click turns the snapshots into one animated GIF.
#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

#include "app/crop_to_aspect.h"
#include "app/frame_outputs.h"
#include "app/frame_size_limits.h"
#include "app/main_form.h"
#include "imaging/bitmap_resize.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/ordered_pipeline.h"
#include "platform/streams.h"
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
    // The GIF's output is opened now, so a target that cannot be written is known before the
    // first snapshot; an earlier file stays until the finished GIF replaces it.
    std::unique_ptr<platform::TAtomicFileStream> out;
    try {
        out = std::make_unique<platform::TAtomicFileStream>(target);
    } catch (const platform::EStreamError&) {
        if (!utility::FindFileExists(target))
            throw;
        utility::UserDialogs().ShowMessage("输出文件已存在,不能被覆盖!\r\n" + target, "提示",
                                           utility::MB_OK | utility::MB_TOPMOST, Handle());
        return;
    }
    // The output button asks the same save dialog; the recording keeps its own target.
    FRecordOutFile = target;
    FRecordOut = std::move(out);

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
    try {
        tmr1->SetInterval(se_time->Value());
        ++RecordTicks;
        // A recording that ended while the snapshot was painted takes no snapshot.
        if (!ShockwaveFlash1->PaintTo(snapshot, [this] { return tmr1->Tag != 0 || Application().Ending(); })) {
            --RecordTicks;
            return;
        }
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
        DrawWatermarks(snapshot);
        const double now = RecordNow();
        if (RecordTicks == 1)
            RecordStartTime = now;
        RecordLastTime = now;
        if (FRecordFolder.empty() || utility::PathKind(FRecordFolder) != 2) {
            FRecordFolder = FRecordFolderOwner.Make();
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

    // The snapshots become GIF frames on the workers; the file grows in snapshot order.
    TFrameOutputSettings settings;
    settings.Target = FRecordOutFile;
    settings.FrameDelayMs = delayMs;
    settings.Dispose = true;
    std::exception_ptr failure;
    std::unique_ptr<TFrameOutput> output;
    try {
        if (!FRecordOut)
            FRecordOut = std::make_unique<platform::TAtomicFileStream>(FRecordOutFile);
        output = MakeGifOutput(settings, std::move(FRecordOut));
    } catch (...) {
        failure = std::current_exception();
    }
    if (output) {
        platform::TOrderedPipeline pipeline(platform::TOrderedPipeline::WorkerCount(), 0);
        try {
            const std::string count = platform::IntToStr(RecordFrames.size());
            for (size_t i = 0; i < RecordFrames.size() && !pipeline.Failed(); ++i) {
                Panel2->SetCaption(kBuildingText + platform::IntToStr(i + 1) + "/" + count);
                Pump();
                TFrameOutput* out = output.get();
                const bool taken = pipeline.Submit(
                    [out, path = RecordFrames[i], i] {
                        platform::TBitmap bitmap;
                        bitmap.LoadFromFile(path);
                        return out->PrepareFrame(bitmap, static_cast<int64_t>(i) + 1, static_cast<int64_t>(i));
                    },
                    Pump);
                if (!taken)
                    break;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (std::exception_ptr earlier = pipeline.Drain(Pump))
            failure = earlier;
    }
    try {
        // Whatever was gathered is written; without a frame the save fails and nothing is written.
        Panel2->SetCaption("屏幕录像完毕,开始保存文件......");
        Pump();
        if (output) {
            output->Finish();
            Panel2->SetCaption("屏幕录像完毕!" + FRecordOutFile);
        }
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    FRecordOut.reset();
    if (!FMovieFile.empty())
        tb->SetEnabled(true);
    b_pmlx->SetCaption(kStartCaption);
    b_pmlx->SetEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace app
