/*
 * Encodes one byte stream with LZW in pieces. Start writes the clear code and seeds the current
 * string, Continue extends it, and Finish writes the last string and the end code. Encode emits a
 * code only when a (byte, string) pair is not yet in the hash table. PutCode packs codes most
 * significant bit first and widens them. Bytes are buffered 254 at a time before GuardedWrite.
 */
#include "pagewriters/tiff_lzw.h"

#include "platform/streams.h"

namespace pagewriters {

TiffLzwEncoder::TiffLzwEncoder(platform::TStream& out, TAbortFlag& abort) : out_(out), abort_(abort) {}

void TiffLzwEncoder::ClearHash() { keys_.fill(-1); }

void TiffLzwEncoder::Start(const uint8_t* data, size_t length)
{
    width_ = 9;
    maxCode_ = (1 << width_) - 1;
    nextCode_ = kFirstFreeCode;
    clearPending_ = false;
    outputCount_ = 0;
    bits_ = 0;
    bitCount_ = 0;
    ClearHash();
    PutCode(kClearCode);
    prefix_ = -1;
    // With no data the string stays empty (-1), and Continue takes its first byte instead.
    if (length == 0)
        return;
    prefix_ = data[0];
    Encode(data + 1, length - 1);
}

void TiffLzwEncoder::Continue(const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    if (prefix_ < 0) {
        prefix_ = data[0];
        ++data;
        --length;
    }
    Encode(data, length);
}

// Open addressing over (byte, prefix) keys, probing backwards by 5003 - slot. The probe
// stops at an empty slot or at one holding key 0, which is then reused: the decoder
// numbers strings by order alone, so losing that entry only costs compression.
void TiffLzwEncoder::Encode(const uint8_t* data, size_t length)
{
    int prefix = prefix_;
    for (size_t k = 0; k < length; ++k) {
        const int c = data[k];
        // A string code is below 4096, so it fits the key's low 12 bits beside the byte. The hash
        // (c << 4) ^ prefix stays below 4096, inside the 5003 slots.
        const int32_t key = (c << 12) + prefix;
        int i = (c << kHashShift) ^ prefix;
        if (keys_[i] == key) {
            prefix = codes_[i];
            continue;
        }
        if (keys_[i] >= 0) {
            const int step = i == 0 ? 1 : kHashSize - i;
            bool found = false;
            do {
                i -= step;
                if (i < 0)
                    i += kHashSize;
                if (keys_[i] == key) {
                    found = true;
                    break;
                }
            } while (keys_[i] > 0);
            if (found) {
                prefix = codes_[i];
                continue;
            }
        }
        // On no match, the string so far is emitted, a new string starts at c, and the new pair
        // takes the slot where the probe stopped.
        PutCode(prefix);
        prefix = c;
        // nextCode_ never passes 4094, so at 12 bits it stays below maxCode_ (4095) and the width
        // never exceeds 12.
        if (nextCode_ >= kTableLimit) {
            EmitClear();
        } else {
            codes_[i] = static_cast<uint16_t>(nextCode_++);
            keys_[i] = key;
        }
    }
    prefix_ = prefix;
}

void TiffLzwEncoder::EmitClear()
{
    ClearHash();
    nextCode_ = kFirstFreeCode;
    // The clear code goes out at the current width. clearPending_ makes PutCode drop back to 9
    // bits only after writing it.
    clearPending_ = true;
    PutCode(kClearCode);
}

void TiffLzwEncoder::PutCode(int code)
{
    bits_ |= static_cast<uint32_t>(code) << (32 - bitCount_ - width_);
    bitCount_ += width_;
    while (bitCount_ >= 8) {
        PutByte(static_cast<uint8_t>(bits_ >> 24));
        bits_ <<= 8;
        bitCount_ -= 8;
    }
    if (clearPending_) {
        width_ = 9;
        maxCode_ = (1 << width_) - 1;
        clearPending_ = false;
    } else if (nextCode_ >= maxCode_) {
        // TIFF's early change: one code before the new width is needed.
        ++width_;
        maxCode_ = (1 << width_) - 1;
    }
    if (code == kEndCode) {
        // The last partial byte is padded with zero bits.
        if (bitCount_ > 0)
            PutByte(static_cast<uint8_t>(bits_ >> 24));
        bits_ = 0;
        bitCount_ = 0;
        FlushOutput();
    }
}

void TiffLzwEncoder::PutByte(uint8_t byte)
{
    output_[outputCount_++] = byte;
    if (outputCount_ == kOutputSize)
        FlushOutput();
}

void TiffLzwEncoder::FlushOutput()
{
    // Once abort is set, buffered bytes are discarded, not written.
    if (outputCount_ > 0 && !abort_.Requested)
        GuardedWrite(out_, abort_, output_.data(), outputCount_);
    outputCount_ = 0;
}

void TiffLzwEncoder::Finish()
{
    if (prefix_ >= 0)
        PutCode(prefix_);
    PutCode(kEndCode);
    prefix_ = -1;
}

void TiffLzwEncode(const uint8_t* data, size_t length, platform::TStream& out, TAbortFlag& abort,
                   std::unique_ptr<TiffLzwEncoder>& state)
{
    if (!state) {
        // Ending a stream that never started writes nothing.
        if (data == nullptr)
            return;
        state = std::make_unique<TiffLzwEncoder>(out, abort);
        state->Start(data, length);
    } else if (data != nullptr) {
        state->Continue(data, length);
    } else {
        state->Finish();
        state.reset();
    }
}

}  // namespace pagewriters
