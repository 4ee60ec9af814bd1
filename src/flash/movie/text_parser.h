#pragma once
// Font and static text tags: DefineFont 1-3 glyph shapes, codes and advances, and
// the text records of DefineText 1-2.
#include "flash/movie/swf_bit_reader.h"
#include "flash/movie/swf_records.h"

namespace flash {

// version: 1, 2 or 3. The reader covers the whole tag. maxRecords bounds the records
// of all glyphs together.
FontData ParseFont(SwfBitReader& reader, int version, size_t maxRecords);
// version: 1 or 2. The reader stands after the character id.
TextData ParseText(SwfBitReader& reader, int version);

}  // namespace flash
