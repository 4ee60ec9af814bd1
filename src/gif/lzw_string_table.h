#pragma once
// The LZW string table: (prefix code, pixel) -> code, open-addressed in one block of
// packed 32-bit entries. 8192 slots hold at most 4089 strings between two clears, so
// the table is never more than half full and every linear probe ends at an empty slot.
#include <cstdint>
#include <cstring>
#include <memory>

namespace gif {

class THashTable {
public:
    static constexpr uint32_t kSlots = 8192;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    THashTable() : slots_(std::make_unique<uint32_t[]>(kSlots)) { MarkAllEmpty(); }

    void MarkAllEmpty() { std::memset(slots_.get(), 0xFF, kSlots * sizeof(uint32_t)); }

    // Key: (prefix code << 8) | pixel, at most 20 bits. Entry: (key << 12) | code.
    static uint32_t HashOf(uint32_t key) { return (key * 0x9E3779B1u) >> 19; }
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

    // The code of key, or -1.
    int CodeOfKey(uint32_t key)
    {
        const uint32_t entry = SlotFor(key);
        return entry == kEmpty ? -1 : static_cast<int>(entry & 0xFFF);
    }
    // Only after CodeOfKey missed for this key.
    void StoreCode(uint32_t key, uint16_t code) { SlotFor(key) = (key << 12) | (code & 0xFFFu); }

private:
    std::unique_ptr<uint32_t[]> slots_;
};

}  // namespace gif
