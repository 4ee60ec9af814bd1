// Pixel Bender shaders: Shader, ShaderData with its ShaderParameter and ShaderInput
// objects, the type and precision constants, and ShaderJob, which runs a kernel into a
// BitmapData, a ByteArray or a Vector.<Number>. A kernel is read and checked when a
// script hands its bytes over, as the reference player does, so bad bytecode fails there.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/bitmap_objects.h"
#include "flash/avm2/stage/shader_objects.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/render/bitmap_data.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Kernel instructions per pixel that cost one script instruction.
constexpr int64_t kShaderOpsPerInstruction = 16;
// Pixels one job may write (a 4096 x 4096 picture).
constexpr int64_t kMaxJobPixels = int64_t(1) << 24;

// data holds the ShaderData a script or the byteCode setter gave, and precision holds "full" or
// "fast".
class ShaderObject final : public Object {
public:
    using Object::Object;
    Value data;
    Value precision;
    void Trace(Tracer& t) override {
        Object::Trace(t);
        if (data.IsObject()) t.Visit(data.AsObject());
    }
    void ClearRefs() override {
        Object::ClearRefs();
        data = Value();
        precision = Value();
    }
};

// program is the parsed kernel, shared through shared_ptr with every ShaderSetup snapshot taken
// from it. Its parameters and inputs appear to scripts as named properties that Describe sets.
class ShaderDataObject final : public Object {
public:
    using Object::Object;
    std::shared_ptr<const ShaderProgram> program;
};

// index counts only the parameters Describe publishes, not positions in program.parameters. value
// holds an array of numbers, or null when there is no defaultValue.
class ShaderParameterObject final : public Object {
public:
    using Object::Object;
    int index = 0;
    ShaderType type = ShaderType::Float;
    Value value;
    void Trace(Tracer& t) override {
        Object::Trace(t);
        if (value.IsObject()) t.Visit(value.AsObject());
    }
    void ClearRefs() override {
        Object::ClearRefs();
        value = Value();
    }
};

// index and channels come from the kernel's texture. width and height are set by script, or copied
// from a bitmap when one is assigned to input.
class ShaderInputObject final : public Object {
public:
    using Object::Object;
    int index = 0, channels = 0, width = 0, height = 0;
    Value input;
    void Trace(Tracer& t) override {
        Object::Trace(t);
        if (input.IsObject()) t.Visit(input.AsObject());
    }
    void ClearRefs() override {
        Object::ClearRefs();
        input = Value();
    }
};

// width and height are the requested output size, where 0 means the whole bitmap for bitmap
// targets. progress goes from 0 to 1 once start has run.
class ShaderJobObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    Value shader, target;
    int width = 0, height = 0;
    double progress = 0;
    void Trace(Tracer& t) override {
        EventDispatcherObject::Trace(t);
        if (shader.IsObject()) t.Visit(shader.AsObject());
        if (target.IsObject()) t.Visit(target.AsObject());
    }
    void ClearRefs() override {
        EventDispatcherObject::ClearRefs();
        shader = Value();
        target = Value();
    }
};

template <typename T>
Object* Allocate(Machine& m, ClassObject* cls) {
    return new T(m, cls->instanceTraits(), cls->prototype());
}

// Constructs with no arguments, so the class's own constructor runs; for ShaderData that means no
// bytes are read.
Value NewOf(Machine& m, const char* qname) {
    return m.Construct(Value::Obj(m.FindClass(std::string_view(qname))), Args());
}

Value Number(double v) {
    // Whole values inside the int range become int. So 3.0 gives Int 3 and 0.5 stays a Number;
    // 2147483648.0 and -2147483648.0 fail the strict fabs test and stay Numbers, and NaN fails the
    // trunc comparison.
    if (v == std::trunc(v) && std::fabs(v) < 2147483648.0) return Value::Int(static_cast<int32_t>(v));
    return Value::Number(v);
}

Value NumberArray(Machine& m, const std::vector<double>& numbers) {
    std::vector<Value> elements;
    for (double v : numbers) elements.push_back(Number(v));
    return Value::Obj(m.NewArray(std::move(elements)));
}

// A metadata value as scripts read it: text, one number, or an array of numbers.
Value MetadataValue(Machine& m, const ShaderMetadata& meta, bool single) {
    if (meta.type == ShaderType::String) {
        std::u16string text;
        // Each byte becomes one UTF-16 code unit; no multi-byte decoding is done.
        for (unsigned char c : meta.text) text.push_back(c);
        return Str(m, std::move(text));
    }
    if (single && meta.numbers.size() == 1) return Number(meta.numbers[0]);
    return NumberArray(m, meta.numbers);
}

// The key is widened byte by byte, just like metadata text, and set as a public property.
void SetNamed(Machine& m, const Value& o, const std::string& name, const Value& v) {
    std::u16string key;
    for (unsigned char c : name) key.push_back(c);
    StringRef s = m.NewString(std::move(key));
    PropName n = m.Public(s.get());
    m.SetProperty(o, n, v);
}

// --- Shader ---

ShaderObject* SelfShader(Machine& m, const Value& self) { return m.This<ShaderObject>(self, "Shader"); }

Value SetByteCode(Machine& m, const Value& self, Args args) {
    ShaderObject* s = SelfShader(m, self);
    // A null or undefined argument clears data without building a ShaderData.
    if (args[0].IsNullish()) {
        s->data = Value::Null();
        return Value();
    }
    Value a[1] = {args[0]};
    // Constructing ShaderData parses the bytes at once. If parsing throws, the assignment never
    // happens, so data keeps its previous value.
    s->data = m.Construct(Value::Obj(m.FindClass(std::string_view("flash.display::ShaderData"))), Args(a, 1));
    return Value();
}

Value ConstructShader(Machine& m, const Value& self, Args args) {
    // precision is set before byteCode, so it holds "full" even if reading the bytecode throws.
    SelfShader(m, self)->precision = Ascii(m, "full");
    if (!args[0].IsNullish()) m.Set(self, "byteCode", args[0]);
    return Value();
}

Value GetData(Machine& m, const Value& self, Args) {
    const Value& d = SelfShader(m, self)->data;
    // data is undefined until first set, and it reads as null.
    return d.IsUndefined() ? Value::Null() : d;
}
Value PutData(Machine& m, const Value& self, Args args) {
    SelfShader(m, self)->data = args[0];
    return Value();
}
Value GetPrecision(Machine& m, const Value& self, Args) { return SelfShader(m, self)->precision; }
Value PutPrecision(Machine& m, const Value& self, Args args) {
    std::u16string p = Text(m, args[0]);
    // Only "full" and "fast" are accepted; anything else throws before precision changes.
    if (p != u"full" && p != u"fast") m.Throw(ErrorType::ArgumentError, 2008, {u"precisionHint"});
    SelfShader(m, self)->precision = Str(m, std::move(p));
    return Value();
}

// --- ShaderData ---

// The frame the reference player shows for reading the bytes.
MethodInfo& ReadFrame() {
    // The static local is built once, on first use, and lives for the whole program.
    static MethodInfo* frame = [] {
        auto* mi = new MethodInfo();
        mi->traitName = String::FromAscii("flash.display::ShaderData/_setByteCode");
        mi->role = MethodInfo::Role::Method;
        return mi;
    }();
    return *frame;
}

// Publishes a program on a ShaderData. It sets the kernel metadata, the kernel's name under
// "name", one ShaderParameter per visible parameter and one ShaderInput per texture, each as a
// property named after it.
void Describe(Machine& m, const Value& self, const ShaderProgram& p) {
    // Sorted by name, so that scripts listing them see one order.
    std::vector<std::pair<std::string, Value>> entries;
    for (const ShaderMetadata& meta : p.metadata) entries.push_back({meta.key, MetadataValue(m, meta, true)});
    // If the metadata also has a "name" key, both entries survive. The stable sort keeps the
    // metadata one first, so this kernel name is set last and wins.
    entries.push_back({"name", MetadataValue(m, {"name", ShaderType::String, {}, p.name}, true)});
    int index = 0;
    for (const ShaderParameter& param : p.parameters) {
        // Outputs and names starting with "_" are skipped, and index counts only the parameters
        // kept. For example, with [_OutCoord, amount, dst as output], amount gets index 0.
        if (param.output || param.name.starts_with("_")) continue;
        Value o = NewOf(m, "flash.display::ShaderParameter");
        auto* po = static_cast<ShaderParameterObject*>(o.AsObject());
        po->index = index++;
        po->type = param.type;
        po->value = Value::Null();
        for (const ShaderMetadata& meta : param.metadata) {
            Value v = MetadataValue(m, meta, false);
            // Only a numeric defaultValue seeds value; every other metadata entry just becomes a
            // property of the same name.
            if (meta.key == "defaultValue" && meta.type != ShaderType::String) po->value = NumberArray(m, meta.numbers);
            SetNamed(m, o, meta.key, v);
        }
        // name is set after the metadata, so a metadata entry keyed "name" on a parameter is
        // overwritten.
        SetNamed(m, o, "name", MetadataValue(m, {"name", ShaderType::String, {}, param.name}, true));
        entries.push_back({param.name, o});
    }
    for (const ShaderTexture& t : p.textures) {
        Value o = NewOf(m, "flash.display::ShaderInput");
        auto* io = static_cast<ShaderInputObject*>(o.AsObject());
        io->index = t.index;
        io->channels = t.channels;
        io->input = Value::Null();
        SetNamed(m, o, "name", MetadataValue(m, {"name", ShaderType::String, {}, t.name}, true));
        entries.push_back({t.name, o});
    }
    // std::string compares byte by byte, so "Zoom" sorts before "amount".
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, v] : entries) SetNamed(m, self, name, v);
}

Value ReadByteCode(Machine& m, const Value& self, Args args) {
    auto* d = m.This<ShaderDataObject>(self, "ShaderData");
    // Anything but a ByteArray fails here before parsing.
    std::vector<uint8_t>* bytes = ByteArrayBytes(args[0]);
    if (!bytes) m.Throw(ErrorType::ArgumentError, 2004);
    // The program is parsed into a new object and stored only on the Ok path, so a failed read
    // leaves the ShaderData without a new program.
    auto program = std::make_shared<ShaderProgram>();
    switch (ReadShaderProgram(*bytes, *program)) {
    case ShaderReadResult::Invalid: m.Throw(ErrorType::ArgumentError, 2004);
    case ShaderReadResult::EndOfFile: m.Throw(ErrorType::EOFError, 2030);
    case ShaderReadResult::Ok: break;
    }
    d->program = program;
    Describe(m, self, *program);
    return Value();
}

// A null or undefined argument leaves a ShaderData with no program; Snapshot then returns nullptr,
// so a ShaderJob on it throws when started.
Value ConstructData(Machine& m, const Value& self, Args args) {
    m.This<ShaderDataObject>(self, "ShaderData");
    if (args[0].IsNullish()) return Value();
    // The read runs under the frame that ReadFrame names for as long as the guard lives.
    CallGuard frame(m, &ReadFrame());
    return ReadByteCode(m, self, args);
}

// --- ShaderParameter and ShaderInput ---

ShaderParameterObject* SelfParam(Machine& m, const Value& self) {
    return m.This<ShaderParameterObject>(self, "ShaderParameter");
}
Value ParamIndex(Machine& m, const Value& self, Args) { return Value::Int(SelfParam(m, self)->index); }
Value ParameterTypeName(Machine& m, const Value& self, Args) { return Ascii(m, ShaderTypeName(SelfParam(m, self)->type)); }
Value ParamValue(Machine& m, const Value& self, Args) { return SelfParam(m, self)->value; }
Value PutParamValue(Machine& m, const Value& self, Args args) {
    // undefined is stored as null; any other value, even one that is not an array, is kept as
    // given.
    SelfParam(m, self)->value = args[0].IsUndefined() ? Value::Null() : args[0];
    return Value();
}

ShaderInputObject* SelfInput(Machine& m, const Value& self) { return m.This<ShaderInputObject>(self, "ShaderInput"); }
Value InputIndex(Machine& m, const Value& self, Args) { return Value::Int(SelfInput(m, self)->index); }
Value InputChannels(Machine& m, const Value& self, Args) { return Value::Int(SelfInput(m, self)->channels); }
Value InputWidth(Machine& m, const Value& self, Args) { return Value::Int(SelfInput(m, self)->width); }
Value InputHeight(Machine& m, const Value& self, Args) { return Value::Int(SelfInput(m, self)->height); }
// Any int is accepted; ImageOf later clamps negative sizes to 0.
Value PutInputWidth(Machine& m, const Value& self, Args args) {
    SelfInput(m, self)->width = m.ToInt32(args[0]);
    return Value();
}
Value PutInputHeight(Machine& m, const Value& self, Args args) {
    SelfInput(m, self)->height = m.ToInt32(args[0]);
    return Value();
}
Value InputInput(Machine& m, const Value& self, Args) { return SelfInput(m, self)->input; }

bool IsNumberVector(Machine& m, const Value& v) {
    return v.IsObject() && m.ClassOf(v) == m.VectorOf(m.numberClass());
}

Value PutInputInput(Machine& m, const Value& self, Args args) {
    const Value& v = args[0];
    // Only null, undefined, a BitmapData, a ByteArray or a Vector.<Number> pass. Anything else
    // throws before the input changes.
    if (!v.IsNullish() && !BitmapIdOf(m, v) && !ByteArrayBytes(v) && !IsNumberVector(m, v))
        m.Throw(ErrorType::TypeError, 2005, {u"0", u"input"});
    ShaderInputObject* in = SelfInput(m, self);
    in->input = v.IsUndefined() ? Value::Null() : v;
    // A bitmap overrides any width and height set by script. For ByteArray and Vector inputs, the
    // script-set sizes stay in force.
    if (uint32_t id = BitmapIdOf(m, v)) {
        const auto& table = StageBinding::Of(m).state().bitmaps;
        const BitmapData& b = *table.at(id);
        in->width = b.Width();
        in->height = b.Height();
    }
    return Value();
}

// --- Running ---

bool LittleEndian(Machine& m, const Value& byteArray) { return Text(m, m.Get(byteArray, "endian")) == u"littleEndian"; }

// Reads four bytes as an IEEE single. The bytes 3F 80 00 00 read big-endian give the bits
// 0x3F800000, which is 1.0f; read little-endian, the same float is stored as 00 00 80 3F.
float FloatAt(const std::vector<uint8_t>& bytes, size_t at, bool little) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t b = bytes[at + (little ? 3 - i : i)];
        bits = bits << 8 | b;
    }
    return std::bit_cast<float>(bits);
}

// The picture a texture reads; scripts' bitmaps are read as straight colour.
ShaderImage ImageOf(Machine& m, const ShaderInputObject& in, int channels) {
    ShaderImage img;
    img.channels = channels;
    const Value& v = in.input;
    // The colour is split into red, green, blue and alpha, each divided by 255, and truncated to
    // the texture's channels. So 0x80FF0000 with 3 channels gives 1, 0, 0, and the alpha (about
    // 0.502) is dropped.
    if (uint32_t id = BitmapIdOf(m, v)) {
        const BitmapData& b = *StageBinding::Of(m).state().bitmaps.at(id);
        img.width = b.Width();
        img.height = b.Height();
        img.pixels.resize(size_t(img.width) * img.height * channels);
        float* p = img.pixels.data();
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint32_t c = b.GetPixel32(x, y);
                float rgba[4] = {float((c >> 16) & 255) / 255, float((c >> 8) & 255) / 255, float(c & 255) / 255,
                                 float(c >> 24) / 255};
                for (int k = 0; k < channels; ++k) *p++ = rgba[k];
            }
        return img;
    }
    // Non-bitmap inputs use the script-set size, clamped to at least 0. Over the limit (for
    // example 5000 x 5000, which is 25,000,000 pixels) throws before anything is allocated.
    int64_t w = std::max(in.width, 0), h = std::max(in.height, 0);
    if (w * h > kMaxJobPixels) m.Throw(ErrorType::ArgumentError, 2004);
    // count is the number of float values. A 10 x 10 input with 4 channels needs 400 floats, so a
    // ByteArray needs at least 1600 bytes.
    size_t count = size_t(w * h) * channels;
    if (std::vector<uint8_t>* bytes = ByteArrayBytes(v)) {
        if (bytes->size() < count * 4) m.Throw(ErrorType::ArgumentError, 2004);
        bool little = LittleEndian(m, v);
        img.width = int(w);
        img.height = int(h);
        for (size_t i = 0; i < count; ++i) img.pixels.push_back(FloatAt(*bytes, i * 4, little));
    } else if (IsNumberVector(m, v)) {
        // The Vector must hold at least count elements; extra elements are ignored.
        if (LengthOf(m, v) < count) m.Throw(ErrorType::ArgumentError, 2004);
        img.width = int(w);
        img.height = int(h);
        for (size_t i = 0; i < count; ++i)
            img.pixels.push_back(static_cast<float>(m.ToNumber(GetIndex(m, v, static_cast<uint32_t>(i)))));
    }
    return img;
}

// The values of a parameter; anything but numbers where the kernel reads is refused.
bool ParameterValues(Machine& m, const ShaderParameter& param, const Value& v, std::vector<double>& out) {
    if (!v.IsObject()) return true;
    uint32_t n = std::min<uint32_t>(LengthOf(m, v), static_cast<uint32_t>(ShaderTypeSize(param.type)));
    for (uint32_t i = 0; i < n; ++i) {
        Value e = GetIndex(m, v, i);
        // A non-number element, such as the string "1", fails the whole snapshot, which makes
        // ShaderJob.start throw.
        if (!e.IsNumber()) return false;
        double d = m.ToNumber(e);
        out.push_back(ShaderTypeIsFloat(param.type) ? d : std::trunc(std::isfinite(d) ? d : 0));
    }
    return true;
}

// The kernel with the data's current values; nullptr when a value does not fit.
std::shared_ptr<ShaderSetup> Snapshot(Machine& m, const Value& shader, bool openInputs) {
    auto* s = shader.IsObject() ? dynamic_cast<ShaderObject*>(shader.AsObject()) : nullptr;
    auto* d = s && s->data.IsObject() ? dynamic_cast<ShaderDataObject*>(s->data.AsObject()) : nullptr;
    // A non-Shader value, a Shader without ShaderData, or ShaderData without a program gives
    // nullptr.
    if (!d || !d->program) return nullptr;
    auto snap = std::make_shared<ShaderSetup>();
    snap->program = d->program;
    const ShaderProgram& p = *d->program;
    snap->inputs.values.resize(p.parameters.size());
    for (size_t i = 0; i < p.parameters.size(); ++i) {
        const ShaderParameter& param = p.parameters[i];
        if (param.output || param.name.starts_with("_")) continue;
        std::u16string key(param.name.begin(), param.name.end());
        // The parameter object is found by the property name Describe set. If a script replaced
        // that property with something else, the parameter contributes no values.
        Value o = m.Get(s->data, m.NewString(std::move(key)).get());
        auto* po = o.IsObject() ? dynamic_cast<ShaderParameterObject*>(o.AsObject()) : nullptr;
        if (po && !ParameterValues(m, param, po->value, snap->inputs.values[i])) return nullptr;
    }
    for (const ShaderTexture& t : p.textures) {
        // textures is grown to cover each texture's index, so indices may be sparse and gaps stay
        // default.
        if (snap->inputs.textures.size() <= t.index) snap->inputs.textures.resize(t.index + 1);
        std::u16string key(t.name.begin(), t.name.end());
        Value o = m.Get(s->data, m.NewString(std::move(key)).get());
        auto* io = o.IsObject() ? dynamic_cast<ShaderInputObject*>(o.AsObject()) : nullptr;
        // An unbound texture still gets its channel count but no pixels.
        if (!io || io->input.IsNullish()) {
            if (openInputs) snap->openTextures.push_back(t.index);
            snap->inputs.textures[t.index].channels = t.channels;
            continue;
        }
        snap->inputs.textures[t.index] = ImageOf(m, *io, t.channels);
    }
    return snap;
}

ShaderJobObject* SelfJob(Machine& m, const Value& self) { return m.This<ShaderJobObject>(self, "ShaderJob"); }

Value ConstructJob(Machine& m, const Value& self, Args args) {
    ShaderJobObject* j = SelfJob(m, self);
    j->shader = args[0].IsUndefined() ? Value::Null() : args[0];
    j->target = args[1].IsUndefined() ? Value::Null() : args[1];
    // A missing size stays 0, which Start reads as the whole bitmap for a bitmap target.
    j->width = args.size() > 2 ? m.ToInt32(args[2]) : 0;
    j->height = args.size() > 3 ? m.ToInt32(args[3]) : 0;
    return Value();
}

// Called later with (job, bitmapData, byteArray, vector); it builds a "complete" ShaderEvent
// carrying those three and dispatches it on the job.
Value DispatchComplete(Machine& m, const Value&, Args args) {
    Value eventArgs[6] = {Ascii(m, "complete"), Value::Bool(false), Value::Bool(false), args[1], args[2], args[3]};
    Value event = m.Construct(Value::Obj(m.FindClass(std::string_view("flash.events::ShaderEvent"))), Args(eventArgs, 6));
    Value a[1] = {event};
    m.CallMethod(args[0], "dispatchEvent", Args(a, 1));
    return Value();
}

Value Start(Machine& m, const Value& self, Args args) {
    ShaderJobObject* j = SelfJob(m, self);
    // The kernel runs synchronously below either way; wait only decides whether a complete event
    // is scheduled.
    bool wait = Machine::ToBoolean(args[0]);
    Value target = j->target;
    uint32_t bitmapId = BitmapIdOf(m, target);
    std::vector<uint8_t>* bytes = ByteArrayBytes(target);
    bool vector = IsNumberVector(m, target);
    // The target is checked before the shader, so a bad target throws even when the shader is also
    // unusable.
    if (!bitmapId && !bytes && !vector) m.Throw(ErrorType::ArgumentError, 2004);
    std::shared_ptr<ShaderSetup> snap = Snapshot(m, j->shader, false);
    if (!snap) m.Throw(ErrorType::ArgumentError, 2004);
    const ShaderProgram& p = *snap->program;
    const ShaderParameter* output = p.Output();
    if (!output) m.Throw(ErrorType::ArgumentError, 2004);
    int outSize = ShaderTypeSize(output->type);
    int width = j->width, height = j->height;
    if (bitmapId) {
        // A bitmap target needs a float3 or float4 output; int, bool, matrix or narrower outputs
        // throw.
        if (outSize < 3 || outSize > 4 || !ShaderTypeIsFloat(output->type)) m.Throw(ErrorType::ArgumentError, 2162);
        const BitmapData& b = *StageBinding::Of(m).state().bitmaps.at(bitmapId);
        // A size of 0 or less means the whole bitmap, and larger sizes are clamped. So a 500 x 100
        // job on a 200 x 200 bitmap runs at 200 x 100.
        if (width <= 0) width = b.Width();
        if (height <= 0) height = b.Height();
        width = std::min(width, b.Width());
        height = std::min(height, b.Height());
    }
    // Negative sizes for non-bitmap targets throw; 0 is allowed and gives no output.
    if (width < 0 || height < 0 || int64_t(width) * height > kMaxJobPixels) m.Throw(ErrorType::ArgumentError, 2004);
    // The job is charged ShaderWork's estimate divided by 16, plus one, so even an empty job costs
    // one instruction. An estimate of 1600 costs 101.
    m.Spend(uint64_t(ShaderWork(p, width, height) / kShaderOpsPerInstruction) + 1);
    std::vector<float> out;
    // channels is passed to RunShader, and its value afterwards is the stride used to step through
    // out below.
    int channels = 4;
    RunShader(p, snap->inputs, width, height, out, channels);
    if (bitmapId) {
        BitmapData& b = *WritableBitmap(StageBinding::Of(m).state(), bitmapId);
        auto byte = [](float v) -> uint32_t {
            // The negated test sends NaN as well as values at or below 0 to 0.
            if (!(v > 0)) return 0;
            // 1 and above give 255; otherwise the value is rounded, so 0.5 gives lround(127.5),
            // which is 128.
            return v >= 1 ? 255 : static_cast<uint32_t>(std::lround(v * 255));
        };
        const float* o = out.data();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, o += channels) {
                // A three-channel output is written fully opaque.
                uint32_t a = channels == 4 ? byte(o[3]) : 255;
                b.SetPixel32(x, y, a << 24 | byte(o[0]) << 16 | byte(o[1]) << 8 | byte(o[2]));
            }
    } else if (bytes) {
        bool little = LittleEndian(m, target);
        // The ByteArray is resized to exactly four bytes per output float, replacing its old
        // contents; the byte order follows its endian property.
        bytes->resize(out.size() * 4);
        for (size_t i = 0; i < out.size(); ++i) {
            uint32_t bits = std::bit_cast<uint32_t>(out[i]);
            // Big-endian writes the most significant byte first, so 1.0f becomes 3F 80 00 00.
            for (int k = 0; k < 4; ++k) (*bytes)[i * 4 + k] = uint8_t(bits >> (little ? 8 * k : 24 - 8 * k));
        }
    } else {
        // The Vector is resized to the output count, and each float is stored as a Number.
        SetLength(m, target, static_cast<uint32_t>(out.size()));
        for (size_t i = 0; i < out.size(); ++i) SetIndex(m, target, static_cast<uint32_t>(i), Value::Number(out[i]));
    }
    j->progress = 1;
    // start(false) schedules the complete event, with the target placed in the slot matching its
    // kind and null in the other two; start(true) raises no event.
    if (!wait) {
        Value none = Value::Null();
        std::vector<Value> callArgs = {self, bitmapId ? target : none, bytes ? target : none, vector ? target : none};
        Value fn = Value::Obj(m.NewNativeFunction(DispatchComplete, "dispatchComplete", 4));
        StageBinding::Of(m).ScheduleCall(fn, std::move(callArgs), 0, false);
    }
    return Value();
}

// There is never a job in flight to stop, because start finishes the run before it returns.
Value Cancel(Machine&, const Value&, Args) { return Value(); }
Value JobShader(Machine& m, const Value& self, Args) { return SelfJob(m, self)->shader; }
Value PutJobShader(Machine& m, const Value& self, Args args) {
    SelfJob(m, self)->shader = args[0];
    return Value();
}
Value JobTarget(Machine& m, const Value& self, Args) { return SelfJob(m, self)->target; }
Value PutJobTarget(Machine& m, const Value& self, Args args) {
    SelfJob(m, self)->target = args[0];
    return Value();
}
Value JobWidth(Machine& m, const Value& self, Args) { return Value::Int(SelfJob(m, self)->width); }
Value PutJobWidth(Machine& m, const Value& self, Args args) {
    SelfJob(m, self)->width = m.ToInt32(args[0]);
    return Value();
}
Value JobHeight(Machine& m, const Value& self, Args) { return Value::Int(SelfJob(m, self)->height); }
Value PutJobHeight(Machine& m, const Value& self, Args args) {
    SelfJob(m, self)->height = m.ToInt32(args[0]);
    return Value();
}
Value JobProgress(Machine& m, const Value& self, Args) { return Value::Number(SelfJob(m, self)->progress); }

// --- ShaderEvent ---

Value ConstructEvent(Machine& m, const Value& self, Args args) {
    auto* e = m.This<EventObject>(self, "ShaderEvent");
    e->type = Value::Str(m.ToString(args[0]));
    e->bubbles = Machine::ToBoolean(args[1]);
    e->cancelable = Machine::ToBoolean(args[2]);
    // Extras left undefined are stored as null; each one is set as the property of the same name.
    m.Set(self, "bitmapData", args[3].IsUndefined() ? Value::Null() : args[3]);
    m.Set(self, "byteArray", args[4].IsUndefined() ? Value::Null() : args[4]);
    m.Set(self, "vector", args[5].IsUndefined() ? Value::Null() : args[5]);
    return Value();
}

Value CloneEvent(Machine& m, const Value& self, Args) {
    auto* e = m.This<EventObject>(self, "ShaderEvent");
    Value a[6] = {e->type, Value::Bool(e->bubbles), Value::Bool(e->cancelable), m.Get(self, "bitmapData"),
                  m.Get(self, "byteArray"), m.Get(self, "vector")};
    // Constructs the same class with the current values, so a subclass's clone stays that
    // subclass.
    return m.Construct(Value::Obj(e->classObject()), Args(a, 6));
}

Value EventToString(Machine& m, const Value& self, Args) {
    Value a[] = {Ascii(m, "ShaderEvent"), Ascii(m, "type"), Ascii(m, "bubbles"), Ascii(m, "cancelable"),
                 Ascii(m, "eventPhase"), Ascii(m, "bitmapData"), Ascii(m, "byteArray"), Ascii(m, "vector")};
    return m.CallMethod(self, "formatToString", Args(a, std::size(a)));
}

Value Null(Machine&) { return Value::Null(); }

template <const char* V>
Value Name(Machine& m) {
    return Ascii(m, V);
}

constexpr char kFloat[] = "float", kFloat2[] = "float2", kFloat3[] = "float3", kFloat4[] = "float4",
               kMatrix2[] = "matrix2x2", kMatrix3[] = "matrix3x3", kMatrix4[] = "matrix4x4", kInt[] = "int",
               kInt2[] = "int2", kInt3[] = "int3", kInt4[] = "int4", kBool[] = "bool", kBool2[] = "bool2",
               kBool3[] = "bool3", kBool4[] = "bool4", kFull[] = "full", kFast[] = "fast", kComplete[] = "complete";

}  // namespace

// Entry point for callers outside this file. Unlike Start, it records unbound textures in
// openTextures.
std::shared_ptr<const ShaderSetup> ShaderSetupOf(Machine& m, const Value& shader) {
    return Snapshot(m, shader, true);
}

// Builds a script-visible Shader from a ShaderSetup, the reverse of ShaderSetupOf. Without a
// program, the Shader has no data and reads it as null.
Value ShaderObjectOf(Machine& m, const ShaderSetup& setup) {
    Value shader = NewOf(m, "flash.display::Shader");
    if (!setup.program) return shader;
    Value data = NewOf(m, "flash.display::ShaderData");
    static_cast<ShaderDataObject*>(data.AsObject())->program = setup.program;
    Describe(m, data, *setup.program);
    const ShaderProgram& p = *setup.program;
    // Both bounds are checked, because values may be shorter than the parameter list.
    for (size_t i = 0; i < p.parameters.size() && i < setup.inputs.values.size(); ++i) {
        const ShaderParameter& param = p.parameters[i];
        // Parameters with no snapshot values keep the value Describe derived from their
        // defaultValue.
        if (param.output || param.name.starts_with("_") || setup.inputs.values[i].empty()) continue;
        std::u16string key(param.name.begin(), param.name.end());
        Value o = m.Get(data, m.NewString(std::move(key)).get());
        if (auto* po = o.IsObject() ? dynamic_cast<ShaderParameterObject*>(o.AsObject()) : nullptr)
            po->value = NumberArray(m, setup.inputs.values[i]);
    }
    // data is assigned directly rather than through byteCode, so the bytes are not parsed a second
    // time.
    SelfShader(m, shader)->data = data;
    return shader;
}

AVM2_NATIVES(shader_classes) {
    NativeClass shader;
    shader.qname = "flash.display::Shader";
    shader.alloc = Allocate<ShaderObject>;
    shader.construct = ConstructShader;
    shader.length = 1;
    shader.members = {
        Setter("byteCode", SetByteCode), Getter("data", GetData), Setter("data", PutData),
        Getter("precisionHint", GetPrecision), Setter("precisionHint", PutPrecision),
    };
    registry.Add(Since(std::move(shader), 10));

    NativeClass data;
    data.qname = "flash.display::ShaderData";
    data.flags = kDynamic | kFinal;
    data.alloc = Allocate<ShaderDataObject>;
    data.construct = ConstructData;
    data.length = 1;
    registry.Add(Since(std::move(data), 10));

    NativeClass param;
    param.qname = "flash.display::ShaderParameter";
    param.flags = kDynamic | kFinal;
    param.alloc = Allocate<ShaderParameterObject>;
    param.members = {
        Getter("index", ParamIndex), Getter("type", ParameterTypeName),
        Getter("value", ParamValue), Setter("value", PutParamValue),
    };
    registry.Add(Since(std::move(param), 10));

    NativeClass input;
    input.qname = "flash.display::ShaderInput";
    input.flags = kDynamic | kFinal;
    input.alloc = Allocate<ShaderInputObject>;
    input.members = {
        Getter("index", InputIndex), Getter("channels", InputChannels),
        Getter("width", InputWidth), Setter("width", PutInputWidth),
        Getter("height", InputHeight), Setter("height", PutInputHeight),
        Getter("input", InputInput), Setter("input", PutInputInput),
    };
    registry.Add(Since(std::move(input), 10));

    NativeClass job;
    job.qname = "flash.display::ShaderJob";
    job.base = "flash.events::EventDispatcher";
    job.alloc = Allocate<ShaderJobObject>;
    job.construct = ConstructJob;
    job.length = 4;
    job.members = {
        Method("start", Start, 1), Method("cancel", Cancel),
        Getter("shader", JobShader), Setter("shader", PutJobShader),
        Getter("target", JobTarget), Setter("target", PutJobTarget),
        Getter("width", JobWidth), Setter("width", PutJobWidth),
        Getter("height", JobHeight), Setter("height", PutJobHeight),
        Getter("progress", JobProgress),
    };
    registry.Add(Since(std::move(job), 10));

    NativeClass type;
    type.qname = "flash.display::ShaderParameterType";
    type.flags = kFinal;
    type.members = {
        Constant("FLOAT", Name<kFloat>), Constant("FLOAT2", Name<kFloat2>), Constant("FLOAT3", Name<kFloat3>),
        Constant("FLOAT4", Name<kFloat4>), Constant("MATRIX2X2", Name<kMatrix2>),
        Constant("MATRIX3X3", Name<kMatrix3>), Constant("MATRIX4X4", Name<kMatrix4>), Constant("INT", Name<kInt>),
        Constant("INT2", Name<kInt2>), Constant("INT3", Name<kInt3>), Constant("INT4", Name<kInt4>),
        Constant("BOOL", Name<kBool>), Constant("BOOL2", Name<kBool2>), Constant("BOOL3", Name<kBool3>),
        Constant("BOOL4", Name<kBool4>),
    };
    registry.Add(Since(std::move(type), 10));

    NativeClass precision;
    precision.qname = "flash.display::ShaderPrecision";
    precision.flags = kFinal;
    precision.members = {Constant("FULL", Name<kFull>), Constant("FAST", Name<kFast>)};
    registry.Add(Since(std::move(precision), 10));

    NativeClass event;
    event.qname = "flash.events::ShaderEvent";
    // The six parameters match, in order, the arguments ConstructEvent reads and DispatchComplete
    // passes.
    event.constructorParams = "String,Boolean=,Boolean=,flash.display::BitmapData=,flash.utils::ByteArray=,__AS3__.vec::Vector.<Number>=";
    event.base = "flash.events::Event";
    event.construct = ConstructEvent;
    event.length = 6;
    event.members = {
        Constant("COMPLETE", Name<kComplete>),
        Returns(Variable("bitmapData", Null, BuiltinType::Any, kDeclaredAccessor), "flash.display::BitmapData"),
        Returns(Variable("byteArray", Null, BuiltinType::Any, kDeclaredAccessor), "flash.utils::ByteArray"),
        Returns(Variable("vector", Null, BuiltinType::Any, kDeclaredAccessor), "__AS3__.vec::Vector.<Number>"),
        Declared(Method("clone", CloneEvent), "flash.events::Event", ""), Declared(Method("toString", EventToString), "String", ""),
    };
    registry.Add(std::move(event));
}

}  // namespace flash::avm2
