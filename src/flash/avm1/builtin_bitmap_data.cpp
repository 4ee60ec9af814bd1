// flash.display.BitmapData for SWF 8 scripts, MovieClip.attachBitmap and beginBitmapFill.
// The pixels live in the stage's table of script bitmaps under the object's id, shared with
// snapshots until a script changes them; the pixel work is the drawing layer's.
#include <algorithm>
#include <cmath>

#include "flash/avm1/script_builtins.h"
#include "flash/movie/bitmap_decoder.h"
#include "flash/movie/placement_parser.h"
#include "flash/render/bitmap_data.h"
#include "flash/render/surface_filters.h"

namespace flash {
namespace {

using namespace builtins;

// What a method of a disposed bitmap, or of an object that is none, answers.
const Value kNoBitmap = Value::Num(-1);

// Nonzero only for a value of kind Object whose script object carries the bitmapData flag and
// whose id still has an entry in the stage's bitmap table. Dispose erases that entry but leaves
// the flag set, so a disposed bitmap answers 0 here; TransferRefusal relies on this to tell a
// disposed bitmap (-3) from an object that never was one (-2).
ObjectId BitmapId(ActionInterpreter& vm, const Value& v) {
    ScriptObject* o = vm.FindObject(v);
    if (!o || !o->bitmapData || !v.IsObjectLike() || v.kind != Value::Object) return 0;
    return vm.state().bitmaps.count(v.object) ? v.object : 0;
}

// A read-only pointer into the shared table entry. Converting an argument can run script that
// disposes this bitmap, so several methods below look it up again after their conversions instead
// of keeping an earlier pointer.
const BitmapData* Bitmap(ActionInterpreter& vm, const Value& v) {
    ObjectId id = BitmapId(vm, v);
    return id ? vm.state().bitmaps[id].get() : nullptr;
}

// Pixel work costs the frame's script budget an instruction per this many pixels, so
// that no loop of bitmap calls can hold a frame without bound.
constexpr int64_t kPixelsPerInstruction = 64;

// Integer division, plus one, so every call costs at least one instruction. A 100 by 100 bitmap is
// 10000 pixels, 10000 / 64 = 156, so it charges 157; a single pixel charges 1.
void Charge(ActionInterpreter& vm, int64_t pixels) { vm.SpendWork(uint64_t(pixels / kPixelsPerInstruction) + 1); }

// Widened to 64 bits before multiplying, so a large width times height cannot overflow int.
int64_t Area(const BitmapData& b) { return int64_t(b.Width()) * b.Height(); }

// The pixels to change: copied first while a snapshot or a frame being drawn shares them.
// work: the pixels the operation goes through (every pixel when -1).
BitmapData* Mutable(ActionInterpreter& vm, const Value& v, int64_t work = -1) {
    ObjectId id = BitmapId(vm, v);
    if (!id) return nullptr;
    // The charge is based on the pixels as they stand, before WritableBitmap makes its copy.
    const BitmapData& current = *vm.state().bitmaps[id];
    // setPixel passes a work of 1, which costs 1 / 64 + 1 = 1 instruction; the other callers pass
    // nothing and pay for the whole area.
    Charge(vm, work < 0 ? Area(current) : work);
    return WritableBitmap(vm.state(), id);
}

// A NaN or infinite number gives the fallback. TransformOf uses a fallback of 1 for multipliers
// and 0 for offsets, so such a field leaves its channel unchanged.
double Num(ActionInterpreter& vm, const Value& v, double fallback = 0) {
    double d = vm.ToNumber(v);
    return std::isfinite(d) ? d : fallback;
}

int Int(ActionInterpreter& vm, const Value& v, int fallback = 0) {
    double d = vm.ToNumber(v);
    if (!std::isfinite(d)) return fallback;
    return int(std::clamp(std::trunc(d), -1e9, 1e9));
}

// The int32 form is cast to unsigned, so a negative number keeps its bit pattern: -1 becomes
// 0xFFFFFFFF.
uint32_t Color(ActionInterpreter& vm, const Value& v) { return uint32_t(ToInt32(vm.ToNumber(v))); }

// Empty only when v is no object. Missing or non-finite fields read as 0 through Int, and each Get
// may run a getter.
std::optional<PixelRect> RectOf(ActionInterpreter& vm, const Value& v) {
    if (!vm.FindObject(v)) return std::nullopt;
    return PixelRect{Int(vm, vm.Get(v, "x")), Int(vm, vm.Get(v, "y")), Int(vm, vm.Get(v, "width")),
                     Int(vm, vm.Get(v, "height"))};
}

// A non-object gives the origin instead of failing, so an omitted point means no offset.
std::pair<int, int> PointOf(ActionInterpreter& vm, const Value& v) {
    if (!vm.FindObject(v)) return {0, 0};
    return {Int(vm, vm.Get(v, "x")), Int(vm, vm.Get(v, "y"))};
}

// Looks up flash.geom and the class from the global object on each call, so a script that has
// replaced the class gets its replacement constructed.
Value Geom(ActionInterpreter& vm, const char* cls, std::vector<Value> args) {
    Value ctor = vm.Get(vm.Get(vm.Get(Value::Obj(vm.script().global), "flash"), "geom"), cls);
    return vm.Construct(ctor, std::move(args));
}

Value RectValue(ActionInterpreter& vm, const PixelRect& r) {
    return Geom(vm, "Rectangle", {Value::Num(r.x), Value::Num(r.y), Value::Num(r.width), Value::Num(r.height)});
}

// 0 when flash.display.BitmapData cannot be found; NewBitmapObject then falls back to the Object
// prototype.
ObjectId Prototype(ActionInterpreter& vm) {
    Value ctor = vm.Get(vm.Get(vm.Get(Value::Obj(vm.script().global), "flash"), "display"), "BitmapData");
    ScriptObject* f = vm.FindObject(ctor);
    return f ? vm.PrototypeOf(ctor.object) : 0;
}

// Pixels all of a movie's bitmaps may hold together, so that scripts cannot take memory
// without bound (a thousand of the largest bitmaps would be 64 GB).
constexpr int64_t kMaxLivePixels = int64_t(1) << 27;

// Gives self the pixels; undefined when there are none or no room for them.
Value Adopt(ActionInterpreter& vm, const Value& self, std::shared_ptr<BitmapData> pixels) {
    ScriptObject* o = vm.FindObject(self);
    if (!o || !pixels) return Value{};
    // The new pixels are counted together with every bitmap already in the table. An 8192 by 8192
    // bitmap is 2^26 pixels, so two of them reach exactly 2^27 and are allowed, while a third is
    // refused.
    int64_t live = int64_t(pixels->Width()) * pixels->Height();
    for (const auto& [id, b] : vm.state().bitmaps) live += b ? int64_t(b->Width()) * b->Height() : 0;
    if (live > kMaxLivePixels) return Value{};
    // The flag is set only once the pixels are accepted; a refused object is never treated as a
    // bitmap.
    o->bitmapData = true;
    vm.state().bitmaps[self.object] = std::move(pixels);
    return self;
}

// Answers undefined when Adopt refuses the pixels for lack of room.
Value NewBitmapObject(ActionInterpreter& vm, std::shared_ptr<BitmapData> pixels) {
    ObjectId proto = Prototype(vm);
    Value o = Value::Obj(vm.NewObject(ObjectKind::Plain, proto ? proto : vm.script().protos.object));
    return Adopt(vm, o, std::move(pixels));
}

// Without new it answers undefined. With fewer than two arguments, or pixels that cannot be made
// or adopted, the construction is marked refused.
Value Constructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    if (c.Count() < 2) {
        c.refused = true;
        return Value{};
    }
    double w = vm.ToNumber(c.Arg(0)), h = vm.ToNumber(c.Arg(1));
    // Transparent unless the third argument says otherwise; the fill defaults to 0xFFFFFFFF.
    bool transparent = c.Arg(2).IsUndefined() ? true : vm.ToBoolean(c.Arg(2));
    uint32_t fill = c.Arg(3).IsUndefined() ? 0xFFFFFFFFu : Color(vm, c.Arg(3));
    // A non-finite size, or one of 1e9 or more, gives no pixels, which Adopt turns into undefined.
    auto pixels = std::isfinite(w) && std::isfinite(h) && w < 1e9 && h < 1e9
                      ? BitmapData::Create(int64_t(w), int64_t(h), transparent, fill)
                      : nullptr;
    Value made = Adopt(vm, c.self, std::move(pixels));
    if (made.IsUndefined()) c.refused = true;
    return made;
}

// The properties: -1 once disposed.
Value Width(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    return b ? Value::Num(b->Width()) : kNoBitmap;
}
Value Height(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    return b ? Value::Num(b->Height()) : kNoBitmap;
}
Value Transparent(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    return b ? Value::Bool(b->Transparent()) : kNoBitmap;
}
// Each read constructs a new flash.geom.Rectangle through Geom.
Value Rectangle(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    return b ? RectValue(vm, b->Rect()) : kNoBitmap;
}

Value GetPixel(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    // Coordinates are truncated by Int, so getPixel(2.7, 3) reads pixel (2, 3).
    if (!b || c.Count() < 2) return kNoBitmap;
    return Value::Num(b->GetPixel(Int(vm, c.Arg(0)), Int(vm, c.Arg(1))));
}
Value GetPixel32(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    if (!b || c.Count() < 2) return kNoBitmap;
    // Cast to int32, so a pixel with an alpha of 0x80 or more reads as a negative number:
    // 0xFF000000 gives -16777216.
    return Value::Num(int32_t(b->GetPixel32(Int(vm, c.Arg(0)), Int(vm, c.Arg(1)))));
}
Value SetPixel(ActionInterpreter& vm, NativeCall& c) {
    // Charges a work of 1 instead of the whole area. The bitmap is made writable before the
    // arguments are read.
    BitmapData* b = Mutable(vm, c.self, 1);
    if (!b) return kNoBitmap;
    if (c.Count() >= 3) b->SetPixel(Int(vm, c.Arg(0)), Int(vm, c.Arg(1)), Color(vm, c.Arg(2)));
    return Value{};
}
Value SetPixel32(ActionInterpreter& vm, NativeCall& c) {
    BitmapData* b = Mutable(vm, c.self, 1);
    if (!b) return kNoBitmap;
    if (c.Count() >= 3) b->SetPixel32(Int(vm, c.Arg(0)), Int(vm, c.Arg(1)), Color(vm, c.Arg(2)));
    // setPixel32 answers 0, while setPixel answers undefined.
    return Value::Num(0);
}

Value FillRect(ActionInterpreter& vm, NativeCall& c) {
    // The charge covers the whole bitmap, whatever the size of the rectangle.
    BitmapData* b = Mutable(vm, c.self);
    if (!b) return Value{};
    auto r = RectOf(vm, c.Arg(0));
    if (r && c.Count() >= 2) b->FillRect(*r, Color(vm, c.Arg(1)));
    return Value{};
}

// The source, rectangle and destination point most transfers begin with; the source is
// read before the destination is made writable (it may be the same bitmap).
struct Transfer {
    std::shared_ptr<const BitmapData> source;
    PixelRect rect;
    int x = 0, y = 0;
};

// The source bitmap comes from argument 0, the rectangle from argument 1 and the point from
// argument 2. Empty when the source is no live bitmap or the rectangle is no object.
std::optional<Transfer> TransferOf(ActionInterpreter& vm, NativeCall& c) {
    ObjectId id = BitmapId(vm, c.Arg(0));
    auto r = RectOf(vm, c.Arg(1));
    if (!id || !r) return std::nullopt;
    Transfer t;
    // The shared_ptr copy keeps these source pixels alive even if a getter read by PointOf
    // disposes the source.
    t.source = vm.state().bitmaps[id];
    t.rect = *r;
    std::tie(t.x, t.y) = PointOf(vm, c.Arg(2));
    return t;
}

Value CopyPixels(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    auto t = TransferOf(vm, c);
    if (!t) return Value{};
    ObjectId alphaId = BitmapId(vm, c.Arg(3));
    // The optional alpha bitmap and its point (arguments 3 and 4), with the merge flag in argument
    // 5.
    std::shared_ptr<const BitmapData> alpha = alphaId ? vm.state().bitmaps[alphaId] : nullptr;
    auto [ax, ay] = PointOf(vm, c.Arg(4));
    bool merge = vm.ToBoolean(c.Arg(5));
    // Made writable only after every argument is converted, so the charge and any copy come last.
    Mutable(vm, c.self)->CopyPixels(*t->source, t->rect, t->x, t->y, alpha.get(), ax, ay, merge);
    return Value{};
}

Value CopyChannel(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    auto t = TransferOf(vm, c);
    if (!t) return Value{};
    // Arguments 3 and 4 are channel bits, as in the class's RED_CHANNEL (1) to ALPHA_CHANNEL (8)
    // constants.
    Mutable(vm, c.self)->CopyChannel(*t->source, t->rect, t->x, t->y, Color(vm, c.Arg(3)), Color(vm, c.Arg(4)));
    return Value{};
}

// A non-object gives a default-constructed transform. Otherwise multipliers fall back to 1 and
// offsets to 0 when their numbers are not finite.
ColorTransform TransformOf(ActionInterpreter& vm, const Value& v) {
    ColorTransform t;
    if (!vm.FindObject(v)) return t;
    t.rMult = Num(vm, vm.Get(v, "redMultiplier"), 1);
    t.gMult = Num(vm, vm.Get(v, "greenMultiplier"), 1);
    t.bMult = Num(vm, vm.Get(v, "blueMultiplier"), 1);
    t.aMult = Num(vm, vm.Get(v, "alphaMultiplier"), 1);
    t.rAdd = Num(vm, vm.Get(v, "redOffset"));
    t.gAdd = Num(vm, vm.Get(v, "greenOffset"));
    t.bAdd = Num(vm, vm.Get(v, "blueOffset"));
    t.aAdd = Num(vm, vm.Get(v, "alphaOffset"));
    return t;
}

Value ColorTransformMethod(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    // The rectangle must name all four fields; the reference player answers -2 when it
    // does not, -3 for a transform that is no flash.geom.ColorTransform (a plain object with
    // its fields does nothing), and -1 when the work is done.
    for (const char* field : {"x", "y", "width", "height"})
        if (!vm.FindObject(c.Arg(0)) || !vm.Has(c.Arg(0), field)) return Value::Num(-2);
    // The four fields were checked with Has; their values may still read as 0 through Int.
    auto r = RectOf(vm, c.Arg(0));
    Value cls = vm.Get(vm.Get(vm.Get(Value::Obj(vm.script().global), "flash"), "geom"), "ColorTransform");
    // Only an instance of the global flash.geom.ColorTransform passes.
    if (!vm.InstanceOf(c.Arg(1), cls)) return Value::Num(-3);
    BitmapData* b = Mutable(vm, c.self);
    if (r && b) b->ApplyColorTransform(*r, TransformOf(vm, c.Arg(1)));
    return Value::Num(-1);
}

Value ApplyFilter(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    auto t = TransferOf(vm, c);
    // Argument 3 must convert to a filter record, or the call answers -1 without touching pixels.
    auto record = FilterFromScript(vm, c.Arg(3));
    if (!t || !record) return kNoBitmap;
    // Filters pass over the pixels several times (blur passes, shadows and their blur).
    Charge(vm, Area(*Bitmap(vm, c.self)) * 4);
    Mutable(vm, c.self)->ApplyFilter(*t->source, t->rect, t->x, t->y, BitmapFilterOf(*record));
    return Value::Num(0);
}

// Changes no pixels; it answers the rectangle that the filter would cover when applied to the
// given rectangle.
Value GenerateFilterRect(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    auto r = RectOf(vm, c.Arg(0));
    auto record = FilterFromScript(vm, c.Arg(1));
    if (!r || !record) return Value{};
    return RectValue(vm, FilterRect(*r, BitmapFilterOf(*record)));
}

Value Noise(ActionInterpreter& vm, NativeCall& c) {
    BitmapData* b = Mutable(vm, c.self);
    if (!b || c.Count() < 1) return kNoBitmap;
    // Arguments are the seed, a low value defaulting to 0, a high value defaulting to 255, the
    // channels defaulting to 7 (red, green and blue by the class's constants) and the gray-scale
    // flag.
    b->Noise(ToInt32(vm.ToNumber(c.Arg(0))), Int(vm, c.Arg(1), 0), c.Arg(2).IsUndefined() ? 255 : Int(vm, c.Arg(2)),
             c.Arg(3).IsUndefined() ? 7 : Color(vm, c.Arg(3)), vm.ToBoolean(c.Arg(4)));
    return Value{};
}

Value PerlinNoise(ActionInterpreter& vm, NativeCall& c) {
    BitmapData* b = Mutable(vm, c.self);
    if (!b) return kNoBitmap;
    BitmapData::PerlinParams p;
    p.baseX = Num(vm, c.Arg(0));
    p.baseY = Num(vm, c.Arg(1));
    // Clamped to 0..32, which also bounds the charge below.
    p.octaves = std::clamp(Int(vm, c.Arg(2)), 0, 32);
    p.seed = ToInt32(vm.ToNumber(c.Arg(3)));
    p.stitch = vm.ToBoolean(c.Arg(4));
    p.fractalNoise = vm.ToBoolean(c.Arg(5));
    p.channels = c.Arg(6).IsUndefined() ? 7 : Color(vm, c.Arg(6));
    p.grayScale = vm.ToBoolean(c.Arg(7));
    // Added to Mutable's area charge. A 100 by 100 bitmap with 4 octaves costs 160000 / 64 + 1 =
    // 2501 more; zero octaves costs 1.
    Charge(vm, Area(*b) * p.octaves * 4);
    // Only an array gives offsets, and at most 32 of them are read, each from its x and y. The
    // elements are copied first because Get can run script.
    if (ScriptObject* offsets = vm.FindObject(c.Arg(8)); offsets && offsets->kind == ObjectKind::Array) {
        std::vector<Value> points = offsets->elements;
        for (size_t i = 0; i < points.size() && i < 32; ++i)
            p.offsets.emplace_back(Num(vm, vm.Get(points[i], "x")), Num(vm, vm.Get(points[i], "y")));
    }
    b->PerlinNoise(p);
    return Value{};
}

Value PixelDissolve(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    auto t = TransferOf(vm, c);
    if (!t) return kNoBitmap;
    int32_t seed = ToInt32(vm.ToNumber(c.Arg(3)));
    int64_t area = int64_t(t->rect.width) * t->rect.height;
    // The default count is a thirtieth of the rectangle: 300 by 100 gives 1000 pixels.
    double n = c.Arg(4).IsUndefined() ? area / 30.0 : Num(vm, c.Arg(4));
    uint32_t fill = Color(vm, c.Arg(5));
    const BitmapData* self = Bitmap(vm, c.self);
    // When the source is this bitmap, Mutable may hand back a fresh copy. Passing that copy as the
    // source makes the operation read and write one buffer rather than the old shared pixels.
    bool same = self == t->source.get();
    BitmapData* b = Mutable(vm, c.self);
    // The count is clamped to 0..1e12 before the cast, so a negative or huge number cannot wrap.
    return Value::Num(b->PixelDissolve(same ? *b : *t->source, t->rect, t->x, t->y, seed,
                                       int64_t(std::clamp(n, 0.0, 1e12)), fill));
}

// Why merge and threshold refuse their source and rectangle (the first two arguments):
// -2 no source bitmap, -3 a disposed one, -4 no whole rectangle; nothing when they take them.
std::optional<double> TransferRefusal(ActionInterpreter& vm, NativeCall& c) {
    if (!BitmapId(vm, c.Arg(0))) {
        const ScriptObject* source = vm.FindObject(c.Arg(0));
        return source && source->bitmapData ? -3 : -2;
    }
    // Unlike colorTransform, the fields are tested by reading them, so a getter or inherited field
    // counts as present.
    if (!vm.FindObject(c.Arg(1))) return -4;
    for (const char* side : {"x", "y", "width", "height"})
        if (vm.Get(c.Arg(1), side).IsUndefined()) return -4;
    return std::nullopt;
}

Value Threshold(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    if (auto refusal = TransferRefusal(vm, c)) return Value::Num(*refusal);
    auto t = TransferOf(vm, c);
    // A getter run by the checks or conversions may have disposed either bitmap; the answer is
    // then 0.
    if (!t || !Bitmap(vm, c.self)) return Value::Num(0);
    // Arguments are the operation string, the threshold, the color to write, the mask (all bits
    // unless given) and the copy-source flag. The number of matching pixels is counted into count.
    std::string op = vm.ToString(c.Arg(3));
    uint32_t mask = c.Arg(6).IsUndefined() ? 0xFFFFFFFFu : Color(vm, c.Arg(6));
    int64_t count = 0;
    Mutable(vm, c.self)->Threshold(*t->source, t->rect, t->x, t->y, op, Color(vm, c.Arg(4)), Color(vm, c.Arg(5)),
                                   mask, vm.ToBoolean(c.Arg(7)), count);
    return Value::Num(double(count));
}

// merge answers -1 when it ran, a rectangle with nothing in it too.
Value Merge(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    if (auto refusal = TransferRefusal(vm, c)) return Value::Num(*refusal);
    auto t = TransferOf(vm, c);
    if (!t || !Bitmap(vm, c.self)) return kNoBitmap;
    // The four values in arguments 3 to 6 are passed through Color.
    Mutable(vm, c.self)->Merge(*t->source, t->rect, t->x, t->y, Color(vm, c.Arg(3)), Color(vm, c.Arg(4)),
                               Color(vm, c.Arg(5)), Color(vm, c.Arg(6)));
    return kNoBitmap;
}

// A non-array gives an empty palette. An array shorter than 256 is padded with 0 and a longer one
// is cut at 256. The elements are copied first because Color may run script.
BitmapData::Palette PaletteOf(ActionInterpreter& vm, const Value& v) {
    ScriptObject* o = vm.FindObject(v);
    if (!o || o->kind != ObjectKind::Array) return std::nullopt;
    std::vector<Value> elements = o->elements;
    std::array<uint32_t, 256> table{};
    for (size_t i = 0; i < 256; ++i) table[i] = i < elements.size() ? Color(vm, elements[i]) : 0;
    return table;
}

Value PaletteMap(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    auto t = TransferOf(vm, c);
    if (!t) return Value{};
    auto r = PaletteOf(vm, c.Arg(3)), g = PaletteOf(vm, c.Arg(4)), b = PaletteOf(vm, c.Arg(5)),
         a = PaletteOf(vm, c.Arg(6));
    Mutable(vm, c.self)->PaletteMap(*t->source, t->rect, t->x, t->y, r, g, b, a);
    return Value{};
}

Value Scroll(ActionInterpreter& vm, NativeCall& c) {
    // Charges the whole area, since every pixel may move.
    BitmapData* b = Mutable(vm, c.self);
    if (!b) return kNoBitmap;
    if (c.Count() >= 2) b->Scroll(Int(vm, c.Arg(0)), Int(vm, c.Arg(1)));
    return Value::Num(0);
}

Value FloodFill(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    int x = Int(vm, c.Arg(0)), y = Int(vm, c.Arg(1));
    uint32_t color = Color(vm, c.Arg(2));
    BitmapData* b = Mutable(vm, c.self);
    // Mutable has already charged and, if shared, copied the pixels before this range check; a
    // start outside the bitmap answers 0.
    if (!b || x < 0 || y < 0 || x >= b->Width() || y >= b->Height()) return Value::Num(0);
    // 1 when the fill changed the pixel it started from.
    uint32_t before = b->GetPixel32(x, y);
    b->FloodFill(x, y, color);
    return Value::Num(b->GetPixel32(x, y) != before ? 1 : 0);
}

Value GetColorBoundsRect(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    if (!b || c.Count() < 2) return kNoBitmap;
    // Charged directly, since no pixels are made writable.
    Charge(vm, Area(*b));
    bool find = c.Count() < 3 || vm.ToBoolean(c.Arg(2));  // an explicit undefined is false
    return RectValue(vm, b->ColorBoundsRect(Color(vm, c.Arg(0)), Color(vm, c.Arg(1)), find));
}

// A rectangle has x and y too, so it passes; HitTest tells the two apart by width.
bool IsPoint(ActionInterpreter& vm, const Value& v) { return vm.FindObject(v) && vm.Has(v, "x") && vm.Has(v, "y"); }

// An alpha threshold: negative ones take everything but fully transparent pixels.
uint32_t AlphaThreshold(ActionInterpreter& vm, const Value& v) {
    // Clamped to 1..255: -5 and 0 both give 1, and 300 gives 255.
    return uint32_t(std::clamp<int32_t>(ToInt32(vm.ToNumber(v)), 1, 255));
}

// Codes of the reference player: -2 a first point that is no point, -3 a second object
// that is neither a bitmap nor a point or rectangle, -4 no point for the second bitmap.
Value HitTest(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    if (!b) return kNoBitmap;
    if (c.Count() < 3) return Value{};
    if (!IsPoint(vm, c.Arg(0))) return Value::Num(-2);
    auto [x, y] = PointOf(vm, c.Arg(0));
    uint32_t threshold = AlphaThreshold(vm, c.Arg(1));
    const Value& other = c.Arg(2);
    if (BitmapId(vm, other)) {
        // With only three arguments, argument 3 is undefined and PointOf gives (0, 0).
        if (c.Count() >= 4 && !IsPoint(vm, c.Arg(3))) return Value::Num(-4);
        auto [ox, oy] = PointOf(vm, c.Arg(3));
        // The second bitmap's threshold defaults to 1.
        uint32_t t2 = c.Arg(4).IsUndefined() ? 1 : AlphaThreshold(vm, c.Arg(4));
        // Looked up again, because the conversions above may have disposed either bitmap.
        b = Bitmap(vm, c.self);
        const BitmapData* o = Bitmap(vm, other);
        if (!b || !o) return Value{};
        Charge(vm, Area(*b));
        return Value::Bool(b->HitBitmap(x, y, threshold, *o, ox, oy, t2));
    }
    if (!IsPoint(vm, other)) return Value::Num(-3);
    bool rect = vm.Has(other, "width");
    auto r = RectOf(vm, other);
    b = Bitmap(vm, c.self);
    if (!b || !r) return Value{};
    Charge(vm, Area(*b));
    // The rectangle is moved into the bitmap's own coordinates by subtracting the first point: a
    // first point of (10, 10) and a rectangle at x 15 test from x 5.
    if (rect) return Value::Bool(b->HitRect({r->x - x, r->y - y, r->width, r->height}, threshold));
    // A point is tested as a one-pixel rectangle.
    return Value::Bool(b->HitRect({r->x - x, r->y - y, 1, 1}, threshold));
}

Value Compare(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    const BitmapData* o = Bitmap(vm, c.Arg(0));
    if (!b) return kNoBitmap;
    if (!o) return Value::Num(-2);
    Charge(vm, Area(*b));
    std::shared_ptr<BitmapData> difference;
    int result = b->Compare(*o, difference);
    // Any result other than 1 is answered as a number; 1 means a difference bitmap was produced.
    if (result != 1) return Value::Num(result);
    // Undefined if the difference would exceed the live pixel budget.
    return NewBitmapObject(vm, std::move(difference));
}

Value Clone(ActionInterpreter& vm, NativeCall& c) {
    const BitmapData* b = Bitmap(vm, c.self);
    if (!b) return kNoBitmap;
    Charge(vm, Area(*b));
    // The copy is counted against the live pixel budget like any new bitmap.
    return NewBitmapObject(vm, std::make_shared<BitmapData>(*b));
}

Value Dispose(ActionInterpreter& vm, NativeCall& c) {
    ObjectId id = BitmapId(vm, c.self);
    if (!id) return kNoBitmap;
    // The object keeps its bitmapData flag, so a second dispose finds no entry and answers -1.
    vm.state().bitmaps.erase(id);
    return Value{};
}

// A non-object gives a default-constructed matrix; otherwise a and d fall back to 1 and the rest
// to 0.
Matrix MatrixOf(ActionInterpreter& vm, const Value& v) {
    if (!vm.FindObject(v)) return Matrix{};
    return {Num(vm, vm.Get(v, "a"), 1), Num(vm, vm.Get(v, "b")),  Num(vm, vm.Get(v, "c")),
            Num(vm, vm.Get(v, "d"), 1), Num(vm, vm.Get(v, "tx")), Num(vm, vm.Get(v, "ty"))};
}

BlendMode BlendModeOf(ActionInterpreter& vm, const Value& v) {
    if (v.kind == Value::Number) {
        int n = Int(vm, v);
        // Numbers 2 to 14 convert directly and any other number means Normal; strings go by name,
        // and an unknown name is Normal.
        if (n >= 2 && n <= 14) return BlendMode(n);
        return BlendMode::Normal;
    }
    return BlendModeNamed(vm.ToString(v)).value_or(BlendMode::Normal);
}

Value Draw(ActionInterpreter& vm, NativeCall& c) {
    if (!Bitmap(vm, c.self)) return kNoBitmap;
    BitmapData::DrawParams p;
    p.matrix = MatrixOf(vm, c.Arg(1));
    p.colorTransform = TransformOf(vm, c.Arg(2));
    p.blendMode = BlendModeOf(vm, c.Arg(3));
    p.clip = RectOf(vm, c.Arg(4));
    p.smoothing = vm.ToBoolean(c.Arg(5));
    if (ObjectId id = BitmapId(vm, c.Arg(0))) {
        std::shared_ptr<const BitmapData> source = vm.state().bitmaps[id];
        // Charged and made writable only after the source pointer is taken, so drawing a bitmap
        // into itself reads the shared pixels.
        Mutable(vm, c.self)->DrawBitmap(vm.movie(), *source, p);
    } else if (const DisplayObject* clip = vm.FindClip(c.Arg(0))) {
        DisplayObject copy = *clip;  // drawing must not see the list change under it
        // A copy of the table's shared pointers keeps every bitmap the clip shows alive while it
        // is drawn.
        ScriptBitmaps table = vm.state().bitmaps;
        const Value& v = c.Arg(0);
        // Only a clip reference can be placed in the stage's scene; when it is found, its
        // transform to the scene is filled in for the drawing.
        if (v.kind == Value::Clip &&
            FindDisplayObject(vm.state().root, v.text, vm.Version() < 7, v.object, &p.objectToScene))
            p.scene = &vm.state().root;
        Mutable(vm, c.self)->DrawObject(vm.movie(), copy, p, &table);
    }
    return Value{};
}

// BitmapData.loadBitmap(linkage): a new bitmap with the pixels of an exported bitmap.
Value LoadBitmap(ActionInterpreter& vm, NativeCall& c) {
    // An unknown linkage name, a character that is no bitmap, or a decoding that throws each
    // answer undefined.
    std::string linkage = vm.ToString(c.Arg(0));
    std::optional<uint16_t> id = ExportedCharacter(vm, linkage);
    if (!id) return Value{};
    const Character* ch = vm.movie().Find(*id);
    const auto* bitmap = ch ? std::get_if<BitmapCharacter>(ch) : nullptr;
    if (!bitmap) return Value{};
    try {
        // Decoding is capped at the movie's limit of bitmap pixels.
        DecodedBitmap d = DecodeBitmap(bitmap->tagCode, bitmap->data, vm.movie().jpegTables,
                                       vm.movie().limits.maxBitmapPixels);
        return NewBitmapObject(vm, BitmapData::FromPremultiplied(d.width, d.height, true, d.pixels));
    } catch (const std::exception&) {
        return Value{};
    }
}

// MovieClip.attachBitmap(bitmap, depth, pixelSnapping, smoothing).
Value AttachBitmap(ActionInterpreter& vm, NativeCall& c) {
    ObjectId id = BitmapId(vm, c.Arg(0));
    DisplayObject* clip = vm.FindClip(c.self);
    if (!id || !clip || c.Count() < 2) return Value{};
    double depth = vm.ToNumber(c.Arg(1));
    // Depths outside -16384..2130690045, or a non-finite depth, attach nothing.
    if (!std::isfinite(depth) || depth < -16384 || depth > 2130690045) return Value{};
    DisplayObject shown;
    shown.depth = int32_t(depth) + kScriptDepthOffset;
    shown.bitmap = id;
    shown.bitmapSmoothing = vm.ToBoolean(c.Arg(3));
    // The size is recorded at attach time from the current pixels.
    if (const BitmapData* b = Bitmap(vm, c.Arg(0))) {
        shown.bitmapWidth = b->Width();
        shown.bitmapHeight = b->Height();
    }
    shown.createdByScript = true;
    // Each script-made display object takes the next serial from the stage.
    shown.serial = ++vm.state().serials;
    clip->Put(std::move(shown));
    return Value{};
}

// MovieClip.beginBitmapFill(bitmap, matrix, repeat, smoothing).
Value BeginBitmapFill(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* clip = vm.FindClip(c.self);
    // Only a clip that is a movie clip can begin a fill.
    if (!clip || !clip->isClip) return Value{};
    std::optional<FillStyle> fill;
    // Without a live bitmap, BeginFill gets an empty fill.
    if (ObjectId id = BitmapId(vm, c.Arg(0))) {
        FillStyle f;
        f.kind = FillKind::Bitmap;
        f.scriptBitmap = id;
        // The matrix maps the bitmap's pixels to the clip's pixels; fills work in twips.
        Matrix m = MatrixOf(vm, c.Arg(1));
        // Twenty twips per pixel: an identity matrix becomes a = d = 20, and tx = 5 becomes 100.
        f.matrix = {m.a * 20, m.b * 20, m.c * 20, m.d * 20, m.tx * 20, m.ty * 20};
        // Repeats unless the third argument says otherwise.
        f.repeat = c.Arg(2).IsUndefined() ? true : vm.ToBoolean(c.Arg(2));
        f.smooth = vm.ToBoolean(c.Arg(3));
        fill = f;
    }
    clip->Draw(vm.Limits().drawingEdges).BeginFill(fill);
    return Value{};
}

// Installs a DontEnum getter on the prototype, so the value is computed on each read.
void Getter(ActionInterpreter& vm, ObjectId proto, const char* name, NativeFunction fn) {
    Property p;
    p.getter = vm.NewNative(fn);
    p.flags = Property::DontEnum;
    vm.Object(proto).properties[name] = p;
}

// A method called with fewer arguments than it requires does nothing and answers -1.
template <NativeFunction F, size_t kRequired>
Value Needs(ActionInterpreter& vm, NativeCall& c) {
    return c.Count() < kRequired ? kNoBitmap : F(vm, c);
}

}  // namespace

void builtins::InstallBitmapData(ActionInterpreter& vm) {
    // Scripts of versions below 8 get neither the class nor the MovieClip methods.
    if (vm.Version() < 8) return;
    ObjectId object = vm.script().protos.object;
    Value flashPackage = vm.Get(Value::Obj(vm.script().global), "flash");
    // Without a flash object on the global, nothing is installed.
    if (!vm.FindObject(flashPackage)) return;
    ObjectId display = vm.NewObject(ObjectKind::Plain, object);
    Constant(vm, flashPackage.object, "display", Value::Obj(display));
    ObjectId proto = vm.NewObject(ObjectKind::Plain, object);
    ObjectId ctor = vm.NewNative(Constructor, display, "BitmapData");
    Constant(vm, ctor, "prototype", Value::Obj(proto));
    Constant(vm, proto, "constructor", Value::Obj(ctor));
    Method(vm, ctor, "loadBitmap", LoadBitmap);
    // The channel bits, as plain (enumerable) properties of the class.
    for (const auto& [name, bit] : {std::pair{"RED_CHANNEL", 1}, {"GREEN_CHANNEL", 2}, {"BLUE_CHANNEL", 4},
                                    {"ALPHA_CHANNEL", 8}})
        vm.Set(Value::Obj(ctor), name, Value::Num(bit));
    Getter(vm, proto, "width", Width);
    Getter(vm, proto, "height", Height);
    Getter(vm, proto, "transparent", Transparent);
    Getter(vm, proto, "rectangle", Rectangle);
    // clone and dispose take no arguments and so have no count guard.
    static constexpr std::pair<const char*, NativeFunction> kMethods[] = {
        {"getPixel", Needs<GetPixel, 2>},
        {"getPixel32", Needs<GetPixel32, 2>},
        {"setPixel", Needs<SetPixel, 3>},
        {"setPixel32", Needs<SetPixel32, 3>},
        {"fillRect", Needs<FillRect, 2>},
        {"copyPixels", Needs<CopyPixels, 3>},
        {"copyChannel", Needs<CopyChannel, 5>},
        {"colorTransform", Needs<ColorTransformMethod, 2>},
        {"applyFilter", Needs<ApplyFilter, 4>},
        {"generateFilterRect", Needs<GenerateFilterRect, 2>},
        {"noise", Needs<Noise, 1>},
        {"perlinNoise", Needs<PerlinNoise, 6>},
        {"pixelDissolve", Needs<PixelDissolve, 3>},
        {"threshold", Needs<Threshold, 5>},
        {"merge", Needs<Merge, 6>},
        {"paletteMap", Needs<PaletteMap, 3>},
        {"scroll", Needs<Scroll, 2>},
        {"floodFill", Needs<FloodFill, 3>},
        {"getColorBoundsRect", Needs<GetColorBoundsRect, 2>},
        {"hitTest", Needs<HitTest, 3>},
        {"compare", Needs<Compare, 1>},
        {"clone", Clone},
        {"dispose", Dispose},
        {"draw", Needs<Draw, 1>},
    };
    for (const auto& [name, fn] : kMethods) Method(vm, proto, name, fn);
    // attachBitmap and beginBitmapFill go on the movie clip prototype, not the BitmapData one.
    ObjectId clip = vm.script().protos.clip;
    Method(vm, clip, "attachBitmap", AttachBitmap);
    Method(vm, clip, "beginBitmapFill", BeginBitmapFill);
}

}  // namespace flash
