#include "png/png_crc.h"

#include <array>

namespace png {

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the classic byte-at-a-time table; tables 1 to 7 let the loop take eight
// bytes per step (the register after k further zero bytes), which keeps the CRC far
// below deflate's cost on large frames.
CrcTables BuildCrcTables()
{
    CrcTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][b] = c;
    }
    for (uint32_t b = 0; b < 256; ++b)
        for (size_t k = 1; k < 8; ++k)
            t[k][b] = t[0][t[k - 1][b] & 0xFF] ^ (t[k - 1][b] >> 8);
    return t;
}

const CrcTables& Tables()
{
    static const CrcTables tables = BuildCrcTables();
    return tables;
}

}  // namespace

uint32_t UpdateCrc(uint32_t crcRegister, const uint8_t* data, size_t count)
{
    const CrcTables& t = Tables();
    uint32_t c = crcRegister;
    while (count >= 8) {
        uint32_t lo = c ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                           uint32_t(data[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
        data += 8;
        count -= 8;
    }
    while (count-- > 0)
        c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    return c;
}

uint32_t ChunkCrc(const char name[4], const uint8_t* data, size_t count)
{
    uint32_t c = UpdateCrc(kCrcStart, reinterpret_cast<const uint8_t*>(name), 4);
    return ~UpdateCrc(c, data, count);
}

}  // namespace png
