/*
 * Validates and interprets AGAL shader bytecode. ReadProgram checks the header and each 24-byte
 * token against per-shader register rules. It turns the tokens into a Program's instructions and
 * records which attributes, varyings and samplers the program reads and which varyings it writes.
 * Run executes a validated Program on a Registers set, one pass per call. It tracks nested
 * conditionals and pairs each derivative or texture read with the same read recorded by
 * neighbouring runs to form differences.
 */
#include "flash/render/agal_program.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace flash::agal {

namespace {

// The header is a 0xA0 byte, a little-endian 32-bit version, a 0xA1 byte and the shader type byte.
constexpr size_t kHeaderSize = 7;
// A token holds a 32-bit opcode, a 4-byte destination and two 8-byte source slots. For tex, the
// second slot carries sampler flags.
constexpr size_t kTokenSize = 24;

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

const char* TypeName(ShaderType t) { return t == ShaderType::Vertex ? "vertex" : "fragment"; }

enum Operands : uint8_t { kNone = 0, kOne = 1, kTwo = 2 };

struct OpInfo {
    bool known = false;
    uint8_t sources = kNone;
    bool writes = true;
};

// Gives each known opcode its source count and whether it writes a destination. Conditionals, els,
// eif and kil write nothing. An unknown opcode yields known false, which ReadProgram rejects.
OpInfo Info(uint32_t op) {
    switch (op) {
    case kMov: case kRcp: case kFrc: case kSqt: case kRsq: case kLog: case kExp: case kNrm: case kSin: case kCos:
    case kAbs: case kNeg: case kSat: case kDdx: case kDdy:
        return {true, kOne, true};
    case kAdd: case kSub: case kMul: case kDiv: case kMin: case kMax: case kPow: case kCrs: case kDp3: case kDp4:
    case kM33: case kM44: case kM34: case kSge: case kSlt: case kSgn: case kSeq: case kSne: case kTex:
        return {true, kTwo, true};
    case kIfe: case kIne: case kIfg: case kIfl:
        return {true, kTwo, false};
    case kEls: case kEif:
        return {true, kNone, false};
    case kKil:
        return {true, kOne, false};
    default:
        return {};
    }
}

// Source slot bytes: register number in 0-1, offset in 2, swizzle in 3, register type in 4, index
// register type in 5, index component in the low two bits of 6, and the indirect flag in the top
// bit of 7.
Source ReadSource(const uint8_t* p) {
    Source s;
    s.number = U16(p);
    s.offset = p[2];
    s.swizzle = p[3];
    s.type = p[4];
    s.indexType = p[5];
    s.indexSelect = p[6] & 3;
    s.indirect = (p[7] & 0x80) != 0;
    return s;
}

// Sampler slot: number in bytes 0-1, signed lod bias in byte 2, then nibble pairs in bytes 5-7.
// Bytes 3 and 4 are not read.
SamplerFlags ReadSampler(const uint8_t* p) {
    SamplerFlags f;
    f.number = U16(p);
    f.lodBias = static_cast<int8_t>(p[2]);
    f.format = p[5] & 15;
    f.dimension = p[5] >> 4;
    f.special = p[6] & 15;
    f.wrap = p[6] >> 4;
    f.mip = p[7] & 15;
    f.filter = p[7] >> 4;
    return f;
}

// Register files a program may name, by type.
int FileSize(ShaderType t, uint8_t type) {
    // A size of 0 means this shader type cannot name the file at all, so any number in it fails
    // the range checks. Unknown types also get 0.
    switch (type) {
    case kAttribute: return t == ShaderType::Vertex ? kAttributes : 0;
    case kConstant: return t == ShaderType::Vertex ? kVertexConstants : kFragmentConstants;
    case kTemporary: return kTemporaries;
    case kOutput: return 1;
    case kVarying: return kVaryings;
    case kSampler: return t == ShaderType::Fragment ? kSamplers : 0;
    case kDepthOutput: return t == ShaderType::Fragment ? 1 : 0;
    default: return 0;
    }
}

// Holds the shader type, version and the caller's error, plus the 1-based token under check so
// that failures can name it. Fail returns false, so callers can return its result directly.
struct Checker {
    ShaderType type;
    uint32_t version;
    ValidationError& error;
    size_t token = 0;

    bool Fail(int id, std::vector<std::string> args) {
        error.id = id;
        error.argumentError = false;
        error.args = std::move(args);
        return false;
    }
    std::string Token() const { return std::to_string(token); }

    bool CheckDestination(const Destination& d) {
        const char* where = "destination operand";
        auto fail = [&](int id) { return Fail(id, {where, Token(), TypeName(type)}); };
        switch (d.type) {
        case kConstant: return fail(3652);
        case kAttribute: return fail(3651);
        case kSampler: return fail(3649);
        case kDepthOutput:
            // Only the second version has a depth output, and only one.
            if (type != ShaderType::Fragment || version < 2 || d.number != 0) return fail(3749);
            return true;
        default:
            // Any other file must hold the number. A fragment shader may not write varyings, and
            // an unknown type fails because its size is 0.
            if (d.number >= FileSize(type, d.type) || (type == ShaderType::Fragment && d.type == kVarying))
                return fail(3650);
            return true;
        }
    }

    // ReadProgram always passes false here. It reads tex's sampler slot separately.
    bool CheckSource(const Source& s, int operand, bool samplerAllowed) {
        std::string where = "source operand " + std::to_string(operand);
        auto fail = [&](int id) { return Fail(id, {where, Token(), TypeName(type)}); };
        if (s.type == kOutput) return fail(3646);
        if (s.type == kSampler && !samplerAllowed) return fail(3638);
        if (s.type == kDepthOutput) return fail(3749);
        // Indirect addressing exists only in vertex shaders and only into constants. The index
        // register must come from a file the shader can name, other than samplers or outputs. The
        // base number is not range-checked here; Read returns zero for any index outside the
        // constants.
        if (s.indirect) {
            if (type != ShaderType::Vertex) return fail(3639);
            if (s.type != kConstant) return fail(3640);
            if (s.indexType == kSampler || s.indexType == kOutput || FileSize(type, s.indexType) == 0) return fail(3641);
            return true;
        }
        if (s.number >= FileSize(type, s.type)) return fail(3650);
        return true;
    }
};

}  // namespace

bool ReadProgram(const uint8_t* data, size_t size, ShaderType expected, Program& out, ValidationError& error) {
    // The error is cleared first, so success leaves it empty. out changes only on success, because
    // the Program is built locally and moved in at the end.
    error = {};
    // Empty input and a bad header are argument errors. Every later failure has argumentError
    // false.
    if (size == 0) {
        error = {3615, true, {""}};
        return false;
    }
    if (size < kHeaderSize || data[0] != 0xA0) {
        error = {3612, true, {}};
        return false;
    }
    const uint32_t version = U32(data + 1);
    const bool typeOk = data[5] == 0xA1 && data[6] == static_cast<uint8_t>(expected);
    if (version < 1 || version > 2 || !typeOk || size - kHeaderSize < kTokenSize) {
        error = {3615, false, {TypeName(expected)}};
        return false;
    }
    // Bytes short of a whole token are ignored: a 57-byte program has 50 token bytes, which gives
    // two tokens and two spare bytes.
    const size_t tokens = (size - kHeaderSize) / kTokenSize;
    if (tokens > kMaxTokens) {
        error = {3621, false, {TypeName(expected)}};
        return false;
    }
    Program p;
    p.type = expected;
    p.version = version;
    p.code.reserve(tokens);
    Checker check{expected, version, error};
    // A sampler number must carry identical flags wherever tex uses it. The first use is stored
    // here for comparison.
    std::array<std::optional<SamplerFlags>, kSamplers> samplers;
    int nesting = 0;
    for (size_t t = 0; t < tokens; ++t) {
        const uint8_t* tok = data + kHeaderSize + t * kTokenSize;
        check.token = t + 1;
        Instruction in;
        in.opcode = U32(tok);
        const OpInfo info = Info(in.opcode);
        if (!info.known) return check.Fail(3620, {std::to_string(in.opcode), check.Token(), TypeName(expected)});
        in.dest.number = U16(tok + 4);
        in.dest.mask = tok[6] & 15;
        in.dest.type = tok[7];
        in.a = ReadSource(tok + 8);
        if (info.writes && !check.CheckDestination(in.dest)) return false;
        if (info.sources >= kOne && !check.CheckSource(in.a, 1, false)) return false;
        // tex reads its second slot as sampler flags, not as a source. That slot must be typed as
        // a sampler and its number must be in range.
        if (in.opcode == kTex) {
            if (expected != ShaderType::Fragment) return check.Fail(3624, {check.Token(), TypeName(expected)});
            const uint8_t* s = tok + 16;
            if (s[4] != kSampler) return check.Fail(3637, {"source operand 2", check.Token(), TypeName(expected)});
            in.sampler = ReadSampler(s);
            if (in.sampler.number >= kSamplers)
                return check.Fail(3650, {"source operand 2", check.Token(), TypeName(expected)});
            auto& seen = samplers[in.sampler.number];
            if (seen && !(*seen == in.sampler)) return check.Fail(3696, {check.Token(), TypeName(expected)});
            seen = in.sampler;
            p.samplersRead |= 1u << in.sampler.number;
        } else {
            in.b = ReadSource(tok + 16);
            if (info.sources >= kTwo && !check.CheckSource(in.b, 2, false)) return false;
        }
        // Each if opcode opens a level and eif closes one. An eif with nothing open fails, and so
        // does more than eight open levels.
        if (in.opcode >= kIfe && in.opcode <= kIfl) ++nesting;
        if (in.opcode == kEif && --nesting < 0) return check.Fail(3632, {check.Token(), TypeName(expected)});
        if (nesting > 8) return check.Fail(3632, {check.Token(), TypeName(expected)});
        // Only directly addressed attributes and varyings go into the read masks. tex's second
        // slot is a sampler and is skipped.
        auto note = [&](const Source& s) {
            if (s.indirect) return;
            if (s.type == kAttribute) p.attributesRead |= 1u << s.number;
            if (s.type == kVarying) p.varyingsRead |= 1u << s.number;
        };
        if (info.sources >= kOne) note(in.a);
        if (info.sources >= kTwo && in.opcode != kTex) note(in.b);
        if (in.opcode == kM33 || in.opcode == kM34 || in.opcode == kM44) {
            // The matrix rows follow the second operand's register.
            const int rows = in.opcode == kM44 ? 4 : 3;
            // E.g. m44 with its matrix at register n needs n through n+3, so n+4 must not exceed
            // the file size. An indirect matrix is bounded only at run time.
            if (!in.b.indirect && in.b.number + rows > FileSize(expected, in.b.type))
                return check.Fail(3650, {"source operand 2", check.Token(), TypeName(expected)});
        }
        if (info.writes && in.dest.type == kVarying) p.varyingsWritten |= 1u << in.dest.number;
        p.code.push_back(in);
    }
    out = std::move(p);
    return true;
}

namespace {

// Executes one pass. reads indexes r.record, r.right and r.below, so the k-th ddx, ddy or tex here
// pairs by position with the k-th one recorded by a neighbouring run.
struct Runner {
    const Program& program;
    Registers& r;
    TextureSampler* sampler;
    size_t reads = 0;  // derivative sources met so far

    // The change of v towards the neighbour's value of the same read.
    Vec4 Difference(const std::vector<Vec4>* neighbour, const Vec4& v) const {
        // A missing neighbour record, or one shorter than this run's reads, yields a zero
        // difference.
        if (!neighbour || reads >= neighbour->size()) return {};
        const Vec4& n = (*neighbour)[reads];
        return {n[0] - v[0], n[1] - v[1], n[2] - v[2], n[3] - v[3]};
    }
    // When record is set, each derivative or texture coordinate is appended in execution order.
    void Note(const Vec4& v) {
        if (r.record) r.record->push_back(v);
    }

    // Out-of-range registers read as zero. A vertex shader reads its varyings from r.varyings.
    // Otherwise attributes and varyings both read r.inputs.
    Vec4 Raw(uint8_t type, uint16_t number) const {
        switch (type) {
        case kConstant: return number < r.constantCount ? r.constants[number] : Vec4{};
        case kTemporary: return number < kTemporaries ? r.temps[number] : Vec4{};
        case kAttribute:
        case kVarying:
            if (program.type == ShaderType::Vertex && type == kVarying)
                return number < kVaryings ? r.varyings[number] : Vec4{};
            return number < r.inputCount ? r.inputs[number] : Vec4{};
        case kOutput: return r.output;
        default: return {};
        }
    }

    Vec4 Read(const Source& s, int row = 0) const {
        Vec4 v;
        // The selected component of the index register is floored, then offset. Index 2.7 with
        // offset 5 reads constant 7 (row 1 reads constant 8), and anything outside the constants
        // reads zero.
        if (s.indirect) {
            const Vec4 index = Raw(s.indexType, s.number);
            const float f = index[s.indexSelect];
            const double at = std::floor(double(f)) + s.offset + row;
            v = at >= 0 && at < double(r.constantCount) ? r.constants[size_t(at)] : Vec4{};
        } else {
            v = Raw(s.type, uint16_t(s.number + row));
        }
        Vec4 out;
        // Two swizzle bits per output component pick the source component: 0xE4 keeps x, y, z, w
        // in place, and 0x00 broadcasts x.
        for (int i = 0; i < 4; ++i) out[i] = v[(s.swizzle >> (2 * i)) & 3];
        return out;
    }

    // Only temporaries, the output and varyings are written, and the mask bits choose the
    // components. Writes to other files or to out-of-range numbers are dropped.
    void Write(const Destination& d, const Vec4& v) {
        Vec4* target = nullptr;
        switch (d.type) {
        case kTemporary: target = d.number < kTemporaries ? &r.temps[d.number] : nullptr; break;
        case kOutput: target = &r.output; break;
        case kVarying: target = d.number < kVaryings ? &r.varyings[d.number] : nullptr; break;
        default: break;
        }
        if (!target) return;
        for (int i = 0; i < 4; ++i)
            if (d.mask >> i & 1) (*target)[i] = v[i];
    }

    static float Dot3(const Vec4& a, const Vec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    static float Dot4(const Vec4& a, const Vec4& b) { return Dot3(a, b) + a[3] * b[3]; }

    template <typename F>
    static Vec4 Each(const Vec4& a, F f) {
        return {f(a[0]), f(a[1]), f(a[2]), f(a[3])};
    }
    template <typename F>
    static Vec4 Each(const Vec4& a, const Vec4& b, F f) {
        return {f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2]), f(a[3], b[3])};
    }

    void Go() {
        // Conditionals of the second version: a stack of whether each open block runs.
        bool running[10] = {true};
        int depth = 0;
        for (const Instruction& in : program.code) {
            switch (in.opcode) {
            case kIfe: case kIne: case kIfg: case kIfl: {
                // An if inside a skipped block reads nothing, and its level is false. Comparisons
                // use only the x components after swizzling.
                const bool outer = running[depth];
                bool cond = false;
                if (outer) {
                    const float a = Read(in.a)[0], b = Read(in.b)[0];
                    cond = in.opcode == kIfe ? a == b : in.opcode == kIne ? a != b : in.opcode == kIfg ? a > b : a < b;
                }
                // Past nine levels the stack stops growing. ReadProgram already limits nesting to
                // eight.
                if (depth < 9) running[++depth] = outer && cond;
                continue;
            }
            case kEls:
                // els flips the current level only where the enclosing level runs, so an else
                // inside a skipped block stays skipped.
                if (depth > 0) running[depth] = running[depth - 1] && !running[depth];
                continue;
            case kEif:
                if (depth > 0) --depth;
                continue;
            default:
                break;
            }
            if (!running[depth]) continue;
            Step(in);
        }
    }

    void Step(const Instruction& in) {
        // b is read lazily, so single-source opcodes never touch the second slot.
        const Vec4 a = Read(in.a);
        auto b = [&] { return Read(in.b); };
        Vec4 out{};
        switch (in.opcode) {
        case kMov: out = a; break;
        case kAdd: out = Each(a, b(), [](float x, float y) { return x + y; }); break;
        case kSub: out = Each(a, b(), [](float x, float y) { return x - y; }); break;
        case kMul: out = Each(a, b(), [](float x, float y) { return x * y; }); break;
        // Division, rcp, sqt, rsq and log follow float rules: zero or negative input gives
        // infinities or NaN rather than failing.
        case kDiv: out = Each(a, b(), [](float x, float y) { return x / y; }); break;
        case kRcp: out = Each(a, [](float x) { return 1.0f / x; }); break;
        case kMin: out = Each(a, b(), [](float x, float y) { return std::min(x, y); }); break;
        case kMax: out = Each(a, b(), [](float x, float y) { return std::max(x, y); }); break;
        case kFrc: out = Each(a, [](float x) { return x - std::floor(x); }); break;
        case kSqt: out = Each(a, [](float x) { return std::sqrt(x); }); break;
        case kRsq: out = Each(a, [](float x) { return 1.0f / std::sqrt(x); }); break;
        case kPow: out = Each(a, b(), [](float x, float y) { return std::pow(x, y); }); break;
        case kLog: out = Each(a, [](float x) { return std::log2(x); }); break;
        case kExp: out = Each(a, [](float x) { return std::exp2(x); }); break;
        case kNrm: {
            const float len = std::sqrt(Dot3(a, a));
            // A zero-length vector normalises to zero instead of dividing by zero. w is 0 either
            // way.
            const float k = len > 0 ? 1.0f / len : 0.0f;
            out = {a[0] * k, a[1] * k, a[2] * k, 0};
            break;
        }
        case kSin: out = Each(a, [](float x) { return std::sin(x); }); break;
        case kCos: out = Each(a, [](float x) { return std::cos(x); }); break;
        case kCrs: {
            const Vec4 c = b();
            out = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0], 0};
            break;
        }
        case kDp3: out.fill(Dot3(a, b())); break;
        case kDp4: out.fill(Dot4(a, b())); break;
        case kAbs: out = Each(a, [](float x) { return std::fabs(x); }); break;
        case kNeg: out = Each(a, [](float x) { return -x; }); break;
        case kSat: out = Each(a, [](float x) { return std::clamp(x, 0.0f, 1.0f); }); break;
        // Matrix rows come from consecutive registers after b, through Read's row argument. m33
        // and m34 leave w at 0.
        case kM33:
            for (int i = 0; i < 3; ++i) out[i] = Dot3(a, Read(in.b, i));
            break;
        case kM34:
            for (int i = 0; i < 3; ++i) out[i] = Dot4(a, Read(in.b, i));
            break;
        case kM44:
            for (int i = 0; i < 4; ++i) out[i] = Dot4(a, Read(in.b, i));
            break;
        case kDdx:
        case kDdy:
            // ddx pairs with the neighbour to the right and ddy with the one below. The coordinate
            // is recorded and the count advanced, so later reads stay paired.
            out = Difference(in.opcode == kDdx ? r.right : r.below, a);
            Note(a);
            ++reads;
            break;
        case kKil:
            // kil only marks the pixel killed when x is negative. Execution continues and nothing
            // is written.
            if (a[0] < 0) r.killed = true;
            return;
        case kTex:
            // Without a sampler the result is zero. tex still records its coordinate and counts as
            // a read, keeping the pairing with neighbours in step.
            out = sampler ? sampler->Sample(in.sampler, a, Difference(r.right, a), Difference(r.below, a)) : Vec4{};
            Note(a);
            ++reads;
            break;
        case kSge: out = Each(a, b(), [](float x, float y) { return x >= y ? 1.0f : 0.0f; }); break;
        case kSlt: out = Each(a, b(), [](float x, float y) { return x < y ? 1.0f : 0.0f; }); break;
        case kSeq: out = Each(a, b(), [](float x, float y) { return x == y ? 1.0f : 0.0f; }); break;
        case kSne: out = Each(a, b(), [](float x, float y) { return x != y ? 1.0f : 0.0f; }); break;
        case kSgn: out = Each(a, [](float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }); break;
        default: return;
        }
        Write(in.dest, out);
    }
};

}  // namespace

// A fresh Runner per call starts the read count at zero.
void Run(const Program& program, Registers& regs, TextureSampler* sampler) { Runner{program, regs, sampler}.Go(); }

// Only ddx and ddy count here, although tex also records its coordinates and uses differences.
bool UsesDerivatives(const Program& program) {
    for (const Instruction& in : program.code)
        if (in.opcode == kDdx || in.opcode == kDdy) return true;
    return false;
}

}  // namespace flash::agal
