// The developer tool that runs one conversion without a display: options reach the window's
// controls, the final message comes out on one line and decides the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/bitmap.h"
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
        const auto r = testsupport::RunCommand("{ " + c.command + " 2>&1 >&3 | grep -v QStandardPaths; } 3>&1");
        EXPECT_EQ(r.output, c.output) << c.command;
        EXPECT_EQ(testsupport::ReadFileBytes(clip), bytes) << c.command;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bmp"));
}
