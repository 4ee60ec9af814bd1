// flash.geom's 3D classes: Vector3D, whose fields are public Number variables like Point's,
// and Matrix3D, which keeps its sixteen numbers itself (rawData lists them by column, as
// the reference player does) and hands copies to scripts.
#include <algorithm>
#include <array>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/geom3d_objects.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

using Raw = std::array<double, 16>;  // column by column: element (row r, column c) at c * 4 + r

// Ones at indices 0, 5, 10 and 15, which is the diagonal in the column layout.
constexpr Raw kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The sixteen numbers stay native. Scripts reach them only through methods that copy them in or
// out.
class Matrix3DObject final : public Object {
public:
    using Object::Object;
    Raw raw = kIdentity;
};

// Initial value for the Number variables of Vector3D and PerspectiveProjection.
Value Zero(Machine&) { return Value::Int(0); }

// Fields are read and written as properties by name, so every access goes through the machine's
// property lookup and ToNumber.
double Num(Machine& m, const Value& self, const char* name) { return m.ToNumber(m.Get(self, name)); }
void SetNum(Machine& m, const Value& self, const char* name, double v) { m.Set(self, name, Value::Number(v)); }
// A missing argument gives def. A passed argument, even undefined, is converted, so undefined
// becomes NaN.
double Opt(Machine& m, Args args, size_t i, double def) { return i < args.size() ? m.ToNumber(args[i]) : def; }

// Null and undefined raise TypeError #2007 naming the parameter; any other value passes through
// unchecked.
const Value& ObjectArg(Machine& m, Args args, size_t i, const char16_t* name) {
    if (args[i].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {name});
    return args[i];
}

// Runs the class's full constructor, so a Vector3D made here goes through VectorConstruct.
Value New(Machine& m, const char* cls, std::vector<Value> args) {
    ClassObject* c = m.FindClass(std::string_view(cls));
    return m.Construct(Value::Obj(c), Args(args));
}

// w defaults to 0, so add, subtract, the axes and both transforms of a direction give w 0 whatever
// the inputs held.
Value NewVector(Machine& m, double x, double y, double z, double w = 0) {
    return New(m, "flash.geom::Vector3D", {Value::Number(x), Value::Number(y), Value::Number(z), Value::Number(w)});
}

// --- Vector3D ---

Value VectorConstruct(Machine& m, const Value& self, Args args) {
    SetNum(m, self, "x", Opt(m, args, 0, 0));
    SetNum(m, self, "y", Opt(m, args, 1, 0));
    SetNum(m, self, "z", Opt(m, args, 2, 0));
    SetNum(m, self, "w", Opt(m, args, 3, 0));
    return Value();
}

struct V3 {
    double x, y, z, w;
};

// Reads x, y, z, w in that order, one property get each.
V3 Read(Machine& m, const Value& v) { return {Num(m, v, "x"), Num(m, v, "y"), Num(m, v, "z"), Num(m, v, "w")}; }

// w takes no part in the length; (3, 4, 0, 9) gives 5.
Value Length(Machine& m, const Value& self, Args) {
    V3 v = Read(m, self);
    return Value::Number(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

Value LengthSquared(Machine& m, const Value& self, Args) {
    V3 v = Read(m, self);
    return Value::Number(v.x * v.x + v.y * v.y + v.z * v.z);
}

Value Add(Machine& m, const Value& self, Args args) {
    V3 a = Read(m, self), b = Read(m, ObjectArg(m, args, 0, u"a"));
    return NewVector(m, a.x + b.x, a.y + b.y, a.z + b.z);
}

Value Subtract(Machine& m, const Value& self, Args args) {
    V3 a = Read(m, self), b = Read(m, ObjectArg(m, args, 0, u"a"));
    return NewVector(m, a.x - b.x, a.y - b.y, a.z - b.z);
}

Value CrossProduct(Machine& m, const Value& self, Args args) {
    V3 a = Read(m, self), b = Read(m, ObjectArg(m, args, 0, u"a"));
    // The result's w is 1. For example, (1,0,0) × (0,1,0) gives (0,0,1,1).
    return NewVector(m, a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1);
}

Value DotProduct(Machine& m, const Value& self, Args args) {
    V3 a = Read(m, self), b = Read(m, ObjectArg(m, args, 0, u"a"));
    return Value::Number(a.x * b.x + a.y * b.y + a.z * b.z);
}

// Returns the length before scaling. For example, (0,3,4) becomes (0,0.6,0.8) and 5 is returned. A
// zero-length vector is left as it is and 0 is returned. w is never touched.
Value Normalize(Machine& m, const Value& self, Args) {
    V3 v = Read(m, self);
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length != 0) {
        SetNum(m, self, "x", v.x / length);
        SetNum(m, self, "y", v.y / length);
        SetNum(m, self, "z", v.z / length);
    }
    return Value::Number(length);
}

// Only x, y and z are scaled; w keeps its value.
Value ScaleBy(Machine& m, const Value& self, Args args) {
    const double s = m.ToNumber(args[0]);
    V3 v = Read(m, self);
    SetNum(m, self, "x", v.x * s);
    SetNum(m, self, "y", v.y * s);
    SetNum(m, self, "z", v.z * s);
    return Value();
}

Value Negate(Machine& m, const Value& self, Args) {
    V3 v = Read(m, self);
    SetNum(m, self, "x", -v.x);
    SetNum(m, self, "y", -v.y);
    SetNum(m, self, "z", -v.z);
    return Value();
}

// w is left unchanged here and in decrementBy.
Value IncrementBy(Machine& m, const Value& self, Args args) {
    V3 a = Read(m, self), b = Read(m, ObjectArg(m, args, 0, u"a"));
    SetNum(m, self, "x", a.x + b.x);
    SetNum(m, self, "y", a.y + b.y);
    SetNum(m, self, "z", a.z + b.z);
    return Value();
}

Value DecrementBy(Machine& m, const Value& self, Args args) {
    V3 a = Read(m, self), b = Read(m, ObjectArg(m, args, 0, u"a"));
    SetNum(m, self, "x", a.x - b.x);
    SetNum(m, self, "y", a.y - b.y);
    SetNum(m, self, "z", a.z - b.z);
    return Value();
}

// x, y and z are divided by w, and w itself stays; (2,4,6,2) becomes (1,2,3,2).
Value Project(Machine& m, const Value& self, Args) {
    V3 v = Read(m, self);
    SetNum(m, self, "x", v.x / v.w);
    SetNum(m, self, "y", v.y / v.w);
    SetNum(m, self, "z", v.z / v.w);
    return Value();
}

Value Equals(Machine& m, const Value& self, Args args) {
    V3 a = Read(m, self), b = Read(m, ObjectArg(m, args, 0, u"toCompare"));
    const bool all = Machine::ToBoolean(args[1]);
    // w is compared only when the second argument is true.
    return Value::Bool(a.x == b.x && a.y == b.y && a.z == b.z && (!all || a.w == b.w));
}

Value NearEquals(Machine& m, const Value& self, Args args) {
    V3 a = Read(m, self), b = Read(m, ObjectArg(m, args, 0, u"toCompare"));
    const double t = m.ToNumber(args[1]);
    const bool all = Machine::ToBoolean(args[2]);
    // The comparison is strict, so a difference equal to the tolerance fails. With a NaN tolerance
    // every comparison fails.
    auto near = [&](double p, double q) { return std::fabs(p - q) < t; };
    return Value::Bool(near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && (!all || near(a.w, b.w)));
}

// Unlike copyFrom, the clone keeps w.
Value VectorClone(Machine& m, const Value& self, Args) {
    V3 v = Read(m, self);
    return NewVector(m, v.x, v.y, v.z, v.w);
}

Value CopyFrom(Machine& m, const Value& self, Args args) {
    // Copies x, y and z only; this vector's w stays.
    V3 v = Read(m, ObjectArg(m, args, 0, u"sourceVector3D"));
    SetNum(m, self, "x", v.x);
    SetNum(m, self, "y", v.y);
    SetNum(m, self, "z", v.z);
    return Value();
}

// w is left unchanged.
Value SetTo(Machine& m, const Value& self, Args args) {
    SetNum(m, self, "x", m.ToNumber(args[0]));
    SetNum(m, self, "y", m.ToNumber(args[1]));
    SetNum(m, self, "z", m.ToNumber(args[2]));
    return Value();
}

Value VectorToString(Machine& m, const Value& self, Args) {
    std::u16string out = u"Vector3D(";
    const char* names[] = {"x", "y", "z"};
    // Each field goes through ToString; w is not shown. For example, (1,2,3) gives "Vector3D(1, 2,
    // 3)".
    for (int i = 0; i < 3; ++i) {
        if (i) out += u", ";
        out += m.ToString(m.Get(self, names[i]))->text();
    }
    return Str(m, out + u")");
}

Value AngleBetween(Machine& m, const Value&, Args args) {
    V3 a = Read(m, ObjectArg(m, args, 0, u"a")), b = Read(m, ObjectArg(m, args, 1, u"b"));
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    const double c = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
    // Clamping keeps rounding just past ±1 from turning acos into NaN. For example, (1,0,0) and
    // (0,1,0) give c = 0 and an angle of π/2.
    return Value::Number(std::acos(std::clamp(c, -1.0, 1.0)));
}

Value Distance(Machine& m, const Value&, Args args) {
    V3 a = Read(m, ObjectArg(m, args, 0, u"pt1")), b = Read(m, ObjectArg(m, args, 1, u"pt2"));
    // Euclidean distance over x, y and z; w is ignored.
    return Value::Number(std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)));
}

// The axes are made when read: a constant would be made while the class itself is built.
Value XAxis(Machine& m, const Value&, Args) { return NewVector(m, 1, 0, 0); }
Value YAxis(Machine& m, const Value&, Args) { return NewVector(m, 0, 1, 0); }
Value ZAxis(Machine& m, const Value&, Args) { return NewVector(m, 0, 0, 1); }

// --- Matrix3D ---

Matrix3DObject* Self(Machine& m, const Value& self) { return m.This<Matrix3DObject>(self, "Matrix3D"); }

// Null raises TypeError #2007. An object that is not a Matrix3D raises TypeError #1034 with its
// description.
Matrix3DObject* MatrixArg(Machine& m, Args args, size_t i, const char16_t* name) {
    const Value& v = ObjectArg(m, args, i, name);
    auto* o = dynamic_cast<Matrix3DObject*>(v.AsObject());
    if (!o) m.Throw(ErrorType::TypeError, 1034, {m.Describe(v), u"flash.geom.Matrix3D"});
    return o;
}

// a * b: b applies first.
Raw Multiply(const Raw& a, const Raw& b) {
    // Element (r, c) of the product is the sum over k of a(r,k)·b(k,c). For example,
    // Multiply(Translation(5,0,0), Scale(2,2,2)) sends x = 1 to 2 and then to 7.
    Raw out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
    return out;
}

// The offsets go at indices 12 to 14, the fourth column, so they act on points with w = 1.
Raw Translation(double x, double y, double z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
Raw Scale(double x, double y, double z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

// A rotation by degrees about an axis through pivot.
Raw Rotation(double degrees, V3 axis, V3 pivot) {
    // The axis is made unit length; a zero axis is left as given.
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length > 0) {
        axis.x /= length;
        axis.y /= length;
        axis.z /= length;
    }
    // Axis-angle rotation with degrees turned to radians. For example, 90° about (0,0,1) gives c =
    // 0 and s = 1, so column 0 becomes (0,1,0): the x axis turns into the y axis.
    const double rad = degrees * M_PI / 180, c = std::cos(rad), s = std::sin(rad), t = 1 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    Raw r = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
             t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
             t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
             0,                 0,                 0,                 1};
    // The rightmost factor applies first: move the pivot to the origin, rotate, then move it back.
    // With pivot (1,0,0), a rotation about z leaves (1,0,0) fixed.
    return Multiply(Translation(pivot.x, pivot.y, pivot.z), Multiply(r, Translation(-pivot.x, -pivot.y, -pivot.z)));
}

double Determinant(const Raw& a) {
    // Laplace expansion along row 0. For each column c, the 3×3 minor of rows 1 to 3 without
    // column c is packed row by row into minor[9]. The signs alternate +, -, +, -; the identity
    // gives 1.
    auto e = [&](int r, int c) { return a[c * 4 + r]; };
    double det = 0;
    for (int c = 0; c < 4; ++c) {
        double minor[9];
        int k = 0;
        for (int r = 1; r < 4; ++r)
            for (int cc = 0; cc < 4; ++cc)
                if (cc != c) minor[k++] = e(r, cc);
        const double d3 = minor[0] * (minor[4] * minor[8] - minor[5] * minor[7]) -
                          minor[1] * (minor[3] * minor[8] - minor[5] * minor[6]) +
                          minor[2] * (minor[3] * minor[7] - minor[4] * minor[6]);
        det += (c % 2 ? -1 : 1) * e(0, c) * d3;
    }
    return det;
}

// false, leaving a unchanged, when it has no inverse.
bool Invert(Raw& a) {
    // Gauss-Jordan on rows of the matrix.
    double m[4][8];
    // Builds the augmented rows [A | I] by reading A's rows out of the column storage. Only this
    // local copy changes until the write-back.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            m[r][c] = a[c * 4 + r];
            m[r][c + 4] = r == c ? 1 : 0;
        }
    for (int col = 0; col < 4; ++col) {
        // Picks the largest magnitude at or below the diagonal. A zero or non-finite pivot returns
        // before a is written.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        if (m[pivot][col] == 0 || !std::isfinite(m[pivot][col])) return false;
        std::swap(m[pivot], m[col]);
        const double d = m[col][col];
        // Scaling the pivot row makes its pivot 1. Clearing the column from every other row, above
        // as well as below, leaves the inverse on the right with no back-substitution.
        for (double& v : m[col]) v /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = m[r][col];
            for (int c = 0; c < 8; ++c) m[r][c] -= f * m[col][c];
        }
    }
    // The right half now holds the inverse; it goes back in column layout.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) a[c * 4 + r] = m[r][c + 4];
    return true;
}

// The script constructor first gives identity, then the numbers are overwritten.
Value NewMatrix(Machine& m, const Raw& raw) {
    Value v = New(m, "flash.geom::Matrix3D", {});
    Self(m, v)->raw = raw;
    return v;
}

Value NumberVector(Machine& m, const double* values, size_t n) {
    ClassObject* number = m.numberClass();
    // Builds a fresh Vector.<Number> on each call, so changing it has no effect on the matrix
    // until it is assigned back.
    Value list = m.Construct(Value::Obj(m.VectorOf(number)), Args());
    for (size_t i = 0; i < n; ++i) SetIndex(m, list, uint32_t(i), Value::Number(values[i]));
    return list;
}

// Sixteen numbers of a list from index on, or RangeError #1125 when it holds fewer.
Raw RawFrom(Machine& m, const Value& list, uint32_t index = 0) {
    // Null and undefined raise TypeError #2007 naming "v".
    if (list.IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"v"});
    const uint32_t length = LengthOf(m, list);
    // Testing length < 16 first keeps length - 16 from wrapping. For example, length 20 allows
    // index 0 to 4 and index 5 throws; length 10 throws at once.
    if (length < 16 || index > length - 16) m.Throw(ErrorType::RangeError, 1125, {u"16", u"0"});
    Raw raw;
    // Each element goes through ToNumber, so entries that are not numbers become whatever that
    // conversion gives.
    for (uint32_t i = 0; i < 16; ++i) raw[i] = m.ToNumber(GetIndex(m, list, index + i));
    return raw;
}

Value MatrixConstruct(Machine& m, const Value& self, Args args) {
    Matrix3DObject* o = Self(m, self);
    // Reset first, so a missing or null argument leaves the identity.
    o->raw = kIdentity;
    if (!args[0].IsNullish()) o->raw = RawFrom(m, args[0]);
    return Value();
}

Value GetRawData(Machine& m, const Value& self, Args) { return NumberVector(m, Self(m, self)->raw.data(), 16); }

Value SetRawData(Machine& m, const Value& self, Args args) {
    Self(m, self)->raw = RawFrom(m, args[0]);
    return Value();
}

Value Identity(Machine& m, const Value& self, Args) {
    Self(m, self)->raw = kIdentity;
    return Value();
}

Value MatrixClone(Machine& m, const Value& self, Args) { return NewMatrix(m, Self(m, self)->raw); }

// raw becomes lhs × raw: the argument applies after the existing transform.
Value Append(Machine& m, const Value& self, Args args) {
    Matrix3DObject* o = Self(m, self);
    o->raw = Multiply(MatrixArg(m, args, 0, u"lhs")->raw, o->raw);
    return Value();
}

// raw becomes raw × rhs: the argument applies before the existing transform.
Value Prepend(Machine& m, const Value& self, Args args) {
    Matrix3DObject* o = Self(m, self);
    o->raw = Multiply(o->raw, MatrixArg(m, args, 0, u"rhs")->raw);
    return Value();
}

// In this and the next two templates, AppendIt multiplies the new transform on the left so it
// applies last; otherwise it is multiplied on the right and applies first.
template <bool AppendIt>
Value Translate(Machine& m, const Value& self, Args args) {
    Matrix3DObject* o = Self(m, self);
    const Raw t = Translation(m.ToNumber(args[0]), m.ToNumber(args[1]), m.ToNumber(args[2]));
    o->raw = AppendIt ? Multiply(t, o->raw) : Multiply(o->raw, t);
    return Value();
}

template <bool AppendIt>
Value ScaleMethod(Machine& m, const Value& self, Args args) {
    Matrix3DObject* o = Self(m, self);
    const Raw s = Scale(m.ToNumber(args[0]), m.ToNumber(args[1]), m.ToNumber(args[2]));
    o->raw = AppendIt ? Multiply(s, o->raw) : Multiply(o->raw, s);
    return Value();
}

template <bool AppendIt>
Value Rotate(Machine& m, const Value& self, Args args) {
    Matrix3DObject* o = Self(m, self);
    const double degrees = m.ToNumber(args[0]);
    const V3 axis = Read(m, ObjectArg(m, args, 1, u"axis"));
    // The axis is required, while a null or missing pivot means the origin. Only x, y and z of
    // either vector are used.
    const V3 pivot = args[2].IsNullish() ? V3{0, 0, 0, 0} : Read(m, args[2]);
    const Raw r = Rotation(degrees, axis, pivot);
    o->raw = AppendIt ? Multiply(r, o->raw) : Multiply(o->raw, r);
    return Value();
}

// On false the matrix is left unchanged.
Value InvertMethod(Machine& m, const Value& self, Args) { return Value::Bool(Invert(Self(m, self)->raw)); }

Value DeterminantGetter(Machine& m, const Value& self, Args) { return Value::Number(Determinant(Self(m, self)->raw)); }

Value Transpose(Machine& m, const Value& self, Args) {
    Raw& a = Self(m, self)->raw;
    // Only pairs above the diagonal are visited (c > r), so each element pair is swapped once.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) std::swap(a[c * 4 + r], a[r * 4 + c]);
    return Value();
}

Value GetPosition(Machine& m, const Value& self, Args) {
    const Raw& a = Self(m, self)->raw;
    // The fourth column; the returned vector has w 0.
    return NewVector(m, a[12], a[13], a[14]);
}

Value SetPosition(Machine& m, const Value& self, Args args) {
    V3 v = Read(m, ObjectArg(m, args, 0, u"pos"));
    Raw& a = Self(m, self)->raw;
    // Only the translation entries change; a[15] keeps its value.
    a[12] = v.x;
    a[13] = v.y;
    a[14] = v.z;
    return Value();
}

template <bool Delta>
Value TransformVector(Machine& m, const Value& self, Args args) {
    const Raw& a = Self(m, self)->raw;
    V3 v = Read(m, ObjectArg(m, args, 0, u"v"));
    // A point (w = 1) takes in the translation column; a direction (w = 0) does not. The input's
    // own w is never read. For example, with translation (5,0,0), (1,2,3) becomes (6,2,3,1) as a
    // point and (1,2,3,0) as a direction.
    const double w = Delta ? 0 : 1;
    double out[4];
    for (int r = 0; r < 4; ++r) out[r] = a[r] * v.x + a[4 + r] * v.y + a[8 + r] * v.z + a[12 + r] * w;
    return NewVector(m, out[0], out[1], out[2], Delta ? 0 : out[3]);
}

Value CopyFromMatrix(Machine& m, const Value& self, Args args) {
    // The array is copied, so the two matrices stay independent afterwards.
    Self(m, self)->raw = MatrixArg(m, args, 0, u"sourceMatrix3D")->raw;
    return Value();
}

Value CopyToMatrix(Machine& m, const Value& self, Args args) {
    MatrixArg(m, args, 0, u"dest")->raw = Self(m, self)->raw;
    return Value();
}

Value CopyRawDataFrom(Machine& m, const Value& self, Args args) {
    // The range check in RawFrom is made from this start index, which defaults to 0.
    Raw raw = RawFrom(m, args[0], args.size() > 1 ? m.ToUint32(args[1]) : 0);
    // When the third argument is true, the data is transposed after reading.
    if (Machine::ToBoolean(args[2]))
        for (int r = 0; r < 4; ++r)
            for (int c = r + 1; c < 4; ++c) std::swap(raw[c * 4 + r], raw[r * 4 + c]);
    Self(m, self)->raw = raw;
    return Value();
}

Value CopyRawDataTo(Machine& m, const Value& self, Args args) {
    const Value& list = ObjectArg(m, args, 0, u"vector");
    const uint32_t index = args.size() > 1 ? m.ToUint32(args[1]) : 0;
    // A local copy, so transposing for output leaves the matrix itself unchanged.
    Raw raw = Self(m, self)->raw;
    if (Machine::ToBoolean(args[2]))
        for (int r = 0; r < 4; ++r)
            for (int c = r + 1; c < 4; ++c) std::swap(raw[c * 4 + r], raw[r * 4 + c]);
    // Keeps index + 15 within uint32, so the indices written never wrap.
    if (index > 0xFFFFFFFFu - 16) m.Throw(ErrorType::RangeError, 1125, {u"16", u"0"});
    for (uint32_t i = 0; i < 16; ++i) SetIndex(m, list, index + i, Value::Number(raw[i]));
    return Value();
}

// Columns and rows moved through a Vector3D.
template <bool Column, bool From>
Value CopyLine(Machine& m, const Value& self, Args args) {
    // ToUint32 turns -1 into 4294967295, so negative indices also raise ArgumentError #2004.
    const uint32_t i = m.ToUint32(args[0]);
    if (i > 3) m.Throw(ErrorType::ArgumentError, 2004);
    const Value& v = ObjectArg(m, args, 1, u"vector3D");
    Raw& a = Self(m, self)->raw;
    // A column is four neighbouring entries (i·4 to i·4+3), while a row strides by four. For
    // example, row 1 is indices 1, 5, 9 and 13.
    auto at = [&](int k) -> double& { return Column ? a[i * 4 + k] : a[k * 4 + i]; };
    // Both directions move all four numbers, w included, into or out of the given vector.
    if (From) {
        V3 src = Read(m, v);
        at(0) = src.x;
        at(1) = src.y;
        at(2) = src.z;
        at(3) = src.w;
    } else {
        SetNum(m, v, "x", at(0));
        SetNum(m, v, "y", at(1));
        SetNum(m, v, "z", at(2));
        SetNum(m, v, "w", at(3));
    }
    return Value();
}

// Every Matrix3D instance, subclasses included, gets the native storage starting as identity.
Object* AllocateMatrix(Machine& m, ClassObject* cls) { return new Matrix3DObject(m, cls->instanceTraits(), cls->prototype()); }

// PerspectiveProjection: kept as numbers; objects are drawn without perspective.
// The stage's middle is the centre; the focal length follows the field of view across it.
Value ProjectionConstruct(Machine& m, const Value& self, Args) {
    // The frame's maxima are in twips, and dividing by 20 gives pixels. The focal length is
    // (width/2)/tan(27.5°); for example, a 550-wide stage gives about 275/0.5206 ≈ 528.3.
    const TwipsRect& frame = StageBinding::Of(m).movie().header.frame;
    const double width = frame.xMax / 20.0, height = frame.yMax / 20.0;
    SetNum(m, self, "fieldOfView", 55);
    SetNum(m, self, "focalLength", width / 2 / std::tan(55.0 / 2 * M_PI / 180));
    m.Set(self, "projectionCenter",
          New(m, "flash.geom::Point", {Value::Number(width / 2), Value::Number(height / 2)}));
    return Value();
}

Value ProjectionToMatrix(Machine& m, const Value& self, Args) {
    const double f = Num(m, self, "focalLength");
    // Scales x and y by f. Entry 11 copies z into w and entry 15 is 0, so (x,y,z) maps to (f·x,
    // f·y, z, z).
    Raw raw = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    return NewMatrix3D(m, raw);
}

}  // namespace

Value NewMatrix3D(Machine& m, const Matrix3DRaw& raw) {
    Value v = New(m, "flash.geom::Matrix3D", {});
    // The raw numbers are set only when construction yielded a Matrix3D; any other result comes
    // back unchanged.
    if (auto* o = v.IsObject() ? dynamic_cast<Matrix3DObject*>(v.AsObject()) : nullptr) o->raw = raw;
    return v;
}

std::optional<Matrix3DRaw> Matrix3DRawOf(const Value& v) {
    // Non-objects and objects that are not Matrix3D give nullopt; otherwise the sixteen numbers
    // are copied out.
    auto* o = v.IsObject() ? dynamic_cast<Matrix3DObject*>(v.AsObject()) : nullptr;
    if (!o) return std::nullopt;
    return o->raw;
}

AVM2_NATIVES(geom3d_classes) {
    NativeClass v;
    v.qname = "flash.geom::Vector3D";
    v.construct = VectorConstruct;
    // Vector3D declares four constructor arguments; its four fields are Number variables starting
    // at 0.
    v.length = 4;
    v.members = {
        Variable("x", Zero, BuiltinType::Number),
        Variable("y", Zero, BuiltinType::Number),
        Variable("z", Zero, BuiltinType::Number),
        Variable("w", Zero, BuiltinType::Number),
        Getter("length", Length),
        Getter("lengthSquared", LengthSquared),
        Method("add", Add, 1),
        Method("subtract", Subtract, 1),
        Method("crossProduct", CrossProduct, 1),
        Method("dotProduct", DotProduct, 1),
        Method("normalize", Normalize),
        Method("scaleBy", ScaleBy, 1),
        Method("negate", Negate),
        Method("incrementBy", IncrementBy, 1),
        Method("decrementBy", DecrementBy, 1),
        Method("project", Project),
        Method("equals", Equals, 2),
        Method("nearEquals", NearEquals, 3),
        Method("clone", VectorClone),
        Method("copyFrom", CopyFrom, 1),
        Method("setTo", SetTo, 3),
        Method("toString", VectorToString),
        Method("angleBetween", AngleBetween, 2, kStatic),
        Method("distance", Distance, 2, kStatic),
        Getter("X_AXIS", XAxis, kStatic),
        Getter("Y_AXIS", YAxis, kStatic),
        Getter("Z_AXIS", ZAxis, kStatic),
    };
    registry.Add(std::move(v));

    NativeClass mx;
    mx.qname = "flash.geom::Matrix3D";
    // Matrix3D needs the custom allocator for its native storage; it declares one constructor
    // argument.
    mx.alloc = AllocateMatrix;
    mx.construct = MatrixConstruct;
    mx.length = 1;
    mx.members = {
        Getter("rawData", GetRawData),
        Setter("rawData", SetRawData),
        Getter("determinant", DeterminantGetter),
        Getter("position", GetPosition),
        Setter("position", SetPosition),
        Method("identity", Identity),
        Method("clone", MatrixClone),
        Method("append", Append, 1),
        Method("prepend", Prepend, 1),
        Method("appendTranslation", Translate<true>, 3),
        Method("prependTranslation", Translate<false>, 3),
        Method("appendScale", ScaleMethod<true>, 3),
        Method("prependScale", ScaleMethod<false>, 3),
        Method("appendRotation", Rotate<true>, 3),
        Method("prependRotation", Rotate<false>, 3),
        Method("invert", InvertMethod),
        Method("transpose", Transpose),
        Method("transformVector", TransformVector<false>, 1),
        Method("deltaTransformVector", TransformVector<true>, 1),
        Method("copyFrom", CopyFromMatrix, 1),
        Method("copyToMatrix3D", CopyToMatrix, 1),
        Method("copyRawDataFrom", CopyRawDataFrom, 3),
        Method("copyRawDataTo", CopyRawDataTo, 3),
        Method("copyColumnFrom", CopyLine<true, true>, 2),
        Method("copyColumnTo", CopyLine<true, false>, 2),
        Method("copyRowFrom", CopyLine<false, true>, 2),
        Method("copyRowTo", CopyLine<false, false>, 2),
    };
    registry.Add(std::move(mx));

    NativeClass pp;
    pp.qname = "flash.geom::PerspectiveProjection";
    pp.construct = ProjectionConstruct;
    // PerspectiveProjection has no allocator of its own. Its fields are plain variables, and
    // projectionCenter stays null until the constructor stores a Point.
    pp.members = {
        Variable("fieldOfView", Zero, BuiltinType::Number),
        Variable("focalLength", Zero, BuiltinType::Number),
        Variable("projectionCenter", [](Machine&) { return Value::Null(); }),
        Method("toMatrix3D", ProjectionToMatrix),
    };
    registry.Add(std::move(pp));
}

}  // namespace flash::avm2
