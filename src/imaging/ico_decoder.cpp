// Icon files (.ico): a directory of images, each a PNG file or a device-independent bitmap
// without its file header whose height counts two stacked bitmaps, the colour image and
// below it the 1-bit mask of see-through pixels. Every size and offset is checked against
// the file before anything is read or allocated.
#include <cstring>
#include <string>

#include "imaging/picture_decoder.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace imaging::internal {

namespace {

using platform::TBitmap;
using platform::TPixelFormat;

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void Bad(const std::string& why) { throw platform::EInvalidGraphic("ICO error: " + why); }

struct IconEntry {
    size_t Offset = 0;
    size_t Size = 0;
};

// The directory: reserved 0, type 1 (icons), then the entries, each image inside the file.
std::vector<IconEntry> ReadDirectory(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    if (data.size() < kDirectorySize || Le16(&data[0]) != 0 || Le16(&data[2]) != 1)
        Bad("not an icon file");
    const size_t count = Le16(&data[4]);
    if (count == 0)
        Bad("no images");
    if (count > static_cast<size_t>(limits.MaxImages))
        Bad("too many images");
    if (data.size() - kDirectorySize < count * kEntrySize)
        Bad("directory truncated");
    std::vector<IconEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = &data[kDirectorySize + i * kEntrySize];
        const size_t size = Le32(e + 8), offset = Le32(e + 12);
        if (offset > data.size() || size > data.size() - offset || size == 0)
            Bad("image " + std::to_string(i) + " lies outside the file");
        entries.push_back({offset, size});
    }
    return entries;
}

// A bitmap image: the colour part goes through the BMP reader behind a file header made
// for it, the mask is read here.
TBitmap DecodeIconBitmap(const uint8_t* image, size_t size, const TPictureLimits& limits)
{
    if (size < 40)
        Bad("bitmap header truncated");
    const uint32_t headerSize = Le32(image);
    if (headerSize < 40 || headerSize > size)
        Bad("bitmap header truncated");
    const int32_t width = static_cast<int32_t>(Le32(image + 4));
    const int32_t doubleHeight = static_cast<int32_t>(Le32(image + 8));
    const uint16_t bits = Le16(image + 14);
    const uint32_t compression = Le32(image + 16);
    uint32_t colours = Le32(image + 32);
    if (doubleHeight <= 0 || doubleHeight % 2 != 0)
        Bad("bitmap height is not that of an image and its mask");
    const int64_t height = doubleHeight / 2;
    CheckPixelBudget(width, height, limits);
    if (bits > 8)
        colours = 0;
    else if (colours == 0 || colours > (1u << bits))
        colours = 1u << bits;
    const size_t tableBytes = size_t(colours) * 4 + (compression == 3 && headerSize == 40 ? 12 : 0);
    const int64_t colourRow = platform::DibRowBytes(width, bits);
    const int64_t maskRow = platform::DibRowBytes(width, 1);
    const int64_t colourStart = int64_t(headerSize) + int64_t(tableBytes);
    if (colourStart + colourRow * height > int64_t(size))
        Bad("bitmap truncated");

    // File header, then the header with the colour image's own height.
    std::vector<uint8_t> file(14 + size_t(colourStart + colourRow * height));
    file[0] = 'B';
    file[1] = 'M';
    Put32(&file[2], static_cast<uint32_t>(file.size()));
    Put32(&file[10], static_cast<uint32_t>(14 + colourStart));
    std::memcpy(&file[14], image, file.size() - 14);
    Put32(&file[14 + 8], static_cast<uint32_t>(height));
    platform::TMemoryStream stream(file);
    TBitmap colour;
    colour.LoadFromStream(stream);
    const bool ownAlpha = colour.AlphaInUse();
    colour.SetPixelFormat(TPixelFormat::pf32bit);
    if (ownAlpha)
        return colour;
    // Opaque unless the mask marks the pixel; a mask cut short leaves the rest opaque.
    for (int y = 0; y < colour.Height(); ++y) {
        uint8_t* row = colour.ScanLine(y);
        for (int x = 0; x < colour.Width(); ++x)
            row[4 * x + 3] = 255;
    }
    const int64_t maskStart = colourStart + colourRow * height;
    if (maskStart + maskRow * height > int64_t(size))
        return colour;
    for (int64_t i = 0; i < height; ++i) {
        const uint8_t* mask = image + maskStart + maskRow * i;
        uint8_t* row = colour.ScanLine(static_cast<int>(height - 1 - i));  // bottom-up like the image
        for (int x = 0; x < width; ++x)
            if (mask[x >> 3] & (0x80 >> (x & 7)))
                row[4 * x + 3] = 0;
    }
    return colour;
}

}  // namespace

int CountIcoImages(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    return static_cast<int>(ReadDirectory(data, limits).size());
}

TDecodedImage DecodeIco(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits)
{
    const std::vector<IconEntry> entries = ReadDirectory(data, limits);
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        Bad("no image " + std::to_string(index));
    const IconEntry& entry = entries[static_cast<size_t>(index)];
    const uint8_t* image = data.data() + entry.Offset;
    TDecodedImage result;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (entry.Size >= 8 && std::memcmp(image, kPng, 8) == 0) {
        result = DecodePng(std::vector<uint8_t>(image, image + entry.Size), limits);
        result.Pixels.SetPixelFormat(TPixelFormat::pf32bit);
    } else {
        result.Pixels = DecodeIconBitmap(image, entry.Size, limits);
    }
    // Icons are kept with their see-through pixels, whatever their colour depth.
    result.FileFormat = TPixelFormat::pf32bit;
    result.ColorTable.clear();
    return result;
}

}  // namespace imaging::internal
