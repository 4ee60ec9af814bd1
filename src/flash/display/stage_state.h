#pragma once
// The whole state of a playing movie: what the stage shows, the counters its timelines
// keep, and the part the machine running its scripts keeps. Plain values, so a snapshot
// copies it whole.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "flash/display/display_list.h"
#include "flash/display/pointer_input.h"

namespace flash {

class BitmapData;
// Bitmaps scripts made (BitmapData), by the id their script machine gives them. A snapshot
// shares them until a script changes one, which copies it first.
using ScriptBitmaps = std::map<uint32_t, std::shared_ptr<const BitmapData>>;

struct StageState {
    DisplayObject root;
    uint32_t instances = 0;             // names "instance1", "instance2", ... of unnamed clips
    uint32_t serials = 0;               // the last serial given to a display object
    uint32_t unloading = 0;             // clips left standing for their unload handlers
    std::vector<uint16_t> initialized;  // sprites whose init actions ran, sorted
    PointerState pointer;               // the mouse and keys as the window last gave them
    ScriptBitmaps bitmaps;
    // Bitmaps whose pixels a frame handed to a painter on another thread may still be
    // reading. The painter lets go of them on its own thread, so their use count says
    // nothing certain here: the next change of each copies it first whatever that count.
    std::set<uint32_t> sharedBitmaps;
    void MarkBitmapsShared() {
        sharedBitmaps.clear();
        for (const auto& [id, pixels] : bitmaps) sharedBitmaps.insert(sharedBitmaps.end(), id);
    }
    // Movies Loaders loaded whose objects are on the stage or kept by scripts (see
    // DisplayObject::movie); shared with snapshots.
    std::vector<std::shared_ptr<const Movie>> loadedMovies;
    // The script machine's own state, opaque here; empty for a movie without scripts.
    std::any script;
};

}  // namespace flash
