/*
 * Turns picture file bytes into bitmaps. SniffPicture picks the format from the leading bytes, and
 * DecodeAny checks file size and index before handing the data to that format's decoder. The two
 * public entry points then shape the resulting TDecodedImage, either into 24 bits over white or
 * back into the file's own pixel format. BMP results are marked FileBitmap so their fourth byte is
 * never read as transparency.
 */
#include "imaging/picture_decoder.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/exceptions.h"
#include "platform/streams.h"

namespace imaging {

namespace internal {

// Sides are tested against kMaxSide before the product is taken, so the multiplication only sees
// bounded values. With the default budget of 64 << 20 pixels, a 10000 x 10000 picture (100,000,000
// pixels) is rejected.
void CheckPixelBudget(int64_t width, int64_t height, const TPictureLimits& limits)
{
    if (width <= 0 || height <= 0)
        throw platform::EInvalidGraphic("Picture has no pixels");
    if (width > platform::TBitmap::kMaxSide || height > platform::TBitmap::kMaxSide ||
        width * height > limits.MaxPixels)
        throw platform::EInvalidGraphic("Picture too large: " + std::to_string(width) + "x" + std::to_string(height));
}

// Entry i is i * 255 / (levels - 1) in all three channels, with reserved byte 0; for levels 4 that
// gives 0, 85, 170, 255.
std::vector<platform::TRGBQuad> GreyTable(int levels)
{
    std::vector<platform::TRGBQuad> table;
    for (int i = 0; i < levels; ++i) {
        const auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
        table.push_back({v, v, v, 0});
    }
    return table;
}

TDecodedImage DecodeBmp(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    // The BMP reader checks sizes against the stream; the budget is checked on the header first.
    if (data.size() >= 26) {
        // Reads little-endian 32-bit values. Offsets 18 and 22 are the width and height in the BMP
        // info header, and a negative height marks top-down rows, hence the absolute value. Data
        // shorter than 26 bytes skips this check and is left to the reader.
        auto le32 = [&](size_t at) {
            return int32_t(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                           uint32_t(data[at + 3]) << 24);
        };
        const int64_t h = le32(22);
        CheckPixelBudget(le32(18), h < 0 ? -h : h, limits);
    }
    platform::TMemoryStream stream(data);
    TDecodedImage result;
    result.Pixels.LoadFromStream(stream);
    // With FileBitmap set, OverWhite24 and InFileFormat hand the bitmap on without compositing or
    // re-indexing it.
    result.FileBitmap = true;
    result.FileFormat = result.Pixels.PixelFormat();
    result.HorzDpi = result.Pixels.HorzResolution;
    result.VertDpi = result.Pixels.VertResolution;
    return result;
}

}  // namespace internal

namespace {

using internal::TDecodedImage;
using platform::TBitmap;
using platform::TPixelFormat;

TDecodedImage DecodeAny(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits)
{
    if (data.size() > limits.MaxFileBytes)
        throw platform::EInvalidGraphic("Picture file too large");
    const TPictureKind kind = SniffPicture(data);
    // Only GIF, TIFF and ICO may hold more than one image, so every other format accepts index 0
    // alone; the upper bound is not tested here.
    if (index < 0 ||
        (index > 0 && kind != TPictureKind::Gif && kind != TPictureKind::Tiff && kind != TPictureKind::Ico))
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
    case TPictureKind::Ico:
        return internal::DecodeIco(data, index, limits);
    case TPictureKind::Unknown:
        break;
    }
    throw platform::EInvalidGraphic("Unknown picture format");
}

// Only a 32-bit bitmap can be see-through, and one pixel with alpha below 255 is enough.
bool AnySeeThrough(const TBitmap& image)
{
    if (image.PixelFormat() != TPixelFormat::pf32bit)
        return false;
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x)
            if (p[4 * x + 3] != 255)
                return true;
    }
    return false;
}

// The opaque image as indices into table; false when a colour is not in it.
bool ToIndexed(const TBitmap& image, TPixelFormat format, const std::vector<platform::TRGBQuad>& table, TBitmap& out)
{
    if (table.empty() || table.size() > (size_t(1) << platform::BitsOf(format)))
        return false;
    std::unordered_map<uint32_t, int> index;
    // Filling the map from the last entry down lets lower indices overwrite higher ones, so a
    // colour listed twice maps to its first index. The key packs blue, green, red in the byte
    // order pixels are stored.
    for (size_t i = table.size(); i-- > 0;)
        index[uint32_t(table[i].rgbBlue) | uint32_t(table[i].rgbGreen) << 8 | uint32_t(table[i].rgbRed) << 16] =
            static_cast<int>(i);
    TBitmap result(image.Width(), image.Height(), format);
    result.SetColorTable(table);
    // Source pixels are 3 or 4 bytes apart, and only the first three are looked up. out stays
    // untouched when any pixel misses the table.
    const int step = image.BitCount() / 8;
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x, p += step) {
            const auto found = index.find(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            if (found == index.end())
                return false;
            result.SetPixelIndex(x, y, found->second);
        }
    }
    result.HorzResolution = image.HorzResolution;
    result.VertResolution = image.VertResolution;
    out = std::move(result);
    return true;
}

TBitmap InFileFormat(TDecodedImage& image)
{
    TBitmap& pixels = image.Pixels;
    if (image.FileBitmap)
        return std::move(pixels);
    // An opaque image from a 1-, 4- or 8-bit file is re-indexed with the file's table. When that
    // fails, or the image has transparency, it becomes 32 bits if see-through or 32-bit in the
    // file, and 24 bits otherwise.
    const bool seeThrough = AnySeeThrough(pixels);
    const TPixelFormat f = image.FileFormat;
    if (!seeThrough && (f == TPixelFormat::pf1bit || f == TPixelFormat::pf4bit || f == TPixelFormat::pf8bit)) {
        TBitmap indexed;
        if (ToIndexed(pixels, f, image.ColorTable, indexed))
            return indexed;
    }
    pixels.SetPixelFormat(seeThrough || f == TPixelFormat::pf32bit ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    return std::move(pixels);
}

TBitmap OverWhite24(TDecodedImage& image)
{
    TBitmap& pixels = image.Pixels;
    // BMP bitmaps and images without alpha are only converted to 24 bits, so a BMP's fourth byte
    // is dropped rather than composited.
    if (image.FileBitmap || pixels.PixelFormat() != TPixelFormat::pf32bit) {
        pixels.SetPixelFormat(TPixelFormat::pf24bit);
        return std::move(pixels);
    }
    TBitmap result(pixels.Width(), pixels.Height());
    for (int y = 0; y < pixels.Height(); ++y) {
        const uint8_t* s = pixels.ScanLine(y);
        uint8_t* d = result.ScanLine(y);
        // Each colour channel is blended over white. For example, colour 0 at alpha 128 gives (0 +
        // 255 * 127 + 127) / 255 = 127.
        for (int x = 0; x < pixels.Width(); ++x, s += 4, d += 3)
            for (int k = 0; k < 3; ++k)
                d[k] = internal::OverWhite(s[k], s[3]);
    }
    return result;
}

}  // namespace

TPictureKind SniffPicture(const std::vector<uint8_t>& data)
{
    // A signature matches only when the data is at least as long, so short input falls to Unknown;
    // the first matching test wins.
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
    // An icon directory: reserved 0, type 1, and at least one entry.
    if (starts("\0\0\1\0", 4) && data.size() >= 6 && (data[4] | data[5]) != 0)
        return TPictureKind::Ico;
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
    case TPictureKind::Ico:
        return internal::CountIcoImages(data, limits);
    case TPictureKind::Png:
    case TPictureKind::Jpeg:
    case TPictureKind::Bmp:
        // Single-image formats report 1 without parsing, so a damaged PNG, JPEG or BMP only fails
        // when it is decoded.
        return 1;
    case TPictureKind::Unknown:
        break;
    }
    throw platform::EInvalidGraphic("Unknown picture format");
}

TDecodedPicture DecodePictureImage(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits)
{
    TDecodedImage image = DecodeAny(data, index, limits);
    return {OverWhite24(image), image.HorzDpi, image.VertDpi};
}

TDecodedPicture DecodePictureInFileFormat(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits)
{
    TDecodedImage image = DecodeAny(data, index, limits);
    return {InFileFormat(image), image.HorzDpi, image.VertDpi};
}

}  // namespace imaging
