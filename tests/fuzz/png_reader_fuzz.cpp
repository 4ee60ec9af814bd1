// Reads any bytes as a PNG file under small limits, then uses whatever the read left in
// the picture (a whole image or the chunks before the failure): draws it three ways,
// reads and sets pixels, copies it into a bitmap and saves it again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    png::TPngPicture picture;
    png::TPngReadLimits limits;
    limits.MaxPixelBytes = 1 << 20;
    limits.MaxTextBytes = 1 << 16;
    picture.DeflateLevel = 1;
    platform::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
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
    return 0;
}
