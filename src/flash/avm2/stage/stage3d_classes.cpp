// flash.display.Stage3D and flash.display3D: contexts drawn in software. A context's
// back buffer shows on the stage, beneath the display list at its Stage3D's place, once
// present() hands it over: it becomes a script bitmap of the stage (shared with frames
// being painted elsewhere like any other) named by the root's list of Stage3D layers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/bitmap_objects.h"
#include "flash/avm2/stage/constant_members.h"
#include "flash/avm2/stage/stage3d_objects.h"
#include "flash/render/bitmap_data.h"
#include "flash/render/context3d_device.h"
#include "flash/render/drawing_limits.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// The reference player offers four Stage3D objects on the desktop.
constexpr uint32_t kStage3DCount = 4;
// Where a Stage3D may stand, in stage pixels.
constexpr double kMinPosition = -8192, kMaxPosition = 8191;
// Back buffer sizes a script may ask for, and the largest this player gives.
constexpr int kMinBackBuffer = 32, kMaxBackBufferRequest = 16384, kMaxBackBuffer = 4096;
// Per-buffer limits: vertices per vertex buffer, 32-bit words per vertex and indices per index
// buffer. Going past them throws Error #3670, #3671 and #3672.
constexpr int kMaxVertices = 65535, kMaxWordsPerVertex = 64, kMaxIndices = 524287;
// The largest width or height MakeTexture accepts; beyond it, Error #3683 is thrown.
constexpr int kMaxTextureSize = 4096;
// Bytes of buffers and textures one context may hold.
constexpr int64_t kMaxResourceBytes = int64_t(1) << 28;

class Context3DObject;

// A Stage3D holds its position, its visibility and the context its request made. Each setter
// republishes the root's layer list, so a change shows without another present.
class Stage3DObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // Stage pixel offset of the layer, kept within kMinPosition..kMaxPosition by Position.
    double x = 0, y = 0;
    bool visible = true;
    // Holds the Context3D once CreateLater's callback has run. It is undefined before that and set
    // to null by Dispose.
    Value context;
    // Tracing the context keeps it reachable for as long as its Stage3D is. ClearRefs drops that
    // link.
    void Trace(Tracer& t) override {
        EventDispatcherObject::Trace(t);
        if (context.IsObject()) t.Visit(context.AsObject());
    }
    void ClearRefs() override {
        EventDispatcherObject::ClearRefs();
        context = Value();
    }
};

// A context owns the software device plus the bookkeeping for presenting, the per-frame budget and
// the resource budget. Script calls reach the device through SelfContext and Device.
class Context3DObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // A context collected while it still has a presented bitmap puts that serial on the shared
    // released list. Dispose erases the bitmap and zeroes presented first, so a disposed context
    // adds nothing here.
    ~Context3DObject() override {
        if (presented && released) released->push_back(presented);
    }
    // Reset by Dispose. From then on, SelfContext throws Error #3694 for every call routed through
    // it.
    std::unique_ptr<Context3DDevice> device;
    // Replaced by CreateLater with the profile chosen by the request.
    std::string profile = "baseline";
    bool errorChecking = false;
    bool disposed = false;
    // Caps on the back buffer that configureBackBuffer applies. The setters keep each within
    // 32..16384.
    int maxWidth = 2048, maxHeight = 2048;
    uint32_t presented = 0;  // the stage bitmap showing the last presented picture
    uint64_t frame = ~uint64_t(0);  // the frame whose draw work the device counts
    // Bytes charged so far by TakeResource against kMaxResourceBytes.
    int64_t resourceBytes = 0;
    // Set at creation to the binding's releasedBitmaps, which the destructor appends to.
    std::shared_ptr<std::vector<uint32_t>> released;
};

// The buffer data lives in a shared VertexBuffer3D, so a device stream set by setVertexBufferAt
// reads the same words that later uploads write.
class VertexBufferObject final : public Object {
public:
    using Object::Object;
    std::shared_ptr<VertexBuffer3D> buffer;
    Ref<Context3DObject> owner;
};

class IndexBufferObject final : public Object {
public:
    using Object::Object;
    std::shared_ptr<IndexBuffer3D> buffer;
    Ref<Context3DObject> owner;
};

// setProgram hands the shared Program3D to the device. upload replaces both stages of the same
// object, so a program already in use sees the new code.
class ProgramObject final : public Object {
public:
    using Object::Object;
    std::shared_ptr<Program3D> program;
};

// One type serves every texture class. Texture, RectangleTexture, CubeTexture and VideoTexture
// register no allocator of their own; only TextureBase names this one.
class TextureObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    std::shared_ptr<Texture3D> texture;
    // Recorded at creation. The uploads below store 32-bit pixels whatever the format.
    std::string format = "bgra";
    Ref<Context3DObject> owner;
};

template <typename T>
T* As(const Value& v) {
    // Null when v is not an object or is an object of another type, so callers can treat a wrong
    // argument like a missing one.
    return v.IsObject() ? dynamic_cast<T*>(v.AsObject()) : nullptr;
}

template <typename T>
Object* AllocateAs(Machine& m, ClassObject* cls) {
    return new T(m, cls->instanceTraits(), cls->prototype());
}

// The constructor of every class built by Final, so scripts cannot new these classes. It throws
// ArgumentError #2012 with the class name.
Value Uninstantiable(Machine& m, const Value& self, Args) {
    m.Throw(ErrorType::ArgumentError, 2012, {m.ClassName(m.ClassOf(self), false)});
}

Value Nothing(Machine&, const Value&, Args) { return Value(); }

// Null and undefined become an empty string, which is not a valid profile name.
std::string Utf8(Machine& m, const Value& v) { return v.IsNullish() ? std::string() : m.ToString(v)->ToUtf8(); }

// A string argument that must be one of names: its index, or ArgumentError #2008.
template <typename Names>
size_t Choice(Machine& m, const Value& v, const Names& names, const char16_t* param) {
    // Null or undefined is TypeError #2007. Any other value is compared by its ToString text,
    // exactly and case-sensitively.
    if (v.IsNullish()) m.Throw(ErrorType::TypeError, 2007, {param});
    const std::string s = Utf8(m, v);
    size_t i = 0;
    // The result is the position in names. With {"auto", "software"}, "software" gives 1;
    // "Software" matches nothing and throws #2008.
    for (const char* n : names) {
        if (s == n) return i;
        ++i;
    }
    m.Throw(ErrorType::ArgumentError, 2008, {param});
}

// This overload lets callers pass a braced list of names directly.
size_t Choice(Machine& m, const Value& v, std::initializer_list<const char*> names, const char16_t* param) {
    return Choice<std::initializer_list<const char*>>(m, v, names, param);
}

// --- Stage3D ---

Stage3DObject* SelfStage3D(Machine& m, const Value& self) { return m.This<Stage3DObject>(self, "Stage3D"); }

// The root's layers follow the Stage3D objects with a presented picture.
void PublishLayers(StageBinding& b) {
    // Rebuilt from scratch on each call, in the order of stage3Ds. Each layer carries the
    // presented bitmap serial and the Stage3D's x and y.
    std::vector<flash::DisplayObject::Stage3DLayer> layers;
    for (const auto& s : b.stage3Ds) {
        auto* stage3D = dynamic_cast<Stage3DObject*>(s.get());
        auto* context = stage3D ? As<Context3DObject>(stage3D->context) : nullptr;
        // Hidden Stage3Ds are skipped, as are those without a context, with a disposed context, or
        // whose context has never presented.
        if (!stage3D->visible || !context || context->disposed || !context->presented) continue;
        layers.push_back({context->presented, stage3D->x, stage3D->y});
    }
    // Replaces the root's list wholesale, so a Stage3D that drops out disappears from the stage.
    b.state().root.stage3DLayers = std::move(layers);
}

Value GetX(Machine& m, const Value& self, Args) { return Value::Number(SelfStage3D(m, self)->x); }
Value GetY(Machine& m, const Value& self, Args) { return Value::Number(SelfStage3D(m, self)->y); }

double Position(Machine& m, const Value& v) {
    const double d = m.ToNumber(v);
    // The negated form also rejects NaN, since NaN fails both comparisons. For example, 8191 is
    // kept, while 8192 or NaN throws ArgumentError #2006.
    if (!(d >= kMinPosition && d <= kMaxPosition)) m.Throw(ErrorType::ArgumentError, 2006);
    return d;
}

Value SetX(Machine& m, const Value& self, Args args) {
    Stage3DObject* s = SelfStage3D(m, self);
    s->x = Position(m, args[0]);
    PublishLayers(StageBinding::Of(m));
    return Value();
}

Value SetY(Machine& m, const Value& self, Args args) {
    Stage3DObject* s = SelfStage3D(m, self);
    s->y = Position(m, args[0]);
    PublishLayers(StageBinding::Of(m));
    return Value();
}

Value GetVisible(Machine& m, const Value& self, Args) { return Value::Bool(SelfStage3D(m, self)->visible); }

Value SetVisible(Machine& m, const Value& self, Args args) {
    SelfStage3D(m, self)->visible = Machine::ToBoolean(args[0]);
    PublishLayers(StageBinding::Of(m));
    return Value();
}

Value GetContext(Machine& m, const Value& self, Args) {
    Stage3DObject* s = SelfStage3D(m, self);
    // Undefined before any context exists; either way, scripts read null.
    return s->context.IsObject() ? s->context : Value::Null();
}

// Profiles from the most capable down: a request for several gets the first it names.
constexpr const char* kProfiles[] = {"standardExtended", "standard", "standardConstrained",
                                     "baselineExtended", "baseline", "baselineConstrained"};

// Gives the index in kProfiles, where a lower index means more capable. An unknown name gives the
// count, 6.
size_t ProfileIndex(const std::string& s) {
    for (size_t i = 0; i < std::size(kProfiles); ++i)
        if (s == kProfiles[i]) return i;
    return std::size(kProfiles);
}

// The context comes once the frame's exitFrame is heard, as the reference player makes it.
void CreateLater(Machine& m, Stage3DObject* s, std::string profile) {
    StageBinding& b = StageBinding::Of(m);
    // The Ref keeps the Stage3D alive until the queued callback runs. The callback captures the
    // machine by reference.
    Ref<Stage3DObject> target(s);
    b.afterFrame.push_back([&m, target, profile]() {
        StageBinding& binding = StageBinding::Of(m);
        // If a live context is already attached, the request is dropped, so two requests in one
        // frame make a single context. A disposed context is replaced, and so is a null left by
        // Dispose.
        if (auto* old = As<Context3DObject>(target->context); old && !old->disposed) return;
        ClassObject* cls = m.FindClass(std::string_view("flash.display3D::Context3D"));
        Ref<Object> made = m.Allocate(cls);
        auto* c = dynamic_cast<Context3DObject*>(made.get());
        // The device gets the per-frame pixel work limit from default DrawingLimits.
        c->device = std::make_unique<Context3DDevice>(DrawingLimits{}.framePixelWork);
        c->profile = profile;
        // Shared with the binding so the destructor can report the presented bitmap.
        c->released = binding.releasedBitmaps;
        target->context = Value::Obj(c);
        // context3DCreate is dispatched on the Stage3D only after the context is stored, so
        // listeners can read context3D.
        Ref<EventObject> e = binding.NewEvent("context3DCreate", false);
        binding.Dispatch(target.get(), e.get());
    });
}

Value RequestContext3D(Machine& m, const Value& self, Args args) {
    Stage3DObject* s = SelfStage3D(m, self);
    // The render mode is only validated; both accepted values give the same software context.
    if (args.size() > 0 && !args[0].IsUndefined()) Choice(m, args[0], {"auto", "software"}, u"context3DRenderMode");
    // A missing or undefined profile means baseline. Null becomes "" through Utf8 and fails the
    // check below.
    std::string profile = args.size() > 1 && !args[1].IsUndefined() ? Utf8(m, args[1]) : "baseline";
    if (ProfileIndex(profile) == std::size(kProfiles)) m.Throw(ErrorType::ArgumentError, 2008, {u"profile"});
    CreateLater(m, s, profile);
    return Value();
}

Value RequestContext3DMatchingProfiles(Machine& m, const Value& self, Args args) {
    Stage3DObject* s = SelfStage3D(m, self);
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"profiles"});
    // Reads at most 64 entries; any later entries are not looked at.
    const uint32_t n = std::min<uint32_t>(LengthOf(m, args[0]), 64);
    size_t best = std::size(kProfiles);
    for (uint32_t i = 0; i < n; ++i) {
        // Every name read must be known, so one bad entry throws even beside valid ones. For
        // example, ["baseline", "standard"] picks index min(4, 1) = 1, which is standard.
        const size_t k = ProfileIndex(Utf8(m, GetIndex(m, args[0], i)));
        if (k == std::size(kProfiles)) m.Throw(ErrorType::ArgumentError, 2008, {u"profile"});
        best = std::min(best, k);
    }
    // An empty list leaves best at the count, so it throws as well.
    if (best == std::size(kProfiles)) m.Throw(ErrorType::ArgumentError, 2008, {u"profiles"});
    CreateLater(m, s, kProfiles[best]);
    return Value();
}

// --- Context3D ---

Context3DObject* SelfContext(Machine& m, const Value& self) {
    Context3DObject* c = m.This<Context3DObject>(self, "Context3D");
    // Only methods routed through here refuse a disposed context. driverInfo, profile and
    // enableErrorChecking use This directly and keep working.
    if (c->disposed || !c->device) m.Throw(ErrorType::Error, 3694);
    return c;
}

Context3DDevice& Device(Machine& m, Context3DObject* c) {
    // Draw work is counted per frame.
    StageBinding& b = StageBinding::Of(m);
    // Each device access goes through here. The first use in a new frame (b.frames changed) calls
    // NewFrame before returning the device.
    if (c->frame != b.frames) {
        c->frame = b.frames;
        c->device->NewFrame();
    }
    return *c->device;
}

void TakeResource(Machine& m, Context3DObject* c, int64_t bytes) {
    // Written as bytes > limit - used so that the sum cannot overflow. With 2^28 - 100 bytes used,
    // asking for 101 more throws Error #3691, and a negative size also throws.
    if (bytes < 0 || bytes > kMaxResourceBytes - c->resourceBytes) m.Throw(ErrorType::Error, 3691);
    c->resourceBytes += bytes;
}

Value ConfigureBackBuffer(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t w = m.ToInt32(args[0]), h = m.ToInt32(args[1]);
    (void)m.ToInt32(args[2]);
    const bool depth = args.size() > 3 ? Machine::ToBoolean(args[3]) : true;
    // Checked before clamping. A width of 16 throws #3780, while 10000 is accepted and then
    // clamped below.
    if (w < kMinBackBuffer || w > kMaxBackBufferRequest) m.Throw(ErrorType::Error, 3780);
    if (h < kMinBackBuffer || h > kMaxBackBufferRequest) m.Throw(ErrorType::Error, 3781);
    // Larger than the context allows: the largest it does.
    Device(m, c).ConfigureBackBuffer(std::min({w, c->maxWidth, kMaxBackBuffer}), std::min({h, c->maxHeight, kMaxBackBuffer}),
                                     depth);
    return Value();
}

Value Clear(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    // Missing arguments take defaults: black color with alpha 1 and depth 1.
    auto num = [&](size_t i, double def) { return float(NumberArg(m, args, i, def)); };
    const agal::Vec4 color{num(0, 0), num(1, 0), num(2, 0), num(3, 1)};
    const float depth = num(4, 1);
    (void)(args.size() > 5 ? m.ToUint32(args[5]) : 0);
    // All bits by default. Context3DClearMask names 1 as color, 2 as depth and 4 as stencil.
    const uint32_t mask = args.size() > 6 ? m.ToUint32(args[6]) : 0xFFFFFFFF;
    Device(m, c).Clear(color, depth, mask);
    return Value();
}

Value Present(Machine& m, const Value& self, Args) {
    Context3DObject* c = SelfContext(m, self);
    Context3DDevice& d = Device(m, c);
    // Presenting before configureBackBuffer does nothing and raises no error.
    if (!d.Configured()) return Value();
    StageBinding& b = StageBinding::Of(m);
    // Handing over a picture costs its pixels, so that no loop of presents holds a frame.
    m.Spend(uint64_t(d.Width()) * d.Height() / 16 + 1);
    // The stage shows the back buffer opaque.
    std::vector<uint32_t> pixels(d.Pixels());
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    auto picture = BitmapData::FromPremultiplied(d.Width(), d.Height(), false, pixels);
    // If no bitmap could be made, the stage keeps whatever it showed before.
    if (!picture) return Value();
    // Each context keeps one serial across presents, so later presents overwrite the same stage
    // bitmap instead of adding new ones.
    if (!c->presented) c->presented = b.NewSerial();
    b.state().bitmaps[c->presented] = std::move(picture);
    PublishLayers(b);
    return Value();
}

Value DrawToBitmapData(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    Context3DDevice& d = Device(m, c);
    const uint32_t id = BitmapIdOf(m, args[0]);
    // Zero means the argument is not a bitmap, reported as TypeError #2007.
    if (!id) m.Throw(ErrorType::TypeError, 2007, {u"destination"});
    BitmapData* target = WritableBitmap(StageBinding::Of(m).state(), id);
    // A target that cannot be written, or a device not yet configured, means nothing is drawn and
    // no error is raised.
    if (!target || !d.Configured()) return Value();
    // Only the overlap is copied. A 512x512 back buffer drawn into a 256x1024 bitmap writes
    // 256x512 pixels.
    const int w = std::min(d.Width(), target->Width()), h = std::min(d.Height(), target->Height());
    m.Spend(uint64_t(w) * h / 16 + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) target->SetPixel32(x, y, d.Pixels()[size_t(y) * d.Width() + x] | 0xFF000000u);
    return Value();
}

Value Dispose(Machine& m, const Value& self, Args) {
    // Uses This rather than SelfContext, so calling dispose a second time goes through.
    Context3DObject* c = m.This<Context3DObject>(self, "Context3D");
    StageBinding& b = StageBinding::Of(m);
    // Order: mark as disposed, drop the device, erase the stage bitmap, and zero presented so the
    // destructor does not report it. Then detach from every Stage3D and republish the layers.
    c->disposed = true;
    c->device.reset();
    if (c->presented) b.state().bitmaps.erase(c->presented);
    c->presented = 0;
    for (const auto& s : b.stage3Ds)
        if (auto* stage3D = dynamic_cast<Stage3DObject*>(s.get()); stage3D && As<Context3DObject>(stage3D->context) == c)
            stage3D->context = Value::Null();
    PublishLayers(b);
    return Value();
}

Value BackBufferWidth(Machine& m, const Value& self, Args) { return Value::Int(SelfContext(m, self)->device->Width()); }
Value BackBufferHeight(Machine& m, const Value& self, Args) { return Value::Int(SelfContext(m, self)->device->Height()); }
Value MaxWidth(Machine& m, const Value& self, Args) { return Value::Int(SelfContext(m, self)->maxWidth); }
Value MaxHeight(Machine& m, const Value& self, Args) { return Value::Int(SelfContext(m, self)->maxHeight); }
Value SetMaxWidth(Machine& m, const Value& self, Args args) {
    // Out-of-range values are clamped, not thrown: 10 becomes 32 and 20000 becomes 16384. The new
    // cap only affects later configureBackBuffer calls.
    SelfContext(m, self)->maxWidth = std::clamp<int32_t>(m.ToInt32(args[0]), kMinBackBuffer, kMaxBackBufferRequest);
    return Value();
}
Value SetMaxHeight(Machine& m, const Value& self, Args args) {
    SelfContext(m, self)->maxHeight = std::clamp<int32_t>(m.ToInt32(args[0]), kMinBackBuffer, kMaxBackBufferRequest);
    return Value();
}
Value DriverInfo(Machine& m, const Value& self, Args) {
    Context3DObject* c = m.This<Context3DObject>(self, "Context3D");
    // Reports "Disposed" for a disposed context instead of throwing.
    return Ascii(m, c->disposed ? "Disposed" : "Software (Direct blitting)");
}
Value Profile(Machine& m, const Value& self, Args) { return Ascii(m, m.This<Context3DObject>(self, "Context3D")->profile); }
Value GetErrorChecking(Machine& m, const Value& self, Args) {
    return Value::Bool(m.This<Context3DObject>(self, "Context3D")->errorChecking);
}
Value SetErrorChecking(Machine& m, const Value& self, Args args) {
    m.This<Context3DObject>(self, "Context3D")->errorChecking = Machine::ToBoolean(args[0]);
    return Value();
}
// Backs supportsVideoTexture, which pairs with createVideoTexture returning null.
Value False(Machine&, const Value&, Args) { return Value::Bool(false); }

// --- Buffers ---

Value New(Machine& m, const char* cls) { return Value::Obj(m.Allocate(m.FindClass(std::string_view(cls))).get()); }

Value CreateVertexBuffer(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t vertices = m.ToInt32(args[0]), words = m.ToInt32(args[1]);
    if (args.size() > 2 && !args[2].IsUndefined()) Choice(m, args[2], {"staticDraw", "dynamicDraw"}, u"bufferUsage");
    // Example: 65536 vertices throws #3670. 1000 vertices of 8 words charge 1000*8*4 = 32000
    // bytes.
    if (vertices <= 0 || vertices > kMaxVertices) m.Throw(ErrorType::Error, 3670);
    if (words <= 0 || words > kMaxWordsPerVertex) m.Throw(ErrorType::Error, 3671);
    // The charge comes before the object is made, so a request over budget creates nothing.
    TakeResource(m, c, int64_t(vertices) * words * 4);
    Value v = New(m, "flash.display3D::VertexBuffer3D");
    auto* o = As<VertexBufferObject>(v);
    o->buffer = std::make_shared<VertexBuffer3D>();
    o->buffer->vertices = vertices;
    o->buffer->wordsPerVertex = words;
    // All words start at zero until an upload writes them.
    o->buffer->words.assign(size_t(vertices) * words, 0);
    o->owner = c;
    return v;
}

Value CreateIndexBuffer(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t count = m.ToInt32(args[0]);
    if (args.size() > 1 && !args[1].IsUndefined()) Choice(m, args[1], {"staticDraw", "dynamicDraw"}, u"bufferUsage");
    if (count <= 0 || count > kMaxIndices) m.Throw(ErrorType::Error, 3672);
    // Each index is 16 bits, so two bytes are charged per index.
    TakeResource(m, c, int64_t(count) * 2);
    Value v = New(m, "flash.display3D::IndexBuffer3D");
    auto* o = As<IndexBufferObject>(v);
    o->buffer = std::make_shared<IndexBuffer3D>();
    o->buffer->indices.assign(size_t(count), 0);
    o->owner = c;
    return v;
}

// start and count of an upload into a buffer of size items; Error #3768 when out of range.
void CheckRange(Machine& m, int32_t start, int32_t count, int32_t size) {
    // start + count is summed in 64 bits so large counts cannot wrap. Start 10 with count 5 fails
    // for a size of 14 and passes for 15.
    if (start < 0 || count < 0 || int64_t(start) + count > size) m.Throw(ErrorType::RangeError, 3669);
}

Value VertexUploadFromVector(Machine& m, const Value& self, Args args) {
    auto* o = m.This<VertexBufferObject>(self, "VertexBuffer3D");
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"data"});
    const int32_t start = m.ToInt32(args[1]), count = m.ToInt32(args[2]);
    VertexBuffer3D& b = *o->buffer;
    CheckRange(m, start, count, b.vertices);
    // Number of words to read. count is at most 65535 and wordsPerVertex at most 64, so the
    // product fits in 32 bits.
    const uint32_t n = uint32_t(count) * b.wordsPerVertex;
    if (LengthOf(m, args[0]) < n) m.Throw(ErrorType::RangeError, 3669);
    m.Spend(n / 16 + 1);
    for (uint32_t i = 0; i < n; ++i) {
        // Each Number is narrowed to float and its bits are stored in the uint32 word.
        const float f = float(m.ToNumber(GetIndex(m, args[0], i)));
        std::memcpy(&b.words[size_t(start) * b.wordsPerVertex + i], &f, 4);
    }
    return Value();
}

// Bytes from a ByteArray at offset, or RangeError #3669 when it holds fewer.
const uint8_t* BytesAt(Machine& m, const Value& array, int64_t offset, int64_t length) {
    std::vector<uint8_t>* bytes = ByteArrayBytes(array);
    // A non-ByteArray argument, null included, is TypeError #2007.
    if (!bytes) m.Throw(ErrorType::TypeError, 2007, {u"data"});
    // The sum is computed in 64 bits. Callers pass length in bytes, for example vertex words * 4.
    if (offset < 0 || length < 0 || offset + length > int64_t(bytes->size())) m.Throw(ErrorType::RangeError, 3669);
    m.Spend(uint64_t(length) / 64 + 1);
    return bytes->data() + offset;
}

Value VertexUploadFromByteArray(Machine& m, const Value& self, Args args) {
    auto* o = m.This<VertexBufferObject>(self, "VertexBuffer3D");
    // The offset is read as an int32, so a negative offset reaches BytesAt and throws RangeError
    // #3669.
    const int64_t offset = m.ToInt32(args[1]);
    const int32_t start = m.ToInt32(args[2]), count = m.ToInt32(args[3]);
    VertexBuffer3D& b = *o->buffer;
    CheckRange(m, start, count, b.vertices);
    const int64_t n = int64_t(count) * b.wordsPerVertex;
    const uint8_t* p = BytesAt(m, args[0], offset, n * 4);
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* q = p + i * 4;
        // Little-endian: the bytes 01 02 03 04 form 0x04030201.
        b.words[size_t(start) * b.wordsPerVertex + i] = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
    }
    return Value();
}

Value IndexUploadFromVector(Machine& m, const Value& self, Args args) {
    auto* o = m.This<IndexBufferObject>(self, "IndexBuffer3D");
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"data"});
    const int32_t start = m.ToInt32(args[1]), count = m.ToInt32(args[2]);
    IndexBuffer3D& b = *o->buffer;
    CheckRange(m, start, count, int32_t(b.indices.size()));
    if (LengthOf(m, args[0]) < uint32_t(count)) m.Throw(ErrorType::RangeError, 3669);
    m.Spend(uint64_t(count) / 16 + 1);
    // ToUint32 is truncated to 16 bits, so 65537 is stored as 1.
    for (int32_t i = 0; i < count; ++i) b.indices[size_t(start) + i] = uint16_t(m.ToUint32(GetIndex(m, args[0], uint32_t(i))));
    return Value();
}

Value IndexUploadFromByteArray(Machine& m, const Value& self, Args args) {
    auto* o = m.This<IndexBufferObject>(self, "IndexBuffer3D");
    const int64_t offset = m.ToInt32(args[1]);
    const int32_t start = m.ToInt32(args[2]), count = m.ToInt32(args[3]);
    IndexBuffer3D& b = *o->buffer;
    CheckRange(m, start, count, int32_t(b.indices.size()));
    const uint8_t* p = BytesAt(m, args[0], offset, int64_t(count) * 2);
    // Each index is a little-endian byte pair.
    for (int32_t i = 0; i < count; ++i) b.indices[size_t(start) + i] = uint16_t(p[i * 2] | p[i * 2 + 1] << 8);
    return Value();
}

// Shared by buffers and programs. It does nothing, so they stay usable and stay charged.
Value BufferDispose(Machine&, const Value&, Args) { return Value(); }

// --- Programs ---

Value CreateProgram(Machine& m, const Value& self, Args) {
    // Called only to check that the context is live.
    SelfContext(m, self);
    Value v = New(m, "flash.display3D::Program3D");
    As<ProgramObject>(v)->program = std::make_shared<Program3D>();
    return v;
}

Value ProgramUpload(Machine& m, const Value& self, Args args) {
    auto* o = m.This<ProgramObject>(self, "Program3D");
    // Reads and validates one stage. A failure of ReadProgram becomes a script error whose kind,
    // id and up to three arguments come from the validation error.
    auto read = [&](const Value& v, agal::ShaderType type, std::optional<agal::Program>& out) {
        std::vector<uint8_t>* bytes = ByteArrayBytes(v);
        if (!bytes) m.Throw(ErrorType::TypeError, 2007, {type == agal::ShaderType::Vertex ? u"vertexProgram" : u"fragmentProgram"});
        m.Spend(bytes->size() / 64 + 1);
        agal::Program p;
        agal::ValidationError e;
        if (!agal::ReadProgram(bytes->data(), bytes->size(), type, p, e)) {
            std::vector<std::u16string> words;
            // The arguments are widened byte by byte into UTF-16.
            for (const std::string& a : e.args) words.emplace_back(a.begin(), a.end());
            std::vector<std::u16string_view> views(words.begin(), words.end());
            // Missing arguments become empty views, so Throw always gets three.
            auto arg = [&](size_t i) { return i < views.size() ? views[i] : std::u16string_view(); };
            m.Throw(e.argumentError ? ErrorType::ArgumentError : ErrorType::Error, e.id, {arg(0), arg(1), arg(2)});
        }
        out = std::move(p);
    };
    std::optional<agal::Program> vertex, fragment;
    // The vertex stage is read first, and both must succeed before either is stored. A bad
    // fragment program leaves the old program intact.
    read(args[0], agal::ShaderType::Vertex, vertex);
    read(args[1], agal::ShaderType::Fragment, fragment);
    o->program->vertex = std::move(vertex);
    o->program->fragment = std::move(fragment);
    return Value();
}

Value SetProgram(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    auto* p = As<ProgramObject>(args[0]);
    // Anything that is not a Program3D, null included, unsets the device's program.
    Device(m, c).UseProgram(p ? p->program : nullptr);
    return Value();
}

bool VertexType(Machine& m, const Value& v) {
    // True for "vertex", false for "fragment"; any other value throws.
    return Choice(m, v, {"vertex", "fragment"}, u"programType") == 0;
}

// Four floats a register into the chosen constants from first on; what passes the last
// register raises RangeError #3669.
void PutConstants(Machine& m, Context3DObject* c, bool vertex, int32_t first, const std::vector<float>& values) {
    Context3DDevice& d = Device(m, c);
    const int32_t size = vertex ? agal::kVertexConstants : agal::kFragmentConstants;
    // Rounds up to whole registers: 6 floats fill 2 registers. With first 126 against 128
    // constants, 2 registers fit and 3 throw.
    const int64_t registers = int64_t(values.size() + 3) / 4;
    if (first < 0 || first + registers > size) m.Throw(ErrorType::RangeError, 3669);
    agal::Vec4* target = vertex ? d.vertexConstants.data() : d.fragmentConstants.data();
    // Float i goes to register first + i/4, component i%4.
    for (size_t i = 0; i < values.size(); ++i) target[first + i / 4][i % 4] = values[i];
}

Value SetConstantsFromVector(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const bool vertex = VertexType(m, args[0]);
    const int32_t first = m.ToInt32(args[1]);
    if (args[2].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"data"});
    const uint32_t length = LengthOf(m, args[2]);
    // When numRegisters is missing or negative, the whole vector is used in groups of four. A
    // length of 10 gives 2 registers, and the last 2 floats are not read.
    int64_t registers = args.size() > 3 ? m.ToInt32(args[3]) : -1;
    if (registers < 0) registers = length / 4;
    if (registers * 4 > int64_t(length)) m.Throw(ErrorType::RangeError, 3669);
    // The vertex constant count caps the request whichever type is chosen. PutConstants then
    // checks against the chosen type's size.
    if (registers > agal::kVertexConstants) m.Throw(ErrorType::RangeError, 3669);
    std::vector<float> values(size_t(registers) * 4);
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(m.ToNumber(GetIndex(m, args[2], uint32_t(i))));
    PutConstants(m, c, vertex, first, values);
    return Value();
}

Value SetConstantsFromMatrix(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const bool vertex = VertexType(m, args[0]);
    const int32_t first = m.ToInt32(args[1]);
    if (args[2].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"matrix"});
    const Value raw = m.Get(args[2], "rawData");
    std::vector<float> data(16, 0.0f);
    // Reads 16 entries of rawData by index; missing entries convert like any other value.
    for (uint32_t i = 0; i < 16; ++i) data[i] = float(m.ToNumber(GetIndex(m, raw, i)));
    // rawData lists columns; a register takes a column, or a row when transposed.
    std::vector<float> values(16);
    const bool transposed = Machine::ToBoolean(args[3]);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) values[size_t(r) * 4 + k] = transposed ? data[size_t(k) * 4 + r] : data[size_t(r) * 4 + k];
    PutConstants(m, c, vertex, first, values);
    return Value();
}

Value SetConstantsFromByteArray(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const bool vertex = VertexType(m, args[0]);
    const int32_t first = m.ToInt32(args[1]);
    const int32_t registers = m.ToInt32(args[2]);
    // Same cap as the vector form. Each register needs 16 bytes from the given byte offset.
    if (registers < 0 || registers > agal::kVertexConstants) m.Throw(ErrorType::RangeError, 3669);
    const uint8_t* p = BytesAt(m, args[3], m.ToUint32(args[4]), int64_t(registers) * 16);
    std::vector<float> values(size_t(registers) * 4);
    // Floats are copied bit for bit in host byte order.
    for (size_t i = 0; i < values.size(); ++i) std::memcpy(&values[i], p + i * 4, 4);
    PutConstants(m, c, vertex, first, values);
    return Value();
}

Value SetVertexBufferAt(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t index = m.ToInt32(args[0]);
    // The index is checked first, so a bad index throws even when the buffer argument is null.
    if (index < 0 || index >= agal::kAttributes) m.Throw(ErrorType::RangeError, 3669);
    auto* buffer = As<VertexBufferObject>(args[1]);
    Context3DDevice::Stream& s = Device(m, c).streams[size_t(index)];
    // Clearing a stream looks at nothing else.
    if (!buffer) {
        s = {};
        return Value();
    }
    const int32_t offset = args.size() > 2 ? m.ToInt32(args[2]) : 0;
    VertexFormat format = VertexFormat::Float4;
    if (args.size() > 3 && !args[3].IsUndefined())
        format = VertexFormat(Choice(m, args[3], {"bytes4", "float1", "float2", "float3", "float4"}, u"vertexStreamFormat"));
    // The offset must fall within one vertex: with 4 words per vertex, offsets 0..3 are valid.
    if (offset < 0 || offset >= buffer->buffer->wordsPerVertex) m.Throw(ErrorType::RangeError, 3669);
    // The stream shares the buffer's data, so later uploads show in draws that use this stream.
    s.buffer = buffer->buffer;
    s.offset = offset;
    s.format = format;
    return Value();
}

Value DrawTriangles(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    auto* indices = As<IndexBufferObject>(args[0]);
    if (!indices) m.Throw(ErrorType::TypeError, 2007, {u"indexBuffer"});
    const int32_t first = args.size() > 1 ? m.ToInt32(args[1]) : 0;
    // A missing or negative count skips the range check below and goes to the device as is.
    const int32_t count = args.size() > 2 ? m.ToInt32(args[2]) : -1;
    if (first < 0) m.Throw(ErrorType::RangeError, 3669);
    Context3DDevice& d = Device(m, c);
    // count triangles of 3 indices each: first 3 with count 2 needs 3 + 6 = 9 indices.
    if (count >= 0 && int64_t(first) + int64_t(count) * 3 > int64_t(indices->buffer->indices.size()))
        m.Throw(ErrorType::RangeError, 3669);
    // Spends 1 plus one unit per 16 triangles; a negative count spends only 1.
    m.Spend(1 + uint64_t(std::max(count, 0)) / 16);
    d.DrawTriangles(*indices->buffer, size_t(first), count);
    return Value();
}

Value SetBlendFactors(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    static constexpr const char* names[] = {
        "zero", "one", "sourceColor", "oneMinusSourceColor", "sourceAlpha", "oneMinusSourceAlpha",
        "destinationColor", "oneMinusDestinationColor", "destinationAlpha", "oneMinusDestinationAlpha"};
    // Both names are checked before the device is touched, so a bad destination factor leaves the
    // source factor unchanged too.
    const auto source = BlendFactor(Choice(m, args[0], names, u"sourceFactor"));
    const auto destination = BlendFactor(Choice(m, args[1], names, u"destinationFactor"));
    Context3DDevice& d = Device(m, c);
    d.sourceFactor = source;
    d.destinationFactor = destination;
    return Value();
}

Value SetCulling(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const auto face = CullFace(Choice(m, args[0], {"none", "front", "back", "frontAndBack"}, u"triangleFaceToCull"));
    Device(m, c).culling = face;
    return Value();
}

constexpr const char* kCompareModes[] = {"never", "less", "equal", "lessEqual", "greater",
                                                             "notEqual", "greaterEqual", "always"};

Value SetDepthTest(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const bool mask = Machine::ToBoolean(args[0]);
    // The mask is converted before the mode is validated. A bad mode throws before either reaches
    // the device.
    const auto mode = CompareMode(Choice(m, args[1], kCompareModes, u"passCompareMode"));
    Context3DDevice& d = Device(m, c);
    d.depthMask = mask;
    d.depthCompare = mode;
    return Value();
}

// Stencil buffers are not kept; the arguments are still checked as the reference does.
Value SetStencilActions(Machine& m, const Value& self, Args args) {
    SelfContext(m, self);
    static constexpr const char* actions[] = {"decrementSaturate", "decrementWrap", "incrementSaturate",
                                                            "incrementWrap", "invert", "keep", "set", "zero"};
    // Undefined arguments are skipped. Null goes to Choice and throws TypeError #2007.
    if (!args[0].IsUndefined()) Choice(m, args[0], {"none", "back", "front", "frontAndBack"}, u"triangleFace");
    if (!args[1].IsUndefined()) Choice(m, args[1], kCompareModes, u"compareMode");
    if (!args[2].IsUndefined()) Choice(m, args[2], actions, u"actionOnBothPass");
    if (!args[3].IsUndefined()) Choice(m, args[3], actions, u"actionOnDepthFail");
    if (!args[4].IsUndefined()) Choice(m, args[4], actions, u"actionOnDepthPassStencilFail");
    return Value();
}

Value SetScissorRectangle(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    Context3DDevice& d = Device(m, c);
    if (args[0].IsNullish()) {
        d.scissor.reset();
        return Value();
    }
    auto field = [&](const char* name) {
        const double v = m.ToNumber(m.Get(args[0], name));
        // Non-finite values (NaN or infinity) become 0. Others are truncated and clamped to +/-1e8
        // so the int conversion stays in range.
        return std::isfinite(v) ? int(std::clamp(std::trunc(v), -1e8, 1e8)) : 0;
    };
    const std::array<int, 4> rect{field("x"), field("y"), field("width"), field("height")};
    // The reference player draws everywhere when the rectangle is empty.
    if (rect[2] <= 0 || rect[3] <= 0) d.scissor.reset();
    else d.scissor = rect;
    return Value();
}

Value SetColorMask(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    Context3DDevice& d = Device(m, c);
    // Each of the four arguments becomes one channel's write flag.
    for (int i = 0; i < 4; ++i) d.colorMask[i] = Machine::ToBoolean(args[size_t(i)]);
    return Value();
}

Value SetTextureAt(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t sampler = m.ToInt32(args[0]);
    if (sampler < 0 || sampler >= agal::kSamplers) m.Throw(ErrorType::RangeError, 3669);
    auto* t = As<TextureObject>(args[1]);
    // A non-texture argument, null included, unbinds the sampler.
    Device(m, c).textures[size_t(sampler)] = t ? t->texture : nullptr;
    return Value();
}

Value SetSamplerStateAt(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t sampler = m.ToInt32(args[0]);
    SamplerState s;
    s.wrap = uint8_t(Choice(m, args[1], {"clamp", "repeat", "clamp_u_repeat_v", "repeat_u_clamp_v"}, u"wrap"));
    const size_t filter = Choice(m, args[2], {"nearest", "linear", "anisotropic2x", "anisotropic4x", "anisotropic8x",
                                              "anisotropic16x"}, u"filter");
    s.filter = uint8_t(filter);
    s.mip = uint8_t(Choice(m, args[3], {"mipnone", "mipnearest", "miplinear"}, u"mipfilter"));
    // The range check follows the three names, so a bad name is reported ahead of a bad sampler
    // index.
    if (sampler < 0 || sampler >= agal::kSamplers) m.Throw(ErrorType::RangeError, 3669);
    Device(m, c).samplerStates[size_t(sampler)] = s;
    return Value();
}


// --- Textures ---

constexpr const char* kTextureFormats[] = {"bgra", "bgraPacked4444", "bgrPacked565", "compressed",
                                                               "compressedAlpha", "rgbaHalfFloat"};

// Clearing the lowest bit of a power of two leaves 0. For example, 256 & 255 = 0 is true, and 0
// and negatives are false.
bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

Value MakeTexture(Machine& m, Context3DObject* c, const char* cls, int32_t width, int32_t height, bool cube,
                  bool rectangle, std::string format) {
    // This error carries the size limit as its argument.
    if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize)
        m.Throw(ErrorType::Error, 3683, {IntToText(kMaxTextureSize)});
    // Only rectangle textures may have other sizes: 256x128 passes, 100x100 throws.
    if (!rectangle && (!PowerOfTwo(width) || !PowerOfTwo(height))) m.Throw(ErrorType::Error, 3683);
    int levels = 1;
    if (!rectangle)
        for (int s = std::max(width, height); s > 1; s >>= 1) ++levels;
    const int faces = cube ? 6 : 1;
    // Charges one third extra for the mip chain: 256x256, one face, gives 256*256*4*4/3 = 349525
    // bytes.
    TakeResource(m, c, int64_t(width) * height * 4 * faces * 4 / 3);
    Value v = New(m, cls);
    auto* o = As<TextureObject>(v);
    o->texture = std::make_shared<Texture3D>();
    o->texture->width = width;
    o->texture->height = height;
    o->texture->cube = cube;
    o->texture->rectangle = rectangle;
    o->texture->levels = levels;
    // One image per face and level, empty until uploaded; LevelImage sizes each on demand.
    o->texture->images.resize(size_t(faces) * levels);
    o->format = std::move(format);
    o->owner = c;
    return v;
}

Value CreateTexture(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t w = m.ToInt32(args[0]), h = m.ToInt32(args[1]);
    const size_t format = Choice(m, args[2], kTextureFormats, u"textureFormat");
    (void)Machine::ToBoolean(args[3]);
    return MakeTexture(m, c, "flash.display3D.textures::Texture", w, h, false, false, kTextureFormats[format]);
}

Value CreateRectangleTexture(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t w = m.ToInt32(args[0]), h = m.ToInt32(args[1]);
    const size_t format = Choice(m, args[2], kTextureFormats, u"textureFormat");
    return MakeTexture(m, c, "flash.display3D.textures::RectangleTexture", w, h, false, true,
                       kTextureFormats[format]);
}

Value CreateCubeTexture(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    const int32_t size = m.ToInt32(args[0]);
    const size_t format = Choice(m, args[1], kTextureFormats, u"textureFormat");
    return MakeTexture(m, c, "flash.display3D.textures::CubeTexture", size, size, true, false,
                       kTextureFormats[format]);
}

TextureObject* SelfTexture(Machine& m, const Value& self) { return m.This<TextureObject>(self, "TextureBase"); }

// The image of one level and face, sized for it; RangeError #3669 past the texture's levels.
std::vector<uint32_t>& LevelImage(Machine& m, Texture3D& t, int face, int32_t level, int& w, int& h) {
    if (level < 0 || level >= t.levels) m.Throw(ErrorType::RangeError, 3669);
    // Each level halves the size with a floor of 1. For 256x64, level 7 is 2x1 and level 8 is 1x1.
    w = std::max(t.width >> level, 1);
    h = std::max(t.height >> level, 1);
    std::vector<uint32_t>& image = t.Image(face, level);
    image.resize(size_t(w) * h);
    return image;
}

void UploadBitmap(Machine& m, Texture3D& t, const Value& source, int face, int32_t level) {
    if (source.IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"source"});
    const uint32_t id = BitmapIdOf(m, source);
    // An object that is not a bitmap is ArgumentError #2015.
    if (!id) m.Throw(ErrorType::ArgumentError, 2015);
    const auto& pixels = StageBinding::Of(m).state().bitmaps.at(id);
    int w = 0, h = 0;
    std::vector<uint32_t>& image = LevelImage(m, t, face, level, w, h);
    m.Spend(uint64_t(w) * h / 64 + 1);
    // The reference player hands textures the bitmap's premultiplied pixels; a bitmap of
    // another size fills what the two share.
    const int cw = std::min(w, pixels->Width()), ch = std::min(h, pixels->Height());
    // Rows are copied with the bitmap's width as source stride and w as target stride. Pixels
    // outside the overlap keep what the image already held, or zero if it was new.
    for (int y = 0; y < ch; ++y)
        std::copy_n(pixels->Pixels() + size_t(y) * pixels->Width(), cw, image.begin() + size_t(y) * w);
}

void UploadBytes(Machine& m, Texture3D& t, const Value& data, uint32_t offset, int face, int32_t level) {
    int w = 0, h = 0;
    std::vector<uint32_t>& image = LevelImage(m, t, face, level, w, h);
    // Needs w*h*4 bytes at offset, sized for the level being written.
    const uint8_t* p = BytesAt(m, data, offset, int64_t(w) * h * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 | uint32_t(p[i * 4 + 3]) << 24;
}

Value TextureUploadFromBitmapData(Machine& m, const Value& self, Args args) {
    TextureObject* o = SelfTexture(m, self);
    // Texture uploads use face 0; the mip level defaults to 0.
    UploadBitmap(m, *o->texture, args[0], 0, args.size() > 1 ? m.ToInt32(args[1]) : 0);
    return Value();
}

Value TextureUploadFromByteArray(Machine& m, const Value& self, Args args) {
    TextureObject* o = SelfTexture(m, self);
    UploadBytes(m, *o->texture, args[0], m.ToUint32(args[1]), 0, args.size() > 2 ? m.ToInt32(args[2]) : 0);
    return Value();
}

Value CubeUploadFromBitmapData(Machine& m, const Value& self, Args args) {
    TextureObject* o = SelfTexture(m, self);
    const int32_t side = m.ToInt32(args[1]);
    // A cube has six sides, 0..5, each with its own mip chain.
    if (side < 0 || side > 5) m.Throw(ErrorType::RangeError, 3669);
    UploadBitmap(m, *o->texture, args[0], side, args.size() > 2 ? m.ToInt32(args[2]) : 0);
    return Value();
}

Value CubeUploadFromByteArray(Machine& m, const Value& self, Args args) {
    TextureObject* o = SelfTexture(m, self);
    const int32_t side = m.ToInt32(args[2]);
    if (side < 0 || side > 5) m.Throw(ErrorType::RangeError, 3669);
    UploadBytes(m, *o->texture, args[0], m.ToUint32(args[1]), side, args.size() > 3 ? m.ToInt32(args[3]) : 0);
    return Value();
}

Value RectangleUploadFromBitmapData(Machine& m, const Value& self, Args args) {
    TextureObject* o = SelfTexture(m, self);
    // A rectangle texture has one face and one level, so both are 0.
    UploadBitmap(m, *o->texture, args[0], 0, 0);
    return Value();
}

Value RectangleUploadFromByteArray(Machine& m, const Value& self, Args args) {
    TextureObject* o = SelfTexture(m, self);
    UploadBytes(m, *o->texture, args[0], m.ToUint32(args[1]), 0, 0);
    return Value();
}

// Compressed (ATF) textures are not decoded: the texture reads as black.
Value UploadCompressed(Machine& m, const Value& self, Args args) {
    SelfTexture(m, self);
    // The data must be a ByteArray; nothing in it is read.
    if (!ByteArrayBytes(args[0])) m.Throw(ErrorType::TypeError, 2007, {u"data"});
    return Value();
}

Value SetRenderToBackBuffer(Machine& m, const Value& self, Args) {
    Context3DObject* c = SelfContext(m, self);
    // Passing a null texture returns drawing to the back buffer.
    Device(m, c).SetRenderTarget(nullptr, 0, false);
    return Value();
}

Value SetRenderToTexture(Machine& m, const Value& self, Args args) {
    Context3DObject* c = SelfContext(m, self);
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"texture"});
    auto* t = As<TextureObject>(args[0]);
    // An object of another type is TypeError #1034, naming what was passed.
    if (!t) m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.display3D.textures.TextureBase"});
    const bool depth = Machine::ToBoolean(args[1]);
    // args[2] is skipped; the surface selector is args[3], which defaults to face 0.
    const int32_t face = args.size() > 3 ? m.ToInt32(args[3]) : 0;
    Device(m, c).SetRenderTarget(t->texture, face, depth);
    return Value();
}

Value TextureDispose(Machine& m, const Value& self, Args) {
    TextureObject* o = SelfTexture(m, self);
    // The images are emptied while the texture object remains. A later upload sizes them again
    // through LevelImage.
    for (auto& image : o->texture->images) image.clear();
    return Value();
}

NativeClass Final(const char* qname, const char* base, Allocator alloc, std::vector<NativeMember> members) {
    NativeClass c;
    c.qname = qname;
    c.base = base;
    // Every class made here is final and abstract, with Uninstantiable as its constructor.
    // TextureBase clears the flags afterwards so the texture classes can extend it.
    c.flags = kFinal | kAbstract;
    c.alloc = alloc;
    c.construct = Uninstantiable;
    c.members = std::move(members);
    return c;
}

template <int V>
Value IntValue(Machine&) {
    return Value::Int(V);
}

}  // namespace

Value Stage3DList(Machine& m, const Value&, Args) {
    StageBinding& b = StageBinding::Of(m);
    ClassObject* cls = m.FindClass(std::string_view("flash.display::Stage3D"));
    // The four Stage3Ds are made on the first call and reused afterwards. The returned vector is
    // new on each call, but it holds the same objects.
    while (b.stage3Ds.size() < kStage3DCount) {
        Ref<Object> made = m.Allocate(cls);
        b.stage3Ds.push_back(dynamic_cast<EventDispatcherObject*>(made.get()));
    }
    Value list = m.Construct(Value::Obj(m.VectorOf(cls)), Args());
    for (uint32_t i = 0; i < kStage3DCount; ++i) SetIndex(m, list, i, Value::Obj(b.stage3Ds[i].get()));
    return list;
}

AVM2_NATIVES(stage3d_classes) {
    registry.Add(Since(Final("flash.display::Stage3D", "flash.events::EventDispatcher", AllocateAs<Stage3DObject>,
                       {
                           Getter("x", GetX),
                           Setter("x", SetX),
                           Getter("y", GetY),
                           Setter("y", SetY),
                           Getter("visible", GetVisible),
                           Setter("visible", SetVisible),
                           Getter("context3D", GetContext),
                           Method("requestContext3D", RequestContext3D, 2),
                           Required(Method("requestContext3DMatchingProfiles", RequestContext3DMatchingProfiles, 1), 1),
                       }), 13));
    NativeClass context = Final(
        "flash.display3D::Context3D", "flash.events::EventDispatcher", AllocateAs<Context3DObject>,
        {
            Returns(Getter("backBufferWidth", BackBufferWidth), "int"),
            Returns(Getter("backBufferHeight", BackBufferHeight), "int"),
            Returns(Getter("maxBackBufferWidth", MaxWidth), "int"),
            Setter("maxBackBufferWidth", SetMaxWidth),
            Returns(Getter("maxBackBufferHeight", MaxHeight), "int"),
            Setter("maxBackBufferHeight", SetMaxHeight),
            Returns(Getter("driverInfo", DriverInfo), "String"),
            Returns(Getter("profile", Profile), "String"),
            Returns(Getter("enableErrorChecking", GetErrorChecking), "Boolean"),
            Setter("enableErrorChecking", SetErrorChecking),
            Returns(Getter("supportsVideoTexture", False, kStatic), "Boolean"),
            Declared(Method("clear", Clear, 7), "void", "Number=,Number=,Number=,Number=,Number=,uint=,uint="),
            Required(Declared(Method("configureBackBuffer", ConfigureBackBuffer, 6), "void", "int,int,int,Boolean=,Boolean=,Boolean="), 3),
            Required(Declared(Method("createCubeTexture", CreateCubeTexture, 4), "flash.display3D.textures::CubeTexture", "int,String,Boolean,int="), 3),
            Required(Declared(Method("createIndexBuffer", CreateIndexBuffer, 2), "flash.display3D::IndexBuffer3D", "int,String="), 1),
            // supportsVideoTexture is false: there is no video texture to make.
            Declared(Method("createVideoTexture", [](Machine&, const Value&, Args) { return Value::Null(); }),
                     "flash.display3D.textures::VideoTexture", ""),
            Declared(Method("createProgram", CreateProgram), "flash.display3D::Program3D", ""),
            Required(Declared(Method("createRectangleTexture", CreateRectangleTexture, 4), "flash.display3D.textures::RectangleTexture", "int,int,String,Boolean"), 4),
            Required(Declared(Method("createTexture", CreateTexture, 5), "flash.display3D.textures::Texture", "int,int,String,Boolean,int="), 4),
            Required(Declared(Method("createVertexBuffer", CreateVertexBuffer, 3), "flash.display3D::VertexBuffer3D", "int,int,String="), 2),
            Declared(Method("dispose", Dispose, 1), "void", "Boolean="),
            Required(Declared(Method("drawToBitmapData", DrawToBitmapData, 3), "void", "flash.display::BitmapData"), 1),
            Required(Declared(Method("drawTriangles", DrawTriangles, 3), "void", "flash.display3D::IndexBuffer3D,int=,int="), 1),
            Declared(Method("present", Present), "void", ""),
            Required(Declared(Method("setBlendFactors", SetBlendFactors, 2), "void", "String,String"), 2),
            Required(Declared(Method("setColorMask", SetColorMask, 4), "void", "Boolean,Boolean,Boolean,Boolean"), 4),
            Required(Declared(Method("setCulling", SetCulling, 1), "void", "String"), 1),
            Required(Declared(Method("setDepthTest", SetDepthTest, 2), "void", "Boolean,String"), 2),
            Required(Declared(Method("setProgram", SetProgram, 1), "void", "flash.display3D::Program3D"), 1),
            Required(Declared(Method("setProgramConstantsFromByteArray", SetConstantsFromByteArray, 5), "void", "String,int,int,flash.utils::ByteArray,uint"), 5),
            Required(Declared(Method("setProgramConstantsFromMatrix", SetConstantsFromMatrix, 4), "void", "String,int,flash.geom::Matrix3D,Boolean="), 3),
            Required(Declared(Method("setProgramConstantsFromVector", SetConstantsFromVector, 4), "void", "String,int,__AS3__.vec::Vector.<Number>,int="), 3),
            Declared(Method("setRenderToBackBuffer", SetRenderToBackBuffer), "void", ""),
            Required(Declared(Method("setRenderToTexture", SetRenderToTexture, 5), "void", "flash.display3D.textures::TextureBase,Boolean=,int=,int=,int="), 1),
            Required(Declared(Method("setSamplerStateAt", SetSamplerStateAt, 4), "void", "int,String,String,String"), 4),
            Required(Declared(Method("setScissorRectangle", SetScissorRectangle, 1), "void", "flash.geom::Rectangle"), 1),
            Declared(Method("setStencilActions", SetStencilActions, 5), "void", "String=,String=,String=,String=,String="),
            Declared(Method("setStencilReferenceValue", Nothing, 3), "void", "uint,uint=,uint="),
            Required(Declared(Method("setTextureAt", SetTextureAt, 2), "void", "int,flash.display3D.textures::TextureBase"), 2),
            Required(Declared(Method("setVertexBufferAt", SetVertexBufferAt, 4), "void", "int,flash.display3D::VertexBuffer3D,int=,String="), 2),
        });
    registry.Add(std::move(context));
    registry.Add(Final("flash.display3D::VertexBuffer3D", "Object", AllocateAs<VertexBufferObject>,
                       {
                           Declared(Method("dispose", BufferDispose), "void", ""),
                           Required(Declared(Method("uploadFromByteArray", VertexUploadFromByteArray, 4), "void", "flash.utils::ByteArray,int,int,int"), 4),
                           Required(Declared(Method("uploadFromVector", VertexUploadFromVector, 3), "void", "__AS3__.vec::Vector.<Number>,int,int"), 3),
                       }));
    registry.Add(Final("flash.display3D::IndexBuffer3D", "Object", AllocateAs<IndexBufferObject>,
                       {
                           Declared(Method("dispose", BufferDispose), "void", ""),
                           Required(Declared(Method("uploadFromByteArray", IndexUploadFromByteArray, 4), "void", "flash.utils::ByteArray,int,int,int"), 4),
                           Required(Declared(Method("uploadFromVector", IndexUploadFromVector, 3), "void", "__AS3__.vec::Vector.<uint>,int,int"), 3),
                       }));
    registry.Add(Final("flash.display3D::Program3D", "Object", AllocateAs<ProgramObject>,
                       {
                           Declared(Method("dispose", BufferDispose), "void", ""),
                           Required(Declared(Method("upload", ProgramUpload, 2), "void", "flash.utils::ByteArray,flash.utils::ByteArray"), 2),
                       }));
    NativeClass base = Final("flash.display3D.textures::TextureBase", "flash.events::EventDispatcher",
                             AllocateAs<TextureObject>, {Method("dispose", TextureDispose)});
    // TextureBase must not stay final, because Texture, RectangleTexture, CubeTexture and
    // VideoTexture name it as their base.
    base.flags = 0;
    registry.Add(std::move(base));
    // No allocator is given here; only TextureBase names AllocateAs<TextureObject>.
    registry.Add(Final("flash.display3D.textures::Texture", "flash.display3D.textures::TextureBase", nullptr,
                       {
                           Required(Method("uploadFromBitmapData", TextureUploadFromBitmapData, 2), 1),
                           Required(Method("uploadFromByteArray", TextureUploadFromByteArray, 3), 2),
                           Required(Method("uploadCompressedTextureFromByteArray", UploadCompressed, 3), 2),
                       }));
    registry.Add(Final("flash.display3D.textures::RectangleTexture", "flash.display3D.textures::TextureBase", nullptr,
                       {
                           Required(Method("uploadFromBitmapData", RectangleUploadFromBitmapData, 1), 1),
                           Required(Method("uploadFromByteArray", RectangleUploadFromByteArray, 2), 2),
                       }));
    registry.Add(Final("flash.display3D.textures::CubeTexture", "flash.display3D.textures::TextureBase", nullptr,
                       {
                           Required(Method("uploadFromBitmapData", CubeUploadFromBitmapData, 3), 2),
                           Required(Method("uploadFromByteArray", CubeUploadFromByteArray, 4), 3),
                           Required(Method("uploadCompressedTextureFromByteArray", UploadCompressed, 3), 2),
                       }));
    registry.Add(Final("flash.display3D.textures::VideoTexture", "flash.display3D.textures::TextureBase", nullptr, {}));

    registry.Add(Constants("flash.display3D::Context3DProgramType",
                           {Const<"FRAGMENT", "fragment">(), Const<"VERTEX", "vertex">()}));
    registry.Add(Constants("flash.display3D::Context3DVertexBufferFormat",
                           {Const<"BYTES_4", "bytes4">(), Const<"FLOAT_1", "float1">(), Const<"FLOAT_2", "float2">(),
                            Const<"FLOAT_3", "float3">(), Const<"FLOAT_4", "float4">()}));
    registry.Add(Constants("flash.display3D::Context3DTextureFormat",
                           {Const<"BGRA", "bgra">(), Const<"BGRA_PACKED", "bgraPacked4444">(),
                            Const<"BGR_PACKED", "bgrPacked565">(), Const<"COMPRESSED", "compressed">(),
                            Const<"COMPRESSED_ALPHA", "compressedAlpha">(), Const<"RGBA_HALF_FLOAT", "rgbaHalfFloat">()}));
    registry.Add(Constants("flash.display3D::Context3DBlendFactor",
                           {Const<"DESTINATION_ALPHA", "destinationAlpha">(), Const<"DESTINATION_COLOR", "destinationColor">(),
                            Const<"ONE", "one">(), Const<"ONE_MINUS_DESTINATION_ALPHA", "oneMinusDestinationAlpha">(),
                            Const<"ONE_MINUS_DESTINATION_COLOR", "oneMinusDestinationColor">(),
                            Const<"ONE_MINUS_SOURCE_ALPHA", "oneMinusSourceAlpha">(),
                            Const<"ONE_MINUS_SOURCE_COLOR", "oneMinusSourceColor">(),
                            Const<"SOURCE_ALPHA", "sourceAlpha">(), Const<"SOURCE_COLOR", "sourceColor">(),
                            Const<"ZERO", "zero">()}));
    registry.Add(Constants("flash.display3D::Context3DBufferUsage",
                           {Const<"DYNAMIC_DRAW", "dynamicDraw">(), Const<"STATIC_DRAW", "staticDraw">()}));
    // These masks match the bits Clear passes to the device.
    registry.Add(Constants("flash.display3D::Context3DClearMask",
                           {Constant("ALL", IntValue<7>), Constant("COLOR", IntValue<1>), Constant("DEPTH", IntValue<2>),
                            Constant("STENCIL", IntValue<4>)}));
    registry.Add(Constants("flash.display3D::Context3DCompareMode",
                           {Const<"ALWAYS", "always">(), Const<"EQUAL", "equal">(), Const<"GREATER", "greater">(),
                            Const<"GREATER_EQUAL", "greaterEqual">(), Const<"LESS", "less">(),
                            Const<"LESS_EQUAL", "lessEqual">(), Const<"NEVER", "never">(),
                            Const<"NOT_EQUAL", "notEqual">()}));
    registry.Add(Constants("flash.display3D::Context3DMipFilter",
                           {Const<"MIPLINEAR", "miplinear">(), Const<"MIPNEAREST", "mipnearest">(),
                            Const<"MIPNONE", "mipnone">()}));
    registry.Add(Constants("flash.display3D::Context3DProfile",
                           {Const<"BASELINE", "baseline">(), Const<"BASELINE_CONSTRAINED", "baselineConstrained">(),
                            Const<"BASELINE_EXTENDED", "baselineExtended">(), Const<"STANDARD", "standard">(),
                            Const<"STANDARD_CONSTRAINED", "standardConstrained">(),
                            Const<"STANDARD_EXTENDED", "standardExtended">()}));
    registry.Add(Constants("flash.display3D::Context3DRenderMode",
                           {Const<"AUTO", "auto">(), Const<"SOFTWARE", "software">()}));
    registry.Add(Constants("flash.display3D::Context3DStencilAction",
                           {Const<"DECREMENT_SATURATE", "decrementSaturate">(), Const<"DECREMENT_WRAP", "decrementWrap">(),
                            Const<"INCREMENT_SATURATE", "incrementSaturate">(), Const<"INCREMENT_WRAP", "incrementWrap">(),
                            Const<"INVERT", "invert">(), Const<"KEEP", "keep">(), Const<"SET", "set">(),
                            Const<"ZERO", "zero">()}));
    registry.Add(Constants("flash.display3D::Context3DTextureFilter",
                           {Const<"ANISOTROPIC16X", "anisotropic16x">(), Const<"ANISOTROPIC2X", "anisotropic2x">(),
                            Const<"ANISOTROPIC4X", "anisotropic4x">(), Const<"ANISOTROPIC8X", "anisotropic8x">(),
                            Const<"LINEAR", "linear">(), Const<"NEAREST", "nearest">()}));
    registry.Add(Constants("flash.display3D::Context3DTriangleFace",
                           {Const<"BACK", "back">(), Const<"FRONT", "front">(), Const<"FRONT_AND_BACK", "frontAndBack">(),
                            Const<"NONE", "none">()}));
    registry.Add(Constants("flash.display3D::Context3DWrapMode",
                           {Const<"CLAMP", "clamp">(), Const<"CLAMP_U_REPEAT_V", "clamp_u_repeat_v">(),
                            Const<"REPEAT", "repeat">(), Const<"REPEAT_U_CLAMP_V", "repeat_u_clamp_v">()}));
}

}  // namespace flash::avm2
