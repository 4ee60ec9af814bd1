/*
 * Decodes a TIFF-style LZW code stream bit by bit, most significant bit first, and logs every code
 * with its width alongside the bytes the stream expands to. The string table starts with 256
 * single-byte entries plus two reserved slots for the clear code 256 and the end code 257. A clear
 * resets the table and the width to 9. Decoding stops at the end code, or with Error set when the
 * bits run out, a code is not yet defined, or the table passes 4096 entries.
 */
#include "lzw_probe.h"

namespace pagetest {

TLzwDecoded DecodeTiffLzw(const std::vector<uint8_t>& stream)
{
    TLzwDecoded out;
    std::vector<std::vector<uint8_t>> table;
    const auto reset = [&table] {
        table.assign(258, {});
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i)};
    };
    reset();
    size_t bit = 0;
    int width = 9;
    int old = -1;
    for (;;) {
        if (bit + static_cast<size_t>(width) > stream.size() * 8) {
            out.Error = "stream ends without an end code";
            return out;
        }
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code = (code << 1) | ((stream[bit >> 3] >> (7 - (bit & 7))) & 1);
        out.Codes.push_back({code, width});
        if (code == 257)
            return out;
        if (code == 256) {
            reset();
            width = 9;
            old = -1;
            continue;
        }
        std::vector<uint8_t> entry;
        if (code < static_cast<int>(table.size())) {
            entry = table[static_cast<size_t>(code)];
        } else if (code == static_cast<int>(table.size()) && old >= 0) {
            // A code one past the table is the string being defined right now: the previous string
            // plus its own first byte, so old "A" gives "AA".
            entry = table[static_cast<size_t>(old)];
            entry.push_back(entry.front());
        } else {
            out.Error = "code " + std::to_string(code) + " not in the table";
            return out;
        }
        out.Bytes.insert(out.Bytes.end(), entry.begin(), entry.end());
        if (old >= 0) {
            std::vector<uint8_t> added = table[static_cast<size_t>(old)];
            added.push_back(entry.front());
            table.push_back(std::move(added));
        }
        old = code;
        // TIFF switches one code early: after entry 510, 1022 and 2046 are added.
        const size_t next = table.size();
        // Once the table reaches 511 entries, with 510 as the last index, the next code is read at
        // 10 bits rather than waiting for 512.
        width = next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
        if (next > 4096) {
            out.Error = "table overflow";
            return out;
        }
    }
}

}  // namespace pagetest
