#pragma once
// One decoder for every picture format the program reads (BMP, PNG, JPEG, GIF, TIFF): how many
// images a file holds, and image N as a 24-bit bitmap with transparent areas composited over
// white, together with the resolution the file states. Every limit is the caller's.
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace imaging {

struct TPictureLimits {
    uint64_t MaxFileBytes = uint64_t(256) << 20;
    int64_t MaxPixels = int64_t(64) << 20;  // per image and for a GIF's canvas
    int MaxImages = 10000;
};

enum class TPictureKind { Unknown, Bmp, Png, Jpeg, Gif, Tiff };

// The format named by the first bytes of the data.
TPictureKind SniffPicture(const std::vector<uint8_t>& data);

struct TDecodedPicture {
    platform::TBitmap Bitmap;  // 24 bits per pixel
    double HorzDpi = 0;        // 0 when the file states none
    double VertDpi = 0;
};

// Both raise EInvalidGraphic with the reason for anything unreadable or beyond the limits.
int CountPictureImages(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedPicture DecodePictureImage(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits);

namespace internal {
// Per format; index is already checked against the count where the format needs it.
int CountGifImages(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedPicture DecodeGif(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits);
int CountTiffImages(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedPicture DecodeTiff(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits);
TDecodedPicture DecodePng(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedPicture DecodeJpeg(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedPicture DecodeBmp(const std::vector<uint8_t>& data, const TPictureLimits& limits);

// Straight (not premultiplied) colour c with alpha a over white.
inline uint8_t OverWhite(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }
// Checks a size against the pixel budget before anything is allocated.
void CheckPixelBudget(int64_t width, int64_t height, const TPictureLimits& limits);
}  // namespace internal

}  // namespace imaging
