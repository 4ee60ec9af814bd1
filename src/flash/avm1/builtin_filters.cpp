// flash.filters for SWF 8 scripts: the filter classes with their documented defaults,
// and a clip's filters property, which hands out copies and takes filter objects in.
#include <algorithm>
#include <cmath>

#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

using namespace builtins;

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

// The classes by the kind number of the file's filter records.
constexpr const char* kClassNames[] = {"DropShadowFilter",   "BlurFilter",        "GlowFilter",
                                       "BevelFilter",        "GradientGlowFilter", "ConvolutionFilter",
                                       "ColorMatrixFilter",  "GradientBevelFilter"};

// Sets the fields from the arguments in order; a missing one takes its default.
Value Fields(ActionInterpreter& vm, NativeCall& c, std::initializer_list<std::pair<const char*, Value>> fields) {
    // Called as a plain function rather than with new, a filter class sets nothing and returns
    // undefined.
    if (!c.construct) return Value{};
    size_t i = 0;
    for (const auto& [name, fallback] : fields) {
        // An argument passed as undefined counts as missing. For example, new
        // BlurFilter(undefined, 8) keeps blurX at 4, sets blurY to 8 and leaves quality at 1.
        bool given = i < c.Count() && !c.args[i].IsUndefined();
        vm.Set(c.self, name, given ? c.args[i] : fallback);
        // A field's position in the list is its argument index, so each constructor's list must
        // follow the class's argument order.
        ++i;
    }
    return c.self;
}

Value N(double v) { return Value::Num(v); }
Value B(bool v) { return Value::Bool(v); }

Value BlurConstructor(ActionInterpreter& vm, NativeCall& c) {
    return Fields(vm, c, {{"blurX", N(4)}, {"blurY", N(4)}, {"quality", N(1)}});
}
Value DropShadowConstructor(ActionInterpreter& vm, NativeCall& c) {
    return Fields(vm, c, {{"distance", N(4)}, {"angle", N(45)}, {"color", N(0)}, {"alpha", N(1)}, {"blurX", N(4)},
                          {"blurY", N(4)}, {"strength", N(1)}, {"quality", N(1)}, {"inner", B(false)},
                          {"knockout", B(false)}, {"hideObject", B(false)}});
}
Value GlowConstructor(ActionInterpreter& vm, NativeCall& c) {
    return Fields(vm, c, {{"color", N(0xFF0000)}, {"alpha", N(1)}, {"blurX", N(6)}, {"blurY", N(6)},
                          {"strength", N(2)}, {"quality", N(1)}, {"inner", B(false)}, {"knockout", B(false)}});
}
Value BevelConstructor(ActionInterpreter& vm, NativeCall& c) {
    return Fields(vm, c, {{"distance", N(4)}, {"angle", N(45)}, {"highlightColor", N(0xFFFFFF)},
                          {"highlightAlpha", N(1)}, {"shadowColor", N(0)}, {"shadowAlpha", N(1)}, {"blurX", N(4)},
                          {"blurY", N(4)}, {"strength", N(1)}, {"quality", N(1)}, {"type", Value::Str("inner")},
                          {"knockout", B(false)}});
}
// GradientGlowFilter and GradientBevelFilter share this constructor because they take the same
// arguments. The three arrays default to null, which RecordOf reads as no stops.
Value GradientConstructor(ActionInterpreter& vm, NativeCall& c) {
    return Fields(vm, c, {{"distance", N(4)}, {"angle", N(45)}, {"colors", Value::NullValue()},
                          {"alphas", Value::NullValue()}, {"ratios", Value::NullValue()}, {"blurX", N(4)},
                          {"blurY", N(4)}, {"strength", N(1)}, {"quality", N(1)}, {"type", Value::Str("inner")},
                          {"knockout", B(false)}});
}
Value ColorMatrixConstructor(ActionInterpreter& vm, NativeCall& c) {
    // Returns before building the default array, so a plain call allocates nothing.
    if (!c.construct) return Value{};
    std::vector<Value> identity;
    // Indices 0, 6, 12 and 18 are the diagonal of the 4-by-5 matrix stored row by row, so the
    // default is the identity.
    for (int i = 0; i < 20; ++i) identity.push_back(N(i % 6 == 0 ? 1 : 0));
    return Fields(vm, c, {{"matrix", Value::Obj(vm.NewArray(std::move(identity)))}});
}
Value ConvolutionConstructor(ActionInterpreter& vm, NativeCall& c) {
    // A colour given without its alpha is opaque; with no colour the edge is transparent.
    const bool colorGiven = c.Count() > 7 && !c.args[7].IsUndefined();
    // In this list, argument 7 is color and argument 8 is alpha, which is what colorGiven tests.
    return Fields(vm, c, {{"matrixX", N(0)}, {"matrixY", N(0)}, {"matrix", Value::NullValue()}, {"divisor", N(1)},
                          {"bias", N(0)}, {"preserveAlpha", B(true)}, {"clamp", B(true)}, {"color", N(0)},
                          {"alpha", N(colorGiven ? 1 : 0)}});
}

// clone(): a copy of the filter's fields, arrays copied too.
std::optional<FilterRecord> RecordOf(ActionInterpreter& vm, const Value& package, const Value& o);
// Declared ahead because Clone, defined first, calls both.
Value Package(ActionInterpreter& vm);

Value Clone(ActionInterpreter& vm, NativeCall& c) {
    // The copy is made only for an object whose class RecordOf recognises. Its fields are copied
    // from the script object itself, not from the record.
    ScriptObject* self = vm.FindObject(c.self);
    // Only filters clone (the method may be applied to any object).
    if (!self || !RecordOf(vm, Package(vm), c.self)) return Value{};
    // The copy shares the original's prototype, so it is an instance of the same filter class and
    // can be cloned again.
    Value copy = Value::Obj(vm.NewObject(ObjectKind::Plain, self->proto));
    for (const std::string& key : vm.Keys(c.self)) {
        Value v = vm.Get(c.self, key);
        // Array fields get a fresh array holding the same elements, so replacing an element in the
        // clone's colors or matrix leaves the original's array alone.
        if (ScriptObject* o = vm.FindObject(v); o && o->kind == ObjectKind::Array) {
            std::vector<Value> elements = o->elements;
            v = Value::Obj(vm.NewArray(std::move(elements)));
        }
        vm.Set(copy, key, v);
    }
    return copy;
}

Value Package(ActionInterpreter& vm) {
    // Looked up from the script's global object on every call, so it follows whatever the script
    // has stored under flash.filters.
    return vm.Get(vm.Get(Value::Obj(vm.script().global), "flash"), "filters");
}

double Number(ActionInterpreter& vm, const Value& o, const char* name, double low, double high) {
    double v = vm.ToNumber(vm.Get(o, name));
    // Non-finite input gives 0, not the nearest bound: a blurX of Infinity reads as 0, while 300
    // reads as 255.
    return std::isfinite(v) ? std::clamp(v, low, high) : 0;
}

Rgba ColorOf(ActionInterpreter& vm, const Value& rgb, const Value& alpha) {
    // ToInt32 wraps the number to 32 bits, and only the low 24 bits are kept, as the r, g and b
    // bytes.
    uint32_t c = static_cast<uint32_t>(ToInt32(vm.ToNumber(rgb)));
    double a = vm.ToNumber(alpha);
    a = std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 0;
    // For color 0xFF8000 and alpha 0.5, this gives r 255, g 128, b 0, and a is lround(127.5),
    // which is 128.
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(std::lround(a * 255))};
}

std::vector<Value> ElementsOf(ActionInterpreter& vm, const Value& v) {
    ScriptObject* o = vm.FindObject(v);
    // Anything that is not an array reads as no elements; the result is a copy of the array's
    // elements.
    return o && o->kind == ObjectKind::Array ? o->elements : std::vector<Value>{};
}

// The blur, strength and passes every filter but the two matrices has.
void ReadBlur(ActionInterpreter& vm, const Value& o, FilterRecord& f) {
    f.blurX = Number(vm, o, "blurX", 0, 255);
    f.blurY = Number(vm, o, "blurY", 0, 255);
    // The cast truncates, so a quality of 2.7 gives 2 passes.
    f.passes = static_cast<int>(Number(vm, o, "quality", 0, 15));
}

void ReadShape(ActionInterpreter& vm, const Value& o, FilterRecord& f) {
    ReadBlur(vm, o, f);
    f.strength = Number(vm, o, "strength", 0, 255);
    // Scripts give the angle in degrees; the record holds radians.
    f.angle = Number(vm, o, "angle", -1e9, 1e9) * kRadiansPerDegree;
    f.distance = Number(vm, o, "distance", -1e9, 1e9);
    f.knockout = vm.ToBoolean(vm.Get(o, "knockout"));
}

void ReadType(ActionInterpreter& vm, const Value& o, FilterRecord& f) {
    std::string type = vm.ToString(vm.Get(o, "type"));
    // Only the exact strings count: "inner" sets inner and "full" sets onTop. Any other string
    // leaves both false, and TypeValue reports that case back as "outer".
    f.inner = type == "inner";
    f.onTop = type == "full";
}

std::optional<FilterRecord> RecordOf(ActionInterpreter& vm, const Value& package, const Value& o) {
    if (!vm.FindObject(o)) return std::nullopt;
    uint8_t kind = 0;
    while (kind < std::size(kClassNames) && !vm.InstanceOf(o, vm.Get(package, kClassNames[kind]))) ++kind;
    if (kind == std::size(kClassNames)) return std::nullopt;
    FilterRecord f;
    f.kind = kind;
    switch (kind) {
    case 0:
        ReadShape(vm, o, f);
        f.colors.push_back(ColorOf(vm, vm.Get(o, "color"), vm.Get(o, "alpha")));
        f.inner = vm.ToBoolean(vm.Get(o, "inner"));
        f.compositeSource = !vm.ToBoolean(vm.Get(o, "hideObject"));
        break;
    case 1:
        ReadBlur(vm, o, f);
        break;
    case 2:
        ReadShape(vm, o, f);
        // A glow has no offset, so whatever ReadShape found for angle and distance is discarded.
        f.angle = f.distance = 0;
        f.colors.push_back(ColorOf(vm, vm.Get(o, "color"), vm.Get(o, "alpha")));
        f.inner = vm.ToBoolean(vm.Get(o, "inner"));
        break;
    case 3:
        ReadShape(vm, o, f);
        ReadType(vm, o, f);
        // Records keep the highlight first.
        f.colors.push_back(ColorOf(vm, vm.Get(o, "highlightColor"), vm.Get(o, "highlightAlpha")));
        f.colors.push_back(ColorOf(vm, vm.Get(o, "shadowColor"), vm.Get(o, "shadowAlpha")));
        break;
    case 4:
    case 7: {
        ReadShape(vm, o, f);
        ReadType(vm, o, f);
        std::vector<Value> colors = ElementsOf(vm, vm.Get(o, "colors")), alphas = ElementsOf(vm, vm.Get(o, "alphas")),
                           ratios = ElementsOf(vm, vm.Get(o, "ratios"));
        // Colours, alphas and ratios are paired by index, so the shortest array sets the count,
        // and at most 16 stops are kept. For example, 3 colours, 2 alphas and 3 ratios give 2
        // stops.
        size_t n = std::min({colors.size(), alphas.size(), ratios.size(), size_t(16)});
        for (size_t i = 0; i < n; ++i) {
            f.colors.push_back(ColorOf(vm, colors[i], alphas[i]));
            double r = vm.ToNumber(ratios[i]);
            // The ratio is clamped, then truncated, so 127.9 is stored as 127.
            f.ratios.push_back(static_cast<uint8_t>(std::isfinite(r) ? std::clamp(r, 0.0, 255.0) : 0));
        }
        break;
    }
    case 5: {
        f.matrixX = static_cast<int>(Number(vm, o, "matrixX", 0, 15));
        f.matrixY = static_cast<int>(Number(vm, o, "matrixY", 0, 15));
        std::vector<Value> m = ElementsOf(vm, vm.Get(o, "matrix"));
        // The matrix is exactly matrixX times matrixY long. For a 3-by-3 matrix given only 4
        // elements, the other 5 are 0, and any elements beyond 9 are ignored.
        for (int i = 0; i < f.matrixX * f.matrixY; ++i) {
            double v = i < int(m.size()) ? vm.ToNumber(m[i]) : 0;
            f.matrix.push_back(std::isfinite(v) ? float(v) : 0.0f);
        }
        f.divisor = static_cast<float>(Number(vm, o, "divisor", -1e30, 1e30));
        f.bias = static_cast<float>(Number(vm, o, "bias", -1e30, 1e30));
        f.preserveAlpha = vm.ToBoolean(vm.Get(o, "preserveAlpha"));
        f.clamp = vm.ToBoolean(vm.Get(o, "clamp"));
        f.colors.push_back(ColorOf(vm, vm.Get(o, "color"), vm.Get(o, "alpha")));
        break;
    }
    case 6: {
        std::vector<Value> m = ElementsOf(vm, vm.Get(o, "matrix"));
        // There are always 20 entries: missing ones are padded with 0 and extra elements are
        // ignored.
        for (size_t i = 0; i < 20; ++i) {
            double v = i < m.size() ? vm.ToNumber(m[i]) : 0;
            f.matrix.push_back(std::isfinite(v) ? float(v) : 0.0f);
        }
        break;
    }
    }
    return f;
}

Value ColorValue(const Rgba& c) { return N(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b); }
// Alpha does not survive a round trip exactly: 0.5 is stored as 128 and comes back as 128/255,
// about 0.502.
Value AlphaValue(const Rgba& c) { return N(c.a / 255.0); }

Value TypeValue(const FilterRecord& f) { return Value::Str(f.onTop ? "full" : f.inner ? "inner" : "outer"); }

Value ObjectOf(ActionInterpreter& vm, const Value& package, const FilterRecord& f) {
    // A kind outside the table has no class to build.
    if (f.kind >= std::size(kClassNames)) return Value{};
    // Constructed with no arguments, so every field first takes its default. The sets below then
    // overwrite the fields the record holds.
    Value o = vm.Construct(vm.Get(package, kClassNames[f.kind]), {});
    // When construction yields no object, the record gives undefined, and FiltersToScript leaves
    // it out.
    if (!vm.FindObject(o)) return Value{};
    auto set = [&](const char* name, const Value& v) { vm.Set(o, name, v); };
    auto color = [&](const char* rgb, const char* alpha, size_t i) {
        // With no colour at that index, the constructor's default colour and alpha stay.
        if (i >= f.colors.size()) return;
        set(rgb, ColorValue(f.colors[i]));
        set(alpha, AlphaValue(f.colors[i]));
    };
    // The matrix filters (kinds 5 and 6) have no blur. The blur filter (kind 1) also lacks
    // strength, knockout, angle and distance, and the glow (kind 2) lacks only angle and distance.
    if (f.kind != 5 && f.kind != 6) {
        set("blurX", N(f.blurX));
        set("blurY", N(f.blurY));
        set("quality", N(f.passes));
    }
    if (f.kind != 1 && f.kind != 5 && f.kind != 6) {
        set("strength", N(f.strength));
        set("knockout", B(f.knockout));
        // The glow has no angle or distance. For the others, the angle is converted back from
        // radians to degrees.
        if (f.kind != 2) {
            set("angle", N(f.angle / kRadiansPerDegree));
            set("distance", N(f.distance));
        }
    }
    switch (f.kind) {
    case 0:
        color("color", "alpha", 0);
        set("inner", B(f.inner));
        set("hideObject", B(!f.compositeSource));
        break;
    case 2:
        color("color", "alpha", 0);
        set("inner", B(f.inner));
        break;
    case 3:
        color("highlightColor", "highlightAlpha", 0);
        color("shadowColor", "shadowAlpha", 1);
        set("type", TypeValue(f));
        break;
    case 4:
    case 7: {
        std::vector<Value> colors, alphas, ratios;
        // Only stops with both a colour and a ratio are listed, so the three arrays come out the
        // same length.
        for (size_t i = 0; i < f.colors.size() && i < f.ratios.size(); ++i) {
            colors.push_back(ColorValue(f.colors[i]));
            alphas.push_back(AlphaValue(f.colors[i]));
            ratios.push_back(N(f.ratios[i]));
        }
        set("colors", Value::Obj(vm.NewArray(std::move(colors))));
        set("alphas", Value::Obj(vm.NewArray(std::move(alphas))));
        set("ratios", Value::Obj(vm.NewArray(std::move(ratios))));
        set("type", TypeValue(f));
        break;
    }
    case 5: {
        set("matrixX", N(f.matrixX));
        set("matrixY", N(f.matrixY));
        std::vector<Value> m;
        for (float v : f.matrix) m.push_back(N(v));
        set("matrix", Value::Obj(vm.NewArray(std::move(m))));
        set("divisor", N(f.divisor));
        set("bias", N(f.bias));
        set("preserveAlpha", B(f.preserveAlpha));
        set("clamp", B(f.clamp));
        color("color", "alpha", 0);
        break;
    }
    case 6: {
        std::vector<Value> m;
        for (float v : f.matrix) m.push_back(N(v));
        set("matrix", Value::Obj(vm.NewArray(std::move(m))));
        break;
    }
    }
    return o;
}

}  // namespace

namespace builtins {

Value FiltersToScript(ActionInterpreter& vm, const std::vector<FilterRecord>& filters) {
    Value package = Package(vm);
    std::vector<Value> objects;
    for (const FilterRecord& f : filters) {
        Value o = ObjectOf(vm, package, f);
        // Records that give no object are skipped, so the array can be shorter than the list.
        if (!o.IsUndefined()) objects.push_back(o);
    }
    return Value::Obj(vm.NewArray(std::move(objects)));
}

std::optional<FilterRecord> FilterFromScript(ActionInterpreter& vm, const Value& filter) {
    // Anything that is not an instance of one of the filter classes gives no record.
    return RecordOf(vm, Package(vm), filter);
}

std::vector<FilterRecord> FiltersFromScript(ActionInterpreter& vm, const Value& list) {
    Value package = Package(vm);
    std::vector<FilterRecord> out;
    // A non-array gives an empty list. Elements that are not filters are dropped without affecting
    // the rest of the list.
    for (const Value& v : ElementsOf(vm, list))
        if (auto f = RecordOf(vm, package, v)) out.push_back(std::move(*f));
    return out;
}

void InstallFilters(ActionInterpreter& vm) {
    // Before SWF 8 none of these classes are installed.
    if (vm.Version() < 8) return;
    ObjectId object = vm.script().protos.object;
    ObjectId package = FlashPackage(vm, "filters");
    // BitmapFilter holds clone for every filter.
    ObjectId base = vm.NewObject(ObjectKind::Plain, object);
    // BitmapFilter sets no fields. Constructed, it returns the new object; called plainly, it
    // returns undefined.
    ObjectId baseClass = vm.NewNative([](ActionInterpreter&, NativeCall& c) { return c.construct ? c.self : Value{}; },
                                      package, "BitmapFilter");
    Constant(vm, baseClass, "prototype", Value::Obj(base));
    Constant(vm, base, "constructor", Value::Obj(baseClass));
    Method(vm, base, "clone", Clone);
    // Indexed in step with kClassNames, so each entry must sit at its class's kind number;
    // GradientConstructor serves both gradient filters.
    const NativeFunction constructors[] = {DropShadowConstructor, BlurConstructor,       GlowConstructor,
                                           BevelConstructor,      GradientConstructor,   ConvolutionConstructor,
                                           ColorMatrixConstructor, GradientConstructor};
    for (size_t i = 0; i < std::size(kClassNames); ++i) {
        // Each filter prototype inherits from the BitmapFilter prototype, which is where clone is
        // found.
        ObjectId proto = vm.NewObject(ObjectKind::Plain, base);
        ObjectId ctor = vm.NewNative(constructors[i], package, kClassNames[i]);
        Constant(vm, ctor, "prototype", Value::Obj(proto));
        Constant(vm, proto, "constructor", Value::Obj(ctor));
    }
}

}  // namespace builtins
}  // namespace flash
