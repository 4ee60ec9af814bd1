#pragma once
// Runs timelines on display objects: entering a clip's first frame, one frame of
// playback for a clip and every clip inside it, and the rewind of a looping timeline.
#include "flash/display_list.h"
#include "flash/movie.h"

namespace flash {

class TimelineExecutor {
public:
    explicit TimelineExecutor(const Movie& movie) : movie_(movie) {}

    // A fresh root showing frame 1.
    DisplayObject NewRoot() const;
    // One frame of playback: the clip goes to its next frame (its timeline loops) and
    // every clip that was already inside it advances once. Returns true when the clip's
    // own timeline wrapped to its first frame. Call it on the root.
    bool Tick(DisplayObject& root) const;

private:
    const Timeline* TimelineFor(const DisplayObject& clip) const;
    void EnterFirstFrame(DisplayObject& clip, int nesting) const;
    void RunFrame(DisplayObject& clip, const Timeline& timeline, uint32_t frame, int nesting, bool dry) const;
    void Rewind(DisplayObject& clip, const Timeline& timeline, int nesting) const;
    bool TickClip(DisplayObject& clip, int nesting) const;
    // dry: only records what goes where, without starting the clips placed.
    void Place(DisplayObject& clip, const PlaceCommand& place, int nesting, bool dry) const;
    void Start(DisplayObject& object, int nesting) const;

    const Movie& movie_;
    // Objects that may still be created in the current operation, so that clips placing
    // clips placing clips cannot grow the stage without bound.
    mutable size_t budget_ = 0;
};

}  // namespace flash
