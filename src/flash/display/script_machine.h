#pragma once
// The machine that runs a movie's scripts, as the movie runner drives it frame by frame.
// The display layer owns these interfaces; each script machine implements them, so the
// timelines never depend on one.
#include <functional>
#include <memory>
#include <string>

#include "flash/display/stage_state.h"
#include "flash/display/timeline_executor.h"

namespace flash {

// One frame's script work on a stage. The timeline asks it for init actions and classes
// while it moves.
class ScriptFrame : public TimelineScripts {
public:
    virtual ~ScriptFrame() = default;
    // What falls due before the timelines move (timers, enterFrame handlers), run at once.
    virtual void RunFrameStart() = 0;
    // Runs the scripts queued so far, in order, while the frame's budget lasts.
    virtual void RunQueue() = 0;
    // The frame's end: text fields show the variables bound to them, garbage is swept.
    virtual void Finish() = 0;
    // A mouse or key event from the window, between frames: the machine moves the pointer
    // state (TrackPointer) and runs what the event calls for.
    virtual void RunInput(const InputEvent&) {}
};

// Where trace() output goes: one call per printed line, without its line end.
using TraceSink = std::function<void(const std::string&)>;

class ScriptMachine {
public:
    virtual ~ScriptMachine() = default;
    // trace() output of every frame from now on; without a sink it is dropped.
    void SetTraceSink(TraceSink sink) { trace_ = std::move(sink); }
    const TraceSink& Trace() const { return trace_; }
    // Whether a copy of a stage's script state is a state of its own, so that snapshots
    // can stand in for replaying; a machine whose objects are shared says no, and the
    // player replays from the start instead.
    virtual bool CopyableState() const { return true; }
    // The first frame of a movie just loaded: the scripts' own state is made afresh in
    // state (globals, built-in classes). The scripts frames bring arrive in queue.
    virtual std::unique_ptr<ScriptFrame> Load(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue) = 0;
    // One more frame of playback on state; the scripts' clock moves on.
    virtual std::unique_ptr<ScriptFrame> OpenFrame(StageState& state, TimelineExecutor& timeline,
                                                   ScriptQueue& queue) = 0;
    // Work on state for an input event between frames; null when the movie's scripts do not
    // hear input (buttons still change state).
    virtual std::unique_ptr<ScriptFrame> OpenInput(StageState&, TimelineExecutor&, ScriptQueue&) { return nullptr; }
    // True once the scripts of state stopped for good: a script ran out of a frame's budget.
    virtual bool Stopped(const StageState&) const { return false; }

private:
    TraceSink trace_;
};

}  // namespace flash
