// The screen recording end to end: the start click, one snapshot per tick of tmr1 (ticked
// by the test, with the test's clock, while the movie plays only the frames the test plays),
// the stop click that writes the GIF, and what stops a recording early. The GIF is read back
// with gifsicle and ImageMagick.
#include <QAbstractButton>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/crop_to_aspect.h"
#include "conversion_fixture.h"
#include "flash/flash_player.h"
#include "output_decoders.h"
#include "support/test_files.h"

using apptest::ConversionTest;
namespace fs = std::filesystem;

namespace {

void ClickWidget(ui::TControl* button) { static_cast<QAbstractButton*>(button->Widget())->click(); }

struct TGifSummary {
    int images = 0;
    std::vector<std::string> delays;  // gifsicle's seconds per image, "0.21s"
    bool transparent = false;
    bool loopsForever = false;
};

TGifSummary ReadGifSummary(const std::string& path)
{
    const auto r = testsupport::RunCommand("gifsicle --info " + testsupport::ShellQuote(path));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    TGifSummary s;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("+ image #") != std::string::npos)
            ++s.images;
        if (const size_t at = line.find("delay "); at != std::string::npos)
            s.delays.push_back(line.substr(at + 6, line.find(' ', at + 6) - at - 6));
        s.transparent = s.transparent || line.find("transparent") != std::string::npos;
        s.loopsForever = s.loopsForever || line.find("loop forever") != std::string::npos;
    }
    return s;
}

// Every frame of the GIF as ImageMagick composes it, 24 bits per pixel.
std::vector<platform::TBitmap> DecodeGifFrames(const std::string& gif, const std::string& folder)
{
    fs::create_directories(folder);
    const auto r = testsupport::RunCommand("convert " + testsupport::ShellQuote(gif) + " -coalesce -type TrueColor " +
                                           testsupport::ShellQuote(folder + "/f-%d.bmp"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<platform::TBitmap> frames;
    for (int i = 0; fs::exists(folder + "/f-" + std::to_string(i) + ".bmp"); ++i) {
        platform::TBitmap b;
        b.LoadFromFile(folder + "/f-" + std::to_string(i) + ".bmp");
        b.SetPixelFormat(platform::TPixelFormat::pf24bit);
        frames.push_back(std::move(b));
    }
    return frames;
}

}  // namespace

class RecordingTest : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // The recording's private folder goes under the test's folder.
        temp = dir / "tmp";
        fs::create_directories(temp);
        const char* old = std::getenv("TMPDIR");
        hadTemp_ = old != nullptr;
        savedTemp_ = old ? old : "";
        ::setenv("TMPDIR", temp.c_str(), 1);
        StartUp(*form);
        form->RecordClock = [this] { return now; };
        // The test ticks tmr1 and plays the movie on itself: a snapshot waits for its picture
        // in a message pump, and a real tick or a movie frame due by then would slip in.
        form->tmr1->SetTickedByHand(true);
        form->ShockwaveFlash1->SetAdvancedByHand(true);
    }
    void TearDown() override
    {
        ConversionTest::TearDown();
        if (hadTemp_)
            ::setenv("TMPDIR", savedTemp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    void Start(const std::string& target)
    {
        dialogs.fileAnswers.push_back({target});
        ClickWidget(form->b_pmlx);
        ASSERT_EQ(form->b_pmlx->Caption(), "停止录制");
    }

    // Ticks at the given clock times; the movie plays one frame on between snapshots.
    void TickAt(const std::vector<double>& times)
    {
        for (double t : times) {
            now = t;
            form->tmr1->Tick();
            form->ShockwaveFlash1->Player().AdvanceFrame();
        }
    }

    // What the control shows now, as a snapshot takes it before any resize.
    platform::TBitmap Shown()
    {
        platform::TBitmap b;
        form->ShockwaveFlash1->PaintTo(b);
        app::CropToAspect(b, form->MovieWidth, form->MovieHeight);
        return b;
    }

    // The messages of the application's error box.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.messages)
            texts.push_back(m.text);
        return texts;
    }

    std::string temp;
    double now = 0;

private:
    bool hadTemp_ = false;
    std::string savedTemp_;
};

#define REQUIRE_TOOL(name)           \
    if (!apptest::HaveDecoder(name)) \
    GTEST_SKIP() << (name) << " is not installed"

TEST_F(RecordingTest, EveryTickTakesASnapshotAndTheStopWritesThemAsOneGif)
{
    REQUIRE_TOOL("gifsicle");
    REQUIRE_TOOL("convert");
    Load(WriteMovie("m.swf", 10));  // the red square moves 10 pixels a frame
    form->ShockwaveFlash1->GotoFrame(6);
    const std::string target = dir / "rec.gif";
    Start(target);
    const ui::TFileDialogRequest& asked = dialogs.fileRequests.back();
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.filter, "*.gif|*.gif");
    EXPECT_EQ(asked.defaultExt, "gif");
    EXPECT_EQ(asked.fileName, "");
    EXPECT_TRUE(form->tmr1->Enabled());
    EXPECT_EQ(form->tmr1->Interval(), 1);
    EXPECT_EQ(form->tmr1->Tag, 0);
    EXPECT_EQ(form->Panel2->Caption(), "正在进行屏幕录像,请稍等......");
    EXPECT_TRUE(form->ShockwaveFlash1->IsPlaying());
    EXPECT_EQ(form->ShockwaveFlash1->CurrentFrame(), 1);  // loaded again from the start
    EXPECT_FALSE(form->tb->Enabled());

    std::vector<platform::TBitmap> shown;
    for (int i = 1; i <= 10; ++i) {
        shown.push_back(Shown());
        TickAt({1000.0 + 210 * i});
        ASSERT_EQ(form->RecordTicks, i);
        ASSERT_EQ(form->RecordFrames.size(), size_t(i));
        EXPECT_EQ(form->RecordFrames.back(), form->FRecordFolder + std::to_string(i) + ".bmp");
        EXPECT_TRUE(apptest::SamePixels(LoadBmp(form->RecordFrames.back()), shown.back())) << i;
        EXPECT_TRUE(form->tmr1->Enabled());
        EXPECT_EQ(form->tmr1->Interval(), 200);
    }
    EXPECT_EQ(form->Panel2->Caption(), "正在进行屏幕录像,请稍等......10");
    EXPECT_FALSE(apptest::SamePixels(shown.front(), shown.back()));
    // A private folder of the temporary folder.
    const fs::path folder = fs::path(form->FRecordFolder).parent_path();
    EXPECT_EQ(folder.parent_path(), fs::path(temp));
    EXPECT_EQ(folder.filename().string().rfind("QzZelkano", 0), 0u);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    std::vector<std::string> building;
    bool buttonLocked = true;
    {
        PumpHook hook([&] {
            if (building.empty() || building.back() != form->Panel2->Caption())
                building.push_back(form->Panel2->Caption());
            buttonLocked = buttonLocked && !form->b_pmlx->Enabled();
        });
        ClickWidget(form->b_pmlx);
    }
    EXPECT_TRUE(buttonLocked);
    ASSERT_EQ(building.size(), 12u);
    EXPECT_EQ(building[0], "屏幕录像完毕,开始生成gif动画文件......");
    EXPECT_EQ(building[1], "屏幕录像完毕,开始生成gif动画文件......1/10");
    EXPECT_EQ(building[10], "屏幕录像完毕,开始生成gif动画文件......10/10");
    EXPECT_EQ(building[11], "屏幕录像完毕,开始保存文件......");
    EXPECT_EQ(form->Panel2->Caption(), "屏幕录像完毕!" + target);
    EXPECT_EQ(form->b_pmlx->Caption(), "开始录制");
    EXPECT_TRUE(form->b_pmlx->Enabled());
    EXPECT_FALSE(form->tmr1->Enabled());
    EXPECT_EQ(form->tmr1->Tag, 1);
    EXPECT_TRUE(form->ShockwaveFlash1->IsPlaying());  // the movie plays on
    EXPECT_TRUE(Errors().empty());

    const TGifSummary gif = ReadGifSummary(target);
    EXPECT_EQ(gif.images, 10);
    EXPECT_EQ(gif.delays, std::vector<std::string>(10, "0.21s"));
    EXPECT_TRUE(gif.loopsForever);
    const std::vector<platform::TBitmap> frames = DecodeGifFrames(target, dir / "decoded");
    ASSERT_EQ(frames.size(), shown.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].Width(), shown[i].Width());
        ASSERT_EQ(frames[i].Height(), shown[i].Height());
        platform::TBitmap expected = shown[i];
        expected.SetPixelFormat(platform::TPixelFormat::pf24bit);
        EXPECT_LT(apptest::MeanAbsDifference(frames[i], expected), 2.0) << i;
    }

    // The snapshots go with the window.
    ui::TCloseAction action = ui::TCloseAction::caHide;
    form->FormClose(form.get(), action);
    EXPECT_FALSE(fs::exists(folder));
}

// The GIF plays at the speed of the recording: each frame lasts the mean time between the
// snapshots, or the interval setting when that cannot be measured.
TEST_F(RecordingTest, FramesLastTheMeanIntervalBetweenSnapshots)
{
    REQUIRE_TOOL("gifsicle");
    Load(WriteMovie("m.swf", 4, 12 << 8, {0, 400, 0, 400}));
    struct Case {
        int interval;
        std::vector<double> times;
        double delay;
        const char* stored;
    } cases[] = {
        {200, {5000}, 200, "0.20s"},
        {150, {0, 250, 450, 700}, 700.0 / 3, "0.23s"},
        {150, {100, 100, 100}, 150, "0.15s"},
        {60000, {0, 60004}, 60004, "60.00s"},
    };
    int k = 0;
    for (const auto& c : cases) {
        form->se_time->SetValue(c.interval);
        const std::string target = dir / ("d" + std::to_string(k++) + ".gif");
        Start(target);
        TickAt(c.times);
        ClickWidget(form->b_pmlx);
        EXPECT_DOUBLE_EQ(form->RecordFrameDelay, c.delay) << c.stored;
        const TGifSummary gif = ReadGifSummary(target);
        EXPECT_EQ(gif.delays, std::vector<std::string>(c.times.size(), c.stored));
    }
}

// The control keeps its on-screen size: the movie's own size is not used, a percentage
// scales the cropped snapshot.
TEST_F(RecordingTest, SnapshotSizesFollowTheSizeChoiceFromTheControlsOwnSize)
{
    Load(WriteMovie("m.swf", 2, 12 << 8, {0, 700 * 20, 0, 400 * 20}));
    form->ShockwaveFlash1->SetAlign(ui::TAlign::alNone);
    form->ShockwaveFlash1->SetBounds(0, 0, 1400, 900);  // cropped to 1400 x 800
    form->e_size->SetValue(50);
    form->e_w->SetValue(480);
    form->e_h->SetValue(240);
    struct Case { int choice; int w, h; } cases[] = {{0, 1400, 800}, {1, 1400, 800}, {2, 700, 400}, {3, 480, 240}};
    for (const auto& c : cases) {
        form->rb_size->SetItemIndex(c.choice);
        Start(dir / ("s" + std::to_string(c.choice) + ".gif"));
        TickAt({0});
        const platform::TBitmap b = LoadBmp(form->RecordFrames.back());
        EXPECT_EQ(b.Width(), c.w) << c.choice;
        EXPECT_EQ(b.Height(), c.h) << c.choice;
        ClickWidget(form->b_pmlx);
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(RecordingTest, TransparencyRecordsOnWhiteAndTheMoviesColourComesBack)
{
    REQUIRE_TOOL("gifsicle");
    Load(WriteMovie("m.swf", 3));  // background 0x336699
    ASSERT_EQ(form->SavedBackColor, 0x336699u);
    form->ckt1->SetChecked(true);
    const std::string target = dir / "white.gif";
    Start(target);
    EXPECT_EQ(form->ShockwaveFlash1->BackgroundColor(), 0xFFFFFFu);
    TickAt({0, 200});
    const platform::TBitmap b = LoadBmp(form->RecordFrames.back());
    EXPECT_EQ(b.GetPixel(b.Width() - 1, b.Height() - 1), platform::clWhite);
    ClickWidget(form->b_pmlx);
    EXPECT_EQ(form->ShockwaveFlash1->BackgroundColor(), 0x336699u);
    const TGifSummary gif = ReadGifSummary(target);
    EXPECT_EQ(gif.images, 2);
    EXPECT_FALSE(gif.transparent);
}

TEST_F(RecordingTest, TheStartNeedsAMovieAndATargetThatCanBeReplaced)
{
    ClickWidget(form->b_pmlx);  // no movie
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "请选择输入文件!");
    EXPECT_TRUE(dialogs.fileRequests.empty());

    Load(WriteMovie("m.swf", 3));
    ClickWidget(form->b_pmlx);  // the dialog is cancelled
    EXPECT_EQ(dialogs.fileRequests.size(), 2u);

    // A folder of that name cannot be replaced by a file.
    const std::string folder = dir / "taken.gif";
    fs::create_directories(folder);
    dialogs.fileAnswers.push_back({folder});
    ClickWidget(form->b_pmlx);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].text, "输出文件已存在,不能被覆盖!\r\n" + folder);
    EXPECT_EQ(messages.messages[1].caption, "提示");
    EXPECT_EQ(messages.messages[1].flags, utility::MB_OK | utility::MB_TOPMOST);
    EXPECT_EQ(messages.messages[1].owner, form->Handle());
    EXPECT_EQ(form->b_pmlx->Caption(), "开始录制");
    EXPECT_FALSE(form->tmr1->Enabled());
    EXPECT_EQ(form->tmr1->Tag, 1);
    EXPECT_TRUE(fs::is_directory(folder));
}

// An earlier file stays until the finished GIF replaces it; a recording without a snapshot
// writes nothing and says why.
TEST_F(RecordingTest, AnEarlierFileStaysUnlessTheRecordingWritesItsGif)
{
    REQUIRE_TOOL("gifsicle");
    Load(WriteMovie("m.swf", 3));
    const std::string target = dir / "earlier.gif";
    struct Case { int ticks; bool written; } cases[] = {{0, false}, {2, true}};
    for (const auto& c : cases) {
        testsupport::WriteFileText(target, "an earlier file");
        Start(target);
        EXPECT_EQ(testsupport::ReadFileText(target), "an earlier file");
        for (int i = 0; i < c.ticks; ++i)
            TickAt({200.0 * i});
        dialogs.messages.clear();
        ClickWidget(form->b_pmlx);
        if (c.written) {
            EXPECT_TRUE(Errors().empty());
            EXPECT_EQ(ReadGifSummary(target).images, c.ticks);
        } else {
            EXPECT_EQ(Errors(), std::vector<std::string>{"Unsupported GIF version"});
            EXPECT_EQ(testsupport::ReadFileText(target), "an earlier file");
            EXPECT_NE(form->Panel2->Caption(), "屏幕录像完毕!" + target);
        }
        EXPECT_EQ(form->b_pmlx->Caption(), "开始录制");
        EXPECT_TRUE(form->b_pmlx->Enabled());
        std::vector<std::string> left;
        for (const auto& name : FileNames(dir.Path().string()))
            if (name.find("earlier") != std::string::npos)
                left.push_back(name);
        EXPECT_EQ(left, std::vector<std::string>{"earlier.gif"}) << "no temporary file is left";
    }
}

// Loading a movie or starting a conversion or a batch run sets the stop mark: no more snapshots, and the
// button still builds the GIF from those taken.
TEST_F(RecordingTest, ALoadOrARunEndsTheSnapshots)
{
    REQUIRE_TOOL("gifsicle");
    const std::string movie = WriteMovie("m.swf", 3, 12 << 8, {0, 400, 0, 400});
    const std::string other = WriteMovie("o.swf", 3, 12 << 8, {0, 400, 0, 400});
    Load(movie);
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"load", [&] { LoadThroughButton(other); }},
        // The conversion asks the same save dialog; the recording keeps its own target.
        {"conversion", [&] { EXPECT_EQ(Convert(0, dir / "converted.gif"), std::vector<std::string>{"转换成功!"}); }},
        {"batch run",
         [&] {
             form->ListBox1->Clear();
             form->ListBox1->Add(movie);
             form->ListBox1->Add(other);
             form->RzButtonEdit3->SetText(dir / "batch");
             form->rg->SetItemIndex(1);
             form->PageControl1->SetActivePage(form->TabSheet4);
             form->Button2Click(form->Button2);
             EXPECT_EQ(messages.messages.back().text, "转换完毕! 成功转换2个文件");
         }},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string target = dir / ("r" + std::to_string(k++) + ".gif");
        Start(target);
        TickAt({0, 200});
        {
            // The timer may tick inside the run's message pumps.
            PumpHook hook([&] {
                if (form->Button2->Caption() == "停止")
                    form->tmr1->Tick();
            });
            c.act();
        }
        EXPECT_EQ(form->tmr1->Tag, 1) << c.what;
        TickAt({400});  // a tick that was already due
        EXPECT_EQ(form->RecordTicks, 2) << c.what;
        EXPECT_FALSE(form->tmr1->Enabled()) << c.what;
        EXPECT_EQ(form->b_pmlx->Caption(), "停止录制") << c.what;
        EXPECT_TRUE(form->b_pmlx->Enabled()) << c.what;
        ClickWidget(form->b_pmlx);
        EXPECT_EQ(ReadGifSummary(target).images, 2) << c.what;
        EXPECT_TRUE(Errors().empty()) << c.what;
    }
    EXPECT_EQ(ReadGifSummary(dir / "converted.gif").images, 3);
}

// A failing snapshot is reported once instead of at every interval; a snapshot that cannot be
// read back still lets the frames before it be written, and the failure is reported.
TEST_F(RecordingTest, FailuresAreReportedOnceAndTheGifKeepsWhatCameBefore)
{
    REQUIRE_TOOL("gifsicle");
    Load(WriteMovie("m.swf", 3, 12 << 8, {0, 400, 0, 400}));
    const std::string target = dir / "f.gif";
    Start(target);
    TickAt({0, 200, 400});
    const int width = form->MovieWidth;
    form->MovieWidth = 0;  // the crop divides by it
    TickAt({600});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Floating point division by zero"});
    EXPECT_FALSE(form->tmr1->Enabled());
    EXPECT_EQ(form->tmr1->Tag, 1);
    EXPECT_EQ(form->b_pmlx->Caption(), "停止录制");
    form->MovieWidth = width;

    testsupport::WriteFileText(form->RecordFrames[2], "no longer a bitmap");
    dialogs.messages.clear();
    ClickWidget(form->b_pmlx);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Bitmap image is not valid: no BM signature");
    EXPECT_EQ(ReadGifSummary(target).images, 2);
    EXPECT_EQ(form->b_pmlx->Caption(), "开始录制");
    EXPECT_TRUE(form->b_pmlx->Enabled());
}
