// PNG frame files through the PNG encoder's picture class.
#include "imaging/frame_savers.h"
#include "png/png_picture.h"
#include "platform/streams.h"

namespace imaging {

// Writes the frame at 24 bits into a file; with transparent set, transparentColor becomes the
// colour key of the picture.
void SaveBitmapAsPng(const platform::TBitmap& bitmap, const std::string& path, bool transparent,
                     platform::TColor transparentColor)
{
    platform::TBitmap frame = bitmap;
    // Converting the local frame leaves the caller's bitmap in its own format.
    frame.SetPixelFormat(platform::TPixelFormat::pf24bit);
    png::TPngPicture picture;
    picture.Assign(frame);
    if (transparent)
        picture.SetTransparentKey(transparentColor);
    picture.SaveToFile(path);
}

std::vector<uint8_t> EncodePng(const platform::TBitmap& bitmap) { return EncodePng(bitmap, false, 0); }

// A bitmap already at 24 bits is assigned directly without the converted copy.
std::vector<uint8_t> EncodePng(const platform::TBitmap& bitmap, bool transparent, platform::TColor transparentColor)
{
    png::TPngPicture picture;
    if (bitmap.PixelFormat() == platform::TPixelFormat::pf24bit) {
        picture.Assign(bitmap);
    } else {
        platform::TBitmap frame = bitmap;
        frame.SetPixelFormat(platform::TPixelFormat::pf24bit);
        picture.Assign(frame);
    }
    if (transparent)
        picture.SetTransparentKey(transparentColor);
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    // The stream's buffer is moved out as the encoded PNG bytes.
    return std::move(stream.Data());
}

}  // namespace imaging
