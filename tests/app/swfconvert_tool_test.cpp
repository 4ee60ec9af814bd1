// The developer tool that runs one conversion without a display: options reach the window's
// controls, the final message comes out on one line and decides the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/crop_to_aspect.h"
#include "main_form_fixture.h"
#include "platform/bitmap.h"
#include "platform/ui/qt_test_environment.h"
#include "support/swf_writer.h"
#include "support/test_files.h"

namespace {

std::string WriteClip(const testsupport::TempDir& dir, const std::string& name, int frames)
{
    swftest::MovieBuilder m;
    m.Add(swftest::RectangleShape(1, 0, 0, 2000, 2000, {255, 0, 0, 255}));
    for (int i = 0; i < frames; ++i) {
        swftest::Place p;
        p.move = i > 0;
        if (i == 0)
            p.characterId = 1;
        p.matrix = swftest::Matrix::Translate(200 * i, 100);
        m.Add(swftest::PlaceObject2(p));
        m.Add(swftest::ShowFrame());
    }
    const std::string path = dir / name;
    m.Save(path);
    return path;
}

}  // namespace

TEST(SwfconvertTool, RunsOneConversionAndReportsItsMessage)
{
    testsupport::TempDir dir;
    const std::string clip = WriteClip(dir, "clip.swf", 10);
    testsupport::WriteFileText(dir / "text.swf", "not a movie");
    std::filesystem::create_directories(dir.Path() / "out");
    const std::string out = dir / "out";
    struct Case { std::string args; std::string line; int exitCode; } cases[] = {
        {clip + " --format bmp --out " + out + " --from 2 --to 9 --step 3 --size-choice 2 --percent 10",
         "转换成功!", 0},
        {clip + " --format sound --out " + out, "转换失败!该SWF文件中未找到音频!", 1},
        {dir / "text.swf" + " --format bmp --out " + out, "文件不是合法的swf文件!  " + dir / "text.swf", 1},
        {clip + " --format pdf --out " + dir / "none/x.pdf", "", 1},
        {clip + " --format webp --out " + out, "", 2},
        {clip + " --out " + out, "", 2},
    };
    for (const auto& c : cases) {
        const auto r = testsupport::RunCommand("{ " + std::string(QZ_SWFCONVERT) + " " + c.args + " 2>/dev/null; }");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.output;
        if (!c.line.empty()) {
            EXPECT_EQ(r.output, c.line + "\n") << c.args;
        } else if (c.exitCode == 1) {
            EXPECT_EQ(r.output.rfind("转换失败!", 0), 0u) << r.output;
        }
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), c.exitCode == 2 ? 0 : 1) << c.args;
    }
    // Frames 2, 5 and 8 at 10 % of 550 x 400.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"clip_02.bmp", "clip_05.bmp", "clip_08.bmp"}));
    platform::TBitmap b;
    b.LoadFromFile(out + "/clip_05.bmp");
    EXPECT_EQ(b.Width(), 55);
    EXPECT_EQ(b.Height(), 40);
}

// "现大小" captures the movie control at its on-screen size, so the tool shows the window laid
// out at the stated size (the designed 978 x 620 by default): every size choice gives the
// frame a user's window of that size gives.
class SwfconvertWindowTest : public apptest::MainFormTest {
protected:
    // The frame size a shown window of w x h gives with "现大小" for a 550 x 400 movie.
    std::pair<int, int> WindowFrameSize(int w, int h)
    {
        form = std::make_unique<app::Tf_main>();
        form->Show();
        EXPECT_TRUE(uitest::PumpUntil([&] { return form->FIdle; }));
        form->SetBounds(0, 0, w, h);
        uitest::PumpFor(50);
        platform::TBitmap capture(form->ShockwaveFlash1->Width(), form->ShockwaveFlash1->Height());
        form->Hide();
        app::CropToAspect(capture, 550, 400);
        return {capture.Width(), capture.Height()};
    }
};

TEST_F(SwfconvertWindowTest, SizeChoicesGiveWhatTheWindowGives)
{
    const std::string clip = WriteClip(dir, "clip.swf", 3);
    struct Case {
        std::string window;
        int choice;
        std::pair<int, int> size;  // {0, 0}: what the window gives
    } cases[] = {
        {"", 0, {0, 0}},          {"978x620", 0, {0, 0}},   {"640x400", 0, {0, 0}},
        {"640x400", 1, {550, 400}}, {"640x400", 2, {275, 200}}, {"640x400", 3, {480, 240}},
    };
    for (const auto& c : cases) {
        const std::string out = dir / ("out" + c.window + std::to_string(c.choice));
        std::filesystem::create_directories(out);
        const std::string args = clip + " --format bmp --out " + out + " --to 1 --percent 50 --size-choice " +
                                 std::to_string(c.choice) + (c.window.empty() ? "" : " --window " + c.window);
        const auto r = testsupport::RunCommand("{ " + std::string(QZ_SWFCONVERT) + " " + args + " 2>/dev/null; }");
        ASSERT_EQ(r.exitCode, 0) << args << "\n" << r.output;
        std::pair<int, int> expected = c.size;
        if (expected.first == 0) {
            const std::string w = c.window.empty() ? "978x620" : c.window;
            expected = WindowFrameSize(std::stoi(w), std::stoi(w.substr(w.find('x') + 1)));
            EXPECT_GT(expected.second, 200) << "the window's movie control is laid out";
        }
        platform::TBitmap b;
        b.LoadFromFile(out + "/clip_1.bmp");
        EXPECT_EQ(std::make_pair(b.Width(), b.Height()), expected) << args;
    }
    // A window size the tool cannot lay out is refused.
    for (const char* bad : {"978", "50x50", "axb"}) {
        const auto r = testsupport::RunCommand("{ " + std::string(QZ_SWFCONVERT) + " " + clip +
                                               " --format bmp --out " + dir.Path().string() + " --window " + bad +
                                               " 2>/dev/null; }");
        EXPECT_EQ(r.exitCode, 2) << bad;
    }
}

// Neither tool writes over the movie it reads, by its own name or through a link.
TEST(SwfconvertTool, NeitherToolWritesOverItsMovie)
{
    testsupport::TempDir dir;
    const std::string clip = WriteClip(dir, "clip.swf", 3);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(clip);
    std::filesystem::create_symlink(clip, dir / "link.bmp");
    const std::string q = testsupport::ShellQuote(clip);
    struct Case { std::string command; std::string output; } cases[] = {
        {std::string(QZ_SWFCONVERT) + " " + q + " --format gif --out " + q,
         "转换失败!转换的目标文件不能是源文件本身!\n"},
        {std::string(QZ_SWFCONVERT) + " " + q + " --format pdf --out " + testsupport::ShellQuote(dir / "link.bmp"),
         "转换失败!转换的目标文件不能是源文件本身!\n"},
        {std::string(QZ_SWFRENDER) + " " + q + " " + q, "swfrender: 转换的目标文件不能是源文件本身!\n"},
        {std::string(QZ_SWFRENDER) + " " + q + " " + testsupport::ShellQuote(dir / "link.bmp"),
         "swfrender: 转换的目标文件不能是源文件本身!\n"},
    };
    for (const auto& c : cases) {
        // Qt's offscreen platform notes what it cannot do on stderr.
        const auto r = testsupport::RunCommand("{ " + c.command +
                                               " 2>&1 >&3 | grep -v 'QStandardPaths\\|does not support raise'; } 3>&1");
        EXPECT_EQ(r.output, c.output) << c.command;
        EXPECT_EQ(testsupport::ReadFileBytes(clip), bytes) << c.command;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bmp"));
}
