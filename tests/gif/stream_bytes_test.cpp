/*
 * Tests the GIF byte-stream helpers. Lists of strings are written as length-prefixed sub-blocks
 * closed by a zero byte and then read back. Exact reads and skips must throw GIFException when the
 * stream runs out before the asked count.
 */
#include <gtest/gtest.h>

#include "gif/gif_exception.h"
#include "gif/stream_bytes.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

TEST(StringBlocks, LinesAreCutAt255AndEmptyLinesVanish)
{
    const std::string abc = "abc";
    std::string long300(300, 'x');
    long300[255] = 'y';
    platform::TMemoryStream stream;
    gif::WriteStringBlocks(stream, {abc, "", long300});
    const Bytes& out = stream.Data();
    // Expected layout: block "abc" (1 + 3), nothing for the empty line, the 300-character line
    // split into 255 + 45, then the zero terminator. So out[4] is the second length byte, out[260]
    // the third, and out[261] is long300[255], the 'y'.
    ASSERT_EQ(out.size(), 1u + 3 + 1 + 255 + 1 + 45 + 1);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[4], 255);
    EXPECT_EQ(out[260], 45);
    EXPECT_EQ(out[261], 'y');
    EXPECT_EQ(out.back(), 0);

    stream.SetPosition(0);
    // The vector starts with "stale" and must end with exactly three lines, so reading replaces
    // its contents rather than appending to them.
    std::vector<std::string> lines{"stale"};
    gif::ReadStringBlocks(stream, lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "abc");
    EXPECT_EQ(lines[1], std::string(255, 'x'));
    EXPECT_EQ(lines[2], "y" + std::string(44, 'x'));
}

TEST(StringBlocks, ReadingEndsAtAZeroByteInsideABlockAndAtTheEnd)
{
    // The first block's four bytes give only "a", the text before the zero byte. The stream then
    // ends after a complete block with no terminator, and that is accepted.
    platform::TMemoryStream stream(Bytes{4, 'a', 0, 'b', 'c', 2, 'd', 'e'});
    std::vector<std::string> lines;
    gif::ReadStringBlocks(stream, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "de"}));
}

TEST(StringBlocks, ShortBlockIsPrematureEnd)
{
    // The length byte promises 5 bytes but only 2 follow, so the read throws.
    platform::TMemoryStream stream(Bytes{5, 'a', 'b'});
    std::vector<std::string> lines;
    EXPECT_THROW(gif::ReadStringBlocks(stream, lines), gif::GIFException);
}

TEST(StreamBytes, ExactReadsAndSkipsStopAtTheEnd)
{
    platform::TMemoryStream stream(Bytes{1, 2, 3});
    uint8_t buf[4];
    EXPECT_THROW(gif::ReadExactly(stream, buf, 4), gif::GIFException);
    stream.SetPosition(1);
    // A skip past the end throws, yet the position is left at the end of the data.
    EXPECT_THROW(gif::SkipExactly(stream, 3), gif::GIFException);
    EXPECT_EQ(stream.Position(), 3);
    stream.SetPosition(1);
    gif::SkipExactly(stream, 2);
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_THROW(gif::GetStreamByte(stream), gif::GIFException);
}

}  // namespace
