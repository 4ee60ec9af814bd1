#pragma once
// What every GIF image-data encoder shares: the minimum code size byte, code packing
// (least significant bit first) into sub-blocks, the pixel order (plain or interlaced)
// and the terminator. A concrete encoder supplies the compression loop.
#include <cstdint>

#include "gif/sub_block_writer.h"
#include "platform/streams.h"

namespace gif {

class TGIFEncoder {
public:
    virtual ~TGIFEncoder() = default;

    // Writes the whole image data of one frame: minimum code size max(2, bitsPerPixel),
    // the code stream in sub-blocks, 0. A pixel index >= colorCount fails with
    // "Color not in color table"; the sub-block pending then is written, the terminator not.
    void EncodeFrame(platform::TStream& target, int bitsPerPixel, int width, int height, bool interlaced,
                     const uint8_t* pixels, int colorCount);

    // 2^bits - 1.
    static int CodeLimit(int bits) { return (1 << bits) - 1; }

protected:
    // Packs one code at the current width. The End code also flushes the last bits.
    virtual void EmitCode(int code);
    virtual void EmitClear();
    virtual void EncodeAll() = 0;

    void PackCode(uint32_t code)
    {
        bitBuffer_ |= code << bitCount_;
        bitCount_ += codeWidth_;
        while (bitCount_ >= 8) {
            writer_->PutCodeByte(static_cast<uint8_t>(bitBuffer_ & 0xFF));
            bitBuffer_ >>= 8;
            bitCount_ -= 8;
        }
    }

    // The pixels in file order as runs of adjacent bytes: the whole frame in plain
    // order, one row at a time in interlaced order (rows 0, 8, 16...; 4, 12...; 2, 6...; 1, 3...).
    bool NextRun(const uint8_t*& run, int64_t& length);

    int colorCount_ = 0;
    int minCodeSize_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool interlacedOrder_ = false;
    const uint8_t* pixels_ = nullptr;
    TGIFWriter* writer_ = nullptr;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    bool clearPending_ = false;
    int codeWidth_ = 0;
    int initialCodeWidth_ = 0;
    int widthLimit_ = 0;
    int clearSymbol_ = 0;
    int endSymbol_ = 0;
    int firstTableCode_ = 0;

private:
    bool walkStarted_ = false;
    int row_ = 0;
    int passIndex_ = 0;
};

}  // namespace gif
