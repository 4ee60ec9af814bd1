#pragma once
// Reads the abcFile of a DoABC or DoABC2 tag. Every count is checked against the bytes
// left before anything is allocated and every index against the table it names, so a
// malformed file gives a clear error instead of a crash or a huge allocation.
#include <cstdint>
#include <span>
#include <string>

#include "flash/avm2/abc/abc_file.h"
#include "platform/exceptions.h"

namespace flash::avm2 {

class EAbcFormat : public platform::EReadError {
    using platform::EReadError::EReadError;
};

struct AbcLimits {
    size_t maxBytes = size_t(64) << 20;         // of one abcFile
    size_t maxTraitsPerTable = size_t(1) << 16;  // traits of one class, script or body
    size_t maxTypeParams = 8;                    // of one TypeName
};

// Raises EAbcFormat, naming what is wrong and where.
AbcFile ReadAbc(std::span<const uint8_t> bytes, const AbcLimits& limits = {});

// Tag codes of the movie file that carry or name ActionScript 3.
constexpr uint16_t kTagDoAbc = 72;     // the abcFile alone
constexpr uint16_t kTagDoAbc2 = 82;    // flags, a name, the abcFile
constexpr uint16_t kTagSymbolClass = 76;

struct DoAbcTag {
    uint32_t flags = 0;  // 1: lazy initialise
    std::string name;
    std::span<const uint8_t> abc;
};
// Splits a DoABC (72) or DoABC2 (82) tag body; raises EAbcFormat when it is cut short.
DoAbcTag ReadDoAbcTag(uint16_t code, std::span<const uint8_t> body);

}  // namespace flash::avm2
