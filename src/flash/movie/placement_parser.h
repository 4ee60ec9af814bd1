#pragma once
// Display-list tags to commands: PlaceObject 1-3 (with the SWF 8 fields and filter
// lists) and RemoveObject 1-2.
#include <string_view>

#include "flash/movie/swf_bit_reader.h"
#include "flash/movie/swf_records.h"

namespace flash {

// version: 1, 2 or 3. The reader covers the whole tag. Clip event actions are read with at
// most maxActionRecords records in all (0 passes them over); swfVersion sets the width of
// their event flags. A malformed event list keeps the events read before it.
PlaceCommand ParsePlaceObject(SwfBitReader& reader, int version, int swfVersion = 6, size_t maxActionRecords = 0);
// version: 1 or 2.
RemoveCommand ParseRemoveObject(SwfBitReader& reader, int version);
std::vector<FilterRecord> ParseFilterList(SwfBitReader& reader);
std::optional<BlendMode> BlendModeOf(uint8_t value);
// The names scripts give blend modes: a mode's name, and the mode a name gives (nothing for
// a name the player doesn't know).
const char* BlendModeName(BlendMode mode);
std::optional<BlendMode> BlendModeNamed(std::string_view name);

}  // namespace flash
