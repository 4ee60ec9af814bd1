/*
 * Runs ActionScript 3 movies behind the player's ScriptMachine interface. Load makes a
 * StageBinding, seeds and configures its machine, and stores the binding in state.script;
 * OpenFrame reuses that stored binding, or loads when none is there. Every frame object binds the
 * binding to the current state, timeline and queue and resets the machine's budget when it is
 * made. Avm2Frame runs FrameStart before the timelines move, FrameEnd after the queue is cleared,
 * and collection at Finish. Avm2InputFrame only routes input events.
 */
#include "flash/avm2/stage/avm2_script_machine.h"

#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/stage/stage_input.h"

namespace flash {

namespace {

using avm2::StageBinding;

// The random generator's seed: every load starts the same sequence, so conversions repeat.
constexpr uint64_t kRandomSeed = 0x2545F4914F6CDD1Dull;

class Avm2Frame final : public ScriptFrame {
public:
    // The binding must be bound to this frame's state, timeline and queue before any of the calls
    // below use it.
    Avm2Frame(StageBinding& binding, StageState& state, TimelineExecutor& timeline, ScriptQueue& queue)
        : binding_(binding), queue_(queue) {
        binding_.Bind(state, timeline, queue);
        binding_.machine().ResetBudget();
    }
    void RunInitActions(const ActionProgram&) override {}
    bool ClassRegistered(const std::string&) const override { return false; }
    void Removing(const DisplayObject& node) override { binding_.TimelineRemoving(node); }
    // Before the timelines move: where every object stands, so that those the timelines
    // take away hear removed afterwards.
    void RunFrameStart() override { binding_.FrameStart(); }
    void RunQueue() override {
        // The timelines queue ActionScript 1/2 work only; these movies have none to run.
        queue_.clear();
        // FrameEnd runs only after the queue is emptied, every frame.
        binding_.FrameEnd();
    }
    // Collection happens once per frame, after the queue has run.
    void Finish() override { binding_.Collect(); }

private:
    StageBinding& binding_;
    ScriptQueue& queue_;
};

// Input between frames: the events it calls for, and nothing of a frame's phases.
class Avm2InputFrame final : public ScriptFrame {
public:
    Avm2InputFrame(StageBinding& binding, StageState& state, TimelineExecutor& timeline, ScriptQueue& queue)
        : binding_(binding), queue_(queue) {
        binding_.Bind(state, timeline, queue);
        binding_.machine().ResetBudget();
    }
    void RunInitActions(const ActionProgram&) override {}
    bool ClassRegistered(const std::string&) const override { return false; }
    void Removing(const DisplayObject& node) override { binding_.TimelineRemoving(node); }
    void RunFrameStart() override {}
    void RunQueue() override { queue_.clear(); }
    void Finish() override {}
    void RunInput(const InputEvent& event) override {
        // Once the machine has halted, input only moves the tracked pointer and no script event is
        // run.
        if (binding_.machine().Halted()) {
            TrackPointer(binding_.movie(), binding_.state(), binding_.timeline(), event, nullptr);
            return;
        }
        avm2::RunStageInput(binding_, event);
    }

private:
    StageBinding& binding_;
    ScriptQueue& queue_;
};

class Avm2Machine final : public ScriptMachine {
public:
    explicit Avm2Machine(const Movie& movie) : movie_(movie) {}

    bool CopyableState() const override { return false; }

    // Each load makes a fresh binding, so earlier script state is dropped and the random sequence
    // starts again from the fixed seed.
    std::unique_ptr<ScriptFrame> Load(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue) override {
        auto binding = std::make_shared<StageBinding>(movie_);
        binding->machine().traceSink = Trace();
        binding->machine().SeedRandom(kRandomSeed);
        // The clock starts at 0 on load. OpenFrame then advances it from the frame count.
        binding->machine().clockMs = 0;
        binding->machine().swfVersion = movie_.header.version;
        // The binding is stored as a shared_ptr of StageBinding. OpenFrame, OpenInput and Stopped
        // all look it up as that exact type.
        state.script = binding;
        return std::make_unique<Avm2Frame>(*binding, state, timeline, queue);
    }

    std::unique_ptr<ScriptFrame> OpenFrame(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue) override {
        // The pointer form of any_cast yields null when state.script is empty or holds another
        // type, and that case falls back to a fresh load.
        auto* held = std::any_cast<std::shared_ptr<StageBinding>>(&state.script);
        if (!held || !*held) return Load(state, timeline, queue);
        StageBinding& binding = **held;
        // The header gives the frame rate in units of 1/256 frame per second.
        double rate = movie_.header.frameRate / 256.0;
        // The frame count is incremented before it is used. For example, a frameRate of 6144 gives
        // 24 fps, so the first frame after a load sets the clock to 1000 / 24, about 41.7 ms. A
        // rate of 0 is treated as 12 fps.
        binding.machine().clockMs = static_cast<double>(++binding.frames) * 1000.0 / (rate > 0 ? rate : 12.0);
        return std::make_unique<Avm2Frame>(binding, state, timeline, queue);
    }

    std::unique_ptr<ScriptFrame> OpenInput(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue) override {
        auto* held = std::any_cast<std::shared_ptr<StageBinding>>(&state.script);
        // Input can only be run after a load; without a binding, no input frame is given.
        if (!held || !*held) return nullptr;
        return std::make_unique<Avm2InputFrame>(**held, state, timeline, queue);
    }

    bool Stopped(const StageState& state) const override {
        auto* held = std::any_cast<std::shared_ptr<StageBinding>>(&state.script);
        // The movie counts as stopped only when a binding exists and its machine has halted.
        return held && *held && (*held)->machine().Halted();
    }

private:
    const Movie& movie_;
};

}  // namespace

// Each machine keeps a reference to the movie, so the movie must outlive it.
std::unique_ptr<ScriptMachine> NewActionScript3Machine(const Movie& movie) { return std::make_unique<Avm2Machine>(movie); }

}  // namespace flash
