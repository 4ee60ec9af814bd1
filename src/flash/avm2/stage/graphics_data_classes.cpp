// The drawing commands as objects (GraphicsPath, GraphicsSolidFill, GraphicsStroke ...)
// that Graphics.drawGraphicsData draws: plain holders of their arguments, with the path
// building its command and data vectors.
#include <cmath>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// The default for fields that start out as null.
Value Null(Machine&) { return Value::Null(); }

// Sets the named fields from the arguments in order; a missing one takes its default.
struct FieldDefault {
    const char* name;
    Value (*value)(Machine&);
};

// Sets all N fields from the arguments in order; any extra arguments are ignored. An explicit
// undefined is stored as given, because only absent arguments take the default.
template <const FieldDefault* Fields, size_t N>
Value Construct(Machine& m, const Value& self, Args args) {
    for (size_t i = 0; i < N; ++i) m.Set(self, Fields[i].name, i < args.size() ? args[i] : Fields[i].value(m));
    return Value();
}

// Builds the string value that the defaults and getters return.
Value Str(Machine& m, const char* s) { return Ascii(m, s); }

// With no arguments, the fill is opaque black.
constexpr FieldDefault kSolid[] = {{"color", [](Machine&) { return Value::Int(0); }},
                                   {"alpha", [](Machine&) { return Value::Int(1); }}};
constexpr FieldDefault kGradient[] = {{"type", [](Machine& m) { return Str(m, "linear"); }},
                                      {"colors", Null},
                                      {"alphas", Null},
                                      {"ratios", Null},
                                      {"matrix", Null},
                                      {"spreadMethod", [](Machine& m) { return Str(m, "pad"); }},
                                      {"interpolationMethod", [](Machine& m) { return Str(m, "rgb"); }},
                                      {"focalPointRatio", [](Machine&) { return Value::Int(0); }}};
constexpr FieldDefault kBitmap[] = {{"bitmapData", Null},
                                    {"matrix", Null},
                                    {"repeat", [](Machine&) { return Value::Bool(true); }},
                                    {"smooth", [](Machine&) { return Value::Bool(false); }}};
// Thickness defaults to NaN, which makes Graphics.lineStyle turn the line off. Caps default to
// "none" here, while a nullish caps argument to lineStyle gives round caps.
constexpr FieldDefault kStroke[] = {{"thickness", [](Machine&) { return Value::Number(NAN); }},
                                    {"pixelHinting", [](Machine&) { return Value::Bool(false); }},
                                    {"scaleMode", [](Machine& m) { return Str(m, "normal"); }},
                                    {"caps", [](Machine& m) { return Str(m, "none"); }},
                                    {"joints", [](Machine& m) { return Str(m, "round"); }},
                                    {"miterLimit", [](Machine&) { return Value::Int(3); }},
                                    {"fill", Null}};
// Like the other holders, its fields can still be read after construction; drawGraphicsData
// matches no item of this type.
constexpr FieldDefault kShader[] = {{"shader", Null}, {"matrix", Null}};

// --- GraphicsPath ---

class PathObject final : public Object {
public:
    using Object::Object;
    // False means evenOdd.
    bool nonZero = false;
};

Object* AllocatePath(Machine& m, ClassObject* cls) { return new PathObject(m, cls->instanceTraits(), cls->prototype()); }

PathObject* Path(Machine& m, const Value& self) { return m.This<PathObject>(self, "GraphicsPath"); }

// A null or undefined winding becomes "", which throws ArgumentError 2008. Only "evenOdd" and
// "nonZero" pass.
bool WindingOf(Machine& m, const Value& v) {
    std::string w = v.IsNullish() ? "" : m.ToString(v)->ToUtf8();
    if (w != "evenOdd" && w != "nonZero") m.Throw(ErrorType::ArgumentError, 2008, {u"winding"});
    return w == "nonZero";
}

Value PathConstruct(Machine& m, const Value& self, Args args) {
    // A missing commands or data argument stays null until an append creates a vector.
    m.Set(self, "commands", args.size() > 0 ? args[0] : Value::Null());
    m.Set(self, "data", args.size() > 1 ? args[1] : Value::Null());
    // An omitted winding means evenOdd without validation. A winding that is passed is validated,
    // so null throws.
    Path(m, self)->nonZero = args.size() > 2 && WindingOf(m, args[2]);
    return Value();
}

Value GetWinding(Machine& m, const Value& self, Args) { return Str(m, Path(m, self)->nonZero ? "nonZero" : "evenOdd"); }

Value SetWinding(Machine& m, const Value& self, Args args) {
    Path(m, self)->nonZero = WindingOf(m, args[0]);
    return Value();
}

// The path's vector of a field, made when it is still null.
Value VectorField(Machine& m, const Value& self, const char* name, ClassObject* type) {
    Value v = m.Get(self, name);
    if (v.IsNullish()) {
        v = m.Construct(Value::Obj(m.VectorOf(type)), Args());
        m.Set(self, name, v);
    }
    return v;
}

// The wide commands take a pair of zeros before their point.
template <int Command, size_t Count, bool Wide = false>
Value Append(Machine& m, const Value& self, Args args) {
    Value commands = VectorField(m, self, "commands", m.intClass());
    Value data = VectorField(m, self, "data", m.numberClass());
    std::vector<Value> c{Value::Int(Command)};
    m.CallMethod(commands, "push", Args(c));
    std::vector<Value> d;
    if (Wide) d = {Value::Int(0), Value::Int(0)};
    for (size_t i = 0; i < Count; ++i) d.push_back(Value::Number(m.ToNumber(args[i])));
    m.CallMethod(data, "push", Args(d));
    return Value();
}

// --- GraphicsTrianglePath ---

Value TriangleConstruct(Machine& m, const Value& self, Args args) {
    m.Set(self, "vertices", args.size() > 0 ? args[0] : Value::Null());
    m.Set(self, "indices", args.size() > 1 ? args[1] : Value::Null());
    m.Set(self, "uvtData", args.size() > 2 ? args[2] : Value::Null());
    m.Set(self, "culling", args.size() > 3 ? args[3] : Str(m, "none"));
    return Value();
}

class TriangleObject final : public Object {
public:
    using Object::Object;
    // An index into kCullings: 0 is none, 1 is positive, 2 is negative.
    int culling = 0;
};

Object* AllocateTriangles(Machine& m, ClassObject* cls) {
    return new TriangleObject(m, cls->instanceTraits(), cls->prototype());
}

// The order must match the indices that SetCulling stores and GetCulling reads.
constexpr const char* kCullings[] = {"none", "positive", "negative"};

Value GetCulling(Machine& m, const Value& self, Args) {
    return Str(m, kCullings[m.This<TriangleObject>(self, "GraphicsTrianglePath")->culling]);
}

// Null becomes "", which matches nothing and throws ArgumentError 2008.
Value SetCulling(Machine& m, const Value& self, Args args) {
    std::string c = args[0].IsNullish() ? "" : m.ToString(args[0])->ToUtf8();
    int i = 0;
    while (i < 3 && c != kCullings[i]) ++i;
    if (i == 3) m.Throw(ErrorType::ArgumentError, 2008, {u"culling"});
    m.This<TriangleObject>(self, "GraphicsTrianglePath")->culling = i;
    return Value();
}

// Each field is declared with a null default. Construct then gives it its real default or the
// argument.
template <const FieldDefault* Fields, size_t N>
NativeClass Holder(const char* qname, std::vector<const char*> interfaces) {
    NativeClass c;
    c.qname = qname;
    c.flags = kFinal;
    c.construct = Construct<Fields, N>;
    c.length = static_cast<int>(N);
    for (size_t i = 0; i < N; ++i) c.members.push_back(Variable(Fields[i].name, Null));
    c.interfaces = std::move(interfaces);
    return c;
}

// An interface with no base class.
NativeClass Interface(const char* qname) {
    NativeClass c;
    c.qname = qname;
    c.base = nullptr;
    c.flags = kInterface;
    return c;
}

}  // namespace

// The interfaces are registered before the classes that list them.
AVM2_NATIVES(graphics_data_classes) {
    for (const char* i : {"flash.display::IGraphicsData", "flash.display::IGraphicsFill", "flash.display::IGraphicsPath",
                          "flash.display::IGraphicsStroke"})
        registry.Add(Since(Interface(i), 10));
    const char* data = "flash.display::IGraphicsData";
    const char* fill = "flash.display::IGraphicsFill";
    registry.Add(Since(Holder<kSolid, std::size(kSolid)>("flash.display::GraphicsSolidFill", {data, fill}), 10));
    registry.Add(Since(Holder<kGradient, std::size(kGradient)>("flash.display::GraphicsGradientFill", {data, fill}), 10));
    registry.Add(Since(Holder<kBitmap, std::size(kBitmap)>("flash.display::GraphicsBitmapFill", {data, fill}), 10));
    registry.Add(Since(Holder<kShader, std::size(kShader)>("flash.display::GraphicsShaderFill", {data, fill}), 10));
    registry.Add(Since(Holder<kStroke, std::size(kStroke)>("flash.display::GraphicsStroke",
                                                     {data, "flash.display::IGraphicsStroke"}), 10));
    // GraphicsEndFill has no fields and no constructor; drawGraphicsData needs only its type.
    NativeClass end;
    end.qname = "flash.display::GraphicsEndFill";
    end.flags = kFinal;
    end.interfaces = {data, fill};
    registry.Add(Since(std::move(end), 10));

    NativeClass path;
    path.qname = "flash.display::GraphicsPath";
    path.flags = kFinal | kScriptedInit;
    path.alloc = AllocatePath;
    path.construct = PathConstruct;
    path.length = 3;
    path.interfaces = {data, "flash.display::IGraphicsPath"};
    path.members = {
        Variable("commands", Null),
        Variable("data", Null),
        Getter("winding", GetWinding),
        Setter("winding", SetWinding, kScripted),
        Method("moveTo", Append<1, 2>, 2),
        Method("lineTo", Append<2, 2>, 2),
        Method("curveTo", Append<3, 4>, 4),
        Method("wideMoveTo", Append<4, 2, true>, 2),
        Method("wideLineTo", Append<5, 2, true>, 2),
        Method("cubicCurveTo", Append<6, 6>, 6),
    };
    registry.Add(Since(std::move(path), 10));

    NativeClass triangles;
    triangles.qname = "flash.display::GraphicsTrianglePath";
    triangles.flags = kFinal;
    triangles.alloc = AllocateTriangles;
    triangles.construct = TriangleConstruct;
    triangles.length = 4;
    triangles.interfaces = {data, "flash.display::IGraphicsPath"};
    triangles.members = {
        Variable("vertices", Null),
        Variable("indices", Null),
        Variable("uvtData", Null),
        Getter("culling", GetCulling),
        Setter("culling", SetCulling),
    };
    registry.Add(Since(std::move(triangles), 10));

    // These constants match the command codes handled by DrawPath's switch and pushed by Append.
    NativeClass commands;
    commands.qname = "flash.display::GraphicsPathCommand";
    commands.flags = kFinal;
    commands.members = {
        Constant("NO_OP", [](Machine&) { return Value::Int(0); }),
        Constant("MOVE_TO", [](Machine&) { return Value::Int(1); }),
        Constant("LINE_TO", [](Machine&) { return Value::Int(2); }),
        Constant("CURVE_TO", [](Machine&) { return Value::Int(3); }),
        Constant("WIDE_MOVE_TO", [](Machine&) { return Value::Int(4); }),
        Constant("WIDE_LINE_TO", [](Machine&) { return Value::Int(5); }),
        Constant("CUBIC_CURVE_TO", [](Machine&) { return Value::Int(6); }),
    };
    registry.Add(Since(std::move(commands), 10));
}

}  // namespace flash::avm2
