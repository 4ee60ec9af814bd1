// MovieClip's methods and the Color object: what scripts do to clips.
#include <cmath>

#include "flash/avm1/script_builtins.h"
#include "flash/display/display_bounds.h"
#include "flash/display/hit_test.h"

namespace flash {
namespace {

using namespace builtins;

// The clip this names, or nothing.
std::optional<std::string> SelfPath(ActionInterpreter& vm, const Value& self) {
    if (self.kind == Value::Clip && vm.FindClip(self)) return self.text;
    return std::nullopt;
}

Value GotoMethod(ActionInterpreter& vm, NativeCall& c, bool play) {
    auto path = SelfPath(vm, c.self);
    // gotoAndPlay(scene, frame): scenes are one timeline here, the frame is the last argument.
    if (path && c.Count()) vm.GotoClip(c.self, c.args.back(), play);
    return Value{};
}
Value GotoAndPlay(ActionInterpreter& vm, NativeCall& c) { return GotoMethod(vm, c, true); }
Value GotoAndStop(ActionInterpreter& vm, NativeCall& c) { return GotoMethod(vm, c, false); }

Value PlayStop(ActionInterpreter& vm, NativeCall& c, bool play) {
    if (DisplayObject* d = vm.FindClip(c.self)) d->playing = play;
    return Value{};
}
Value Play(ActionInterpreter& vm, NativeCall& c) { return PlayStop(vm, c, true); }
Value Stop(ActionInterpreter& vm, NativeCall& c) { return PlayStop(vm, c, false); }

Value Step(ActionInterpreter& vm, NativeCall& c, int delta) {
    auto path = SelfPath(vm, c.self);
    if (!path) return Value{};
    DisplayObject* d = vm.FindClip(c.self);
    int64_t frame = int64_t(d->frame) + 1 + delta;
    if (frame >= 1) vm.GotoClip(c.self, Value::Num(double(frame)), false);
    return Value{};
}
Value NextFrame(ActionInterpreter& vm, NativeCall& c) { return Step(vm, c, 1); }
Value PrevFrame(ActionInterpreter& vm, NativeCall& c) { return Step(vm, c, -1); }

Value GetDepth(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = vm.FindClip(c.self);
    return d && !d->isRoot ? Value::Num(d->depth - kScriptDepthOffset) : Value{};
}

// A snapshot of the clip's text, made by whatever _global.TextSnapshot is at the time.
Value GetTextSnapshot(ActionInterpreter& vm, NativeCall& c) {
    if (!vm.FindClip(c.self)) return Value{};
    Value constructor = vm.Get(Value::Obj(vm.script().global), "TextSnapshot");
    return vm.Construct(constructor, {c.self});
}

// A script depth as a timeline depth, refused outside what the player allows.
std::optional<int32_t> DepthArg(ActionInterpreter& vm, const Value& v) {
    double d = vm.ToNumber(v);
    if (!std::isfinite(d) || d < -16384 || d > 2130690045) return std::nullopt;
    return static_cast<int32_t>(std::trunc(d)) + kScriptDepthOffset;
}

Value SwapDepths(ActionInterpreter& vm, NativeCall& c) {
    auto path = SelfPath(vm, c.self);
    if (!path || c.Count() == 0) return Value{};
    std::optional<int32_t> depth;
    if (c.args[0].kind == Value::Clip) {
        DisplayObject* other = vm.FindClip(c.args[0]);
        if (!other || vm.ParentPath(c.args[0].text) != vm.ParentPath(*path)) return Value{};
        depth = other->depth;
    } else {
        depth = DepthArg(vm, c.args[0]);
    }
    DisplayObject* parent = vm.FindClip(vm.ParentPath(*path));
    DisplayObject* self = vm.FindClip(c.self);
    if (!depth || !parent || !self) return Value{};
    int32_t mine = self->depth;
    if (*depth == mine) return Value{};
    // Swapped objects belong to scripts from now on: the timeline no longer moves them.
    DisplayObject moved = std::move(*self);
    parent->RemoveAt(mine);
    if (DisplayObject* other = parent->ChildAt(*depth)) {
        DisplayObject swapped = std::move(*other);
        parent->RemoveAt(*depth);
        swapped.depth = mine;
        swapped.createdByScript = true;
        swapped.depthSwapped = true;
        parent->Put(std::move(swapped));
    }
    moved.depth = *depth;
    moved.createdByScript = true;
    moved.depthSwapped = true;
    parent->Put(std::move(moved));
    return Value{};
}

Value NextHighestDepth(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = vm.FindClip(c.self);
    if (!d) return Value{};
    int32_t highest = kScriptDepthOffset - 1;
    for (const DisplayObject& child : d->children) highest = std::max(highest, child.depth);
    return Value::Num(highest + 1 - kScriptDepthOffset);
}

Value InstanceAtDepth(ActionInterpreter& vm, NativeCall& c) {
    auto path = SelfPath(vm, c.self);
    auto depth = DepthArg(vm, c.Arg(0));
    if (!path || !depth) return Value{};
    DisplayObject* child = vm.FindClip(c.self)->ChildAt(*depth);
    if (!child || child->name.empty()) return Value{};
    return Value::ClipAt(ChildPath(*path, child->name), child->serial);
}

// Copies the init object's properties onto a new clip.
void Initialize(ActionInterpreter& vm, const Value& clip, const Value& init) {
    if (!vm.FindObject(init)) return;
    for (const std::string& key : vm.Keys(init)) vm.Set(clip, key, vm.Get(init, key));
}

// A clip a script makes or copies is built before the call returns: the init object's
// properties first, then its registered class or else its on(construct) handlers.
void BuildMadeClip(ActionInterpreter& vm, const Value& clip, const Value& init, uint16_t character) {
    // A copy of a button takes no init object: only movie clips do.
    if (const DisplayObject* d = vm.FindClip(clip); d && !IsButton(vm.movie(), *d)) Initialize(vm, clip, init);
    if (auto linkage = vm.timeline().RegisteredClass(character)) {
        vm.ConstructClip(clip, *linkage);
        return;
    }
    const DisplayObject* d = vm.FindClip(clip);
    if (!d || !d->events) return;
    std::shared_ptr<const ClipEventList> events = d->events;
    for (const ClipEventAction& e : *events)
        if (e.events & clip_event::Construct) vm.RunInClip(e.program, clip);
}

Value NewClip(ActionInterpreter& vm, const std::string& parentPath, const std::string& name, uint16_t id,
              int32_t depth, const Value& init) {
    DisplayObject* parent = vm.FindClip(parentPath);
    if (!parent || name.empty()) return Value{};
    DisplayObject* made = vm.timeline().CreateClip(*parent, parentPath, id, depth, name);
    if (!made) return Value{};
    Value clip = Value::ClipAt(ChildPath(parentPath, name), made->serial);
    BuildMadeClip(vm, clip, init, id);
    return clip;
}

Value AttachMovie(ActionInterpreter& vm, NativeCall& c) {
    auto path = SelfPath(vm, c.self);
    auto depth = DepthArg(vm, c.Arg(2));
    if (!path || !depth) return Value{};
    std::string linkage = vm.ToString(c.Arg(0));
    std::optional<uint16_t> id = ExportedCharacter(vm, linkage);
    if (!id) return Value{};
    return NewClip(vm, *path, vm.ToString(c.Arg(1)), *id, *depth, c.Arg(3));
}

Value CreateEmptyMovieClip(ActionInterpreter& vm, NativeCall& c) {
    auto path = SelfPath(vm, c.self);
    auto depth = DepthArg(vm, c.Arg(1));
    if (!path || !depth) return Value{};
    return NewClip(vm, *path, vm.ToString(c.Arg(0)), 0, *depth, Value{});
}

Value DuplicateMovieClip(ActionInterpreter& vm, NativeCall& c) {
    auto path = SelfPath(vm, c.self);
    auto depth = DepthArg(vm, c.Arg(1));
    // An empty name makes a copy all the same, reached through the reference returned.
    std::string name = vm.ToString(c.Arg(0));
    if (!path || !depth) return Value{};
    std::string parentPath = vm.ParentPath(*path);
    DisplayObject* parent = vm.FindClip(parentPath);
    DisplayObject* source = vm.FindClip(c.self);
    if (!parent || !source || source->isRoot) return Value{};
    DisplayObject copy = *source;  // the source may move when the parent's list grows
    DisplayObject* made = vm.timeline().Duplicate(*parent, parentPath, copy, *depth, name);
    if (!made) return Value{};
    uint16_t character = made->characterId;
    Value clip = Value::ClipAt(ChildPath(parentPath, name), made->serial);
    BuildMadeClip(vm, clip, c.Arg(2), character);
    return clip;
}

Value RemoveMovieClip(ActionInterpreter& vm, NativeCall& c) {
    auto path = SelfPath(vm, c.self);
    if (!path) return Value{};
    std::string parentPath = vm.ParentPath(*path);
    DisplayObject* parent = vm.FindClip(parentPath);
    DisplayObject* d = vm.FindClip(c.self);
    // Only clips at script depths can be removed by a script.
    if (!parent || d->isRoot || d->depth < kScriptDepthOffset) return Value{};
    vm.timeline().Remove(*parent, parentPath, d->depth);
    return Value{};
}

// A sprite counts the bytes of its own tags; the main timeline, the whole file.
Value BytesTotal(ActionInterpreter& vm, NativeCall& c) {
    const DisplayObject* d = vm.FindClip(c.self);
    const auto* sprite = d && !d->isRoot ? std::get_if<SpriteCharacter>(vm.movie().Find(d->characterId)) : nullptr;
    if (sprite && !sprite->button) return Value::Num(sprite->byteLength);
    return Value::Num(vm.movie().header.fileLength);
}
Value SwfVersion(ActionInterpreter& vm, NativeCall&) { return Value::Num(vm.Version()); }
Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }

// The matrix from a clip's own space to the stage, in twips.
Matrix StageMatrix(ActionInterpreter& vm, const Value& clip) {
    Matrix m;
    FindDisplayObject(vm.state().root, clip.text, vm.script().heap.IgnoreCase(), clip.object, &m);
    return m;
}

Matrix Inverse(const Matrix& m) {
    double det = m.Determinant();
    if (det == 0) return Matrix{};
    Matrix r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
    r.tx = -(r.a * m.tx + r.c * m.ty);
    r.ty = -(r.b * m.tx + r.d * m.ty);
    return r;
}

Value GetBounds(ActionInterpreter& vm, NativeCall& c) {
    auto path = SelfPath(vm, c.self);
    if (!path) return Value{};
    DisplayObject* self = vm.FindClip(c.self);
    Bounds b = ContentBounds(vm.movie(), *self);
    // A clip with nothing in it reports the largest twips value on all four sides; carried
    // into another clip's space it comes back rounded to single precision.
    double none = 134217727 / 20.0;
    if (c.Count() && c.args[0].kind == Value::Clip && vm.FindClip(c.args[0])) {
        if (vm.FindClip(c.args[0]) != self) none = 134217728 / 20.0;
        Matrix to = Matrix::Concat(Inverse(StageMatrix(vm, c.args[0])), StageMatrix(vm, c.self));
        b = b.Transformed(to);
    }
    ObjectId r = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Value rect = Value::Obj(r);
    vm.Set(rect, "xMin", Value::Num(b.empty ? none : b.x0 / 20));
    vm.Set(rect, "xMax", Value::Num(b.empty ? none : b.x1 / 20));
    vm.Set(rect, "yMin", Value::Num(b.empty ? none : b.y0 / 20));
    vm.Set(rect, "yMax", Value::Num(b.empty ? none : b.y1 / 20));
    return rect;
}

Value MapPoint(ActionInterpreter& vm, NativeCall& c, bool toGlobal) {
    auto path = SelfPath(vm, c.self);
    if (!path || !vm.FindObject(c.Arg(0))) return Value{};
    Matrix m = StageMatrix(vm, c.self);
    if (!toGlobal) m = Inverse(m);
    double x = vm.ToNumber(vm.Get(c.args[0], "x")) * 20, y = vm.ToNumber(vm.Get(c.args[0], "y")) * 20;
    vm.Set(c.args[0], "x", Value::Num((m.a * x + m.c * y + m.tx) / 20));
    vm.Set(c.args[0], "y", Value::Num((m.b * x + m.d * y + m.ty) / 20));
    return Value{};
}
Value LocalToGlobal(ActionInterpreter& vm, NativeCall& c) { return MapPoint(vm, c, true); }
// A clip's content box on the stage, twips.
Bounds StageBounds(ActionInterpreter& vm, const Value& clip) {
    const DisplayObject* d = vm.FindClip(clip);
    if (!d) return Bounds{};
    return ContentBounds(vm.movie(), *d).Transformed(StageMatrix(vm, clip));
}

// hitTest(x, y, shapeFlag): a point of the stage (pixels) on the clip's box, or with the
// flag on what it draws; hitTest(target): whether the two clips' boxes on the stage meet.
Value HitTest(ActionInterpreter& vm, NativeCall& c) {
    if (!SelfPath(vm, c.self) || c.Count() == 0) return Value::Bool(false);
    if (c.Count() == 1) {
        const Value& other = c.args[0];
        if (other.kind != Value::Clip || !vm.FindClip(other)) return Value::Bool(false);
        Bounds a = StageBounds(vm, c.self), b = StageBounds(vm, other);
        if (a.empty || b.empty) return Value::Bool(false);
        return Value::Bool(a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1);
    }
    double x = vm.ToNumber(c.args[0]) * 20, y = vm.ToNumber(c.args[1]) * 20;
    bool shape = vm.ToBoolean(c.Arg(2));
    if (!std::isfinite(x) || !std::isfinite(y)) return Value::Bool(false);
    if (!shape) {
        Bounds b = StageBounds(vm, c.self);
        return Value::Bool(!b.empty && x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1);
    }
    // The stage point in the clip's parent's space: back through the clip's whole matrix,
    // then forward through its own.
    const DisplayObject* d = vm.FindClip(c.self);
    Matrix own = d->matrix;
    if (!InvertPoint(StageMatrix(vm, c.self), x, y)) return Value::Bool(false);
    double px = own.a * x + own.c * y + own.tx, py = own.b * x + own.d * y + own.ty;
    d = vm.FindClip(c.self);
    return Value::Bool(d && HitsContent(vm.movie(), *d, px, py));
}

Value GlobalToLocal(ActionInterpreter& vm, NativeCall& c) { return MapPoint(vm, c, false); }

// setMask(mask) shows this clip only where the mask has content. The mask is a clip, or a
// target path from the clip's parent (or a variable there holding one); null or undefined
// ends it. Without an argument nothing happens (undefined); a target that names no clip,
// or an object that is none, leaves the mask as it was and gives false.
Value SetMask(ActionInterpreter& vm, NativeCall& c) {
    auto path = SelfPath(vm, c.self);
    if (!path) return Value::Bool(false);
    if (c.Count() == 0) return Value{};
    const Value& arg = c.Arg(0);
    std::optional<std::string> maskPath;
    if (!arg.IsNullish()) {
        if (arg.kind == Value::Clip) {
            if (vm.FindClip(arg)) maskPath = arg.text;
        } else if (!vm.FindObject(arg)) {
            std::string parent = vm.ParentPath(*path);
            if (parent.empty()) parent = *path;
            maskPath = vm.ResolveTarget(parent, arg);
            // A name may also be a variable of the parent that holds a clip.
            if (!maskPath) {
                Value held = vm.Get(Value::ClipAt(parent), vm.ToString(arg));
                if (held.kind == Value::Clip && vm.FindClip(held)) maskPath = held.text;
            }
        }
        if (!maskPath) return Value::Bool(false);
    }
    // A getter run while resolving may have taken the clip away.
    DisplayObject* self = vm.FindClip(c.self);
    if (!self) return Value::Bool(false);
    if (DisplayObject* previous = self->maskPath.empty() ? nullptr : vm.FindClip(self->maskPath, self->maskSerial))
        previous->isMask = false;
    DisplayObject* mask = maskPath ? vm.FindClip(*maskPath) : nullptr;
    self = vm.FindClip(c.self);
    if (!self) return Value::Bool(false);
    // Either clip, when it masked layers of the timeline, does so no more.
    self->clipDepth = 0;
    if (mask && mask != self) {
        mask->clipDepth = 0;
        mask->isMask = true;
        self->maskPath = *maskPath;
        self->maskSerial = mask->serial;
    } else {
        self->maskPath.clear();
        self->maskSerial = 0;
    }
    return Value::Bool(true);
}

// Color

Value ColorConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    vm.Object(c.self.object).primitive = c.Arg(0);
    return c.self;
}

// The clip a Color object works on: a clip value, or a target path from the root.
std::optional<Value> ColorTarget(ActionInterpreter& vm, const Value& self) {
    ScriptObject* o = vm.FindObject(self);
    if (!o) return std::nullopt;
    Value target = o->primitive;
    if (target.kind == Value::Clip) return vm.FindClip(target) ? std::optional<Value>(target) : std::nullopt;
    if (target.IsNullish() || vm.ToString(target).empty()) return std::nullopt;
    auto path = vm.ResolveTarget("_level0", target);
    if (!path) return std::nullopt;
    return Value::ClipAt(*path);
}

Value SetRgb(ActionInterpreter& vm, NativeCall& c) {
    auto clip = ColorTarget(vm, c.self);
    uint32_t rgb = static_cast<uint32_t>(ToInt32(vm.ToNumber(c.Arg(0))));
    DisplayObject* d = clip ? vm.FindClip(*clip) : nullptr;
    if (!d) return Value{};
    ColorTransform& t = d->colorTransform;
    t.rMult = t.gMult = t.bMult = 0;
    t.rAdd = rgb >> 16 & 255;
    t.gAdd = rgb >> 8 & 255;
    t.bAdd = rgb & 255;
    d->scriptTransformed = true;
    return Value{};
}

Value GetRgb(ActionInterpreter& vm, NativeCall& c) {
    auto clip = ColorTarget(vm, c.self);
    DisplayObject* d = clip ? vm.FindClip(*clip) : nullptr;
    if (!d) return Value{};
    const ColorTransform& t = d->colorTransform;
    auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return Value::Num(channel(t.rAdd) << 16 | channel(t.gAdd) << 8 | channel(t.bAdd));
}

Value SetTransform(ActionInterpreter& vm, NativeCall& c) {
    auto clip = ColorTarget(vm, c.self);
    if (!clip || !vm.FindObject(c.Arg(0))) return Value{};
    const Value& spec = c.args[0];
    // Percentages for the multipliers, offsets as they are; absent fields stay.
    struct Field {
        const char* name;
        double ColorTransform::*member;
        double scale;
    };
    static constexpr Field fields[] = {
        {"ra", &ColorTransform::rMult, 0.01}, {"ga", &ColorTransform::gMult, 0.01}, {"ba", &ColorTransform::bMult, 0.01},
        {"aa", &ColorTransform::aMult, 0.01}, {"rb", &ColorTransform::rAdd, 1},     {"gb", &ColorTransform::gAdd, 1},
        {"bb", &ColorTransform::bAdd, 1},     {"ab", &ColorTransform::aAdd, 1},
    };
    std::vector<std::pair<double ColorTransform::*, double>> changes;
    for (const Field& f : fields) {
        if (!vm.Has(spec, f.name)) continue;
        double v = vm.ToNumber(vm.Get(spec, f.name));
        if (std::isfinite(v)) changes.push_back({f.member, v * f.scale});
    }
    DisplayObject* d = vm.FindClip(*clip);
    if (!d) return Value{};
    for (const auto& [member, v] : changes) d->colorTransform.*member = v;
    d->scriptTransformed = true;
    return Value{};
}

Value GetTransform(ActionInterpreter& vm, NativeCall& c) {
    auto clip = ColorTarget(vm, c.self);
    DisplayObject* d = clip ? vm.FindClip(*clip) : nullptr;
    if (!d) return Value{};
    ColorTransform t = d->colorTransform;
    Value out = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(out, "ra", Value::Num(t.rMult * 100));
    vm.Set(out, "ga", Value::Num(t.gMult * 100));
    vm.Set(out, "ba", Value::Num(t.bMult * 100));
    vm.Set(out, "aa", Value::Num(t.aMult * 100));
    vm.Set(out, "rb", Value::Num(t.rAdd));
    vm.Set(out, "gb", Value::Num(t.gAdd));
    vm.Set(out, "bb", Value::Num(t.bAdd));
    vm.Set(out, "ab", Value::Num(t.aAdd));
    return out;
}

Value ClipConstructor(ActionInterpreter&, NativeCall& c) { return c.construct ? c.self : Value{}; }

}  // namespace

void builtins::InstallMovieClip(ActionInterpreter& vm) {
    Prototypes& p = vm.script().protos;
    p.clip = vm.NewObject(ObjectKind::Plain, p.object);
    Class(vm, "MovieClip", ClipConstructor, p.clip);
    ObjectId m = p.clip;
    Method(vm, m, "play", Play);
    Method(vm, m, "stop", Stop);
    Method(vm, m, "gotoAndPlay", GotoAndPlay);
    Method(vm, m, "gotoAndStop", GotoAndStop);
    Method(vm, m, "nextFrame", NextFrame);
    Method(vm, m, "prevFrame", PrevFrame);
    Method(vm, m, "getDepth", GetDepth);
    Method(vm, m, "swapDepths", SwapDepths);
    Method(vm, m, "getNextHighestDepth", NextHighestDepth, 7);
    Method(vm, m, "getInstanceAtDepth", InstanceAtDepth, 7);
    Method(vm, m, "attachMovie", AttachMovie);
    Method(vm, m, "createEmptyMovieClip", CreateEmptyMovieClip, 6);
    Method(vm, m, "duplicateMovieClip", DuplicateMovieClip);
    Method(vm, m, "removeMovieClip", RemoveMovieClip);
    Method(vm, m, "getBytesLoaded", BytesTotal);
    Method(vm, m, "getBytesTotal", BytesTotal);
    Method(vm, m, "getSWFVersion", SwfVersion, 7);
    Method(vm, m, "getBounds", GetBounds);
    Method(vm, m, "getTextSnapshot", GetTextSnapshot, 6);
    Method(vm, m, "getRect", GetBounds, 8);
    Method(vm, m, "localToGlobal", LocalToGlobal);
    Method(vm, m, "globalToLocal", GlobalToLocal);
    Method(vm, m, "hitTest", HitTest);
    Method(vm, m, "setMask", SetMask, 6);
    // Loading needs a network: it never happens here.
    for (const char* name : {"loadMovie", "unloadMovie", "loadVariables", "getURL",
                             "attachAudio", "attachVideo"})
        Method(vm, m, name, Nothing);

    p.color = vm.NewObject(ObjectKind::Plain, p.object);
    Class(vm, "Color", ColorConstructor, p.color);
    Method(vm, p.color, "setRGB", SetRgb);
    Method(vm, p.color, "getRGB", GetRgb);
    Method(vm, p.color, "setTransform", SetTransform);
    Method(vm, p.color, "getTransform", GetTransform);
}

}  // namespace flash
