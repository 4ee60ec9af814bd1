#pragma once
// The LZW string table: (prefix code, pixel) -> code, open-addressed in one block of
// packed 32-bit entries. 16384 slots hold at most 4089 strings between two clears, so
// the table is never more than a quarter full: linear probes stay short and always end
// at an empty slot. (A half-full table of 8192 slots halved the speed on noisy frames.)
#include <cstdint>
#include <cstring>
#include <memory>

namespace gif {

class THashTable {
public:
    static constexpr uint32_t kSlots = 16384;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    THashTable() : slots_(std::make_unique<uint32_t[]>(kSlots)) { MarkAllEmpty(); }

    void MarkAllEmpty() { std::memset(slots_.get(), 0xFF, kSlots * sizeof(uint32_t)); }

    // Key: (prefix code << 8) | pixel, at most 20 bits. Entry: (key << 12) | code.
    static uint32_t HashOf(uint32_t key) { return (key * 0x9E3779B1u) >> 18; }
    static uint32_t NextProbe(uint32_t slot) { return (slot + 1) & (kSlots - 1); }

    // The slot holding key, or the empty slot where it would go.
    uint32_t& SlotFor(uint32_t key)
    {
        const uint32_t tagged = key << 12;
        uint32_t h = HashOf(key);
        for (;;) {
            uint32_t& entry = slots_[h];
            if (entry == kEmpty || (entry & 0xFFFFF000u) == tagged)
                return entry;
            h = NextProbe(h);
        }
    }

private:
    std::unique_ptr<uint32_t[]> slots_;
};

}  // namespace gif
