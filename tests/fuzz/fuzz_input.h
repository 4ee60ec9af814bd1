// Reads a fuzzer's input as a stream of parameters; past the end every read gives zero,
// so a target never has to check lengths and short inputs still run the whole path.
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_, pos_ = 0;
};
