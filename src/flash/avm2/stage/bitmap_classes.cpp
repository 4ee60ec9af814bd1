// flash.display.BitmapData and Bitmap over the shared pixel engine. A BitmapData object
// names its pixels in the stage's bitmaps (as the older scripts' bitmaps do), so that
// Bitmaps and bitmap fills show them whatever they are when a frame is drawn; a disposed
// or collected object's pixels leave the stage's table. Classes linked to a bitmap
// symbol (SymbolClass) start with the symbol's pixels.
#include <algorithm>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/bitmap_objects.h"
#include "flash/avm2/stage/filter_objects.h"
#include "flash/avm2/stage/loader_objects.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/movie/bitmap_decoder.h"
#include "flash/movie/placement_parser.h"
#include "flash/render/bitmap_data.h"
#include "flash/render/surface_filters.h"

namespace flash::avm2 {

// Queues the id on the stage's released list instead of erasing it here, so the pixels leave the
// table later, when the stage drains the list (Adopt does so after a collection). A disposed
// object has id 0 and queues nothing.
BitmapDataObject::~BitmapDataObject() {
    if (id && released) released->push_back(id);
}

namespace {

using namespace lib;

// Pixel work costs the frame's script budget an instruction per this many pixels, so
// that no loop of bitmap calls can hold a frame without bound.
constexpr int64_t kPixelsPerInstruction = 64;

// Pixels all of a movie's bitmaps may hold together (a thousand of the largest bitmaps
// would be 64 GB).
constexpr int64_t kMaxLivePixels = int64_t(1) << 27;

// Always charges at least one instruction: negative work counts as 0, giving 1. For example, a
// 100×100 bitmap is 10000 pixels, 10000 / 64 = 156, plus 1 makes 157 instructions.
void Charge(Machine& m, int64_t pixels) { m.Spend(uint64_t(std::max<int64_t>(pixels, 0) / kPixelsPerInstruction) + 1); }

// Multiplied in 64 bits because a product such as 50000 × 50000 (2.5e9) would overflow int.
int64_t Area(const BitmapData& b) { return int64_t(b.Width()) * b.Height(); }

// Each BitmapData gets the stage's released list, so its destructor can queue its pixels for
// removal. The object holds no pixels until Adopt gives it an id.
Object* AllocateData(Machine& m, ClassObject* cls) {
    auto* o = new BitmapDataObject(m, cls->instanceTraits(), cls->prototype());
    o->released = StageBinding::Of(m).releasedBitmaps;
    return o;
}

BitmapDataObject* SelfData(Machine& m, const Value& self) { return m.This<BitmapDataObject>(self, "BitmapData"); }

// Null for anything that is not a BitmapData, including non-objects and null. Callers use this to
// tell a missing argument from a wrong one, or to skip an optional one.
BitmapDataObject* AsData(const Value& v) {
    return v.IsObject() ? dynamic_cast<BitmapDataObject*>(v.AsObject()) : nullptr;
}

// The pixels of a live bitmap; a disposed one raises ArgumentError #2015.
std::shared_ptr<const BitmapData> Shared(Machine& m, BitmapDataObject* o) {
    // Id 0 (never given pixels, or disposed) skips the lookup. A missing entry and a null entry
    // both raise the same error.
    ScriptBitmaps& table = StageBinding::Of(m).state().bitmaps;
    auto it = o->id ? table.find(o->id) : table.end();
    if (it == table.end() || !it->second) m.Throw(ErrorType::ArgumentError, 2015);
    return it->second;
}

// Held while scripts may run (conversions call valueOf, getters and overrides), which may
// dispose of the bitmap or change it.
std::shared_ptr<const BitmapData> Pixels(Machine& m, const Value& self) { return Shared(m, SelfData(m, self)); }

// The pixels to change, copied first while a snapshot or a frame being painted shares
// them. work: the pixels the operation goes through (every pixel when -1). No script may
// run between this and the change.
BitmapData& Writable(Machine& m, const Value& self, int64_t work = -1) {
    // The area also sets the default work. The Pixels handle is dropped at once, so WritableBitmap
    // can copy the pixels only when something else, such as a snapshot, still shares them.
    const int64_t area = Area(*Pixels(m, self));  // raises once disposed
    Charge(m, work < 0 ? area : work);
    return *WritableBitmap(StageBinding::Of(m).state(), SelfData(m, self)->id);
}

// A BitmapData argument: null raises TypeError #2007 naming the parameter.
std::shared_ptr<const BitmapData> DataArg(Machine& m, Args args, size_t i, const char16_t* name) {
    // Checks run in a fixed order: null raises #2007, a non-BitmapData raises #1034, and a
    // disposed bitmap raises #2015 (through Shared).
    if (args[i].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {name});
    BitmapDataObject* o = AsData(args[i]);
    if (!o) m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[i]), u"flash.display.BitmapData"});
    return Shared(m, o);
}

// Returns a reference into args, so it is valid only as long as the argument list is.
const Value& ObjectArg(Machine& m, Args args, size_t i, const char16_t* name) {
    if (args[i].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {name});
    return args[i];
}

int Coordinate(Machine& m, const Value& v) {
    double d = m.ToNumber(v);
    if (!std::isfinite(d)) return 0;
    return static_cast<int>(std::clamp(std::trunc(d), -1e9, 1e9));
}

// Reading the property may run a getter, so scripts can run here.
int Field(Machine& m, const Value& object, const char* name) { return Coordinate(m, m.Get(object, name)); }

// Rectangles give whole pixels as the reference player takes them: each edge rounded.
PixelRect RectOf(Machine& m, const Value& r) {
    // Each number is clamped to ±1e9, so x + w stays within ±2e9, which still fits in int after
    // rounding.
    auto num = [&](const char* name) {
        double d = m.ToNumber(m.Get(r, name));
        return std::isfinite(d) ? std::clamp(d, -1e9, 1e9) : 0.0;
    };
    double x = num("x"), y = num("y"), w = num("width"), h = num("height");
    // nearbyint rounds ties to even under the default rounding mode, so 0.5 gives 0 and 1.5 gives
    // 2.
    auto round = [](double d) { return static_cast<int>(std::nearbyint(d)); };
    int x0 = round(x), y0 = round(y);
    // Width and height come from the rounded right and bottom edges, not from rounding w and h.
    // For x = 0.4 and w = 1.2: x0 = 0, the right edge rounds 1.6 to 2, and the width is 2, while
    // rounding w alone would give 1.
    return {x0, y0, round(x + w) - x0, round(y + h) - y0};
}

PixelRect RectArg(Machine& m, Args args, size_t i, const char16_t* name) { return RectOf(m, ObjectArg(m, args, i, name)); }

std::pair<int, int> PointArg(Machine& m, Args args, size_t i, const char16_t* name) {
    const Value& p = ObjectArg(m, args, i, name);
    return {Field(m, p, "x"), Field(m, p, "y")};
}

// Null or undefined means the origin. Any other value is read for x and y the way PointArg reads
// them.
std::pair<int, int> OptionalPoint(Machine& m, const Value& p) {
    if (p.IsNullish()) return {0, 0};
    return {Field(m, p, "x"), Field(m, p, "y")};
}

// Looks the class up by qualified name and runs its constructor, so any script-side constructor
// code runs as well.
Value New(Machine& m, const char* cls, std::vector<Value> args) {
    ClassObject* c = m.FindClass(std::string_view(cls));
    return m.Construct(Value::Obj(c), Args(args));
}

Value RectValue(Machine& m, const PixelRect& r) {
    return New(m, "flash.geom::Rectangle", {Value::Int(r.x), Value::Int(r.y), Value::Int(r.width), Value::Int(r.height)});
}

// Walks the whole table on each call. Null entries add nothing.
int64_t LivePixels(Machine& m) {
    int64_t live = 0;
    for (const auto& [id, b] : StageBinding::Of(m).state().bitmaps) live += b ? Area(*b) : 0;
    return live;
}

// Gives o the pixels; past the pixels all bitmaps may hold, after a collection, raises
// the reference player's out-of-memory error.
void Adopt(Machine& m, BitmapDataObject* o, std::shared_ptr<BitmapData> pixels) {
    // On a first overflow it collects garbage and drains the released bitmaps, then counts again.
    // It raises only if the pixels still do not fit.
    StageBinding& b = StageBinding::Of(m);
    // For example, with 2^27 (134217728) pixels allowed and 130000000 live, a new 2048×2048
    // (4194304) bitmap passes the check only after collection frees 2^27 - 130000000 - 4194304 + 1
    // pixels or more, here 23425.
    if (LivePixels(m) + Area(*pixels) > kMaxLivePixels) {
        m.Collect();
        b.ReleaseBitmaps();
        if (LivePixels(m) + Area(*pixels) > kMaxLivePixels) m.Throw(ErrorType::Error, 1000);
    }
    // The object's previous pixels are erased before it gets a new serial, so re-adopting replaces
    // them rather than leaving them behind.
    if (o->id) b.state().bitmaps.erase(o->id);
    o->id = b.NewSerial();
    b.state().bitmaps[o->id] = std::move(pixels);
}

// A new plain BitmapData holding pixels.
Value NewData(Machine& m, std::shared_ptr<BitmapData> pixels) {
    // Allocate builds the object without running DataConstruct, so the new object takes the given
    // pixels and never a linked symbol's. The cast guards a class whose allocator does not make a
    // BitmapDataObject.
    ClassObject* cls = m.FindClass(std::string_view("flash.display::BitmapData"));
    Ref<Object> made = m.Allocate(cls);
    auto* o = dynamic_cast<BitmapDataObject*>(made.get());
    if (!o) m.Throw(ErrorType::ArgumentError, 2015);
    Adopt(m, o, std::move(pixels));
    return Value::Obj(o);
}

// The pixels of the bitmap symbol a class (or a class it extends) is linked to.
std::shared_ptr<BitmapData> SymbolPixels(Machine& m, ClassObject* cls) {
    StageBinding& b = StageBinding::Of(m);
    const Movie& movie = b.movie();
    // The nearest class in the base chain that has a linked character decides the result. If that
    // character is not a bitmap, or cannot be decoded, the result is null and bases further up are
    // not tried.
    for (ClassObject* c = cls; c; c = c->base()) {
        uint16_t id = b.LinkedCharacterOf(c);
        if (!id) continue;
        const Character* ch = movie.Find(id);
        const auto* bitmap = ch ? std::get_if<BitmapCharacter>(ch) : nullptr;
        if (!bitmap) return nullptr;
        // A lossless bitmap of no pixels gives an empty BitmapData.
        const std::vector<uint8_t>& data = bitmap->data;
        // The size check (five bytes or more) keeps bytes 1 to 4 in range. Either little-endian
        // 16-bit value at bytes 1–2 or 3–4 being zero yields Empty without decoding.
        if ((bitmap->tagCode == 20 || bitmap->tagCode == 36) && data.size() >= 5 &&
            (!(data[1] | data[2] << 8) || !(data[3] | data[4] << 8)))
            return BitmapData::Empty(bitmap->tagCode == 36);
        try {
            // A decoding failure (an exception, including one for passing the movie's pixel limit)
            // gives null rather than an error to the script.
            DecodedBitmap d = DecodeBitmap(bitmap->tagCode, bitmap->data, movie.jpegTables, movie.limits.maxBitmapPixels);
            // Lossless bitmaps with alpha and JPEGs with an alpha channel keep it.
            const uint16_t t = bitmap->tagCode;
            const bool alpha = t == 36 || t == 35 || t == 90;
            return BitmapData::FromPremultiplied(d.width, d.height, alpha, d.pixels);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return nullptr;
}

Value DataConstruct(Machine& m, const Value& self, Args args) {
    // Linked symbol pixels take precedence: the width, height, transparency and fill arguments are
    // then ignored.
    BitmapDataObject* o = SelfData(m, self);
    if (auto pixels = SymbolPixels(m, o->classObject())) {
        Adopt(m, o, std::move(pixels));
        return Value();
    }
    // Size checks happen before the cast to int64, so NaN, infinities and huge values never reach
    // Create. A null from Create raises #2015 just as they do.
    double w = m.ToNumber(args[0]), h = m.ToNumber(args[1]);
    bool transparent = args.size() > 2 ? Machine::ToBoolean(args[2]) : true;
    // With three or fewer arguments the fill defaults to 0xFFFFFFFF and transparency to true.
    uint32_t fill = args.size() > 3 ? m.ToUint32(args[3]) : 0xFFFFFFFFu;
    std::shared_ptr<BitmapData> pixels;
    if (std::isfinite(w) && std::isfinite(h) && std::abs(w) < 1e9 && std::abs(h) < 1e9)
        pixels = BitmapData::Create(int64_t(w), int64_t(h), transparent, fill);
    if (!pixels) m.Throw(ErrorType::ArgumentError, 2015);
    // Charged before Adopt, so even an allocation that then fails for lack of room costs the
    // frame. A 2880×2880 bitmap is 8294400 pixels, which costs 129601 instructions.
    Charge(m, Area(*pixels));
    Adopt(m, o, std::move(pixels));
    return Value();
}

// Each getter raises #2015 once the bitmap is disposed.
Value Width(Machine& m, const Value& self, Args) { return Value::Int(Pixels(m, self)->Width()); }
Value Height(Machine& m, const Value& self, Args) { return Value::Int(Pixels(m, self)->Height()); }
Value Transparent(Machine& m, const Value& self, Args) { return Value::Bool(Pixels(m, self)->Transparent()); }
Value Rect(Machine& m, const Value& self, Args) { return RectValue(m, Pixels(m, self)->Rect()); }

Value GetPixel(Machine& m, const Value& self, Args args) {
    // The first Pixels call raises for a disposed bitmap before the arguments are converted. The
    // second call fetches the pixels after conversion, since valueOf on an argument may have
    // disposed or replaced them.
    Pixels(m, self);
    const int x = m.ToInt32(args[0]), y = m.ToInt32(args[1]);
    return Value::UInt(Pixels(m, self)->GetPixel(x, y));
}
Value GetPixel32(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    const int x = m.ToInt32(args[0]), y = m.ToInt32(args[1]);
    return Value::UInt(Pixels(m, self)->GetPixel32(x, y));
}
Value SetPixel(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    const int x = m.ToInt32(args[0]), y = m.ToInt32(args[1]);
    const uint32_t color = m.ToUint32(args[2]);
    // Work 1, so a single pixel costs one instruction.
    Writable(m, self, 1).SetPixel(x, y, color);
    return Value();
}
Value SetPixel32(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    const int x = m.ToInt32(args[0]), y = m.ToInt32(args[1]);
    const uint32_t color = m.ToUint32(args[2]);
    Writable(m, self, 1).SetPixel32(x, y, color);
    return Value();
}

Value FillRect(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    PixelRect r = RectArg(m, args, 0, u"rect");
    const uint32_t color = m.ToUint32(args[1]);
    // Charges the whole bitmap's area whatever the rectangle, because no work is passed.
    Writable(m, self).FillRect(r, color);
    return Value();
}

// The source, rectangle and destination point most transfers begin with; the source is
// held before the destination is made writable (it may be the same bitmap).
struct Transfer {
    std::shared_ptr<const BitmapData> source;
    PixelRect rect;
    int x = 0, y = 0;
};

// Errors come in argument order: a disposed destination, then the source (#2007, #1034 or #2015),
// then the rectangle, then the point.
Transfer TransferArgs(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    Transfer t;
    t.source = DataArg(m, args, 0, u"sourceBitmapData");
    t.rect = RectArg(m, args, 1, u"sourceRect");
    std::tie(t.x, t.y) = PointArg(m, args, 2, u"destPoint");
    return t;
}

Value CopyPixels(Machine& m, const Value& self, Args args) {
    Transfer t = TransferArgs(m, self, args);
    std::shared_ptr<const BitmapData> alpha;
    // An alpha argument that is not a BitmapData is ignored without an error, while a disposed one
    // raises #2015.
    if (BitmapDataObject* a = AsData(args[3])) alpha = Shared(m, a);
    auto [ax, ay] = OptionalPoint(m, args[4]);
    bool merge = Machine::ToBoolean(args[5]);
    // The work is the source rectangle's area with negative sides treated as 0. A 10 by -5
    // rectangle costs 0 pixels, which is still one instruction.
    Writable(m, self, int64_t(std::max(t.rect.width, 0)) * std::max(t.rect.height, 0))
        .CopyPixels(*t.source, t.rect, t.x, t.y, alpha.get(), ax, ay, merge);
    return Value();
}

Value CopyChannel(Machine& m, const Value& self, Args args) {
    Transfer t = TransferArgs(m, self, args);
    const uint32_t from = m.ToUint32(args[3]), to = m.ToUint32(args[4]);
    // The channel values go to the engine as given; nothing here checks them against the
    // BitmapDataChannel constants.
    Writable(m, self).CopyChannel(*t.source, t.rect, t.x, t.y, from, to);
    return Value();
}

// A filter argument in the engine's terms: null raises TypeError #2007, anything but a
// filter #1034.
BitmapFilter FilterArg(Machine& m, Args args, size_t i) {
    const Value& v = ObjectArg(m, args, i, u"filter");
    // FilterRecordOf reads the filter's properties, so its getters can run before the destination
    // is made writable.
    std::optional<FilterRecord> record = FilterRecordOf(m, v);
    if (!record) m.Throw(ErrorType::TypeError, 1034, {m.Describe(v), u"flash.filters.BitmapFilter"});
    return BitmapFilterOf(*record);
}

Value ApplyFilter(Machine& m, const Value& self, Args args) {
    Transfer t = TransferArgs(m, self, args);
    const BitmapFilter filter = FilterArg(m, args, 3);
    // The filter can reach past the source rectangle (a blur or shadow spreads out), so the work
    // is charged on the expanded rectangle.
    const PixelRect reach = FilterRect(t.rect, filter);
    // Filters pass over their pixels several times (blur passes, shadows and their blur).
    const int64_t work = FilterWork(filter, int64_t(std::max(reach.width, 0)) * std::max(reach.height, 0));
    Writable(m, self, work).ApplyFilter(*t.source, t.rect, t.x, t.y, filter);
    return Value();
}

// Only reads: it checks that this bitmap is live, then returns the rectangle the filter would
// touch.
Value GenerateFilterRect(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    const PixelRect r = RectArg(m, args, 0, u"sourceRect");
    return RectValue(m, FilterRect(r, FilterArg(m, args, 1)));
}

ColorTransform TransformOf(Machine& m, const Value& v) {
    ColorTransform t;
    // A missing or non-finite field falls back to the identity value: 1 for multipliers and 0 for
    // offsets.
    auto num = [&](const char* name, double fallback) {
        double d = m.ToNumber(m.Get(v, name));
        return std::isfinite(d) ? d : fallback;
    };
    t.rMult = num("redMultiplier", 1);
    t.gMult = num("greenMultiplier", 1);
    t.bMult = num("blueMultiplier", 1);
    t.aMult = num("alphaMultiplier", 1);
    t.rAdd = num("redOffset", 0);
    t.gAdd = num("greenOffset", 0);
    t.bAdd = num("blueOffset", 0);
    t.aAdd = num("alphaOffset", 0);
    return t;
}

Value ColorTransformMethod(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    PixelRect r = RectArg(m, args, 0, u"rect");
    ColorTransform t = TransformOf(m, ObjectArg(m, args, 1, u"colorTransform"));
    Writable(m, self).ApplyColorTransform(r, t);
    return Value();
}

Value Noise(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    const int32_t seed = m.ToInt32(args[0]);
    // Only the low 8 bits are kept, so 300 becomes 44. With fewer arguments the range defaults to
    // 0–255 and the channels to 7.
    const int low = args.size() > 1 ? int(m.ToUint32(args[1]) & 255) : 0;
    const int high = args.size() > 2 ? int(m.ToUint32(args[2]) & 255) : 255;
    const uint32_t channels = args.size() > 3 ? m.ToUint32(args[3]) : 7;
    Writable(m, self).Noise(seed, low, high, channels, Machine::ToBoolean(args[4]));
    return Value();
}

Value PerlinNoise(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    BitmapData::PerlinParams p;
    auto num = [&](size_t i) {
        double d = m.ToNumber(args[i]);
        return std::isfinite(d) ? d : 0.0;
    };
    p.baseX = num(0);
    p.baseY = num(1);
    // ToUint32 turns -1 into 4294967295, which the clamp brings down to 32 octaves.
    p.octaves = static_cast<int>(std::clamp<int64_t>(m.ToUint32(args[2]), 0, 32));
    p.seed = m.ToInt32(args[3]);
    p.stitch = Machine::ToBoolean(args[4]);
    p.fractalNoise = Machine::ToBoolean(args[5]);
    p.channels = args.size() > 6 ? m.ToUint32(args[6]) : 7;
    p.grayScale = Machine::ToBoolean(args[7]);
    if (args[8].IsObject()) {
        // At most 32 offsets are read, and a null entry gives (0, 0). A non-finite coordinate
        // becomes 0.
        uint32_t n = std::min<uint32_t>(LengthOf(m, args[8]), 32);
        for (uint32_t i = 0; i < n; ++i) {
            Value pt = GetIndex(m, args[8], i);
            if (pt.IsNullish()) {
                p.offsets.emplace_back(0, 0);
                continue;
            }
            double x = m.ToNumber(m.Get(pt, "x")), y = m.ToNumber(m.Get(pt, "y"));
            p.offsets.emplace_back(std::isfinite(x) ? x : 0, std::isfinite(y) ? y : 0);
        }
    }
    // The work is area × octaves × 4, with at least one octave. A 100×100 bitmap with 4 octaves is
    // 160000 pixels, which costs 2501 instructions.
    Writable(m, self, Area(*Pixels(m, self)) * std::max(p.octaves, 1) * 4).PerlinNoise(p);
    return Value();
}

Value PixelDissolve(Machine& m, const Value& self, Args args) {
    Transfer t = TransferArgs(m, self, args);
    int32_t seed = m.ToInt32(args[3]);
    const int32_t count = m.ToInt32(args[4]);
    // The error message carries the count as decimal text, for example "-3".
    if (count < 0) {
        const std::string got = std::to_string(count);
        m.Throw(ErrorType::RangeError, 2027, {u"numPixels", std::u16string(got.begin(), got.end())});
    }
    uint32_t fill = m.ToUint32(args[5]);
    // This compares the shared handles before Writable runs. When the source is this bitmap, the
    // writable pixels themselves are passed as the source, because Writable may copy them and
    // t.source would then be the old, unchanged copy.
    bool same = Pixels(m, self) == t.source;
    BitmapData& b = Writable(m, self, int64_t(std::max(t.rect.width, 0)) * std::max(t.rect.height, 0));
    return Value::Int(b.PixelDissolve(same ? b : *t.source, t.rect, t.x, t.y, seed, count, fill));
}

Value Threshold(Machine& m, const Value& self, Args args) {
    Transfer t = TransferArgs(m, self, args);
    if (args[3].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"operation"});
    std::string op = m.ToString(args[3])->ToUtf8();
    // Only these six strings are accepted; anything else raises ArgumentError #2005 naming
    // argument 3.
    static constexpr const char* kOperations[] = {"<", "<=", ">", ">=", "==", "!="};
    if (std::find(std::begin(kOperations), std::end(kOperations), op) == std::end(kOperations))
        m.Throw(ErrorType::ArgumentError, 2005, {u"3"});
    const uint32_t threshold = m.ToUint32(args[4]), color = m.ToUint32(args[5]);
    const uint32_t mask = args.size() > 6 ? m.ToUint32(args[6]) : 0xFFFFFFFFu;
    // The engine counts the pixels that matched. The count is returned cut to 32 bits.
    int64_t count = 0;
    Writable(m, self).Threshold(*t.source, t.rect, t.x, t.y, op, threshold, color, mask, Machine::ToBoolean(args[7]),
                                count);
    return Value::UInt(static_cast<uint32_t>(count));
}

Value Merge(Machine& m, const Value& self, Args args) {
    Transfer t = TransferArgs(m, self, args);
    const uint32_t r = m.ToUint32(args[3]), g = m.ToUint32(args[4]), b = m.ToUint32(args[5]), a = m.ToUint32(args[6]);
    Writable(m, self).Merge(*t.source, t.rect, t.x, t.y, r, g, b, a);
    return Value();
}

BitmapData::Palette PaletteOf(Machine& m, const Value& v) {
    // A non-object gives nullopt for that channel. Only the first 256 entries are read, and
    // entries past the array's length stay 0.
    if (!v.IsObject()) return std::nullopt;
    std::array<uint32_t, 256> table{};
    uint32_t n = std::min<uint32_t>(LengthOf(m, v), 256);
    for (uint32_t i = 0; i < n; ++i) table[i] = m.ToUint32(GetIndex(m, v, i));
    return table;
}

Value PaletteMap(Machine& m, const Value& self, Args args) {
    Transfer t = TransferArgs(m, self, args);
    auto r = PaletteOf(m, args[3]), g = PaletteOf(m, args[4]), b = PaletteOf(m, args[5]), a = PaletteOf(m, args[6]);
    Writable(m, self).PaletteMap(*t.source, t.rect, t.x, t.y, r, g, b, a);
    return Value();
}

Value Scroll(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    const int dx = m.ToInt32(args[0]), dy = m.ToInt32(args[1]);
    Writable(m, self).Scroll(dx, dy);
    return Value();
}

Value FloodFill(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    const int x = m.ToInt32(args[0]), y = m.ToInt32(args[1]);
    const uint32_t color = m.ToUint32(args[2]);
    Writable(m, self).FloodFill(x, y, color);
    return Value();
}

Value GetColorBoundsRect(Machine& m, const Value& self, Args args) {
    const auto b = Pixels(m, self);
    const uint32_t mask = m.ToUint32(args[0]), color = m.ToUint32(args[1]);
    // The third argument defaults to true.
    bool find = args.size() > 2 ? Machine::ToBoolean(args[2]) : true;
    Charge(m, Area(*b));
    return RectValue(m, b->ColorBoundsRect(mask, color, find));
}

Value HitTest(Machine& m, const Value& self, Args args) {
    const auto held = Pixels(m, self);
    const BitmapData& b = *held;
    Charge(m, Area(b));
    auto [x, y] = PointArg(m, args, 0, u"firstPoint");
    // A fully transparent pixel never hits, whatever the threshold.
    uint32_t threshold = std::clamp<uint32_t>(m.ToUint32(args[1]), 1, 255);
    Value other = args[2];
    // A Bitmap is tested by its pixels.
    auto* shown = other.IsObject() ? dynamic_cast<BitmapObject*>(other.AsObject()) : nullptr;
    // A Bitmap with no BitmapData is not treated as one, and falls through to the Rectangle and
    // Point checks.
    if (shown && shown->bitmapData.IsObject())
        other = shown->bitmapData;
    if (BitmapDataObject* o = AsData(other)) {
        std::shared_ptr<const BitmapData> second = Shared(m, o);
        auto [ox, oy] = PointArg(m, args, 3, u"secondBitmapDataPoint");
        // Without a fifth argument, the second bitmap's threshold is 1.
        uint32_t t2 = args.size() > 4 ? std::clamp<uint32_t>(m.ToUint32(args[4]), 1, 255) : 1;
        return Value::Bool(b.HitBitmap(x, y, threshold, *second, ox, oy, t2));
    }
    ClassObject* rectangle = m.FindClass(std::string_view("flash.geom::Rectangle"));
    ClassObject* point = m.FindClass(std::string_view("flash.geom::Point"));
    if (m.IsType(other, rectangle)) {
        PixelRect r = RectOf(m, other);
        // Rectangles and points are taken relative to firstPoint. With firstPoint at (10, 10), a
        // point at (15, 12) tests pixel (5, 2) of this bitmap.
        return Value::Bool(b.HitRect({r.x - x, r.y - y, r.width, r.height}, threshold));
    }
    if (m.IsType(other, point))
        return Value::Bool(b.HitRect({Field(m, other, "x") - x, Field(m, other, "y") - y, 1, 1}, threshold));
    // Anything that is neither a BitmapData, a Bitmap with data, a Rectangle nor a Point raises
    // ArgumentError #2005 naming argument 2.
    m.Throw(ErrorType::ArgumentError, 2005, {u"2"});
}

Value Compare(Machine& m, const Value& self, Args args) {
    const auto held = Pixels(m, self);
    const BitmapData& b = *held;
    std::shared_ptr<const BitmapData> other = DataArg(m, args, 0, u"otherBitmapData");
    Charge(m, Area(b));
    std::shared_ptr<BitmapData> difference;
    int result = b.Compare(*other, difference);
    // The engine's result is returned as a number, except when it is 1 and the engine made a
    // difference bitmap; that bitmap is then returned as a new BitmapData.
    if (result != 1 || !difference) return Value::Int(result);
    return NewData(m, std::move(difference));
}

Value Clone(Machine& m, const Value& self, Args) {
    const auto held = Pixels(m, self);
    const BitmapData& b = *held;
    Charge(m, Area(b));
    // The copy goes through NewData, so it counts against the live-pixel limit and gets its own
    // serial.
    return NewData(m, std::make_shared<BitmapData>(b));
}

Value Dispose(Machine& m, const Value& self, Args) {
    BitmapDataObject* o = SelfData(m, self);
    // Clearing the id makes later calls raise #2015 and keeps the destructor from queueing the id
    // again. Disposing twice does nothing more.
    if (o->id) StageBinding::Of(m).state().bitmaps.erase(o->id);
    o->id = 0;
    return Value();
}

// lock and unlock only check that the bitmap is live.
Value Nothing(Machine& m, const Value& self, Args) {
    Pixels(m, self);
    return Value();
}

// getPixels and copyPixelsToByteArray: the rectangle's pixels as big-endian ARGB words
// written at the array's position.
void WritePixels(Machine& m, const BitmapData& b, PixelRect r, const Value& bytes) {
    int x = r.x, y = r.y;
    // ClipTransfer trims the rectangle to the bitmap. A rectangle wholly outside writes nothing
    // and charges nothing.
    if (!ClipTransfer(r, x, y, b.Width(), b.Height(), b.Width(), b.Height())) return;
    // Charged at four per pixel, the bytes written for each pixel.
    Charge(m, int64_t(r.width) * r.height * 4);
    for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col) {
            Value word = Value::UInt(b.GetPixel32(r.x + col, r.y + row));
            // Each word goes through the array's script method, so its position advances and its
            // endianness applies.
            m.CallMethod(bytes, "writeUnsignedInt", Args(&word, 1));
        }
}

Value GetPixels(Machine& m, const Value& self, Args args) {
    const auto held = Pixels(m, self);
    const BitmapData& b = *held;
    PixelRect r = RectArg(m, args, 0, u"rect");
    // The disposed check comes before the rectangle is read, and the ByteArray is made only after
    // both.
    Value bytes = New(m, "flash.utils::ByteArray", {});
    WritePixels(m, b, r, bytes);
    return bytes;
}

Value CopyPixelsToByteArray(Machine& m, const Value& self, Args args) {
    const auto held = Pixels(m, self);
    const BitmapData& b = *held;
    PixelRect r = RectArg(m, args, 0, u"rect");
    WritePixels(m, b, r, ObjectArg(m, args, 1, u"data"));
    return Value();
}

// setPixels and setVector: each pixel of the rectangle (within the bitmap) from next(),
// row by row; next raises when the input ends.
template <typename Next>
void ReadPixels(Machine& m, const Value& self, PixelRect r, Next&& next) {
    // The size is read through Pixels, so a disposed bitmap raises before any input is read.
    const int width = Pixels(m, self)->Width(), height = Pixels(m, self)->Height();
    int x = r.x, y = r.y;
    if (!ClipTransfer(r, x, y, width, height, width, height)) return;
    Charge(m, int64_t(r.width) * r.height * 4);
    // The words are read first (reading may run scripts); those read before the input
    // ended are written all the same.
    std::vector<uint32_t> words;
    words.reserve(size_t(r.width) * r.height);
    auto write = [&] {
        if (words.empty()) return;
        // Work 0 keeps the charge at one instruction, since the words were already paid for above.
        BitmapData& b = Writable(m, self, 0);
        for (size_t i = 0; i < words.size(); ++i)
            b.SetPixel32(r.x + int(i % size_t(r.width)), r.y + int(i / size_t(r.width)), words[i]);
    };
    try {
        while (words.size() < size_t(r.width) * r.height) words.push_back(next());
    } catch (const ScriptError&) {
        // Partial input is kept: for a 2×2 rectangle with only three words available, three pixels
        // are written and then the error is raised again.
        write();
        throw;
    }
    write();
}

Value SetPixels(Machine& m, const Value& self, Args args) {
    PixelRect r = RectArg(m, args, 0, u"rect");
    const Value& bytes = ObjectArg(m, args, 1, u"inputByteArray");
    // Each pixel calls the array's readUnsignedInt; running out of bytes raises there, and
    // ReadPixels keeps the pixels read so far.
    ReadPixels(m, self, r, [&] { return m.ToUint32(m.CallMethod(bytes, "readUnsignedInt", Args())); });
    return Value();
}

Value GetVector(Machine& m, const Value& self, Args args) {
    const auto held = Pixels(m, self);
    const BitmapData& b = *held;
    PixelRect r = RectArg(m, args, 0, u"rect");
    // Builds a Vector.<uint>. A rectangle clipped to nothing returns it empty.
    ClassObject* type = m.VectorOf(m.uintClass());
    Value vector = m.Construct(Value::Obj(type), Args());
    int x = r.x, y = r.y;
    if (!ClipTransfer(r, x, y, b.Width(), b.Height(), b.Width(), b.Height())) return vector;
    Charge(m, int64_t(r.width) * r.height * 4);
    uint32_t i = 0;
    for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col) SetIndex(m, vector, i++, Value::UInt(b.GetPixel32(r.x + col, r.y + row)));
    return vector;
}

Value SetVector(Machine& m, const Value& self, Args args) {
    PixelRect r = RectArg(m, args, 0, u"rect");
    const Value& vector = ObjectArg(m, args, 1, u"inputVector");
    // The length is read once, so later growth of the vector during reads is not seen.
    uint32_t length = LengthOf(m, vector), i = 0;
    ReadPixels(m, self, r, [&] {
        if (i >= length) {
            std::u16string index = Utf8ToUtf16(std::to_string(i)), size = Utf8ToUtf16(std::to_string(length));
            // Running out raises RangeError #1125 with the index asked for and the length.
            m.Throw(ErrorType::RangeError, 1125, {index, size});
        }
        return m.ToUint32(GetIndex(m, vector, i++));
    });
    return Value();
}

Matrix MatrixOf(Machine& m, const Value& v) {
    // A null matrix gives Matrix{}. A non-finite field falls back to that field's identity value.
    if (v.IsNullish()) return Matrix{};
    auto num = [&](const char* name, double fallback) {
        double d = m.ToNumber(m.Get(v, name));
        return std::isfinite(d) ? d : fallback;
    };
    return {num("a", 1), num("b", 0), num("c", 0), num("d", 1), num("tx", 0), num("ty", 0)};
}

BlendMode BlendModeOf(Machine& m, const Value& v) {
    if (v.IsNullish()) return BlendMode::Normal;
    // An unknown blend mode name draws as Normal instead of raising.
    return flash::BlendModeNamed(m.ToString(v)->ToUtf8()).value_or(BlendMode::Normal);
}

// The node of a display object drawn by draw(); the stage draws the root.
flash::DisplayObject* DrawnNode(Machine& m, DisplayObjectObject* d) {
    StageBinding& b = StageBinding::Of(m);
    // The stage has no node of its own, so the movie's root is drawn in its place.
    if (b.IsStage(d)) return &b.state().root;
    return b.NodeOf(d);
}

// Also serves drawWithQuality; the seventh argument is never read.
Value Draw(Machine& m, const Value& self, Args args) {
    Pixels(m, self);
    const Value& source = ObjectArg(m, args, 0, u"source");
    BitmapData::DrawParams p;
    p.matrix = MatrixOf(m, args[1]);
    if (!args[2].IsNullish()) p.colorTransform = TransformOf(m, args[2]);
    p.blendMode = BlendModeOf(m, args[3]);
    if (!args[4].IsNullish()) p.clip = RectArg(m, args, 4, u"clipRect");
    p.smoothing = Machine::ToBoolean(args[5]);
    StageBinding& b = StageBinding::Of(m);
    // A BitmapData source is drawn from a held handle, so it can be this same bitmap without being
    // changed under the draw.
    if (BitmapDataObject* o = AsData(source)) {
        std::shared_ptr<const BitmapData> pixels = Shared(m, o);
        Writable(m, self).DrawBitmap(b.movie(), *pixels, p);
        return Value();
    }
    auto* d = source.IsObject() ? dynamic_cast<DisplayObjectObject*>(source.AsObject()) : nullptr;
    if (!d) m.Throw(ErrorType::TypeError, 1034, {m.Describe(source), u"flash.display.IBitmapDrawable"});
    flash::DisplayObject* node = DrawnNode(m, d);
    if (!node) return Value();
    // Drawing must not see the list change under it.
    flash::DisplayObject copy = *node;
    // The stage draws what scripts added to it above the root's own children.
    if (b.IsStage(d)) {
        // Stage children get depths above the root's last child. If the last depth is 5, two added
        // children get 6 and 7.
        int32_t depth = copy.children.empty() ? 0 : copy.children.back().depth;
        for (flash::DisplayObject& added : copy.stageChildren) {
            added.depth = ++depth;
            copy.children.push_back(std::move(added));
        }
        copy.stageChildren.clear();
    }
    // A copy of the bitmap table, so bitmap changes made by scripts during the draw do not reach
    // it.
    ScriptBitmaps table = b.state().bitmaps;
    flash::DisplayObject maskScene;  // a mask off the stage, where the object's own space is
    DisplayObjectObject* maskObject = node->maskSerial ? b.ExistingObject(node->maskSerial) : nullptr;
    flash::DisplayObject* maskNode = maskObject ? b.NodeOf(maskObject) : nullptr;
    // When neither the object nor its mask is on the stage, the mask is drawn in a scene of its
    // own. For an object on the stage, the live root is the scene.
    if (maskNode && !b.OnStage(*node) && !b.OnStage(*maskNode)) {
        maskScene.children.push_back(*maskNode);
        p.scene = &maskScene;
    } else if (b.OnStage(*node)) {
        // Where the object sits, for the clips that mask it.
        Matrix toRoot;
        // Ancestor matrices are built from the parent upward, stopping below the root, and the
        // node's own matrix is applied last. The root itself maps by Matrix{}.
        for (const flash::DisplayObject* n = b.ParentOf(*node); n && !n->isRoot; n = b.ParentOf(*n))
            toRoot = Matrix::Concat(n->matrix, toRoot);
        p.objectToScene = node->isRoot ? Matrix{} : Matrix::Concat(toRoot, node->matrix);
        p.scene = &b.state().root;
    }
    // Charged at four times the destination's area, whatever the source's size.
    Charge(m, Area(*Pixels(m, self)) * 4);
    Writable(m, self, 0).DrawObject(b.movie(), copy, p, &table);
    return Value();
}

// --- Bitmap ---

Object* AllocateBitmap(Machine& m, ClassObject* cls) { return new BitmapObject(m, cls->instanceTraits(), cls->prototype()); }

BitmapObject* SelfBitmap(Machine& m, const Value& self) { return m.This<BitmapObject>(self, "Bitmap"); }

// The node shows what the object's BitmapData holds.
void ShowData(Machine& m, BitmapObject* o) {
    StageBinding& b = StageBinding::Of(m);
    // A Bitmap with no node yet gets nothing shown. BitmapConstruct makes the node before calling
    // this.
    flash::DisplayObject* n = b.NodeOf(o);
    if (!n) return;
    BitmapDataObject* data = AsData(o->bitmapData);
    // The node takes the id rather than the pixels, so later changes to those pixels show. The
    // width and height are copied at this call, and are 0 for no data or a disposed bitmap.
    n->bitmap = data ? data->id : 0;
    n->bitmapSmoothing = o->smoothing;
    auto it = data && data->id ? b.state().bitmaps.find(data->id) : b.state().bitmaps.end();
    const BitmapData* pixels = it != b.state().bitmaps.end() ? it->second.get() : nullptr;
    n->bitmapWidth = pixels ? pixels->Width() : 0;
    n->bitmapHeight = pixels ? pixels->Height() : 0;
}

Value BitmapConstruct(Machine& m, const Value& self, Args args) {
    BitmapObject* o = SelfBitmap(m, self);
    StageBinding& b = StageBinding::Of(m);
    // A flag keeps a second construction from running again and resetting the node.
    if (o->constructed) return Value();
    o->constructed = true;
    if (!o->serial) b.MakeNode(o);
    if (flash::DisplayObject* n = b.NodeOf(o)) {
        // The node is made a plain bitmap: not a clip, and with no children.
        n->isClip = false;
        n->children.clear();
    }
    // Linked symbol pixels give a new BitmapData first. An explicit first argument then replaces
    // it.
    if (auto pixels = SymbolPixels(m, o->classObject())) o->bitmapData = NewData(m, std::move(pixels));
    if (!args[0].IsNullish()) {
        if (!AsData(args[0])) m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.display.BitmapData"});
        o->bitmapData = args[0];
    }
    // Only a non-null second argument is stored, and it is stored without the checks the setter
    // makes.
    if (args.size() > 1 && !args[1].IsNullish()) o->pixelSnapping = args[1];
    o->smoothing = Machine::ToBoolean(args[2]);
    ShowData(m, o);
    return Value();
}

Value GetBitmapData(Machine& m, const Value& self, Args) {
    BitmapObject* o = SelfBitmap(m, self);
    // Anything but an object, including the empty value ClearRefs leaves behind, reads as null.
    return o->bitmapData.IsObject() ? o->bitmapData : Value::Null();
}

Value SetBitmapData(Machine& m, const Value& self, Args args) {
    BitmapObject* o = SelfBitmap(m, self);
    // Null clears the data, and the node then shows nothing. Any other value must be a BitmapData.
    if (!args[0].IsNullish() && !AsData(args[0]))
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.display.BitmapData"});
    o->bitmapData = args[0].IsNullish() ? Value::Null() : args[0];
    ShowData(m, o);
    return Value();
}

Value GetPixelSnapping(Machine& m, const Value& self, Args) {
    BitmapObject* o = SelfBitmap(m, self);
    // Until a string is stored, the getter reports "auto".
    return o->pixelSnapping.IsString() ? o->pixelSnapping : Ascii(m, "auto");
}

Value SetPixelSnapping(Machine& m, const Value& self, Args args) {
    BitmapObject* o = SelfBitmap(m, self);
    // Null becomes "", which fails the check. The original value, not the converted string, is
    // what gets stored.
    std::string mode = args[0].IsNullish() ? "" : m.ToString(args[0])->ToUtf8();
    if (mode != "auto" && mode != "always" && mode != "never") m.Throw(ErrorType::ArgumentError, 2008, {u"pixelSnapping"});
    o->pixelSnapping = args[0];
    return Value();
}

Value GetSmoothing(Machine& m, const Value& self, Args) { return Value::Bool(SelfBitmap(m, self)->smoothing); }

Value SetSmoothing(Machine& m, const Value& self, Args args) {
    BitmapObject* o = SelfBitmap(m, self);
    o->smoothing = Machine::ToBoolean(args[0]);
    // Smoothing is copied onto the node, so it has to be pushed again after each change.
    ShowData(m, o);
    return Value();
}

}  // namespace

// Lets other classes wrap pixels as a BitmapData under the same live-pixel limit and serial
// numbering.
Value NewBitmapDataValue(Machine& m, std::shared_ptr<BitmapData> pixels) { return NewData(m, std::move(pixels)); }

void BitmapObject::Trace(Tracer& t) {
    DisplayObjectObject::Trace(t);
    // Visiting the data keeps a BitmapData alive while a Bitmap still shows it.
    if (bitmapData.IsObject()) t.Visit(bitmapData.AsObject());
}

void BitmapObject::ClearRefs() {
    DisplayObjectObject::ClearRefs();
    // Dropping the data lets a BitmapData held only by this Bitmap be collected, and its pixels
    // then leave the table.
    bitmapData = Value();
    pixelSnapping = Value();
}

// The pixels Graphics.beginBitmapFill and lineBitmapStyle use: the id of a live
// BitmapData, 0 for anything else.
uint32_t BitmapIdOf(Machine& m, const Value& v) {
    BitmapDataObject* o = AsData(v);
    // A disposed object, or one whose pixels are no longer in the table, gives 0 just as a
    // non-BitmapData does.
    if (!o || !o->id || !StageBinding::Of(m).state().bitmaps.count(o->id)) return 0;
    return o->id;
}

// Registers BitmapData, the BitmapDataChannel constants and Bitmap. Each member entry binds a
// script name to one of the functions above, with its declared types.
AVM2_NATIVES(bitmap_classes) {
    NativeClass d;
    d.qname = "flash.display::BitmapData";
    d.constructorParams = "int,int,Boolean=,uint=";
    d.alloc = AllocateData;
    d.construct = DataConstruct;
    // This equals the number of constructor parameters declared above.
    d.length = 4;
    d.interfaces = {"flash.display::IBitmapDrawable"};
    d.members = {
        Returns(Getter("width", Width), "int"),
        Returns(Getter("height", Height), "int"),
        Returns(Getter("transparent", Transparent), "Boolean"),
        Returns(Getter("rect", Rect), "flash.geom::Rectangle"),
        Required(Declared(Method("getPixel", GetPixel, 2), "uint", "int,int"), 2),
        Required(Declared(Method("getPixel32", GetPixel32, 2), "uint", "int,int"), 2),
        Required(Declared(Method("setPixel", SetPixel, 3), "void", "int,int,uint"), 3),
        Required(Declared(Method("setPixel32", SetPixel32, 3), "void", "int,int,uint"), 3),
        Required(Declared(Method("fillRect", FillRect, 2), "void", "flash.geom::Rectangle,uint"), 2),
        Required(Declared(Method("copyPixels", CopyPixels, 6), "void", "flash.display::BitmapData,flash.geom::Rectangle,flash.geom::Point,flash.display::BitmapData=,flash.geom::Point=,Boolean="), 3),
        Required(Declared(Method("copyChannel", CopyChannel, 5), "void", "flash.display::BitmapData,flash.geom::Rectangle,flash.geom::Point,uint,uint"), 5),
        Required(Declared(Method("colorTransform", ColorTransformMethod, 2), "void", "flash.geom::Rectangle,flash.geom::ColorTransform"), 2),
        Required(Declared(Method("applyFilter", ApplyFilter, 4), "void", "flash.display::BitmapData,flash.geom::Rectangle,flash.geom::Point,flash.filters::BitmapFilter"), 4),
        Required(Declared(Method("generateFilterRect", GenerateFilterRect, 2), "flash.geom::Rectangle", "flash.geom::Rectangle,flash.filters::BitmapFilter"), 2),
        Required(Declared(Method("noise", Noise, 5), "void", "int,uint=,uint=,uint=,Boolean="), 1),
        Required(Declared(Method("perlinNoise", PerlinNoise, 9), "void", "Number,Number,uint,int,Boolean,Boolean,uint=,Boolean=,Array="), 6),
        Required(Declared(Method("pixelDissolve", PixelDissolve, 6), "int", "flash.display::BitmapData,flash.geom::Rectangle,flash.geom::Point,int=,int=,uint="), 3),
        Required(Declared(Method("threshold", Threshold, 8), "uint", "flash.display::BitmapData,flash.geom::Rectangle,flash.geom::Point,String,uint,uint=,uint=,Boolean="), 5),
        Required(Declared(Method("merge", Merge, 7), "void", "flash.display::BitmapData,flash.geom::Rectangle,flash.geom::Point,uint,uint,uint,uint"), 7),
        Required(Declared(Method("paletteMap", PaletteMap, 7), "void", "flash.display::BitmapData,flash.geom::Rectangle,flash.geom::Point,Array=,Array=,Array=,Array="), 3),
        Required(Declared(Method("scroll", Scroll, 2), "void", "int,int"), 2),
        Required(Declared(Method("floodFill", FloodFill, 3), "void", "int,int,uint"), 3),
        Required(Declared(Method("getColorBoundsRect", GetColorBoundsRect, 3), "flash.geom::Rectangle", "uint,uint,Boolean="), 2),
        Required(Declared(Method("hitTest", HitTest, 5), "Boolean", "flash.geom::Point,uint,Object,flash.geom::Point=,uint="), 3),
        Required(Declared(Method("compare", Compare, 1), "Object", "flash.display::BitmapData"), 1),
        Declared(Method("clone", Clone), "flash.display::BitmapData", ""),
        Declared(Method("dispose", Dispose), "void", ""),
        Declared(Method("lock", Nothing), "void", ""),
        Declared(Method("unlock", Nothing, 1), "void", "flash.geom::Rectangle="),
        Required(Declared(Method("draw", Draw, 6), "void", "flash.display::IBitmapDrawable,flash.geom::Matrix=,flash.geom::ColorTransform=,String=,flash.geom::Rectangle=,Boolean="), 1),
        Since(Required(Method("drawWithQuality", Draw, 7), 1), 16),
        Required(Declared(Method("getPixels", GetPixels, 1), "flash.utils::ByteArray", "flash.geom::Rectangle"), 1),
        Since(Required(Method("copyPixelsToByteArray", CopyPixelsToByteArray, 2), 2), 17),
        Required(Declared(Method("setPixels", SetPixels, 2), "void", "flash.geom::Rectangle,flash.utils::ByteArray"), 2),
        Since(Required(Method("getVector", GetVector, 1), 1), 10),
        Since(Required(Method("setVector", SetVector, 2), 2), 10),
    };
    registry.Add(std::move(d));

    NativeClass channel;
    channel.qname = "flash.display::BitmapDataChannel";
    channel.flags = kFinal;
    // Each constant returns the engine's own channel value, so scripts pass to copyChannel, noise
    // and perlinNoise the same values the engine checks.
    channel.members = {Returns(Constant("RED", [](Machine&) { return Value::UInt(kRedChannel); }), "uint"),
                       Returns(Constant("GREEN", [](Machine&) { return Value::UInt(kGreenChannel); }), "uint"),
                       Returns(Constant("BLUE", [](Machine&) { return Value::UInt(kBlueChannel); }), "uint"),
                       Returns(Constant("ALPHA", [](Machine&) { return Value::UInt(kAlphaChannel); }), "uint")};
    registry.Add(std::move(channel));

    NativeClass bitmap;
    bitmap.qname = "flash.display::Bitmap";
    bitmap.constructorParams = "flash.display::BitmapData=,String=,Boolean=";
    // Bitmap extends DisplayObject, so its Trace and ClearRefs call the DisplayObject versions
    // first.
    bitmap.base = "flash.display::DisplayObject";
    bitmap.alloc = AllocateBitmap;
    bitmap.construct = BitmapConstruct;
    bitmap.length = 3;
    bitmap.members = {
        Returns(Getter("bitmapData", GetBitmapData), "flash.display::BitmapData"),
        Setter("bitmapData", SetBitmapData),
        Returns(Getter("pixelSnapping", GetPixelSnapping), "String"),
        Setter("pixelSnapping", SetPixelSnapping),
        Returns(Getter("smoothing", GetSmoothing), "Boolean"),
        Setter("smoothing", SetSmoothing),
    };
    registry.Add(std::move(bitmap));
}

}  // namespace flash::avm2
