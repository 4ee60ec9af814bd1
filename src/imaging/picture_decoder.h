#pragma once
// One decoder for every picture format the program reads (BMP, PNG, JPEG, GIF, TIFF, ICO): how
// many images a file holds, and image N either as a 24-bit bitmap with transparent areas
// composited over white or in the pixel format the file keeps it in, together with the
// resolution the file states. Every limit is the caller's.
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace imaging {

struct TPictureLimits {
    uint64_t MaxFileBytes = uint64_t(256) << 20;
    int64_t MaxPixels = int64_t(64) << 20;  // per image and for a GIF's canvas
    int MaxImages = 10000;
};

enum class TPictureKind { Unknown, Bmp, Png, Jpeg, Gif, Tiff, Ico };

// The format named by the first bytes of the data.
TPictureKind SniffPicture(const std::vector<uint8_t>& data);

struct TDecodedPicture {
    platform::TBitmap Bitmap;
    double HorzDpi = 0;  // 0 when the file states none
    double VertDpi = 0;
};

// All raise EInvalidGraphic with the reason for anything unreadable or beyond the limits.
int CountPictureImages(const std::vector<uint8_t>& data, const TPictureLimits& limits);
// Image index as 24 bits per pixel, see-through parts white.
TDecodedPicture DecodePictureImage(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits);
// Image index in the pixel format the file keeps it in: 1, 4 or 8 bits with the file's colour
// table, 16 (BMP), 24, or 32 bits with straight alpha when anything is see-through. Formats
// the bitmap has no room for come as the next one up: 2-bit images as 4-bit, 16-bit samples
// as 24 or 32 bits. An image whose colours do not all lie in its table (a GIF frame over
// earlier ones) comes as 24 bits.
TDecodedPicture DecodePictureInFileFormat(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits);

namespace internal {

// What a format's decoder reads: the image (24-bit, or 32-bit with straight alpha; for BMP
// files the file's own bitmap), the pixel format the file keeps it in with its colour table
// for indexed formats, and the resolution.
struct TDecodedImage {
    platform::TBitmap Pixels;
    bool FileBitmap = false;  // Pixels is the file's own bitmap (BMP), alpha not meant as such
    platform::TPixelFormat FileFormat = platform::TPixelFormat::pf24bit;
    std::vector<platform::TRGBQuad> ColorTable;
    double HorzDpi = 0;
    double VertDpi = 0;
};

// Per format; index is already checked against the count where the format needs it.
int CountGifImages(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedImage DecodeGif(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits);
int CountTiffImages(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedImage DecodeTiff(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits);
TDecodedImage DecodePng(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedImage DecodeJpeg(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedImage DecodeBmp(const std::vector<uint8_t>& data, const TPictureLimits& limits);
int CountIcoImages(const std::vector<uint8_t>& data, const TPictureLimits& limits);
TDecodedImage DecodeIco(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits);

// A grey ramp of levels entries, 0 to 255 evenly.
std::vector<platform::TRGBQuad> GreyTable(int levels);

// Straight (not premultiplied) colour c with alpha a over white.
inline uint8_t OverWhite(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }
// Checks a size against the pixel budget before anything is allocated.
void CheckPixelBudget(int64_t width, int64_t height, const TPictureLimits& limits);
}  // namespace internal

}  // namespace imaging
