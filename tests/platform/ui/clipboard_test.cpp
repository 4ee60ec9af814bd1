// The GIF and PNG pictures on the desktop's clipboard through Qt (offscreen platform): what
// other programs find there after a copy, and what the pictures take from what other
// programs put there.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/gif_test_support.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/ui/qt_clipboard.h"
#include "png/png_picture.h"

namespace {

using platform::RGB;

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetClipboard(&clipboard);
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override { platform::SetClipboard(nullptr); }

    // A 3 x 2 bitmap: blue, one red pixel at (1, 0).
    static platform::TBitmap Pixels()
    {
        platform::TBitmap b(3, 2);
        b.Clear(RGB(0, 0, 255));
        b.SetPixel(1, 0, RGB(255, 0, 0));
        return b;
    }
    static QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

    ui::TQtClipboard clipboard;
};

}  // namespace

TEST_F(ClipboardTest, FormatsAreRegisteredByName)
{
    const uint16_t gif = gif::GifClipboardFormat();
    EXPECT_GE(gif, 0xC000);
    EXPECT_EQ(platform::RegisterClipboardFormat("GIF Image"), gif);
    EXPECT_EQ(platform::ClipboardFormatName(gif), "GIF Image");
    EXPECT_NE(platform::RegisterClipboardFormat("Another"), gif);
    EXPECT_EQ(platform::ClipboardFormatName(platform::CF_BITMAP), "");
    EXPECT_EQ(ui::TQtClipboard::MimeTypeOf(gif), "image/gif");
}

// A copied GIF picture lies on the clipboard as a GIF file and as an image of its first frame.
TEST_F(ClipboardTest, ACopiedGifIsThereAsAGifFileAndAsAnImage)
{
    gif::TGifPicture picture;
    platform::TBitmap first = Pixels(), second(3, 2);
    picture.AppendFrame(first);
    picture.AppendFrame(second);
    platform::CopyToClipboard(picture);

    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(content->hasFormat("image/gif"));
    const QByteArray bytes = content->data("image/gif");
    const giftest::DecodedGif decoded = giftest::DecodeWithGiflib(giftest::Bytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(decoded.error, 0);
    EXPECT_EQ(decoded.frames.size(), 2u);
    ASSERT_TRUE(content->hasImage());
    const QImage image = qvariant_cast<QImage>(content->imageData());
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(At(image, 1, 0), QColor(255, 0, 0));
    EXPECT_EQ(At(image, 2, 1), QColor(0, 0, 255));
    EXPECT_TRUE(clipboard.HasFormat(gif::GifClipboardFormat()));
    EXPECT_TRUE(clipboard.HasFormat(platform::CF_BITMAP));

    // An empty picture puts nothing there.
    QGuiApplication::clipboard()->clear();
    gif::TGifPicture empty;
    platform::CopyToClipboard(empty);
    EXPECT_FALSE(clipboard.HasFormat(gif::GifClipboardFormat()));
}

// What other programs put there: an image becomes the one frame; a GIF file is read whole.
TEST_F(ClipboardTest, AGifPictureTakesAnImageOrAGifFileFromTheClipboard)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    image.setPixelColor(1, 0, QColor(255, 0, 0));
    QGuiApplication::clipboard()->setImage(image);
    gif::TGifPicture picture;
    picture.LoadFromClipboardFormat(platform::CF_BITMAP, nullptr);
    ASSERT_EQ(picture.Frames().ItemCount(), 1);
    platform::TBitmap shown;
    picture.AssignTo(shown);
    EXPECT_EQ(shown.GetPixel(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(shown.GetPixel(0, 1), RGB(0, 0, 255));

    gif::TGifPicture animation;
    platform::TBitmap a = Pixels(), b(3, 2);
    animation.AppendFrame(a);
    animation.AppendFrame(b);
    animation.AppendFrame(a);
    const giftest::Bytes file = giftest::Save(animation);
    auto* data = new QMimeData;
    data->setData("image/gif", QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    picture.LoadFromClipboardFormat(gif::GifClipboardFormat(), nullptr);
    EXPECT_EQ(picture.Frames().ItemCount(), 3);

    // Data handed over directly, without the clipboard; a format it does not read is refused.
    gif::TGifPicture direct;
    direct.LoadFromClipboardFormat(gif::GifClipboardFormat(), &file);
    EXPECT_EQ(direct.Frames().ItemCount(), 3);
    try {
        direct.LoadFromClipboardFormat(platform::RegisterClipboardFormat("Rich Text Format"), &file);
        ADD_FAILURE() << "read an unknown format";
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Unsupported clipboard format");
    }
    // Broken data is refused by the reader, not taken.
    const giftest::Bytes broken(file.begin(), file.begin() + 20);
    EXPECT_THROW(direct.LoadFromClipboardFormat(gif::GifClipboardFormat(), &broken), std::exception);
}

TEST_F(ClipboardTest, AClipboardThatRefusesTheGifFailsTheCopy)
{
    struct Refusing : platform::TMemoryClipboard {
        bool SetData(uint16_t format, std::vector<uint8_t> data) override
        {
            return format != gif::GifClipboardFormat() && TMemoryClipboard::SetData(format, std::move(data));
        }
    } refusing;
    platform::SetClipboard(&refusing);
    gif::TGifPicture picture;
    platform::TBitmap pixels = Pixels();
    picture.AppendFrame(pixels);
    try {
        platform::CopyToClipboard(picture);
        ADD_FAILURE() << "the copy succeeded";
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Failed to store GIF on clipboard");
    }
}

// A PNG picture goes over as an image of what it shows (see-through parts over white) and
// comes back from an image as an opaque picture.
TEST_F(ClipboardTest, APngPictureGoesOverAsAnImageAndComesBackFromOne)
{
    png::TPngPicture picture;
    picture.Assign(Pixels());
    picture.SetTransparentKey(RGB(255, 0, 0));
    platform::CopyToClipboard(picture);
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(content && content->hasImage());
    const QImage image = qvariant_cast<QImage>(content->imageData());
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(At(image, 0, 0), QColor(0, 0, 255));
    EXPECT_EQ(At(image, 1, 0), QColor(255, 255, 255)) << "the key colour shows the white beneath";

    QImage other(2, 2, QImage::Format_ARGB32);
    other.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(other);
    png::TPngPicture pasted;
    pasted.LoadFromClipboardFormat(platform::CF_BITMAP, nullptr);
    EXPECT_EQ(pasted.Width(), 2);
    EXPECT_EQ(pasted.TransparencyKind(), 0);
    EXPECT_EQ(pasted.PixelColor(1, 1), RGB(10, 200, 30));
    EXPECT_THROW(pasted.LoadFromClipboardFormat(gif::GifClipboardFormat(), nullptr), platform::EInvalidGraphic);
}
