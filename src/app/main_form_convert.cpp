// The output button and the conversion driver: one run turns the chosen frame range of the
// loaded movie into frame files, one GIF, PDF or TIFF file, or the movie's sound files.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "app/crop_to_aspect.h"
#include "app/frame_files.h"
#include "app/frame_outputs.h"
#include "app/frame_size_limits.h"
#include "app/frame_steps.h"
#include "app/main_form.h"
#include "app/shockwave_flash.h"
#include "app/sound_output.h"
#include "flash/flash_player.h"
#include "imaging/bitmap_resize.h"
#include "imaging/text_bitmap.h"
#include "imaging/watermarks.h"
#include "pagewriters/page_store.h"
#include "platform/delphi_math.h"
#include "platform/ordered_pipeline.h"
#include "platform/ui/screen.h"
#include "utility/folder_helpers.h"
#include "utility/path_helpers.h"
#include "utility/utility_unit.h"

namespace app {

using namespace ui;

namespace {

constexpr const char* kOutputCaption = "输出";
constexpr const char* kStopCaption = "停止";
constexpr const char* kBusyText = "正在处理,请少等......";
constexpr const char* kSavingText = "正在存盘,请少等......";
void Pump() { Application().ProcessMessages(); }

void FocusIgnoringErrors(TControl* control)
{
    try {
        control->SetFocus();
    } catch (...) {
    }
}

// A range edit's value raised to 1 and lowered to its maximum.
void ClampRangeEdit(TSpinEdit* edit)
{
    if (edit->Value() < 1)
        edit->SetValue(1);
    if (edit->Value() > edit->MaxValue())
        edit->SetValue(edit->MaxValue());
}

}  // namespace

void Tf_main::Button2Click(TComponent*)
{
    if (Button2->Caption() == kStopCaption) {
        utility::StopRequested = true;
        return;
    }
    // An ending program starts no run.
    if (Application().Ending())
        return;
    if (PageControl1->ActivePage() == TabSheet4) {
        // One entry is converted as a single movie, with its own output dialog.
        if (ListBox1->Count() == 1) {
            if (ListBox1->ItemIndex() < 0)
                ListBox1->SetItemIndex(0);
            ListBox1DblClick(ListBox1);
            Pump();
        }
        if (PageControl1->ActivePage() == TabSheet4) {
            ConvertBatch();
            return;
        }
    }
    if (FMovieFile.empty()) {
        utility::MsgBox("请选择输入文件!");
        return;
    }
    std::string out;
    if (!AskOutputTarget(rg->ItemIndex(), out))
        return;

    Button2->SetCaption(kStopCaption);
    utility::StopRequested = false;
    FIdle = false;
    LockControlsForRun();
    try {
        std::string err;
        bool ok = false;
        {
            // The machine stays awake while the run works, not while its message waits.
            const utility::TAwakeSpan awake;
            utility::KeepAwake();
            ok = ConvertMovie(FMovieFile, out, err);
        }
        if (TakeStoppedScriptsNotice())
            utility::MsgBox(kScriptsStoppedText);
        if (!utility::StopRequested)
            utility::MsgBox(ok ? std::string("转换成功!") : "转换失败!" + err);
    } catch (const std::exception& e) {
        if (TakeStoppedScriptsNotice())
            utility::MsgBox(kScriptsStoppedText);
        utility::MsgBox(std::string("转换失败!") + e.what());
    }
    UnlockAfterRun();
    FIdle = true;
    Button2->SetCaption(kOutputCaption);
    Panel2->SetCaption(Panel2->Hint());
    if (utility::StopRequested)
        utility::MsgBox("转换中断!");
}

bool Tf_main::AskOutputTarget(int format, std::string& out)
{
    auto askFile = [&](const char* filter, const char* ext) {
        SaveDialog1->FileName.clear();
        SaveDialog1->Filter = filter;
        SaveDialog1->DefaultExt = ext;
        if (!SaveDialog1->Execute() || SaveDialog1->FileName.empty())
            return false;
        out = SaveDialog1->FileName;
        return true;
    };
    switch (format) {
    case ofGif:
        return askFile("*.gif|*.gif", "gif");
    case ofPdf:
        return askFile("*.pdf|*.pdf", "pdf");
    case ofTiff:
        return askFile("*.tif|*.tif", "tif");
    case ofBmp:
    case ofJpeg:
    case ofSound:
    case ofPng:
        out = utility::BrowseForFolder("请选择输出目录", "", Handle(), false);
        return !out.empty();
    default:
        return false;
    }
}

void Tf_main::LockDuringRun(TControl* control)
{
    for (auto& [c, enabled] : runLocks_) {
        if (c == control) {
            enabled = control->Enabled();
            control->SetEnabled(false);
            return;
        }
    }
    runLocks_.emplace_back(control, control->Enabled());
    control->SetEnabled(false);
}

void Tf_main::LockControlsForRun()
{
    // What the message pumps of a run could otherwise reach: another movie, another run,
    // another output place for the entries still to come.
    for (TControl* c : std::initializer_list<TControl*>{Button1, tb, b_pmlx, SpeedButton1, SpeedButton2, SpeedButton3,
                                                        SpeedButton4, ListBox1, RadioButton1, RadioButton2,
                                                        RzButtonEdit3})
        LockDuringRun(c);
    ShockwaveFlash1->SetInputEnabled(false);
}

void Tf_main::UnlockAfterRun()
{
    for (auto& [c, enabled] : runLocks_)
        c->SetEnabled(enabled);
    runLocks_.clear();
    ShockwaveFlash1->SetInputEnabled(true);
}

bool Tf_main::ConvertMovie(const std::string& Swf, const std::string& Out, std::string& Err)
{
    Err.clear();
    ImagePackMView1->RemoveAll();
    ClampRangeEdit(e_min);
    ClampRangeEdit(e_max);
    tmr1->Tag = 1;
    if (e_min->Value() > e_max->Value()) {
        const int low = e_max->Value();
        e_max->SetValue(e_min->Value());
        e_min->SetValue(low);
    }
    Panel2->SetCaption(kBusyText + utility::GetFileTitle(Swf, true));
    Pump();
    N3Click(N3);
    // The stop command hands the trackbar back; during the run only the driver moves it.
    LockDuringRun(tb);

    const int format = rg->ItemIndex();
    if (format == ofSound)
        return ConvertMovieSounds(Swf, Out, Err);
    ConvertFrames(Swf, Out, format);
    return true;
}

void Tf_main::ConvertFrames(const std::string& Swf, const std::string& Out, int format)
{
    // Everything the frames depend on is read and checked before the first frame.
    const double period = platform::CheckedDivide(1000.0, MovieFrameRate());
    const int sizeChoice = rb_size->ItemIndex();
    // A step below 1 would never reach the end of the range.
    const int step = std::max(1, SpinEdit1->Value());
    const double scale = sizeChoice == 2 ? e_size->Value() / 100.0 : 1.0;
    // The crop needs the movie's sides; a capture at the movie's own size needs them sane too.
    if (sizeChoice != 0 || MovieWidth < 1 || MovieHeight < 1)
        CheckFrameSize(MovieWidth, MovieHeight);
    // The output size is read once: every frame of a run has the same.
    int targetW = 0, targetH = 0;
    if (sizeChoice == 2) {
        const int64_t w = platform::Round(MovieWidth * scale), h = platform::Round(MovieHeight * scale);
        CheckFrameSize(w, h);
        targetW = static_cast<int>(w);
        targetH = static_cast<int>(h);
    } else if (sizeChoice == 3) {
        CheckFrameSize(e_w->Value(), e_h->Value());
        targetW = e_w->Value();
        targetH = e_h->Value();
    }

    TFrameOutputSettings settings;
    settings.Target = Out;
    settings.Movie = Swf;
    settings.NumberDigits = FrameNumberDigits(ShockwaveFlash1->TotalFrames());
    settings.Transparent = ckt1->Checked();
    settings.Dispose = CheckBox2->Checked();
    settings.JpegQuality = se_jpg->Value();
    // Kept in 32 bits; the GIF writer clamps what its 16-bit field can hold.
    settings.FrameDelayMs = static_cast<uint32_t>(
        std::min<double>(platform::Trunc(step * period), std::numeric_limits<uint32_t>::max()));
    settings.ScreenDpi = ScreenPixelsPerInch();
    settings.FirstFrame = e_min->Value();
    CheckTargetsSpareMovie(format, settings, e_max->Value(), step);
    std::unique_ptr<TFrameOutput> output = MakeFrameOutput(format, settings, *ImagePackMView1);

    TFrameSteps steps;
    steps.AspectW = MovieWidth;
    steps.AspectH = MovieHeight;
    steps.Resize = sizeChoice == 2 || sizeChoice == 3;
    steps.Width = targetW;
    steps.Height = targetH;
    // The player steps to each frame here, in order; workers paint, finish and encode the
    // frames, and their results are written in frame order. With one worker the frame is
    // painted here, off the window's thread, and the rest done in place.
    platform::TOrderedPipeline pipeline(platform::TOrderedPipeline::WorkerCount(), 0);
    const bool paintOnWorkers = pipeline.Workers() > 1;
    // Set when a stop or the program's end comes while frames handed on are being painted
    // (after a handing-on, or while the run waits for its workers): those frames are
    // abandoned, and nothing from the first of them on is written. A stop that comes while a
    // frame is being reached lets that frame and those before it be finished.
    std::atomic<bool> abandon{false};
    const auto waiting = [&abandon](bool stoppedBefore) {
        return [&abandon, stoppedBefore] {
            Pump();
            if ((utility::StopRequested && !stoppedBefore) || Application().Ending())
                abandon = true;
        };
    };
    TWatermarkSources marks;
    std::exception_ptr failure;
    try {
        if (sizeChoice != 0) {
            ShockwaveFlash1->SetAlign(TAlign::alNone);
            ShockwaveFlash1->SetBounds(0, 0, MovieWidth, MovieHeight);
            FocusIgnoringErrors(this);
            Pump();
            FocusIgnoringErrors(ShockwaveFlash1);
            Pump();
            FormResize(this);
            Pump();
        }
        int64_t n = e_min->Value();
        int64_t index = 0;
        while (!utility::StopRequested && !pipeline.Failed() && !abandon) {
            Panel2->SetCaption(kBusyText + platform::IntToStr(n));
            SeekForCapture(static_cast<int>(n));
            Pump();
            // A stop while the frame is painted ends the run within the frame; one that came
            // before its painting began is found at the next frame, as ever.
            const bool stoppedBefore = utility::StopRequested;
            TFrameOutput* out = output.get();
            std::function<platform::TOrderedPipeline::TCommit(const TFrameWatermarks&)> work;
            int frameW = 0, frameH = 0;
            if (paintOnWorkers) {
                std::shared_ptr<const flash::TFrameSnapshot> shot = ShockwaveFlash1->CaptureFrame();
                frameW = ShockwaveFlash1->Player().Width();
                frameH = ShockwaveFlash1->Player().Height();
                work = [shot, flash = ShockwaveFlash1, &abandon, &pipeline, steps, out, n, index](
                           const TFrameWatermarks& frameMarks) -> platform::TOrderedPipeline::TCommit {
                    platform::TBitmap frame;
                    if (!flash->PaintFrame(*shot, frame, &abandon))
                        return [&pipeline] { pipeline.Cancel(); };
                    FinishFrame(frame, steps, frameMarks);
                    return out->PrepareFrame(frame, n, index);
                };
            } else {
                auto frame = std::make_shared<platform::TBitmap>();
                const auto giveUp = [stoppedBefore] {
                    return (utility::StopRequested && !stoppedBefore) || Application().Ending();
                };
                if (!ShockwaveFlash1->PaintTo(*frame, giveUp))
                    break;
                frameW = frame->Width();
                frameH = frame->Height();
                work = [frame, steps, out, n, index](const TFrameWatermarks& frameMarks) {
                    FinishFrame(*frame, steps, frameMarks);
                    return out->PrepareFrame(*frame, n, index);
                };
            }
            const TFrameSize size = FinishedSize(frameW, frameH, steps);
            const TFrameWatermarks frameMarks = PlanWatermarks(marks, size.Width, size.Height);
            const bool taken = pipeline.Submit([work, frameMarks] { return work(frameMarks); }, waiting(stoppedBefore));
            if (!taken)
                break;
            ++index;
            // Frames handed on are being painted now: a stop from here on abandons them.
            waiting(utility::StopRequested)();
            n += step;
            if (n > e_max->Value())
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The frames painted before a stop or a failure are finished and written, as the frame
    // under way was in a run on one thread. A failure among them came first.
    if (std::exception_ptr earlier = pipeline.Drain(waiting(utility::StopRequested)))
        failure = earlier;
    ShockwaveFlash1->ReleaseFramePainters();

    // A program ending on a signal drops the unfinished output: the target keeps what it held.
    if (output->WritesAtEnd() && !Application().Ending()) {
        try {
            Panel2->SetCaption(kSavingText);
            Pump();
            output->Finish();
        } catch (...) {
            // The frames gathered before a failure are written; the failure is what is reported.
            if (!failure)
                failure = std::current_exception();
        }
    }
    RestoreControlLayout();
    if (failure)
        std::rethrow_exception(failure);
}

void Tf_main::SeekForCapture(int frame)
{
    // The trackbar seeks only when its position changes; a position left over from playback
    // or an earlier run would leave the player on another frame.
    const int seeks = ShockwaveFlash1->GotoFrameCalls();
    tb->SetPosition(frame);
    if (ShockwaveFlash1->GotoFrameCalls() == seeks)
        ShockwaveFlash1->GotoFrame(frame);
}

TFrameWatermarks Tf_main::PlanWatermarks(TWatermarkSources& sources, int frameW, int frameH)
{
    // Decided here in frame order, since the random place takes the shared generator's next
    // numbers: the text's first, x before y, then the picture's.
    TFrameWatermarks marks;
    if (CheckBox1->Checked()) {
        const auto text = sources.TextBitmap(RzButtonEdit2->Font(), RzButtonEdit2->Text());
        const int position = rg3->ItemIndex();
        if (position != imaging::wpNone && !text->Empty()) {
            marks.TextAt = imaging::WatermarkPlacement(position, frameW, frameH, text->Width(), text->Height(),
                                                       e_x1->Value(), e_y1->Value(), imaging::WatermarkRandom);
            marks.Text = sources.Prepared(0, text, e_t1->Value(), e_a1->Value());
        }
    }
    const std::string path = platform::Trim(RzButtonEdit1->Text());
    if (chk1->Checked() && utility::PathKind(path) == 1) {
        const auto picture = sources.PictureBitmap(path, e_bl->Value());
        const int position = rg2->ItemIndex();
        if (position != imaging::wpNone && !picture->Empty()) {
            marks.PictureAt = imaging::WatermarkPlacement(position, frameW, frameH, picture->Width(),
                                                          picture->Height(), e_x->Value(), e_y->Value(),
                                                          imaging::WatermarkRandom);
            marks.Picture = sources.Prepared(1, picture, e_t->Value(), e_a->Value());
        }
    }
    return marks;
}

void Tf_main::DrawWatermarks(platform::TBitmap& frame)
{
    TWatermarkSources sources;
    StampWatermarks(frame, PlanWatermarks(sources, frame.Width(), frame.Height()));
}

void Tf_main::RestoreControlLayout()
{
    Pump();
    FocusIgnoringErrors(this);
    Pump();
    ShockwaveFlash1->SetAlign(TAlign::alClient);
    Pump();
    FocusIgnoringErrors(ShockwaveFlash1);
    Pump();
    FocusIgnoringErrors(se_jpg);
    Pump();
    FocusIgnoringErrors(ShockwaveFlash1);
    Pump();
}

}  // namespace app
