#pragma once
// Plays a movie frame by frame with its scripts: each frame runs the interval timers
// that are due, the enterFrame handlers, the timelines' advance and then, in order, the
// scripts the frame brought (init actions before their sprite, frame actions, clip
// events, constructors of registered classes). The state it works on is plain data.
#include <optional>

#include "flash/movie/movie.h"
#include "flash/avm1/script_state.h"
#include "flash/display/timeline_executor.h"

namespace flash {

class ActionInterpreter;

class MovieRunner final : private InitActionRunner {
public:
    explicit MovieRunner(const Movie& movie) : movie_(movie), timeline_(movie) {}

    // The movie as loaded: frame 1 shown and its scripts run, the clock at 0, the random
    // generator at its seed.
    StageState Load();
    // One frame of playback. rootFrame, when given, is where the main timeline goes (0-based)
    // whatever its scripts said: the control's explicit seek.
    void Tick(StageState& state, std::optional<uint32_t> rootFrame = std::nullopt);

private:
    void RunInitActions(const ActionProgram& program) override;
    void RunQueue(ActionInterpreter& vm, ScriptQueue& queue);
    void RunTimers(ActionInterpreter& vm);
    void QueueEnterFrame(const StageState& state, ScriptQueue& queue);
    void ShowVariables(ActionInterpreter& vm);
    void Collect(StageState& state);

    const Movie& movie_;
    TimelineExecutor timeline_;
    ActionInterpreter* vm_ = nullptr;  // while a frame runs
    ScriptQueue queue_;                // stays empty for movies without scripts
};

}  // namespace flash
