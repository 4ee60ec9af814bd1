#pragma once
// TIFF's LZW (compression 5), which is also what PDF's LZWDecode reads with its default
// early change: a clear code first, codes of 9 to 12 bits written most significant bit
// first, the width growing one code before the table fills it, an end code last.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pagewriters/writer_progress.h"

namespace platform {
class TStream;
}

namespace pagewriters {

// One code stream (a TIFF strip or a PDF image), fed in pieces and ended once.
class TiffLzwEncoder {
public:
    static constexpr int kClearCode = 256;
    static constexpr int kEndCode = 257;
    static constexpr int kFirstFreeCode = 258;
    static constexpr int kTableLimit = 4094;  // a clear code is written when the next code reaches this
    static constexpr int kHashSize = 5003;
    static constexpr int kHashShift = 4;  // 5003 doubled 4 times reaches 65536
    static constexpr size_t kOutputSize = 254;

    // Writes go through GuardedWrite; a short write sets abort and later output is dropped.
    TiffLzwEncoder(platform::TStream& out, TAbortFlag& abort);

    // Writes the clear code and takes data's first byte as the string matched so far.
    void Start(const uint8_t* data, size_t length);
    void Continue(const uint8_t* data, size_t length);
    // Writes the pending string and the end code, and flushes.
    void Finish();

private:
    void Encode(const uint8_t* data, size_t length);
    void PutCode(int code);
    void EmitClear();
    void ClearHash();
    void PutByte(uint8_t byte);
    void FlushOutput();

    platform::TStream& out_;
    TAbortFlag& abort_;
    uint32_t bits_ = 0;  // filled from the most significant bit
    int bitCount_ = 0;
    int width_ = 9;
    int maxCode_ = 511;
    int nextCode_ = kFirstFreeCode;
    bool clearPending_ = false;
    int prefix_ = -1;  // the string matched so far; -1 before the first byte
    std::array<int32_t, kHashSize> keys_{};
    std::array<uint16_t, kHashSize> codes_{};
    std::array<uint8_t, kOutputSize> output_{};
    size_t outputCount_ = 0;
};

// The routine a page's settings name for LZW strips and LZW PDF images. With no state it
// starts a code stream with data; with a state and data it goes on; with a state and no
// data (nullptr) it ends the stream and frees the state.
using TTiffLzwCompressor = void (*)(const uint8_t* data, size_t length, platform::TStream& out, TAbortFlag& abort,
                                    std::unique_ptr<TiffLzwEncoder>& state);

void TiffLzwEncode(const uint8_t* data, size_t length, platform::TStream& out, TAbortFlag& abort,
                   std::unique_ptr<TiffLzwEncoder>& state);

}  // namespace pagewriters
