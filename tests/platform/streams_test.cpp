#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_files.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
}  // namespace

TEST(Streams, ShortReadRaises)
{
    TMemoryStream s({1, 2, 3});
    uint8_t buf[4];
    EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
    s.SetPosition(1);
    EXPECT_EQ(s.ReadWordLE(), 0x0302);
}

TEST(Streams, WritingToAFullDeviceRaises)
{
    TFileStream f("/dev/full", TFileMode::fmOpenReadWrite);
    std::vector<uint8_t> data(1 << 16, 7);
    EXPECT_THROW(f.WriteBuffer(data.data(), data.size()), EWriteError);
}

TEST(Streams, AtomicFileReplacesTheTargetOnlyOnCommit)
{
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "out.bin";
    std::ofstream(target) << "old";
    {
        TAtomicFileStream s(target.string());
        s.WriteBuffer("new!", 4);
        EXPECT_EQ(testsupport::ReadFileText(target), "old") << "target untouched before commit";
        // No commit: the stream is dropped as a failed write would drop it.
    }
    EXPECT_EQ(testsupport::ReadFileText(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "temporary removed";
    {
        TAtomicFileStream s(target.string());
        s.WriteBuffer("new!", 4);
        s.Commit();
    }
    EXPECT_EQ(testsupport::ReadFileText(target), "new!");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(Streams, AtomicFileIntoAMissingFolderRaises)
{
    EXPECT_THROW(TAtomicFileStream("/nonexistent_folder_qz/x.bin"), EFCreateError);
}

TEST(Streams, AtomicFileOnADeviceWritesThrough)
{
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
    EXPECT_EQ(ReadWholeFile(p.string(), 10).size(), 10u);
    EXPECT_THROW(ReadWholeFile(p.string(), 9), EReadError);
    EXPECT_THROW(ReadWholeFile((dir.Path() / "missing").string(), 9), EFOpenError);
}
