// Bit fields and tag record headers: the two primitives every movie read goes through.
#include <gtest/gtest.h>

#include "support/swf_writer.h"
#include "swf/swf_records.h"

using namespace swf;

// Each case reads count bits starting at bitPos, counted from the top bit of data[0], with the
// first bit read landing highest in the result; a count of zero or below gives 0.
TEST(ReadBits, FieldsMostSignificantBitFirst)
{
    // Tracing some cases: bitPos 6, count 4 takes the low two bits of 0b10110011 (11) and the top
    // two of 0b01010101 (01), giving 0b1101. Bits past the 48 held here read as zero, so bitPos
    // 44, count 8 gives the low nibble 1111 of 0xEF then four zeros, 0xF0. Count 31 at bit 17
    // drops the top bit of 0xDE, giving 0x5EADBEEF.
    const uint8_t data[] = {0b10110011, 0b01010101, 0xDE, 0xAD, 0xBE, 0xEF};
    struct Case {
        const char* name;
        int32_t bitPos, count;
        uint32_t expected;
    } cases[] = {
        {"first bit is the top bit of byte 0", 0, 1, 1},
        {"field inside one byte", 1, 3, 0b011},
        {"field crossing a byte boundary", 6, 4, 0b1101},
        {"whole bytes", 0, 16, 0xB355},
        {"count 32 keeps the top bit (unsigned)", 16, 32, 0xDEADBEEF},
        {"count 31", 17, 31, 0x5EADBEEF},
        {"count 0", 3, 0, 0},
        {"negative count", 3, -4, 0},
        {"bits past the buffer read as zero", 44, 8, 0xF0},
        {"wholly past the buffer", 1000, 8, 0},
        {"negative position reads zeros before the data", -2, 4, 0b0010},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBits(data, c.bitPos, c.count), c.expected) << c.name;
}

TEST(ReadTagHeader, ShortAndLongForms)
{
    struct Case {
        const char* name;
        swftest::Tag tag;
        int32_t code;
        uint32_t length;
        int32_t headerSize;
    } cases[] = {
        {"short form", swftest::RawTag(9, {1, 2, 3}), 9, 3, 2},
        {"empty End", swftest::RawTag(0, {}), 0, 0, 2},
        {"largest short length", swftest::RawTag(2, swftest::Bytes(62)), 2, 62, 2},
        {"length 63 needs the long form", swftest::RawTag(2, swftest::Bytes(63)), 2, 63, 6},
        {"long form of a short body", swftest::RawTag(9, {1, 2, 3}, true), 9, 3, 6},
        {"long form past 16 bits", swftest::RawTag(14, swftest::Bytes(70000)), 14, 70000, 6},
        {"code above 511 is unsigned", swftest::RawTag(777, {5}), 777, 1, 2},
        {"largest code", swftest::RawTag(1023, swftest::Bytes(62)), 1023, 62, 2},
    };
    // The 16-bit header word keeps the code in its upper 10 bits and the length in its lower 6. A
    // 6-bit length of 63 means a 32-bit length follows, so 62 is the largest short length, 63
    // forces the 6-byte header, and codes run up to 1023.
    for (const Case& c : cases) {
        // A byte in front so the position argument is exercised.
        swftest::Bytes data = {0xAA};
        const swftest::Bytes encoded = swftest::EncodeTag(c.tag);
        data.insert(data.end(), encoded.begin(), encoded.end());
        TSWFTagHeader h;
        ReadTagHeader(data, 1, h);
        EXPECT_EQ(h.TagCode, c.code) << c.name;
        EXPECT_EQ(h.TagLength, c.length) << c.name;
        EXPECT_EQ(h.HeaderSize, c.headerSize) << c.name;
    }
}

TEST(ReadTagHeader, LongLengthIsUnsigned32Bit)
{
    // 0x3F, 0x03 is the little-endian word 0x033F; 0x033F >> 6 is 12 and its low 6 bits are 63, so
    // the next four bytes are the length, all ones here.
    const uint8_t data[] = {0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0xFF};
    TSWFTagHeader h;
    ReadTagHeader(data, 0, h);
    EXPECT_EQ(h.TagCode, 12);
    EXPECT_EQ(h.TagLength, 0xFFFFFFFFu);
    EXPECT_EQ(h.HeaderSize, 6);
}

TEST(ColorHexText, TwoUpperCaseDigitsPerChannel)
{
    EXPECT_EQ(ColorHexText(0, 10, 255), "000AFF");
    EXPECT_EQ(ColorHexText(255, 255, 255), "FFFFFF");
    EXPECT_EQ(ColorHexText(0xAB, 0x01, 0x00), "AB0100");
}
