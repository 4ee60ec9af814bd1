#pragma once
// Runs a movie's ActionScript 3 in the player's frames, in the reference player's order:
// enterFrame before the timelines move; then the bytecode of frames reached, the new
// objects' constructors, frameConstructed, frame scripts and exitFrame. Stages share
// their machine, so the player replays from the start instead of keeping snapshots.
#include <memory>

#include "flash/display/script_machine.h"
#include "flash/movie/movie.h"

namespace flash {

std::unique_ptr<ScriptMachine> NewActionScript3Machine(const Movie& movie);

}  // namespace flash
