#include "imaging/picture_decoder.h"

#include <cstring>
#include <string>

#include "platform/exceptions.h"
#include "platform/streams.h"

namespace imaging {

namespace internal {

void CheckPixelBudget(int64_t width, int64_t height, const TPictureLimits& limits)
{
    if (width <= 0 || height <= 0)
        throw platform::EInvalidGraphic("Picture has no pixels");
    if (width > platform::TBitmap::kMaxSide || height > platform::TBitmap::kMaxSide ||
        width * height > limits.MaxPixels)
        throw platform::EInvalidGraphic("Picture too large: " + std::to_string(width) + "x" + std::to_string(height));
}

TDecodedPicture DecodeBmp(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    // The BMP reader checks sizes against the stream; the budget is checked on the header first.
    if (data.size() >= 26) {
        auto le32 = [&](size_t at) {
            return int32_t(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                           uint32_t(data[at + 3]) << 24);
        };
        const int64_t h = le32(22);
        CheckPixelBudget(le32(18), h < 0 ? -h : h, limits);
    }
    platform::TMemoryStream stream(data);
    TDecodedPicture result;
    result.Bitmap.LoadFromStream(stream);
    result.Bitmap.SetPixelFormat(platform::TPixelFormat::pf24bit);
    result.HorzDpi = result.Bitmap.HorzResolution;
    result.VertDpi = result.Bitmap.VertResolution;
    return result;
}

}  // namespace internal

TPictureKind SniffPicture(const std::vector<uint8_t>& data)
{
    auto starts = [&](const char* sig, size_t n) { return data.size() >= n && std::memcmp(data.data(), sig, n) == 0; };
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return TPictureKind::Png;
    if (starts("\xFF\xD8\xFF", 3))
        return TPictureKind::Jpeg;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return TPictureKind::Gif;
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return TPictureKind::Tiff;
    if (starts("BM", 2))
        return TPictureKind::Bmp;
    return TPictureKind::Unknown;
}

int CountPictureImages(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    if (data.size() > limits.MaxFileBytes)
        throw platform::EInvalidGraphic("Picture file too large");
    switch (SniffPicture(data)) {
    case TPictureKind::Gif:
        return internal::CountGifImages(data, limits);
    case TPictureKind::Tiff:
        return internal::CountTiffImages(data, limits);
    case TPictureKind::Png:
    case TPictureKind::Jpeg:
    case TPictureKind::Bmp:
        return 1;
    case TPictureKind::Unknown:
        break;
    }
    throw platform::EInvalidGraphic("Unknown picture format");
}

TDecodedPicture DecodePictureImage(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits)
{
    if (data.size() > limits.MaxFileBytes)
        throw platform::EInvalidGraphic("Picture file too large");
    const TPictureKind kind = SniffPicture(data);
    if (index < 0 || (index > 0 && kind != TPictureKind::Gif && kind != TPictureKind::Tiff))
        throw platform::EInvalidGraphic("Picture index out of range");
    switch (kind) {
    case TPictureKind::Gif:
        return internal::DecodeGif(data, index, limits);
    case TPictureKind::Tiff:
        return internal::DecodeTiff(data, index, limits);
    case TPictureKind::Png:
        return internal::DecodePng(data, limits);
    case TPictureKind::Jpeg:
        return internal::DecodeJpeg(data, limits);
    case TPictureKind::Bmp:
        return internal::DecodeBmp(data, limits);
    case TPictureKind::Unknown:
        break;
    }
    throw platform::EInvalidGraphic("Unknown picture format");
}

}  // namespace imaging
