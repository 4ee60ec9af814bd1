#pragma once
// The whole state of a playing movie: what the stage shows, the counters its timelines
// keep, and the part the machine running its scripts keeps. Plain values, so a snapshot
// copies it whole.
#include <any>
#include <cstdint>
#include <vector>

#include "flash/display/display_list.h"
#include "flash/display/pointer_input.h"

namespace flash {

struct StageState {
    DisplayObject root;
    uint32_t instances = 0;             // names "instance1", "instance2", ... of unnamed clips
    uint32_t serials = 0;               // the last serial given to a display object
    std::vector<uint16_t> initialized;  // sprites whose init actions ran, sorted
    PointerState pointer;               // the mouse and keys as the window last gave them
    // The script machine's own state, opaque here; empty for a movie without scripts.
    std::any script;
};

}  // namespace flash
