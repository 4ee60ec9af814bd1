#pragma once
// Action Message Format, versions 0 and 3: what ByteArray.writeObject and readObject
// store. Values are written at the array's position and read from it; objects that
// implement IExternalizable write and read themselves through the same array.
#include <cstdint>

#include "flash/avm2/lib/byte_array_object.h"

namespace flash::avm2::amf {

// Writes v in AMF0 (encoding 0) or AMF3 (any other).
void Write(Machine& m, ByteArrayObject* out, const Value& v, uint32_t encoding);
// Reads one value. Truncated input raises EOFError #2030; malformed input raises
// RangeError #2006 or Error #2173 for externalizable classes that are not; nesting and
// sizes are bounded by the machine's limits.
Value Read(Machine& m, ByteArrayObject* in, uint32_t encoding);

}  // namespace flash::avm2::amf
