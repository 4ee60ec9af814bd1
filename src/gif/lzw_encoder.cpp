#include "gif/lzw_encoder.h"

#include "gif/gif_exception.h"

namespace gif {

void TLZWEncoder::EmitLzwClear()
{
    clearPending_ = true;
    EmitLzwCode(clearSymbol_);
    table_.MarkAllEmpty();
    nextCode_ = clearSymbol_ + 2;
}

void TLZWEncoder::EncodeAll()
{
    EmitLzwClear();
    const uint8_t* run = nullptr;
    int64_t length = 0;
    if (!NextRun(run, length))
        return;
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
            EmitLzwCode(static_cast<int>(match));
            match = p;
            // Code 4095 is never assigned: the table starts over instead.
            if (nextCode_ >= 4095) {
                EmitLzwClear();
            } else {
                slot = (key << 12) | static_cast<uint32_t>(nextCode_);
                ++nextCode_;
            }
        }
        start = 0;
    } while (NextRun(run, length));
    EmitLzwCode(static_cast<int>(match));
}

}  // namespace gif
