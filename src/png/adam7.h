#pragma once
// The seven passes of the PNG standard's Adam7 interlacing, shared by writer and reader.
#include <array>
#include <cstdint>

namespace png::internal {

struct Adam7Pass {
    uint32_t startRow, startColumn, rowStep, columnStep;

    // Pixels of an image row that fall in this pass.
    uint64_t Width(uint32_t imageWidth) const
    {
        return (uint64_t(imageWidth) + columnStep - startColumn - 1) / columnStep;
    }
};

inline constexpr Adam7Pass kAdam7[7] = {
    {0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4}, {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1},
};

inline bool IsIdentity(const std::array<uint8_t, 256>& table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] != i)
            return false;
    return true;
}

}  // namespace png::internal
