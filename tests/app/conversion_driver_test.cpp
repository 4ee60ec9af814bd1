// The output button and the conversion driver, end to end on movies the tests write: which
// frames are converted and how they are named and sized, stopping, the controls a run
// locks, the failures a run reports and the files it leaves.
#include <QAbstractButton>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "conversion_fixture.h"
#include "flash/flash_player.h"
#include "output_decoders.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "platform/ui/application.h"
#include "utility/keep_awake.h"
#include "utility/path_helpers.h"
#include "support/hostile_movies.h"

using namespace app;
using apptest::ConversionTest;
namespace fs = std::filesystem;

namespace {

// A click on the button's widget: nothing happens while the button is disabled.
void ClickWidget(ui::TControl* button) { static_cast<QAbstractButton*>(button->Widget())->click(); }

constexpr platform::TColor kRed = 0x0000FF;  // red in the low byte

std::vector<std::string> Names(const std::string& title, const std::vector<std::string>& numbers,
                               const std::string& ext)
{
    std::vector<std::string> names;
    for (const auto& n : numbers)
        names.push_back(title + "_" + n + ext);
    return names;
}

}  // namespace

TEST_F(ConversionTest, RangeIsClampedOrderedAndStepped)
{
    Load(WriteMovie("m.swf", 10));
    form->rb_size->SetItemIndex(3);
    form->e_w->SetValue(20);
    form->e_h->SetValue(20);
    struct Case {
        const char* from; const char* to; const char* step;
        std::vector<std::string> frames;
        int min, max;
        const char* what;
    } cases[] = {
        {"1", "10", "3", {"01", "04", "07", "10"}, 1, 10, "every third frame"},
        {"1", "10", "4", {"01", "05", "09"}, 1, 10, "the last step passes the end"},
        {"9", "3", "3", {"03", "06", "09"}, 3, 9, "a reversed range is swapped"},
        {"0", "2", "1", {"01", "02"}, 1, 2, "0 becomes 1"},
        {"8", "99", "1", {"08", "09", "10"}, 8, 10, "an end above the frame count is lowered to it"},
        {"5", "5", "1000", {"05"}, 5, 5, "one frame"},
        {"2", "4", "0", {"02", "03", "04"}, 2, 4, "a step of 0 counts as 1"},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string out = Folder("range" + std::to_string(k++));
        Range(c.from, c.to, c.step);
        EXPECT_EQ(Convert(1, out), std::vector<std::string>{"转换成功!"}) << c.what;
        EXPECT_EQ(FileNames(out), Names("m", c.frames, ".bmp")) << c.what;
        EXPECT_EQ(form->e_min->Value(), c.min) << c.what;
        EXPECT_EQ(form->e_max->Value(), c.max) << c.what;
    }
    // The run ends idle with the window as it was.
    EXPECT_EQ(form->Button2->Caption(), "输出");
    EXPECT_TRUE(form->FIdle);
    EXPECT_EQ(form->Panel2->Caption(), form->Panel2->Hint());
    EXPECT_EQ(form->tmr1->Tag, 1);
}

TEST_F(ConversionTest, FrameNumbersArePaddedToTheDigitsOfTheFrameCount)
{
    struct Case { int frames; const char* step; std::vector<std::string> numbers; } cases[] = {
        {250, "83", {"001", "084", "167", "250"}},
        {9, "4", {"1", "5", "9"}},
    };
    StartUp(*form);
    for (const auto& c : cases) {
        const std::string movie = WriteMovie("clip" + std::to_string(c.frames) + ".swf", c.frames, 12 << 8,
                                             {0, 400, 0, 400});
        LoadThroughButton(movie);
        Range("1", std::to_string(c.frames), c.step);
        const std::string out = Folder("n" + std::to_string(c.frames));
        EXPECT_EQ(Convert(1, out), std::vector<std::string>{"转换成功!"});
        EXPECT_EQ(FileNames(out), Names("clip" + std::to_string(c.frames), c.numbers, ".bmp"));
    }
}

TEST_F(ConversionTest, SizeChoicesGiveTheFrameSizes)
{
    Load(WriteMovie("m.swf", 2));  // 550 x 400
    struct Case { int choice; int percent, w, h; int expectW, expectH; } cases[] = {
        {1, 50, 480, 240, 550, 400},
        {2, 50, 480, 240, 275, 200},
        {2, 25, 480, 240, 138, 100},  // 137.5 rounds to the even 138
        {3, 50, 480, 240, 480, 240},  // cropped to 550:400, then stretched
        {3, 50, 10, 300, 10, 300},
    };
    int k = 0;
    for (const auto& c : cases) {
        form->rb_size->SetItemIndex(c.choice);
        form->e_size->SetValue(c.percent);
        form->e_w->SetValue(c.w);
        form->e_h->SetValue(c.h);
        Range("1", "2");
        const std::string out = Folder("size" + std::to_string(k++));
        ASSERT_EQ(Convert(1, out), std::vector<std::string>{"转换成功!"});
        for (const auto& name : FileNames(out)) {
            const platform::TBitmap b = LoadBmp(out + name);
            EXPECT_EQ(b.Width(), c.expectW) << c.choice << " " << name;
            EXPECT_EQ(b.Height(), c.expectH) << c.choice << " " << name;
        }
        // The control fills its scroll box again after the run.
        EXPECT_EQ(form->ShockwaveFlash1->Align(), ui::TAlign::alClient);
    }

    // The control's own size: cropped to the movie's aspect ratio, never larger than the control.
    form->rb_size->SetItemIndex(0);
    const std::string out = Folder("size-own");
    ASSERT_EQ(Convert(1, out), std::vector<std::string>{"转换成功!"});
    const platform::TBitmap b = LoadBmp(out + "m_1.bmp");
    EXPECT_LE(b.Width(), form->ShockwaveFlash1->Width());
    EXPECT_LE(b.Height(), form->ShockwaveFlash1->Height());
    EXPECT_TRUE(b.Width() == form->ShockwaveFlash1->Width() || b.Height() == form->ShockwaveFlash1->Height());
    EXPECT_NEAR(double(b.Width()) / b.Height(), 550.0 / 400.0, 0.02);
}

// A trackbar already at the frame does not seek; playback may have moved the player since.
TEST_F(ConversionTest, EveryFrameIsSoughtEvenWhenTheTrackbarAlreadyShowsIt)
{
    Load(WriteMovie("m.swf", 10));  // the red square starts 10 pixels further right each frame
    form->tb->SetPosition(4);
    form->ShockwaveFlash1->Play();
    for (int i = 0; i < 3; ++i)
        form->ShockwaveFlash1->Player().AdvanceFrame();
    ASSERT_EQ(form->ShockwaveFlash1->CurrentFrame(), 7);
    ASSERT_EQ(form->tb->Position(), 4);

    Range("4", "4");
    const std::string out = Folder("seek");
    ASSERT_EQ(Convert(1, out), std::vector<std::string>{"转换成功!"});
    const platform::TBitmap b = LoadBmp(out + "m_04.bmp");
    // Frame 4's square spans x 30..129, frame 7's 60..159.
    EXPECT_EQ(b.GetPixel(35, 50), kRed);
    EXPECT_NE(b.GetPixel(140, 50), kRed);
    EXPECT_FALSE(form->ShockwaveFlash1->IsPlaying());
}

TEST_F(ConversionTest, AStopAfterThreeFramesKeepsThemAndSaysOnlyInterrupted)
{
    Load(WriteMovie("m.swf", 10));
    Range("1", "10");
    const std::string out = Folder("stop");
    bool clicked = false;
    std::vector<std::string> shown;
    {
        PumpHook hook([&] {
            // Clicked while frame 3 is under way: it is still written, as every frame painted
            // before the click is, however many threads finish them.
            if (!clicked && form->Panel2->Caption() == "正在处理,请少等......3") {
                clicked = true;
                ClickWidget(form->Button2);  // the button reads "停止" and stays usable
            }
        });
        shown = Convert(1, out);
    }
    EXPECT_TRUE(clicked);
    EXPECT_EQ(shown, std::vector<std::string>{"转换中断!"});
    EXPECT_EQ(FileNames(out), Names("m", {"01", "02", "03"}, ".bmp"));
    EXPECT_EQ(form->Button2->Caption(), "输出");
    EXPECT_TRUE(form->FIdle);
}

// While a PDF or TIFF is written the window keeps handling its messages, before every page
// and while the write waits for its workers: a click on the stop button is a stop, not a
// click queued for the idle window (which would start another conversion). The write goes
// on to its end with every gathered frame.
TEST_F(ConversionTest, TheWindowAnswersWhileAPdfOrTiffIsWritten)
{
    Load(WriteMovie("m.swf", 6));
    Range("1", "6");
    pagewriters::TImagePackMIO& pages = form->ImagePackMView1->MultiIO();
    std::atomic<int> pagesWritten = 0;  // commits may run on the workers
    pages.OnProgress = [&](pagewriters::TImagePackMIO&, int percent) {
        if (percent < 100)
            ++pagesWritten;
    };
    // The window's own hook, marked so the click below lands inside the write.
    bool writing = false;
    const std::function<void()> windowPump = pages.ProcessMessages;
    ASSERT_TRUE(windowPump);
    pages.ProcessMessages = [&] {
        writing = true;
        windowPump();
    };
    for (int format : {4, 5}) {
        SCOPED_TRACE(format);
        const std::string target = dir / (format == 4 ? "m.pdf" : "m.tif");
        pagesWritten = 0;
        writing = false;
        bool clicked = false;
        std::vector<std::string> shown;
        {
            PumpHook hook([&] {
                if (!clicked && writing) {
                    clicked = true;
                    ClickWidget(form->Button2);
                }
            });
            shown = Convert(format, target);
        }
        EXPECT_TRUE(clicked);
        EXPECT_EQ(pagesWritten, 6);
        EXPECT_EQ(shown, std::vector<std::string>{"转换中断!"});
        EXPECT_EQ(form->Button2->Caption(), "输出");
        if (format == 5) {
            std::string error;
            EXPECT_EQ(apptest::ReadTiffPages(target, error).size(), 6u) << error;
        } else if (apptest::HaveDecoder("pdfimages")) {
            EXPECT_EQ(apptest::ReadPdfImages(target, Folder("pdf")).size(), 6u);
        }
    }
}

// A single run, a batch run and a folder scan keep the machine awake while they work: the
// inhibition is held inside their message pumps and given back before any message waits.
TEST_F(ConversionTest, TheMachineIsKeptAwakeWhileARunOrScanWorks)
{
    struct Inhibitor : utility::TSleepInhibitor {
        bool Inhibit(const std::string&) override { return held = true; }
        void Release() override { held = false; }
        bool held = false;
    } inhibitor;
    // Notes whether the inhibition is held whenever a message is shown.
    struct Dialogs : utility::TRecordingDialogs {
        int ShowMessage(const std::string& text, const std::string& caption, uint32_t flags,
                        utility::TWindowHandle owner) override
        {
            heldAtMessage = heldAtMessage || utility::KeepingAwake();
            return TRecordingDialogs::ShowMessage(text, caption, flags, owner);
        }
        // The scan pumps through the dialogs: a real pass of the loop, as the window's do.
        void ProcessMessages() override { ui::Application().ProcessMessages(); }
        bool heldAtMessage = false;
    } shown;
    utility::SetSleepInhibitor(&inhibitor);
    utility::SetUserDialogs(&shown);
    Load(WriteMovie("m.swf", 4));
    std::filesystem::create_directories(dir.Path() / "tree/sub");
    WriteMovie("tree/a.swf", 2);
    WriteMovie("tree/sub/b.swf", 2);
    const std::string gif = dir / "m.gif";
    const std::string tree = dir / "tree";
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"single run",
         [&] {
             form->rg->SetItemIndex(0);
             dialogs.fileAnswers.push_back({gif});
             form->Button2Click(form->Button2);
         }},
        {"folder scan",
         [&] {
             shown.folders.push_back(tree);
             static_cast<QAbstractButton*>(form->SpeedButton3->Widget())->click();
         }},
        {"batch run",
         [&] {
             form->RzButtonEdit3->SetText(dir / "out");
             form->PageControl1->SetActivePage(form->TabSheet4);
             form->Button2Click(form->Button2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool heldWhileBusy = false;
        shown.heldAtMessage = false;
        {
            PumpHook hook([&] { heldWhileBusy = heldWhileBusy || inhibitor.held; });
            c.run();
        }
        EXPECT_TRUE(heldWhileBusy);
        EXPECT_FALSE(inhibitor.held) << "given back when the work ends";
        EXPECT_FALSE(shown.heldAtMessage);
    }
    EXPECT_EQ(form->ListBox1->Count(), 2);
    EXPECT_TRUE(fs::exists(gif));
    EXPECT_TRUE(fs::exists(dir / "out/a.gif"));
    EXPECT_FALSE(shown.messages.empty());
    utility::SetUserDialogs(&messages);
    utility::SetSleepInhibitor(nullptr);
}

TEST_F(ConversionTest, ClosingTheWindowDuringARunStopsIt)
{
    Load(WriteMovie("m.swf", 10));
    Range("1", "10");
    const std::string out = Folder("close");
    bool closed = false;
    std::vector<std::string> shown;
    {
        PumpHook hook([&] {
            // Closed while frame 2 is under way: the frames painted are written, no more.
            if (!closed && form->Panel2->Caption() == "正在处理,请少等......2") {
                closed = true;
                form->Close();
            }
        });
        shown = Convert(1, out);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(shown, std::vector<std::string>{"转换中断!"});
    EXPECT_EQ(FileNames(out), Names("m", {"01", "02"}, ".bmp"));
}

TEST_F(ConversionTest, WhileARunIsBusyItsControlsAreLockedAndTheStatusLineShowsProgress)
{
    Load(WriteMovie("m.swf", 6));
    Range("2", "6", "2");
    struct Seen { bool button1, tb, record, batch, menuEaten, menuOpen, idle; };
    std::vector<Seen> seen;
    std::vector<std::string> status;
    const size_t openRequests = dialogs.fileRequests.size();
    {
        PumpHook hook([&] {
            if (form->Button2->Caption() != "停止")
                return;
            if (status.empty() || status.back() != form->Panel2->Caption())
                status.push_back(form->Panel2->Caption());
            ui::TMsg msg{form->ShockwaveFlash1->Handle(), ui::WM_RBUTTONDOWN, 0, 0};
            bool handled = false;
            form->AppMessage(msg, handled);
            seen.push_back({form->Button1->Enabled(), form->tb->Enabled(), form->b_pmlx->Enabled(),
                            form->SpeedButton1->Enabled(), handled, form->PopupMenu1->IsOpen(), form->FIdle});
            ClickWidget(form->Button1);  // another movie: refused while the run is busy
        });
        ASSERT_EQ(Convert(4, dir / "m.pdf"), std::vector<std::string>{"转换成功!"});
    }
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.button1 || s.tb || s.record || s.batch || s.menuOpen || s.idle);
        EXPECT_TRUE(s.menuEaten);
    }
    EXPECT_EQ(dialogs.fileRequests.size(), openRequests + 1);  // only the run's own save dialog
    EXPECT_EQ(status, (std::vector<std::string>{"正在处理,请少等......m.swf", "正在处理,请少等......2",
                                                "正在处理,请少等......4", "正在处理,请少等......6",
                                                "正在存盘,请少等......"}));
    EXPECT_TRUE(form->Button1->Enabled());
    EXPECT_TRUE(form->tb->Enabled());
    EXPECT_TRUE(form->b_pmlx->Enabled());
    EXPECT_TRUE(form->SpeedButton1->Enabled());
    EXPECT_EQ(form->Panel2->Caption(), form->Panel2->Hint());
}

TEST_F(ConversionTest, MovieFactsThatCannotMakeFramesFailBeforeTheFirstFrame)
{
    StartUp(*form);
    struct Case {
        uint16_t rate; swftest::Rect rect; int choice; int percent;
        std::string message;
    } cases[] = {
        {12 << 8, {0, 0, 0, 8000}, 1, 50, "转换失败!影片尺寸无效!0X400"},
        {12 << 8, {0, 0, 0, 0}, 0, 50, "转换失败!影片尺寸无效!0X0"},
        {12 << 8, {0, 70000 * 20, 0, 8000}, 1, 50, "转换失败!帧尺寸过大!70000X400"},
        {12 << 8, {0, 9000 * 20, 0, 9000 * 20}, 3, 50, "转换失败!帧尺寸过大!9000X9000"},
        {12 << 8, {0, 4000 * 20, 0, 4000 * 20}, 2, 300, "转换失败!帧尺寸过大!12000X12000"},
        {12 << 8, {0, 40 * 20, 0, 30 * 20}, 2, 1, "转换失败!影片尺寸无效!0X0"},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string name = "bad" + std::to_string(k++);
        LoadThroughButton(WriteMovie(name + ".swf", 3, c.rate, c.rect));
        ASSERT_FALSE(form->FMovieFile.empty()) << name;
        form->rb_size->SetItemIndex(c.choice);
        form->e_size->SetValue(c.percent);
        Range("1", "3");
        for (int format : {0, 1, 4}) {
            const std::string out = format == 1 ? Folder(name) : dir / (name + (format == 0 ? ".gif" : ".pdf"));
            EXPECT_EQ(Convert(format, out), std::vector<std::string>{c.message}) << name;
        }
        EXPECT_FALSE(fs::exists(dir / (name + ".gif"))) << name;
        EXPECT_FALSE(fs::exists(dir / (name + ".pdf"))) << name;
        EXPECT_TRUE(FileNames(dir / name).empty()) << name;
        EXPECT_EQ(form->ShockwaveFlash1->Align(), ui::TAlign::alClient);
    }
}

// A frame step that fails ends the loop; what was gathered before it is still written and
// the failure is what the run reports.
TEST_F(ConversionTest, AFailingFrameKeepsTheFramesBeforeItAndReportsTheFailure)
{
    Load(WriteMovie("m.swf", 6));
    Range("1", "6");
    const std::string picture = dir / "mark.bmp";
    form->chk1->SetChecked(true);
    form->RzButtonEdit1->SetText(picture);
    struct Case { int format; std::string target; } cases[] = {
        {1, Folder("bmp")}, {0, dir / "m.gif"}, {4, dir / "m.pdf"}};
    for (const auto& c : cases) {
        platform::TBitmap mark(8, 8);
        mark.Clear(platform::RGB(0, 0, 255));
        mark.SaveToFile(picture);
        std::vector<std::string> shown;
        {
            // After two frames the watermark picture turns into something no decoder reads.
            PumpHook hook([&] {
                // Frame 3's status text comes once frame 2 is written.
                if (form->Panel2->Caption() == "正在处理,请少等......3")
                    testsupport::WriteFileText(picture, "no longer a picture");
            });
            shown = Convert(c.format, c.target);
        }
        ASSERT_EQ(shown.size(), 1u) << c.format;
        EXPECT_EQ(shown[0].rfind("转换失败!文件不是合法的图像文件!", 0), 0u) << shown[0];
        if (c.format == 1) {
            EXPECT_EQ(FileNames(c.target), Names("m", {"1", "2"}, ".bmp"));
        } else if (c.format == 0 && apptest::HaveDecoder("gifsicle")) {
            const auto info = testsupport::RunCommand("gifsicle --info " + testsupport::ShellQuote(c.target));
            EXPECT_NE(info.output.find(" 2 images"), std::string::npos) << info.output;
        } else if (c.format == 4 && apptest::HaveDecoder("pdfinfo")) {
            const auto info = testsupport::RunCommand("pdfinfo " + testsupport::ShellQuote(c.target));
            EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
        }
        EXPECT_EQ(form->ShockwaveFlash1->Align(), ui::TAlign::alClient);
    }
}

TEST_F(ConversionTest, APictureWatermarkWhoseFileIsMissingIsLeftOut)
{
    Load(WriteMovie("m.swf", 2));
    Range("1", "2");
    const std::string plain = Folder("plain");
    ASSERT_EQ(Convert(1, plain), std::vector<std::string>{"转换成功!"});
    form->chk1->SetChecked(true);
    form->RzButtonEdit1->SetText(dir / "gone.png");
    const std::string marked = Folder("marked");
    EXPECT_EQ(Convert(1, marked), std::vector<std::string>{"转换成功!"});
    ASSERT_EQ(FileNames(marked), FileNames(plain));
    for (const std::string& name : FileNames(plain))
        EXPECT_TRUE(apptest::SamePixels(LoadBmp(plain + name), LoadBmp(marked + name))) << name;
}

TEST_F(ConversionTest, PageWriterFailuresAreReportedAsFailures)
{
    Load(WriteMovie("m.swf", 3));
    Range("1", "3");
    for (int format : {4, 5}) {
        const std::string target = dir / ("missing/out" + std::to_string(format));
        const std::vector<std::string> shown = Convert(format, target);
        ASSERT_EQ(shown.size(), 1u) << format;
        EXPECT_EQ(shown[0].rfind("转换失败!", 0), 0u) << shown[0];
        EXPECT_GT(shown[0].size(), std::string("转换失败!").size()) << format;
        EXPECT_FALSE(fs::exists(dir / "missing")) << format;
        // The pages do not outlive the run, written or not.
        EXPECT_EQ(form->ImagePackMView1->StoredCount(), 0) << format;
    }
}

// Stopped while its set-up pumps messages, a one-file run has no frame: nothing is written
// and a file of that name from before stays as it was.
TEST_F(ConversionTest, ARunStoppedBeforeItsFirstFrameLeavesAnEarlierFileAlone)
{
    Load(WriteMovie("m.swf", 3));
    Range("1", "3");
    for (const char* name : {"old.pdf", "old.tif"}) {
        const std::string target = dir / name;
        testsupport::WriteFileText(target, "an earlier file");
        std::vector<std::string> shown;
        {
            PumpHook hook([&] {
                if (form->Button2->Caption() == "停止" && !utility::StopRequested)
                    ClickWidget(form->Button2);
            });
            shown = Convert(std::string(name).ends_with("pdf") ? 4 : 5, target);
        }
        EXPECT_EQ(shown, std::vector<std::string>{"转换中断!"}) << name;
        EXPECT_EQ(testsupport::ReadFileText(target), "an earlier file") << name;
    }
    std::vector<std::string> left;
    for (const std::string& n : FileNames(dir.Path().string()))
        if (n.find("old") != std::string::npos)
            left.push_back(n);
    EXPECT_EQ(left, (std::vector<std::string>{"old.pdf", "old.tif"}));
}

TEST_F(ConversionTest, TheOutputButtonAsksForTheTargetByFormat)
{
    StartUp(*form);
    form->Button2Click(form->Button2);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "请选择输入文件!");
    EXPECT_TRUE(dialogs.fileRequests.empty());

    LoadThroughButton(WriteMovie("m.swf", 2));
    messages.messages.clear();
    struct Case { int format; const char* filter; const char* ext; } cases[] = {
        {0, "*.gif|*.gif", "gif"}, {1, nullptr, nullptr}, {2, nullptr, nullptr}, {3, nullptr, nullptr},
        {4, "*.pdf|*.pdf", "pdf"}, {5, "*.tif|*.tif", "tif"}, {6, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        form->rg->SetItemIndex(c.format);
        const size_t files = dialogs.fileRequests.size(), folders = messages.folderCaptions.size();
        form->Button2Click(form->Button2);  // every dialog is cancelled
        if (c.filter) {
            ASSERT_EQ(dialogs.fileRequests.size(), files + 1) << c.format;
            const ui::TFileDialogRequest& r = dialogs.fileRequests.back();
            EXPECT_TRUE(r.save);
            EXPECT_EQ(r.filter, c.filter);
            EXPECT_EQ(r.defaultExt, c.ext);
            EXPECT_EQ(r.fileName, "");
            EXPECT_FALSE(r.overwritePrompt);
        } else {
            ASSERT_EQ(messages.folderCaptions.size(), folders + 1) << c.format;
            EXPECT_EQ(messages.folderCaptions.back(), "请选择输出目录");
        }
        EXPECT_TRUE(messages.messages.empty()) << c.format;
        EXPECT_EQ(form->Button2->Caption(), "输出");
    }
    // A folder answered without its trailing "/" gets one.
    form->rg->SetItemIndex(1);
    Range("1", "1");
    const std::string out = Folder("plain");
    EXPECT_EQ(Convert(1, out.substr(0, out.size() - 1)), std::vector<std::string>{"转换成功!"});
    EXPECT_EQ(FileNames(out), std::vector<std::string>{"m_1.bmp"});
}

// ---- sound output

namespace {

swftest::MovieBuilder SoundMovie()
{
    swftest::MovieBuilder m;
    swftest::SoundFormat mp3;
    mp3.format = 2;
    swftest::SoundFormat adpcm;
    adpcm.format = 1;
    m.Add(swftest::DefineSound(3, mp3, 1152, {0xFF, 0xFB, 0x90, 0x00}));
    m.Add(swftest::DefineSound(7, adpcm, 100, {1, 2, 3}));
    m.Add(swftest::SoundStreamHead(mp3, 576));
    m.Add(swftest::SoundStreamBlock({0x40, 0x02, 0, 0, 0xAA, 0xBB}));
    m.Add(swftest::ShowFrame());
    m.Add(swftest::SoundStreamBlock({0x40, 0x02, 0, 0, 0xCC}));
    m.Add(swftest::ShowFrame());
    return m;
}

// Points the system temporary folder at a folder of the test while it lives.
class TempFolderScope {
public:
    explicit TempFolderScope(const std::string& folder)
    {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (old)
            saved_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TempFolderScope()
    {
        if (had_)
            ::setenv("TMPDIR", saved_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    bool had_ = false;
    std::string saved_;
};

}  // namespace

TEST_F(ConversionTest, SoundOutputWritesTheMovieSoundsAndLeavesNoCopy)
{
    StartUp(*form);
    const std::string temp = Folder("tmp");
    TempFolderScope scope(temp);
    struct Case { std::string movie; bool compressed; const char* what; } cases[] = {
        {dir / "plain.swf", false, "uncompressed, read where it lies"},
        {dir / "packed.swf", true, "compressed, inflated into a private copy"},
        {temp + "inside.swf", true, "compressed and lying in the temporary folder"},
    };
    for (const auto& c : cases) {
        swftest::MovieBuilder m = SoundMovie();
        if (c.compressed)
            m.signature = "CWS";
        m.Save(c.movie);
        const std::vector<uint8_t> before = testsupport::ReadFileBytes(c.movie);
        LoadThroughButton(c.movie);
        const std::string title = utility::GetFileTitle(c.movie, false);
        const std::string out = Folder("sound-" + title);
        EXPECT_EQ(Convert(3, out), std::vector<std::string>{"转换成功!"}) << c.what;
        EXPECT_EQ(FileNames(out), (std::vector<std::string>{title + "_SOUND3.MP3", title + "_SOUND7.WAV",
                                                            title + "_StreamSound1.MP3"}))
            << c.what;
        EXPECT_EQ(testsupport::ReadFileBytes(out + title + "_StreamSound1.MP3"),
                  (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}))
            << c.what;
        EXPECT_EQ(testsupport::ReadFileBytes(c.movie), before) << c.what;
        const std::vector<std::string> left = FileNames(temp);
        EXPECT_EQ(left, c.movie.starts_with(temp) ? std::vector<std::string>{"inside.swf"}
                                                  : std::vector<std::string>{})
            << c.what;
    }

    // A compressed movie without sound: the extraction's refusal, and still no copy left.
    swftest::MovieBuilder silent;
    silent.signature = "CWS";
    silent.Add(swftest::ShowFrame());
    silent.Save(dir / "silent.swf");
    LoadThroughButton(dir / "silent.swf");
    const std::string out = Folder("sound-silent");
    EXPECT_EQ(Convert(3, out), std::vector<std::string>{"转换失败!该SWF文件中未找到音频!"});
    EXPECT_TRUE(FileNames(out).empty());
    EXPECT_EQ(FileNames(temp), std::vector<std::string>{"inside.swf"});

    // A file that is no movie gives a false result with the reason.
    testsupport::WriteFileText(dir / "text.swf", "plain text");
    std::string err;
    EXPECT_FALSE(form->ConvertMovie(dir / "text.swf", out, err));
    EXPECT_EQ(err, "不是一个合法的swf文件!");
    form->UnlockAfterRun();
}

// A stop while a frame is being painted ends the run within that frame: the frame is not
// finished and nothing of it is written.
TEST_F(ConversionTest, AStopWhileAFrameIsPaintedEndsTheRunWithinTheFrame)
{
    const std::string movie = dir / "bomb.swf";
    swftest::HeavyBlurMovie().Save(movie);
    Load(movie);
    Range("1", "1");
    const std::string out = Folder("stopped");
    bool clicked = false;
    std::vector<std::string> shown;
    {
        // The window's messages are handled while the frame is painted.
        PumpHook hook([&] {
            if (!clicked && form->ShockwaveFlash1->Capturing()) {
                clicked = true;
                ClickWidget(form->Button2);
            }
        });
        shown = Convert(1, out);
    }
    EXPECT_TRUE(clicked);
    EXPECT_EQ(shown, std::vector<std::string>{"转换中断!"});
    EXPECT_TRUE(FileNames(out).empty());
}

// A movie whose script runs too long is told of once: its scripts stop for good.
TEST_F(ConversionTest, StoppedScriptsAreToldOfOncePerLoadedMovie)
{
    const std::string movie = dir / "busy.swf";
    swftest::LoopingClipEventMovie(3).Save(movie);
    Load(movie);
    Range("1", "3");
    EXPECT_EQ(Convert(1, Folder("first")), (std::vector<std::string>{kScriptsStoppedText, "转换成功!"}));
    EXPECT_EQ(FileNames(dir / "first"), Names("busy", {"1", "2", "3"}, ".bmp"));
    Range("1", "3");
    EXPECT_EQ(Convert(1, Folder("second")), std::vector<std::string>{"转换成功!"});
    LoadThroughButton(movie);
    Range("1", "3");
    EXPECT_EQ(Convert(1, Folder("third")), (std::vector<std::string>{kScriptsStoppedText, "转换成功!"}));
}
