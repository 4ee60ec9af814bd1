#pragma once
// Matrix3D as other classes hand it out and take it in: sixteen numbers column by column.
#include <array>
#include <optional>

#include "flash/avm2/vm/machine.h"

namespace flash::avm2 {

using Matrix3DRaw = std::array<double, 16>;

// A new Matrix3D holding raw.
Value NewMatrix3D(Machine& m, const Matrix3DRaw& raw);
// The numbers of a Matrix3D, or nothing for anything else.
std::optional<Matrix3DRaw> Matrix3DRawOf(const Value& v);

}  // namespace flash::avm2
