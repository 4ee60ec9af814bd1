#pragma once
// The script objects of flash.display.Stage3D and its Context3D, for the stage's
// stage3Ds list.
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

// Stage.stage3Ds: a new Vector.<Stage3D> of the stage's Stage3D objects.
Value Stage3DList(Machine& m, const Value& self, Args args);

}  // namespace flash::avm2
