/*
 * Builds the T.4 run-length code tables at compile time from bit strings and writes codes through
 * TCcittBitSink. The sink holds pending bits high-aligned in 64 bits and sends each completed byte
 * to the caller's vector, mirrored bit by bit for fill order 2. It can hand an unfinished byte to
 * a later sink through Carried and BitCount. PutRun splits a run into make-up codes and one
 * terminating code, and PadToByte flushes what is left with zero bits.
 */
#include "pagewriters/ccitt_codes.h"

#include <array>
#include <cstddef>

namespace pagewriters {

namespace {

// Written as the standard prints them, so the tables can be read against it.
constexpr TCcittCode C(const char* bits)
{
    // Each character shifts in one bit and adds one to the length, so "0111" gives Bits 7, Length
    // 4.
    TCcittCode code;
    for (; *bits != '\0'; ++bits) {
        code.Bits = static_cast<uint16_t>((code.Bits << 1) | (*bits == '1' ? 1 : 0));
        ++code.Length;
    }
    return code;
}

// Terminating codes, runs 0 to 63.
constexpr TCcittCode kWhiteTerminating[64] = {
    C("00110101"), C("000111"),   C("0111"),     C("1000"),     C("1011"),     C("1100"),     C("1110"),
    C("1111"),     C("10011"),    C("10100"),    C("00111"),    C("01000"),    C("001000"),   C("000011"),
    C("110100"),   C("110101"),   C("101010"),   C("101011"),   C("0100111"),  C("0001100"),  C("0001000"),
    C("0010111"),  C("0000011"),  C("0000100"),  C("0101000"),  C("0101011"),  C("0010011"),  C("0100100"),
    C("0011000"),  C("00000010"), C("00000011"), C("00011010"), C("00011011"), C("00010010"), C("00010011"),
    C("00010100"), C("00010101"), C("00010110"), C("00010111"), C("00101000"), C("00101001"), C("00101010"),
    C("00101011"), C("00101100"), C("00101101"), C("00000100"), C("00000101"), C("00001010"), C("00001011"),
    C("01010010"), C("01010011"), C("01010100"), C("01010101"), C("00100100"), C("00100101"), C("01011000"),
    C("01011001"), C("01011010"), C("01011011"), C("01001010"), C("01001011"), C("00110010"), C("00110011"),
    C("00110100"),
};

constexpr TCcittCode kBlackTerminating[64] = {
    C("0000110111"),   C("010"),          C("11"),           C("10"),           C("011"),
    C("0011"),         C("0010"),         C("00011"),        C("000101"),       C("000100"),
    C("0000100"),      C("0000101"),      C("0000111"),      C("00000100"),     C("00000111"),
    C("000011000"),    C("0000010111"),   C("0000011000"),   C("0000001000"),   C("00001100111"),
    C("00001101000"),  C("00001101100"),  C("00000110111"),  C("00000101000"),  C("00000010111"),
    C("00000011000"),  C("000011001010"), C("000011001011"), C("000011001100"), C("000011001101"),
    C("000001101000"), C("000001101001"), C("000001101010"), C("000001101011"), C("000011010010"),
    C("000011010011"), C("000011010100"), C("000011010101"), C("000011010110"), C("000011010111"),
    C("000001101100"), C("000001101101"), C("000011011010"), C("000011011011"), C("000001010100"),
    C("000001010101"), C("000001010110"), C("000001010111"), C("000001100100"), C("000001100101"),
    C("000001010010"), C("000001010011"), C("000000100100"), C("000000110111"), C("000000111000"),
    C("000000100111"), C("000000101000"), C("000001011000"), C("000001011001"), C("000000101011"),
    C("000000101100"), C("000001011010"), C("000001100110"), C("000001100111"),
};

// Make-up codes, runs 64 to 1728 in steps of 64.
constexpr TCcittCode kWhiteMakeUp[27] = {
    C("11011"),     C("10010"),     C("010111"),    C("0110111"),   C("00110110"),  C("00110111"),
    C("01100100"),  C("01100101"),  C("01101000"),  C("01100111"),  C("011001100"), C("011001101"),
    C("011010010"), C("011010011"), C("011010100"), C("011010101"), C("011010110"), C("011010111"),
    C("011011000"), C("011011001"), C("011011010"), C("011011011"), C("010011000"), C("010011001"),
    C("010011010"), C("011000"),    C("010011011"),
};

constexpr TCcittCode kBlackMakeUp[27] = {
    C("0000001111"),    C("000011001000"),  C("000011001001"),  C("000001011011"),  C("000000110011"),
    C("000000110100"),  C("000000110101"),  C("0000001101100"), C("0000001101101"), C("0000001001010"),
    C("0000001001011"), C("0000001001100"), C("0000001001101"), C("0000001110010"), C("0000001110011"),
    C("0000001110100"), C("0000001110101"), C("0000001110110"), C("0000001110111"), C("0000001010010"),
    C("0000001010011"), C("0000001010100"), C("0000001010101"), C("0000001011010"), C("0000001011011"),
    C("0000001100100"), C("0000001100101"),
};

// Extended make-up codes of both colours, runs 1792 to 2560 in steps of 64.
constexpr TCcittCode kExtendedMakeUp[13] = {
    C("00000001000"),  C("00000001100"),  C("00000001101"),  C("000000010010"), C("000000010011"),
    C("000000010100"), C("000000010101"), C("000000010110"), C("000000010111"), C("000000011100"),
    C("000000011101"), C("000000011110"), C("000000011111"),
};

// The longest run one code covers: the last entry of kExtendedMakeUp, 1792 + 12 * 64.
constexpr int kLongestMakeUp = 2560;

// Maps each byte to its mirror image, moving bit b to bit 7 - b; for example, 0x01 becomes 0x80
// and 0x03 becomes 0xC0.
constexpr std::array<uint8_t, 256> MakeReversedBytes()
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b) {
            if ((i >> b) & 1)
                r |= 0x80 >> b;
        }
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kReversedBytes = MakeReversedBytes();

}  // namespace

// The carried byte sits in the top 8 bits with carriedBits of them in use. Its lower bits must be
// 0, since PutBits ORs new codes in below them. Any fill order other than 2 writes bytes
// unchanged.
TCcittBitSink::TCcittBitSink(std::vector<uint8_t>& bytes, int fillOrder, uint8_t carried, int carriedBits)
    : bytes_(bytes), reversed_(fillOrder == 2), bits_(uint64_t{carried} << 56), bitCount_(carriedBits)
{
}

// Mirroring happens only as a byte leaves, so bits_ and Carried() stay in code order for both fill
// orders.
void TCcittBitSink::EmitByte(uint8_t byte) { bytes_.push_back(reversed_ ? kReversedBytes[byte] : byte); }

void TCcittBitSink::PutBits(uint32_t bits, int length)
{
    // New bits go just below the bitCount_ bits already held, and bits must have nothing set above
    // length. bitCount_ stays under 8 between calls, so codes of up to 56 bits fit.
    bits_ |= uint64_t{bits} << (64 - bitCount_ - length);
    bitCount_ += length;
    // Every full byte leaves at once. For example, 5 held bits plus a 12-bit code make 17, which
    // emits two bytes and keeps 1 bit.
    while (bitCount_ >= 8) {
        EmitByte(static_cast<uint8_t>(bits_ >> 56));
        bits_ <<= 8;
        bitCount_ -= 8;
    }
}

void TCcittBitSink::PutRun(int run, bool white)
{
    // Runs over 2560 take repeated 2560 codes. A run of exactly 2560 falls through to the make-up
    // step, which picks that same code.
    while (run > kLongestMakeUp) {
        Put(kExtendedMakeUp[12]);
        run -= kLongestMakeUp;
    }
    if (run >= 64) {
        // 64 x 1 to 64 x 27 by colour, 64 x 28 (1792) to 64 x 40 (2560) shared.
        const int sixtyFours = run / 64;
        // For example, a run of 440 has six 64s and takes make-up index 5 (384), leaving 56. A run
        // of 1800 has 28 64s and takes extended index 0 (1792), leaving 8.
        Put(sixtyFours >= 28 ? kExtendedMakeUp[sixtyFours - 28]
                             : (white ? kWhiteMakeUp : kBlackMakeUp)[sixtyFours - 1]);
        run -= sixtyFours * 64;
    }
    // Every run ends with a terminating code, even when 0 is left. For example, a run of 128 sends
    // make-up index 1, then terminating code 0.
    Put((white ? kWhiteTerminating : kBlackTerminating)[run]);
}

void TCcittBitSink::PadToByte()
{
    // Already on a byte boundary, nothing is added, so a second call adds no empty byte.
    if (bitCount_ == 0)
        return;
    // The bits below bitCount_ are already 0 and serve as the padding.
    EmitByte(static_cast<uint8_t>(bits_ >> 56));
    bits_ = 0;
    bitCount_ = 0;
}

}  // namespace pagewriters
