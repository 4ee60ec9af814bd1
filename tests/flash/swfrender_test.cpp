// The swfrender tool end to end: BMP files checked with ImageMagick, frame counts,
// sizes, and the one-line errors with exit code 1.
#include <gtest/gtest.h>

#include "support/action_assembler.h"
#include "support/swf_writer.h"
#include "support/test_files.h"

using namespace swftest;
using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

std::string Render(const std::string& args) { return std::string(QZ_SWFRENDER) + " " + args; }

// "WxH" and the colour at (x, y) as ImageMagick reads the file.
std::string Describe(const std::string& bmp, int x, int y) {
    auto r = RunCommand("identify -format '%wx%h ' " + ShellQuote(bmp) + " && convert " + ShellQuote(bmp) +
                        " -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]' info:");
    return r.exitCode == 0 ? r.output : "error: " + r.output;
}

class SwfRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveTool("identify")) GTEST_SKIP() << "ImageMagick is not installed";
        // 40 x 20 px stage, blue background; frame 1 red square at the left, frame 2 moves it right.
        MovieBuilder m;
        m.frame = {0, 800, 0, 400};
        m.Add(SetBackgroundColor(0, 0, 255));
        m.Add(RectangleShape(1, 0, 0, 400, 400, RGBA{255, 0, 0, 255}));
        m.Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame());
        Place move;
        move.move = true;
        move.matrix = Matrix::Translate(400, 0);
        m.Add(PlaceObject2(move)).Add(ShowFrame());
        m.Save(dir / "movie.swf");
    }
    testsupport::TempDir dir;
};

TEST_F(SwfRenderTest, WritesTheFramesAsBmpFiles) {
    struct Case {
        std::string args;
        std::string expected;
    } cases[] = {
        {"", "40x20 srgb(255,0,0)"},
        {"--frames 2", "40x20 srgb(0,0,255)"},
        {"--frames 3", "40x20 srgb(255,0,0)"},  // looped back to frame 1
        {"--size 80x80", "80x80 srgb(255,0,0)"},
    };
    for (const Case& c : cases) {
        std::string out = dir / "out.bmp";
        auto r = RunCommand(Render(ShellQuote(dir / "movie.swf") + " " + ShellQuote(out) + " " + c.args));
        ASSERT_EQ(r.exitCode, 0) << c.args << ": " << r.output;
        // For 80x80 the stage is 80x40 at y = 20: sample inside the square.
        EXPECT_EQ(Describe(out, 5, c.args.find("size") != std::string::npos ? 30 : 5), c.expected) << c.args;
    }
}

TEST(SwfRenderTrace, WritesWhatTheMovieTracedInItsFrames) {
    // Frame 1 traces a line with a carriage return in it, frame 2 a number; frame 3 nothing.
    testsupport::TempDir dir;
    MovieBuilder m;
    m.frame = {0, 200, 0, 200};
    m.Add(DoAction(ActionAssembler().Push({"one\rtwo"}).Op(0x26))).Add(ShowFrame());
    m.Add(DoAction(ActionAssembler().Push({1.5}).Op(0x26))).Add(ShowFrame());
    m.Add(ShowFrame());
    m.Save(dir / "traces.swf");
    struct Case {
        int frames;
        std::string expected;
    } cases[] = {
        {1, "one\ntwo\n"},
        {3, "one\ntwo\n1.5\n"},
    };
    for (const Case& c : cases) {
        std::string trace = dir / "trace.txt";
        auto r = RunCommand(Render(ShellQuote(dir / "traces.swf") + " " + ShellQuote(dir / "out.bmp") + " --frames " +
                                   std::to_string(c.frames) + " --trace " + ShellQuote(trace)));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(testsupport::ReadFileText(trace), c.expected) << c.frames << " frames";
    }
    auto r = RunCommand(Render(ShellQuote(dir / "traces.swf") + " " + ShellQuote(dir / "out.bmp") +
                               " --trace /nonexistent/folder/trace.txt"));
    EXPECT_EQ(r.exitCode, 1);

    // A movie whose stage is empty still runs and prints.
    m.frame = {0, 0, 0, 0};
    m.Save(dir / "empty.swf");
    std::string trace = dir / "empty.txt";
    r = RunCommand(Render(ShellQuote(dir / "empty.swf") + " " + ShellQuote(dir / "out.bmp") + " --frames 2 --trace " +
                          ShellQuote(trace)));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(testsupport::ReadFileText(trace), "one\ntwo\n1.5\n");
}

TEST_F(SwfRenderTest, FailsWithOneLineAndExitCodeOne) {
    testsupport::WriteFileText(dir / "bad.swf", "not a movie");
    const std::string cases[] = {
        ShellQuote(dir / "missing.swf") + " " + ShellQuote(dir / "o.bmp"),
        ShellQuote(dir / "bad.swf") + " " + ShellQuote(dir / "o.bmp"),
        ShellQuote(dir / "movie.swf"),
        ShellQuote(dir / "movie.swf") + " " + ShellQuote(dir / "o.bmp") + " --frames 0",
        ShellQuote(dir / "movie.swf") + " " + ShellQuote(dir / "o.bmp") + " --size 10",
        ShellQuote(dir / "movie.swf") + " " + ShellQuote(dir / "no/such/folder/o.bmp"),
    };
    for (const std::string& args : cases) {
        auto r = RunCommand(Render(args));
        EXPECT_EQ(r.exitCode, 1) << args;
        EXPECT_EQ(r.output.rfind("swfrender: ", 0), 0u) << args << ": " << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << args << ": " << r.output;
    }
}

}  // namespace
