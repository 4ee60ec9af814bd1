// Snapshot folders of recordings whose program died are removed at the next start; folders
// in use, of other users, or not provably the program's own stay.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/snapshot_folders.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// A process that makes a snapshot folder under temp, puts a snapshot in it and waits to
// be killed; its folder's path comes back through a pipe.
struct Recorder {
    pid_t pid = -1;
    std::string folder;
};

Recorder StartRecorder(const std::string& temp)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        app::TSnapshotFolder owner;
        const std::string folder = owner.Make(temp);
        testsupport::WriteFileText(folder + "1.bmp", "a snapshot");
        (void)!::write(pipeFds[1], folder.data(), folder.size());
        ::close(pipeFds[1]);
        for (;;)
            ::pause();
    }
    ::close(pipeFds[1]);
    Recorder r;
    r.pid = pid;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        r.folder.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    return r;
}

void Kill(const Recorder& r)
{
    ::kill(r.pid, SIGKILL);
    ::waitpid(r.pid, nullptr, 0);
}

}  // namespace

TEST(SnapshotFolders, OnlyOwnerlessFoldersOfThisUserAreRemoved)
{
    testsupport::TempDir temp;
    const Recorder killed = StartRecorder(temp.Path().string());
    const Recorder alive = StartRecorder(temp.Path().string());
    ASSERT_FALSE(killed.folder.empty());
    ASSERT_FALSE(alive.folder.empty());
    Kill(killed);
    ASSERT_TRUE(fs::exists(killed.folder + "1.bmp")) << "a killed recording leaves its folder";

    // Look-alikes that are not provably ours and ownerless.
    const fs::path unmarked = temp.Path() / "QzZelkanoAAAAAA";
    fs::create_directory(unmarked);
    ::chmod(unmarked.c_str(), 0700);
    const fs::path elsewhere = temp.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    testsupport::WriteFileText(elsewhere / ".owner", "");
    fs::create_directory_symlink(elsewhere, temp.Path() / "QzZelkanoBBBBBB");
    const fs::path shared = temp.Path() / "QzZelkanoCCCCCC";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 0755);
    testsupport::WriteFileText(shared / ".owner", "");
    const fs::path foreign = temp.Path() / "QzZelkanoDDDDDD";
    if (::geteuid() == 0) {
        fs::create_directory(foreign);
        ::chmod(foreign.c_str(), 0700);
        testsupport::WriteFileText(foreign / ".owner", "");
        ASSERT_EQ(::chown((foreign / ".owner").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(app::RemoveOrphanedSnapshotFolders(temp.Path().string()), 1);
    EXPECT_FALSE(fs::exists(killed.folder));
    EXPECT_TRUE(fs::exists(alive.folder + "1.bmp")) << "a living recording keeps its folder";
    EXPECT_TRUE(fs::exists(unmarked));
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "QzZelkanoBBBBBB"));
    EXPECT_TRUE(fs::exists(elsewhere / ".owner"));
    EXPECT_TRUE(fs::exists(shared / ".owner"));
    if (::geteuid() == 0) {
        EXPECT_TRUE(fs::exists(foreign / ".owner"));
    }

    // Once its owner is gone too, the living one's folder goes at the next start.
    Kill(alive);
    EXPECT_EQ(app::RemoveOrphanedSnapshotFolders(temp.Path().string()), 1);
    EXPECT_FALSE(fs::exists(alive.folder));
}

// The program itself clears them when it starts.
TEST(SnapshotFolders, TheProgramRemovesThemWhenItStarts)
{
    testsupport::TempDir dir;
    fs::create_directories(dir.Path() / "tmp");
    fs::create_directories(dir.Path() / "run");
    ::chmod((dir.Path() / "run").c_str(), 0700);
    const Recorder killed = StartRecorder(dir / "tmp");
    ASSERT_FALSE(killed.folder.empty());
    Kill(killed);
    const int pid = testsupport::StartProgram(
        {QZ_PROGRAM},
        {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + dir / "config", "XDG_RUNTIME_DIR=" + dir / "run",
         "TMPDIR=" + dir / "tmp"},
        dir / "output.txt");
    const bool removed = testsupport::WaitUntil([&] { return !fs::exists(killed.folder); }, 30000);
    ::kill(pid, SIGTERM);
    testsupport::WaitProgram(pid);
    EXPECT_TRUE(removed) << testsupport::ReadFileText(dir / "output.txt");
}
