/*
 * Turns window mouse and key events into queued ActionScript work and provides the Key and Mouse
 * objects and clip dragging. RunScriptInput records the pointer, moves any dragged clip, and
 * queues clip events and handler methods by walking the display tree from _level0. It then runs
 * the queue, calls the listeners kept in a Key or Mouse object's _listeners array, and has
 * TrackPointer report button transitions back through InputScripts. The drag state set by
 * StartDrag and reset by StopDrag lives in the script state and is reapplied on each mouse move.
 * UpdateDrag records the drop target that ClipDropTarget reports.
 */
#include "flash/avm1/script_input.h"

#include <algorithm>
#include <cmath>

#include "flash/avm1/script_builtins.h"
#include "flash/display/hit_test.h"

namespace flash {
namespace {

namespace bt = button_transition;

// What a button transition is to clips: the clip event and the handler's name.
struct TransitionName {
    uint16_t transition;
    uint32_t clipEvent;
    const char* method;
};
// Looked up by transition value in Transition and by method name in TakesPointer; two entries
// share onDragOver and two share onDragOut, so those handlers answer two transitions each.
constexpr TransitionName kTransitions[] = {
    {bt::IdleToOverUp, clip_event::RollOver, "onRollOver"},
    {bt::OverUpToIdle, clip_event::RollOut, "onRollOut"},
    {bt::OverUpToOverDown, clip_event::Press, "onPress"},
    {bt::OverDownToOverUp, clip_event::Release, "onRelease"},
    {bt::OverDownToOutDown, clip_event::DragOut, "onDragOut"},
    {bt::OutDownToOverDown, clip_event::DragOver, "onDragOver"},
    {bt::OutDownToIdle, clip_event::ReleaseOutside, "onReleaseOutside"},
    {bt::IdleToOverDown, clip_event::DragOver, "onDragOver"},
    {bt::OverDownToIdle, clip_event::DragOut, "onDragOut"},
};
// A clip with a clip event in this set takes the pointer even without button actions or handler
// methods.
constexpr uint32_t kPointerClipEvents = clip_event::Press | clip_event::Release | clip_event::ReleaseOutside |
                                        clip_event::RollOver | clip_event::RollOut | clip_event::DragOver |
                                        clip_event::DragOut;

// A member along the prototypes, read without running getters.
const Value* RawMember(const ObjectHeap& heap, ObjectId id, const std::string& name) {
    // Capped at 256 prototype hops, so a looping chain ends in nullptr rather than spinning; an id
    // missing from the heap also gives nullptr.
    for (int hops = 0; id && hops < 256; ++hops) {
        const ScriptObject* o = heap.Find(id);
        if (!o) return nullptr;
        auto it = o->properties.find(name);
        // A getter-backed slot counts as absent, so reading it here never runs script code.
        if (it != o->properties.end()) return it->second.getter ? nullptr : &it->second.value;
        id = o->proto;
    }
    return nullptr;
}

bool IsFunction(const ObjectHeap& heap, const Value* v) {
    if (!v || v->kind != Value::Object) return false;
    const ScriptObject* f = heap.Find(v->object);
    return f && (f->kind == ObjectKind::Function || f->kind == ObjectKind::Native);
}

// The file's key codes of button key presses: 1-19 name keys, the rest are characters.
bool KeyPressMatches(uint8_t code, const InputEvent& e) {
    static constexpr uint16_t kNamed[20] = {0, 37, 39, 36, 35, 45, 46, 0, 8, 0, 0, 0, 0, 13, 38, 40, 33, 34, 9, 27};
    // Code 0 never matches, so an empty key code in the file triggers nothing.
    if (code == 0) return false;
    // Codes 1-19 are compared with the event's key code through the table, and table zeros never
    // match; 20 and above are compared with the character code, so 65 matches only an event whose
    // charCode is 65.
    if (code < 20) return kNamed[code] != 0 && kNamed[code] == e.keyCode;
    return code == e.charCode;
}

class InputScripts final : public PointerHandlers {
public:
    explicit InputScripts(ActionInterpreter& vm) : vm_(vm), heap_(vm.script().heap) {}

    // Asked by TrackPointer whether a display object reacts to the pointer; an object with no
    // script object is judged by the clip prototype.
    bool TakesPointer(const DisplayObject& o, const std::string&) override {
        const ObjectId object = o.object ? o.object : vm_.script().protos.clip;
        // enabled = false turns the handlers off; undefined leaves them on.
        if (const Value* enabled = RawMember(heap_, object, "enabled")) {
            const Value& v = *enabled;
            // Null, false, 0 and NaN disable; undefined, strings and objects leave it on, and a
            // getter-backed enabled is skipped by RawMember, so it also leaves it on.
            if (v.kind == Value::Null || (v.kind == Value::Boolean && !v.boolean) ||
                (v.kind == Value::Number && (v.number == 0 || std::isnan(v.number))))
                return false;
        }
        if (IsButton(vm_.movie(), o)) return true;
        if (o.events)
            for (const ClipEventAction& e : *o.events)
                if (e.events & kPointerClipEvents) return true;
        // Only handlers that are functions count; a non-function onPress does not make a clip take
        // the pointer.
        for (const TransitionName& t : kTransitions)
            if (IsFunction(heap_, RawMember(heap_, object, t.method))) return true;
        return false;
    }

    void Transition(const DisplayObject& o, const std::string& path, uint16_t transition) override {
        ScriptQueue& queue = vm_.queue();
        const TransitionName* name = nullptr;
        // Unknown transitions leave name null, which still lets button actions run but queues no
        // clip event or method.
        for (const TransitionName& t : kTransitions)
            if (t.transition == transition) name = &t;
        if (IsButton(vm_.movie(), o)) {
            // A button's actions run in the timeline that holds it.
            const auto& sprite = std::get<SpriteCharacter>(*vm_.movie().Find(o.characterId));
            std::string parent = vm_.ParentPath(path);
            const DisplayObject* holder = vm_.FindClip(parent);
            // Queued with the parent's path and serial; when the parent cannot be found, nothing
            // from the button is queued.
            for (const ButtonAction& a : sprite.buttonActions)
                if ((a.transitions & transition) && holder)
                    queue.push_back({PendingScript::Event, parent, holder->serial, a.program, {}});
        } else if (o.events && name) {
            for (const ClipEventAction& e : *o.events)
                if (e.events & name->clipEvent) queue.push_back({PendingScript::Event, path, o.serial, e.program, {}});
        }
        // The method is queued on the object itself, after any actions, whether or not it is a
        // button.
        if (name) queue.push_back({PendingScript::Method, path, o.serial, nullptr, name->method});
    }

private:
    ActionInterpreter& vm_;
    // Taken from the interpreter's script state at construction and used only for raw reads.
    const ObjectHeap& heap_;
};

// Every clip's handlers of a mouse or key event: its clip events and its method.
void QueueBroadcast(ActionInterpreter& vm, uint32_t clipEvent, const char* method, const InputEvent* keyPress) {
    struct Walk {
        ActionInterpreter& vm;
        ScriptQueue& queue;
        uint32_t clipEvent;
        const char* method;
        const InputEvent* keyPress;
        void Visit(const DisplayObject& o, const std::string& path, int nesting) {
            // Non-clips and objects deeper than the movie's nesting limit are skipped together
            // with all their children.
            if (!o.isClip || nesting > vm.movie().limits.maxNesting) return;
            if (o.events)
                for (const ClipEventAction& e : *o.events) {
                    // A KeyPress clip event fires only when a key is going down, since keyPress is
                    // null otherwise.
                    bool due = (e.events & clipEvent) ||
                               (keyPress && (e.events & clip_event::KeyPress) && KeyPressMatches(e.keyCode, *keyPress));
                    if (due) queue.push_back({PendingScript::Event, path, o.serial, e.program, {}});
                }
            if (keyPress && IsButton(vm.movie(), o)) {
                const auto& sprite = std::get<SpriteCharacter>(*vm.movie().Find(o.characterId));
                const DisplayObject* holder = vm.FindClip(vm.ParentPath(path));
                for (const ButtonAction& a : sprite.buttonActions)
                    if (holder && KeyPressMatches(a.keyCode, *keyPress))
                        queue.push_back({PendingScript::Event, vm.ParentPath(path), holder->serial, a.program, {}});
            }
            // Only clips with a script object get the method call queued; key events pass a null
            // method, so only listeners see onKeyDown.
            if (method && o.object) queue.push_back({PendingScript::Method, path, o.serial, nullptr, method});
            for (const DisplayObject& child : o.children)
                if (!child.name.empty()) Visit(child, ChildPath(path, child.name), nesting + 1);
        }
    } walk{vm, vm.queue(), clipEvent, method, keyPress};
    walk.Visit(vm.state().root, "_level0", 0);
}

// Calls method on every listener the object (Key, Mouse) holds.
void Broadcast(ActionInterpreter& vm, const char* holder, const char* method) {
    const Value* global = nullptr;
    ScriptState& s = vm.script();
    global = RawMember(s.heap, s.global, holder);
    if (!global || global->kind != Value::Object) return;
    const Value* list = RawMember(s.heap, global->object, "_listeners");
    const ScriptObject* array = list && list->kind == Value::Object ? s.heap.Find(list->object) : nullptr;
    if (!array) return;
    // A copy, because a listener may add or remove listeners and change or reallocate the array
    // while the loop runs.
    std::vector<Value> listeners = array->elements;
    for (const Value& l : listeners) {
        // A spent budget or a ScriptAbort stops the remaining listeners; a ScriptThrow from one
        // listener is dropped and the next one still runs.
        if (vm.BudgetSpent()) return;
        try {
            vm.CallMethod(l, method, {});
        } catch (const ScriptAbort&) {
            return;
        } catch (const ScriptThrow&) {
        }
    }
}

// The matrix from a clip's own space to the stage; false when the clip is gone.
bool ToStage(ActionInterpreter& vm, const std::string& path, uint32_t serial, Matrix& m) {
    return FindDisplayObject(vm.state().root, path, vm.script().heap.IgnoreCase(), serial, &m) != nullptr;
}

// The innermost clip whose own shapes lie under the point, skipping the clip dragged.
bool FindDropTarget(const Movie& movie, const DisplayObject& clip, const std::string& path, double x, double y,
                    uint32_t skip, int nesting, std::string& found) {
    if (nesting > movie.limits.maxNesting) return false;
    // Last child first, so later children are tried before earlier ones.
    for (size_t i = clip.children.size(); i-- > 0;) {
        const DisplayObject& child = clip.children[i];
        // The dragged clip, hidden children, masks and masked-layer holders never count as
        // targets.
        if (child.serial == skip || !child.visible || child.isMask || child.clipDepth) continue;
        if (child.isClip && !IsButton(movie, child)) {
            double cx = x, cy = y;
            // A child whose matrix cannot be inverted is passed over, since the point has no place
            // in its space.
            if (!InvertPoint(child.matrix, cx, cy)) continue;
            std::string childPath = ChildPath(path, child.name);
            // Children are searched before the clip's own drawing, so the innermost clip under the
            // point wins.
            if (FindDropTarget(movie, child, childPath, cx, cy, skip, nesting + 1, found)) return true;
            if (child.drawing && !child.drawing->Empty() && HitsShape(child.drawing->Geometry(), cx, cy)) {
                found = childPath;
                return true;
            }
        } else if (HitsObject(movie, child, x, y, nesting + 1)) {
            // A shape or button hit names the clip that holds it, not the child itself.
            found = path;
            return true;
        }
    }
    return false;
}

void UpdateDrag(ActionInterpreter& vm) {
    ScriptState& s = vm.script();
    DragState& d = s.drag;
    // An empty path means no drag is in progress.
    if (d.path.empty()) return;
    DisplayObject* clip = vm.FindClip(d.path, d.serial);
    if (!clip) {
        // A dragged clip that has been removed ends the drag.
        d = DragState{};
        return;
    }
    Matrix parent;
    double x = vm.state().pointer.x, y = vm.state().pointer.y;
    if (ToStage(vm, vm.ParentPath(d.path), 0, parent) && !clip->isRoot) {
        // The pointer is taken into the parent's space; the root is not converted, and a singular
        // parent matrix leaves the clip where it is for this move.
        if (!InvertPoint(parent, x, y)) return;
    }
    x += d.offsetX;
    y += d.offsetY;
    if (d.constrained) {
        // min and max accept a reversed rectangle: with left 100 and right 20, x is clamped to
        // between 20 and 100.
        x = std::clamp(x, std::min(d.left, d.right), std::max(d.left, d.right));
        y = std::clamp(y, std::min(d.top, d.bottom), std::max(d.top, d.bottom));
    }
    clip = vm.FindClip(d.path, d.serial);
    clip->matrix.tx = x;
    clip->matrix.ty = y;
    // Marks the position as set by script.
    clip->scriptTransformed = true;
    // What it would be dropped on follows it.
    s.droppedSerial = d.serial;
    s.dropTarget.clear();
    std::string found;
    // The search uses the stage pointer from the root, skipping the dragged clip by serial, and
    // stores the result as a slash path.
    if (FindDropTarget(vm.movie(), vm.state().root, "_level0", vm.state().pointer.x, vm.state().pointer.y, d.serial, 0,
                       found))
        s.dropTarget = vm.SlashPath(found);
}

// Key and Mouse

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }
// Serves as Key.isToggled, which always answers false.
Value False(ActionInterpreter&, NativeCall&) { return Value::Bool(false); }

ObjectId ListenerArray(ActionInterpreter& vm, const Value& self) {
    ObjectId holder = builtins::SelfObject(vm, self);
    if (!holder) return 0;
    const Value* list = RawMember(vm.script().heap, holder, "_listeners");
    // A _listeners value that is missing, not an object, or gone from the heap is replaced by a
    // new empty array.
    if (list && list->kind == Value::Object && vm.script().heap.Find(list->object)) return list->object;
    ObjectId array = vm.NewArray({});
    Property p;
    p.value = Value::Obj(array);
    // DontEnum keeps the array out of for-in listings of Key and Mouse.
    p.flags = Property::DontEnum;
    vm.Object(holder).properties["_listeners"] = p;
    return array;
}

Value AddListener(ActionInterpreter& vm, NativeCall& c) {
    ObjectId array = ListenerArray(vm, c.self);
    // Null or undefined is refused; a listener already present by strict equality is not added
    // twice, yet the call still answers true.
    if (!array || c.Arg(0).IsNullish()) return Value::Bool(false);
    std::vector<Value>& list = vm.Object(array).elements;
    for (const Value& v : list)
        if (vm.StrictEquals(v, c.Arg(0))) return Value::Bool(true);
    list.push_back(c.Arg(0));
    return Value::Bool(true);
}

Value RemoveListener(ActionInterpreter& vm, NativeCall& c) {
    ObjectId array = ListenerArray(vm, c.self);
    if (!array) return Value::Bool(false);
    std::vector<Value>& list = vm.Object(array).elements;
    for (size_t i = 0; i < list.size(); ++i)
        if (vm.StrictEquals(list[i], c.Arg(0))) {
            // Only the first strictly equal entry is removed.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return Value::Bool(true);
        }
    return Value::Bool(false);
}

Value KeyIsDown(ActionInterpreter& vm, NativeCall& c) {
    int64_t code = builtins::IntArg(vm, c, 0, -1);
    const PointerState& p = vm.state().pointer;
    // The default of -1 and codes outside the key set answer false.
    return Value::Bool(code >= 0 && code < int64_t(p.keys.size()) && p.keys.test(static_cast<size_t>(code)));
}
Value KeyGetCode(ActionInterpreter& vm, NativeCall&) { return Value::Num(vm.state().pointer.lastKey); }
Value KeyGetAscii(ActionInterpreter& vm, NativeCall&) { return Value::Num(vm.state().pointer.lastChar); }

Value ClipStartDrag(ActionInterpreter& vm, NativeCall& c) {
    double rect[4];
    // The rectangle is used only with all five arguments; four or fewer drag unconstrained.
    bool constrained = c.Count() >= 5;
    for (int i = 0; constrained && i < 4; ++i) rect[i] = vm.ToNumber(c.Arg(i + 1));
    StartDrag(vm, c.self, vm.ToBoolean(c.Arg(0)), constrained ? rect : nullptr);
    return Value{};
}
Value ClipStopDrag(ActionInterpreter& vm, NativeCall&) {
    StopDrag(vm);
    return Value{};
}

}  // namespace

void RunScriptInput(ActionInterpreter& vm, const InputEvent& e, const std::function<void()>& runQueue) {
    InputScripts scripts(vm);
    switch (e.kind) {
    case InputEvent::MouseMove:
    case InputEvent::MouseDown:
    case InputEvent::MouseUp: {
        vm.state().pointer.x = e.x;
        vm.state().pointer.y = e.y;
        if (e.kind == InputEvent::MouseMove) UpdateDrag(vm);
        const uint32_t clipEvent = e.kind == InputEvent::MouseMove ? clip_event::MouseMove
                                   : e.kind == InputEvent::MouseDown ? clip_event::MouseDown : clip_event::MouseUp;
        const char* method = e.kind == InputEvent::MouseMove ? "onMouseMove"
                             : e.kind == InputEvent::MouseDown ? "onMouseDown" : "onMouseUp";
        QueueBroadcast(vm, clipEvent, method, nullptr);
        // Clip events and onMouse methods run before the Mouse listeners, and button transitions
        // are found only after both, with their scripts run in a second pass.
        runQueue();
        Broadcast(vm, "Mouse", method);
        TrackPointer(vm.movie(), vm.state(), vm.timeline(), e, &scripts);
        runQueue();
        break;
    }
    case InputEvent::KeyDown:
    case InputEvent::KeyUp: {
        // For keys, TrackPointer runs first, so button transitions are queued ahead of the key
        // clip events and run in the same pass.
        TrackPointer(vm.movie(), vm.state(), vm.timeline(), e, &scripts);
        const bool down = e.kind == InputEvent::KeyDown;
        QueueBroadcast(vm, down ? clip_event::KeyDown : clip_event::KeyUp, nullptr, down ? &e : nullptr);
        runQueue();
        Broadcast(vm, "Key", down ? "onKeyDown" : "onKeyUp");
        runQueue();
        break;
    }
    }
}

double ClipMouse(ActionInterpreter& vm, const std::string& path, uint32_t serial, bool vertical) {
    Matrix m;
    double x = vm.state().pointer.x, y = vm.state().pointer.y;
    // Returns 0 when the clip is gone or its matrix cannot be inverted.
    if (!ToStage(vm, path, serial, m) || !InvertPoint(m, x, y)) return 0;
    // Stage units are twentieths of a pixel: a local x of 310 gives round(15.5), which is 16.
    return std::round((vertical ? y : x) / 20);
}

std::string ClipDropTarget(ActionInterpreter& vm, const DisplayObject& clip) {
    const ScriptState& s = vm.script();
    // Only the clip most recently dragged reports a target; StopDrag leaves droppedSerial and
    // dropTarget set, so _droptarget can still be read after release.
    return clip.serial == s.droppedSerial ? s.dropTarget : std::string();
}

void StartDrag(ActionInterpreter& vm, const Value& clipValue, bool lockCenter, const double* rect) {
    DisplayObject* clip = vm.FindClip(clipValue);
    // The root cannot be dragged.
    if (!clip || clip->isRoot) return;
    ScriptState& s = vm.script();
    DragState d;
    d.path = clipValue.text;
    d.serial = clip->serial;
    d.lockCenter = lockCenter;
    if (rect) {
        d.constrained = true;
        d.left = rect[0] * 20;
        d.top = rect[1] * 20;
        d.right = rect[2] * 20;
        d.bottom = rect[3] * 20;
        for (double* v : {&d.left, &d.top, &d.right, &d.bottom})
            if (!std::isfinite(*v)) *v = 0;
    }
    if (!lockCenter) {
        double x = vm.state().pointer.x, y = vm.state().pointer.y;
        Matrix parent;
        if (ToStage(vm, vm.ParentPath(d.path), 0, parent)) InvertPoint(parent, x, y);
        // Keeps the grab point: a clip at tx 400 grabbed with the pointer at 300 gets an offset of
        // 100, so a pointer at 500 puts it at 600. With lockCenter the offsets stay 0 and the
        // clip's origin follows the pointer.
        d.offsetX = clip->matrix.tx - x;
        d.offsetY = clip->matrix.ty - y;
    }
    s.drag = d;
    // Applied at once, so the clip moves and the drop target is set without waiting for a mouse
    // move.
    UpdateDrag(vm);
}

void StopDrag(ActionInterpreter& vm) { vm.script().drag = DragState{}; }

void builtins::InstallInput(ActionInterpreter& vm) {
    ScriptState& s = vm.script();
    ObjectId key = vm.NewObject(ObjectKind::Plain, s.protos.object);
    Constant(vm, s.global, "Key", Value::Obj(key));
    Method(vm, key, "isDown", KeyIsDown);
    // show and hide below do nothing, and isToggled always answers false.
    Method(vm, key, "isToggled", False);
    Method(vm, key, "getCode", KeyGetCode);
    Method(vm, key, "getAscii", KeyGetAscii);
    // Key and Mouse share these natives; each keeps its own _listeners array, chosen through the
    // call's self.
    Method(vm, key, "addListener", AddListener);
    Method(vm, key, "removeListener", RemoveListener);
    static const std::pair<const char*, int> keys[] = {
        {"BACKSPACE", 8}, {"TAB", 9}, {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17}, {"CAPSLOCK", 20}, {"ESCAPE", 27},
        {"SPACE", 32}, {"PGUP", 33}, {"PGDN", 34}, {"END", 35}, {"HOME", 36}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39},
        {"DOWN", 40}, {"INSERT", 45}, {"DELETEKEY", 46},
    };
    for (const auto& [name, code] : keys) Constant(vm, key, name, Value::Num(code));

    ObjectId mouse = vm.NewObject(ObjectKind::Plain, s.protos.object);
    Constant(vm, s.global, "Mouse", Value::Obj(mouse));
    Method(vm, mouse, "show", Nothing);
    Method(vm, mouse, "hide", Nothing);
    Method(vm, mouse, "addListener", AddListener);
    Method(vm, mouse, "removeListener", RemoveListener);

    // Installed on the clip prototype, so every clip inherits startDrag and stopDrag unless it
    // overrides them.
    Method(vm, s.protos.clip, "startDrag", ClipStartDrag);
    Method(vm, s.protos.clip, "stopDrag", ClipStopDrag);
}

}  // namespace flash
