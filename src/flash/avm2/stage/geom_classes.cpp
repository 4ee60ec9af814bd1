// flash.geom: Point, Rectangle, Matrix and ColorTransform. Their fields are public Number
// variables scripts read and write directly; the methods work through them by name, so a
// subclass or a changed field is seen as the reference player sees it.
#include <cmath>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Initial values for the public Number variables declared at registration. Zero is the default;
// One gives Matrix a and d and the four ColorTransform multipliers their starting value of 1.
Value Zero(Machine&) { return Value::Int(0); }
Value One(Machine&) { return Value::Int(1); }

// An optional parameter: its default only when not passed (undefined passed is NaN).
double Opt(Machine& m, Args args, size_t i, double def) { return i < args.size() ? m.ToNumber(args[i]) : def; }

// Reads a field by name through the machine and converts it with ToNumber, so whatever value a
// script stored there is turned into a number. SetNum always stores a Number.
double Num(Machine& m, const Value& self, const char* name) { return m.ToNumber(m.Get(self, name)); }
void SetNum(Machine& m, const Value& self, const char* name, double v) { m.Set(self, name, Value::Number(v)); }

// "(x=1, y=2)" and the like.
Value Described(Machine& m, const Value& self, std::initializer_list<std::pair<const char*, const char*>> fields) {
    // Labels are ASCII and are widened one char at a time. Each value goes through the machine's
    // ToString, so numbers print as scripts would see them: a Rectangle at x=1, y=2, width=3,
    // height=4 gives "(x=1, y=2, w=3, h=4)".
    std::u16string out = u"(";
    bool first = true;
    for (const auto& [shown, field] : fields) {
        if (!first) out += u", ";
        first = false;
        for (const char* p = shown; *p; ++p) out += static_cast<char16_t>(*p);
        out += u'=';
        out += m.ToString(m.Get(self, field))->text();
    }
    return Str(m, out + u")");
}

// Constructs the named class through the machine, which runs its constructor with these arguments.
// clone and the other factories therefore return the flash.geom class named here, never the class
// of self.
Value New(Machine& m, const char* cls, std::vector<Value> args) {
    ClassObject* c = m.FindClass(std::string_view(cls));
    return m.Construct(Value::Obj(c), Args(args));
}

Value NewPoint(Machine& m, double x, double y) {
    return New(m, "flash.geom::Point", {Value::Number(x), Value::Number(y)});
}

Value NewRect(Machine& m, double x, double y, double w, double h) {
    return New(m, "flash.geom::Rectangle", {Value::Number(x), Value::Number(y), Value::Number(w), Value::Number(h)});
}

// An argument that must be an object (a Point, a Rectangle ...): null raises #2007.
const Value& ObjectArg(Machine& m, Args args, size_t i, const char16_t* name) {
    // Only null and undefined are rejected; any other value, of whatever class, is passed on and
    // read by field name.
    if (args[i].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {name});
    return args[i];
}

// --- Point ---

Value PointConstruct(Machine& m, const Value& self, Args args) {
    // Missing arguments default to 0, so new Point() is (0,0).
    SetNum(m, self, "x", Opt(m, args, 0, 0));
    SetNum(m, self, "y", Opt(m, args, 1, 0));
    return Value();
}

Value PointLength(Machine& m, const Value& self, Args) {
    // std::hypot gives sqrt(x*x + y*y) without overflow in the intermediate squares: (3,4) gives
    // 5.
    return Value::Number(std::hypot(Num(m, self, "x"), Num(m, self, "y")));
}

Value PointToString(Machine& m, const Value& self, Args) { return Described(m, self, {{"x", "x"}, {"y", "y"}}); }

Value PointClone(Machine& m, const Value& self, Args) { return NewPoint(m, Num(m, self, "x"), Num(m, self, "y")); }

Value PointAdd(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"v");
    // Returns a new Point and leaves both operands unchanged; subtract works the same way.
    return NewPoint(m, Num(m, self, "x") + Num(m, p, "x"), Num(m, self, "y") + Num(m, p, "y"));
}

Value PointSubtract(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"v");
    return NewPoint(m, Num(m, self, "x") - Num(m, p, "x"), Num(m, self, "y") - Num(m, p, "y"));
}

Value PointEquals(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"toCompare");
    // The comparison is exact, and a NaN coordinate makes the result false.
    return Value::Bool(Num(m, self, "x") == Num(m, p, "x") && Num(m, self, "y") == Num(m, p, "y"));
}

Value PointOffset(Machine& m, const Value& self, Args args) {
    // Unlike add, offset changes this Point in place and returns nothing.
    SetNum(m, self, "x", Num(m, self, "x") + m.ToNumber(args[0]));
    SetNum(m, self, "y", Num(m, self, "y") + m.ToNumber(args[1]));
    return Value();
}

Value PointNormalize(Machine& m, const Value& self, Args args) {
    double x = Num(m, self, "x"), y = Num(m, self, "y");
    double len = std::hypot(x, y);
    // A zero or NaN length fails this test and leaves the point untouched. Example: (3,4)
    // normalized to 10 gives k = 10 / 5 = 2 and the point (6,8).
    if (len > 0) {
        double k = m.ToNumber(args[0]) / len;
        SetNum(m, self, "x", x * k);
        SetNum(m, self, "y", y * k);
    }
    return Value();
}

Value PointSetTo(Machine& m, const Value& self, Args args) {
    SetNum(m, self, "x", m.ToNumber(args[0]));
    SetNum(m, self, "y", m.ToNumber(args[1]));
    return Value();
}

Value PointCopyFrom(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"sourcePoint");
    SetNum(m, self, "x", Num(m, p, "x"));
    SetNum(m, self, "y", Num(m, p, "y"));
    return Value();
}

// Static on the class, so self is ignored; the result is the straight-line length between the two
// points.
Value PointDistance(Machine& m, const Value&, Args args) {
    const Value& a = ObjectArg(m, args, 0, u"pt1");
    const Value& b = ObjectArg(m, args, 1, u"pt2");
    return Value::Number(std::hypot(Num(m, a, "x") - Num(m, b, "x"), Num(m, a, "y") - Num(m, b, "y")));
}

Value PointInterpolate(Machine& m, const Value&, Args args) {
    const Value& a = ObjectArg(m, args, 0, u"pt1");
    const Value& b = ObjectArg(m, args, 1, u"pt2");
    // f weighs pt1: f = 1 gives pt1 and f = 0 gives pt2. Example: pt1 (10,0), pt2 (0,0), f = 0.25
    // gives x = 0 + 0.25 * 10 = 2.5.
    double f = m.ToNumber(args[2]);
    return NewPoint(m, Num(m, b, "x") + f * (Num(m, a, "x") - Num(m, b, "x")),
                    Num(m, b, "y") + f * (Num(m, a, "y") - Num(m, b, "y")));
}

Value PointPolar(Machine& m, const Value&, Args args) {
    // The angle is in radians, as std::cos and std::sin take it: len 2 at angle 0 gives (2,0).
    double len = m.ToNumber(args[0]), angle = m.ToNumber(args[1]);
    return NewPoint(m, len * std::cos(angle), len * std::sin(angle));
}

// --- Rectangle ---

struct Rect {
    // A snapshot of the four Rectangle fields, read once so the arithmetic below works on plain
    // doubles instead of going back to the object for each term.
    double x, y, w, h;
};

Rect RectOf(Machine& m, const Value& r) {
    return {Num(m, r, "x"), Num(m, r, "y"), Num(m, r, "width"), Num(m, r, "height")};
}

// Writes all four fields in the order x, y, width, height.
void SetRect(Machine& m, const Value& self, const Rect& r) {
    SetNum(m, self, "x", r.x);
    SetNum(m, self, "y", r.y);
    SetNum(m, self, "width", r.w);
    SetNum(m, self, "height", r.h);
}

// Written with negations so that a NaN width or height also counts as empty, along with zero and
// negative sizes.
bool IsEmpty(const Rect& r) { return !(r.w > 0) || !(r.h > 0); }

Value RectConstruct(Machine& m, const Value& self, Args args) {
    SetRect(m, self, {Opt(m, args, 0, 0), Opt(m, args, 1, 0), Opt(m, args, 2, 0), Opt(m, args, 3, 0)});
    return Value();
}

Value RectToString(Machine& m, const Value& self, Args) {
    return Described(m, self, {{"x", "x"}, {"y", "y"}, {"w", "width"}, {"h", "height"}});
}

Value RectClone(Machine& m, const Value& self, Args) {
    Rect r = RectOf(m, self);
    return NewRect(m, r.x, r.y, r.w, r.h);
}

Value GetLeft(Machine& m, const Value& self, Args) { return Value::Number(Num(m, self, "x")); }
Value GetTop(Machine& m, const Value& self, Args) { return Value::Number(Num(m, self, "y")); }
// Right and bottom are not stored but derived: x + width and y + height.
Value GetRight(Machine& m, const Value& self, Args) { return Value::Number(Num(m, self, "x") + Num(m, self, "width")); }
Value GetBottom(Machine& m, const Value& self, Args) { return Value::Number(Num(m, self, "y") + Num(m, self, "height")); }

// Moving an edge keeps the opposite one where it was.
Value SetLeft(Machine& m, const Value& self, Args args) {
    double v = m.ToNumber(args[0]);
    // Width is computed from the old x before x is overwritten. Example: x=10, width=20 (right
    // 30); setting left to 5 gives width 25 and x 5, so right stays 30.
    SetNum(m, self, "width", Num(m, self, "width") + Num(m, self, "x") - v);
    SetNum(m, self, "x", v);
    return Value();
}
Value SetTop(Machine& m, const Value& self, Args args) {
    double v = m.ToNumber(args[0]);
    SetNum(m, self, "height", Num(m, self, "height") + Num(m, self, "y") - v);
    SetNum(m, self, "y", v);
    return Value();
}
Value SetRight(Machine& m, const Value& self, Args args) {
    // Only width changes; x stays, so the left edge does not move.
    SetNum(m, self, "width", m.ToNumber(args[0]) - Num(m, self, "x"));
    return Value();
}
Value SetBottom(Machine& m, const Value& self, Args args) {
    SetNum(m, self, "height", m.ToNumber(args[0]) - Num(m, self, "y"));
    return Value();
}

// Each read builds a new Point, so changing that Point's fields does not change the Rectangle.
Value GetTopLeft(Machine& m, const Value& self, Args) { return NewPoint(m, Num(m, self, "x"), Num(m, self, "y")); }
Value GetBottomRight(Machine& m, const Value& self, Args) {
    Rect r = RectOf(m, self);
    return NewPoint(m, r.x + r.w, r.y + r.h);
}
Value GetSize(Machine& m, const Value& self, Args) {
    return NewPoint(m, Num(m, self, "width"), Num(m, self, "height"));
}
Value SetTopLeft(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"value");
    Rect r = RectOf(m, self);
    double x = Num(m, p, "x"), y = Num(m, p, "y");
    // Applies the left and top setter rule to both axes at once. Example: (0,0,10,10) given
    // topLeft (2,3) becomes (2,3,8,7), and its bottom-right stays at (10,10).
    SetRect(m, self, {x, y, r.w + r.x - x, r.h + r.y - y});
    return Value();
}
Value SetBottomRight(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"value");
    Rect r = RectOf(m, self);
    // Keeps x and y and makes the given point the new bottom-right corner.
    SetRect(m, self, {r.x, r.y, Num(m, p, "x") - r.x, Num(m, p, "y") - r.y});
    return Value();
}
Value SetSize(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"value");
    // The point's x and y become width and height; the position stays.
    SetNum(m, self, "width", Num(m, p, "x"));
    SetNum(m, self, "height", Num(m, p, "y"));
    return Value();
}

Value RectIsEmpty(Machine& m, const Value& self, Args) { return Value::Bool(IsEmpty(RectOf(m, self))); }

Value RectSetEmpty(Machine& m, const Value& self, Args) {
    // x and y are reset as well, not only the size.
    SetRect(m, self, {0, 0, 0, 0});
    return Value();
}

// A half-open test: the left and top edges are inside, the right and bottom edges are not. For
// (0,0,10,10), (0,0) is contained and (10,5) is not; a rectangle of zero width contains nothing.
bool Contains(const Rect& r, double x, double y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

Value RectContains(Machine& m, const Value& self, Args args) {
    return Value::Bool(Contains(RectOf(m, self), m.ToNumber(args[0]), m.ToNumber(args[1])));
}

Value RectContainsPoint(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"point");
    return Value::Bool(Contains(RectOf(m, self), Num(m, p, "x"), Num(m, p, "y")));
}

Value RectContainsRect(Machine& m, const Value& self, Args args) {
    Rect a = RectOf(m, self), b = RectOf(m, ObjectArg(m, args, 0, u"rect"));
    // An empty rectangle is never reported as contained, even when it lies inside. Otherwise the
    // edges count inclusively, so a rectangle contains itself.
    if (IsEmpty(b)) return Value::Bool(false);
    return Value::Bool(b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h);
}

Rect Intersection(const Rect& a, const Rect& b) {
    // Any empty input gives the all-zero rectangle, whatever the position of the other one.
    if (IsEmpty(a) || IsEmpty(b)) return {0, 0, 0, 0};
    double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that only touch along an edge share no area and also give the zero rectangle.
    // Example: (0,0,10,10) with (5,5,10,10) gives (5,5,5,5); (0,0,10,10) with (10,0,5,5) gives
    // empty.
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

Value RectIntersects(Machine& m, const Value& self, Args args) {
    // True exactly when the intersection has positive width and height.
    return Value::Bool(!IsEmpty(Intersection(RectOf(m, self), RectOf(m, ObjectArg(m, args, 0, u"toIntersect")))));
}

Value RectIntersection(Machine& m, const Value& self, Args args) {
    Rect r = Intersection(RectOf(m, self), RectOf(m, ObjectArg(m, args, 0, u"toIntersect")));
    return NewRect(m, r.x, r.y, r.w, r.h);
}

Value RectUnion(Machine& m, const Value& self, Args args) {
    Rect a = RectOf(m, self), b = RectOf(m, ObjectArg(m, args, 0, u"toUnion"));
    // An empty rectangle adds nothing, not even its position: the union of (0,0,0,0) and (5,5,2,2)
    // is (5,5,2,2), not a box stretched to the origin.
    if (IsEmpty(a)) return NewRect(m, b.x, b.y, b.w, b.h);
    if (IsEmpty(b)) return NewRect(m, a.x, a.y, a.w, a.h);
    double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    double x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    // Otherwise the result is the smallest box around both: (0,0,2,2) with (5,5,1,1) gives
    // (0,0,6,6).
    return NewRect(m, x0, y0, x1 - x0, y1 - y0);
}

Value RectEquals(Machine& m, const Value& self, Args args) {
    Rect a = RectOf(m, self), b = RectOf(m, ObjectArg(m, args, 0, u"toCompare"));
    // All four fields are compared exactly, and any NaN makes the result false.
    return Value::Bool(a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h);
}

Value RectOffset(Machine& m, const Value& self, Args args) {
    // Only the position moves; width and height are untouched.
    SetNum(m, self, "x", Num(m, self, "x") + m.ToNumber(args[0]));
    SetNum(m, self, "y", Num(m, self, "y") + m.ToNumber(args[1]));
    return Value();
}

Value RectOffsetPoint(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"point");
    SetNum(m, self, "x", Num(m, self, "x") + Num(m, p, "x"));
    SetNum(m, self, "y", Num(m, self, "y") + Num(m, p, "y"));
    return Value();
}

void Inflate(Machine& m, const Value& self, double dx, double dy) {
    Rect r = RectOf(m, self);
    // Grows by dx on both left and right and by dy on both top and bottom; negative values shrink.
    // Example: x=0, width=10, dx=2 gives x=-2, width=14.
    SetRect(m, self, {r.x - dx, r.y - dy, r.w + 2 * dx, r.h + 2 * dy});
}

Value RectInflate(Machine& m, const Value& self, Args args) {
    Inflate(m, self, m.ToNumber(args[0]), m.ToNumber(args[1]));
    return Value();
}

Value RectInflatePoint(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"point");
    Inflate(m, self, Num(m, p, "x"), Num(m, p, "y"));
    return Value();
}

Value RectSetTo(Machine& m, const Value& self, Args args) {
    SetRect(m, self, {m.ToNumber(args[0]), m.ToNumber(args[1]), m.ToNumber(args[2]), m.ToNumber(args[3])});
    return Value();
}

Value RectCopyFrom(Machine& m, const Value& self, Args args) {
    SetRect(m, self, RectOf(m, ObjectArg(m, args, 0, u"sourceRect")));
    return Value();
}

// --- Matrix ---

struct Affine {
    // A point (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty), as transformPoint computes.
    double a, b, c, d, tx, ty;
};

Affine AffineOf(Machine& m, const Value& v) {
    return {Num(m, v, "a"), Num(m, v, "b"), Num(m, v, "c"), Num(m, v, "d"), Num(m, v, "tx"), Num(m, v, "ty")};
}

void SetAffine(Machine& m, const Value& self, const Affine& x) {
    SetNum(m, self, "a", x.a);
    SetNum(m, self, "b", x.b);
    SetNum(m, self, "c", x.c);
    SetNum(m, self, "d", x.d);
    SetNum(m, self, "tx", x.tx);
    SetNum(m, self, "ty", x.ty);
}

// first, then second.
Affine Then(const Affine& f, const Affine& s) {
    // The product that maps a point by f and then by s. Example: f a translation with tx=5, s a
    // scale by 2: the result has a=2 and tx=5*2=10, so the translation is scaled too.
    return {f.a * s.a + f.b * s.c,          f.a * s.b + f.b * s.d,          f.c * s.a + f.d * s.c,
            f.c * s.b + f.d * s.d,          f.tx * s.a + f.ty * s.c + s.tx, f.tx * s.b + f.ty * s.d + s.ty};
}

Value MatrixConstruct(Machine& m, const Value& self, Args args) {
    // The defaults build the identity: a and d are 1, the rest 0.
    SetAffine(m, self, {Opt(m, args, 0, 1), Opt(m, args, 1, 0), Opt(m, args, 2, 0),
                        Opt(m, args, 3, 1), Opt(m, args, 4, 0), Opt(m, args, 5, 0)});
    return Value();
}

Value MatrixToString(Machine& m, const Value& self, Args) {
    return Described(m, self, {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}, {"tx", "tx"}, {"ty", "ty"}});
}

Value MatrixClone(Machine& m, const Value& self, Args) {
    Affine x = AffineOf(m, self);
    return New(m, "flash.geom::Matrix", {Value::Number(x.a), Value::Number(x.b), Value::Number(x.c),
                                         Value::Number(x.d), Value::Number(x.tx), Value::Number(x.ty)});
}

Value MatrixIdentity(Machine& m, const Value& self, Args) {
    SetAffine(m, self, {1, 0, 0, 1, 0, 0});
    return Value();
}

Value MatrixConcat(Machine& m, const Value& self, Args args) {
    // The argument's transform is applied after self's, so after m.concat(n) points are mapped by
    // m first and then by n.
    SetAffine(m, self, Then(AffineOf(m, self), AffineOf(m, ObjectArg(m, args, 0, u"m"))));
    return Value();
}

Value MatrixTranslate(Machine& m, const Value& self, Args args) {
    // Adding to tx and ty is the same as following the current transform with a pure translation,
    // so the offset itself is neither scaled nor rotated.
    SetNum(m, self, "tx", Num(m, self, "tx") + m.ToNumber(args[0]));
    SetNum(m, self, "ty", Num(m, self, "ty") + m.ToNumber(args[1]));
    return Value();
}

Value MatrixScale(Machine& m, const Value& self, Args args) {
    double sx = m.ToNumber(args[0]), sy = m.ToNumber(args[1]);
    // The scale is applied after the current transform, so an existing translation is scaled too:
    // tx=5 with scale(2,2) becomes 10.
    SetAffine(m, self, Then(AffineOf(m, self), {sx, 0, 0, sy, 0, 0}));
    return Value();
}

Value MatrixRotate(Machine& m, const Value& self, Args args) {
    // The angle is in radians. The rotation follows the current transform, so the translation is
    // rotated as well.
    double r = m.ToNumber(args[0]), cs = std::cos(r), sn = std::sin(r);
    SetAffine(m, self, Then(AffineOf(m, self), {cs, sn, -sn, cs, 0, 0}));
    return Value();
}

Value MatrixInvert(Machine& m, const Value& self, Args) {
    Affine x = AffineOf(m, self);
    // det is the determinant of the 2x2 part; only an exact zero takes the identity path.
    double det = x.a * x.d - x.b * x.c;
    if (det == 0) {
        // A matrix that cannot be inverted becomes the identity, as the reference player does.
        SetAffine(m, self, {1, 0, 0, 1, 0, 0});
        return Value();
    }
    // The 2x2 inverse swaps a and d and negates b and c, all divided by det. The translation is
    // then the original one mapped through that inverse and negated. Example: a=d=2, tx=4 gives
    // det 4, inv.a 0.5 and inv.tx -2, and 0.5*(2x+4) - 2 = x.
    Affine inv{x.d / det, -x.b / det, -x.c / det, x.a / det, 0, 0};
    inv.tx = -(inv.a * x.tx + inv.c * x.ty);
    inv.ty = -(inv.b * x.tx + inv.d * x.ty);
    SetAffine(m, self, inv);
    return Value();
}

void Box(Machine& m, const Value& self, Args args, bool gradient) {
    // Width and height are required; the rotation (in radians) and the translation default to 0.
    double sx = m.ToNumber(args[0]), sy = m.ToNumber(args[1]);
    double r = Opt(m, args, 2, 0), tx = Opt(m, args, 3, 0), ty = Opt(m, args, 4, 0);
    // With gradient set, half the box size is added to tx and ty before sx and sy are divided
    // down. Example: width 100, height 50 and no offset give tx 50, ty 25 and sx = 100 / 1638.4,
    // about 0.061.
    if (gradient) {
        // The gradient square is 1638.4 pixels wide, centred on the box.
        tx += sx / 2;
        ty += sy / 2;
        sx /= 1638.4;
        sy /= 1638.4;
    }
    double cs = std::cos(r), sn = std::sin(r);
    // The result scales first, then rotates, then translates: a = cos*sx, b = sin*sy, c = -sin*sx,
    // d = cos*sy.
    SetAffine(m, self, {cs * sx, sn * sy, -sn * sx, cs * sy, tx, ty});
}

Value MatrixCreateBox(Machine& m, const Value& self, Args args) {
    Box(m, self, args, false);
    return Value();
}

Value MatrixCreateGradientBox(Machine& m, const Value& self, Args args) {
    Box(m, self, args, true);
    return Value();
}

Value MatrixTransformPoint(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"point");
    Affine x = AffineOf(m, self);
    double px = Num(m, p, "x"), py = Num(m, p, "y");
    // Example: with a=2, d=1 and tx=5, the point (1,0) maps to (7,0).
    return NewPoint(m, x.a * px + x.c * py + x.tx, x.b * px + x.d * py + x.ty);
}

Value MatrixDeltaTransformPoint(Machine& m, const Value& self, Args args) {
    const Value& p = ObjectArg(m, args, 0, u"point");
    Affine x = AffineOf(m, self);
    double px = Num(m, p, "x"), py = Num(m, p, "y");
    // Leaves out tx and ty, so only scale, rotation and skew act. A direction or distance is
    // mapped this way rather than a position.
    return NewPoint(m, x.a * px + x.c * py, x.b * px + x.d * py);
}

Value MatrixSetTo(Machine& m, const Value& self, Args args) {
    // All six arguments are required here, unlike in the constructor.
    SetAffine(m, self, {m.ToNumber(args[0]), m.ToNumber(args[1]), m.ToNumber(args[2]), m.ToNumber(args[3]),
                        m.ToNumber(args[4]), m.ToNumber(args[5])});
    return Value();
}

Value MatrixCopyFrom(Machine& m, const Value& self, Args args) {
    // Reads the source's six fields through AffineOf, so any object with those field names is
    // accepted.
    SetAffine(m, self, AffineOf(m, ObjectArg(m, args, 0, u"sourceMatrix")));
    return Value();
}

// --- ColorTransform ---

constexpr const char* kColorFields[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                        "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

Value ColorConstruct(Machine& m, const Value& self, Args args) {
    // The field order matters. Indices 0 to 3 are the multipliers (default 1) and 4 to 7 the
    // offsets (default 0); ColorConcat pairs each multiplier i with offset i + 4.
    for (size_t i = 0; i < 8; ++i) SetNum(m, self, kColorFields[i], Opt(m, args, i, i < 4 ? 1 : 0));
    return Value();
}

Value ColorToString(Machine& m, const Value& self, Args) {
    return Described(m, self, {{"redMultiplier", "redMultiplier"}, {"greenMultiplier", "greenMultiplier"},
                               {"blueMultiplier", "blueMultiplier"}, {"alphaMultiplier", "alphaMultiplier"},
                               {"redOffset", "redOffset"}, {"greenOffset", "greenOffset"},
                               {"blueOffset", "blueOffset"}, {"alphaOffset", "alphaOffset"}});
}

Value ColorGet(Machine& m, const Value& self, Args) {
    // Each offset is truncated to a 32-bit integer and masked to its low byte: redOffset 300 gives
    // 44, and -1 gives 255.
    auto part = [&](const char* f) { return static_cast<uint32_t>(m.ToInt32(m.Get(self, f))) & 0xFF; };
    // Packed as 0xRRGGBB. Example: offsets 255, 128 and 0 give 16711680 + 32768 + 0 = 16744448.
    return Value::Number((part("redOffset") << 16) | (part("greenOffset") << 8) | part("blueOffset"));
}

Value ColorSet(Machine& m, const Value& self, Args args) {
    uint32_t c = m.ToUint32(args[0]);
    // Setting color zeroes the red, green and blue multipliers, so the offsets alone give the
    // colour; the alpha multiplier and offset are untouched. Example: 0xFF8000 sets the offsets to
    // 255, 128 and 0.
    for (size_t i = 0; i < 3; ++i) SetNum(m, self, kColorFields[i], 0);
    SetNum(m, self, "redOffset", (c >> 16) & 0xFF);
    SetNum(m, self, "greenOffset", (c >> 8) & 0xFF);
    SetNum(m, self, "blueOffset", c & 0xFF);
    return Value();
}

// This transform applied after the second one.
Value ColorConcat(Machine& m, const Value& self, Args args) {
    const Value& o = ObjectArg(m, args, 0, u"second");
    for (size_t i = 0; i < 4; ++i) {
        // mine holds the old multiplier. The offset is updated with it before the multiplier is
        // overwritten; swapping the two writes would use the product instead. Example: self 2 and
        // 10 with second 3 and 5 gives offset 10 + 5*2 = 20 and multiplier 6, matching (v*3 + 5)*2
        // + 10 = 6v + 20.
        double mine = Num(m, self, kColorFields[i]);
        SetNum(m, self, kColorFields[i + 4], Num(m, self, kColorFields[i + 4]) + Num(m, o, kColorFields[i + 4]) * mine);
        SetNum(m, self, kColorFields[i], mine * Num(m, o, kColorFields[i]));
    }
    return Value();
}

// Declares a public Number variable initialised by init, which is zero unless another initializer
// is given.
NativeMember NumberVar(const char* name, Value (*init)(Machine&) = Zero) {
    return Variable(name, init, BuiltinType::Number);
}

// In each call below, length is the constructor's declared parameter count.
NativeClass Geom(const char* qname, NativeFn construct, int length) {
    NativeClass c;
    c.qname = qname;
    c.construct = construct;
    c.length = length;
    return c;
}

}  // namespace

AVM2_NATIVES(geom_classes) {
    // Each class is built in turn and handed to registry.Add. Method's third argument is the
    // declared parameter count, and kStatic puts distance, interpolate and polar on the class
    // itself.
    NativeClass point = Geom("flash.geom::Point", PointConstruct, 2);
    point.members = {
        NumberVar("x"),
        NumberVar("y"),
        Getter("length", PointLength),
        Method("toString", PointToString),
        Method("clone", PointClone),
        Method("add", PointAdd, 1),
        Method("subtract", PointSubtract, 1),
        Method("equals", PointEquals, 1),
        Method("offset", PointOffset, 2),
        Method("normalize", PointNormalize, 1),
        Method("setTo", PointSetTo, 2),
        Method("copyFrom", PointCopyFrom, 1),
        Method("distance", PointDistance, 2, kStatic),
        Method("interpolate", PointInterpolate, 3, kStatic),
        Method("polar", PointPolar, 2, kStatic),
    };
    registry.Add(std::move(point));

    NativeClass rect = Geom("flash.geom::Rectangle", RectConstruct, 4);
    // A Getter and a Setter sharing a name form one read-write property; of all these, only x, y,
    // width and height are stored.
    rect.members = {
        NumberVar("x"),
        NumberVar("y"),
        NumberVar("width"),
        NumberVar("height"),
        Getter("left", GetLeft),
        Setter("left", SetLeft),
        Getter("top", GetTop),
        Setter("top", SetTop),
        Getter("right", GetRight),
        Setter("right", SetRight),
        Getter("bottom", GetBottom),
        Setter("bottom", SetBottom),
        Getter("topLeft", GetTopLeft),
        Setter("topLeft", SetTopLeft),
        Getter("bottomRight", GetBottomRight),
        Setter("bottomRight", SetBottomRight),
        Getter("size", GetSize),
        Setter("size", SetSize),
        Method("toString", RectToString),
        Method("clone", RectClone),
        Method("isEmpty", RectIsEmpty),
        Method("setEmpty", RectSetEmpty),
        Method("contains", RectContains, 2),
        Method("containsPoint", RectContainsPoint, 1),
        Method("containsRect", RectContainsRect, 1),
        Method("intersects", RectIntersects, 1),
        Method("intersection", RectIntersection, 1),
        Method("union", RectUnion, 1),
        Method("equals", RectEquals, 1),
        Method("offset", RectOffset, 2),
        Method("offsetPoint", RectOffsetPoint, 1),
        Method("inflate", RectInflate, 2),
        Method("inflatePoint", RectInflatePoint, 1),
        Method("setTo", RectSetTo, 4),
        Method("copyFrom", RectCopyFrom, 1),
    };
    registry.Add(std::move(rect));

    NativeClass matrix = Geom("flash.geom::Matrix", MatrixConstruct, 6);
    // a and d start at One, matching the identity the constructor builds by default.
    matrix.members = {
        NumberVar("a", One),
        NumberVar("b"),
        NumberVar("c"),
        NumberVar("d", One),
        NumberVar("tx"),
        NumberVar("ty"),
        Method("toString", MatrixToString),
        Method("clone", MatrixClone),
        Method("identity", MatrixIdentity),
        Method("concat", MatrixConcat, 1),
        Method("translate", MatrixTranslate, 2),
        Method("scale", MatrixScale, 2),
        Method("rotate", MatrixRotate, 1),
        Method("invert", MatrixInvert),
        Method("createBox", MatrixCreateBox, 5),
        Method("createGradientBox", MatrixCreateGradientBox, 5),
        Method("transformPoint", MatrixTransformPoint, 1),
        Method("deltaTransformPoint", MatrixDeltaTransformPoint, 1),
        Method("setTo", MatrixSetTo, 6),
        Method("copyFrom", MatrixCopyFrom, 1),
    };
    registry.Add(std::move(matrix));

    NativeClass color = Geom("flash.geom::ColorTransform", ColorConstruct, 8);
    // The first four fields, the multipliers, start at One and the offsets at Zero, the same split
    // ColorConstruct uses.
    for (size_t i = 0; i < 8; ++i) color.members.push_back(NumberVar(kColorFields[i], i < 4 ? One : Zero));
    color.members.push_back(Getter("color", ColorGet));
    color.members.push_back(Setter("color", ColorSet));
    color.members.push_back(Method("toString", ColorToString));
    color.members.push_back(Method("concat", ColorConcat, 1));
    registry.Add(std::move(color));
}

}  // namespace flash::avm2
