// flash.filters: every filter class with its documented defaults, clone(), and the
// conversions between filter objects and the records display objects hold. Properties
// are typed variables, so values convert as they are set; arrays are copied in and out.
#include <algorithm>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/bitmap_objects.h"
#include "flash/avm2/stage/filter_objects.h"
#include "flash/render/bitmap_data.h"
#include "flash/render/bitmap_filters.h"
#include "flash/avm2/stage/shader_objects.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Filter objects hold angles in degrees and records hold radians, so ReadShape multiplies by this
// and FilterObjectOf divides by it.
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

// Decides both the slot type a field gets through TypeOf and how Stored copies a value into it.
enum class FieldType : uint8_t { Number, Int, UInt, Boolean, String, Array, Point, Object };

// One constructor parameter and property of a filter class.
struct Field {
    const char* name;
    FieldType type;
    double number = 0;            // the default of a number or Boolean
    const char* text = nullptr;   // the default of a string
};

struct FilterClass {
    const char* qname;
    uint8_t kind;  // as in FilterRecord
    std::vector<Field> fields;  // in the constructor's order
};

// Shorthands for the table. Bool keeps its default as 1 or 0 in number. Arr sets no default
// because Default builds one through Stored.
Field Num(const char* name, double v) { return {name, FieldType::Number, v}; }
Field Int(const char* name, double v) { return {name, FieldType::Int, v}; }
Field UInt(const char* name, double v) { return {name, FieldType::UInt, v}; }
Field Bool(const char* name, bool v) { return {name, FieldType::Boolean, v ? 1.0 : 0.0}; }
Field Text(const char* name, const char* v) { return {name, FieldType::String, 0, v}; }
Field Arr(const char* name) { return {name, FieldType::Array}; }

const std::vector<FilterClass>& Classes() {
    // Built once on first use; every lookup by index or by kind reads this one vector.
    static const std::vector<FilterClass> classes = {
        {"flash.filters::DropShadowFilter", 0,
         {Num("distance", 4), Num("angle", 45), UInt("color", 0), Num("alpha", 1), Num("blurX", 4), Num("blurY", 4),
          Num("strength", 1), Int("quality", 1), Bool("inner", false), Bool("knockout", false),
          Bool("hideObject", false)}},
        {"flash.filters::BlurFilter", 1, {Num("blurX", 4), Num("blurY", 4), Int("quality", 1)}},
        {"flash.filters::GlowFilter", 2,
         {UInt("color", 0xFF0000), Num("alpha", 1), Num("blurX", 6), Num("blurY", 6), Num("strength", 2),
          Int("quality", 1), Bool("inner", false), Bool("knockout", false)}},
        {"flash.filters::BevelFilter", 3,
         {Num("distance", 4), Num("angle", 45), UInt("highlightColor", 0xFFFFFF), Num("highlightAlpha", 1),
          UInt("shadowColor", 0), Num("shadowAlpha", 1), Num("blurX", 4), Num("blurY", 4), Num("strength", 1),
          Int("quality", 1), Text("type", "inner"), Bool("knockout", false)}},
        {"flash.filters::GradientGlowFilter", 4,
         {Num("distance", 4), Num("angle", 45), Arr("colors"), Arr("alphas"), Arr("ratios"), Num("blurX", 4),
          Num("blurY", 4), Num("strength", 1), Int("quality", 1), Text("type", "inner"), Bool("knockout", false)}},
        {"flash.filters::ConvolutionFilter", 5,
         {Num("matrixX", 0), Num("matrixY", 0), Arr("matrix"), Num("divisor", 1), Num("bias", 0),
          Bool("preserveAlpha", true), Bool("clamp", true), UInt("color", 0), Num("alpha", 0)}},
        {"flash.filters::ColorMatrixFilter", 6, {Arr("matrix")}},
        {"flash.filters::GradientBevelFilter", 7,
         {Num("distance", 4), Num("angle", 45), Arr("colors"), Arr("alphas"), Arr("ratios"), Num("blurX", 4),
          Num("blurY", 4), Num("strength", 1), Int("quality", 1), Text("type", "inner"), Bool("knockout", false)}},
        {"flash.filters::DisplacementMapFilter", 8,
         {{"mapBitmap", FieldType::Object}, {"mapPoint", FieldType::Point}, UInt("componentX", 0),
          UInt("componentY", 0), Num("scaleX", 0), Num("scaleY", 0), Text("mode", "wrap"), UInt("color", 0),
          Num("alpha", 0)}},
        {"flash.filters::ShaderFilter", 9,
         {{"shader", FieldType::Object}, Int("bottomExtension", 0), Int("leftExtension", 0),
          Int("rightExtension", 0), Int("topExtension", 0)}},
    };
    return classes;
}

// A linear search over the ten entries. It returns null for a kind no class has, such as the 0xFF
// of a filter whose table constructor has not run.
const FilterClass* ClassOfKind(uint8_t kind) {
    for (const FilterClass& c : Classes())
        if (c.kind == kind) return &c;
    return nullptr;
}

class FilterObject final : public Object {
public:
    using Object::Object;
    // Stays 0xFF until Construct<I> sets it, so such an object has no class for Clone and is
    // rejected by FilterRecordOf.
    uint8_t kind = 0xFF;  // set by the constructor of its class
};

// The allocator of the BitmapFilter base, so that filter objects are FilterObjects able to carry a
// kind.
Object* Allocate(Machine& m, ClassObject* cls) { return new FilterObject(m, cls->instanceTraits(), cls->prototype()); }

// Builds a real flash.geom::Point through its class, so the result behaves as one for script code.
Value NewPoint(Machine& m, double x, double y) {
    std::vector<Value> args{Value::Number(x), Value::Number(y)};
    return m.Construct(Value::Obj(m.FindClass(std::string_view("flash.geom::Point"))), Args(args));
}

// A copy of an array (or of anything with a length and indices); null stays null.
Value CopyArray(Machine& m, const Value& v) {
    // Anything that is not an object, undefined included, becomes null. Objects are read through
    // their length and indices into a new Array, so later changes to the source do not reach the
    // filter.
    if (!v.IsObject()) return Value::Null();
    std::vector<Value> elements;
    uint32_t n = LengthOf(m, v);
    for (uint32_t i = 0; i < n; ++i) elements.push_back(GetIndex(m, v, i));
    return Value::Obj(m.NewArray(std::move(elements)));
}

Value IdentityMatrix(Machine& m) {
    std::vector<Value> elements;
    // Twenty entries, four rows of five, with 1 where i is a multiple of 6. That puts 1 at
    // positions 0, 6, 12 and 18, the diagonal of the first four columns.
    for (int i = 0; i < 20; ++i) elements.push_back(Value::Int(i % 6 == 0 ? 1 : 0));
    return Value::Obj(m.NewArray(std::move(elements)));
}

// What a field holds once v is stored: points and arrays are the filter's own copies.
Value Stored(Machine& m, const FilterClass& c, const Field& f, const Value& v) {
    switch (f.type) {
    case FieldType::Array:
        // Only ColorMatrixFilter (kind 6) replaces a null or undefined array, using the identity;
        // other array fields then hold null.
        if (c.kind == 6 && v.IsNullish()) return IdentityMatrix(m);
        return CopyArray(m, v);
    case FieldType::Point:
        if (v.IsNullish()) return NewPoint(m, 0, 0);
        // The point is copied through its x and y, so moving the caller's point afterwards leaves
        // the filter unchanged. Null or undefined gives (0, 0).
        return NewPoint(m, m.ToNumber(m.Get(v, "x")), m.ToNumber(m.Get(v, "y")));
    default:
        // Numbers, Booleans, strings and objects are stored as given; the typed slot converts them
        // on assignment.
        return v;
    }
}

// The value a field takes when the constructor is given fewer arguments than the class has fields.
Value Default(Machine& m, const FilterClass& c, const Field& f) {
    switch (f.type) {
    case FieldType::Number:
    case FieldType::Int:
    case FieldType::UInt:
        // All numeric kinds return a Number and the int or uint slot converts it, so quality's 1
        // is stored as an int.
        return Value::Number(f.number);
    case FieldType::Boolean:
        return Value::Bool(f.number != 0);
    case FieldType::String:
        return Ascii(m, f.text);
    default:
        // Arrays, points and objects take whatever Stored gives for null. That is the identity for
        // ColorMatrixFilter's matrix, null for other arrays and objects, and Point(0, 0) for
        // points.
        return Stored(m, c, f, Value::Null());
    }
}

// Instantiated once per table index by ClassAt<I>.
template <size_t I>
Value Construct(Machine& m, const Value& self, Args args) {
    const FilterClass& c = Classes()[I];
    // The kind is set before any field. Fields are set through m.Set so that their slots convert
    // each value.
    m.This<FilterObject>(self, "BitmapFilter")->kind = c.kind;
    for (size_t i = 0; i < c.fields.size(); ++i) {
        const Field& f = c.fields[i];
        // Extra arguments are ignored and missing ones take the defaults: new BlurFilter(8) gives
        // blurX 8, blurY 4 and quality 1.
        m.Set(self, f.name, i < args.size() ? Stored(m, c, f, args[i]) : Default(m, c, f));
    }
    return Value();
}

// Runs the class's constructor with no arguments, so every field starts at its default.
Value New(Machine& m, const FilterClass& c) {
    return m.Construct(Value::Obj(m.FindClass(std::string_view(c.qname))), Args());
}

// clone(): a new filter of the same class (subclasses included) with copies of the values.
Value Clone(Machine& m, const Value& self, Args) {
    // Without a known kind there is nothing to copy, and null is returned.
    FilterObject* o = m.This<FilterObject>(self, "clone");
    const FilterClass* c = ClassOfKind(o->kind);
    if (!c) return Value::Null();
    // The no-argument construct first fills in defaults. Each one is then overwritten by the
    // source's value, with arrays and points copied again by Stored.
    Value copy = m.Construct(Value::Obj(o->classObject()), Args());
    for (const Field& f : c->fields) m.Set(copy, f.name, Stored(m, *c, f, m.Get(self, f.name)));
    return copy;
}

// Reads a property as a number. NaN and infinities become 0, and other values are clamped: a blurX
// of 300 with the range 0 to 255 gives 255.
double Number(Machine& m, const Value& o, const char* name, double low, double high) {
    double v = m.ToNumber(m.Get(o, name));
    return std::isfinite(v) ? std::clamp(v, low, high) : 0;
}

// Splits a 0xRRGGBB value into bytes, ignoring the top byte, and turns an alpha of 0 to 1 into 0
// to 255, rounded. Example: 0xFF8000 with alpha 0.5 gives 255, 128, 0 and 128.
Rgba ColorOf(Machine& m, const Value& rgb, const Value& alpha) {
    uint32_t c = m.ToUint32(rgb);
    double a = m.ToNumber(alpha);
    a = std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 0;
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(std::lround(a * 255))};
}

Rgba ColorField(Machine& m, const Value& o, const char* rgb, const char* alpha) {
    return ColorOf(m, m.Get(o, rgb), m.Get(o, alpha));
}

// Shared by every blurring kind. The quality is truncated to a pass count, so 2.7 gives 2 and 20
// gives 15.
void ReadBlur(Machine& m, const Value& o, FilterRecord& f) {
    f.blurX = Number(m, o, "blurX", 0, 255);
    f.blurY = Number(m, o, "blurY", 0, 255);
    f.passes = static_cast<int>(Number(m, o, "quality", 0, 15));
}

// f.kind must already be set. Glow (kind 2) has no angle or distance, so those stay at the
// record's defaults.
void ReadShape(Machine& m, const Value& o, FilterRecord& f) {
    ReadBlur(m, o, f);
    f.strength = Number(m, o, "strength", 0, 255);
    f.knockout = Machine::ToBoolean(m.Get(o, "knockout"));
    if (f.kind == 2) return;
    f.angle = Number(m, o, "angle", -1e9, 1e9) * kRadiansPerDegree;
    f.distance = Number(m, o, "distance", -1e9, 1e9);
}

// "full" sets onTop and "inner" sets inner. Any other string, "outer" included, leaves both false,
// which FilterObjectOf reads back as "outer".
void ReadType(Machine& m, const Value& o, FilterRecord& f) {
    std::string type = m.ToString(m.Get(o, "type"))->ToUtf8();
    f.inner = type == "inner";
    f.onTop = type == "full";
}

// Always returns exactly count floats. Positions past the list's length, a list that is not an
// object, and non-finite entries all give 0.
std::vector<float> Floats(Machine& m, const Value& list, size_t count) {
    std::vector<float> out;
    uint32_t n = list.IsObject() ? LengthOf(m, list) : 0;
    for (size_t i = 0; i < count; ++i) {
        double v = i < n ? m.ToNumber(GetIndex(m, list, static_cast<uint32_t>(i))) : 0;
        out.push_back(std::isfinite(v) ? static_cast<float>(v) : 0.0f);
    }
    return out;
}

// The index into this list is FilterRecord::mapMode.
constexpr const char* kModes[] = {"wrap", "clamp", "ignore", "color"};

// Packs the bytes back into 0xRRGGBB. Alpha comes back as a fraction of 255, so a stored 128 reads
// back as about 0.502 rather than the 0.5 that was set.
Value ColorValue(const Rgba& c) { return Value::UInt(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b); }
Value AlphaValue(const Rgba& c) { return Value::Number(c.a / 255.0); }

// A copy of a live BitmapData's pixels; none for anything else. Kept with the record so
// that the map stays as it was when the filter was given.
std::shared_ptr<const DisplacementMapImage> MapImageOf(Machine& m, const Value& bitmap) {
    // An id of 0 means the value is not a BitmapData.
    const uint32_t id = BitmapIdOf(m, bitmap);
    if (!id) return nullptr;
    const ScriptBitmaps& table = StageBinding::Of(m).state().bitmaps;
    auto it = table.find(id);
    // An id that is not in the stage's table, has no data, or has no area gives no map.
    if (it == table.end() || !it->second || it->second->Width() <= 0 || it->second->Height() <= 0) return nullptr;
    const BitmapData& b = *it->second;
    auto image = std::make_shared<DisplacementMapImage>();
    image->width = b.Width();
    image->height = b.Height();
    // Width is widened to size_t before multiplying, so the pixel count is computed in size_t.
    image->pixels.assign(b.Pixels(), b.Pixels() + size_t(b.Width()) * b.Height());
    return image;
}

// Converts float values back into a new Array of Numbers.
Value FloatArray(Machine& m, const std::vector<float>& values) {
    std::vector<Value> elements;
    for (float v : values) elements.push_back(Value::Number(v));
    return Value::Obj(m.NewArray(std::move(elements)));
}

}  // namespace

// Reads a display object's record from a filter object. Anything else, or a filter whose kind no
// class has, gives nullopt. Values are read through the properties, so each one is clamped or
// converted here rather than relying on its slot.
std::optional<FilterRecord> FilterRecordOf(Machine& m, const Value& o) {
    auto* filter = o.IsObject() ? dynamic_cast<FilterObject*>(o.AsObject()) : nullptr;
    if (!filter || !ClassOfKind(filter->kind)) return std::nullopt;
    FilterRecord f;
    // Set before the cases because ReadShape branches on it.
    f.kind = filter->kind;
    switch (f.kind) {
    case 0:
        ReadShape(m, o, f);
        f.colors.push_back(ColorField(m, o, "color", "alpha"));
        f.inner = Machine::ToBoolean(m.Get(o, "inner"));
        // compositeSource is true unless hideObject is.
        f.compositeSource = !Machine::ToBoolean(m.Get(o, "hideObject"));
        break;
    case 1:
        ReadBlur(m, o, f);
        break;
    case 2:
        ReadShape(m, o, f);
        f.colors.push_back(ColorField(m, o, "color", "alpha"));
        f.inner = Machine::ToBoolean(m.Get(o, "inner"));
        break;
    case 3:
        ReadShape(m, o, f);
        ReadType(m, o, f);
        // Bevel colors go in a fixed order, highlight at index 0 and shadow at 1, and
        // FilterObjectOf reads them back by index.
        f.colors.push_back(ColorField(m, o, "highlightColor", "highlightAlpha"));
        f.colors.push_back(ColorField(m, o, "shadowColor", "shadowAlpha"));
        break;
    case 4:
    case 7: {
        ReadShape(m, o, f);
        ReadType(m, o, f);
        Value colors = m.Get(o, "colors"), alphas = m.Get(o, "alphas"), ratios = m.Get(o, "ratios");
        // If any of the three is not an object, the gradient gets no stops.
        if (!colors.IsObject() || !alphas.IsObject() || !ratios.IsObject()) break;
        // Stops are taken up to the shortest of the three lists and at most 16: lengths 3, 2 and 5
        // give 2 stops.
        uint32_t n = std::min({LengthOf(m, colors), LengthOf(m, alphas), LengthOf(m, ratios), 16u});
        for (uint32_t i = 0; i < n; ++i) {
            f.colors.push_back(ColorOf(m, GetIndex(m, colors, i), GetIndex(m, alphas, i)));
            double r = m.ToNumber(GetIndex(m, ratios, i));
            // Ratios are clamped to 0 to 255 and truncated to a byte.
            f.ratios.push_back(static_cast<uint8_t>(std::isfinite(r) ? std::clamp(r, 0.0, 255.0) : 0));
        }
        break;
    }
    case 5:
        // Each side is clamped to 0 to 15 and truncated, so the matrix read has matrixX × matrixY
        // entries, at most 225. A 3 by 3 filter reads 9, padding a short array with zeros.
        f.matrixX = static_cast<int>(Number(m, o, "matrixX", 0, 15));
        f.matrixY = static_cast<int>(Number(m, o, "matrixY", 0, 15));
        f.matrix = Floats(m, m.Get(o, "matrix"), size_t(f.matrixX) * f.matrixY);
        f.divisor = static_cast<float>(Number(m, o, "divisor", -1e30, 1e30));
        f.bias = static_cast<float>(Number(m, o, "bias", -1e30, 1e30));
        f.preserveAlpha = Machine::ToBoolean(m.Get(o, "preserveAlpha"));
        f.clamp = Machine::ToBoolean(m.Get(o, "clamp"));
        f.colors.push_back(ColorField(m, o, "color", "alpha"));
        break;
    case 6:
        // A color matrix always has 20 entries.
        f.matrix = Floats(m, m.Get(o, "matrix"), 20);
        break;
    case 8: {
        Value point = m.Get(o, "mapPoint");
        // Without a point object, mapX and mapY keep the record's defaults.
        if (point.IsObject()) {
            f.mapX = static_cast<int>(Number(m, point, "x", -1e9, 1e9));
            f.mapY = static_cast<int>(Number(m, point, "y", -1e9, 1e9));
        }
        // Only the low four bits of each component selector are kept.
        f.componentX = static_cast<uint8_t>(m.ToUint32(m.Get(o, "componentX")) & 15);
        f.componentY = static_cast<uint8_t>(m.ToUint32(m.Get(o, "componentY")) & 15);
        f.scaleX = static_cast<float>(Number(m, o, "scaleX", -1e9, 1e9));
        f.scaleY = static_cast<float>(Number(m, o, "scaleY", -1e9, 1e9));
        std::string mode = m.ToString(m.Get(o, "mode"))->ToUtf8();
        // An unknown mode string leaves mapMode at the record's default.
        for (uint8_t i = 0; i < std::size(kModes); ++i)
            if (mode == kModes[i]) f.mapMode = i;
        f.colors.push_back(ColorField(m, o, "color", "alpha"));
        // The map is a snapshot, not a reference to the BitmapData.
        f.map = MapImageOf(m, m.Get(o, "mapBitmap"));
        break;
    }
    case 9:
        // The shader's setup comes from ShaderSetupOf, and the four extensions are converted to
        // int32.
        f.shader = ShaderSetupOf(m, m.Get(o, "shader"));
        f.extendLeft = m.ToInt32(m.Get(o, "leftExtension"));
        f.extendTop = m.ToInt32(m.Get(o, "topExtension"));
        f.extendRight = m.ToInt32(m.Get(o, "rightExtension"));
        f.extendBottom = m.ToInt32(m.Get(o, "bottomExtension"));
        break;
    default:
        break;
    }
    return f;
}

// Builds a fresh filter object of the record's class. The constructor fills in defaults, then each
// property the record keeps is set over them. Unknown kinds give null.
Value FilterObjectOf(Machine& m, const FilterRecord& f) {
    const FilterClass* c = ClassOfKind(f.kind);
    if (!c) return Value::Null();
    Value o = New(m, *c);
    auto set = [&](const char* name, const Value& v) { m.Set(o, name, v); };
    auto color = [&](const char* rgb, const char* alpha, size_t i) {
        // A record with fewer colors than this pair needs leaves the pair at its defaults.
        if (i >= f.colors.size()) return;
        set(rgb, ColorValue(f.colors[i]));
        set(alpha, AlphaValue(f.colors[i]));
    };
    auto type = [&] { set("type", Ascii(m, f.onTop ? "full" : f.inner ? "inner" : "outer")); };
    // Kinds 0 to 4 and 7 are the ones ReadBlur filled.
    if (f.kind <= 4 || f.kind == 7) {
        set("blurX", Value::Number(f.blurX));
        set("blurY", Value::Number(f.blurY));
        set("quality", Value::Int(f.passes));
    }
    // Of those, all but Blur went through ReadShape, and Glow again skips angle and distance.
    if (f.kind != 1 && (f.kind <= 4 || f.kind == 7)) {
        set("strength", Value::Number(f.strength));
        set("knockout", Value::Bool(f.knockout));
        if (f.kind != 2) {
            set("angle", Value::Number(f.angle / kRadiansPerDegree));
            set("distance", Value::Number(f.distance));
        }
    }
    switch (f.kind) {
    case 0:
        color("color", "alpha", 0);
        set("inner", Value::Bool(f.inner));
        set("hideObject", Value::Bool(!f.compositeSource));
        break;
    case 2:
        color("color", "alpha", 0);
        set("inner", Value::Bool(f.inner));
        break;
    case 3:
        color("highlightColor", "highlightAlpha", 0);
        color("shadowColor", "shadowAlpha", 1);
        type();
        break;
    case 4:
    case 7: {
        std::vector<Value> colors, alphas, ratios;
        // Only as many stops as both colors and ratios hold are written.
        for (size_t i = 0; i < f.colors.size() && i < f.ratios.size(); ++i) {
            colors.push_back(ColorValue(f.colors[i]));
            alphas.push_back(AlphaValue(f.colors[i]));
            ratios.push_back(Value::Int(f.ratios[i]));
        }
        set("colors", Value::Obj(m.NewArray(std::move(colors))));
        set("alphas", Value::Obj(m.NewArray(std::move(alphas))));
        set("ratios", Value::Obj(m.NewArray(std::move(ratios))));
        type();
        break;
    }
    case 5:
        set("matrixX", Value::Int(f.matrixX));
        set("matrixY", Value::Int(f.matrixY));
        set("matrix", FloatArray(m, f.matrix));
        set("divisor", Value::Number(f.divisor));
        set("bias", Value::Number(f.bias));
        set("preserveAlpha", Value::Bool(f.preserveAlpha));
        set("clamp", Value::Bool(f.clamp));
        color("color", "alpha", 0);
        break;
    case 6:
        set("matrix", FloatArray(m, f.matrix));
        break;
    case 8:
        set("mapPoint", NewPoint(m, f.mapX, f.mapY));
        set("componentX", Value::UInt(f.componentX));
        set("componentY", Value::UInt(f.componentY));
        set("scaleX", Value::Number(f.scaleX));
        set("scaleY", Value::Number(f.scaleY));
        set("mode", Ascii(m, kModes[std::min<size_t>(f.mapMode, std::size(kModes) - 1)]));
        color("color", "alpha", 0);
        break;
    case 9:
        // Without a shader setup, the shader property keeps its default.
        if (f.shader) set("shader", ShaderObjectOf(m, *f.shader));
        set("leftExtension", Value::Int(f.extendLeft));
        set("topExtension", Value::Int(f.extendTop));
        set("rightExtension", Value::Int(f.extendRight));
        set("bottomExtension", Value::Int(f.extendBottom));
        break;
    default:
        break;
    }
    return o;
}

// Converts a filters array to records. Null, undefined or any non-object gives none.
std::vector<FilterRecord> FilterRecordsOf(Machine& m, const Value& list) {
    std::vector<FilterRecord> out;
    if (list.IsNullish()) return out;
    uint32_t n = list.IsObject() ? LengthOf(m, list) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        std::optional<FilterRecord> f = FilterRecordOf(m, GetIndex(m, list, i));
        // The reference player names the first parameter whatever element is wrong.
        if (!f) m.Throw(ErrorType::ArgumentError, 2005, {u"0", u"Filter"});
        out.push_back(std::move(*f));
    }
    return out;
}

// Records whose kind no class has are left out of the array rather than stored as null.
Value FilterArrayOf(Machine& m, const std::vector<FilterRecord>& records) {
    std::vector<Value> objects;
    for (const FilterRecord& f : records) {
        Value o = FilterObjectOf(m, f);
        if (!o.IsNull()) objects.push_back(o);
    }
    return Value::Obj(m.NewArray(std::move(objects)));
}

namespace {

// The slot type for each field; arrays, points and objects are untyped.
BuiltinType TypeOf(FieldType t) {
    switch (t) {
    case FieldType::Number:
        return BuiltinType::Number;
    case FieldType::Int:
        return BuiltinType::Int;
    case FieldType::UInt:
        return BuiltinType::UInt;
    case FieldType::Boolean:
        return BuiltinType::Boolean;
    case FieldType::String:
        return BuiltinType::String;
    default:
        return BuiltinType::Any;
    }
}

// The slot's initial value before the constructor runs; Construct<I> then sets every field.
Value Nothing(Machine&) { return Value::Null(); }

// Each filter is a final subclass of BitmapFilter whose length is its field count, such as 3 for
// BlurFilter.
template <size_t I>
NativeClass ClassAt() {
    const FilterClass& c = Classes()[I];
    NativeClass n;
    n.qname = c.qname;
    n.base = "flash.filters::BitmapFilter";
    n.flags = kFinal;
    n.construct = Construct<I>;
    n.length = static_cast<int>(c.fields.size());
    // One typed variable per field, in constructor order.
    for (const Field& f : c.fields) n.members.push_back(Variable(f.name, Nothing, TypeOf(f.type)));
    return n;
}

// Registers ClassAt<0> through ClassAt<N-1> in index order with a comma fold.
template <size_t... I>
void AddClasses(NativeRegistry& registry, std::index_sequence<I...>) {
    (registry.Add(ClassAt<I>()), ...);
}

}  // namespace

// Registers the base, the ten filters and BitmapFilterQuality.
AVM2_NATIVES(filter_classes) {
    // The base gets an allocator and clone here, but no constructor of its own.
    NativeClass base;
    base.qname = "flash.filters::BitmapFilter";
    base.alloc = Allocate;
    base.members = {Method("clone", Clone)};
    registry.Add(std::move(base));
    // The count equals the ten entries of Classes(), since ClassAt indexes that vector with each
    // value.
    AddClasses(registry, std::make_index_sequence<10>());
    NativeClass quality;
    quality.qname = "flash.filters::BitmapFilterQuality";
    quality.flags = kFinal;
    // Quality levels 1 to 3; the filters' default quality of 1 equals LOW.
    quality.members = {Constant("LOW", [](Machine&) { return Value::Int(1); }),
                       Constant("MEDIUM", [](Machine&) { return Value::Int(2); }),
                       Constant("HIGH", [](Machine&) { return Value::Int(3); })};
    registry.Add(std::move(quality));
}

}  // namespace flash::avm2
