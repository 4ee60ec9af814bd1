#pragma once
// Runs a movie's ActionScript 1/2 in the player's frames: each frame runs the interval
// timers that are due and the enterFrame handlers before the timelines move, then, in
// order, the scripts the frame brought (init actions before their sprite, frame actions,
// clip events, constructors of registered classes); at its end text fields show the
// variables bound to them and the heap is swept.
#include <memory>

#include "flash/display/script_machine.h"
#include "flash/movie/movie.h"

namespace flash {

std::unique_ptr<ScriptMachine> NewActionScriptMachine(const Movie& movie);

}  // namespace flash
