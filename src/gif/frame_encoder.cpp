/*
 * Provides the framing every encoder shares. EncodeFrame stores the frame parameters and derived
 * code sizes, then writes the minimum code size. It runs the concrete EncodeAll through a
 * sub-block writer on its own stack, then emits End, flushes the last sub-block and writes the
 * zero terminator. writer_ points at that writer only during the call. EncodeAll draws pixels from
 * NextRun and sends codes through EmitCode and EmitClear.
 */
#include "gif/frame_encoder.h"

#include "gif/gif_exception.h"
#include "gif/stream_bytes.h"

namespace gif {

namespace {

struct InterlacePass {
    int firstRow;
    int step;
};
constexpr InterlacePass kPasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

}  // namespace

void TGIFEncoder::EncodeFrame(platform::TStream& target, int bitsPerPixel, int width, int height, bool interlaced,
                              const uint8_t* pixels, int colorCount)
{
    if (bitsPerPixel < 2)
        bitsPerPixel = 2;
    // Codes are 12 bits at most and pixels are bytes.
    if (bitsPerPixel > 8)
        RaiseGifError(msg::InvalidGifData);
    minCodeSize_ = bitsPerPixel;
    colorCount_ = colorCount;
    frameWidth_ = width;
    frameHeight_ = height;
    interlacedOrder_ = interlaced;
    pixels_ = pixels;
    initialCodeWidth_ = minCodeSize_ + 1;

    PutStreamByte(target, static_cast<uint8_t>(minCodeSize_));

    codeWidth_ = initialCodeWidth_;
    widthLimit_ = CodeLimit(codeWidth_);
    // For bitsPerPixel 4: Clear is 16, End is 17 and the first table code is 18; codes start 5
    // bits wide with limit 31.
    clearSymbol_ = 1 << minCodeSize_;
    endSymbol_ = clearSymbol_ + 1;
    firstTableCode_ = clearSymbol_ + 2;
    bitBuffer_ = 0;
    bitCount_ = 0;
    clearPending_ = false;
    walkStarted_ = false;
    row_ = 0;
    passIndex_ = 0;

    TGIFWriter writer(target);
    writer_ = &writer;
    try {
        // Null pixels or an empty frame produce a code stream holding the End code alone.
        if (pixels_ && frameHeight_ > 0 && frameWidth_ > 0)
            EncodeAll();
        EmitCode(endSymbol_);
    } catch (...) {
        // What was compressed so far still goes out, as the partial last sub-block.
        try {
            writer.FlushBlock();
        } catch (...) {
        }
        writer_ = nullptr;
        throw;
    }
    writer.FlushBlock();
    writer_ = nullptr;
    PutStreamByte(target, 0);
}

void TGIFEncoder::EmitCode(int code)
{
    PackCode(static_cast<uint32_t>(code));
    if (code == endSymbol_) {
        // The leftover bits are written out, with the last byte padded by zero high bits;
        // bitCount_ can go below zero, hence the reset.
        while (bitCount_ > 0) {
            writer_->PutCodeByte(static_cast<uint8_t>(bitBuffer_ & 0xFF));
            bitBuffer_ >>= 8;
            bitCount_ -= 8;
        }
        bitCount_ = 0;
        bitBuffer_ = 0;
    }
}

void TGIFEncoder::EmitClear()
{
    clearPending_ = true;
    EmitCode(clearSymbol_);
}

bool TGIFEncoder::NextRun(const uint8_t*& run, int64_t& length)
{
    if (!interlacedOrder_) {
        if (walkStarted_)
            return false;
        walkStarted_ = true;
        run = pixels_;
        length = static_cast<int64_t>(frameWidth_) * frameHeight_;
        return true;
    }
    if (!walkStarted_) {
        walkStarted_ = true;
        passIndex_ = 0;
        row_ = 0;
    } else {
        row_ += kPasses[passIndex_].step;
        // A pass whose first row lies past the bottom has no rows.
        while (row_ >= frameHeight_ && passIndex_ < 3) {
            ++passIndex_;
            row_ = kPasses[passIndex_].firstRow;
        }
        if (row_ >= frameHeight_)
            return false;
    }
    run = pixels_ + static_cast<int64_t>(row_) * frameWidth_;
    length = frameWidth_;
    return true;
}

}  // namespace gif
