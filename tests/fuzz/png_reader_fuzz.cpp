// Reads any bytes as a PNG file under small limits, then uses whatever the read left in
// the picture (a whole image or the chunks before the failure): draws it three ways,
// reads and sets pixels, copies it into a bitmap and saves it again. Each input is read
// as given and once more with every chunk's CRC made right, so mutations reach the
// chunk readers and the image decoder behind the CRC checks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "png/png_crc.h"
#include "png/png_picture.h"

namespace {

template <class F>
void Try(F action)
{
    try {
        action();
    } catch (const platform::Exception&) {
    }
}

// The bytes with the CRC of every chunk that fits in them recomputed.
std::vector<uint8_t> WithRightCrcs(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    size_t pos = 8;
    while (pos + 12 <= bytes.size()) {
        const uint64_t length = uint64_t(bytes[pos]) << 24 | uint64_t(bytes[pos + 1]) << 16 |
                                uint64_t(bytes[pos + 2]) << 8 | bytes[pos + 3];
        if (length > bytes.size() - pos - 12)
            break;
        const uint32_t crc = png::ChunkCrc(reinterpret_cast<const char*>(&bytes[pos + 4]), &bytes[pos + 8], length);
        for (int i = 0; i < 4; ++i)
            bytes[pos + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        pos += 12 + length;
    }
    return bytes;
}

void ReadAndUse(std::vector<uint8_t> bytes)
{
    png::TPngPicture picture;
    png::TPngReadLimits limits;
    limits.MaxPixelBytes = 1 << 20;
    limits.MaxTextBytes = 1 << 16;
    picture.DeflateLevel = 1;
    platform::TMemoryStream stream(std::move(bytes));
    Try([&] { picture.LoadFromStream(stream, limits); });

    platform::TBitmap canvas(24, 16, platform::TPixelFormat::pf24bit);
    platform::TBitmap indexed(9, 9, platform::TPixelFormat::pf8bit);
    Try([&] { picture.Draw(canvas, platform::Rect(-3, -2, 21, 30)); });
    Try([&] { picture.Draw(indexed, platform::Rect(2, 2, 7, 5)); });
    Try([&] { picture.DrawBlended(canvas, platform::Rect(5, 5, 6, 6)); });
    Try([&] {
        const int w = picture.Width(), h = picture.Height();
        for (int i = 0; i < 8; ++i) {
            const int x = (i * 7919) % (w + 2) - 1, y = (i * 104729) % (h + 2) - 1;
            picture.SetPixelColor(x, y, picture.PixelColor(y, x) ^ 0x00A5A5A5u);
        }
    });
    Try([&] { (void)picture.TransparencyKind(); });
    Try([&] { (void)picture.KeyColor(); });
    Try([&] { picture.SetPalette(picture.Palette()); });
    Try([&] {
        platform::TBitmap copy;
        picture.AssignTo(copy);
    });
    Try([&] {
        platform::TMemoryStream out;
        picture.SaveToStream(out);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAndUse(std::vector<uint8_t>(data, data + size));
    ReadAndUse(WithRightCrcs(data, size));
    return 0;
}
