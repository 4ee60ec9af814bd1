/*
 * Tests how frames are saved as PNG. SaveBitmapAsPng adds a tRNS chunk holding the key colour only
 * when transparency is asked for, and LoadPictureBitmap reads the file back with keyed pixels
 * turned white. A second test checks that TGdipBitmap writes a PNG for a mixed-case ".Png" name.
 * An outside pngcheck run validates each file only when that tool is installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "imaging/frame_savers.h"
#include "imaging/gdip_bitmap.h"
#include "imaging/picture_loading.h"
#include "picture_fixtures.h"
#include "platform/streams.h"

namespace imaging {
namespace {

using platform::RGB;
using platform::TBitmap;

// Index of a chunk type in the file, or npos.
size_t ChunkAt(const std::vector<uint8_t>& bytes, const char* type)
{
    // The bytes are copied into a string so that find can be used; the result is the first
    // occurrence anywhere in the file, not only at a chunk boundary.
    const std::string s(bytes.begin(), bytes.end());
    return s.find(type);
}

TEST(SaveBitmapAsPng, TransparencyChunkOnlyWhenAsked)
{
    TBitmap frame(5, 3, platform::TPixelFormat::pf32bit);
    frame.Clear(RGB(10, 20, 30));
    frame.SetPixel(4, 2, RGB(200, 100, 0));
    // In the transparent case the key equals the background, so every pixel except (4,2) is keyed.
    struct Case { bool transparent; platform::TColor key; } cases[] = {{false, 0}, {true, RGB(10, 20, 30)}};
    for (const Case& c : cases) {
        const std::string path = testing::TempDir() + (c.transparent ? "/key.png" : "/plain.png");
        SaveBitmapAsPng(frame, path, c.transparent, c.key);
        const std::vector<uint8_t> bytes = platform::ReadWholeFile(path, 1 << 20);
        const size_t trns = ChunkAt(bytes, "tRNS");
        ASSERT_EQ(trns != std::string::npos, c.transparent);
        // PNG stores samples big-endian, and chunk data starts 4 bytes after the type, so each
        // small key value sits in the low byte at offsets 5, 7 and 9.
        if (c.transparent) {
            // Three 16-bit samples: red, green, blue of the key.
            EXPECT_EQ(bytes[trns + 5], 10);
            EXPECT_EQ(bytes[trns + 7], 20);
            EXPECT_EQ(bytes[trns + 9], 30);
        }
        // The command returns 0 only when pngcheck is on the path; otherwise the validity check is
        // skipped rather than failed.
        if (std::system("command -v pngcheck >/dev/null 2>&1") == 0) {
            EXPECT_EQ(std::system(("pngcheck -q '" + path + "' >/dev/null").c_str()), 0);
        }
        // Read back with libpng through the decoder: the key colour comes back white.
        TBitmap back;
        LoadPictureBitmap(path, back, platform::TPixelFormat::pf24bit, false);
        EXPECT_EQ(back.GetPixel(0, 0), c.transparent ? platform::clWhite : RGB(10, 20, 30));
        // This pixel differs from the key, so it must come back unchanged in both cases.
        EXPECT_EQ(back.GetPixel(4, 2), RGB(200, 100, 0));
    }
}

TEST(TGdipBitmap, PngExtensionUsesThePngEncoder)
{
    // A non-negative result is expected for a MIME type spelt in mixed case.
    EXPECT_GE(GetEncoderClsid("image/Png"), 0);
    TGdipBitmap picture;
    picture.Bitmap() = TBitmap(2, 2);
    const std::string path = testing::TempDir() + "/pic.Png";
    picture.SaveToFile(path);
    const std::vector<uint8_t> bytes = platform::ReadWholeFile(path, 1 << 20);
    ASSERT_GT(bytes.size(), 8u);
    // A PNG file starts with the signature byte 0x89 followed by "PNG", so byte 1 is 'P'.
    EXPECT_EQ(bytes[1], 'P');
}

}  // namespace
}  // namespace imaging
