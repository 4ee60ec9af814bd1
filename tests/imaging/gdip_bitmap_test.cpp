#include <gtest/gtest.h>

#include "imaging/gdip_bitmap.h"
#include "imaging/picture_loading.h"
#include "imaging/gdiplus_exception.h"
#include "imaging/picture_formats.h"
#include "picture_fixtures.h"
#include "platform/streams.h"

namespace imaging {
namespace {

using platform::RGB;
using platform::TBitmap;

TEST(EGdiplusException, CarriesStatusAndName)
{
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
    std::vector<uint8_t> bytes = platform::ReadWholeFile(path, 1 << 24);
    bytes.resize(std::min<size_t>(bytes.size(), 3));
    return bytes;
}

TEST(TGdipBitmap, SavesInTheFormatTheExtensionNames)
{
    TGdipBitmap picture;
    picture.Bitmap() = TBitmap(5, 4);
    picture.Bitmap().Clear(RGB(1, 2, 3));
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

    platform::TMemoryStream garbage(std::vector<uint8_t>(40, 7));
    try {
        picture.LoadFromStream(garbage);
        ADD_FAILURE() << "garbage loaded";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), "Gdiplus Error!");
    }
    EXPECT_EQ(picture.Width(), 3);
}

TEST(PictureFormats, LatestRegistrationWinsAndFeedsTheFilter)
{
    TPictureFormats& formats = PictureFormats();
    for (const char* ext : {"png", "PNG", "jpeg", "jpg", "tif", "tiff", "exif", ".Exif"}) {
        const TPictureFormat* f = formats.Find(ext);
        ASSERT_NE(f, nullptr) << ext;
        EXPECT_EQ(f->ClassName, "TGdipBitmap") << ext;
    }
    EXPECT_EQ(formats.Find("gif")->ClassName, "TGifPicture");
    EXPECT_NE(dynamic_cast<TGdipBitmap*>(formats.CreateForFile("/x/a.Exif").get()), nullptr);

    TPictureFormats local = formats;
    local.Register("png", "PNG Image", "TPngPicture", [] { return std::make_unique<TGdipBitmap>(); });
    EXPECT_EQ(local.Find("png")->ClassName, "TPngPicture");
    const std::string filter = local.GraphicFilter();
    EXPECT_EQ(filter.rfind("All (*.bmp;*.gif;*.png;*.exif;*.tiff;*.tif;*.jpeg;*.jpg)|", 0), 0u) << filter;
    EXPECT_NE(filter.find("|PNG Image (*.png)|*.png"), std::string::npos) << filter;
    EXPECT_NE(filter.find("|TIFF File (*.tif)|*.tif"), std::string::npos) << filter;
    local.Unregister("TGdipBitmap");
    EXPECT_EQ(local.Find("jpg"), nullptr);
    EXPECT_EQ(local.Find("png")->ClassName, "TPngPicture");
    EXPECT_EQ(local.Find("gif")->ClassName, "TGifPicture");
}

}  // namespace
}  // namespace imaging
