/*
 * Plays a movie's timelines over a tree of display objects. A new root or newly placed clip enters
 * frame 0, each tick moves every clip one frame on, and a clip passing its last frame is rebuilt
 * from frame 0, keeping the objects whose character still matches. Frame commands place, move,
 * replace or remove children by depth. A shared budget, reset by NewRoot and by Tick, caps the
 * objects one operation may create, and the nesting limit caps recursion.
 */
#include "flash/timeline_executor.h"

namespace flash {
namespace {

// Only the properties a command carries are copied; the rest keep their current values, so a move
// may change just the matrix.
void ApplyProperties(DisplayObject& o, const PlaceCommand& p) {
    if (p.matrix) o.matrix = *p.matrix;
    if (p.colorTransform) o.colorTransform = *p.colorTransform;
    if (p.ratio) o.ratio = *p.ratio;
    if (p.clipDepth) o.clipDepth = *p.clipDepth;
    if (p.name) o.name = *p.name;
    if (p.blendMode) o.blendMode = *p.blendMode;
    if (p.filters) o.filters = *p.filters;
    if (p.cacheAsBitmap) o.cacheAsBitmap = *p.cacheAsBitmap;
    if (p.visible) o.visible = *p.visible;
    if (p.backgroundColor) o.opaqueBackground = *p.backgroundColor;
}

// Properties a rewind gives back to an object that stays.
void CopyPlacement(DisplayObject& to, const DisplayObject& from) {
    to.matrix = from.matrix;
    to.colorTransform = from.colorTransform;
    to.ratio = from.ratio;
    to.clipDepth = from.clipDepth;
    to.name = from.name;
    to.blendMode = from.blendMode;
    to.filters = from.filters;
    to.cacheAsBitmap = from.cacheAsBitmap;
    to.visible = from.visible;
    to.opaqueBackground = from.opaqueBackground;
}

// Counts descendants only: the root itself is not part of the total Tick compares with the object
// limit.
size_t CountObjects(const DisplayObject& o) {
    size_t n = o.children.size();
    for (const DisplayObject& c : o.children) n += CountObjects(c);
    return n;
}

}  // namespace

DisplayObject TimelineExecutor::NewRoot() const {
    // No objects exist yet, so a new root starts with the whole limit to spend.
    budget_ = movie_.limits.maxDisplayObjects;
    DisplayObject root;
    root.isClip = true;
    root.isRoot = true;
    Start(root, 0);
    return root;
}

const Timeline* TimelineExecutor::TimelineFor(const DisplayObject& clip) const {
    if (clip.isRoot) return &movie_.root;
    return clip.isClip ? movie_.TimelineOf(clip.characterId) : nullptr;
}

void TimelineExecutor::Start(DisplayObject& object, int nesting) const {
    object.placedThisTick = true;
    // Only objects whose character has a timeline become clips; the rest are never ticked.
    object.isClip = object.isRoot || movie_.TimelineOf(object.characterId) != nullptr;
    object.frame = 0;
    // Restarting drops the children, so a replaced character's old content goes with it.
    object.children.clear();
    const Timeline* timeline = TimelineFor(object);
    // Clips nested deeper than the limit stay empty, which also ends self-containing clips.
    if (!timeline || nesting > movie_.limits.maxNesting) return;
    RunFrame(object, *timeline, 0, nesting, false);
}

void TimelineExecutor::RunFrame(DisplayObject& clip, const Timeline& timeline, uint32_t frame, int nesting,
                                bool dry) const {
    // A frame past the timeline's command lists runs nothing.
    if (frame >= timeline.frames.size()) return;
    for (const FrameCommand& command : timeline.frames[frame]) {
        if (const auto* place = std::get_if<PlaceCommand>(&command)) {
            Place(clip, *place, nesting, dry);
        } else if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
            clip.RemoveAt(remove->depth);
        }
    }
}

void TimelineExecutor::Place(DisplayObject& clip, const PlaceCommand& p, int nesting, bool dry) const {
    DisplayObject* existing = clip.ChildAt(p.depth);
    // A move onto an occupied depth changes that object in place; a move to an empty depth that
    // names a character falls through and places a new one.
    if (p.move && existing) {
        if (p.characterId && *p.characterId != existing->characterId) {
            // Replacing keeps the placement and starts the new character afresh.
            existing->characterId = *p.characterId;
            if (!dry) Start(*existing, nesting + 1);
        }
        ApplyProperties(*existing, p);
        return;
    }
    // Nothing is placed when no character is named and no object is there to move.
    if (!p.characterId) return;
    if (!dry) {
        // Dry runs spend no budget: Rewind charges only for the objects it actually starts.
        if (budget_ == 0) return;
        --budget_;
    }
    DisplayObject object;
    object.depth = p.depth;
    object.characterId = *p.characterId;
    ApplyProperties(object, p);
    DisplayObject& placed = clip.Put(std::move(object));
    if (!dry) Start(placed, nesting + 1);
}

void TimelineExecutor::Rewind(DisplayObject& clip, const Timeline& timeline, int nesting) const {
    DisplayObject target;
    // A dry run of frame 0 yields the wanted children, placed but not started and not charged.
    RunFrame(target, timeline, 0, nesting, true);
    std::vector<DisplayObject> children;
    children.reserve(target.children.size());
    for (DisplayObject& wanted : target.children) {
        DisplayObject* existing = clip.ChildAt(wanted.depth);
        // The same character at the same depth is kept, with its children and frame, and takes
        // frame 0's placement.
        if (existing && existing->characterId == wanted.characterId) {
            DisplayObject kept = std::move(*existing);
            CopyPlacement(kept, wanted);
            children.push_back(std::move(kept));
        } else if (budget_ > 0) {
            --budget_;
            Start(wanted, nesting + 1);
            children.push_back(std::move(wanted));
        }
    }
    // Children that frame 0 does not place are dropped here, as are objects at a reused depth
    // whose character differs.
    clip.children = std::move(children);
}

bool TimelineExecutor::Tick(DisplayObject& root) const {
    size_t live = CountObjects(root);
    // The tick may create what is left under the limit; a limit of 1000 with 990 live objects
    // allows 10, and 1000 or more live allows none.
    budget_ = live < movie_.limits.maxDisplayObjects ? movie_.limits.maxDisplayObjects - live : 0;
    return TickClip(root, 0);
}

bool TimelineExecutor::TickClip(DisplayObject& clip, int nesting) const {
    const Timeline* timeline = TimelineFor(clip);
    if (!timeline || nesting > movie_.limits.maxNesting) return false;
    // Cleared so that only the children this frame places or restarts end up marked; those are
    // skipped below because they have just entered their first frame.
    for (DisplayObject& child : clip.children) child.placedThisTick = false;
    bool wrapped = false;
    // A timeline of one frame neither reruns nor rewinds; the clip stays at frame 0.
    if (timeline->frameCount > 1) {
        uint32_t next = clip.frame + 1;
        if (next >= timeline->frameCount) {
            Rewind(clip, *timeline, nesting);
            clip.frame = 0;
            wrapped = true;
        } else {
            RunFrame(clip, *timeline, next, nesting, false);
            clip.frame = next;
        }
    }
    // Children marked as placed this tick start advancing on the next tick.
    for (DisplayObject& child : clip.children)
        if (child.isClip && !child.placedThisTick) TickClip(child, nesting + 1);
    return wrapped;
}

}  // namespace flash
