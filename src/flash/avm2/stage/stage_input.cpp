/*
 * Turns one window input event into ActionScript 3 mouse and keyboard events, and answers mouseX
 * and mouseY. RunStageInput first lets the shared pointer tracker update button states.
 * MovePointer then finds the topmost interactive object under the mouse with PickIn. When that
 * object changes, it sends mouseOut and mouseOver, plus rollOut and rollOver along the two parent
 * chains. RunStageInput keeps the over and pressed objects in b.pointer from one event to the
 * next, and a click needs a down and an up on the same object. ToStageOf converts the pointer,
 * which is in stage twips, into each target's local pixel coordinates.
 */
#include "flash/avm2/stage/stage_input.h"

#include <algorithm>

#include "flash/avm2/lib/lib_util.h"
#include "flash/display/hit_test.h"
#include "flash/movie/movie.h"

namespace flash::avm2 {

namespace {

// Caps every walk up or down the display tree, so a bad tree cannot loop without end.
constexpr int kMaxDepth = 64;

// Reads a Boolean property such as mouseEnabled from the script object of a node. It counts as
// true when the node has no script object yet, or when reading the property throws.
bool Flag(StageBinding& b, const flash::DisplayObject& node, const char* name) {
    DisplayObjectObject* o = b.ExistingObject(node.serial);
    if (!o) return true;
    try {
        return Machine::ToBoolean(b.machine().Get(Value::Obj(o), name));
    } catch (const ScriptError&) {
        return true;
    } catch (const ScriptAbort&) {
        return true;
    }
}

// A node is a text field if it has a live field, or if its character in its own movie is edit
// text.
bool IsTextField(const Movie& movie, const flash::DisplayObject& node) {
    if (node.field) return true;
    const Character* c = node.MovieOr(movie).Find(node.characterId);
    return c && std::holds_alternative<EditTextCharacter>(*c);
}

struct Pick {
    bool hit = false;
    // When target is null but hit is true, the point landed on the shape and the container decides
    // who takes it.
    flash::DisplayObject* target = nullptr;  // null: the container takes it
};

// The point in the node's parent's space.
Pick PickIn(StageBinding& b, flash::DisplayObject& node, double x, double y, int nesting) {
    const Movie& movie = b.movie();
    // Hidden nodes, masks and nodes deeper than the smaller of 64 and the movie's nesting limit
    // are never hit.
    if (!node.visible || node.isMask || node.clipDepth || nesting > std::min(kMaxDepth, movie.limits.maxNesting))
        return {};
    const bool holds = b.HoldsStates(node);
    // A loaded movie of ActionScript 1 or 2 is hit as a whole: an AVM1Movie is no
    // interactive object, so what holds it takes the mouse.
    if (node.IsLoadedRoot() && !node.movie->actionScript3) return {HitsObject(movie, node, x, y, nesting), nullptr};
    // Leaves are buttons, nodes with button states and anything that is not a clip. They hit on
    // their own shape, but only interactive ones that are mouseEnabled become the target.
    if (IsButton(movie, node) || holds || !node.isClip) {
        if (holds ? !b.HitsButtonState(node, x, y, nesting) : !HitsObject(movie, node, x, y, nesting)) return {};
        const bool interactive = holds || IsButton(movie, node) || IsTextField(movie, node);
        return {true, interactive && Flag(b, node, "mouseEnabled") ? &node : nullptr};
    }
    // This maps the point from parent space into the node's own space. The root has no parent, so
    // it skips this step.
    if (!node.isRoot && !InvertPoint(node.matrix, x, y)) return {};
    if (node.scrollRect) {
        const ScrollRect& r = *node.scrollRect;
        // Points outside the scroll rectangle miss everything, including children. Points inside
        // are shifted by the rectangle's offset into content space.
        if (x < 0 || y < 0 || x > r.width || y > r.height) return {};
        x += r.x;
        y += r.y;
    }
    Pick found;
    std::vector<flash::DisplayObject>& list = node.children;
    // Children are walked from last to first, so the topmost is tried first, and the walk stops at
    // the first hit.
    for (size_t i = list.size(); i-- > 0 && !found.hit;) {
        flash::DisplayObject& child = list[i];
        bool masked = false;
        for (size_t j = 0; j < i && !masked; ++j) {
            const flash::DisplayObject& mask = list[j];
            // An earlier child with clipDepth masks later siblings whose depth lies above its own
            // and at most its clipDepth. For example, a mask at depth 3 with clipDepth 6 covers
            // depths 4 to 6. Those siblings can only be hit where the mask's content is hit.
            if (mask.clipDepth && child.depth > mask.depth && child.depth <= mask.clipDepth)
                masked = !HitsContent(movie, mask, x, y, nesting + 1);
        }
        if (!masked) found = PickIn(b, child, x, y, nesting + 1);
    }
    // The container's own drawing is tested only when no child was hit, so children always lie
    // above it.
    if (!found.hit && node.drawing && !node.drawing->Empty()) found.hit = HitsShape(node.drawing->Geometry(), x, y);
    if (!found.hit) return {};
    // A child target passes up only while this container has mouseChildren. Otherwise the
    // container takes the hit if it is mouseEnabled, or gives null to its own parent.
    if (found.target && Flag(b, node, "mouseChildren")) return found;
    return {true, Flag(b, node, "mouseEnabled") ? &node : nullptr};
}

// The object and its ancestors up to the stage, innermost first.
std::vector<Ref<DisplayObjectObject>> ChainOf(StageBinding& b, DisplayObjectObject* o) {
    std::vector<Ref<DisplayObjectObject>> chain;
    if (!o) return chain;
    chain.push_back(o);
    if (b.IsStage(o)) return chain;
    flash::DisplayObject* n = b.NodeOf(o);
    bool onStage = n && b.OnStage(*n);
    // onStage is read before the loop because the loop moves n to its ancestors. The stage is
    // appended after the last parent node.
    for (int i = 0; n && i < kMaxDepth; ++i) {
        n = b.ParentOf(*n);
        if (n) chain.push_back(b.ObjectOf(*n));
    }
    if (onStage) chain.push_back(b.Stage());
    return chain;
}

bool Contains(const std::vector<Ref<DisplayObjectObject>>& chain, DisplayObjectObject* o) {
    return std::any_of(chain.begin(), chain.end(), [&](const auto& r) { return r.get() == o; });
}

void Send(StageBinding& b, DisplayObjectObject* target, const char* type, bool bubbles, DisplayObjectObject* related,
          bool buttonDown) {
    // Nothing is sent once the machine has halted. The event construction and dispatch run inside
    // Guarded.
    if (!target || b.machine().Halted()) return;
    Machine& m = b.machine();
    b.Guarded([&] {
        const flash::PointerState& p = b.state().pointer;
        flash::Matrix toStage = ToStageOf(b, target);
        double x = p.x, y = p.y;
        // The event's local point is the pointer in the target's own space. If the target's matrix
        // cannot be inverted, it becomes 0,0.
        if (!flash::InvertPoint(toStage, x, y)) x = y = 0;
        ClassObject* cls = m.FindClass(std::string_view("flash.events::MouseEvent"));
        // MouseEvent constructor arguments: type, bubbles, not cancelable, localX and localY in
        // pixels (twips divided by 20), relatedObject, no ctrl, alt or shift, then buttonDown.
        Value args[10] = {Value::Str(m.Str(type)), Value::Bool(bubbles), Value::Bool(false), Value::Number(x / 20),
                          Value::Number(y / 20), related ? Value::Obj(related) : Value::Null(), Value::Bool(false),
                          Value::Bool(false), Value::Bool(false), Value::Bool(buttonDown)};
        Value ev = m.Construct(Value::Obj(cls), Args(args, 10));
        auto* e = dynamic_cast<EventObject*>(ev.AsObject());
        if (e) b.Dispatch(target, e);
    });
}

// Buttons change state as the mouse moves over and presses them (SimpleButton enabled).
class ButtonStates final : public flash::PointerHandlers {
public:
    explicit ButtonStates(StageBinding& b) : b_(b) {}
    // A button takes the pointer only while both enabled and mouseEnabled read true.
    bool TakesPointer(const flash::DisplayObject& o, const std::string&) override {
        return (IsButton(b_.movie(), o) || b_.HoldsStates(o)) && Flag(b_, o, "enabled") && Flag(b_, o, "mouseEnabled");
    }
    bool HitsArea(const Movie& movie, const flash::DisplayObject& o, double x, double y, int nesting) override {
        if (b_.HoldsStates(o)) return b_.HitsButtonState(o, x, y, nesting);
        return flash::PointerHandlers::HitsArea(movie, o, x, y, nesting);
    }
    // State changes need no script work here, so this is left empty.
    void Transition(const flash::DisplayObject&, const std::string&, uint16_t) override {}

private:
    StageBinding& b_;
};

void MovePointer(StageBinding& b, const flash::InputEvent& e) {
    // What scripts added to the stage itself lies above the root.
    Pick pick;
    std::vector<flash::DisplayObject>& added = b.state().root.stageChildren;
    // Objects added to the stage itself are tried first, topmost first, at nesting 1. The root is
    // tried only if none of them is hit.
    for (size_t i = added.size(); i-- > 0 && !pick.hit;) pick = PickIn(b, added[i], e.x, e.y, 1);
    if (!pick.hit) pick = PickIn(b, b.state().root, e.x, e.y, 0);
    // With no interactive target, the stage becomes the target.
    DisplayObjectObject* target = pick.target ? b.ObjectOf(*pick.target) : b.Stage();
    StageBinding::PointerTargets& t = b.pointer;
    if (target != t.over.get()) {
        // The old target is kept in a local before t.over is replaced, so it can still receive
        // mouseOut and rollOut.
        Ref<DisplayObjectObject> old = t.over;
        Ref<DisplayObjectObject> now(target);
        t.over = now;
        std::vector<Ref<DisplayObjectObject>> oldChain = ChainOf(b, old.get()), newChain = ChainOf(b, target);
        const bool down = b.state().pointer.down;
        if (old) {
            Send(b, old.get(), "mouseOut", true, target, down);
            // Every ancestor of the old target that is not shared with the new one gets a
            // non-bubbling rollOut, innermost first.
            for (const auto& o : oldChain)
                if (!Contains(newChain, o.get())) Send(b, o.get(), "rollOut", false, target, down);
        }
        Send(b, target, "mouseOver", true, old.get(), down);
        // rollOver goes outermost first, to ancestors of the new target that were not already
        // under the mouse.
        for (size_t i = newChain.size(); i-- > 0;)
            if (!Contains(oldChain, newChain[i].get()))
                Send(b, newChain[i].get(), "rollOver", false, old.get(), down);
    }
}

}  // namespace

flash::Matrix ToStageOf(StageBinding& b, DisplayObjectObject* o) {
    flash::DisplayObject* n = b.IsStage(o) ? nullptr : b.NodeOf(o);
    if (!n) return flash::Matrix{};
    flash::Matrix out = n->matrix;
    // Parent matrices are concatenated on the outside, one level at a time, up to 64 ancestors.
    // The stage, or an object with no node, gives the identity matrix.
    for (int i = 0; i < kMaxDepth; ++i) {
        n = b.ParentOf(*n);
        if (!n) break;
        out = flash::Matrix::Concat(n->matrix, out);
    }
    return out;
}

void RunStageInput(StageBinding& b, const flash::InputEvent& e) {
    ButtonStates buttons(b);
    // The tracker moves button states before any script event goes out. TreeChanged then lets the
    // binding account for changes to the tree.
    flash::TrackPointer(b.movie(), b.state(), b.timeline(), e, &buttons);
    b.TreeChanged();
    StageBinding::PointerTargets& t = b.pointer;
    switch (e.kind) {
    case flash::InputEvent::MouseMove: {
        MovePointer(b, e);
        // The target is copied into a local, so the event goes to the object picked even if a
        // handler changes b.pointer.
        Ref<DisplayObjectObject> over = t.over;
        Send(b, over.get(), "mouseMove", true, nullptr, b.state().pointer.down);
        break;
    }
    case flash::InputEvent::MouseDown: {
        MovePointer(b, e);
        // Remembers the object pressed, so the next release can tell whether it makes a click.
        t.pressed = t.over;
        Ref<DisplayObjectObject> over = t.over;
        Send(b, over.get(), "mouseDown", true, nullptr, true);
        break;
    }
    case flash::InputEvent::MouseUp: {
        MovePointer(b, e);
        Ref<DisplayObjectObject> over = t.over, pressed = t.pressed;
        // pressed is cleared before dispatch, so each press makes at most one click.
        t.pressed = Ref<DisplayObjectObject>();
        Send(b, over.get(), "mouseUp", true, nullptr, false);
        if (over && over.get() == pressed.get()) Send(b, over.get(), "click", true, nullptr, false);
        break;
    }
    case flash::InputEvent::KeyDown:
    case flash::InputEvent::KeyUp: {
        Machine& m = b.machine();
        DisplayObjectObject* stage = b.Stage();
        b.Guarded([&] {
            ClassObject* cls = m.FindClass(std::string_view("flash.events::KeyboardEvent"));
            // KeyboardEvent arguments: type, bubbles, not cancelable, charCode, keyCode. It is
            // always dispatched to the stage.
            Value args[5] = {Value::Str(m.Str(e.kind == flash::InputEvent::KeyDown ? "keyDown" : "keyUp")),
                             Value::Bool(true), Value::Bool(false), Value::UInt(e.charCode), Value::UInt(e.keyCode)};
            Value ev = m.Construct(Value::Obj(cls), Args(args, 5));
            if (auto* event = dynamic_cast<EventObject*>(ev.AsObject())) b.Dispatch(stage, event);
        });
        break;
    }
    }
}

namespace {

// Returns 0 when self is not a display object or its stage matrix cannot be inverted. Otherwise it
// returns the pointer in the object's space, in pixels. For example, 400 twips becomes 20.
Value MouseIn(Machine& m, const Value& self, bool vertical) {
    auto* o = self.IsObject() ? dynamic_cast<DisplayObjectObject*>(self.AsObject()) : nullptr;
    if (!o) return Value::Number(0);
    StageBinding& b = StageBinding::Of(m);
    const flash::PointerState& p = b.state().pointer;
    double x = p.x, y = p.y;
    if (!flash::InvertPoint(ToStageOf(b, o), x, y)) return Value::Number(0);
    return Value::Number((vertical ? y : x) / 20);
}

}  // namespace

Value MouseX(Machine& m, const Value& self, Args) { return MouseIn(m, self, false); }
Value MouseY(Machine& m, const Value& self, Args) { return MouseIn(m, self, true); }

}  // namespace flash::avm2
