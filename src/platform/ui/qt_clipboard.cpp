/*
 * Connects the program's numbered clipboard formats to the desktop clipboard through Qt's mime
 * data. Bitmaps travel as Qt images and are turned into saved bitmap bytes on reading and back
 * into images on writing. Every other format goes as raw bytes under a mime type made from the
 * format's name. Writing is a transaction: Open starts an empty set of data, SetData adds formats
 * to it, and Close hands the whole set to the clipboard at once.
 */
#include "platform/ui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/streams.h"

namespace ui {

namespace {

// A picture larger than a bitmap may be is not taken from the clipboard.
bool FitsABitmap(const QImage& image)
{
    // The sides are widened to 64 bits so the product with 4 bytes per pixel cannot overflow.
    const int64_t w = image.width(), h = image.height();
    return w > 0 && h > 0 && w <= platform::TBitmap::kMaxSide && h <= platform::TBitmap::kMaxSide &&
           w * h * 4 <= platform::TBitmap::kMaxBytes;
}

// Our bitmaps keep blue, green, red (and straight alpha) per pixel, as these Qt formats do.
QImage ImageOf(const platform::TBitmap& source)
{
    // Working on a copy lets the pixel format change without touching the caller's bitmap.
    platform::TBitmap bitmap = source;
    const bool alpha = bitmap.AlphaInUse();
    bitmap.SetPixelFormat(alpha ? platform::TPixelFormat::pf32bit : platform::TPixelFormat::pf24bit);
    QImage image(bitmap.Width(), bitmap.Height(), alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    // Only the pixel bytes of each row are copied, because QImage pads its rows to 4 bytes: a
    // 5-pixel 24-bit row is 15 bytes of a 16-byte line.
    const size_t rowBytes = size_t(bitmap.Width()) * (alpha ? 4 : 3);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(image.scanLine(y), bitmap.ScanLine(y), rowBytes);
    return image;
}

platform::TBitmap BitmapOf(const QImage& clipboardImage)
{
    const bool alpha = clipboardImage.hasAlphaChannel();
    // Pictures with alpha become 32-bit and the rest 24-bit, so each row's bytes match the
    // bitmap's own layout.
    const QImage image = clipboardImage.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    platform::TBitmap bitmap(image.width(), image.height(),
                             alpha ? platform::TPixelFormat::pf32bit : platform::TPixelFormat::pf24bit);
    const size_t rowBytes = size_t(image.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), image.constScanLine(y), rowBytes);
    return bitmap;
}

QClipboard* DesktopClipboard() { return QGuiApplication::clipboard(); }

}  // namespace

TQtClipboard::TQtClipboard() = default;
TQtClipboard::~TQtClipboard() = default;

QString TQtClipboard::MimeTypeOf(uint16_t format)
{
    const std::string name = platform::ClipboardFormatName(format);
    if (name.empty())
        return {};
    // GIF has a standard mime type; other named formats use Qt's naming of Windows clipboard
    // formats.
    if (name == "GIF Image")
        return "image/gif";
    return "application/x-qt-windows-mime;value=\"" + QString::fromStdString(name) + "\"";
}

bool TQtClipboard::HasFormat(uint16_t format)
{
    const QMimeData* content = DesktopClipboard()->mimeData();
    if (!content)
        return false;
    // The bitmap format stands for any image on the clipboard, whatever its mime type.
    if (format == platform::CF_BITMAP)
        return content->hasImage();
    const QString mime = MimeTypeOf(format);
    return !mime.isEmpty() && content->hasFormat(mime);
}

std::optional<std::vector<uint8_t>> TQtClipboard::GetData(uint16_t format)
{
    const QMimeData* content = DesktopClipboard()->mimeData();
    if (!content)
        return std::nullopt;
    if (format == platform::CF_BITMAP) {
        if (!content->hasImage())
            return std::nullopt;
        const QImage image = qvariant_cast<QImage>(content->imageData());
        if (image.isNull() || !FitsABitmap(image))
            return std::nullopt;
        // The returned bytes are what TBitmap's SaveToStream writes for the converted picture.
        platform::TMemoryStream stream;
        BitmapOf(image).SaveToStream(stream);
        return stream.Data();
    }
    const QString mime = MimeTypeOf(format);
    if (mime.isEmpty() || !content->hasFormat(mime))
        return std::nullopt;
    const QByteArray bytes = content->data(mime);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A second Open drops whatever an earlier one gathered.
void TQtClipboard::Open() { pending_ = std::make_unique<QMimeData>(); }

bool TQtClipboard::SetData(uint16_t format, std::vector<uint8_t> data)
{
    // SetData before Open, or after Close, adds nothing.
    if (!pending_)
        return false;
    if (format == platform::CF_BITMAP) {
        platform::TMemoryStream stream(data);
        platform::TBitmap bitmap;
        try {
            bitmap.LoadFromStream(stream);
        } catch (const std::exception&) {
            return false;
        }
        pending_->setImageData(ImageOf(bitmap));
        return true;
    }
    const QString mime = MimeTypeOf(format);
    if (mime.isEmpty())
        return false;
    pending_->setData(mime, QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
    return true;
}

void TQtClipboard::Close()
{
    // setMimeData takes ownership of the data, so pending_ releases it; after that, SetData fails
    // until Open is called again.
    if (pending_)
        DesktopClipboard()->setMimeData(pending_.release());
}

}  // namespace ui
