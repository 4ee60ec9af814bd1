#pragma once
// DefineButton 1-2: the character records of every state and the actions the button runs.
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "flash/movie/swf_bit_reader.h"
#include "flash/movie/swf_records.h"

namespace flash {

struct ButtonDefinition {
    std::vector<ButtonRecord> records;
    std::vector<ButtonAction> actions;
    bool trackAsMenu = false;
};

// Turns an action body into a program (the loader counts what movies spend on actions).
using ActionProgramReader = std::function<ActionProgram(std::span<const uint8_t>)>;

// version: 1 or 2. The reader stands after the button id. A damaged action list keeps
// the actions read before it.
ButtonDefinition ParseButton(SwfBitReader& reader, int version, const ActionProgramReader& readActions);

// The placement that shows a record's character in the button.
PlaceCommand ButtonPlacement(const ButtonRecord& record);

}  // namespace flash
