// Reading one frame: its extensions, image descriptor, local colour table and image data.
#include <cstring>

#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/lzw_stream_decoder.h"
#include "gif/stream_bytes.h"

namespace gif {

namespace {

struct InterlacePass {
    int firstRow;
    int step;
};
constexpr InterlacePass kPasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// GIF89a allows minimum code sizes 2 to 8 (a one-bit image says 2).
constexpr int kMinCodeSize = 2;
constexpr int kMaxCodeSize = 8;

}  // namespace

void TGIFSubImage::LoadFromStream(platform::TStream& stream) { LoadFromStream(stream, TGifReadLimits{}); }

void TGIFSubImage::LoadFromStream(platform::TStream& stream, const TGifReadLimits& limits)
{
    ResetFrame();
    extensionItems_->LoadItems(stream);

    uint8_t next = 0;
    if (!TryGetStreamByte(stream, next))
        return;
    stream.Seek(-1, platform::TSeekOrigin::soCurrent);
    // The trailer, or the padding some writers leave: this frame has extensions only.
    if (next == 0x3B || next == 0x00)
        return;

    uint8_t d[10];
    ReadExactly(stream, d, sizeof d);
    descriptor_.Separator = 0x2C;
    descriptor_.Left = static_cast<uint16_t>(d[1] | (d[2] << 8));
    descriptor_.Top = static_cast<uint16_t>(d[3] | (d[4] << 8));
    descriptor_.Width = static_cast<uint16_t>(d[5] | (d[6] << 8));
    descriptor_.Height = static_cast<uint16_t>(d[7] | (d[8] << 8));
    descriptor_.PackedFields = d[9];
    if (descriptor_.Width == 0 || descriptor_.Height == 0) {
        const TGifPicture* image = Image();
        descriptor_.Height = static_cast<uint16_t>(image ? image->Height() : 0);
        descriptor_.Width = static_cast<uint16_t>(image ? image->Width() : 0);
        ReportWarning(1, msg::ExceedsScreen);
    }
    // Checked before anything is allocated: the descriptor alone decides the size.
    if (static_cast<int64_t>(descriptor_.Width) * descriptor_.Height > limits.MaxFramePixels)
        RaiseGifError(msg::InvalidImageDimensions);

    if (descriptor_.PackedFields & 0x80) {
        localColors_->ReadTable(stream, 2 << (descriptor_.PackedFields & 0x07));
        // Kept, so that the frame is written back as it was read.
        localColors_->SetSorted(descriptor_.PackedFields & 0x20);
    }
    DecodePixels(stream);
}

void TGIFSubImage::DecodePixels(platform::TStream& stream)
{
    AllocPixels();
    const uint8_t fill = isTransparent_ && controlExtension_ ? controlExtension_->TransparentIndex() : 0;
    if (!pixels_.empty())
        std::memset(pixels_.data(), fill, pixels_.size());

    uint8_t codeSize = 0;
    if (!TryGetStreamByte(stream, codeSize))
        return;
    if (codeSize < kMinCodeSize || codeSize > kMaxCodeSize)
        RaiseGifError(msg::InvalidGifData);

    TLZWDecoder decoder(stream, codeSize, *this);
    const int width = Width();
    const int height = Height();
    // Indices the data does not reach keep the fill.
    auto fillRow = [&](uint8_t* row) { return decoder.ReadIndices(row, width) == width; };
    bool complete = true;
    if (!pixels_.empty()) {
        if (InterlaceFlag()) {
            for (const InterlacePass& pass : kPasses) {
                for (int y = pass.firstRow; y < height && complete; y += pass.step)
                    complete = fillRow(pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
            }
        } else {
            for (int y = 0; y < height && complete; ++y)
                complete = fillRow(pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
        }
    }
    // After the last pixel the End code normally follows, which skips what is left of
    // the data. When the data stopped early there is nothing more to ask for.
    const int last = complete ? decoder.NextPixelIndex() : decoder.StopResult();
    if (last != TLZWDecoder::kEndCode)
        decoder.SkipToTerminator();
}

}  // namespace gif
