/*
 * Checks the stream classes against real file systems. Reading or writing fewer bytes than asked
 * raises. TAtomicFileStream builds its data aside and replaces the target only on Commit. It keeps
 * an existing file's mode, follows symbolic links and leaves nothing behind when dropped or
 * killed. Each atomic-file case is parameterised over unnamed and named temporary files.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "support/test_files.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(Streams, ShortReadRaises)
{
    // Three bytes are available, so a four-byte read raises. Position 1 then yields bytes 2 and 3
    // as the little-endian word 0x0302.
    TMemoryStream s({1, 2, 3});
    uint8_t buf[4];
    EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
    s.SetPosition(1);
    EXPECT_EQ(s.ReadWordLE(), 0x0302);
}

TEST(Streams, WritingToAFullDeviceRaises)
{
    // /dev/full opens but every write reports no space, which has to surface as EWriteError.
    TFileStream f("/dev/full", TFileMode::fmOpenReadWrite);
    std::vector<uint8_t> data(1 << 16, 7);
    EXPECT_THROW(f.WriteBuffer(data.data(), data.size()), EWriteError);
}

// Every atomic-file case runs on both paths: unnamed files, and the named temporary file
// that file systems without them fall back to.
class AtomicFile : public ::testing::TestWithParam<bool> {
protected:
    // true forces the named-temporary path; TearDown switches it back so later tests get the
    // default.
    void SetUp() override { UseNamedTemporaryFilesOnly(GetParam()); }
    void TearDown() override { UseNamedTemporaryFilesOnly(false); }

    static std::vector<std::string> Names(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // lstat reports a symbolic link's own mode, not its target's. Masking with 07777 keeps only
    // the permission and special bits.
    static unsigned Mode(const fs::path& p)
    {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    }

    testsupport::TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Paths, AtomicFile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NamedTemporary" : "Unnamed"; });

TEST_P(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    const fs::path target = dir.Path() / "out.bin";
    std::ofstream(target) << "old";
    {
        TAtomicFileStream s(target.string());
        s.WriteBuffer("new!", 4);
        EXPECT_EQ(testsupport::ReadFileText(target), "old") << "target untouched before commit";
        // Only the unnamed path can promise that no extra directory entry exists while writing.
        if (!GetParam()) {
            EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"}) << "the partial file has no name";
        }
        // No commit: the stream is dropped as a failed write would drop it.
    }
    EXPECT_EQ(testsupport::ReadFileText(target), "old");
    // Dropping the stream without Commit leaves the target untouched and removes any named
    // temporary.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"}) << "temporary removed";
    {
        TAtomicFileStream s(target.string());
        s.WriteBuffer("new!", 4);
        s.Commit();
    }
    EXPECT_EQ(testsupport::ReadFileText(target), "new!");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"});
}

TEST_P(AtomicFile, ReplacedFileKeepsItsModeAndNewFilesFollowTheUmask)
{
    const fs::path kept = dir.Path() / "kept.bin";
    std::ofstream(kept) << "old";
    ::chmod(kept.c_str(), 0640);
    // umask returns the previous mask, which is put back afterwards so other tests are not
    // affected.
    const mode_t oldMask = ::umask(022);
    WriteWholeFile(kept.string(), "new", 3);
    WriteWholeFile((dir.Path() / "fresh.bin").string(), "new", 3);
    ::umask(077);
    WriteWholeFile((dir.Path() / "fresh2.bin").string(), "new", 3);
    ::umask(oldMask);
    EXPECT_EQ(testsupport::ReadFileText(kept), "new");
    // The replaced file keeps 0640 even though the umask would allow 0644. New files get 0666
    // masked: 022 gives 0644 and 077 gives 0600.
    EXPECT_EQ(Mode(kept), 0640u);
    EXPECT_EQ(Mode(dir.Path() / "fresh.bin"), 0644u);
    EXPECT_EQ(Mode(dir.Path() / "fresh2.bin"), 0600u);
}

TEST_P(AtomicFile, SymbolicLinksAreWrittenThrough)
{
    fs::create_directory(dir.Path() / "real");
    const fs::path file = dir.Path() / "real" / "movie.gif";
    std::ofstream(file) << "old";
    // A relative link, a link to that link, and a link whose file does not exist yet.
    fs::create_symlink("real/movie.gif", dir.Path() / "link.gif");
    fs::create_symlink(dir.Path() / "link.gif", dir.Path() / "link2.gif");
    fs::create_symlink("real/later.gif", dir.Path() / "dangling.gif");

    // link2 leads through link.gif to real/movie.gif. The dangling link's target is created by the
    // write.
    WriteWholeFile((dir.Path() / "link2.gif").string(), "new", 3);
    WriteWholeFile((dir.Path() / "dangling.gif").string(), "made", 4);

    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.gif"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link2.gif"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling.gif"));
    EXPECT_EQ(testsupport::ReadFileText(file), "new");
    EXPECT_EQ(testsupport::ReadFileText(dir.Path() / "real" / "later.gif"), "made");
    // Only the two real files exist in the folder, so each link was written through and not
    // replaced by a regular file.
    EXPECT_EQ(Names(dir.Path() / "real"), (std::vector<std::string>{"later.gif", "movie.gif"}));
}

TEST_P(AtomicFile, ALinkLoopIsRefused)
{
    fs::create_symlink("b", dir.Path() / "a");
    fs::create_symlink("a", dir.Path() / "b");
    EXPECT_THROW(TAtomicFileStream((dir.Path() / "a").string()), EFCreateError);
}

TEST_P(AtomicFile, AReadOnlyTargetIsRefusedWithTheSystemsReason)
{
    // Permissions bind an unprivileged user only, so the write runs as one.
    ::chmod(dir.Path().c_str(), 0777);
    const fs::path target = dir.Path() / "locked.gif";
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0444);
    // The child returns 0 when the refusal names the system's reason, 2 for any other reason, and
    // 1 when the stream opened.
    const int status = testsupport::RunInUnprivilegedChild([&] {
        try {
            TAtomicFileStream s(target.string());
        } catch (const EFCreateError& e) {
            return std::string(e.what()).find("Permission denied") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "1: accepted, 2: another reason";
    EXPECT_EQ(testsupport::ReadFileText(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"locked.gif"});
}

TEST(Streams, AKilledWriterLeavesNoPartialFile)
{
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "out.bin";
    std::ofstream(target) << "old";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child writes 1 MiB without committing, tells the parent through the pipe, then waits to
    // be killed. SIGKILL gives it no chance to clean up.
    if (child == 0) {
        TAtomicFileStream s(target.string());
        std::vector<uint8_t> data(1 << 20, 7);
        s.WriteBuffer(data.data(), data.size());
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(testsupport::ReadFileText(target), "old");
    // Exactly one entry means the killed writer left no temporary file in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(Streams, AtomicFileIntoAMissingFolderRaises)
{
    EXPECT_THROW(TAtomicFileStream("/nonexistent_folder_qz/x.bin"), EFCreateError);
}

TEST(Streams, AtomicFileOnADeviceWritesThrough)
{
    // A device path is written directly rather than replaced, so writes still fail and /dev/full
    // remains.
    TAtomicFileStream s("/dev/full");
    std::vector<uint8_t> data(1 << 16, 7);
    EXPECT_THROW(s.WriteBuffer(data.data(), data.size()), EWriteError);
    EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST(Streams, ReadWholeFileRespectsItsLimit)
{
    testsupport::TempDir dir;
    const fs::path p = dir.Path() / "f";
    std::ofstream(p) << "0123456789";
    // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9. A missing file
    // raises EFOpenError, not EReadError.
    EXPECT_EQ(ReadWholeFile(p.string(), 10).size(), 10u);
    EXPECT_THROW(ReadWholeFile(p.string(), 9), EReadError);
    EXPECT_THROW(ReadWholeFile((dir.Path() / "missing").string(), 9), EFOpenError);
}
