/*
 * Tests the GDI+-style bitmap class and its helpers. GdipCheck turns status codes into
 * EGdiplusException messages, and the extension of a file name gives its MIME type and encoder
 * number. A picture must save in the format its extension names and load back with the pixel
 * format the file stores. The format registry maps extensions to classes, builds the open-dialog
 * filter, and drops a class on Unregister.
 */
#include <gtest/gtest.h>

#include "imaging/gdip_bitmap.h"
#include "imaging/picture_loading.h"
#include "imaging/gdiplus_exception.h"
#include "imaging/picture_formats.h"
#include "picture_fixtures.h"
#include "support/test_files.h"
#include "platform/streams.h"

namespace imaging {
namespace {

using platform::RGB;
using platform::TBitmap;

TEST(EGdiplusException, CarriesStatusAndName)
{
    // Known statuses carry their names; an unknown status such as 21 falls back to "Status 21".
    struct Case { int32_t status; const char* message; } cases[] = {
        {2, "Gdiplus Error: InvalidParameter"}, {10, "Gdiplus Error: FileNotFound"},
        {20, "Gdiplus Error: PropertyNotSupported"}, {21, "Gdiplus Error: Status 21"},
    };
    for (const Case& c : cases) {
        try {
            GdipCheck(c.status);
            ADD_FAILURE() << c.status;
        } catch (const EGdiplusException& e) {
            EXPECT_EQ(e.Status, c.status);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_NO_THROW(GdipCheck(Ok));
}

constexpr int kPngEncoder = 2;

TEST(MimeTypeOfFile, FromTheExtension)
{
    // The MIME type is "image/" plus the extension as written, except that jpg gives jpeg and tif
    // gives tiff. No extension gives bmp, and a dot in a folder name ("dir.d/name") does not
    // count. "pic.Png" still finds encoder 2, so the encoder lookup ignores case; an unknown type
    // gives -1.
    struct Case { const char* file; const char* mime; int encoder; } cases[] = {
        {"photo.JPG", "image/jpeg", 1}, {"a/scan.tif", "image/tiff", 4}, {"pic.Png", "image/Png", kPngEncoder},
        {"noext", "image/bmp", 0},      {"x.abc", "image/abc", -1},      {"dir.d/name", "image/bmp", 0},
        {"p.jpeg", "image/jpeg", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MimeTypeOfFile(c.file), c.mime) << c.file;
        EXPECT_EQ(GetEncoderClsid(MimeTypeOfFile(c.file)), c.encoder) << c.file;
    }
}

std::vector<uint8_t> Head(const std::string& path)
{
    // Reads the saved file, up to 16 MiB, and keeps its first three bytes (fewer if the file is
    // shorter).
    std::vector<uint8_t> bytes = platform::ReadWholeFile(path, 1 << 24);
    bytes.resize(std::min<size_t>(bytes.size(), 3));
    return bytes;
}

TEST(TGdipBitmap, SavesInTheFormatTheExtensionNames)
{
    TGdipBitmap picture;
    picture.Bitmap() = TBitmap(5, 4);
    picture.Bitmap().Clear(RGB(1, 2, 3));
    // Expected signatures: JPEG FF D8 FF, BMP "BM", PNG 0x89 'P' 'N', GIF "GIF", little-endian
    // TIFF "II" 42. No extension or an unknown one writes BMP. Only the first two bytes are
    // compared.
    struct Case { const char* name; std::vector<uint8_t> head; } cases[] = {
        {"photo.JPG", {0xFF, 0xD8, 0xFF}}, {"noext", {'B', 'M', 0x76}}, {"x.abc", {'B', 'M', 0x76}},
        {"a.png", {0x89, 'P', 'N'}},       {"a.gif", {'G', 'I', 'F'}},  {"a.tif", {'I', 'I', 42}},
    };
    for (const Case& c : cases) {
        const std::string path = testing::TempDir() + "/" + c.name;
        picture.SaveToFile(path);
        const auto head = Head(path);
        EXPECT_EQ(head[0], c.head[0]) << c.name;
        EXPECT_EQ(head[1], c.head[1]) << c.name;
        // libpng, giflib and libtiff read the lossless ones back to the same colour.
        if (std::string(c.name).find(".JPG") == std::string::npos) {
            TBitmap back;
            LoadPictureBitmap(path, back, platform::TPixelFormat::pf24bit, false);
            EXPECT_EQ(back.Width(), 5) << c.name;
            EXPECT_EQ(back.GetPixel(4, 3), RGB(1, 2, 3)) << c.name;
        }
    }
    platform::TMemoryStream stream;
    // Saving to a stream, which carries no name, writes BMP.
    picture.SaveToStream(stream);
    EXPECT_EQ(stream.Data()[0], 'B');
}

TEST(TGdipBitmap, LoadsWhatTheDecoderReadsAndKeepsThePictureOnFailure)
{
    TGdipBitmap picture;
    platform::TMemoryStream png(testing::PngFile(3, 2, std::vector<testing::Rgba>(6, {0, 255, 0, 255})));
    picture.LoadFromStream(png);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Bitmap().GetPixel(2, 1), RGB(0, 255, 0));

    // Bytes that no decoder accepts must throw with the message "Gdiplus Error!" and leave the
    // loaded 3 x 2 picture as it was.
    platform::TMemoryStream garbage(std::vector<uint8_t>(40, 7));
    try {
        picture.LoadFromStream(garbage);
        ADD_FAILURE() << "garbage loaded";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), "Gdiplus Error!");
    }
    EXPECT_EQ(picture.Width(), 3);
}

// Loading keeps the pixel format the file stores: 1, 4 and 8 bits with the file's colours, 16
// (BMP), 24, and 32 bits where pixels are see-through. Files from Debian's Python imaging
// library, BMP files from our own bitmaps.
TEST(TGdipBitmap, LoadingKeepsTheFilesPixelFormat)
{
    using platform::TPixelFormat;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: made by the script below
        TPixelFormat format;
        platform::TColor pixel00;
    } cases[] = {
        {"bmp1", {}, TPixelFormat::pf1bit, platform::clBlack},
        {"bmp4", {}, TPixelFormat::pf4bit, platform::clBlack},
        {"bmp8", {}, TPixelFormat::pf8bit, platform::clBlack},
        {"bmp16", {}, TPixelFormat::pf16bit, platform::clBlack},
        {"bmp24", {}, TPixelFormat::pf24bit, platform::clBlack},
        {"bmp32", {}, TPixelFormat::pf32bit, platform::clBlack},
        {"p1.png", {}, TPixelFormat::pf1bit, RGB(200, 10, 10)},
        {"p2.png", {}, TPixelFormat::pf4bit, RGB(200, 10, 10)},
        {"p4.png", {}, TPixelFormat::pf4bit, RGB(200, 10, 10)},
        {"p8.png", {}, TPixelFormat::pf8bit, RGB(200, 10, 10)},
        {"l8.png", {}, TPixelFormat::pf8bit, RGB(77, 77, 77)},
        {"rgb.png", {}, TPixelFormat::pf24bit, RGB(200, 10, 10)},
        {"rgba.png", {}, TPixelFormat::pf32bit, RGB(200, 10, 10)},
        {"ptrans.png", {}, TPixelFormat::pf32bit, RGB(200, 10, 10)},
        {"i16.png", {}, TPixelFormat::pf24bit, RGB(0, 0, 0)},
        {"p.gif", {}, TPixelFormat::pf8bit, RGB(200, 10, 10)},
        {"ptrans.gif", {}, TPixelFormat::pf32bit, RGB(200, 10, 10)},
        {"l.jpg", {}, TPixelFormat::pf8bit, RGB(77, 77, 77)},
        {"rgb.jpg", {}, TPixelFormat::pf24bit, RGB(200, 10, 10)},
        {"b1.tif", {}, TPixelFormat::pf1bit, platform::clBlack},
        {"l8.tif", {}, TPixelFormat::pf8bit, RGB(77, 77, 77)},
        {"p8.tif", {}, TPixelFormat::pf8bit, RGB(200, 10, 10)},
        {"rgb.tif", {}, TPixelFormat::pf24bit, RGB(200, 10, 10)},
        {"rgba.tif", {}, TPixelFormat::pf32bit, RGB(200, 10, 10)},
    };
    const std::string folder = testing::TempDir();
    // The first six cases are filled from our own 4 x 4 bitmaps, one per pixel format, saved to a
    // stream. The nested conditional maps each format to case index 0 to 5.
    for (TPixelFormat pf : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                            TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        platform::TBitmap b(4, 4, pf);
        b.Clear(platform::clBlack);
        b.SetPixel(1, 1, platform::clWhite);
        platform::TMemoryStream s;
        b.SaveToStream(s);
        cases[pf == TPixelFormat::pf1bit ? 0 : pf == TPixelFormat::pf4bit ? 1 : pf == TPixelFormat::pf8bit ? 2
              : pf == TPixelFormat::pf16bit ? 3 : pf == TPixelFormat::pf24bit ? 4 : 5].bytes = s.Data();
    }
    // Every palette image's pixel (0,0) has index 0, which is (200, 10, 10); the L images are grey
    // 77 and the I;16 image is zero. The p8 palette is padded to 256 entries (12 + 756 = 768
    // values). transparency=1 makes index 1 see-through, so those files are expected as 32-bit.
    const std::string script =
        "from PIL import Image\n"
        "import os\n"
        "os.chdir('" + folder + "')\n"
        "p = Image.new('P', (4, 4), 0)\n"
        "p.putpalette([200, 10, 10, 10, 200, 10, 10, 10, 200, 250, 250, 250])\n"
        "p.putpixel((1, 1), 1)\n"
        "p.save('p1.png', bits=1)\n"
        "p.save('p2.png', bits=2)\n"
        "p.save('p4.png', bits=4)\n"
        "p8 = p.copy()\n"
        "p8.putpalette([200, 10, 10, 10, 200, 10, 10, 10, 200, 250, 250, 250] + [7] * 756)\n"
        "p8.save('p8.png')\n"
        "p.save('p.gif')\n"
        "p.save('p8.tif')\n"
        "p.save('ptrans.png', transparency=1)\n"
        "p.save('ptrans.gif', transparency=1)\n"
        "l = Image.new('L', (4, 4), 77)\n"
        "l.save('l8.png')\n"
        "l.save('l.jpg', quality=100)\n"
        "l.save('l8.tif')\n"
        "Image.new('I;16', (4, 4), 0).save('i16.png')\n"
        "rgb = p.convert('RGB')\n"
        "rgb.save('rgb.png')\n"
        "rgb.save('rgb.jpg', quality=100, subsampling=0)\n"
        "rgb.save('rgb.tif')\n"
        "rgba = p.convert('RGBA')\n"
        "rgba.putpixel((2, 2), (0, 0, 0, 0))\n"
        "rgba.save('rgba.png')\n"
        "rgba.save('rgba.tif')\n"
        "Image.new('1', (4, 4), 0).save('b1.tif')\n";
    testsupport::WriteFileText(folder + "/make.py", script);
    // Without a working python3 and PIL, haveFiles is false and every case that needs the script
    // is skipped.
    const bool haveFiles = testsupport::RunCommand("/usr/bin/python3 " + folder + "/make.py").exitCode == 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty()) {
            if (!haveFiles)
                continue;  // no Python imaging library: only our own files
            c.bytes = platform::ReadWholeFile(folder + "/" + c.name, 1 << 20);
        }
        TGdipBitmap picture;
        platform::TMemoryStream stream(c.bytes);
        picture.LoadFromStream(stream);
        EXPECT_EQ(picture.Bitmap().PixelFormat(), c.format);
        const platform::TColor p = picture.Bitmap().GetPixel(0, 0);
        // Each channel of pixel (0,0) may differ from the expected colour by up to 2.
        EXPECT_NEAR(platform::GetRValue(p), platform::GetRValue(c.pixel00), 2);
        EXPECT_NEAR(platform::GetGValue(p), platform::GetGValue(c.pixel00), 2);
        EXPECT_NEAR(platform::GetBValue(p), platform::GetBValue(c.pixel00), 2);
    }
}

TEST(PictureFormats, LatestRegistrationWinsAndFeedsTheFilter)
{
    TPictureFormats& formats = PictureFormats();
    // Extensions are found regardless of case and with or without a leading dot, and CreateForFile
    // does the same for a full path ending in ".Exif" or ".ICO".
    for (const char* ext : {"png", "PNG", "jpeg", "jpg", "tif", "tiff", "exif", ".Exif"}) {
        const TPictureFormat* f = formats.Find(ext);
        ASSERT_NE(f, nullptr) << ext;
        EXPECT_EQ(f->ClassName, "TGdipBitmap") << ext;
    }
    EXPECT_EQ(formats.Find("gif")->ClassName, "TGifPicture");
    EXPECT_NE(dynamic_cast<TGdipBitmap*>(formats.CreateForFile("/x/a.Exif").get()), nullptr);
    EXPECT_NE(dynamic_cast<TGdipBitmap*>(formats.CreateForFile("/x/a.ICO").get()), nullptr);

    // A copy of the registry is changed, so the shared registry keeps its entries. Registering
    // "png" again makes the new class the one Find returns.
    TPictureFormats local = formats;
    local.Register("png", "PNG Image", "TPngPicture", [] { return std::make_unique<TGdipBitmap>(); });
    EXPECT_EQ(local.Find("png")->ClassName, "TPngPicture");
    const std::string filter = local.GraphicFilter();
    // rfind at position 0 tests that the filter begins with the "All" entry listing every
    // extension.
    EXPECT_EQ(filter.rfind("All (*.bmp;*.ico;*.gif;*.png;*.exif;*.tiff;*.tif;*.jpeg;*.jpg)|", 0), 0u) << filter;
    EXPECT_NE(filter.find("|Icons (*.ico)|*.ico"), std::string::npos) << filter;
    EXPECT_NE(filter.find("|PNG Image (*.png)|*.png"), std::string::npos) << filter;
    EXPECT_NE(filter.find("|TIFF File (*.tif)|*.tif"), std::string::npos) << filter;
    // Unregistering TGdipBitmap removes jpg but keeps png, now registered to TPngPicture, and
    // keeps gif.
    local.Unregister("TGdipBitmap");
    EXPECT_EQ(local.Find("jpg"), nullptr);
    EXPECT_EQ(local.Find("png")->ClassName, "TPngPicture");
    EXPECT_EQ(local.Find("gif")->ClassName, "TGifPicture");
}

}  // namespace
}  // namespace imaging
