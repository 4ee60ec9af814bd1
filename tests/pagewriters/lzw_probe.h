#pragma once
// A TIFF 6 LZW decoder for tests: the bytes a code stream stands for, and every code
// with the width it was read at.
#include <cstdint>
#include <string>
#include <vector>

namespace pagetest {

struct TLzwCode {
    int Code = 0, Width = 0;
};

struct TLzwDecoded {
    std::vector<uint8_t> Bytes;
    std::vector<TLzwCode> Codes;
    std::string Error;  // empty when the stream ended with its end code
};

TLzwDecoded DecodeTiffLzw(const std::vector<uint8_t>& stream);

}  // namespace pagetest
