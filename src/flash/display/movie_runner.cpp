/*
 * Drives a movie through loading, input events and frame ticks, making a fresh ScriptQueue for
 * each call and, when scripts exist, a fresh ScriptFrame. The timeline is bound to the state,
 * queue and frame before anything moves, and the frame runs its queue and finishes afterward.
 * Without a script machine the timeline is bound with a null frame.
 */
#include "flash/display/movie_runner.h"

namespace flash {

// The machine is dropped when the movie has no scripts, so every later call takes the script-free
// path.
MovieRunner::MovieRunner(const Movie& movie, std::unique_ptr<ScriptMachine> scripts)
    : movie_(movie), timeline_(movie), scripts_(movie.hasScripts ? std::move(scripts) : nullptr) {}

void MovieRunner::SetTraceSink(TraceSink sink) {
    if (scripts_) scripts_->SetTraceSink(std::move(sink));
}

StageState MovieRunner::Load() {
    StageState state;
    ScriptQueue queue;
    std::unique_ptr<ScriptFrame> scripts = scripts_ ? scripts_->Load(state, timeline_, queue) : nullptr;
    timeline_.Bind(state, queue, scripts.get());
    timeline_.StartRoot();
    if (scripts) {
        // Scripts queued while the root started run now, and only then is the frame closed.
        scripts->RunQueue();
        scripts->Finish();
    }
    return state;
}

void MovieRunner::Input(StageState& state, const InputEvent& event) {
    ScriptQueue queue;
    std::unique_ptr<ScriptFrame> scripts = scripts_ ? scripts_->OpenInput(state, timeline_, queue) : nullptr;
    timeline_.Bind(state, queue, scripts.get());
    if (!scripts) {
        // Without scripts the event goes straight to pointer tracking, with no handlers.
        TrackPointer(movie_, state, timeline_, event, nullptr);
        queue_.clear();
        return;
    }
    scripts->RunInput(event);
    scripts->RunQueue();
    scripts->Finish();
}

void MovieRunner::Tick(StageState& state, std::optional<uint32_t> rootFrame) {
    if (!scripts_) {
        // Nothing to run: only the timelines move.
        queue_.clear();
        timeline_.Bind(state, queue_, nullptr);
        timeline_.Advance(rootFrame);
        return;
    }
    ScriptQueue queue;
    std::unique_ptr<ScriptFrame> scripts = scripts_->OpenFrame(state, timeline_, queue);
    timeline_.Bind(state, queue, scripts.get());
    // Handlers of enterFrame run before the frame's own actions.
    scripts->RunFrameStart();
    timeline_.Advance(rootFrame);
    // The queue filled by the advance runs only after the timelines have moved.
    scripts->RunQueue();
    scripts->Finish();
}

}  // namespace flash
