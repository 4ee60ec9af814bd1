#pragma once
// The picture class behind the picture dialog: reads every format the decoder knows and
// writes through the encoder that the target file's extension names, or as a BMP file.
#include <string>

#include "platform/bitmap.h"
#include "platform/graphic.h"

namespace imaging {

class TGdipBitmap : public platform::TGraphic {
public:
    int Width() const override { return bitmap_.Width(); }
    int Height() const override { return bitmap_.Height(); }

    // Replaces the picture with image 0 of the stream; on failure raises "Gdiplus Error!" and
    // keeps the previous picture.
    void LoadFromStream(platform::TStream& stream) override;
    // Always a plain BMP stream.
    void SaveToStream(platform::TStream& stream) override;
    // In the format the extension names when an encoder has that MIME type, else BMP.
    void SaveToFile(const std::string& path) override;

    // The bitmap read, as it is.
    void AssignTo(platform::TBitmap& dest) const override { dest = bitmap_; }
    // Stretched into rect.
    void Draw(platform::TBitmap& canvas, const platform::TRect& rect) override;

    platform::TBitmap& Bitmap() { return bitmap_; }
    const platform::TBitmap& Bitmap() const { return bitmap_; }

private:
    platform::TBitmap bitmap_;
};

// The extension of the file name without its dot ("" when there is none).
std::string ExtensionOf(const std::string& fileName);
// "image/" + the extension without its dot, "jpg" read as "jpeg" and "tif" as "tiff" in any
// letter case, "bmp" when there is none.
std::string MimeTypeOfFile(const std::string& fileName);
// Index of the encoder with that MIME type (letter case ignored), or -1.
int GetEncoderClsid(const std::string& mimeType);

}  // namespace imaging
