#include "gif/lzw_decoder.h"

#include "gif/gif_exception.h"

namespace gif {

namespace {

// Codes from the sub-blocks, least significant bit first.
class TCodeReader {
public:
    TCodeReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // -1 when the sub-blocks or the data end first.
    int Next(int width)
    {
        while (bitCount_ < width) {
            if (blockLeft_ == 0) {
                if (pos_ >= size_)
                    return -1;
                blockLeft_ = data_[pos_++];
                if (blockLeft_ == 0)
                    return -1;
            }
            if (pos_ >= size_)
                return -1;
            bits_ |= static_cast<uint32_t>(data_[pos_++]) << bitCount_;
            bitCount_ += 8;
            --blockLeft_;
        }
        const int code = static_cast<int>(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        bitCount_ -= width;
        return code;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    int blockLeft_ = 0;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

}  // namespace

void DecodeImageData(const uint8_t* data, size_t size, uint8_t* pixels, int64_t count)
{
    if (size < 1 || data[0] < 2 || data[0] > 8)
        RaiseGifError(msg::InvalidGifData);
    const int minCodeSize = data[0];
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    TCodeReader reader(data + 1, size - 1);

    // Each code is its prefix code and last byte; the first byte and the length let a
    // string be written back to front.
    uint16_t prefix[4096];
    uint8_t suffix[4096];
    uint8_t first[4096];
    uint16_t length[4096];
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = first[i] = static_cast<uint8_t>(i);
        length[i] = 1;
    }

    int width = minCodeSize + 1;
    int next = end + 1;
    int previous = -1;
    int64_t written = 0;
    for (;;) {
        const int code = reader.Next(width);
        if (code < 0)
            RaiseGifError(msg::InvalidGifData);
        if (code == clear) {
            width = minCodeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        if (previous < 0) {
            if (code >= clear)
                RaiseGifError(msg::InvalidGifData);
        } else {
            if (code > next || (code == next && next >= 4096))
                RaiseGifError(msg::InvalidGifData);
            if (next < 4096) {
                // The new string: the previous one and the first byte of this one (of the
                // previous one itself when this code is the string being made).
                prefix[next] = static_cast<uint16_t>(previous);
                suffix[next] = first[code == next ? previous : code];
                first[next] = first[previous];
                length[next] = static_cast<uint16_t>(length[previous] + 1);
                ++next;
                if (next == (1 << width) && width < 12)
                    ++width;
            }
        }
        const int n = length[code];
        if (n > count - written)
            RaiseGifError(msg::InvalidGifData);
        int c = code;
        for (int i = n - 1; i >= 0; --i) {
            pixels[written + i] = suffix[c];
            c = prefix[c];
        }
        written += n;
        previous = code;
    }
    if (written != count)
        RaiseGifError(msg::InvalidGifData);
}

}  // namespace gif
