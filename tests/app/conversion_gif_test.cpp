// Animated GIF output end to end, read back with gifsicle and ImageMagick: frame delays from
// the frame rate and step, transparency and disposal, the pictures against the BMP frames
// of the same run, and what stopping leaves.
#include <QAbstractButton>
#include <filesystem>
#include <sstream>

#include "conversion_fixture.h"
#include "output_decoders.h"
#include "support/test_files.h"

using apptest::ConversionTest;
namespace fs = std::filesystem;

namespace {

const std::string kEtching = std::string(QZ_CORPUS_DIR) + "/dev/ruffle/from_shumway/acid/acid-large/movie.swf";

struct TGifFrameInfo {
    std::string delay;     // gifsicle's seconds, "0.08s"
    std::string disposal;  // "asis", "background", ...
    bool transparent = false;
};

struct TGifInfo {
    bool loopsForever = false;
    std::vector<TGifFrameInfo> frames;
};

// What gifsicle --info reads from the file.
TGifInfo GifsicleInfo(const std::string& path)
{
    const auto r = testsupport::RunCommand("gifsicle --info " + testsupport::ShellQuote(path));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    TGifInfo info;
    info.loopsForever = r.output.find("loop forever") != std::string::npos;
    // The word after a key on the line: "delay 0.08s" gives "0.08s".
    auto after = [](const std::string& line, const std::string& key) -> std::string {
        const size_t at = line.find(key + " ");
        if (at == std::string::npos)
            return "";
        const size_t start = at + key.size() + 1;
        return line.substr(start, line.find(' ', start) - start);
    };
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("+ image #") != std::string::npos) {
            info.frames.push_back({"0s", "none", line.find("transparent") != std::string::npos});
            continue;
        }
        if (info.frames.empty())
            continue;
        if (const std::string d = after(line, "delay"); !d.empty())
            info.frames.back().delay = d;
        if (const std::string d = after(line, "disposal"); !d.empty())
            info.frames.back().disposal = d;
        if (line.find("transparent") != std::string::npos)
            info.frames.back().transparent = true;
    }
    return info;
}

void ClickWidget(ui::TControl* button) { static_cast<QAbstractButton*>(button->Widget())->click(); }

}  // namespace

#define REQUIRE_TOOL(name)           \
    if (!apptest::HaveDecoder(name)) \
    GTEST_SKIP() << (name) << " is not installed"

// Delay = Trunc(step x 1000 / rate) ms, stored in hundredths; no longer cut to 16 bits in
// milliseconds (83333 ms stays 83.33 s), and clamped to the 16-bit field (655.35 s).
TEST_F(ConversionTest, GifFramesCarryTheDelayOfTheFrameRateAndStep)
{
    REQUIRE_TOOL("gifsicle");
    StartUp(*form);
    struct Case { uint16_t rate; const char* from; const char* to; const char* step; size_t frames; const char* delay; } cases[] = {
        {12 << 8, "1", "4", "1", 4, "0.08s"},
        {12 << 8, "1", "4", "2", 2, "0.16s"},
        {12 << 8, "1", "1", "1000", 1, "83.33s"},
        {1, "1", "1", "1000", 1, "655.35s"},  // 1/256 frame per second: 256 000 000 ms
        // A header rate of 0 converts at the 12 frames per second the player plays it at.
        {0, "1", "4", "1", 4, "0.08s"},
        {0, "1", "4", "2", 2, "0.16s"},
    };
    int k = 0;
    for (const auto& c : cases) {
        LoadThroughButton(WriteMovie("m" + std::to_string(k) + ".swf", 4, c.rate, {0, 2000, 0, 2000}));
        Range(c.from, c.to, c.step);
        const std::string target = dir / ("m" + std::to_string(k++) + ".gif");
        ASSERT_EQ(Convert(0, target), std::vector<std::string>{"转换成功!"});
        const TGifInfo info = GifsicleInfo(target);
        EXPECT_TRUE(info.loopsForever);
        ASSERT_EQ(info.frames.size(), c.frames) << target;
        for (const auto& f : info.frames) {
            EXPECT_EQ(f.delay, c.delay) << target;
            EXPECT_FALSE(f.transparent) << target;
        }
    }
}

TEST_F(ConversionTest, TransparentGifFramesKeyTheirBottomLeftColourAndRestoreTheBackground)
{
    REQUIRE_TOOL("gifsicle");
    Load(WriteMovie("m.swf", 3, 12 << 8, {0, 2000, 0, 2000}));
    Range("1", "3");
    form->ckt1->SetChecked(true);
    struct Case { bool dispose; const char* disposal; } cases[] = {{true, "background"}, {false, "none"}};
    for (const auto& c : cases) {
        form->CheckBox2->SetChecked(c.dispose);
        const std::string target = dir / (std::string(c.disposal) + ".gif");
        ASSERT_EQ(Convert(0, target), std::vector<std::string>{"转换成功!"});
        const TGifInfo info = GifsicleInfo(target);
        ASSERT_EQ(info.frames.size(), 3u);
        for (const auto& f : info.frames) {
            EXPECT_TRUE(f.transparent);
            EXPECT_EQ(f.disposal, c.disposal);
        }
    }
}

// The pictures are the BMP frames reduced to 256 colours: about as close as ImageMagick's own
// Floyd-Steinberg reduction to 256 colours gets.
TEST_F(ConversionTest, GifFramesMatchTheBmpFramesWithinColourReduction)
{
    if (!fs::exists(kEtching))
        GTEST_SKIP() << "corpus movie not found: " << kEtching;
    REQUIRE_TOOL("convert");
    Load(kEtching);
    Range("1", "587", "146");
    const std::string bmp = Folder("bmp");
    ASSERT_EQ(Convert(1, bmp), std::vector<std::string>{"转换成功!"});
    const std::string gif = dir / "etching.gif";
    ASSERT_EQ(Convert(0, gif), std::vector<std::string>{"转换成功!"});

    const std::string frames = Folder("frames");
    const auto r = testsupport::RunCommand("convert " + testsupport::ShellQuote(gif) + " -coalesce -type TrueColor -compress None BMP3:" +
                                           testsupport::ShellQuote(frames + "f-%d.bmp"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::string> names = FileNames(bmp);
    ASSERT_EQ(FileNames(frames).size(), names.size());
    double worst = 0, worstReference = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const platform::TBitmap frame = LoadBmp(bmp + names[i]);
        const platform::TBitmap decoded = LoadBmp(frames + "f-" + std::to_string(i) + ".bmp");
        ASSERT_EQ(decoded.Width(), frame.Width());
        ASSERT_EQ(decoded.Height(), frame.Height());
        const std::string reduced = frames + "ref.bmp";
        ASSERT_EQ(testsupport::RunCommand("convert " + testsupport::ShellQuote(bmp + names[i]) +
                                          " -dither FloydSteinberg -colors 256 -type TrueColor -compress None BMP3:" + testsupport::ShellQuote(reduced))
                      .exitCode,
                  0);
        const double e = apptest::MeanAbsDifference(decoded, frame);
        const double reference = apptest::MeanAbsDifference(LoadBmp(reduced), frame);
        EXPECT_LE(e, reference * 1.5 + 1.0) << names[i];
        worst = std::max(worst, e);
        worstReference = std::max(worstReference, reference);
    }
    std::printf("[ measure  ] gif frames, worst mean error: %.3f (ImageMagick 256 colours: %.3f)\n", worst,
                worstReference);
    RecordProperty("gif worst mean error", std::to_string(worst));
}

TEST_F(ConversionTest, AStoppedGifRunWritesTheFramesBeforeTheStop)
{
    REQUIRE_TOOL("gifsicle");
    Load(WriteMovie("m.swf", 10, 12 << 8, {0, 2000, 0, 2000}));
    Range("1", "10");
    const std::string target = dir / "m.gif";
    testsupport::WriteFileText(target, "an earlier file");
    // Stopped while the set-up pumps: no frame, the earlier file stays.
    std::vector<std::string> shown;
    {
        PumpHook hook([&] {
            if (form->Button2->Caption() == "停止" && !utility::StopRequested)
                ClickWidget(form->Button2);
        });
        shown = Convert(0, target);
    }
    EXPECT_EQ(shown, std::vector<std::string>{"转换中断!"});
    EXPECT_EQ(testsupport::ReadFileText(target), "an earlier file");

    // Stopped while frame 4 is under way: that frame is finished first, then the file is
    // written with the four frames, and only the stop is reported.
    bool clicked = false;
    {
        PumpHook hook([&] {
            if (!clicked && form->Panel2->Caption() == "正在处理,请少等......4") {
                clicked = true;
                ClickWidget(form->Button2);
            }
        });
        shown = Convert(0, target);
    }
    EXPECT_TRUE(clicked);
    EXPECT_EQ(shown, std::vector<std::string>{"转换中断!"});
    EXPECT_EQ(GifsicleInfo(target).frames.size(), 4u);
}
