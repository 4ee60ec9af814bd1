#pragma once
// The code words of ITU-T T.4 (run lengths, Tables 2 and 3 with the extended make-up
// codes; the two-dimensional modes, Table 4) and the bit sink the fax coders write into.
#include <cstdint>
#include <vector>

namespace pagewriters {

struct TCcittCode {
    uint16_t Bits = 0;  // right-aligned
    uint8_t Length = 0;
};

inline constexpr TCcittCode kCcittEol{0x001, 12};
inline constexpr TCcittCode kCcittPass{0x1, 4};        // 0001
inline constexpr TCcittCode kCcittHorizontal{0x1, 3};  // 001
// Vertical modes by a1 - b1, from -3 (VL3) to +3 (VR3).
inline constexpr TCcittCode kCcittVertical[7] = {
    {0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x03, 6}, {0x03, 7},
};

// Codes appended most significant bit first; each completed byte goes to the byte list in
// the fill order (1: first bit in the byte's high bit, 2: in its low bit).
class TCcittBitSink {
public:
    TCcittBitSink(std::vector<uint8_t>& bytes, int fillOrder, uint8_t carried, int carriedBits);

    void PutBits(uint32_t bits, int length);
    void Put(TCcittCode code) { PutBits(code.Bits, code.Length); }
    // The make-up and terminating codes of one run.
    void PutRun(int run, bool white);
    // Completes a partly filled byte with zero bits.
    void PadToByte();

    // The bits of a partly filled byte (high-aligned, in code order) and how many there are.
    uint8_t Carried() const { return static_cast<uint8_t>(bits_ >> 56); }
    int BitCount() const { return bitCount_; }

private:
    void EmitByte(uint8_t byte);

    std::vector<uint8_t>& bytes_;
    bool reversed_;
    uint64_t bits_;  // high-aligned
    int bitCount_;
};

}  // namespace pagewriters
