#include "flash/avm1/action_script_machine.h"

#include <algorithm>
#include <map>
#include <set>

#include "flash/avm1/action_interpreter.h"
#include "flash/avm1/script_builtins.h"
#include "flash/avm1/script_input.h"
#include "flash/render/bitmap_data.h"

namespace flash {
namespace {

// Timers that fall due several times in one frame fire at most this often.
constexpr int kMaxTimerRunsPerFrame = 10;
// The heap is swept when it has grown this much since the last sweep.
constexpr size_t kCollectFloor = 4096;
constexpr int64_t kCollectBitmapPixels = int64_t(1) << 24;

// Whether the object or its prototypes hold a function under name (getters are not run).
bool HasFunctionMember(const ObjectHeap& heap, ObjectId id, const std::string& name) {
    for (int hops = 0; id && hops < 256; ++hops) {
        const ScriptObject* o = heap.Find(id);
        if (!o) return false;
        auto it = o->properties.find(name);
        if (it != o->properties.end()) {
            const ScriptObject* f = it->second.value.kind == Value::Object ? heap.Find(it->second.value.object) : nullptr;
            return f && (f->kind == ObjectKind::Function || f->kind == ObjectKind::Native);
        }
        id = o->proto;
    }
    return false;
}

void AddRoot(std::vector<ObjectId>& roots, const Value& v) {
    if (v.kind == Value::Object) roots.push_back(v.object);
}

size_t DrawnEdges(const DisplayObject& o) {
    size_t n = o.drawing ? o.drawing->EdgeCount() : 0;
    for (const DisplayObject& child : o.children) n += DrawnEdges(child);
    return n;
}

void ClipRoots(const DisplayObject& o, std::vector<ObjectId>& roots) {
    if (o.object) roots.push_back(o.object);
    // Shown bitmaps keep their BitmapData.
    if (o.bitmap) roots.push_back(o.bitmap);
    if (o.drawing)
        for (uint32_t id : o.drawing->ScriptBitmaps()) roots.push_back(id);
    for (const DisplayObject& child : o.children) ClipRoots(child, roots);
}

// Calls that end quietly when the script goes wrong; a throw no script caught is logged.
template <typename F>
void Guarded(ActionInterpreter& vm, F&& f) {
    try {
        f();
    } catch (const ScriptAbort&) {
    } catch (const ScriptThrow& thrown) {
        vm.Uncaught(thrown.value);
    }
}

// The scripts' state in a stage; a stage without one gets a fresh one.
ScriptState& ScriptsOf(const Movie& movie, StageState& state) {
    if (ScriptState* s = ScriptStateOf(state)) return *s;
    return state.script.emplace<ScriptState>(movie.Version() < 7, movie.limits.script.heapObjects);
}

class ActionScriptFrame final : public ScriptFrame {
public:
    ActionScriptFrame(const Movie& movie, StageState& state, TimelineExecutor& timeline, ScriptQueue& queue,
                      const TraceSink& trace)
        : movie_(movie), state_(state), script_(ScriptsOf(movie, state)), queue_(queue),
          vm_(movie, state, script_, timeline, queue), trace_(&trace) {
        vm_.SetTraceSink(&trace);
    }

    // A movie just loaded: the drawing allowance whole, the global object and classes made.
    void Start() {
        script_.drawingRoom = movie_.limits.script.drawingEdges;
        InstallBuiltins(vm_);
    }
    void MoveClock() { script_.clock = static_cast<double>(++script_.frames) * FrameMilliseconds(); }
    // A frame of playback, as against input between frames, lasts until the next is due.
    void SpanFrame() { spansTime_ = true; }

    void RunInitActions(const ActionProgram& program) override {
        if (script_.Halted()) return;
        vm_.RunInClip(program, Value::ClipAt("_level0", state_.root.serial));
        NoteBudget();
    }
    bool ClassRegistered(const std::string& linkage) const override { return script_.classes.count(linkage) > 0; }
    bool HasUnloadMethod(const DisplayObject& clip) const override {
        return HasFunctionMember(script_.heap, clip.object, "onUnload");
    }
    void Warn(const std::string& text) override {
        if (trace_ && *trace_) (*trace_)("Warning: " + text);
    }

    void RunFrameStart() override {
        if (script_.Halted()) return;
        size_t drawn = DrawnEdges(state_.root);
        script_.drawingRoom = movie_.limits.script.drawingEdges - std::min(drawn, movie_.limits.script.drawingEdges);
        RunTimers();
        RunQueue();
    }
    void EnteringFrame(const DisplayObject& clip, const std::string& path) override {
        if (clip.events)
            for (const ClipEventAction& e : *clip.events)
                if (e.events & clip_event::EnterFrame)
                    queue_.push_back({PendingScript::Event, path, clip.serial, e.program, {}, false, true});
        if (clip.object && HasFunctionMember(script_.heap, clip.object, "onEnterFrame"))
            queue_.push_back({PendingScript::Method, path, clip.serial, nullptr, "onEnterFrame", false, true});
    }
    void RunQueue() override;
    void BindNewFields() { ShowVariables(true); }
    void RunInput(const InputEvent& event) override {
        if (script_.Halted()) {
            TrackPointer(movie_, state_, vm_.timeline(), event, nullptr);
            return;
        }
        RunScriptInput(vm_, event, [this] { RunQueue(); });
        NoteBudget();
    }
    void Finish() override {
        // What fell due within the frame (loads that failed at once) is told before it ends,
        // and timers keep firing on the player's clock until the next frame is due.
        if (!script_.Halted()) RunTimers();
        if (!script_.Halted() && spansTime_) RunTimersUntil(script_.clock + FrameMilliseconds());
        if (!script_.Halted()) ShowVariables();
        NoteBudget();
        if (script_.quitAsked) script_.quit = true;
        Collect();
    }

private:
    // A frame's instructions all spent stop the movie's scripts for good.
    void NoteBudget() {
        if (vm_.BudgetSpent()) script_.stopped = true;
    }
    // The clip when it is on the stage: neither it nor a clip holding it kept only for its
    // unload handlers.
    const DisplayObject* Shown(const Value& clip) {
        const DisplayObject* d = vm_.FindClip(clip);
        if (!d || d->unloading) return nullptr;
        if (!state_.unloading) return d;
        for (size_t dot = clip.text.find('.'); (dot = clip.text.find('.', dot + 1)) != std::string::npos;)
            if (const DisplayObject* holder = vm_.FindClip(clip.text.substr(0, dot)); holder && holder->unloading)
                return nullptr;
        return d;
    }
    void RunTimers();
    void RunTimersUntil(double end);
    // Runs the timer's function; true when it was a one-shot timer, now gone.
    bool Fire(std::vector<IntervalTimer>::iterator timer);
    double FrameMilliseconds() const {
        double rate = movie_.header.frameRate / 256.0;
        return 1000.0 / (rate > 0 ? rate : 12.0);
    }
    void ShowVariables(bool newOnly = false);
    void Collect();

    const Movie& movie_;
    StageState& state_;
    ScriptState& script_;
    ScriptQueue& queue_;
    ActionInterpreter vm_;
    const TraceSink* trace_;
    bool spansTime_ = false;
};

void ActionScriptFrame::RunQueue() {
    NoteBudget();
    if (script_.Halted()) {
        queue_.clear();
        return;
    }
    script_.rootFrameReached = std::max(script_.rootFrameReached, state_.root.frame);
    // Fields placed in this frame give their variables a first value before any script reads them.
    BindNewFields();
    while (!queue_.empty() && !vm_.BudgetSpent()) {
        PendingScript s = std::move(queue_.front());
        queue_.pop_front();
        Value clip = Value::ClipAt(s.path, s.serial);
        // The frame's walk may have taken the clip away after queueing its enterFrame.
        const DisplayObject* shown = nullptr;
        if (s.whileShown && !(shown = Shown(clip))) continue;
        switch (s.kind) {
        case PendingScript::Frame:
            // Actions of a clip that is gone do not run, nor those of one kept only for
            // its unload handler.
            if (const DisplayObject* d = vm_.FindClip(clip); d && !d->unloading) vm_.RunInClip(s.program, clip);
            break;
        case PendingScript::Event: vm_.RunInClip(s.program, clip); break;
        case PendingScript::Method: {
            const DisplayObject* d = shown ? shown : vm_.FindClip(clip);
            if (!d || !HasFunctionMember(script_.heap, d->object, s.method)) break;
            Guarded(vm_, [&] { vm_.Call(vm_.Get(clip, s.method), clip, {}); });
            break;
        }
        case PendingScript::Construct: {
            std::optional<std::string> linkage;
            if (!s.method.empty()) {
                linkage = s.method;
            } else if (const DisplayObject* d = vm_.FindClip(clip)) {
                linkage = vm_.timeline().RegisteredClass(d->characterId);
                // No class: its on(construct) handlers build it.
                if (!linkage && d->events) {
                    std::shared_ptr<const ClipEventList> events = d->events;
                    for (const ClipEventAction& e : *events)
                        if (e.events & clip_event::Construct) vm_.RunInClip(e.program, clip);
                }
            }
            if (linkage) Guarded(vm_, [&] { vm_.ConstructClip(clip, *linkage); });
            break;
        }
        }
    }
    NoteBudget();
    if (script_.Halted()) queue_.clear();
}

void ActionScriptFrame::RunTimers() {
    ScriptState& s = script_;
    std::vector<uint32_t> ids;
    for (const IntervalTimer& t : s.intervals) ids.push_back(t.id);
    for (uint32_t id : ids) {
        for (int run = 0; run < kMaxTimerRunsPerFrame && !vm_.BudgetSpent(); ++run) {
            auto it = std::find_if(s.intervals.begin(), s.intervals.end(), [&](const IntervalTimer& t) { return t.id == id; });
            if (it == s.intervals.end() || it->due > s.clock) break;
            if (Fire(it)) break;
        }
        // A timer that fell far behind starts again from now rather than catching up.
        auto it = std::find_if(s.intervals.begin(), s.intervals.end(), [&](const IntervalTimer& t) { return t.id == id; });
        if (it != s.intervals.end() && it->due <= s.clock) it->due = s.clock + it->period;
    }
}

bool ActionScriptFrame::Fire(std::vector<IntervalTimer>::iterator timer) {
    // A one-shot timer goes before it runs, a repeating one is due a period later.
    IntervalTimer t = *timer;
    if (t.once) script_.intervals.erase(timer);
    else timer->due += timer->period;
    Guarded(vm_, [&] {
        if (t.method.empty()) vm_.Call(t.function, Value{}, t.args);
        else vm_.CallMethod(t.function, t.method, t.args);
    });
    return t.once;
}

void ActionScriptFrame::RunTimersUntil(double end) {
    // The player looks at its timers many times a frame: those due before the next frame
    // fire in the order they fall due, each seeing the clock at its time. Timers due at one
    // moment fire together before the scripts they queued run.
    ScriptState& s = script_;
    std::map<uint32_t, int> runs;
    while (!script_.Halted() && !vm_.BudgetSpent()) {
        double at = end;
        for (const IntervalTimer& t : s.intervals)
            if (t.due < at && runs[t.id] < kMaxTimerRunsPerFrame) at = t.due;
        if (at >= end) break;
        s.clock = std::max(s.clock, at);
        std::vector<uint32_t> ids;
        for (const IntervalTimer& t : s.intervals)
            if (t.due <= at && runs[t.id] < kMaxTimerRunsPerFrame) ids.push_back(t.id);
        for (uint32_t id : ids) {
            auto it = std::find_if(s.intervals.begin(), s.intervals.end(), [&](const IntervalTimer& t) { return t.id == id; });
            if (it == s.intervals.end() || vm_.BudgetSpent()) continue;
            ++runs[id];
            Fire(it);
        }
        RunQueue();
    }
    // A timer that fell far behind starts again with the next frame rather than catching up.
    for (IntervalTimer& t : s.intervals) t.due = std::max(t.due, end);
}

void ActionScriptFrame::ShowVariables(bool newOnly) {
    // Most movies bind no field to a variable: they skip the walk over the stage.
    if (script_.boundFields < 0) {
        script_.boundFields = 0;
        for (const auto& [id, c] : movie_.dictionary) {
            const auto* f = std::get_if<EditTextCharacter>(c.get());
            if (f && !f->variableName.empty()) script_.boundFields = 1;
        }
    }
    if (!script_.boundFields) return;
    struct Bound {
        Value field, parent;
        std::string variable;
    };
    std::vector<Bound> bound;
    struct Walk {
        const Movie& movie;
        std::vector<Bound>& bound;
        void Visit(const DisplayObject& o, const std::string& path, int nesting) {
            if (nesting > movie.limits.maxNesting) return;
            for (const DisplayObject& child : o.children) {
                if (child.name.empty()) continue;
                std::string childPath = ChildPath(path, child.name);
                const EditTextCharacter* f = TextFieldOf(movie, child);
                if (f && !f->variableName.empty())
                    bound.push_back({Value::ClipAt(childPath, child.serial), Value::ClipAt(path, o.serial), f->variableName});
                if (child.isClip) Visit(child, childPath, nesting + 1);
            }
        }
    } walk{movie_, bound};
    walk.Visit(state_.root, "_level0", 0);
    // Fields gone from the stage, or no longer bound, forget what they showed.
    if (!newOnly && !script_.fieldBindings.empty()) {
        std::set<uint32_t> serials;
        for (const Bound& b : bound) serials.insert(b.field.object);
        std::erase_if(script_.fieldBindings, [&](const auto& entry) { return !serials.count(entry.first); });
    }
    for (const Bound& b : bound) {
        if (vm_.BudgetSpent()) break;
        Guarded(vm_, [&] { vm_.ShowVariable(b.field, b.parent, b.variable, newOnly); });
    }
}

void ActionScriptFrame::Collect() {
    ScriptState& s = script_;
    // Bitmaps' pixels weigh more than their objects: many of them call for a collection.
    int64_t bitmapPixels = 0;
    for (const auto& [id, b] : state_.bitmaps) bitmapPixels += b ? int64_t(b->Width()) * b->Height() : 0;
    if (s.heap.Live() < std::max(kCollectFloor, 2 * s.liveAfterCollect) && bitmapPixels < kCollectBitmapPixels) return;
    std::vector<ObjectId> roots{s.global};
    const Prototypes& p = s.protos;
    for (ObjectId id : {p.object, p.function, p.array, p.string, p.number, p.boolean, p.date, p.clip, p.color, p.error,
                        p.textField, p.broadcaster})
        roots.push_back(id);
    for (const auto& [name, id] : s.classes) roots.push_back(id);
    for (const IntervalTimer& t : s.intervals) {
        AddRoot(roots, t.function);
        for (const Value& v : t.args) AddRoot(roots, v);
    }
    for (const auto& [serial, b] : s.fieldBindings)
        if (b.shown) AddRoot(roots, *b.shown);
    ClipRoots(state_.root, roots);
    s.heap.Collect(roots);
    s.liveAfterCollect = s.heap.Live();
    // Pixels of collected bitmaps go with them.
    std::erase_if(state_.bitmaps, [&](const auto& entry) {
        const ScriptObject* o = s.heap.Find(entry.first);
        return !o || !o->bitmapData;
    });
}

class ActionScriptMachine final : public ScriptMachine {
public:
    explicit ActionScriptMachine(const Movie& movie) : movie_(movie) {}

    std::unique_ptr<ScriptFrame> Load(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue) override {
        // The generator at its seed, the clock at 0.
        state.script = ScriptState(movie_.Version() < 7, movie_.limits.script.heapObjects);
        auto frame = std::make_unique<ActionScriptFrame>(movie_, state, timeline, queue, Trace());
        frame->Start();
        frame->SpanFrame();
        return frame;
    }
    std::unique_ptr<ScriptFrame> OpenFrame(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue) override {
        auto frame = std::make_unique<ActionScriptFrame>(movie_, state, timeline, queue, Trace());
        frame->MoveClock();
        frame->SpanFrame();
        return frame;
    }
    std::unique_ptr<ScriptFrame> OpenInput(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue) override {
        // The clock stands: input comes between frames.
        return std::make_unique<ActionScriptFrame>(movie_, state, timeline, queue, Trace());
    }
    bool Stopped(const StageState& state) const override {
        const ScriptState* s = ScriptStateOf(state);
        return s && s->stopped;
    }

private:
    const Movie& movie_;
};

}  // namespace

std::unique_ptr<ScriptMachine> NewActionScriptMachine(const Movie& movie) {
    return std::make_unique<ActionScriptMachine>(movie);
}

}  // namespace flash
