#pragma once
// Whole-buffer zlib compression and expansion, for the compressed text chunk.
#include <cstdint>
#include <string>
#include <vector>

namespace png {

struct TZlibResult {
    bool Success = false;
    int Code = 0;                // zlib's result when Success is false
    std::vector<uint8_t> Bytes;  // the output
    std::string ErrorText;       // zlib's message (or our own) when Success is false
};

// One zlib stream of the whole input at the level; zlib's defaults otherwise.
TZlibResult DeflateBuffer(const uint8_t* data, size_t count, int level);
// Inflates one zlib stream to its end. Data that needs a dictionary, is cut short or
// would expand past maxOutput bytes fails.
TZlibResult InflateBuffer(const uint8_t* data, size_t count, uint64_t maxOutput);

}  // namespace png
