/*
 * Writes pictures to files. A bitmap goes out as JPEG through EncodeJpeg and WriteWholeFile, and
 * ready-made bytes go through an atomic file stream that is committed after the write. It also
 * recolours the pixels of one colour in a bitmap to white.
 */
#include "imaging/frame_savers.h"

#include "imaging/jpeg_encoder.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace imaging {

void SaveBitmapAsJpeg(const platform::TBitmap& bitmap, const std::string& path, uint8_t quality)
{
    const std::vector<uint8_t> bytes = EncodeJpeg(bitmap, quality);
    platform::WriteWholeFile(path, bytes.data(), bytes.size());
}

void WritePictureFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    platform::TAtomicFileStream out(path);
    try {
        out.WriteBuffer(bytes.data(), bytes.size());
    } catch (const platform::EWriteError& e) {
        throw platform::EWriteError("Cannot write \"" + path + "\": " + e.Message());
    }
    out.Commit();
}

void ReplaceTransparentColor(platform::TBitmap& bitmap, platform::TColor colour)
{
    bitmap.SetPixelFormat(platform::TPixelFormat::pf24bit);
    const uint8_t b = platform::GetBValue(colour), g = platform::GetGValue(colour), r = platform::GetRValue(colour);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3)
            if (p[0] == b && p[1] == g && p[2] == r)
                p[0] = p[1] = p[2] = 255;
    }
}

}  // namespace imaging
