#pragma once
// Shape tags to plain records: style arrays (also those inside the records) and the
// edge and style-change records of DefineShape 1-4, glyph shapes and morph shapes.
#include "flash/movie/swf_bit_reader.h"
#include "flash/movie/swf_records.h"

namespace flash {

// maxRecords bounds the records and styles one shape may hold; more raise EMovieFormat.
// version: 1..4 for DefineShape, DefineShape2, 3, 4. The reader stands after the character id.
ShapeData ParseShape(SwfBitReader& reader, int version, size_t maxRecords);
// A glyph or other bare SHAPE: no style arrays, fill and line bits first.
ShapeData ParseBareShape(SwfBitReader& reader, size_t maxRecords);
// version: 1 or 2. The reader stands after the character id.
MorphShapeData ParseMorphShape(SwfBitReader& reader, int version, size_t maxRecords);

}  // namespace flash
