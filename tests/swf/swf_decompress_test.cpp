// The uncompressed copy of a compressed movie, and the context-menu command around it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "platform/exceptions.h"
#include "swf/decompress_command.h"
#include "swf/swf_decompress.h"
#include "swf/swf_errors.h"
#include "swf/swf_header_reader.h"
#include "swf_test_files.h"
#include "utility/user_dialogs.h"

using namespace swftest;
using swf::DecompressSwf;

namespace {

Bytes Noise(size_t n, unsigned seed)
{
    // A fixed seed gives the same bytes on every run. Random bytes barely compress, so the
    // compressed body stays large.
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

// A movie with enough content that the copy is streamed in several pieces.
MovieBuilder SampleMovie()
{
    MovieBuilder m;
    m.version = 8;
    m.Add(SetBackgroundColor(0x20, 0x40, 0x60))
        .Add(RectangleShape(1, 0, 0, 2000, 1000, {255, 0, 0, 255}))
        .Add(PlaceObject2({.depth = 1, .characterId = 1}))
        .Add(RawTag(2, Noise(150000, 1)))
        .Add(ShowFrame());
    return m;
}

template <typename F>
std::string ErrorKind(F run)
{
    // Exceptions become short labels so cases compare as strings. Handlers are tried in order, so
    // an unexpected exception type shows its what() text in the failure, and no exception gives
    // "none".
    try {
        run();
    } catch (const swf::EZDecompressionError&) {
        return "decompression";
    } catch (const platform::EReadError&) {
        return "read";
    } catch (const std::exception& e) {
        return e.what();
    }
    return "none";
}

Bytes Compressed(MovieBuilder m)
{
    // The builder is taken by value, so setting the signature leaves the caller's copy as it was.
    m.signature = "CWS";
    return m.Build();
}

Bytes Uncompressed(MovieBuilder m)
{
    m.signature = "FWS";
    return m.Build();
}

}  // namespace

class DecompressSwfTest : public TempFolderTest {};

TEST_F(DecompressSwfTest, CopyHoldsExactlyTheLengthTheHeaderGives)
{
    // The full uncompressed size; the cases set header lengths equal to it, below it or far below
    // it.
    const uint32_t real = static_cast<uint32_t>(Uncompressed(SampleMovie()).size());
    struct Case {
        const char* name;
        uint32_t fileLength;
    } cases[] = {
        {"length of the body", real},
        {"longer body is cut", real - 1000},
        {"length 9: one body byte", 9},
        {"length 8: header only", 8},
        {"length 0: header only", 0},
    };
    for (const Case& c : cases) {
        MovieBuilder m = SampleMovie();
        m.fileLength = c.fileLength;
        const std::string out = Path("copy.swf");
        DecompressSwf(Write("movie.swf", Compressed(m)), out);
        Bytes expected = Uncompressed(m);
        // The copy is the uncompressed movie cut to the header length but never below 8 bytes:
        // lengths 0 and 8 both give only the header, and 9 gives one body byte.
        expected.resize(std::max<uint32_t>(c.fileLength, 8));
        EXPECT_EQ(Read(out), expected) << c.name;
    }
}

TEST_F(DecompressSwfTest, CopyIsAMovieTheHeaderReaderAccepts)
{
    const std::string out = Path("copy.swf");
    DecompressSwf(Write("movie.swf", Compressed(SampleMovie())), out);
    swf::TSWFHeader h;
    ASSERT_TRUE(swf::ReadSwfHeader(out, h));
    EXPECT_EQ(h.Signature, "FWS");
    EXPECT_EQ(h.Version, 8);
    EXPECT_EQ(h.XMax, 11000);
    EXPECT_EQ(h.BgColor.HexText, "204060");
}

TEST_F(DecompressSwfTest, FailuresLeaveTheDestinationAlone)
{
    MovieBuilder longer = SampleMovie();
    // The header claims 10 bytes more than the body holds, so reading runs out.
    longer.fileLength = static_cast<uint32_t>(Uncompressed(longer).size()) + 10;
    Bytes corrupt = Compressed(SampleMovie());
    // Flipping bytes 100 to 199 damages the deflate data itself.
    for (size_t i = 100; i < 200; ++i)
        corrupt[i] ^= 0xA5;
    Bytes truncated = Compressed(SampleMovie());
    truncated.resize(truncated.size() / 2);

    struct Case {
        const char* name;
        Bytes source;
        const char* error;
    } cases[] = {
        {"body shorter than the length", Compressed(longer), "read"},
        {"truncated body", truncated, "read"},
        {"corrupt body", corrupt, "decompression"},
        {"source shorter than a header", Bytes{'C', 'W', 'S', 6}, "read"},
    };
    const Bytes earlier = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        // The destination holds "old" before each attempt. After a failure it must still hold it,
        // and only the two files may be in the folder.
        const std::string out = Write("copy.swf", earlier);
        const std::string in = Write("movie.swf", c.source);
        EXPECT_EQ(ErrorKind([&] { DecompressSwf(in, out); }), c.error) << c.name;
        EXPECT_EQ(Read(out), earlier) << c.name;
        EXPECT_EQ(Files(dir_).size(), 2u) << c.name << ": a temporary file was left behind";
    }
    EXPECT_THROW(DecompressSwf(Path("missing.swf"), Path("new.swf")), platform::EFOpenError);
    // A source that cannot be opened must not create the destination.
    EXPECT_FALSE(std::filesystem::exists(Path("new.swf")));
}

TEST_F(DecompressSwfTest, RefusesToWriteOverItsSource)
{
    const Bytes movie = Compressed(SampleMovie());
    const std::string source = Write("movie.swf", movie);
    std::filesystem::create_directory(Path("sub"));
    std::filesystem::create_symlink(source, Path("link.swf"));
    // hard.swf is a second name for the same file, with a path that shares no text with the
    // source's.
    ASSERT_EQ(::link(source.c_str(), Path("hard.swf").c_str()), 0);
    // Each destination names the source in another way: the same path, through "..", through ".",
    // a symlink and a hard link. Each must be refused with the source untouched.
    for (const std::string& dest : {source, Path("sub/../movie.swf"), Path("./movie.swf"), Path("link.swf"),
                                    Path("hard.swf")}) {
        EXPECT_THROW(DecompressSwf(source, dest), swf::ESwfError) << dest;
        EXPECT_EQ(Read(source), movie) << dest;
    }
}

class DecompressCommandTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The recording dialogs are installed for each test and removed in TearDown before the
        // base teardown, so no later test keeps a pointer to this member.
        utility::SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        utility::SetUserDialogs(nullptr);
        TempFolderTest::TearDown();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.messages)
            texts.push_back(m.text + " | " + m.caption);
        return texts;
    }
    utility::TRecordingDialogs dialogs;
};

TEST_F(DecompressCommandTest, UncompressedMovieIsRefusedBeforeTheSaveDialog)
{
    swf::DecompressMovieCommand(Write("plain.swf", Uncompressed(SampleMovie())));
    EXPECT_EQ(Texts(), std::vector<std::string>{"文件不是压缩的swf文件 | 提示"});
    // The refusal comes before any save dialog is shown.
    EXPECT_TRUE(dialogs.saveRequests.empty());
}

TEST_F(DecompressCommandTest, WritesTheChosenFileAndSaysSo)
{
    // The queued name answers the save dialog.
    dialogs.saveFiles.push_back(Path("out.swf"));
    swf::DecompressMovieCommand(Write("movie.swf", Compressed(SampleMovie())));
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].filter, "*.swf|*.swf");
    EXPECT_EQ(dialogs.saveRequests[0].defaultExt, "swf");
    EXPECT_EQ(dialogs.saveRequests[0].fileName, "");
    EXPECT_EQ(Read(Path("out.swf")), Uncompressed(SampleMovie()));
    EXPECT_EQ(Texts(), std::vector<std::string>{"解压缩成功! | 提示"});
}

TEST_F(DecompressCommandTest, CancelledSaveDialogDoesNothing)
{
    // With no name queued, the save dialog counts as cancelled.
    swf::DecompressMovieCommand(Write("movie.swf", Compressed(SampleMovie())));
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    // Only the source remains in the folder.
    EXPECT_EQ(Files(dir_).size(), 1u);
}

TEST_F(DecompressCommandTest, ErrorsReachTheCallerWithoutTheSuccessMessage)
{
    const Bytes movie = Compressed(SampleMovie());
    const std::string source = Write("movie.swf", movie);
    // The save dialog answers with the source itself, so the refusal to write over it reaches the
    // caller as an exception.
    dialogs.saveFiles.push_back(source);
    EXPECT_THROW(swf::DecompressMovieCommand(source), swf::ESwfError);
    EXPECT_EQ(Read(source), movie);
    EXPECT_THROW(swf::DecompressMovieCommand(Path("missing.swf")), platform::EFOpenError);
    EXPECT_TRUE(dialogs.messages.empty());
}
