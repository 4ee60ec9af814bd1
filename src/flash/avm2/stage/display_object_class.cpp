// DisplayObject and InteractiveObject, and the leaf display classes (Shape, StaticText,
// MorphShape, SimpleButton): geometry, names and the place in the display list.
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/filter_objects.h"
#include "flash/avm2/stage/shader_objects.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/stage/stage_input.h"
#include "flash/avm2/stage/text_objects.h"
#include "flash/display/clip_properties.h"
#include "flash/display/display_bounds.h"
#include "flash/movie/placement_parser.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Allocation hook for DisplayObject: the new script object gets the class's instance traits and
// prototype.
Object* Allocate(Machine& m, ClassObject* cls) { return new DisplayObjectObject(m, cls->instanceTraits(), cls->prototype()); }

// Every accessor below goes through this to reach the DisplayObjectObject behind the script's
// this.
DisplayObjectObject* Self(Machine& m, const Value& self) { return m.This<DisplayObjectObject>(self, "DisplayObject"); }

// The node of this, or null when it has none (a removed timeline object, the stage).
flash::DisplayObject* Node(Machine& m, const Value& self) {
    return StageBinding::Of(m).NodeOf(Self(m, self));
}

// Runs at most once per object and never for the stage, because the flag is set before any work.
// An object with no serial yet gets a fresh node from MakeNode. One that already has a serial has
// its children constructed instead.
Value Construct(Machine& m, const Value& self, Args) {
    DisplayObjectObject* d = Self(m, self);
    StageBinding& b = StageBinding::Of(m);
    if (d->constructed || b.IsStage(d)) return Value();
    d->constructed = true;
    if (!d->serial) b.MakeNode(d);
    else b.ConstructChildren(d);
    return Value();
}

// One bit per property in nanGeometry: XScale 1, YScale 2, Rotation 4. Zero means the property
// keeps no NaN state, and being constexpr lets the accessors drop that code at compile time.
constexpr uint8_t NanBit(ClipProperty p) {
    return p == ClipProperty::XScale ? 1 : p == ClipProperty::YScale ? 2 : p == ClipProperty::Rotation ? 4 : 0;
}

// The box's width or height in pixels, its edges on whole twips as the reference player
// keeps them.
double BoxSize(const Movie& movie, const flash::DisplayObject& n, ClipProperty p) {
    // Bounds are in twips after the node's matrix. Each edge is rounded on its own, so x0 = 10.4
    // and x1 = 210.6 become 10 and 211, giving 201 twips, or 10.05 pixels. Empty bounds read 0.
    flash::Bounds b = ContentBounds(movie, n).Transformed(n.matrix);
    if (b.empty) return 0;
    return p == ClipProperty::Width ? (std::round(b.x1) - std::round(b.x0)) / 20 : (std::round(b.y1) - std::round(b.y0)) / 20;
}

// One getter per ClipProperty, picked at compile time in DisplayMembers.
template <ClipProperty P>
Value GetGeometry(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Node(m, self);
    // The stage is as wide and high as what it holds: the root.
    StageBinding& b = StageBinding::Of(m);
    // The stage has no node. Only its width and height fall back to the root node; its other
    // properties take the defaults below.
    if (!n && (P == ClipProperty::Width || P == ClipProperty::Height) && b.IsStage(Self(m, self)))
        n = &b.state().root;
    // With no node, scale and alpha read 1 and everything else reads 0, the values of an
    // untransformed object.
    if (!n) return Value::Int(P == ClipProperty::XScale || P == ClipProperty::YScale || P == ClipProperty::Alpha ? 1 : 0);
    if constexpr (NanBit(P) != 0) {
        DisplayObjectObject* d = Self(m, self);
        // A NaN that was set reads back only while the matrix is the one recorded with it. Any
        // later change to the matrix makes the real value read again.
        if ((d->nanGeometry & NanBit(P)) && d->nanMatrix == n->matrix) return Value::Number(std::nan(""));
    }
    if constexpr (P == ClipProperty::Width || P == ClipProperty::Height)
        return Value::Number(BoxSize(StageBinding::Of(m).movie(), *n, P));
    // When ClipGeometry has no value, the property reads 0.
    std::optional<double> v = ClipGeometry(StageBinding::Of(m).movie(), *n, P);
    double d = v.value_or(0);
    // The scripts of this language count scale and alpha in units, not percent.
    if (P == ClipProperty::XScale || P == ClipProperty::YScale || P == ClipProperty::Alpha) d /= 100;
    return Value::Number(d);
}

// A position in twips as the reference player stores it: a 32-bit integer, where NaN
// is 0 and what does not fit becomes the smallest one.
double StoredPosition(double pixels) {
    // The truncation to twips only decides the range. The pixels passed in come back unchanged.
    // For example, 2e8 pixels is 4e9 twips, which is over the limit, so it becomes -2147483648 /
    // 20 = -107374182.4.
    if (std::isnan(pixels)) return 0;
    double twips = std::trunc(pixels * 20);
    if (twips < -2147483648.0 || twips > 2147483647.0) return -2147483648.0 / 20;
    return pixels;
}

// Shared by SetGeometry and by SetPosition when the object is not an offset text field. With no
// node, the value is dropped.
template <ClipProperty P>
Value SetGeometryTo(Machine& m, const Value& self, double d) {
    flash::DisplayObject* n = Node(m, self);
    if (!n) return Value();
    if constexpr (P == ClipProperty::X || P == ClipProperty::Y) d = StoredPosition(d);
    if constexpr (NanBit(P) != 0) {
        DisplayObjectObject* o = Self(m, self);
        // Bits recorded against an older matrix no longer hold, so they are all cleared before
        // this one is judged.
        if (o->nanMatrix != n->matrix) o->nanGeometry = 0;
        if (std::isnan(d)) {
            // A NaN scale collapses that axis; a NaN rotation leaves the matrix alone.
            if (P != ClipProperty::Rotation) SetClipGeometry(StageBinding::Of(m).movie(), *n, P, 0);
            // The bit and a snapshot of the matrix are both recorded, so GetGeometry keeps
            // returning NaN until something else changes the matrix.
            n->scriptTransformed = true;
            o->nanGeometry |= NanBit(P);
            o->nanMatrix = n->matrix;
            return Value();
        }
        // A number clears only this property's bit.
        o->nanGeometry &= ~NanBit(P);
    }
    // A NaN x or y has already become 0 above. A NaN alpha, width or height is ignored here.
    if (std::isnan(d)) return Value();
    if constexpr (P == ClipProperty::Width || P == ClipProperty::Height) {
        // The scale along the object's own axis grows by what the box must grow by; the
        // rotation stays.
        const Movie& movie = StageBinding::Of(m).movie();
        // Uses ClipGeometry rather than BoxSize. For example, a width of 50 set to 100 gives
        // factor 2, which doubles a and b. A current size of 0 or less cannot be scaled from, so
        // the call does nothing.
        const double now = ClipGeometry(movie, *n, P).value_or(0);
        if (now <= 0) return Value();
        const double factor = d / now;
        if (P == ClipProperty::Width) {
            n->matrix.a *= factor;
            n->matrix.b *= factor;
        } else {
            n->matrix.c *= factor;
            n->matrix.d *= factor;
        }
        n->scriptTransformed = true;
        return Value();
    }
    // Scripts give units, the node keeps percent: a scaleX of 0.5 is stored as 50.
    if (P == ClipProperty::XScale || P == ClipProperty::YScale || P == ClipProperty::Alpha) d *= 100;
    SetClipGeometry(StageBinding::Of(m).movie(), *n, P, d);
    n->scriptTransformed = true;
    // The snapshot is refreshed, so NaN bits of the other properties survive this change. A NaN
    // scaleX still reads NaN after rotation is set to a number.
    if constexpr (NanBit(P) != 0) Self(m, self)->nanMatrix = n->matrix;
    return Value();
}

template <ClipProperty P>
Value SetGeometry(Machine& m, const Value& self, Args args) {
    // Only the first argument is read, converted with ToNumber.
    return SetGeometryTo<P>(m, self, m.ToNumber(args[0]));
}

Value GetVisible(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Node(m, self);
    // An object with no node reads as visible.
    return Value::Bool(!n || n->visible);
}

Value SetVisible(Machine& m, const Value& self, Args args) {
    // Without a node the value is dropped.
    if (flash::DisplayObject* n = Node(m, self)) n->visible = Machine::ToBoolean(args[0]);
    return Value();
}

Value GetName(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Node(m, self);
    // No node reads null. The root always reads "root1", and SetName leaves its name alone.
    if (!n) return Value::Null();
    if (n->isRoot) return Ascii(m, "root1");
    return Str(m, Utf8ToUtf16(n->name));
}

Value SetName(Machine& m, const Value& self, Args args) {
    flash::DisplayObject* n = Node(m, self);
    // The check for timeline-placed objects comes before any node check.
    if (m.This<DisplayObjectObject>(self, "DisplayObject")->timelinePlaced)
        m.Throw(ErrorType::IllegalOperationError, 2078);
    // The name is stored as UTF-8 and converted back to UTF-16 by GetName.
    if (n && !n->isRoot) n->name = m.ToString(args[0])->ToUtf8();
    return Value();
}

Value GetParent(Machine& m, const Value& self, Args) {
    StageBinding& b = StageBinding::Of(m);
    flash::DisplayObject* n = Node(m, self);
    if (!n) return Value::Null();
    // The root's parent is the stage.
    if (n->isRoot) return Value::Obj(b.Stage());
    flash::DisplayObject* p = b.ParentOf(*n);
    // A node with no parent that sits on the stage's own list also has the stage as parent.
    if (!p && b.OnStageList(*n)) return Value::Obj(b.Stage());
    // A button's state is no child of the button.
    return p && !b.HoldsStates(*p) ? b.ObjectValue(*p) : Value::Null();
}

Value GetRoot(Machine& m, const Value& self, Args) {
    StageBinding& b = StageBinding::Of(m);
    // The stage is its own root, and likewise its own stage in GetStage.
    if (b.IsStage(Self(m, self))) return self;
    flash::DisplayObject* n = Node(m, self);
    if (!n) return Value::Null();
    if (!b.OnStage(*n)) return Value::Null();  // off the display list an object has no root
    // Objects of a loaded movie of ActionScript 3 have its root as theirs.
    for (flash::DisplayObject* at = n; at && at->movie; at = b.ParentOf(*at))
        if (at->IsLoadedRoot()) {
            if (at->movie->actionScript3) return b.ObjectValue(*at);
            break;
        }
    return b.ObjectValue(b.state().root);
}

Value GetStage(Machine& m, const Value& self, Args) {
    StageBinding& b = StageBinding::Of(m);
    if (b.IsStage(Self(m, self))) return self;
    flash::DisplayObject* n = Node(m, self);
    // Objects off the display list, or with no node, have no stage.
    if (!n || !b.OnStage(*n)) return Value::Null();
    return Value::Obj(b.Stage());
}

template <size_t State>
Value ButtonState(Machine& m, const Value& self, Args) {
    // Slot 0 to 3 holds up, over, down and hitTest. Anything that is not an object reads null.
    const Value& v = Self(m, self)->buttonStates[State];
    return v.IsObject() ? v : Value::Null();
}

template <size_t State>
Value SetButtonState(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* button = Self(m, self);
    // A missing argument counts as undefined. It is coerced to DisplayObject when that class is
    // found, then stored through SetButtonStateObject.
    Value v = args.size() > 0 ? args[0] : Value();
    ClassObject* type = m.FindClass(std::string_view("flash.display::DisplayObject"));
    if (type) v = m.Coerce(v, type);
    StageBinding::Of(m).SetButtonStateObject(button, State, v);
    return Value();
}

// Zero and Ignore back the z property. True, False and Null give starting values to the Variable
// members.
Value Zero(Machine&, const Value&, Args) { return Value::Int(0); }
Value Ignore(Machine&, const Value&, Args) { return Value(); }
Value True(Machine&) { return Value::Bool(true); }
Value False(Machine&) { return Value::Bool(false); }
Value Null(Machine&) { return Value::Null(); }

Value GetBlendMode(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Node(m, self);
    // Without a node the name of BlendMode::Normal is returned.
    return Ascii(m, flash::BlendModeName(n ? n->blendMode : BlendMode::Normal));
}

Value SetBlendMode(Machine& m, const Value& self, Args args) {
    // Null or undefined throws TypeError 2007, and a name that is neither a known mode nor
    // "shader" throws ArgumentError 2008. Both checks run even when there is no node.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"blendMode"});
    std::string name = m.ToString(args[0])->ToUtf8();
    std::optional<BlendMode> mode = flash::BlendModeNamed(name);
    // "shader" blends with the object's blend shader; without one it draws as normal.
    if (!mode && name != "shader") m.Throw(ErrorType::ArgumentError, 2008, {u"blendMode"});
    if (flash::DisplayObject* n = Node(m, self)) {
        // Only "shader" reaches here without a mode. It becomes Shader when a blend shader is set,
        // else Normal.
        if (!mode) mode = n->blendShader ? BlendMode::Shader : BlendMode::Normal;
        n->blendMode = *mode;
    }
    return Value();
}

// blendShader takes the shader's kernel and values as they are now, and blends with it.
Value SetBlendShader(Machine& m, const Value& self, Args args) {
    // A non-null argument that gives no shader setup throws 2004. Null clears the shader.
    std::shared_ptr<const flash::ShaderSetup> setup = ShaderSetupOf(m, args[0]);
    if (!setup && !args[0].IsNullish()) m.Throw(ErrorType::ArgumentError, 2004);
    if (flash::DisplayObject* n = Node(m, self)) {
        n->blendShader = setup;
        // Setting a shader always switches the blend mode to Shader, and clearing it resets the
        // mode to Normal.
        n->blendMode = setup ? BlendMode::Shader : BlendMode::Normal;
    }
    return Value();
}

Value GetCacheAsBitmap(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Node(m, self);
    // False without a node.
    return Value::Bool(n && n->cacheAsBitmap);
}

Value SetCacheAsBitmap(Machine& m, const Value& self, Args args) {
    if (flash::DisplayObject* n = Node(m, self)) n->cacheAsBitmap = Machine::ToBoolean(args[0]);
    return Value();
}

// opaqueBackground: a colour the object's bounds are filled with behind it, or null.
Value GetOpaqueBackground(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Node(m, self);
    if (!n || !n->opaqueBackground) return Value::Null();
    const Rgba& c = *n->opaqueBackground;
    // Alpha is dropped, so the value reads as 0xRRGGBB.
    return Value::UInt(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
}

Value SetOpaqueBackground(Machine& m, const Value& self, Args args) {
    std::optional<Rgba> color;
    if (!args[0].IsNullish()) {
        // The top byte is ignored and alpha is always 255. For example, 0x80FF0000 gives r 255, g
        // 0, b 0.
        uint32_t c = m.ToUint32(args[0]);
        color = Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    }
    if (flash::DisplayObject* n = Node(m, self)) n->opaqueBackground = color;
    return Value();
}

// filters hands out new filter objects each time and takes copies of those given.
Value GetFilters(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Node(m, self);
    // Without a node an empty array is returned.
    return FilterArrayOf(m, n ? n->filters : std::vector<FilterRecord>{});
}

Value SetFilters(Machine& m, const Value& self, Args args) {
    // The array is converted even when there is no node to take the records.
    std::vector<FilterRecord> filters = FilterRecordsOf(m, args[0]);
    if (flash::DisplayObject* n = Node(m, self)) n->filters = std::move(filters);
    return Value();
}

// mask: another display object shows this one only where it has content (its alpha when
// both are cached as bitmaps) and is not drawn itself. The node keeps the mask's serial.
Value GetMask(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Node(m, self);
    // Reads null with no mask serial, and also when the mask is named by maskPath instead.
    if (!n || !n->maskSerial || !n->maskPath.empty()) return Value::Null();
    DisplayObjectObject* mask = StageBinding::Of(m).ExistingObject(n->maskSerial);
    // A serial whose object no longer exists reads null.
    return mask ? Value::Obj(mask) : Value::Null();
}

Value SetMask(Machine& m, const Value& self, Args args) {
    // Anything not null that is not a display object throws TypeError 1034.
    auto* mask = args[0].IsObject() ? dynamic_cast<DisplayObjectObject*>(args[0].AsObject()) : nullptr;
    if (!mask && !args[0].IsNullish())
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.display.DisplayObject"});
    StageBinding& b = StageBinding::Of(m);
    flash::DisplayObject* n = Node(m, self);
    if (!n) return Value();
    // Kept so the node can be recognised after the lookups below.
    const uint32_t serial = n->serial;
    if (n->maskSerial) {
        DisplayObjectObject* previous = b.ExistingObject(n->maskSerial);
        // The previous mask stops being flagged as a mask before the new one is looked up.
        if (flash::DisplayObject* p = previous ? b.NodeOf(previous) : nullptr) p->isMask = false;
    }
    flash::DisplayObject* target = mask ? b.NodeOf(mask) : nullptr;
    n = b.NodeOf(Self(m, self));  // looked up again: the lookup may have rebuilt the index
    // If this node is gone, or another node has taken its place, nothing more changes. The old
    // mask has already been unflagged by then.
    if (!n || n->serial != serial) return Value();
    n->maskPath.clear();
    n->maskSerial = 0;
    // Either object, when it masked layers of the timeline, does so no more.
    n->clipDepth = 0;
    // Null, a missing node, or the object itself leaves no mask. Otherwise the target is flagged
    // and its own clip depth is cleared too.
    if (target && target != n) {
        target->isMask = true;
        target->clipDepth = 0;
        n->maskSerial = target->serial;
    }
    return Value();
}

Value Abstract(Machine& m, const Value& self, Args args) {
    // DisplayObject and InteractiveObject themselves cannot be made by scripts.
    (void)args;
    (void)self;
    m.Throw(ErrorType::ArgumentError, 2012, {u"DisplayObject"});
}

// A text field's x and y here are where the corner of its bounds lands, not its origin:
// fields whose bounds start off their origin read and move by that corner.
std::optional<double> FieldCorner(const Movie& movie, const flash::DisplayObject& n, ClipProperty p) {
    // Only x and y have a corner. Objects FieldOrigin gives nothing for use plain geometry.
    if (p != ClipProperty::X && p != ClipProperty::Y) return std::nullopt;
    auto origin = FieldOrigin(movie, n);
    if (!origin) return std::nullopt;
    const Matrix& t = n.matrix;
    // The origin offset goes through the matrix's linear part only, in twips. For example, origin
    // (40, 0) with a = 1 gives 40, so with tx = 100 the x reads (100 + 40) / 20 = 7.
    return p == ClipProperty::X ? t.a * origin->first + t.c * origin->second
                                : t.b * origin->first + t.d * origin->second;
}

template <ClipProperty P>
Value GetPosition(Machine& m, const Value& self, Args args) {
    // Settling runs before the node is looked up, as in SetPosition.
    SettleFieldBounds(m, Self(m, self));
    flash::DisplayObject* n = Node(m, self);
    if (auto corner = n ? FieldCorner(StageBinding::Of(m).movie(), *n, P) : std::nullopt)
        return Value::Number(((P == ClipProperty::X ? n->matrix.tx : n->matrix.ty) + *corner) / 20.0);
    // Everything that is not an offset text field reads through GetGeometry.
    return GetGeometry<P>(m, self, args);
}

template <ClipProperty P>
Value SetPosition(Machine& m, const Value& self, Args args) {
    double d = m.ToNumber(args[0]);
    SettleFieldBounds(m, Self(m, self));
    flash::DisplayObject* n = Node(m, self);
    // A NaN skips the corner path, so SetGeometryTo turns it into 0.
    auto corner = n && !std::isnan(d) ? FieldCorner(StageBinding::Of(m).movie(), *n, P) : std::nullopt;
    if (!corner) return SetGeometryTo<P>(m, self, d);
    // Positions are whole twips.
    (P == ClipProperty::X ? n->matrix.tx : n->matrix.ty) = std::trunc(d * 20) - *corner;
    n->scriptTransformed = true;
    return Value();
}

// Since gates a member on a player version. The Variable entries take a function giving their
// starting value. The 3D members z, rotationX to rotationZ and scaleZ keep fixed values, and z
// ignores what it is set to.
std::vector<NativeMember> DisplayMembers() {
    return {
        Returns(Getter("x", GetPosition<ClipProperty::X>), "Number"),
        Setter("x", SetPosition<ClipProperty::X>),
        Returns(Getter("y", GetPosition<ClipProperty::Y>), "Number"),
        Setter("y", SetPosition<ClipProperty::Y>),
        Returns(Getter("scaleX", GetGeometry<ClipProperty::XScale>), "Number"),
        Setter("scaleX", SetGeometry<ClipProperty::XScale>),
        Returns(Getter("scaleY", GetGeometry<ClipProperty::YScale>), "Number"),
        Setter("scaleY", SetGeometry<ClipProperty::YScale>),
        Returns(Getter("rotation", GetGeometry<ClipProperty::Rotation>), "Number"),
        Setter("rotation", SetGeometry<ClipProperty::Rotation>),
        Returns(Getter("alpha", GetGeometry<ClipProperty::Alpha>), "Number"),
        Setter("alpha", SetGeometry<ClipProperty::Alpha>),
        Returns(Getter("width", GetGeometry<ClipProperty::Width>), "Number"),
        Setter("width", SetGeometry<ClipProperty::Width>),
        Returns(Getter("height", GetGeometry<ClipProperty::Height>), "Number"),
        Setter("height", SetGeometry<ClipProperty::Height>),
        Returns(Getter("visible", GetVisible), "Boolean"),
        Setter("visible", SetVisible),
        Returns(Getter("name", GetName), "String"),
        Setter("name", SetName),
        Returns(Getter("parent", GetParent), "flash.display::DisplayObjectContainer"),
        Returns(Getter("root", GetRoot), "flash.display::DisplayObject"),
        Returns(Getter("stage", GetStage), "flash.display::Stage"),
        Returns(Getter("mouseX", MouseX), "Number"),
        Returns(Getter("mouseY", MouseY), "Number"),
        // The third dimension came with version 10.
        Since(Returns(Getter("z", Zero), "Number"), 10),
        Since(Setter("z", Ignore), 10),
        Returns(Getter("blendMode", GetBlendMode), "String"),
        Setter("blendMode", SetBlendMode),
        Since(Setter("blendShader", SetBlendShader), 10),
        Returns(Getter("cacheAsBitmap", GetCacheAsBitmap), "Boolean"),
        Setter("cacheAsBitmap", SetCacheAsBitmap),
        Returns(Getter("filters", GetFilters), "Array"),
        Setter("filters", SetFilters),
        Returns(Getter("mask", GetMask), "flash.display::DisplayObject"),
        Setter("mask", SetMask),
        Returns(Variable("scrollRect", Null, BuiltinType::Any, kDeclaredAccessor), "flash.geom::Rectangle"),
        Returns(Getter("opaqueBackground", GetOpaqueBackground), "Object"),
        Setter("opaqueBackground", SetOpaqueBackground),
        Returns(Getter("loaderInfo", GetLoaderInfo), "flash.display::LoaderInfo"),
        Returns(Variable("accessibilityProperties", Null, BuiltinType::Any, kDeclaredAccessor),
                "flash.accessibility::AccessibilityProperties"),
        Since(Variable("rotationX", [](Machine&) { return Value::Number(0); }, BuiltinType::Number, kDeclaredAccessor), 10),
        Since(Variable("rotationY", [](Machine&) { return Value::Number(0); }, BuiltinType::Number, kDeclaredAccessor), 10),
        Since(Variable("rotationZ", [](Machine&) { return Value::Number(0); }, BuiltinType::Number, kDeclaredAccessor), 10),
        Since(Variable("scaleZ", [](Machine&) { return Value::Number(1); }, BuiltinType::Number, kDeclaredAccessor), 10),
        Returns(Variable("scale9Grid", Null, BuiltinType::Any, kDeclaredAccessor), "flash.geom::Rectangle"),
    };
}

// A static text's characters, read back from its glyphs through each font's code table.
Value StaticTextText(Machine& m, const Value& self, Args) {
    // No node reads an empty string. Otherwise the glyphs are read from the movie MovieOr returns
    // for the node's character id.
    const flash::DisplayObject* n = Node(m, self);
    if (!n) return Str(m, std::u16string());
    return Str(m, n->MovieOr(StageBinding::Of(m).movie()).StaticText(n->characterId));
}

// A class with only its name and base; callers add members, flags and constructors.
NativeClass Leaf(const char* qname, const char* base) {
    NativeClass c;
    c.qname = qname;
    c.base = base;
    return c;
}

}  // namespace

// Registers DisplayObject, InteractiveObject, IBitmapDrawable, Shape, MorphShape, Video,
// StaticText and SimpleButton, in that order.
AVM2_NATIVES(display_object_class) {
    NativeClass d;
    d.qname = "flash.display::DisplayObject";
    d.flags = kAbstract;
    d.base = "flash.events::EventDispatcher";
    d.alloc = Allocate;
    d.construct = Construct;
    d.members = DisplayMembers();
    // The members from DisplayGeometryMembers go after the ones above.
    for (NativeMember& g : DisplayGeometryMembers()) d.members.push_back(g);
    // What the authoring tool's component inspector attached; scripts may set it.
    d.members.push_back(Since(Returns(Variable("metaData", [](Machine&) { return Value::Null(); }, BuiltinType::Any,
                                               kDeclaredAccessor), "Object"), 10));
    // The interface is registered further down, with no base and the kInterface flag.
    d.interfaces = {"flash.display::IBitmapDrawable"};
    registry.Add(std::move(d));
    NativeClass i;
    i.qname = "flash.display::InteractiveObject";
    i.flags = kAbstract;
    i.base = "flash.display::DisplayObject";
    // InteractiveObject sets no alloc or construct of its own. Its members are variables with
    // fixed starting values.
    i.members = {
        Variable("mouseEnabled", True, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("doubleClickEnabled", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("tabEnabled", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("tabIndex", [](Machine&) { return Value::Int(-1); }, BuiltinType::Int, kDeclaredAccessor),
        Returns(Variable("focusRect", Null, BuiltinType::Any, kDeclaredAccessor), "Object"),
        Returns(Variable("contextMenu", Null, BuiltinType::Any, kDeclaredAccessor), "flash.ui::ContextMenu"),
        Returns(Variable("accessibilityImplementation", Null, BuiltinType::Any, kDeclaredAccessor),
                "flash.accessibility::AccessibilityImplementation"),
        // There is no soft keyboard to ask for.
        Since(Variable("needsSoftKeyboard", False, BuiltinType::Boolean, kDeclaredAccessor), 13),
        Since(Returns(Variable("softKeyboardInputAreaOfInterest", Null, BuiltinType::Any, kDeclaredAccessor),
                      "flash.geom::Rectangle"), 13),
        Since(Declared(Method("requestSoftKeyboard", [](Machine&, const Value&, Args) { return Value::Bool(false); }, 0),
                       "Boolean", ""), 13),
    };
    registry.Add(std::move(i));
    NativeClass drawable;
    drawable.qname = "flash.display::IBitmapDrawable";
    drawable.base = nullptr;
    drawable.flags = kInterface;
    registry.Add(std::move(drawable));
    NativeClass shape = Leaf("flash.display::Shape", "flash.display::DisplayObject");
    // graphics is Shape's only member of its own.
    shape.members = {Returns(Getter("graphics", GraphicsOf), "flash.display::Graphics")};
    registry.Add(std::move(shape));
    NativeClass morph = Leaf("flash.display::MorphShape", "flash.display::DisplayObject");
    // Only the timelines make morph shapes.
    morph.construct = [](Machine& m, const Value& self, Args args) -> Value {
        // An object with no serial was made by a script, and it throws 2012 naming the class with
        // "$" appended. Timeline-made objects go on to Construct.
        if (!Self(m, self)->serial) {
            ClassObject* cls = m.FindClass(std::string_view("flash.display::MorphShape"));
            m.Throw(ErrorType::ArgumentError, 2012, {m.ClassName(cls) + u"$"});
        }
        return Construct(m, self, args);
    };
    morph.flags |= kAbstract;
    registry.Add(std::move(morph));
    // Video shows what the timelines place; scripts can attach no stream, so it stays empty.
    NativeClass video = Leaf("flash.media::Video", "flash.display::DisplayObject");
    auto none = [](Machine&, const Value&, Args) { return Value(); };
    auto zero = [](Machine&, const Value&, Args) { return Value::Int(0); };
    // new Video(width, height): an empty box of that size.
    video.construct = [](Machine& m, const Value& self, Args args) -> Value {
        // Read before Construct, which may give the object a serial. Only script-made videos take
        // the size, 320 by 240 when an argument is missing or undefined.
        const bool made = !Self(m, self)->serial;
        Construct(m, self, args);
        flash::DisplayObject* n = made ? Node(m, self) : nullptr;
        if (n) {
            n->videoWidth = args.size() > 0 && !args[0].IsUndefined() ? m.ToInt32(args[0]) : 320;
            n->videoHeight = args.size() > 1 && !args[1].IsUndefined() ? m.ToInt32(args[1]) : 240;
        }
        return Value();
    };
    video.length = 2;
    // The getters for videoWidth and videoHeight read 0 whatever size was given at construction.
    video.members = {
        Method("attachNetStream", none, 1), Method("attachCamera", none, 1), Method("clear", none, 0),
        Getter("videoWidth", zero),         Getter("videoHeight", zero),
        Variable("smoothing", False, BuiltinType::Boolean),
        Variable("deblocking", [](Machine&) { return Value::Int(0); }, BuiltinType::Int),
    };
    registry.Add(std::move(video));
    NativeClass staticText = Leaf("flash.text::StaticText", "flash.display::DisplayObject");
    staticText.flags |= kAbstract;
    staticText.members = {Getter("text", StaticTextText)};
    registry.Add(std::move(staticText));
    NativeClass button = Leaf("flash.display::SimpleButton", "flash.display::InteractiveObject");
    // new SimpleButton(upState, overState, downState, hitTestState)
    button.construct = [](Machine& m, const Value& self, Args args) -> Value {
        // Construct runs first so the node exists. Each defined argument is then set through
        // m.Set, taking the same path as assigning upState and the rest.
        Construct(m, self, args);
        const char* states[] = {"upState", "overState", "downState", "hitTestState"};
        for (size_t i = 0; i < std::size(states) && i < args.size(); ++i)
            if (!args[i].IsUndefined()) m.Set(self, states[i], args[i]);
        return Value();
    };
    button.length = 4;
    // Four optional DisplayObject parameters, matching the four states in order.
    button.constructorParams = "flash.display::DisplayObject=,flash.display::DisplayObject=,flash.display::DisplayObject=,"
                               "flash.display::DisplayObject=";
    button.members = {
        Variable("enabled", True, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("useHandCursor", True, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("trackAsMenu", False, BuiltinType::Boolean, kDeclaredAccessor),
        Returns(Getter("upState", ButtonState<0>), "flash.display::DisplayObject"),
        Setter("upState", SetButtonState<0>),
        Returns(Getter("overState", ButtonState<1>), "flash.display::DisplayObject"),
        Setter("overState", SetButtonState<1>),
        Returns(Getter("downState", ButtonState<2>), "flash.display::DisplayObject"),
        Setter("downState", SetButtonState<2>),
        Returns(Getter("hitTestState", ButtonState<3>), "flash.display::DisplayObject"),
        Setter("hitTestState", SetButtonState<3>),
        Returns(Getter("soundTransform", GetSoundTransform), "flash.media::SoundTransform"),
        Setter("soundTransform", SetSoundTransform),
    };
    registry.Add(std::move(button));
    (void)Abstract;
}

}  // namespace flash::avm2
