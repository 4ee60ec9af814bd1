/*
 * Wraps the decoder for file paths. Each function checks the file exists, reads it whole within
 * PictureLimits, and checks the index against the image count before decoding. Failures are
 * reported as the program's messages, and 96 dpi is used when the file states no resolution.
 */
#include "imaging/picture_loading.h"

#include "imaging/gdiplus_exception.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "utility/folder_helpers.h"

namespace imaging {

namespace {

const char* const kCrLf = "\r\n";

bool Exists(const std::string& path) { return utility::FindFileExists(path); }

// Horizontal resolution wins; vertical is used only when horizontal is not positive.
double ResolutionOf(const TDecodedPicture& picture)
{
    if (picture.HorzDpi > 0)
        return picture.HorzDpi;
    if (picture.VertDpi > 0)
        return picture.VertDpi;
    return 96.0;  // what the platform reports for pictures that state none
}

}  // namespace

const TPictureLimits& PictureLimits()
{
    // Default-constructed, so reads are capped at 256 MiB, 64 << 20 pixels and 10000 images.
    static const TPictureLimits limits;
    return limits;
}

int ImageCount(const std::string& path)
{
    if (!Exists(path))
        throw platform::Exception("文件不存在!" + path);
    int count = 0;
    std::string reason;
    try {
        // The inner handler replaces any read or count failure with a generic message, which the
        // outer handler keeps as reason. The final error therefore carries that generic text, not
        // the decoder's. A count of 0 with no exception leaves reason empty.
        try {
            const std::vector<uint8_t> data = platform::ReadWholeFile(path, PictureLimits().MaxFileBytes);
            count = CountPictureImages(data, PictureLimits());
        } catch (const std::exception&) {
            throw platform::Exception("图像信息获取失败!" + path);
        }
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (count <= 0)
        throw platform::Exception("文件不是合法的图像文件!" + reason + kCrLf + path);
    return count;
}

double LoadImageFramePack(const std::string& path, platform::TBitmap& bitmap, int index)
{
    // The file is counted here and then read a second time for decoding. ImageCount's existence
    // and validity errors come before the index checks.
    const int count = ImageCount(path);
    if (index < 0)
        throw platform::Exception(std::string("图片序号不能小于0") + kCrLf + path);
    if (index >= count)
        throw platform::Exception("图片序号不能大于或等于" + platform::IntToStr(count) + kCrLf + path);
    TDecodedPicture picture;
    try {
        const std::vector<uint8_t> data = platform::ReadWholeFile(path, PictureLimits().MaxFileBytes);
        picture = DecodePictureImage(data, index, PictureLimits());
    } catch (const std::exception&) {
        throw platform::Exception("图像加载失败!" + path);
    }
    const double resolution = ResolutionOf(picture);
    // bitmap is assigned only after a successful decode, so it is unchanged on any failure.
    bitmap = std::move(picture.Bitmap);
    return resolution;
}

void LoadImageFrame(const std::string& path, platform::TBitmap& bitmap, float& resolution, int index)
{
    if (!Exists(path))
        throw EGdiplusException(FileNotFound);
    std::vector<uint8_t> data;
    int count = 0;
    try {
        // The data is read once and reused for the decode. An open failure maps to FileNotFound
        // and any other read or count failure to UnknownImageFormat. A decode failure of any kind
        // maps to OutOfMemory.
        data = platform::ReadWholeFile(path, PictureLimits().MaxFileBytes);
        count = CountPictureImages(data, PictureLimits());
    } catch (const platform::EFOpenError&) {
        throw EGdiplusException(FileNotFound);
    } catch (const std::exception&) {
        throw EGdiplusException(UnknownImageFormat);
    }
    if (index < 0)
        throw platform::Exception(std::string("文件中图片序号不能小于0") + kCrLf + path);
    if (index >= count)
        throw platform::Exception("文件中图片序号不能大于或等于" + platform::IntToStr(count) + kCrLf + path);
    TDecodedPicture picture;
    try {
        picture = DecodePictureImage(data, index, PictureLimits());
    } catch (const std::exception&) {
        throw EGdiplusException(OutOfMemory);
    }
    resolution = static_cast<float>(ResolutionOf(picture));
    bitmap = std::move(picture.Bitmap);
}

void LoadPictureBitmap(const std::string& path, platform::TBitmap& bitmap, platform::TPixelFormat pixelFormat,
                       bool withResolution)
{
    // One decoder reads every format, so there is one route and its messages are reported.
    platform::TBitmap loaded;
    // Resolution is stored before the pixel-format conversion, and bitmap is replaced only at the
    // end.
    const double resolution = LoadImageFramePack(path, loaded, 0);
    if (withResolution)
        SetBitmapDpi(loaded, resolution);
    loaded.SetPixelFormat(pixelFormat);
    bitmap = std::move(loaded);
}

void SetBitmapDpi(platform::TBitmap& bitmap, double dpi)
{
    // A BMP file keeps whole pixels per metre; reading it back gives whole pixels per inch.
    const int64_t perMetre = platform::Round(dpi * 39.370079);
    const int value = perMetre > 0 ? static_cast<int>(platform::Round(double(perMetre) / 39.3700787)) : 96;
    bitmap.HorzResolution = value > 0 ? value : 96;
    bitmap.VertResolution = bitmap.HorzResolution;
}

}  // namespace imaging
