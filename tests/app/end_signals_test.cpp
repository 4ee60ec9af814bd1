// SIGTERM and SIGINT end the program and the conversion tool the way the window's close
// does: the run stops, an earlier output stays as it was, temporary folders go. Each case
// runs the real program in a child process and signals it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/swf_writer.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// A movie long enough that its conversion is still running when the signal comes.
std::string WriteLongMovie(const testsupport::TempDir& dir, int frames)
{
    swftest::MovieBuilder m;
    m.Add(swftest::RectangleShape(1, 0, 0, 4000, 4000, {255, 0, 0, 255}));
    for (int i = 0; i < frames; ++i) {
        swftest::Place p;
        p.move = i > 0;
        if (i == 0)
            p.characterId = 1;
        p.matrix = swftest::Matrix::Translate(20 * i, 20 * i);
        m.Add(swftest::PlaceObject2(p));
        m.Add(swftest::ShowFrame());
    }
    const std::string path = dir / "long.swf";
    m.Save(path);
    return path;
}

// True once the process holds a file open inside folder (the unnamed output lies there).
bool HoldsFileIn(int pid, const fs::path& folder)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const fs::path target = fs::read_symlink(e.path(), ec);
        if (!ec && target.string().rfind(folder.string() + "/", 0) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(EndSignals, TheToolStopsItsRunAndKeepsTheEarlierFile)
{
    for (int signal : {SIGTERM, SIGINT}) {
        testsupport::TempDir dir;
        const std::string movie = WriteLongMovie(dir, 2000);
        fs::create_directories(dir.Path() / "out");
        fs::create_directories(dir.Path() / "tmp");
        fs::create_directories(dir.Path() / "run");
        ::chmod((dir.Path() / "run").c_str(), 0700);
        const std::string target = dir / "out/long.gif";
        testsupport::WriteFileText(target, "an earlier file");
        const int pid = testsupport::StartProgram({QZ_SWFCONVERT, movie, "--format", "gif", "--out", target},
                                                  {"TMPDIR=" + dir / "tmp", "XDG_RUNTIME_DIR=" + dir / "run"},
                                                  dir / "output.txt");
        const bool running = testsupport::WaitUntil([&] { return HoldsFileIn(pid, dir.Path() / "out"); }, 30000);
        ::kill(pid, signal);
        const int code = testsupport::WaitProgram(pid);
        ASSERT_TRUE(running) << "the run never opened its output";
        EXPECT_EQ(code, 128 + signal) << testsupport::ReadFileText(dir / "output.txt");
        const std::string output = testsupport::ReadFileText(dir / "output.txt");
        EXPECT_NE(output.find("转换中断!\n"), std::string::npos) << output;
        EXPECT_EQ(testsupport::ReadFileText(target), "an earlier file") << signal;
        EXPECT_EQ(Names(dir.Path() / "out"), std::vector<std::string>{"long.gif"}) << signal;
        EXPECT_EQ(Names(dir.Path() / "tmp"), std::vector<std::string>{}) << "temporary folders are gone";
    }
}

TEST(EndSignals, TheProgramClosesItsWindowAsTheUserWould)
{
    for (int signal : {SIGTERM, SIGINT}) {
        testsupport::TempDir dir;
        fs::create_directories(dir.Path() / "run");
        ::chmod((dir.Path() / "run").c_str(), 0700);
        fs::create_directories(dir.Path() / "tmp");
        const int pid = testsupport::StartProgram(
            {QZ_PROGRAM},
            {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + dir / "config", "XDG_RUNTIME_DIR=" + dir / "run",
             "TMPDIR=" + dir / "tmp"},
            dir / "output.txt");
        // The single-instance lock is taken once the program listens for the signals.
        const bool started = testsupport::WaitUntil([&] { return fs::exists(dir.Path() / "run/Qzzelkano.lock"); },
                                                    30000);
        ::kill(pid, signal);
        const int code = testsupport::WaitProgram(pid);
        ASSERT_TRUE(started);
        EXPECT_EQ(code, 128 + signal) << testsupport::ReadFileText(dir / "output.txt");
        // The window's close saved the settings.
        EXPECT_TRUE(fs::exists(dir.Path() / "config/QzSwfConverter/QzSwfConverter.ini")) << signal;
        EXPECT_EQ(Names(dir.Path() / "tmp"), std::vector<std::string>{});
    }
}
