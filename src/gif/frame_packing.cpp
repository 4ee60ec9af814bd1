// Frames kept compressed: a finished frame's indices are held as the LZW image data that
// saving would write, which is all the file needs, in a fraction of the memory.
#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "gif/gif_picture.h"
#include "gif/lzw_decoder.h"
#include "gif/lzw_encoder.h"

namespace gif {

bool TGIFSubImage::PackPixels()
{
    if (packed_)
        return true;
    if (pixels_.empty() || InterlaceFlag())
        return false;
    TPackedPixels p = EncodingParameters();
    if (p.Encoding != feLzw || p.ColorCount == 0)
        return false;
    platform::TMemoryStream data;
    try {
        TLZWEncoder encoder;
        encoder.EncodeFrame(data, p.BitsPerPixel, Width(), Height(), false, pixels_.data(), p.ColorCount);
    } catch (const GIFException&) {
        return false;  // saving will report it
    }
    p.ImageData = std::move(data.Data());
    p.ImageData.shrink_to_fit();
    packed_ = std::make_unique<TPackedPixels>(std::move(p));
    pixels_.clear();
    pixels_.shrink_to_fit();
    return true;
}

void TGIFSubImage::UnpackPixels(bool keepPacked) const
{
    if (!packed_)
        return;
    if (pixels_.empty()) {
        std::vector<uint8_t> pixels(static_cast<size_t>(Width()) * static_cast<size_t>(Height()));
        DecodeImageData(packed_->ImageData.data(), packed_->ImageData.size(), pixels.data(),
                        static_cast<int64_t>(pixels.size()));
        pixels_ = std::move(pixels);
    }
    if (!keepPacked)
        packed_.reset();
}

}  // namespace gif
