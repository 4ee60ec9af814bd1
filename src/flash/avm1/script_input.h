#pragma once
// The mouse and keys for ActionScript 1/2: button actions and button handlers (onPress,
// onRelease, ...), clip events of the mouse and keys, the Mouse and Key listeners, and
// clips dragged with startDrag. The window's events arrive between frames and their
// scripts run at once.
#include <functional>
#include <string>

#include "flash/avm1/action_interpreter.h"
#include "flash/display/pointer_input.h"

namespace flash {

// runQueue runs the scripts queued so far, in order.
void RunScriptInput(ActionInterpreter& vm, const InputEvent& event, const std::function<void()>& runQueue);

// The mouse in a clip's own space, pixels (_xmouse, _ymouse).
double ClipMouse(ActionInterpreter& vm, const std::string& path, uint32_t serial, bool vertical);
// _droptarget of a clip: the slash path of the clip it was let go over, or "".
std::string ClipDropTarget(ActionInterpreter& vm, const DisplayObject& clip);

// startDrag; rect (left, top, right, bottom, pixels of the parent's space) or null.
void StartDrag(ActionInterpreter& vm, const Value& clip, bool lockCenter, const double* rect);
void StopDrag(ActionInterpreter& vm);

namespace builtins {
// Key, Mouse and the clips' startDrag and stopDrag.
void InstallInput(ActionInterpreter& vm);
}  // namespace builtins

}  // namespace flash
