// PNG frame files through the PNG encoder's picture class.
#include "imaging/frame_savers.h"
#include "png/png_picture.h"
#include "platform/streams.h"

namespace imaging {

void SaveBitmapAsPng(const platform::TBitmap& bitmap, const std::string& path, bool transparent,
                     platform::TColor transparentColor)
{
    platform::TBitmap frame = bitmap;
    frame.SetPixelFormat(platform::TPixelFormat::pf24bit);
    png::TPngPicture picture;
    picture.Assign(frame);
    if (transparent)
        picture.SetTransparentKey(transparentColor);
    picture.SaveToFile(path);
}

std::vector<uint8_t> EncodePng(const platform::TBitmap& bitmap)
{
    platform::TBitmap frame = bitmap;
    frame.SetPixelFormat(platform::TPixelFormat::pf24bit);
    png::TPngPicture picture;
    picture.Assign(frame);
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    return stream.Data();
}

}  // namespace imaging
