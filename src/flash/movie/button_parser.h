#pragma once
// DefineButton 1-2: the character records of every state (actions are not kept).
#include <vector>

#include "flash/movie/swf_bit_reader.h"
#include "flash/movie/swf_records.h"

namespace flash {

// version: 1 or 2. The reader stands after the button id.
std::vector<ButtonRecord> ParseButton(SwfBitReader& reader, int version);

}  // namespace flash
