#include "flash/display/movie_runner.h"

#include "flash/avm1/action_interpreter.h"
#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

// Timers that fall due several times in one frame fire at most this often.
constexpr int kMaxTimerRunsPerFrame = 10;
// The heap is swept when it has grown this much since the last sweep.
constexpr size_t kCollectFloor = 4096;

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
    for (const DisplayObject& child : o.children) ClipRoots(child, roots);
}

// Calls that end quietly when the script goes wrong.
template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const ScriptAbort&) {
    } catch (const ScriptThrow&) {
    }
}

}  // namespace

StageState MovieRunner::Load() {
    StageState state;
    state.script = ScriptState(movie_.Version() < 7, movie_.limits.script.heapObjects);
    ScriptQueue queue;
    timeline_.Bind(state, queue, this);
    ActionInterpreter vm(movie_, state, timeline_, queue);
    vm_ = &vm;
    state.script.drawingRoom = movie_.limits.script.drawingEdges;
    if (movie_.hasScripts) InstallBuiltins(vm);
    timeline_.StartRoot();
    RunQueue(vm, queue);
    if (movie_.hasScripts) ShowVariables(vm);
    vm_ = nullptr;
    Collect(state);
    return state;
}

void MovieRunner::Tick(StageState& state, std::optional<uint32_t> rootFrame) {
    double rate = movie_.header.frameRate / 256.0;
    if (!movie_.hasScripts) {
        // Nothing to run: only the timelines move.
        state.script.clock = static_cast<double>(++state.script.frames) * 1000.0 / (rate > 0 ? rate : 12.0);
        queue_.clear();
        timeline_.Bind(state, queue_, nullptr);
        timeline_.Advance(rootFrame);
        return;
    }
    ScriptQueue queue;
    timeline_.Bind(state, queue, this);
    ActionInterpreter vm(movie_, state, timeline_, queue);
    vm_ = &vm;
    state.script.clock = static_cast<double>(++state.script.frames) * 1000.0 / (rate > 0 ? rate : 12.0);
    if (movie_.hasScripts) {
        size_t drawn = DrawnEdges(state.root);
        state.script.drawingRoom = movie_.limits.script.drawingEdges - std::min(drawn, movie_.limits.script.drawingEdges);
        // Handlers of enterFrame run before the frame's own actions.
        RunTimers(vm);
        QueueEnterFrame(state, queue);
        RunQueue(vm, queue);
    }
    timeline_.Advance(rootFrame);
    RunQueue(vm, queue);
    if (movie_.hasScripts) ShowVariables(vm);
    vm_ = nullptr;
    Collect(state);
}

void MovieRunner::RunInitActions(const ActionProgram& program) {
    if (vm_) vm_->RunInClip(program, Value::ClipAt("_level0", vm_->state().root.serial));
}

void MovieRunner::RunQueue(ActionInterpreter& vm, ScriptQueue& queue) {
    while (!queue.empty() && !vm.BudgetSpent()) {
        PendingScript s = std::move(queue.front());
        queue.pop_front();
        Value clip = Value::ClipAt(s.path, s.serial);
        switch (s.kind) {
        case PendingScript::Frame:
            // Actions of a clip that is gone do not run.
            if (vm.FindClip(clip)) vm.RunInClip(s.program, clip);
            break;
        case PendingScript::Event: vm.RunInClip(s.program, clip); break;
        case PendingScript::Method: {
            DisplayObject* d = vm.FindClip(clip);
            if (!d || !HasFunctionMember(vm.script().heap, d->object, s.method)) break;
            Guarded([&] { vm.Call(vm.Get(clip, s.method), clip, {}); });
            break;
        }
        case PendingScript::Construct: Guarded([&] { vm.ConstructClip(clip, s.method); }); break;
        }
    }
}

void MovieRunner::RunTimers(ActionInterpreter& vm) {
    ScriptState& s = vm.script();
    std::vector<uint32_t> ids;
    for (const IntervalTimer& t : s.intervals) ids.push_back(t.id);
    for (uint32_t id : ids) {
        for (int run = 0; run < kMaxTimerRunsPerFrame && !vm.BudgetSpent(); ++run) {
            auto it = std::find_if(s.intervals.begin(), s.intervals.end(), [&](const IntervalTimer& t) { return t.id == id; });
            if (it == s.intervals.end() || it->due > s.clock) break;
            IntervalTimer timer = *it;
            if (timer.once) s.intervals.erase(it);
            else it->due += it->period;
            Guarded([&] {
                if (timer.method.empty()) vm.Call(timer.function, Value{}, timer.args);
                else vm.CallMethod(timer.function, timer.method, timer.args);
            });
            if (timer.once) break;
        }
        // A timer that fell far behind starts again from now rather than catching up.
        auto it = std::find_if(s.intervals.begin(), s.intervals.end(), [&](const IntervalTimer& t) { return t.id == id; });
        if (it != s.intervals.end() && it->due <= s.clock) it->due = s.clock + it->period;
    }
}

void MovieRunner::QueueEnterFrame(const StageState& state, ScriptQueue& queue) {
    const ObjectHeap& heap = state.script.heap;
    struct Walk {
        const ObjectHeap& heap;
        ScriptQueue& queue;
        int maxNesting;
        void Visit(const DisplayObject& o, const std::string& path, int nesting) {
            if (!o.isClip || nesting > maxNesting) return;
            if (o.events)
                for (const ClipEventAction& e : *o.events)
                    if (e.events & clip_event::EnterFrame)
                        queue.push_back({PendingScript::Event, path, o.serial, e.program, {}});
            if (o.object && HasFunctionMember(heap, o.object, "onEnterFrame"))
                queue.push_back({PendingScript::Method, path, o.serial, nullptr, "onEnterFrame"});
            for (const DisplayObject& child : o.children)
                if (!child.name.empty()) Visit(child, ChildPath(path, child.name), nesting + 1);
        }
    } walk{heap, queue, movie_.limits.maxNesting};
    walk.Visit(state.root, "_level0", 0);
}

void MovieRunner::ShowVariables(ActionInterpreter& vm) {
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
    walk.Visit(vm.state().root, "_level0", 0);
    for (const Bound& b : bound) {
        if (vm.BudgetSpent()) break;
        Guarded([&] { vm.ShowVariable(b.field, b.parent, b.variable); });
    }
}

void MovieRunner::Collect(StageState& state) {
    ScriptState& s = state.script;
    if (s.heap.Live() < std::max(kCollectFloor, 2 * s.liveAfterCollect)) return;
    std::vector<ObjectId> roots{s.global};
    const Prototypes& p = s.protos;
    for (ObjectId id : {p.object, p.function, p.array, p.string, p.number, p.boolean, p.date, p.clip, p.color, p.error,
                        p.textField})
        roots.push_back(id);
    for (const auto& [name, id] : s.classes) roots.push_back(id);
    for (const IntervalTimer& t : s.intervals) {
        AddRoot(roots, t.function);
        for (const Value& v : t.args) AddRoot(roots, v);
    }
    ClipRoots(state.root, roots);
    s.heap.Collect(roots);
    s.liveAfterCollect = s.heap.Live();
}

}  // namespace flash
