#include "gif/lzw_encoder.h"

#include "gif/gif_exception.h"

namespace gif {

void TLZWEncoder::EncodeAll()
{
    // The loop keeps its state in locals: stores of output bytes could otherwise alias
    // the encoder's fields and force them back to memory for every byte.
    // Codes gather in 64 bits and leave four bytes at a time; the base class's packing
    // (least significant bit first) gives the same byte sequence one byte at a time.
    uint64_t bitBuffer = bitBuffer_;
    int bitCount = bitCount_;
    int codeWidth = codeWidth_;
    int widthLimit = widthLimit_;
    const int clearSymbol = clearSymbol_;
    const int initialWidth = initialCodeWidth_;
    int nextCode = firstTableCode_;
    bool clearPending = false;
    uint8_t bytes[256];
    int byteCount = 0;

    // Packs one code, then adapts the width: right after a Clear it returns to the
    // initial width; otherwise it grows once the code about to be assigned no longer fits.
    auto emit = [&](uint32_t code) {
        bitBuffer |= static_cast<uint64_t>(code) << bitCount;
        bitCount += codeWidth;
        if (bitCount >= 32) {
            const uint32_t word = static_cast<uint32_t>(bitBuffer);
            bytes[byteCount] = static_cast<uint8_t>(word);
            bytes[byteCount + 1] = static_cast<uint8_t>(word >> 8);
            bytes[byteCount + 2] = static_cast<uint8_t>(word >> 16);
            bytes[byteCount + 3] = static_cast<uint8_t>(word >> 24);
            byteCount += 4;
            bitBuffer >>= 32;
            bitCount -= 32;
        }
        if (byteCount >= 240) {
            writer_->Write(bytes, static_cast<size_t>(byteCount));
            byteCount = 0;
        }
        if (clearPending) {
            codeWidth = initialWidth;
            widthLimit = CodeLimit(codeWidth);
            clearPending = false;
        } else if (nextCode > widthLimit) {
            ++codeWidth;
            widthLimit = codeWidth == 12 ? 4096 : CodeLimit(codeWidth);
        }
    };
    auto emitClear = [&] {
        clearPending = true;
        emit(static_cast<uint32_t>(clearSymbol));
        table_.MarkAllEmpty();
        nextCode = clearSymbol + 2;
    };
    auto flush = [&] {
        while (bitCount >= 8) {
            bytes[byteCount++] = static_cast<uint8_t>(bitBuffer);
            bitBuffer >>= 8;
            bitCount -= 8;
        }
        writer_->Write(bytes, static_cast<size_t>(byteCount));
        byteCount = 0;
        bitBuffer_ = static_cast<uint32_t>(bitBuffer);
        bitCount_ = bitCount;
        codeWidth_ = codeWidth;
        widthLimit_ = widthLimit;
    };

    try {
        emitClear();
        const uint8_t* run = nullptr;
        int64_t length = 0;
        if (NextRun(run, length)) {
            const uint32_t colorCount = static_cast<uint32_t>(colorCount_ < 0 ? 0 : colorCount_);
            uint32_t match = run[0];
            if (match >= colorCount)
                RaiseGifError(msg::ColorNotInTable);
            int64_t start = 1;
            do {
                for (int64_t i = start; i < length; ++i) {
                    const uint32_t p = run[i];
                    if (p >= colorCount)
                        RaiseGifError(msg::ColorNotInTable);
                    const uint32_t key = (match << 8) | p;
                    uint32_t& slot = table_.SlotFor(key);
                    if (slot != THashTable::kEmpty) {
                        match = slot & 0xFFF;
                        continue;
                    }
                    emit(match);
                    match = p;
                    // Code 4095 is never assigned: the table starts over instead.
                    if (nextCode >= 4095) {
                        emitClear();
                    } else {
                        slot = (key << 12) | static_cast<uint32_t>(nextCode);
                        ++nextCode;
                    }
                }
                start = 0;
            } while (NextRun(run, length));
            emit(match);
        }
    } catch (...) {
        flush();
        throw;
    }
    flush();
}

}  // namespace gif
