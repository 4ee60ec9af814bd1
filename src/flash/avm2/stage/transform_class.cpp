// flash.geom.Transform and the geometry methods of DisplayObject that work across
// coordinate spaces: transform, localToGlobal, globalToLocal, getBounds, getRect,
// hitTestPoint and hitTestObject.
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/geom3d_objects.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/stage/text_objects.h"
#include "flash/display/display_bounds.h"
#include "flash/display/hit_test.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// A Transform stores only its owner; every getter and setter reads the owner's node at call time,
// so values always reflect the object's current state.
class TransformObject final : public Object {
public:
    using Object::Object;
    Value owner;  // the display object whose transform this is
    // Visiting the owner keeps the display object alive while its Transform is reachable.
    void Trace(Tracer& t) override {
        Object::Trace(t);
        if (owner.IsObject()) t.Visit(owner.AsObject());
    }
    void ClearRefs() override {
        Object::ClearRefs();
        owner = Value();
    }
};

Object* Allocate(Machine& m, ClassObject* cls) { return new TransformObject(m, cls->instanceTraits(), cls->prototype()); }

Value New(Machine& m, const char* cls, std::vector<Value> args) {
    // Looks the class up by its qualified name and constructs it with the given arguments, as a
    // script would.
    return m.Construct(Value::Obj(m.FindClass(std::string_view(cls))), Args(args));
}

double Num(Machine& m, const Value& v, const char* field) { return m.ToNumber(m.Get(v, field)); }

DisplayObjectObject* DisplayArg(Machine& m, const Value& v, const char16_t* name) {
    // Null or undefined throws TypeError 2007 naming the parameter; any other non-display value
    // throws 1034.
    if (v.IsNullish()) m.Throw(ErrorType::TypeError, 2007, {name});
    auto* d = v.IsObject() ? dynamic_cast<DisplayObjectObject*>(v.AsObject()) : nullptr;
    if (!d) m.Throw(ErrorType::TypeError, 1034, {m.Describe(v), u"flash.display.DisplayObject"});
    return d;
}

// From the object's own space to the stage's, in twips: its matrix and its ancestors'.
flash::Matrix ToStage(StageBinding& b, DisplayObjectObject* o) {
    // The stage, and an object with no node, are measured with the identity matrix.
    flash::DisplayObject* n = b.IsStage(o) ? nullptr : b.NodeOf(o);
    if (!n) return flash::Matrix{};
    flash::Matrix out = n->matrix;
    // At most 64 ancestors are folded in; each parent's matrix goes on the left, so the child's
    // applies first: a child at tx 100 twips in a parent at tx 200 ends at tx 300.
    for (int i = 0; i < 64; ++i) {
        n = b.ParentOf(*n);
        if (!n) break;
        out = flash::Matrix::Concat(n->matrix, out);
    }
    return out;
}

flash::Matrix Inverse(const flash::Matrix& x) {
    double det = x.Determinant();
    // A singular matrix, such as scale 0, yields the identity instead of an inverse.
    if (det == 0) return flash::Matrix{};
    flash::Matrix inv{x.d / det, -x.b / det, -x.c / det, x.a / det, 0, 0};
    // The inverse translation is minus the inverted linear part applied to the old translation:
    // scale 2 with tx 40 gives a 0.5 and tx -20.
    inv.tx = -(inv.a * x.tx + inv.c * x.ty);
    inv.ty = -(inv.b * x.tx + inv.d * x.ty);
    return inv;
}

void Apply(const flash::Matrix& x, double& px, double& py) {
    // Both results are computed before assignment because the new y needs the old x.
    double nx = x.a * px + x.c * py + x.tx, ny = x.b * px + x.d * py + x.ty;
    px = nx;
    py = ny;
}

Value MatrixValue(Machine& m, const flash::Matrix& x) {
    return New(m, "flash.geom::Matrix", {Value::Number(x.a), Value::Number(x.b), Value::Number(x.c),
                                         Value::Number(x.d), Value::Number(x.tx / 20), Value::Number(x.ty / 20)});
}

flash::Matrix MatrixOf(Machine& m, const Value& v) {
    auto num = [&](const char* f) {
        double d = Num(m, v, f);
        // NaN and infinite fields become 0, and translation becomes twips: tx 1.5 is stored as 30.
        return std::isfinite(d) ? d : 0;
    };
    return {num("a"), num("b"), num("c"), num("d"), num("tx") * 20, num("ty") * 20};
}

Value ColorValue(Machine& m, const flash::ColorTransform& c) {
    return New(m, "flash.geom::ColorTransform",
               {Value::Number(c.rMult), Value::Number(c.gMult), Value::Number(c.bMult), Value::Number(c.aMult),
                Value::Number(c.rAdd), Value::Number(c.gAdd), Value::Number(c.bAdd), Value::Number(c.aAdd)});
}

flash::ColorTransform ColorOf(Machine& m, const Value& v) {
    return {Num(m, v, "redMultiplier"), Num(m, v, "greenMultiplier"), Num(m, v, "blueMultiplier"),
            Num(m, v, "alphaMultiplier"), Num(m, v, "redOffset"), Num(m, v, "greenOffset"),
            Num(m, v, "blueOffset"), Num(m, v, "alphaOffset")};
}

// --- Transform ---

TransformObject* Self(Machine& m, const Value& self) { return m.This<TransformObject>(self, "Transform"); }

DisplayObjectObject* OwnerObject(Machine& m, const Value& self) {
    TransformObject* t = Self(m, self);
    // Null when the owner is not a display object; callers then return defaults or do nothing.
    return t->owner.IsObject() ? dynamic_cast<DisplayObjectObject*>(t->owner.AsObject()) : nullptr;
}

flash::DisplayObject* OwnerNode(Machine& m, const Value& self) {
    DisplayObjectObject* d = OwnerObject(m, self);
    // Null when the owner has no node, which the getters treat as the identity matrix or default
    // colour transform.
    return d ? StageBinding::Of(m).NodeOf(d) : nullptr;
}

Value TransformConstruct(Machine& m, const Value& self, Args args) {
    // Construction requires a display object; null and other types throw through DisplayArg.
    Self(m, self)->owner = Value::Obj(DisplayArg(m, args[0], u"displayObject"));
    return Value();
}

// A 3D object has no 2D matrix to hand out.
Value GetMatrix(Machine& m, const Value& self, Args) {
    DisplayObjectObject* d = OwnerObject(m, self);
    // A 3D object reports a null matrix even though its node keeps a 2D part.
    if (d && d->is3D) return Value::Null();
    flash::DisplayObject* n = OwnerNode(m, self);
    return MatrixValue(m, n ? n->matrix : flash::Matrix{});
}

// The 4x4 identity; entries 0, 1, 4, 5, 12 and 13 hold the 2D a, b, c, d, tx and ty.
constexpr Matrix3DRaw kIdentity3D = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The 3D numbers with the node's present 2D part, which x, y, scale and the timeline move.
Matrix3DRaw Raw3D(Matrix3DRaw raw, const flash::Matrix& x) {
    // Only the six 2D entries are replaced; the other entries keep what raw had.
    raw[0] = x.a;
    raw[1] = x.b;
    raw[4] = x.c;
    raw[5] = x.d;
    raw[12] = x.tx / 20;
    raw[13] = x.ty / 20;
    return raw;
}

Value GetMatrix3D(Machine& m, const Value& self, Args) {
    DisplayObjectObject* d = OwnerObject(m, self);
    flash::DisplayObject* n = OwnerNode(m, self);
    // Null unless the owner is 3D and has a node.
    if (!d || !d->is3D || !n) return Value::Null();
    return NewMatrix3D(m, Raw3D(d->raw3D, n->matrix));
}

// A Matrix3D makes the object 3D, its numbers kept in single precision as the reference
// player keeps them; nothing makes it 2D again, with no transform at all.
void SetMatrix3DOf(DisplayObjectObject& d, flash::DisplayObject& n, const std::optional<Matrix3DRaw>& raw) {
    // Both branches clear nanGeometry and mark the node as transformed by script.
    d.nanGeometry = 0;
    n.scriptTransformed = true;
    if (!raw) {
        // A null Matrix3D leaves the object 2D with the identity matrix.
        d.is3D = false;
        n.matrix = flash::Matrix{};
        return;
    }
    d.is3D = true;
    // Each value is rounded to float before storing, and the 2D matrix is then built from the
    // rounded values, non-finite ones as 0.
    for (size_t i = 0; i < raw->size(); ++i) d.raw3D[i] = static_cast<float>((*raw)[i]);
    const Matrix3DRaw& r = d.raw3D;
    auto finite = [](double v) { return std::isfinite(v) ? v : 0; };
    n.matrix = {finite(r[0]), finite(r[1]), finite(r[4]), finite(r[5]), finite(r[12]) * 20, finite(r[13]) * 20};
}


Value SetMatrix3D(Machine& m, const Value& self, Args args) {
    std::optional<Matrix3DRaw> raw = Matrix3DRawOf(args[0]);
    // Null is accepted and clears 3D below; any other value that is not a Matrix3D throws
    // TypeError 1034, even when the Transform has no node.
    if (!raw && !args[0].IsNullish())
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.geom.Matrix3D"});
    DisplayObjectObject* d = OwnerObject(m, self);
    flash::DisplayObject* n = OwnerNode(m, self);
    // A Transform whose owner has no node accepts the value and changes nothing.
    if (!d || !n) return Value();
    SetMatrix3DOf(*d, *n, raw);
    return Value();
}

// Null until a script sets one, then a new copy each time; the objects are drawn without.
Value GetPerspectiveProjection(Machine& m, const Value& self, Args) {
    DisplayObjectObject* d = OwnerObject(m, self);
    if (!d || !d->hasProjection) return Value::Null();
    // Only the flag is kept, so the projection returned is a default one, not the one a script
    // set.
    return New(m, "flash.geom::PerspectiveProjection", {});
}

Value SetPerspectiveProjection(Machine& m, const Value& self, Args args) {
    // Any non-null value sets the flag and null clears it.
    if (DisplayObjectObject* d = OwnerObject(m, self)) d->hasProjection = !args[0].IsNullish();
    return Value();
}

Value SetMatrix(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) {
        // No 2D matrix: the object turns 3D with the one it had.
        DisplayObjectObject* d = OwnerObject(m, self);
        flash::DisplayObject* n = OwnerNode(m, self);
        // An object already 3D is left unchanged; otherwise its 2D matrix goes into an identity
        // Matrix3D, passing through the float rounding in SetMatrix3DOf.
        if (d && n && !d->is3D) SetMatrix3DOf(*d, *n, Raw3D(kIdentity3D, n->matrix));
        return Value();
    }
    // The Matrix is read before the node is checked, so its properties are read even when there is
    // nothing to change.
    flash::Matrix x = MatrixOf(m, args[0]);
    if (flash::DisplayObject* n = OwnerNode(m, self)) {
        n->matrix = x;
        n->scriptTransformed = true;
        // Scale and rotation are read from the new matrix, NaN ones too; the object is 2D.
        if (DisplayObjectObject* d = OwnerObject(m, self)) {
            d->nanGeometry = 0;
            d->is3D = false;
        }
    }
    return Value();
}

Value GetColorTransform(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = OwnerNode(m, self);
    return ColorValue(m, n ? n->colorTransform : flash::ColorTransform{});
}

Value SetColorTransform(Machine& m, const Value& self, Args args) {
    // Null throws TypeError 2007 instead of resetting the colour transform.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"value"});
    flash::ColorTransform c = ColorOf(m, args[0]);
    if (flash::DisplayObject* n = OwnerNode(m, self)) {
        n->colorTransform = c;
        n->scriptTransformed = true;
    }
    return Value();
}

// The object's matrix to the stage as concatenatedMatrix and pixelBounds give it: the
// reference measures an object on no stage as under a root five times the size.
flash::Matrix Concatenated(StageBinding& b, DisplayObjectObject* d) {
    // Off the stage the scale of 5 goes on the left: an object at tx 100 twips under no stage
    // reports tx 500 twips, 25 pixels.
    flash::Matrix toStage = ToStage(b, d);
    flash::DisplayObject* n = b.IsStage(d) ? nullptr : b.NodeOf(d);
    if (n && !b.OnStage(*n)) toStage = flash::Matrix::Concat(flash::Matrix{5, 0, 0, 5, 0, 0}, toStage);
    return toStage;
}

Value GetConcatenatedMatrix(Machine& m, const Value& self, Args) {
    DisplayObjectObject* d = OwnerObject(m, self);
    return MatrixValue(m, d ? Concatenated(StageBinding::Of(m), d) : flash::Matrix{});
}

Value GetConcatenatedColorTransform(Machine& m, const Value& self, Args) {
    StageBinding& b = StageBinding::Of(m);
    flash::DisplayObject* n = OwnerNode(m, self);
    flash::ColorTransform c;
    // Starts from the object and climbs at most 64 levels, each ancestor's transform applied
    // outside what is gathered; with no node the default ColorTransform is returned.
    for (int i = 0; n && i < 64; ++i, n = b.ParentOf(*n)) c = flash::ColorTransform::Concat(n->colorTransform, c);
    return ColorValue(m, c);
}

// --- DisplayObject ---

DisplayObjectObject* This(Machine& m, const Value& self) { return m.This<DisplayObjectObject>(self, "DisplayObject"); }

// The object's bounds in another object's space (twips); null: the object's own space.
// strokes: the width of lines counts (getBounds), or only their outlines (getRect).
flash::Bounds BoundsIn(Machine& m, DisplayObjectObject* o, DisplayObjectObject* space, bool strokes = true) {
    StageBinding& b = StageBinding::Of(m);
    // SettleFieldBounds runs before measuring, except for the stage.
    if (!b.IsStage(o)) SettleFieldBounds(m, o);
    // The stage is measured through the state's root node, since it has no node of its own.
    flash::DisplayObject* n = b.IsStage(o) ? &b.state().root : b.NodeOf(o);
    if (!n) return {};
    flash::Bounds own = ContentBounds(b.movie(), *n, 0, strokes);
    // The stage's content already gets the root matrix here, which is why the stage's own to-stage
    // matrix is taken as identity below.
    if (b.IsStage(o)) own = own.Transformed(n->matrix);
    // Empty bounds, no target space, or the object's own space return the own-space box untouched.
    if (own.empty || !space || space == o) return own;
    // Maps up to the stage by the object's matrices and back down by the inverse of the target's.
    flash::Matrix x = flash::Matrix::Concat(Inverse(ToStage(b, space)), b.IsStage(o) ? flash::Matrix{} : ToStage(b, o));
    return own.Transformed(x);
}

// In pixels, the edges on whole twips as the reference player keeps them.
Value RectValue(Machine& m, const flash::Bounds& r) {
    // Empty bounds give a Rectangle built with no arguments.
    if (r.empty) return New(m, "flash.geom::Rectangle", {});
    // Edges round to whole twips before conversion: x0 10.4 twips rounds to 10, then 0.5 pixels.
    double x0 = std::round(r.x0), y0 = std::round(r.y0), x1 = std::round(r.x1), y1 = std::round(r.y1);
    return New(m, "flash.geom::Rectangle", {Value::Number(x0 / 20), Value::Number(y0 / 20),
                                            Value::Number((x1 - x0) / 20), Value::Number((y1 - y0) / 20)});
}

template <bool Strokes>
Value GetBounds(Machine& m, const Value& self, Args args) {
    // A null target space measures the object in its own space.
    DisplayObjectObject* space = args[0].IsNullish() ? nullptr : DisplayArg(m, args[0], u"targetCoordinateSpace");
    return RectValue(m, BoundsIn(m, This(m, self), space, Strokes));
}

// pixelBounds: the stage's whole pixels the object's bounds reach into.
Value GetPixelBounds(Machine& m, const Value& self, Args) {
    DisplayObjectObject* d = OwnerObject(m, self);
    if (!d) return New(m, "flash.geom::Rectangle", {});
    StageBinding& b = StageBinding::Of(m);
    // A text field covers no pixels of its own here: an empty box at its origin.
    flash::DisplayObject* n = b.IsStage(d) ? nullptr : b.NodeOf(d);
    const Character* c = n ? n->MovieOr(b.movie()).Find(n->characterId) : nullptr;
    if (n && (n->field || (c && std::holds_alternative<EditTextCharacter>(*c)))) {
        flash::Matrix at = Concatenated(b, d);
        // The box's position is the concatenated translation in pixels rounded up: tx 210 twips
        // gives 10.5, then 11; width and height are left to the Rectangle's defaults.
        return New(m, "flash.geom::Rectangle", {Value::Number(std::ceil(at.tx / 20)), Value::Number(std::ceil(at.ty / 20))});
    }
    flash::Bounds r = BoundsIn(m, d, nullptr);
    if (r.empty) return New(m, "flash.geom::Rectangle", {});
    // Bounds of the stage already include the root matrix, so only other objects go through
    // Concatenated, with its off-stage scale of 5.
    if (!b.IsStage(d)) r = r.Transformed(Concatenated(b, d));
    // Each edge rounds up on its own: x0 10.2 and x1 19.5 pixels become 11 and 20, a width of 9.
    double x0 = std::ceil(r.x0 / 20), y0 = std::ceil(r.y0 / 20), x1 = std::ceil(r.x1 / 20), y1 = std::ceil(r.y1 / 20);
    return New(m, "flash.geom::Rectangle",
               {Value::Number(x0), Value::Number(y0), Value::Number(x1 - x0), Value::Number(y1 - y0)});
}

Value PointArgMapped(Machine& m, const Value& self, Args args, bool toGlobal) {
    // Null throws 2007; x and y are read in pixels and turned into twips.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"point"});
    double x = Num(m, args[0], "x") * 20, y = Num(m, args[0], "y") * 20;
    flash::Matrix toStage = ToStage(StageBinding::Of(m), This(m, self));
    // globalToLocal uses the inverse, so a singular chain maps the point through the identity.
    Apply(toGlobal ? toStage : Inverse(toStage), x, y);
    return New(m, "flash.geom::Point", {Value::Number(x / 20), Value::Number(y / 20)});
}

Value LocalToGlobal(Machine& m, const Value& self, Args args) { return PointArgMapped(m, self, args, true); }

// Objects are drawn flat here, so a point's depth moves it nowhere on the stage.
Value Local3DToGlobal(Machine& m, const Value& self, Args args) {
    // Null is checked under the point3d name; only x and y are read later, so z has no effect.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"point3d"});
    return PointArgMapped(m, self, args, true);
}
Value GlobalToLocal(Machine& m, const Value& self, Args args) { return PointArgMapped(m, self, args, false); }

// With the shape flag the point must fall on what the object draws, which only an object
// on the stage can be tested against; without it the object's box is enough.
Value HitTestPoint(Machine& m, const Value& self, Args args) {
    StageBinding& b = StageBinding::Of(m);
    DisplayObjectObject* o = This(m, self);
    double x = m.ToNumber(args[0]) * 20, y = m.ToNumber(args[1]) * 20;
    if (Machine::ToBoolean(args[2])) {
        flash::DisplayObject* n = b.IsStage(o) ? &b.state().root : b.NodeOf(o);
        // With the shape flag, an object not on the stage never hits.
        if (!n || !b.OnStage(*n)) return Value::Bool(false);
        flash::Matrix parentToStage;
        flash::DisplayObject* p = n;
        // Gathers the parents' matrices up to and including the first root, leaving out the
        // object's own, to bring the stage point into the parent's space.
        for (int i = 0; i < 64 && !p->isRoot && (p = b.ParentOf(*p)); ++i)
            parentToStage = flash::Matrix::Concat(p->matrix, parentToStage);
        // A chain that cannot be inverted reports no hit.
        if (!flash::InvertPoint(parentToStage, x, y)) return Value::Bool(false);
        return Value::Bool(flash::HitsContent(b.movie(), *n, x, y));
    }
    flash::Bounds r = BoundsIn(m, o, nullptr);
    if (r.empty) return Value::Bool(false);
    // The box test maps to the stage with ToStage, without the off-stage scale Concatenated adds;
    // the edges count as inside.
    if (!b.IsStage(o)) r = r.Transformed(ToStage(b, o));
    return Value::Bool(x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1);
}

Value HitTestObject(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* other = DisplayArg(m, args[0], u"obj");
    StageBinding& b = StageBinding::Of(m);
    // Both boxes are taken in stage space; the comparisons are inclusive, so boxes that only touch
    // at an edge still hit.
    flash::Bounds a = BoundsIn(m, This(m, self), b.Stage()), c = BoundsIn(m, other, b.Stage());
    if (a.empty || c.empty) return Value::Bool(false);
    return Value::Bool(a.x0 <= c.x1 && c.x0 <= a.x1 && a.y0 <= c.y1 && c.y0 <= a.y1);
}

Value GetTransform(Machine& m, const Value& self, Args) {
    // Each read builds a new Transform bound to this object.
    return New(m, "flash.geom::Transform", {Value::Obj(This(m, self))});
}

Value SetTransform(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"transform"});
    flash::DisplayObject* n = StageBinding::Of(m).NodeOf(This(m, self));
    // A 3D transform brings its Matrix3D; a 2D one its matrix.
    std::optional<Matrix3DRaw> raw = Matrix3DRawOf(m.Get(args[0], "matrix3D"));
    flash::Matrix x = raw ? flash::Matrix{} : MatrixOf(m, m.Get(args[0], "matrix"));
    flash::ColorTransform c = ColorOf(m, m.Get(args[0], "colorTransform"));
    // The node is looked up again after the property reads, so it is the one current once they
    // have run.
    n = StageBinding::Of(m).NodeOf(This(m, self));
    if (n) {
        DisplayObjectObject* d = This(m, self);
        if (raw) {
            SetMatrix3DOf(*d, *n, raw);
        } else {
            n->matrix = x;
            d->is3D = false;
        }
        n->colorTransform = c;
        n->scriptTransformed = true;
        // nanGeometry is cleared in both the 3D and the 2D case, as in SetMatrix and
        // SetMatrix3DOf.
        d->nanGeometry = 0;
    }
    return Value();
}

}  // namespace

// DisplayObject members declared here; local3DToGlobal is given only from version 10.
std::vector<NativeMember> DisplayGeometryMembers() {
    return {
        Returns(Getter("transform", GetTransform), "flash.geom::Transform"),
        Setter("transform", SetTransform),
        Declared(Method("getBounds", GetBounds<true>, 1), "flash.geom::Rectangle", "flash.display::DisplayObject"),
        Declared(Method("getRect", GetBounds<false>, 1), "flash.geom::Rectangle", "flash.display::DisplayObject"),
        Declared(Method("localToGlobal", LocalToGlobal, 1), "flash.geom::Point", "flash.geom::Point"),
        Declared(Method("globalToLocal", GlobalToLocal, 1), "flash.geom::Point", "flash.geom::Point"),
        Since(Declared(Method("local3DToGlobal", Local3DToGlobal, 1), "flash.geom::Point", "flash.geom::Vector3D"), 10),
        Declared(Method("hitTestPoint", HitTestPoint, 3), "Boolean", "Number,Number,Boolean="),
        Declared(Method("hitTestObject", HitTestObject, 1), "Boolean", "flash.display::DisplayObject"),
    };
}

AVM2_NATIVES(transform_class) {
    NativeClass t;
    t.qname = "flash.geom::Transform";
    t.alloc = Allocate;
    t.construct = TransformConstruct;
    t.length = 1;
    t.members = {
        Getter("matrix", GetMatrix),
        Setter("matrix", SetMatrix),
        Getter("matrix3D", GetMatrix3D),
        Setter("matrix3D", SetMatrix3D),
        Getter("perspectiveProjection", GetPerspectiveProjection),
        Setter("perspectiveProjection", SetPerspectiveProjection),
        Getter("colorTransform", GetColorTransform),
        Setter("colorTransform", SetColorTransform),
        Getter("concatenatedMatrix", GetConcatenatedMatrix),
        Getter("pixelBounds", GetPixelBounds),
        Getter("concatenatedColorTransform", GetConcatenatedColorTransform),
    };
    registry.Add(std::move(t));
}

}  // namespace flash::avm2
