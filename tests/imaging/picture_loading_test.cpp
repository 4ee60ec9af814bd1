/*
 * Tests picture loading: decoding PNG, GIF, TIFF, JPEG and icon files built by the fixtures,
 * compositing transparency over white, reading resolution, and choosing frames of multi-image
 * files. GIF frames are built up with their disposal modes. Error cases compare exact messages,
 * which name the failure and the path. Icon tests build directories of bitmap and PNG images, read
 * files made by outside tools when they are installed, and expect broken icons to raise an ICO or
 * size error. A pixel budget must reject large pictures, and format sniffing must go by each
 * format's signature.
 */
#include <gtest/gtest.h>

#include <functional>

#include "imaging/gdiplus_exception.h"
#include "imaging/jpeg_encoder.h"
#include "imaging/picture_decoder.h"
#include "imaging/picture_loading.h"
#include "picture_fixtures.h"
#include "platform/streams.h"
#include "support/test_files.h"
#include <cstdio>

namespace imaging {
namespace {

using platform::RGB;
using platform::TBitmap;
using platform::TColor;
using platform::TPixelFormat;
using testing::GifFile;
using testing::GifFrame;
using testing::PngFile;
using testing::Rgba;
using testing::TiffFile;
using testing::WriteTemp;

// Fully opaque primaries shared by the palettes and pixel lists below.
const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// Runs f and returns the text of any std::exception it throws; a call that returns normally yields
// "(nothing raised)", so an expected error that never happens still fails the comparison.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Every frame uses disposal 1, so each frame is drawn over what the earlier ones left.
std::string ThreeFrameGif()
{
    // A red 4x4 screen, a green 2x2 patch kept on top, then one blue pixel at the corner.
    return WriteTemp("three.gif", GifFile(4, 4, {kRed, kGreen, kBlue, {0, 0, 0, 255}},
                                          {{0, 0, 4, 4, std::vector<uint8_t>(16, 0), -1, 1},
                                           {1, 1, 2, 2, std::vector<uint8_t>(4, 1), -1, 1},
                                           {0, 0, 1, 1, {2}, -1, 1}}));
}

TEST(PictureLoading, TransparentAreasComeOutWhite)
{
    // Pixel 0 of the PNG is red with alpha 0; GIF index 0 is red and is also the frame's
    // transparent index, so both files must show white at x = 0.
    const std::string png = WriteTemp("clear.png", PngFile(2, 1, {{255, 0, 0, 0}, {0, 0, 255, 255}}));
    const std::string gif = WriteTemp("clear.gif", GifFile(2, 1, {kRed, kBlue}, {{0, 0, 2, 1, {0, 1}, 0, 0}}));
    for (const std::string& path : {png, gif}) {
        TBitmap bmp;
        LoadPictureBitmap(path, bmp, TPixelFormat::pf24bit, true);
        ASSERT_EQ(bmp.Width(), 2) << path;
        EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf24bit);
        EXPECT_EQ(bmp.GetPixel(0, 0), platform::clWhite) << path;
        EXPECT_EQ(bmp.GetPixel(1, 0), RGB(0, 0, 255)) << path;
    }
}

TEST(PictureLoading, HalfTransparentPngMixesWithWhite)
{
    const std::string png = WriteTemp("half.png", PngFile(1, 1, {{0, 0, 0, 128}}));
    TBitmap bmp;
    LoadPictureBitmap(png, bmp, TPixelFormat::pf24bit, false);
    // Black at alpha 128 over white gives 255 * (255 - 128) / 255 = 127 per channel.
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(127, 127, 127));
}

TEST(PictureLoading, MultiImageFilesCountAndAddressEachImage)
{
    const std::string gif = ThreeFrameGif();
    const std::string tif = WriteTemp("two.tif", TiffFile(3, 2, {kRed, kGreen}));
    EXPECT_EQ(ImageCount(gif), 3);
    EXPECT_EQ(ImageCount(tif), 2);

    TBitmap frame;
    // Frame 2 shows all three layers: the blue corner, the green patch at (1..2, 1..2) and the red
    // background elsewhere.
    LoadImageFramePack(gif, frame, 2);
    EXPECT_EQ(frame.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(frame.GetPixel(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(frame.GetPixel(3, 3), RGB(255, 0, 0));
    float dpi = 0;
    // Frame 1 has no blue yet: (0, 0) is still red.
    LoadImageFrame(gif, frame, dpi, 1);
    EXPECT_EQ(frame.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(frame.GetPixel(2, 2), RGB(0, 255, 0));

    // The TIFF pages are independent; page 1 is solid green.
    LoadImageFramePack(tif, frame, 1);
    EXPECT_EQ(frame.Width(), 3);
    EXPECT_EQ(frame.GetPixel(2, 1), RGB(0, 255, 0));
}

TEST(PictureLoading, BackgroundDisposalClearsToWhite)
{
    // Frame 0 draws red at (0, 0) with disposal 2, so that area is cleared to white before frame 1
    // puts blue at (1, 0).
    const std::string gif = WriteTemp("dispose.gif", GifFile(2, 1, {kRed, kBlue},
                                                             {{0, 0, 1, 1, {0}, -1, 2}, {1, 0, 1, 1, {1}, -1, 1}}));
    TBitmap frame;
    LoadImageFramePack(gif, frame, 1);
    EXPECT_EQ(frame.GetPixel(0, 0), platform::clWhite);
    EXPECT_EQ(frame.GetPixel(1, 0), RGB(0, 0, 255));
}

TEST(PictureLoading, ResolutionComesFromTheFile)
{
    // 11811 pixels per metre is 300 dots per inch (11811 * 0.0254 = 300.0). Files with no stored
    // resolution report 96.
    struct Case { std::string path; int dpi; } cases[] = {
        {WriteTemp("300.png", PngFile(1, 1, {kRed}, 11811)), 300},
        {WriteTemp("none.png", PngFile(1, 1, {kRed})), 96},
        {WriteTemp("150.tif", TiffFile(1, 1, {kRed}, 150)), 150},
        {WriteTemp("plain.jpg", EncodeJpeg(TBitmap(2, 2), 90)), 96},
    };
    for (const Case& c : cases) {
        TBitmap bmp;
        LoadPictureBitmap(c.path, bmp, TPixelFormat::pf24bit, true);
        EXPECT_EQ(bmp.HorzResolution, c.dpi) << c.path;
        EXPECT_EQ(bmp.VertResolution, c.dpi) << c.path;
    }
}

TEST(PictureLoading, MessagesNameTheFailureAndThePath)
{
    const std::string one = WriteTemp("one.png", PngFile(1, 1, {kRed}));
    const std::string garbage = WriteTemp("garbage.png", std::vector<uint8_t>(64, 'x'));
    std::vector<uint8_t> cut = PngFile(8, 8, std::vector<Rgba>(64, kRed));
    // Dropping the last 30 bytes removes the 12-byte IEND chunk and the end of the chunk before
    // it, so the header still reads but the pixels do not.
    cut.resize(cut.size() - 30);
    const std::string truncated = WriteTemp("truncated.png", cut);
    // Never created, so every call on it meets a missing file.
    const std::string missing = testing::TempDir() + "/missing.png";
    TBitmap bmp;
    float dpi = 0;
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"frame index past a single image", [&] { LoadImageFrame(one, bmp, dpi, 1); },
         "文件中图片序号不能大于或等于1\r\n" + one},
        {"negative frame index", [&] { LoadImageFrame(one, bmp, dpi, -1); }, "文件中图片序号不能小于0\r\n" + one},
        {"pack index past a single image", [&] { LoadImageFramePack(one, bmp, 1); },
         "图片序号不能大于或等于1\r\n" + one},
        {"pack negative index", [&] { LoadImageFramePack(one, bmp, -1); }, "图片序号不能小于0\r\n" + one},
        {"missing file", [&] { ImageCount(missing); }, "文件不存在!" + missing},
        {"missing picture", [&] { LoadPictureBitmap(missing, bmp, TPixelFormat::pf24bit, true); },
         "文件不存在!" + missing},
        {"garbage", [&] { LoadPictureBitmap(garbage, bmp, TPixelFormat::pf24bit, true); },
         "文件不是合法的图像文件!图像信息获取失败!" + garbage + "\r\n" + garbage},
        {"truncated pixels", [&] { LoadPictureBitmap(truncated, bmp, TPixelFormat::pf24bit, true); },
         "图像加载失败!" + truncated},
        {"missing through the picture route", [&] { LoadImageFrame(missing, bmp, dpi, 0); },
         "Gdiplus Error: FileNotFound"},
        {"garbage through the picture route", [&] { LoadImageFrame(garbage, bmp, dpi, 0); },
         "Gdiplus Error: UnknownImageFormat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message) << c.name;
}

// Icon files: a directory of bitmap or PNG images. A bitmap image's mask makes pixels
// see-through (white where the picture is composited) unless the image has its own alpha.
TEST(IconFiles, EveryImageOfTheDirectoryReadsWithItsTransparency)
{
    // Mask pixels 1 and 4 are (1, 0) and (0, 1); blue at (3, 1), which is pixel 7, stays opaque.
    TBitmap colour(4, 2);
    colour.Clear(RGB(255, 0, 0));
    colour.SetPixel(3, 1, RGB(0, 0, 255));
    TBitmap translucent(2, 1, TPixelFormat::pf32bit);
    translucent.Clear(RGB(0, 255, 0));
    // Byte 3 of a 32-bit pixel is its alpha; setting it to 0 for pixel 0 makes the image carry
    // real alpha, so case 1 expects pixel 1 to stay green even though the mask marks it.
    translucent.ScanLine(0)[3] = 0;  // its own alpha: pixel 0 see-through, the mask is not used
    TBitmap paletted(3, 1, TPixelFormat::pf8bit);
    paletted.SetPixel(0, 0, RGB(0, 0, 255));
    const std::vector<uint8_t> file = testing::IcoFile({
        testing::IconBitmapImage(colour, {1, 4}),
        testing::IconBitmapImage(translucent, {1}),
        testing::IconBitmapImage(paletted, {2}),
        PngFile(1, 2, {kBlue, {0, 0, 0, 0}}),
    });
    const std::string path = WriteTemp("four.ico", file);
    EXPECT_EQ(ImageCount(path), 4);
    EXPECT_EQ(SniffPicture(file), TPictureKind::Ico);

    struct Case {
        int index;
        int width, height;
        std::vector<std::pair<int, TColor>> overWhite;  // pixel x + y * width, colour
        std::vector<std::pair<int, uint8_t>> alpha;     // in the file's own format
    } cases[] = {
        {0, 4, 2, {{0, RGB(255, 0, 0)}, {1, platform::clWhite}, {4, platform::clWhite}, {7, RGB(0, 0, 255)}},
         {{0, 255}, {1, 0}, {4, 0}, {7, 255}}},
        {1, 2, 1, {{0, platform::clWhite}, {1, RGB(0, 255, 0)}}, {{0, 0}, {1, 255}}},
        {2, 3, 1, {{0, RGB(0, 0, 255)}, {1, platform::clWhite}, {2, platform::clWhite}}, {{0, 255}, {2, 0}}},
        {3, 1, 2, {{0, RGB(0, 0, 255)}, {1, platform::clWhite}}, {{0, 255}, {1, 0}}},
    };
    // The same file bytes are also decoded in the file's own format below, to check the stored
    // alpha directly.
    const std::vector<uint8_t> bytes = platform::ReadWholeFile(path, 1 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TBitmap bmp;
        LoadImageFramePack(path, bmp, c.index);
        ASSERT_EQ(bmp.Width(), c.width);
        ASSERT_EQ(bmp.Height(), c.height);
        for (const auto& [p, want] : c.overWhite)
            EXPECT_EQ(bmp.GetPixel(p % c.width, p / c.width), want) << p;
        // DecodePictureInFileFormat must return 32-bit pixels whose byte 3 holds the alpha taken
        // from the mask, the PNG or the image's own alpha.
        const TBitmap own = DecodePictureInFileFormat(bytes, c.index, PictureLimits()).Bitmap;
        ASSERT_EQ(own.PixelFormat(), TPixelFormat::pf32bit);
        for (const auto& [p, want] : c.alpha)
            EXPECT_EQ(own.ScanLine(p / c.width)[4 * (p % c.width) + 3], want) << p;
    }
}

// Icons written by other programs read as they show.
TEST(IconFiles, IconsOfOtherWritersRead)
{
    struct Tool {
        const char* name;
        std::string command;
    } tools[] = {
        {"convert", "convert -size 5x3 xc:'#1020F0' ICO:%s"},
        // The system's Python, which has Debian's python3-pil.
        {"/usr/bin/python3", "/usr/bin/python3 -c \"from PIL import Image; i=Image.new('RGBA',(5,3),(16,32,240,255)); "
                    "i.putpixel((0,0),(0,0,0,0)); i.save('%s', sizes=[(5,3)])\""},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        // A tool whose --version check fails is skipped, so the test passes on machines without
        // it.
        if (testsupport::RunCommand(std::string(t.name) + " --version >/dev/null 2>&1 || exit 1").exitCode != 0)
            continue;
        // &t - tools is the tool's index, giving each tool its own file name.
        const std::string path = testing::TempDir() + "/" + std::to_string(&t - tools) + ".ico";
        char command[512];
        // The command templates contain one %s, which is filled with the icon path.
        std::snprintf(command, sizeof command, t.command.c_str(), path.c_str());
        const auto r = testsupport::RunCommand(command);
        if (r.exitCode != 0) {
            ADD_FAILURE() << r.output;
            continue;
        }
        TBitmap bmp;
        LoadPictureBitmap(path, bmp, TPixelFormat::pf24bit, false);
        EXPECT_EQ(bmp.Width(), 5);
        EXPECT_EQ(bmp.Height(), 3);
        EXPECT_EQ(bmp.GetPixel(4, 2), RGB(16, 32, 240));
        // Only the Python command sets a pixel to alpha 0, at (0, 0), so only it is checked for
        // white there.
        if (std::string(t.name) == "/usr/bin/python3") {
            EXPECT_EQ(bmp.GetPixel(0, 0), platform::clWhite);
        }
    }
}

TEST(IconFiles, BrokenIconsGiveAClearError)
{
    TBitmap colour(2, 2);
    const std::vector<uint8_t> image = testing::IconBitmapImage(colour, {});
    std::vector<uint8_t> good = testing::IcoFile({image});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"directory cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"image past the end", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"odd bitmap height", [&] {
             auto b = good;
             // Byte 22 + 8 is the low byte of the info header's height; 3 is odd, so it cannot
             // split evenly into colour and mask rows.
             b[22 + 8] = 3;
             return b;
         }()},
        {"huge bitmap", [&] {
             auto b = good;
             // Byte 22 + 7 is the high byte of the width; 0x7F makes the width enormous.
             b[22 + 4 + 3] = 0x7F;
             return b;
         }()},
        {"header larger than the image", [&] {
             auto b = good;
             // Byte 22 + 1 is the second byte of the header size field, raising it by 4096, beyond
             // the image's own length.
             b[22 + 1] = 0x10;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        const std::string message = MessageOf([&] { DecodePictureImage(c.bytes, 0, PictureLimits()); });
        // Each case may fail either on the icon structure or on the picture size limit; only the
        // message prefix is checked.
        EXPECT_EQ(message.rfind("ICO error: ", 0) == 0 || message.rfind("Picture too large", 0) == 0, true)
            << c.name << ": " << message;
    }
    // Index 1 asks for a second image in a directory that lists one.
    EXPECT_EQ(MessageOf([&] { DecodePictureImage(good, 1, PictureLimits()); }), "ICO error: no image 1");
}

TEST(PictureDecoder, RefusesPicturesBeyondThePixelBudgetBeforeAllocating)
{
    TPictureLimits small;
    // 100 pixels: the 11 x 10 PNG is one over, and the other files have a 20 x 20 picture. The
    // GIF's logical screen is 20 x 20 although its only frame is 1 x 1.
    small.MaxPixels = 100;
    const std::vector<uint8_t> files[] = {
        PngFile(11, 10, std::vector<Rgba>(110, kRed)),
        GifFile(20, 20, {kRed, kBlue}, {{0, 0, 1, 1, {0}, -1, 0}}),
        TiffFile(20, 20, {kRed}),
        EncodeJpeg(TBitmap(20, 20), 50),
    };
    for (const auto& bytes : files)
        EXPECT_THROW(DecodePictureImage(bytes, 0, small), platform::EInvalidGraphic);
}

TEST(PictureDecoder, SniffsFormatsByTheirSignatures)
{
    struct Case { std::vector<uint8_t> bytes; TPictureKind kind; } cases[] = {
        {PngFile(1, 1, {kRed}), TPictureKind::Png},
        {GifFile(1, 1, {kRed}, {{0, 0, 1, 1, {0}, -1, 0}}), TPictureKind::Gif},
        {TiffFile(1, 1, {kRed}), TPictureKind::Tiff},
        {EncodeJpeg(TBitmap(1, 1), 50), TPictureKind::Jpeg},
        {{'B', 'M', 0, 0}, TPictureKind::Bmp},
        {{'x'}, TPictureKind::Unknown},
        {{}, TPictureKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SniffPicture(c.bytes), c.kind);
}

TEST(SetBitmapDpi, StoresWholePixelsPerMetreOnBothAxes)
{
    // Dots per inch divided by 0.0254 and rounded: 96 gives 3779.5, stored as 3780; 72 gives
    // 2834.6, stored as 2835.
    struct Case { double dpi; uint32_t perMetre; } cases[] = {{96, 3780}, {72, 2835}, {300, 11811}};
    for (const Case& c : cases) {
        TBitmap bmp(1, 1);
        SetBitmapDpi(bmp, c.dpi);
        platform::TMemoryStream s;
        bmp.SaveToStream(s);
        const uint8_t* p = s.Memory();
        // A BMP starts with a 14-byte file header; the info header's horizontal and vertical
        // pixels-per-metre fields sit at its offsets 24 and 28, which are file offsets 38 and 42,
        // little-endian.
        const uint32_t h = p[38] | p[39] << 8 | p[40] << 16 | uint32_t(p[41]) << 24;
        const uint32_t v = p[42] | p[43] << 8 | p[44] << 16 | uint32_t(p[45]) << 24;
        EXPECT_EQ(h, c.perMetre) << c.dpi;
        EXPECT_EQ(v, c.perMetre) << c.dpi;
    }
}

}  // namespace
}  // namespace imaging
