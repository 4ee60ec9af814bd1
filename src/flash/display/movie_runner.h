#pragma once
// Plays a movie frame by frame: the timelines move once per frame, and the machine that
// runs the movie's scripts, when it has any, works around them: first what falls due
// before they move, then, in order, the scripts the frame brought. The state it works on
// is plain data.
#include <memory>
#include <optional>

#include "flash/display/script_machine.h"
#include "flash/display/stage_state.h"
#include "flash/display/timeline_executor.h"
#include "flash/movie/movie.h"

namespace flash {

class MovieRunner final {
public:
    // scripts runs the movie's scripts; a movie without any plays without it.
    MovieRunner(const Movie& movie, std::unique_ptr<ScriptMachine> scripts);

    // The movie as loaded: frame 1 shown and its scripts run.
    StageState Load();
    // One frame of playback. rootFrame, when given, is where the main timeline goes (0-based)
    // whatever its scripts said: the control's explicit seek.
    void Tick(StageState& state, std::optional<uint32_t> rootFrame = std::nullopt);
    // A mouse or key event from the window, between frames: buttons change state and the
    // scripts run what it calls for at once.
    void Input(StageState& state, const InputEvent& event);
    // True once the movie's scripts stopped for good in state (see ScriptMachine::Stopped).
    bool ScriptsStopped(const StageState& state) const { return scripts_ && scripts_->Stopped(state); }
    // trace() output of the movie's scripts.
    void SetTraceSink(TraceSink sink);
    // Whether stages can be copied as snapshots (see ScriptMachine::CopyableState).
    bool CopyableState() const { return !scripts_ || scripts_->CopyableState(); }

private:
    const Movie& movie_;
    TimelineExecutor timeline_;
    std::unique_ptr<ScriptMachine> scripts_;
    ScriptQueue queue_;  // for movies without scripts, where it stays empty
};

}  // namespace flash
