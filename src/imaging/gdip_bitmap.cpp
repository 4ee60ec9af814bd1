#include "imaging/gdip_bitmap.h"

#include <functional>
#include <vector>

#include "gif/gif_picture.h"
#include "imaging/frame_savers.h"
#include "imaging/jpeg_encoder.h"
#include "imaging/picture_decoder.h"
#include "imaging/picture_loading.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "platform/streams.h"

namespace imaging {

namespace {

using Encoder = std::function<std::vector<uint8_t>(const platform::TBitmap&)>;

struct EncoderEntry {
    const char* mimeType;
    Encoder encode;
};

std::vector<uint8_t> EncodeGif(const platform::TBitmap& bitmap)
{
    // One frame, reduced to 256 colours as the GIF picture's settings say.
    platform::TBitmap frame = bitmap;
    gif::TGifPicture picture;
    picture.AppendFrame(frame);
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    return stream.Data();
}

std::vector<uint8_t> EncodeTiff(const platform::TBitmap& bitmap)
{
    // One page with the page list's default settings.
    pagewriters::TImagePackMView view;
    view.MultiIO().AppendPageFromBitmap(bitmap);
    platform::TMemoryStream stream;
    view.MultiIO().WriteTiffStream(stream, false);
    return stream.Data();
}

// The encoders of this build, by MIME type.
const std::vector<EncoderEntry>& Encoders()
{
    static const std::vector<EncoderEntry> encoders = {
        {"image/bmp",
         [](const platform::TBitmap& b) {
             platform::TMemoryStream s;
             b.SaveToStream(s);
             return s.Data();
         }},
        // The JPEG encoder's quality when none is asked for.
        {"image/jpeg", [](const platform::TBitmap& b) { return EncodeJpeg(b, 75); }},
        {"image/png", [](const platform::TBitmap& b) { return EncodePng(b); }},
        {"image/gif", EncodeGif},
        {"image/tiff", EncodeTiff},
    };
    return encoders;
}

}  // namespace

std::string ExtensionOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot + 1);
}

std::string MimeTypeOfFile(const std::string& fileName)
{
    std::string ext = ExtensionOf(fileName);
    if (platform::SameTextAscii(ext, "jpg"))
        ext = "jpeg";
    else if (platform::SameTextAscii(ext, "tif"))
        ext = "tiff";
    else if (ext.empty())
        ext = "bmp";
    return "image/" + ext;
}

int GetEncoderClsid(const std::string& mimeType)
{
    const auto& encoders = Encoders();
    for (size_t i = 0; i < encoders.size(); ++i)
        if (platform::SameTextAscii(encoders[i].mimeType, mimeType))
            return static_cast<int>(i);
    return -1;
}

void TGdipBitmap::LoadFromStream(platform::TStream& stream)
{
    try {
        const int64_t size = stream.Size() - stream.Position();
        if (size < 0 || uint64_t(size) > PictureLimits().MaxFileBytes)
            throw platform::EInvalidGraphic("picture too large");
        std::vector<uint8_t> data(static_cast<size_t>(size));
        stream.ReadBuffer(data.data(), data.size());
        TDecodedPicture picture = DecodePictureInFileFormat(data, 0, PictureLimits());
        bitmap_ = std::move(picture.Bitmap);
    } catch (const std::exception&) {
        throw platform::Exception("Gdiplus Error!");
    }
}

void TGdipBitmap::Draw(platform::TBitmap& canvas, const platform::TRect& rect)
{
    canvas.CopyRect(rect, bitmap_, platform::Rect(0, 0, bitmap_.Width(), bitmap_.Height()));
}

void TGdipBitmap::SaveToStream(platform::TStream& stream)
{
    bitmap_.SaveToStream(stream);
}

void TGdipBitmap::SaveToFile(const std::string& path)
{
    const int index = GetEncoderClsid(MimeTypeOfFile(path));
    if (index < 0) {
        TGraphic::SaveToFile(path);
        return;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = Encoders()[static_cast<size_t>(index)].encode(bitmap_);
    } catch (const std::exception&) {
        throw platform::Exception("Gdiplus Error!");
    }
    platform::WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace imaging
