// flash.geom for ActionScript 2: Point, Rectangle, Matrix, ColorTransform and Transform. Their
// fields are plain script values: a constructor given any argument stores what it was
// given as it is, and the methods convert to numbers only where they compute.
#include <cmath>

#include "flash/avm1/script_builtins.h"
#include "flash/display/display_bounds.h"

namespace flash {
namespace {

using namespace builtins;

double Num(ActionInterpreter& vm, const Value& object, const char* name) {
    return vm.ToNumber(vm.Get(object, name));
}
// Reads argument i as a number; a missing argument is converted like any other value.
double NumAt(ActionInterpreter& vm, NativeCall& c, size_t i) { return vm.ToNumber(c.Arg(i)); }

Value GeomClass(ActionInterpreter& vm, const char* name) {
    // Looked up from the global object on every call, so methods build and test against whatever
    // flash.geom currently holds.
    return vm.Get(vm.Get(vm.Get(Value::Obj(vm.script().global), "flash"), "geom"), name);
}
Value NewGeom(ActionInterpreter& vm, const char* name, std::vector<Value> args) {
    return vm.Construct(GeomClass(vm, name), std::move(args));
}
bool IsGeom(ActionInterpreter& vm, const Value& v, const char* name) {
    // Values that are not objects fail before the instanceof test.
    return vm.FindObject(v) && vm.InstanceOf(v, GeomClass(vm, name));
}

// Stores the arguments as the named fields, or the defaults when there are none.
Value FieldsConstructor(ActionInterpreter& vm, NativeCall& c, std::initializer_list<std::pair<const char*, double>> fields) {
    if (!c.construct) return Value{};
    size_t i = 0;
    for (const auto& [name, fallback] : fields) {
        // Defaults apply only when no argument at all is given. new Point(5) stores x as 5 and y
        // as whatever c.Arg(1) gives for a missing argument, not 0. Values are kept unconverted,
        // so new Point("3") has a string x.
        vm.Set(c.self, name, c.Count() == 0 ? Value::Num(fallback) : c.Arg(i));
        ++i;
    }
    return c.self;
}

// "(x=1, y=2)": the named fields as the script would print them.
Value FieldsString(ActionInterpreter& vm, const Value& self, std::initializer_list<std::pair<const char*, const char*>> fields) {
    std::string s = "(";
    for (const auto& [label, name] : fields) {
        // A separator goes before every field but the first, since s is just "(" until then.
        if (s.size() > 1) s += ", ";
        // Labels can differ from field names; for example, Rectangle prints width under w.
        s += std::string(label) + "=" + vm.ToString(vm.Get(self, name));
    }
    return vm.MakeString(s + ")");
}

void Accessor(ActionInterpreter& vm, ObjectId proto, const char* name, NativeFunction get, NativeFunction set) {
    Property p;
    p.getter = vm.NewNative(get);
    // A null set leaves the property without a setter, as with Point's length.
    if (set) p.setter = vm.NewNative(set);
    p.flags = Property::DontEnum;
    // Replaces any property of that name already on the prototype.
    vm.Object(proto).properties[name] = p;
}

// A comparison that, like the player's own, is neither true nor false when a side is NaN.
enum class Cmp { Less, LessEqual, GreaterEqual };
Value Compare(double a, double b, Cmp op) {
    // A NaN side yields undefined, which is falsy but not false, so scripts can tell the two
    // apart.
    if (std::isnan(a) || std::isnan(b)) return Value{};
    switch (op) {
        case Cmp::Less: return Value::Bool(a < b);
        case Cmp::LessEqual: return Value::Bool(a <= b);
        default: return Value::Bool(a >= b);
    }
}
// a && b && ...: the first that is not true, else the last.
Value AllOf(ActionInterpreter& vm, std::initializer_list<Value> terms) {
    Value last;
    for (const Value& t : terms) {
        // Stops at the first falsy term and returns it unchanged, so an undefined from Compare
        // comes out as undefined rather than false.
        if (!vm.ToBoolean(t)) return t;
        last = t;
    }
    // If every term is true, the result is the last term; an empty list gives undefined.
    return last;
}

// Point

Value PointConstructor(ActionInterpreter& vm, NativeCall& c) { return FieldsConstructor(vm, c, {{"x", 0}, {"y", 0}}); }
Value PointToString(ActionInterpreter& vm, NativeCall& c) { return FieldsString(vm, c.self, {{"x", "x"}, {"y", "y"}}); }
Value PointLength(ActionInterpreter& vm, NativeCall& c) {
    // Recomputed from the converted fields on every read of the length accessor.
    return Value::Num(std::hypot(Num(vm, c.self, "x"), Num(vm, c.self, "y")));
}
Value PointAdd(ActionInterpreter& vm, NativeCall& c) {
    // The argument is only read for x and y, so any object with those fields works.
    return NewGeom(vm, "Point", {Value::Num(Num(vm, c.self, "x") + Num(vm, c.Arg(0), "x")),
                                 Value::Num(Num(vm, c.self, "y") + Num(vm, c.Arg(0), "y"))});
}
Value PointSubtract(ActionInterpreter& vm, NativeCall& c) {
    return NewGeom(vm, "Point", {Value::Num(Num(vm, c.self, "x") - Num(vm, c.Arg(0), "x")),
                                 Value::Num(Num(vm, c.self, "y") - Num(vm, c.Arg(0), "y"))});
}
Value PointEquals(ActionInterpreter& vm, NativeCall& c) {
    // Only a Point instance can be equal, and a NaN field makes a point unequal even to itself.
    if (!IsGeom(vm, c.Arg(0), "Point")) return Value::Bool(false);
    return Value::Bool(Num(vm, c.self, "x") == Num(vm, c.Arg(0), "x") && Num(vm, c.self, "y") == Num(vm, c.Arg(0), "y"));
}
Value PointClone(ActionInterpreter& vm, NativeCall& c) {
    // Fields pass unconverted, so the copy keeps strings or other values as they were.
    return NewGeom(vm, "Point", {vm.Get(c.self, "x"), vm.Get(c.self, "y")});
}
Value PointOffset(ActionInterpreter& vm, NativeCall& c) {
    // Both sums are worked out before either field is written.
    double x = Num(vm, c.self, "x") + NumAt(vm, c, 0), y = Num(vm, c.self, "y") + NumAt(vm, c, 1);
    vm.Set(c.self, "x", Value::Num(x));
    vm.Set(c.self, "y", Value::Num(y));
    return Value{};
}
// Scales to the given length; a point of no (or no numeric) length stays as it is.
Value PointNormalize(ActionInterpreter& vm, NativeCall& c) {
    double x = Num(vm, c.self, "x"), y = Num(vm, c.self, "y");
    double length = std::hypot(x, y);
    // The negated test also catches NaN, so (0,0) and points with non-numeric fields are returned
    // unchanged.
    if (!(length > 0)) return Value{};
    // Example: (3,4) normalized to 10 has length 5 and factor 2, giving (6,8). A negative target
    // length flips the direction.
    double f = NumAt(vm, c, 0) / length;
    vm.Set(c.self, "x", Value::Num(x * f));
    vm.Set(c.self, "y", Value::Num(y * f));
    return Value{};
}
// Point.distance(a, b) is a.subtract(b).length: only a has to be a point.
Value PointDistance(ActionInterpreter& vm, NativeCall& c) {
    if (!IsGeom(vm, c.Arg(0), "Point")) return Value{};
    // Goes through the script's own subtract method and length property, so any overrides on the
    // prototype are used; b is passed unchanged.
    return vm.Get(vm.CallMethod(c.Arg(0), "subtract", {c.Arg(1)}), "length");
}
// The point f of the way from b to a.
Value PointInterpolate(ActionInterpreter& vm, NativeCall& c) {
    double f = NumAt(vm, c, 2);
    double ax = Num(vm, c.Arg(0), "x"), ay = Num(vm, c.Arg(0), "y");
    double bx = Num(vm, c.Arg(1), "x"), by = Num(vm, c.Arg(1), "y");
    // An f of 1 gives a and 0 gives b. For example, with a at (10,0), b at (0,0) and f 0.25, the
    // result is (2.5,0).
    return NewGeom(vm, "Point", {Value::Num(bx + (ax - bx) * f), Value::Num(by + (ay - by) * f)});
}
Value PointPolar(ActionInterpreter& vm, NativeCall& c) {
    double length = NumAt(vm, c, 0), angle = NumAt(vm, c, 1);
    // The angle is in radians.
    return NewGeom(vm, "Point", {Value::Num(length * std::cos(angle)), Value::Num(length * std::sin(angle))});
}

// Rectangle: x, y, width and height are stored; the edges and corners are worked out.

double Right(ActionInterpreter& vm, const Value& r) { return Num(vm, r, "x") + Num(vm, r, "width"); }
double Bottom(ActionInterpreter& vm, const Value& r) { return Num(vm, r, "y") + Num(vm, r, "height"); }

Value RectangleConstructor(ActionInterpreter& vm, NativeCall& c) {
    return FieldsConstructor(vm, c, {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}});
}
Value RectangleToString(ActionInterpreter& vm, NativeCall& c) {
    return FieldsString(vm, c.self, {{"x", "x"}, {"y", "y"}, {"w", "width"}, {"h", "height"}});
}
// left and top return the stored x and y unconverted.
Value GetLeft(ActionInterpreter& vm, NativeCall& c) { return vm.Get(c.self, "x"); }
Value GetTop(ActionInterpreter& vm, NativeCall& c) { return vm.Get(c.self, "y"); }
Value GetRight(ActionInterpreter& vm, NativeCall& c) { return Value::Num(Right(vm, c.self)); }
Value GetBottom(ActionInterpreter& vm, NativeCall& c) { return Value::Num(Bottom(vm, c.self)); }
Value GetTopLeft(ActionInterpreter& vm, NativeCall& c) {
    return NewGeom(vm, "Point", {vm.Get(c.self, "x"), vm.Get(c.self, "y")});
}
Value GetBottomRight(ActionInterpreter& vm, NativeCall& c) {
    return NewGeom(vm, "Point", {Value::Num(Right(vm, c.self)), Value::Num(Bottom(vm, c.self))});
}
Value GetSize(ActionInterpreter& vm, NativeCall& c) {
    // size is a Point carrying width and height as its x and y.
    return NewGeom(vm, "Point", {vm.Get(c.self, "width"), vm.Get(c.self, "height")});
}
// Moving the left or top edge keeps the opposite edge where it was.
void MoveNearEdge(ActionInterpreter& vm, const Value& self, const Value& v, const char* pos, const char* size) {
    // The far edge is worked out before pos changes. With x 10 and width 20, setting left to 15
    // gives width 15 and x 15, and the right edge stays at 30.
    double far = Num(vm, self, pos) + Num(vm, self, size);
    vm.Set(self, size, Value::Num(far - vm.ToNumber(v)));
    // The new position is stored as given; only the size is computed.
    vm.Set(self, pos, v);
}
void MoveFarEdge(ActionInterpreter& vm, const Value& self, const Value& v, const char* pos, const char* size) {
    // Only the size changes: with x 10, setting right to 50 gives width 40.
    vm.Set(self, size, Value::Num(vm.ToNumber(v) - Num(vm, self, pos)));
}
Value SetLeft(ActionInterpreter& vm, NativeCall& c) {
    MoveNearEdge(vm, c.self, c.Arg(0), "x", "width");
    return Value{};
}
Value SetTop(ActionInterpreter& vm, NativeCall& c) {
    MoveNearEdge(vm, c.self, c.Arg(0), "y", "height");
    return Value{};
}
Value SetRight(ActionInterpreter& vm, NativeCall& c) {
    MoveFarEdge(vm, c.self, c.Arg(0), "x", "width");
    return Value{};
}
Value SetBottom(ActionInterpreter& vm, NativeCall& c) {
    MoveFarEdge(vm, c.self, c.Arg(0), "y", "height");
    return Value{};
}
Value SetTopLeft(ActionInterpreter& vm, NativeCall& c) {
    // Both coordinates are read before either edge moves.
    Value x = vm.Get(c.Arg(0), "x"), y = vm.Get(c.Arg(0), "y");
    MoveNearEdge(vm, c.self, x, "x", "width");
    MoveNearEdge(vm, c.self, y, "y", "height");
    return Value{};
}
Value SetBottomRight(ActionInterpreter& vm, NativeCall& c) {
    Value x = vm.Get(c.Arg(0), "x"), y = vm.Get(c.Arg(0), "y");
    MoveFarEdge(vm, c.self, x, "x", "width");
    MoveFarEdge(vm, c.self, y, "y", "height");
    return Value{};
}
Value SetSize(ActionInterpreter& vm, NativeCall& c) {
    Value w = vm.Get(c.Arg(0), "x"), h = vm.Get(c.Arg(0), "y");
    // Stored as given, without conversion.
    vm.Set(c.self, "width", w);
    vm.Set(c.self, "height", h);
    return Value{};
}

Value RectangleClone(ActionInterpreter& vm, NativeCall& c) {
    return NewGeom(vm, "Rectangle", {vm.Get(c.self, "x"), vm.Get(c.self, "y"), vm.Get(c.self, "width"),
                                     vm.Get(c.self, "height")});
}
Value RectangleEquals(ActionInterpreter& vm, NativeCall& c) {
    const Value& o = c.Arg(0);
    if (!IsGeom(vm, o, "Rectangle")) return Value::Bool(false);
    // Any field that differs, or is NaN on either side, makes the rectangles unequal.
    for (const char* f : {"x", "y", "width", "height"})
        if (Num(vm, c.self, f) != Num(vm, o, f)) return Value::Bool(false);
    return Value::Bool(true);
}
bool Empty(ActionInterpreter& vm, const Value& r) {
    // Written with negation so that a NaN width or height also counts as empty, as do zero and
    // negative sizes.
    return !(Num(vm, r, "width") > 0) || !(Num(vm, r, "height") > 0);
}
Value RectangleIsEmpty(ActionInterpreter& vm, NativeCall& c) { return Value::Bool(Empty(vm, c.self)); }
Value RectangleSetEmpty(ActionInterpreter& vm, NativeCall& c) {
    for (const char* f : {"x", "y", "width", "height"}) vm.Set(c.self, f, Value::Num(0));
    return Value{};
}
Value ContainsAt(ActionInterpreter& vm, const Value& self, double x, double y) {
    // Half-open: the left and top edges are inside and the right and bottom edges are not. For
    // (0,0,10,10), the point (0,0) is contained and (10,5) is not.
    return AllOf(vm, {Compare(x, Num(vm, self, "x"), Cmp::GreaterEqual), Compare(x, Right(vm, self), Cmp::Less),
                      Compare(y, Num(vm, self, "y"), Cmp::GreaterEqual), Compare(y, Bottom(vm, self), Cmp::Less)});
}
Value RectangleContains(ActionInterpreter& vm, NativeCall& c) {
    return ContainsAt(vm, c.self, NumAt(vm, c, 0), NumAt(vm, c, 1));
}
Value RectangleContainsPoint(ActionInterpreter& vm, NativeCall& c) {
    return ContainsAt(vm, c.self, Num(vm, c.Arg(0), "x"), Num(vm, c.Arg(0), "y"));
}
Value RectangleContainsRectangle(ActionInterpreter& vm, NativeCall& c) {
    const Value& o = c.Arg(0);
    // Edges may coincide. The argument is not checked to be a Rectangle; only its fields are read.
    return AllOf(vm, {Compare(Num(vm, o, "x"), Num(vm, c.self, "x"), Cmp::GreaterEqual),
                      Compare(Num(vm, o, "y"), Num(vm, c.self, "y"), Cmp::GreaterEqual),
                      Compare(Right(vm, o), Right(vm, c.self), Cmp::LessEqual),
                      Compare(Bottom(vm, o), Bottom(vm, c.self), Cmp::LessEqual)});
}
void Inflate(ActionInterpreter& vm, const Value& self, double dx, double dy) {
    // Each side moves out by dx or dy, so (10,10,20,20) inflated by (5,2) becomes (5,8,30,24);
    // negative amounts shrink it.
    double x = Num(vm, self, "x") - dx, w = Num(vm, self, "width") + 2 * dx;
    double y = Num(vm, self, "y") - dy, h = Num(vm, self, "height") + 2 * dy;
    vm.Set(self, "x", Value::Num(x));
    vm.Set(self, "width", Value::Num(w));
    vm.Set(self, "y", Value::Num(y));
    vm.Set(self, "height", Value::Num(h));
}
Value RectangleInflate(ActionInterpreter& vm, NativeCall& c) {
    Inflate(vm, c.self, NumAt(vm, c, 0), NumAt(vm, c, 1));
    return Value{};
}
Value RectangleInflatePoint(ActionInterpreter& vm, NativeCall& c) {
    // The point's x and y are the amounts per side.
    Inflate(vm, c.self, Num(vm, c.Arg(0), "x"), Num(vm, c.Arg(0), "y"));
    return Value{};
}
void Offset(ActionInterpreter& vm, const Value& self, double dx, double dy) {
    double x = Num(vm, self, "x") + dx, y = Num(vm, self, "y") + dy;
    vm.Set(self, "x", Value::Num(x));
    vm.Set(self, "y", Value::Num(y));
}
Value RectangleOffset(ActionInterpreter& vm, NativeCall& c) {
    Offset(vm, c.self, NumAt(vm, c, 0), NumAt(vm, c, 1));
    return Value{};
}
Value RectangleOffsetPoint(ActionInterpreter& vm, NativeCall& c) {
    Offset(vm, c.self, Num(vm, c.Arg(0), "x"), Num(vm, c.Arg(0), "y"));
    return Value{};
}
// The shared part of both rectangles; an empty rectangle when they do not overlap.
Value RectangleIntersection(ActionInterpreter& vm, NativeCall& c) {
    const Value& o = c.Arg(0);
    // An empty rectangle on either side gives a Rectangle built with no arguments, which is all
    // zeros by the constructor defaults.
    if (Empty(vm, c.self) || Empty(vm, o)) return NewGeom(vm, "Rectangle", {});
    double left = std::max(Num(vm, c.self, "x"), Num(vm, o, "x"));
    double top = std::max(Num(vm, c.self, "y"), Num(vm, o, "y"));
    double right = std::min(Right(vm, c.self), Right(vm, o));
    double bottom = std::min(Bottom(vm, c.self), Bottom(vm, o));
    // Rectangles that only touch share nothing: (0,0,10,10) with (10,0,5,5) gives the empty
    // rectangle, while (0,0,10,10) with (5,5,10,10) gives (5,5,5,5).
    if (!(right > left) || !(bottom > top)) return NewGeom(vm, "Rectangle", {});
    return NewGeom(vm, "Rectangle", {Value::Num(left), Value::Num(top), Value::Num(right - left), Value::Num(bottom - top)});
}
Value RectangleIntersects(ActionInterpreter& vm, NativeCall& c) {
    // Reuses the same call, so intersection sees the same argument.
    Value shared = RectangleIntersection(vm, c);
    return Value::Bool(!Empty(vm, shared));
}
// Both rectangles' extent, whether or not either is empty; NaN spreads as in Math.min.
double Least(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }
double Most(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }
Value RectangleUnion(ActionInterpreter& vm, NativeCall& c) {
    const Value& o = c.Arg(0);
    double left = Least(Num(vm, c.self, "x"), Num(vm, o, "x"));
    double top = Least(Num(vm, c.self, "y"), Num(vm, o, "y"));
    double right = Most(Right(vm, c.self), Right(vm, o));
    double bottom = Most(Bottom(vm, c.self), Bottom(vm, o));
    // For (0,0,0,0) and (5,5,5,5) the result is (0,0,10,10); the empty rectangle still counts.
    return NewGeom(vm, "Rectangle", {Value::Num(left), Value::Num(top), Value::Num(right - left), Value::Num(bottom - top)});
}

// Matrix

Matrix MatrixFields(ActionInterpreter& vm, const Value& m) {
    // In the order a, b, c, d, tx, ty that every Matrix brace list in this file uses.
    return {Num(vm, m, "a"), Num(vm, m, "b"), Num(vm, m, "c"), Num(vm, m, "d"), Num(vm, m, "tx"), Num(vm, m, "ty")};
}
void SetMatrixFields(ActionInterpreter& vm, const Value& self, const Matrix& m) {
    vm.Set(self, "a", Value::Num(m.a));
    vm.Set(self, "b", Value::Num(m.b));
    vm.Set(self, "c", Value::Num(m.c));
    vm.Set(self, "d", Value::Num(m.d));
    vm.Set(self, "tx", Value::Num(m.tx));
    vm.Set(self, "ty", Value::Num(m.ty));
}
Value MatrixConstructor(ActionInterpreter& vm, NativeCall& c) {
    return FieldsConstructor(vm, c, {{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 0}, {"ty", 0}});
}
Value MatrixToString(ActionInterpreter& vm, NativeCall& c) {
    return FieldsString(vm, c.self, {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}, {"tx", "tx"}, {"ty", "ty"}});
}
Value MatrixClone(ActionInterpreter& vm, NativeCall& c) {
    std::vector<Value> fields;
    // Values are copied unconverted, as in Point.clone.
    for (const char* f : {"a", "b", "c", "d", "tx", "ty"}) fields.push_back(vm.Get(c.self, f));
    return NewGeom(vm, "Matrix", std::move(fields));
}
Value MatrixIdentity(ActionInterpreter& vm, NativeCall& c) {
    SetMatrixFields(vm, c.self, Matrix{});
    return Value{};
}
// Applies by after what the matrix already does.
Value Then(ActionInterpreter& vm, NativeCall& c, const Matrix& by) {
    SetMatrixFields(vm, c.self, Matrix::Concat(by, MatrixFields(vm, c.self)));
    return Value{};
}
Value MatrixConcat(ActionInterpreter& vm, NativeCall& c) { return Then(vm, c, MatrixFields(vm, c.Arg(0))); }
Value MatrixTranslate(ActionInterpreter& vm, NativeCall& c) {
    return Then(vm, c, {1, 0, 0, 1, NumAt(vm, c, 0), NumAt(vm, c, 1)});
}
Value MatrixScale(ActionInterpreter& vm, NativeCall& c) {
    return Then(vm, c, {NumAt(vm, c, 0), 0, 0, NumAt(vm, c, 1), 0, 0});
}
Value MatrixRotate(ActionInterpreter& vm, NativeCall& c) {
    double r = NumAt(vm, c, 0);
    // The angle is in radians; this is the rotation with b as sin and c as minus sin.
    return Then(vm, c, {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0});
}
Value MatrixInvert(ActionInterpreter& vm, NativeCall& c) {
    Matrix m = MatrixFields(vm, c.self);
    double det = m.Determinant();
    // The linear part is the adjugate divided by the determinant, and the offset is the old offset
    // run through that inverse and negated. For example, {1,0,0,1,5,0} inverts to {1,0,0,1,-5,0}.
    Matrix inv{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
    inv.tx = -(inv.a * m.tx + inv.c * m.ty);
    inv.ty = -(inv.b * m.tx + inv.d * m.ty);
    SetMatrixFields(vm, c.self, inv);
    return Value{};
}
// The box's scale, then its rotation, then its offset (none when left out).
void Box(ActionInterpreter& vm, NativeCall& c, double sx, double sy, double r) {
    // Arguments 3 and 4 are optional and default to 0, while scale and rotation are always
    // converted.
    double tx = c.Arg(3).IsUndefined() ? 0 : NumAt(vm, c, 3);
    double ty = c.Arg(4).IsUndefined() ? 0 : NumAt(vm, c, 4);
    // The x axis is scaled by sx and the y axis by sy, and both are then rotated by r.
    SetMatrixFields(vm, c.self, {std::cos(r) * sx, std::sin(r) * sx, -std::sin(r) * sy, std::cos(r) * sy, tx, ty});
}
Value MatrixCreateBox(ActionInterpreter& vm, NativeCall& c) {
    Box(vm, c, NumAt(vm, c, 0), NumAt(vm, c, 1), NumAt(vm, c, 2));
    return Value{};
}
// The gradient square is 1638.4 pixels wide, centred on the box; no rotation means none.
Value MatrixCreateGradientBox(ActionInterpreter& vm, NativeCall& c) {
    double w = NumAt(vm, c, 0), h = NumAt(vm, c, 1);
    double r = c.Arg(2).IsUndefined() ? 0 : NumAt(vm, c, 2);
    double tx = (c.Arg(3).IsUndefined() ? 0 : NumAt(vm, c, 3)) + w / 2;
    double ty = (c.Arg(4).IsUndefined() ? 0 : NumAt(vm, c, 4)) + h / 2;
    // Example: a 100-by-50 box with no rotation or offset gives a = 100/1638.4, about 0.061, d
    // about 0.031, and tx 50, ty 25, which is the box's centre.
    double sx = w / 1638.4, sy = h / 1638.4;
    SetMatrixFields(vm, c.self, {std::cos(r) * sx, std::sin(r) * sx, -std::sin(r) * sy, std::cos(r) * sy, tx, ty});
    return Value{};
}
Value TransformPointBy(ActionInterpreter& vm, NativeCall& c, bool translate) {
    Matrix m = MatrixFields(vm, c.self);
    double x = Num(vm, c.Arg(0), "x"), y = Num(vm, c.Arg(0), "y");
    // deltaTransformPoint leaves out tx and ty. With a and d at 1, b and c at 0 and tx 5, the
    // point (1,1) maps to (6,1) under transformPoint and to (1,1) under deltaTransformPoint.
    double ox = translate ? m.tx : 0, oy = translate ? m.ty : 0;
    return NewGeom(vm, "Point", {Value::Num(m.a * x + m.c * y + ox), Value::Num(m.b * x + m.d * y + oy)});
}
Value MatrixTransformPoint(ActionInterpreter& vm, NativeCall& c) { return TransformPointBy(vm, c, true); }
Value MatrixDeltaTransformPoint(ActionInterpreter& vm, NativeCall& c) { return TransformPointBy(vm, c, false); }

// ColorTransform

constexpr std::pair<const char*, double> kColorFields[] = {
    {"redMultiplier", 1}, {"greenMultiplier", 1}, {"blueMultiplier", 1}, {"alphaMultiplier", 1},
    {"redOffset", 0},     {"greenOffset", 0},     {"blueOffset", 0},     {"alphaOffset", 0}};

Value ColorTransformConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    size_t i = 0;
    for (const auto& [name, fallback] : kColorFields) {
        // As in FieldsConstructor, any argument makes all eight fields come from the arguments, in
        // kColorFields order.
        vm.Set(c.self, name, c.Count() == 0 ? Value::Num(fallback) : c.Arg(i));
        ++i;
    }
    return c.self;
}
Value ColorTransformToString(ActionInterpreter& vm, NativeCall& c) {
    std::string s = "(";
    for (const auto& [name, fallback] : kColorFields) {
        if (s.size() > 1) s += ", ";
        // Same format as FieldsString, using the full field names as labels.
        s += std::string(name) + "=" + vm.ToString(vm.Get(c.self, name));
    }
    return vm.MakeString(s + ")");
}
// The colour the offsets add, as 0xRRGGBB; setting it clears the multipliers.
Value GetRgb(ActionInterpreter& vm, NativeCall& c) {
    // Each offset is wrapped to 32 bits and only its low byte is kept, so 300 reads as 44 and -1
    // reads as 255.
    auto part = [&](const char* name) { return static_cast<uint32_t>(ToInt32(Num(vm, c.self, name))) & 0xff; };
    // Offsets of 255, 128 and 0 give 0xFF8000.
    return Value::Num(part("redOffset") << 16 | part("greenOffset") << 8 | part("blueOffset"));
}
Value SetRgb(ActionInterpreter& vm, NativeCall& c) {
    // Zeroing the three multipliers leaves the offsets as the whole colour; the alpha multiplier
    // and offset are untouched. For example, 0x336699 sets the offsets to 51, 102 and 153.
    uint32_t rgb = static_cast<uint32_t>(ToInt32(NumAt(vm, c, 0)));
    for (const char* m : {"redMultiplier", "greenMultiplier", "blueMultiplier"}) vm.Set(c.self, m, Value::Num(0));
    vm.Set(c.self, "redOffset", Value::Num(rgb >> 16 & 0xff));
    vm.Set(c.self, "greenOffset", Value::Num(rgb >> 8 & 0xff));
    vm.Set(c.self, "blueOffset", Value::Num(rgb & 0xff));
    return Value{};
}
// Applies second after this transform.
Value ColorTransformConcat(ActionInterpreter& vm, NativeCall& c) {
    // Both sides are read through ColorTransformFields, so the argument only needs the eight
    // fields.
    ColorTransform mine = builtins::ColorTransformFields(vm, c.self);
    ColorTransform by = builtins::ColorTransformFields(vm, c.Arg(0));
    builtins::SetColorTransformFields(vm, c.self, ColorTransform::Concat(mine, by));
    return Value{};
}

// Transform: a view of one clip's matrix and colour, read and written through.

// The clip a Transform object stands for, when it is still there.
DisplayObject* TransformClip(ActionInterpreter& vm, const Value& self, Value* clip = nullptr) {
    ScriptObject* o = vm.FindObject(self);
    // Only an object whose primitive slot holds a clip value, as TransformConstructor stores,
    // stands for a clip. FindClip gives null once that clip is gone.
    if (!o || o->primitive.kind != Value::Clip) return nullptr;
    // The clip value is also handed back, for Lineage, which needs its path text.
    if (clip) *clip = o->primitive;
    return vm.FindClip(o->primitive);
}

Value TransformConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    // Construction is refused unless the argument is a clip that can be found now.
    if (c.Arg(0).kind != Value::Clip || !vm.FindClip(c.Arg(0))) {
        c.refused = true;
        return Value{};
    }
    // The clip goes into the primitive slot that TransformClip reads.
    vm.Object(c.self.object).primitive = c.Arg(0);
    return c.self;
}

Value MatrixToScript(ActionInterpreter& vm, const Matrix& m) {
    return NewGeom(vm, "Matrix", {Value::Num(m.a), Value::Num(m.b), Value::Num(m.c), Value::Num(m.d),
                                  Value::Num(m.tx / 20), Value::Num(m.ty / 20)});
}
Value ColorToScript(ActionInterpreter& vm, const ColorTransform& t) {
    return NewGeom(vm, "ColorTransform", {Value::Num(t.rMult), Value::Num(t.gMult), Value::Num(t.bMult),
                                          Value::Num(t.aMult), Value::Num(t.rAdd), Value::Num(t.gAdd),
                                          Value::Num(t.bAdd), Value::Num(t.aAdd)});
}

// The clips from the root down to this one.
std::vector<const DisplayObject*> Lineage(ActionInterpreter& vm, const Value& clip) {
    std::vector<const DisplayObject*> chain;
    const std::string& path = clip.text;
    // Every dotted prefix of the clip's path is looked up, then the clip itself. For "a.b.c" the
    // prefixes are "a" and "a.b"; any prefix that names no clip is left out.
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1))
        if (const DisplayObject* d = vm.FindClip(path.substr(0, dot))) chain.push_back(d);
    if (const DisplayObject* d = vm.FindClip(clip)) chain.push_back(d);
    return chain;
}

Value GetTransformMatrix(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = TransformClip(vm, c.self);
    // Each read builds a new Matrix, so changing it leaves the clip alone until it is assigned
    // back.
    return d ? MatrixToScript(vm, d->matrix) : Value{};
}
Value SetTransformMatrix(ActionInterpreter& vm, NativeCall& c) {
    // Anything but a Matrix instance is ignored.
    if (!IsGeom(vm, c.Arg(0), "Matrix")) return Value{};
    Matrix m = MatrixFields(vm, c.Arg(0));
    for (double* v : {&m.a, &m.b, &m.c, &m.d, &m.tx, &m.ty})
        if (!std::isfinite(*v)) *v = 0;
    // Converts pixels to twentieths, then clamps, so a tx of 10 becomes 200.
    m.tx = std::clamp(m.tx * 20, -1e9, 1e9);
    m.ty = std::clamp(m.ty * 20, -1e9, 1e9);
    if (DisplayObject* d = TransformClip(vm, c.self)) {
        d->matrix = m;
        d->scriptTransformed = true;
    }
    return Value{};
}
Value GetTransformColor(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = TransformClip(vm, c.self);
    return d ? ColorToScript(vm, d->colorTransform) : Value{};
}
// Values the drawing can use: what is not a number counts as nothing.
ColorTransform SaneColor(ColorTransform t) {
    for (double* v : {&t.rMult, &t.gMult, &t.bMult, &t.aMult, &t.rAdd, &t.gAdd, &t.bAdd, &t.aAdd})
        *v = std::isnan(*v) ? 0 : std::clamp(*v, -32768.0, 32767.0);
    return t;
}
Value SetTransformColor(ActionInterpreter& vm, NativeCall& c) {
    if (!IsGeom(vm, c.Arg(0), "ColorTransform")) return Value{};
    ColorTransform t = SaneColor(builtins::ColorTransformFields(vm, c.Arg(0)));
    if (DisplayObject* d = TransformClip(vm, c.self)) {
        d->colorTransform = t;
        d->scriptTransformed = true;
    }
    return Value{};
}
Value GetConcatenatedMatrix(ActionInterpreter& vm, NativeCall& c) {
    Value clip;
    if (!TransformClip(vm, c.self, &clip)) return Value{};
    Matrix m;
    // Combines the matrices from the root down to the clip, starting with the outermost parent.
    for (const DisplayObject* d : Lineage(vm, clip)) m = Matrix::Concat(m, d->matrix);
    return MatrixToScript(vm, m);
}
Value GetConcatenatedColor(ActionInterpreter& vm, NativeCall& c) {
    Value clip;
    if (!TransformClip(vm, c.self, &clip)) return Value{};
    ColorTransform t;
    for (const DisplayObject* d : Lineage(vm, clip)) t = ColorTransform::Concat(t, d->colorTransform);
    // The combined offsets come back as the player keeps them: whole 16-bit numbers.
    for (double* v : {&t.rAdd, &t.gAdd, &t.bAdd, &t.aAdd}) {
        // Values of 9e18 or more in size become 0, which keeps the int64 cast in range.
        int64_t whole = std::abs(*v) < 9e18 ? static_cast<int64_t>(std::floor(*v)) : 0;
        *v = static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(whole & 0xffff)));
    }
    return ColorToScript(vm, t);
}
// The clip's content on the stage, in whole pixels.
Value GetPixelBounds(ActionInterpreter& vm, NativeCall& c) {
    Value clip;
    DisplayObject* d = TransformClip(vm, c.self, &clip);
    if (!d) return Value{};
    Matrix m;
    for (const DisplayObject* p : Lineage(vm, clip)) m = Matrix::Concat(m, p->matrix);
    // The clip's content bounds, in twentieths, mapped through the full matrix from the root.
    Bounds b = ContentBounds(vm.movie(), *d).Transformed(m);
    if (b.empty) return NewGeom(vm, "Rectangle", {});
    // Rounded outward to whole pixels. An x0 of 25 twentieths (1.25 px) gives 1 and an x1 of 410
    // (20.5 px) gives 21, for a width of 20.
    double x0 = std::floor(b.x0 / 20), y0 = std::floor(b.y0 / 20);
    double x1 = std::ceil(b.x1 / 20), y1 = std::ceil(b.y1 / 20);
    return NewGeom(vm, "Rectangle", {Value::Num(x0), Value::Num(y0), Value::Num(x1 - x0), Value::Num(y1 - y0)});
}
// Setter for the read-only accessors: assignments run it and change nothing.
Value ReadOnly(ActionInterpreter&, NativeCall&) { return Value{}; }

}  // namespace

ColorTransform builtins::ColorTransformFields(ActionInterpreter& vm, const Value& object) {
    double v[8];
    // Reads the fields in kColorFields order, which matches the ColorTransform order from rMult to
    // aAdd.
    for (size_t i = 0; i < 8; ++i) v[i] = Num(vm, object, kColorFields[i].first);
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

void builtins::SetColorTransformFields(ActionInterpreter& vm, const Value& object, const ColorTransform& t) {
    const double v[8] = {t.rMult, t.gMult, t.bMult, t.aMult, t.rAdd, t.gAdd, t.bAdd, t.aAdd};
    // Writes the fields back in the same order that ColorTransformFields reads them.
    for (size_t i = 0; i < 8; ++i) vm.Set(object, kColorFields[i].first, Value::Num(v[i]));
}

Value builtins::TransformOfClip(ActionInterpreter& vm, const Value& clip) {
    // Builds a new Transform on each call; every one of them views the same clip.
    return NewGeom(vm, "Transform", {clip});
}

// Only another Transform hands over its clip's matrix and colour; anything else is ignored.
void builtins::SetTransformOfClip(ActionInterpreter& vm, const Value& clip, const Value& transform) {
    const DisplayObject* from = IsGeom(vm, transform, "Transform") ? TransformClip(vm, transform) : nullptr;
    DisplayObject* to = vm.FindClip(clip);
    if (!from || !to) return;
    // The values are copied, so later changes to either clip do not reach the other.
    Matrix m = from->matrix;
    ColorTransform t = from->colorTransform;
    to->matrix = m;
    to->colorTransform = t;
    to->scriptTransformed = true;
}

// Returns the fields as numbers with no conversion to twentieths and no finiteness check, unlike
// the Transform matrix setter.
Matrix builtins::MatrixFromScript(ActionInterpreter& vm, const Value& object) { return MatrixFields(vm, object); }

void builtins::InstallGeom(ActionInterpreter& vm, ObjectId geom) {
    auto makeClass = [&](const char* name, NativeFunction ctor) {
        // Each prototype inherits from Object.prototype.
        ObjectId proto = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
        ObjectId f = vm.NewNative(ctor, geom, name);
        Constant(vm, f, "prototype", Value::Obj(proto));
        Constant(vm, proto, "constructor", Value::Obj(f));
        return std::pair{f, proto};
    };

    auto [point, pointProto] = makeClass("Point", PointConstructor);
    Method(vm, pointProto, "toString", PointToString);
    Method(vm, pointProto, "add", PointAdd);
    Method(vm, pointProto, "subtract", PointSubtract);
    Method(vm, pointProto, "equals", PointEquals);
    Method(vm, pointProto, "clone", PointClone);
    Method(vm, pointProto, "offset", PointOffset);
    Method(vm, pointProto, "normalize", PointNormalize);
    Accessor(vm, pointProto, "length", PointLength, nullptr);
    // distance, interpolate and polar go on the Point constructor itself, so scripts call them as
    // Point.distance and so on.
    Method(vm, point, "distance", PointDistance);
    Method(vm, point, "interpolate", PointInterpolate);
    Method(vm, point, "polar", PointPolar);

    // For the remaining classes only the prototype is kept, since no methods go on their
    // constructors.
    ObjectId rect = makeClass("Rectangle", RectangleConstructor).second;
    Method(vm, rect, "toString", RectangleToString);
    Method(vm, rect, "clone", RectangleClone);
    Method(vm, rect, "equals", RectangleEquals);
    Method(vm, rect, "isEmpty", RectangleIsEmpty);
    Method(vm, rect, "setEmpty", RectangleSetEmpty);
    Method(vm, rect, "contains", RectangleContains);
    Method(vm, rect, "containsPoint", RectangleContainsPoint);
    Method(vm, rect, "containsRectangle", RectangleContainsRectangle);
    Method(vm, rect, "inflate", RectangleInflate);
    Method(vm, rect, "inflatePoint", RectangleInflatePoint);
    Method(vm, rect, "offset", RectangleOffset);
    Method(vm, rect, "offsetPoint", RectangleOffsetPoint);
    Method(vm, rect, "intersection", RectangleIntersection);
    Method(vm, rect, "intersects", RectangleIntersects);
    Method(vm, rect, "union", RectangleUnion);
    Accessor(vm, rect, "left", GetLeft, SetLeft);
    Accessor(vm, rect, "top", GetTop, SetTop);
    Accessor(vm, rect, "right", GetRight, SetRight);
    Accessor(vm, rect, "bottom", GetBottom, SetBottom);
    Accessor(vm, rect, "topLeft", GetTopLeft, SetTopLeft);
    Accessor(vm, rect, "bottomRight", GetBottomRight, SetBottomRight);
    Accessor(vm, rect, "size", GetSize, SetSize);

    ObjectId matrix = makeClass("Matrix", MatrixConstructor).second;
    Method(vm, matrix, "toString", MatrixToString);
    Method(vm, matrix, "clone", MatrixClone);
    Method(vm, matrix, "identity", MatrixIdentity);
    Method(vm, matrix, "concat", MatrixConcat);
    Method(vm, matrix, "translate", MatrixTranslate);
    Method(vm, matrix, "scale", MatrixScale);
    Method(vm, matrix, "rotate", MatrixRotate);
    Method(vm, matrix, "invert", MatrixInvert);
    Method(vm, matrix, "createBox", MatrixCreateBox);
    Method(vm, matrix, "createGradientBox", MatrixCreateGradientBox);
    Method(vm, matrix, "transformPoint", MatrixTransformPoint);
    Method(vm, matrix, "deltaTransformPoint", MatrixDeltaTransformPoint);

    ObjectId color = makeClass("ColorTransform", ColorTransformConstructor).second;
    Method(vm, color, "toString", ColorTransformToString);
    Method(vm, color, "concat", ColorTransformConcat);
    Accessor(vm, color, "rgb", GetRgb, SetRgb);

    ObjectId transform = makeClass("Transform", TransformConstructor).second;
    Accessor(vm, transform, "matrix", GetTransformMatrix, SetTransformMatrix);
    Accessor(vm, transform, "colorTransform", GetTransformColor, SetTransformColor);
    // These three accessors get ReadOnly as their setter, so assignments to them are ignored.
    Accessor(vm, transform, "concatenatedMatrix", GetConcatenatedMatrix, ReadOnly);
    Accessor(vm, transform, "concatenatedColorTransform", GetConcatenatedColor, ReadOnly);
    Accessor(vm, transform, "pixelBounds", GetPixelBounds, ReadOnly);
}

}  // namespace flash
