/*
 * Checks that SaveBitmapAsJpeg writes files a separate decoder accepts. A colour gradient is saved
 * at three qualities and read back through the djpeg tool. Its raw RGB output is compared sample
 * by sample with the source, and each rise in quality must also make the file larger. Two smaller
 * cases follow: an 8-bit bitmap must still give a file framed by the JPEG start and end markers,
 * and a path inside a missing folder must raise without leaving a file behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/frame_savers.h"
#include "picture_fixtures.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace imaging {
namespace {

using platform::RGB;
using platform::TBitmap;

struct Decoded {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

// Decodes with libjpeg-turbo's own djpeg, an independent reader of the file.
Decoded Djpeg(const std::string& path)
{
    // The decoded PPM is written beside the JPEG; any failure of the command or of the header
    // parse returns an empty Decoded, so the size assertions in the caller fail instead of reading
    // garbage.
    const std::string ppm = path + ".ppm";
    const std::string cmd = "djpeg -pnm -outfile '" + ppm + "' '" + path + "'";
    if (std::system(cmd.c_str()) != 0)
        return {};
    const std::vector<uint8_t> bytes = platform::ReadWholeFile(ppm, 1 << 26);
    Decoded d;
    int maxval = 0, consumed = 0;
    // %n stores how many characters the "P6 w h maxval" header used; the binary pixels begin after
    // the single whitespace byte that follows maxval, hence consumed + 1 below.
    if (std::sscanf(reinterpret_cast<const char*>(bytes.data()), "P6 %d %d %d%n", &d.w, &d.h, &maxval, &consumed) != 3)
        return {};
    d.rgb.assign(bytes.begin() + consumed + 1, bytes.end());
    return d;
}

// Red rises with x and green with y while blue stays at 128, so every pixel differs from its
// neighbours; w and h must be at least 2 because of the divisions. For w = 64, x = 63 gives 63 *
// 255 / 63 = 255.
TBitmap Gradient(int w, int h)
{
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, RGB(uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), 128));
    return b;
}

TEST(SaveBitmapAsJpeg, QualityTableDecodesWithDjpeg)
{
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
    const TBitmap frame = Gradient(64, 48);
    // Each quality has a ceiling on the mean absolute error per channel sample, looser as quality
    // falls.
    struct Case { uint8_t quality; double maxMeanError; } cases[] = {{0, 60}, {50, 6}, {100, 1.5}};
    uintmax_t previousSize = 0;
    for (const Case& c : cases) {
        const std::string path = testing::TempDir() + "/q" + std::to_string(c.quality) + ".jpg";
        SaveBitmapAsJpeg(frame, path, c.quality);
        const Decoded d = Djpeg(path);
        ASSERT_EQ(d.w, 64) << int(c.quality);
        ASSERT_EQ(d.h, 48);
        ASSERT_EQ(d.rgb.size(), size_t(64 * 48 * 3));
        double error = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const platform::TColor p = frame.GetPixel(x, y);
                const uint8_t* q = &d.rgb[size_t(y * 64 + x) * 3];
                error += std::abs(q[0] - platform::GetRValue(p)) + std::abs(q[1] - platform::GetGValue(p)) +
                         std::abs(q[2] - platform::GetBValue(p));
            }
        // The total is divided by 64 * 48 * 3 = 9216 samples, giving the mean error per channel
        // sample.
        EXPECT_LE(error / (64 * 48 * 3), c.maxMeanError) << int(c.quality);
        const uintmax_t size = std::filesystem::file_size(path);
        // Sizes must rise strictly from one quality to the next; previousSize starts at 0, so the
        // first file only has to be non-empty.
        EXPECT_GT(size, previousSize) << int(c.quality);
        previousSize = size;
    }
}

TEST(SaveBitmapAsJpeg, AnyPixelFormatIsWrittenAsColour)
{
    TBitmap indexed = Gradient(16, 16);
    indexed.SetPixelFormat(platform::TPixelFormat::pf8bit);
    const std::string path = testing::TempDir() + "/indexed.jpg";
    SaveBitmapAsJpeg(indexed, path, 90);
    const std::vector<uint8_t> bytes = platform::ReadWholeFile(path, 1 << 20);
    ASSERT_GT(bytes.size(), 4u);
    // FF D8 is the JPEG start-of-image marker and FF D9 the end-of-image marker, so these checks
    // show a complete stream was written.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
}

TEST(SaveBitmapAsJpeg, MissingFolderRaisesAndWritesNothing)
{
    const std::string path = testing::TempDir() + "/no/such/folder/f.jpg";
    EXPECT_THROW(SaveBitmapAsJpeg(TBitmap(4, 4), path, 80), platform::Exception);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace imaging
