#pragma once
// The mouse and keys for ActionScript 3. The interactive object under the mouse (the
// deepest whose ancestors let their children take the mouse; what is not interactive
// gives the mouse to its container, nothing at all to the stage) hears MouseEvent through
// the capture, target and bubble phases; objects the mouse enters and leaves hear rollOver
// and rollOut; a press and release on one object make a click. KeyboardEvent goes to the
// stage. Buttons show their states as the mouse moves over and presses them.
#include "flash/avm2/stage/stage_binding.h"
#include "flash/display/pointer_input.h"

namespace flash::avm2 {

// From the object's own space to the stage's, twips.
flash::Matrix ToStageOf(StageBinding& b, DisplayObjectObject* o);
// One event from the window, between frames.
void RunStageInput(StageBinding& b, const flash::InputEvent& e);
// mouseX and mouseY of a display object: the mouse in its own space, pixels.
Value MouseX(Machine& m, const Value& self, Args);
Value MouseY(Machine& m, const Value& self, Args);

}  // namespace flash::avm2
