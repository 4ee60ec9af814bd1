/*
 * Reads a shader kernel's bytecode and interprets it. `ReadShaderProgram` walks a byte stream of
 * records: version, name, metadata, parameters, textures, and opcodes. It checks each op's
 * register use and if/else nesting, and records jump targets. `RunShader` then builds one
 * `Machine`, which for each pixel clears its `Registers`, loads `_OutCoord` and the parameter
 * values, and runs the ops. It then reads the output parameter's register into the result. Each
 * register holds four components, float and int registers live in separate files, and reads or
 * writes past either file are ignored.
 */
#include "flash/render/shader_program.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace flash {

namespace {

// Opcodes count up from 0 in this order. Any byte that is not a record code is read as an op, and
// `CheckOp` rejects those past `BoolAll`.
enum Op : uint8_t {
    Nop = 0x00, Add, Sub, Mul, Rcp, Div, Atan2, Pow, Mod, Min, Max, Step, Sin, Cos, Tan, Asin, Acos, Atan, Exp,
    Exp2, Log, Log2, Sqrt, RSqrt, Abs, Sign, Floor, Ceil, Fract, Mov, FloatToInt, IntToFloat, MatMatMul, VecMatMul,
    MatVecMul, Normalize, Length, Distance, DotProduct, CrossProduct, Equal, NotEqual, LessThan, LessThanEqual,
    LogicalNot, LogicalAnd, LogicalOr, LogicalXor, SampleNearest, SampleLinear, LoadConstant, Select, If, Else,
    EndIf, FloatToBool, BoolToFloat, IntToBool, BoolToInt, VectorEqual, VectorNotEqual, BoolAny, BoolAll,
};

// Record codes are consecutive from 0xA0, so they cannot clash with opcodes.
enum Record : uint8_t { KernelMetadata = 0xA0, Parameter, ParameterMetadata, Texture, KernelName, Version };

// The high bit of a register number selects the int file, and the low 15 bits are the index.
constexpr uint16_t kIntRegister = 0x8000;
// Far more registers than any compiled kernel uses; keeps a hostile kernel's register file small.
constexpr int kMaxRegisters = 4096;

// Every read past the end calls `Fail`, which returns zero and moves to the end. A record can
// therefore be read in full and checked once through `eof()`.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> b) : b_(b) {}
    bool AtEnd() const { return p_ >= b_.size(); }
    // `p_` never exceeds the buffer size, so this subtraction cannot wrap.
    bool Has(size_t n) const { return b_.size() - p_ >= n; }
    uint8_t U8() { return Has(1) ? b_[p_++] : Fail(); }
    uint16_t U16() {
        // The low byte is read into a variable first because the order of the two reads inside one
        // expression would be unspecified. The value is little-endian.
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    uint32_t U32Le() {
        uint32_t v = U16();
        return v | uint32_t(U16()) << 16;
    }
    // Big-endian, used for float bits and constants, unlike the little-endian `U16` and `U32Le`.
    uint32_t U32Be() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | U8();
        return v;
    }
    std::string CString() {
        std::string s;
        // Stops at a zero byte, which is not stored, or at the end of the buffer.
        for (uint8_t c = U8(); c && !eof_; c = U8()) s.push_back(static_cast<char>(c));
        return s;
    }
    // A length past the end yields an empty string and marks end of file.
    std::string Bytes(size_t n) {
        if (!Has(n)) {
            Fail();
            return {};
        }
        std::string s(reinterpret_cast<const char*>(b_.data() + p_), n);
        p_ += n;
        return s;
    }
    bool eof() const { return eof_; }

private:
    uint8_t Fail() {
        eof_ = true;
        p_ = b_.size();
        return 0;
    }
    std::span<const uint8_t> b_;
    size_t p_ = 0;
    bool eof_ = false;
};

float FloatOf(uint32_t bits) { return std::bit_cast<float>(bits); }

// Type codes 1..16 are the known types, and anything else makes the record invalid.
bool ReadValue(Reader& r, ShaderMetadata& m) {
    int t = static_cast<int>(m.type);
    if (t < 1 || t > 16) return false;
    if (m.type == ShaderType::String) {
        m.text = r.CString();
        return true;
    }
    int n = ShaderTypeSize(m.type);
    for (int i = 0; i < n; ++i) {
        // Float values are big-endian 32-bit IEEE bits, while int and bool values are signed
        // little-endian 16-bit. A `Float2` therefore reads 8 bytes and an `Int3` 6.
        if (ShaderTypeIsFloat(m.type))
            m.numbers.push_back(FloatOf(r.U32Be()));
        else
            m.numbers.push_back(static_cast<int16_t>(r.U16()));
    }
    return true;
}

bool IsInt(uint16_t reg) { return reg & kIntRegister; }
int Index(uint16_t reg) { return reg & ~kIntRegister; }

// Marks a register used; false past the register limit.
bool Use(ShaderProgram& p, uint16_t reg, int span = 1) {
    // For example, register 0x8003 with span 1 raises the int register count to at least 4.
    int last = Index(reg) + span;
    if (last > kMaxRegisters) return false;
    int& count = IsInt(reg) ? p.intRegisters : p.floatRegisters;
    count = std::max(count, last);
    return true;
}

// Bits 2-3 of the mask give the matrix size minus one, and 0 means not a matrix. A mask of 0x08
// gives 3, one register per column.
int MatrixSpan(const ShaderOp& op) {
    int m = (op.mask >> 2) & 3;
    return m ? m + 1 : 1;
}

// This runs as each op is read, so a sample op must come after the texture it names.
bool CheckOp(ShaderProgram& p, const ShaderOp& op) {
    switch (op.code) {
    case Nop:
    case Else:
    case EndIf:
        return true;
    case LoadConstant:
        // The upper nibble is the write mask, and a constant that writes nothing is rejected.
        return (op.mask >> 4) != 0 && Use(p, op.dst);
    case If:
        return IsInt(op.src) && Use(p, op.src);
    case Select:
        // The condition must be an int register, and the destination and both sources must be in
        // the same register file.
        return IsInt(op.src) && IsInt(op.dst) == IsInt(op.src1) && IsInt(op.dst) == IsInt(op.src2) &&
               Use(p, op.src) && Use(p, op.src1) && Use(p, op.src2) && Use(p, op.dst);
    case SampleNearest:
    case SampleLinear: {
        if (IsInt(op.dst) || IsInt(op.src)) return false;
        bool known = false;
        // `extra` must match the index of a declared texture.
        for (const ShaderTexture& t : p.textures) known |= t.index == op.extra;
        return known && Use(p, op.dst) && Use(p, op.src);
    }
    default:
        break;
    }
    // Every op past `BoolAll` is unknown.
    if (op.code > BoolAll) return false;
    int span = MatrixSpan(op);
    if (!Use(p, op.src, span) || !Use(p, op.dst, span)) return false;
    // Comparisons write their result into int register 0, so that register is counted even if
    // nothing else names it.
    if (op.code >= Equal && op.code <= LessThanEqual) return Use(p, kIntRegister);
    if (op.code == VectorEqual || op.code == VectorNotEqual) return Use(p, kIntRegister);
    return true;
}

}  // namespace

int ShaderTypeSize(ShaderType t) {
    switch (t) {
    case ShaderType::Float: case ShaderType::Int: case ShaderType::Bool: return 1;
    case ShaderType::Float2: case ShaderType::Int2: case ShaderType::Bool2: return 2;
    case ShaderType::Float3: case ShaderType::Int3: case ShaderType::Bool3: return 3;
    // A 2x2 matrix holds four values like a four-component vector. The sizes here count values,
    // not registers.
    case ShaderType::Float4: case ShaderType::Int4: case ShaderType::Bool4: case ShaderType::Float2x2: return 4;
    case ShaderType::Float3x3: return 9;
    case ShaderType::Float4x4: return 16;
    default: return 0;
    }
}

// Relies on the float types coming first in `ShaderType`, from `Float` up to `Float4x4`, as the
// name table also lists them.
bool ShaderTypeIsFloat(ShaderType t) { return t >= ShaderType::Float && t <= ShaderType::Float4x4; }

const char* ShaderTypeName(ShaderType t) {
    static constexpr const char* kNames[] = {"float", "float2", "float3", "float4", "matrix2x2", "matrix3x3",
                                             "matrix4x4", "int", "int2", "int3", "int4", "string",
                                             "bool", "bool2", "bool3", "bool4"};
    // Type codes start at 1, and anything outside 1..16 gets an empty name.
    int i = static_cast<int>(t) - 1;
    return i >= 0 && i < 16 ? kNames[i] : "";
}

// When several parameters are outputs, the last one declared is returned.
const ShaderParameter* ShaderProgram::Output() const {
    const ShaderParameter* out = nullptr;
    for (const ShaderParameter& p : parameters)
        if (p.output) out = &p;
    return out;
}

ShaderReadResult ReadShaderProgram(std::span<const uint8_t> bytes, ShaderProgram& out) {
    // The program is reset first, so any failure leaves no partial result from an earlier read.
    out = ShaderProgram();
    if (bytes.empty()) return ShaderReadResult::Invalid;
    Reader r(bytes);
    std::vector<size_t> open;  // ifs (and their elses) not yet ended
    bool invalid = false;
    // Reading stops at the first invalid record. A truncated record ends the loop through `AtEnd`,
    // because `Fail` moves to the end.
    while (!r.AtEnd() && !invalid) {
        uint8_t code = r.U8();
        switch (code) {
        case Version:
            out.version = r.U32Le();
            break;
        case KernelName:
            // A 16-bit length followed by that many bytes, with no terminator.
            out.name = r.Bytes(r.U16());
            break;
        case KernelMetadata:
        case ParameterMetadata: {
            ShaderMetadata m;
            m.type = static_cast<ShaderType>(r.U8());
            m.key = r.CString();
            if (!ReadValue(r, m)) {
                invalid = true;
                break;
            }
            if (code == KernelMetadata) {
                out.metadata.push_back(std::move(m));
            } else if (out.parameters.empty()) {
                invalid = true;
            } else {
                out.parameters.back().metadata.push_back(std::move(m));
            }
            break;
        }
        case Parameter: {
            ShaderParameter p;
            uint8_t qualifier = r.U8();
            uint8_t type = r.U8();
            p.reg = r.U16();
            p.mask = r.U8();
            p.name = r.CString();
            // Qualifier 1 marks an input and 2 marks an output. Any other qualifier is rejected
            // below.
            p.output = qualifier == 2;
            p.type = static_cast<ShaderType>(type);
            if (r.eof()) break;
            // A float-typed parameter must sit in a float register and every other type in an int
            // register. A string parameter is never accepted.
            if ((qualifier != 1 && qualifier != 2) || type < 1 || type > 16 || p.type == ShaderType::String ||
                ShaderTypeIsFloat(p.type) == IsInt(p.reg)) {
                invalid = true;
                break;
            }
            // A matrix parameter takes one register per column: 2, 3 or 4 registers.
            int span = p.type == ShaderType::Float3x3 ? 3 : p.type == ShaderType::Float4x4 ? 4
                       : p.type == ShaderType::Float2x2 ? 2 : 1;
            if (!Use(out, p.reg, span)) invalid = true;
            out.parameters.push_back(std::move(p));
            break;
        }
        case Texture: {
            ShaderTexture t;
            t.index = r.U8();
            t.channels = r.U8();
            t.name = r.CString();
            // Channel counts outside 1..4 are rejected only when the record was read in full.
            if (!r.eof() && (t.channels < 1 || t.channels > 4)) invalid = true;
            out.textures.push_back(std::move(t));
            break;
        }
        default: {
            ShaderOp op;
            op.code = code;
            // Every op starts with a 16-bit destination and a mask byte. `LoadConstant` then has
            // 32 constant bits. Every other op has a source, swizzle and extra byte, and `Select`
            // adds two more sources.
            op.dst = r.U16();
            op.mask = r.U8();
            if (code == LoadConstant) {
                op.constant = r.U32Be();
            } else {
                op.src = r.U16();
                op.swizzle = r.U8();
                op.extra = r.U8();
                if (code == Select) {
                    op.src1 = r.U16();
                    op.swizzle1 = r.U8();
                    // Each extra source is followed by one byte that is read and ignored.
                    r.U8();
                    op.src2 = r.U16();
                    op.swizzle2 = r.U8();
                    r.U8();
                }
            }
            // A truncated op is dropped, and the end-of-file result is returned below.
            if (r.eof()) break;
            if (code == If) {
                open.push_back(out.code.size());
            } else if (code == Else || code == EndIf) {
                // `open` holds the index of the innermost `If`, or of its `Else` once one is seen.
                // A second `Else`, or an `Else` or `EndIf` with nothing open, is invalid.
                if (open.empty() || (code == Else && out.code[open.back()].code == Else)) {
                    invalid = true;
                    break;
                }
                // Points the open `If` or `Else` at this op. With `If` at 3, `Else` at 7 and
                // `EndIf` at 10, code[3].jump becomes 7 and code[7].jump becomes 10.
                out.code[open.back()].jump = static_cast<uint32_t>(out.code.size());
                open.pop_back();
                // The `Else` opens a new block that the matching `EndIf` will close.
                if (code == Else) open.push_back(out.code.size());
            }
            // The op is still appended when the check fails, but the loop stops and the result is
            // `Invalid`.
            if (!CheckOp(out, op)) invalid = true;
            out.code.push_back(op);
            break;
        }
        }
    }
    // Truncation is reported before invalidity, even when both occurred.
    if (r.eof()) return ShaderReadResult::EndOfFile;
    if (invalid || !open.empty()) return ShaderReadResult::Invalid;
    return ShaderReadResult::Ok;
}

// Each op counts once per pixel, plus one per pixel for setup, and negative sizes count as zero.
// Ten ops over 100x50 cost 11 * 5000 = 55000.
int64_t ShaderWork(const ShaderProgram& p, int64_t width, int64_t height) {
    return (int64_t(p.code.size()) + 1) * std::max<int64_t>(width, 0) * std::max<int64_t>(height, 0);
}

namespace {

// One pixel's registers.
class Registers {
public:
    // Each file holds at least one register, with four components per register.
    Registers(const ShaderProgram& p)
        : f_(size_t(std::max(p.floatRegisters, 1)) * 4), i_(size_t(std::max(p.intRegisters, 1)) * 4) {}
    void Clear() {
        std::fill(f_.begin(), f_.end(), 0.0f);
        std::fill(i_.begin(), i_.end(), 0);
    }
    // Index times four plus component. Out-of-range reads return 0 and out-of-range writes are
    // dropped.
    double Get(uint16_t reg, int c) const {
        size_t k = size_t(Index(reg)) * 4 + c;
        if (IsInt(reg)) return k < i_.size() ? i_[k] : 0;
        return k < f_.size() ? f_[k] : 0;
    }
    void Set(uint16_t reg, int c, double v) {
        size_t k = size_t(Index(reg)) * 4 + c;
        if (IsInt(reg)) {
            if (k < i_.size()) i_[k] = ToInt(v);
        } else if (k < f_.size()) {
            f_[k] = static_cast<float>(v);
        }
    }
    // Values stored in int registers are truncated toward zero, NaN becomes 0, and values are
    // clamped to the int32 range. So 3.7 gives 3, -3.7 gives -3, and 1e10 gives 2147483647.
    static int32_t ToInt(double v) {
        if (!(v == v)) return 0;
        return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
    }

private:
    std::vector<float> f_;
    std::vector<int32_t> i_;
};

// Components a mask writes, in order.
int MaskComponents(uint8_t mask4, int out[4]) {
    int n = 0;
    // Bit 8 is x, 4 is y, 2 is z and 1 is w. A mask of 0b1010 gives x and z, with n = 2.
    for (int c = 0; c < 4; ++c)
        if (mask4 & (8 >> c)) out[n++] = c;
    return n;
}

// Two bits per component, with the first component in the top bits. A swizzle of 0x1B reads x, y,
// z and w in that order.
int SwizzleComponent(uint8_t swizzle, int k) { return (swizzle >> (6 - 2 * k)) & 3; }

// Outside the image, or beyond its channels, every value is 0.
double Fetch(const ShaderImage& img, int x, int y, int c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height || c >= img.channels) return 0;
    return img.pixels[(size_t(y) * img.width + x) * img.channels + c];
}

void Sample(const ShaderImage& img, double x, double y, bool linear, double out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = 0;
    // NaN coordinates sample as all zeros.
    if (!(x == x) || !(y == y)) return;
    // The clamp keeps the floored coordinates within `int` range.
    x = std::clamp(x, -1e6, 1e6);
    y = std::clamp(y, -1e6, 1e6);
    if (!linear) {
        // Pixel centres sit at +0.5, as in `_OutCoord`, so flooring picks the pixel containing the
        // point.
        int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        for (int c = 0; c < img.channels && c < 4; ++c) out[c] = Fetch(img, px, py, c);
        return;
    }
    // The sample is shifted by half a pixel so that a point on a pixel centre returns that pixel
    // exactly. At x=2.0, fx=1.5, x0=1 and ax=0.5, giving the mean of pixels 1 and 2.
    double fx = x - 0.5, fy = y - 0.5;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    double ax = fx - x0, ay = fy - y0;
    for (int c = 0; c < img.channels && c < 4; ++c) {
        double top = Fetch(img, x0, y0, c) * (1 - ax) + Fetch(img, x0 + 1, y0, c) * ax;
        double bottom = Fetch(img, x0, y0 + 1, c) * (1 - ax) + Fetch(img, x0 + 1, y0 + 1, c) * ax;
        out[c] = top * (1 - ay) + bottom * ay;
    }
}

double Unary(uint8_t code, double s) {
    switch (code) {
    case Rcp: return 1 / s;
    case Sin: return std::sin(s);
    case Cos: return std::cos(s);
    case Tan: return std::tan(s);
    case Asin: return std::asin(s);
    case Acos: return std::acos(s);
    case Atan: return std::atan(s);
    case Exp: return std::exp(s);
    case Exp2: return std::exp2(s);
    case Log: return std::log(s);
    case Log2: return std::log2(s);
    case Sqrt: return std::sqrt(s);
    case RSqrt: return 1 / std::sqrt(s);
    case Abs: return std::fabs(s);
    case Sign: return s > 0 ? 1 : s < 0 ? -1 : 0;
    case Floor: return std::floor(s);
    case Ceil: return std::ceil(s);
    case Fract: return s - std::floor(s);
    case LogicalNot: return s == 0 ? 1 : 0;
    case FloatToBool: case IntToBool: case BoolToFloat: case BoolToInt: return s != 0 ? 1 : 0;
    // Conversions need no arithmetic here, because `Registers::Set` truncates when the destination
    // is an int register.
    default: return s;  // Mov, FloatToInt, IntToFloat: the register's type converts
    }
}

// `d` is the destination's old value and `s` is the source, so `Sub` gives d - s.
double Binary(uint8_t code, double d, double s, bool integer) {
    switch (code) {
    case Add: return d + s;
    case Sub: return d - s;
    case Mul: return d * s;
    case Div:
        // Integer division truncates toward zero, and division by zero gives 0.
        if (integer) return s == 0 ? 0 : std::trunc(d / s);
        return d / s;
    case Atan2: return std::atan2(d, s);
    case Pow: return std::pow(d, s);
    case Mod:
        if (integer) return s == 0 ? 0 : std::fmod(d, s);
        // Float `Mod` takes the sign of `s`, so -1 mod 3 is 2. Integer `Mod` uses `fmod`, whose
        // sign follows `d`, so -1 mod 3 is -1.
        return d - s * std::floor(d / s);
    case Min: return std::min(d, s);
    case Max: return std::max(d, s);
    // The destination is the edge: the result is 1 when the source reaches it and 0 below it.
    case Step: return s < d ? 0 : 1;
    case Equal: return d == s;
    case NotEqual: return d != s;
    case LessThan: return d < s;
    case LessThanEqual: return d <= s;
    case LogicalAnd: return d != 0 && s != 0;
    case LogicalOr: return d != 0 || s != 0;
    case LogicalXor: return (d != 0) != (s != 0);
    default: return d;
    }
}

// Holds one register set that is reused for every pixel. `Pixel` must run before `registers()` is
// read for that pixel.
class Machine {
public:
    Machine(const ShaderProgram& p, const ShaderInputs& in) : p_(p), in_(in), r_(p) {}

    void Pixel(int x, int y) {
        // Clearing the registers keeps one pixel's values from reaching the next.
        r_.Clear();
        for (size_t i = 0; i < p_.parameters.size(); ++i) {
            const ShaderParameter& param = p_.parameters[i];
            if (param.output) continue;
            // `_OutCoord` receives the pixel centre, x+0.5 and y+0.5, in its first two masked
            // components.
            if (param.name == "_OutCoord") {
                int comps[4];
                int n = MaskComponents(param.mask & 15, comps);
                if (n > 0) r_.Set(param.reg, comps[0], x + 0.5);
                if (n > 1) r_.Set(param.reg, comps[1], y + 0.5);
                continue;
            }
            // Values are matched to parameters by position in the parameter list, and outputs take
            // a position too.
            if (i < in_.values.size()) LoadParameter(param, in_.values[i]);
        }
        for (size_t pc = 0; pc < p_.code.size(); ++pc) {
            const ShaderOp& op = p_.code[pc];
            // A false condition jumps to the `Else` or `EndIf`. The loop's increment then steps
            // past that op, into the else branch or after the block.
            if (op.code == If) {
                if (r_.Get(op.src, SwizzleComponent(op.swizzle, 0)) == 0) pc = op.jump;  // the else or end
            } else if (op.code == Else) {
                // The end of an if branch skips the else branch, landing just past the `EndIf`.
                pc = op.jump;
            } else {
                Execute(op);
            }
        }
    }

    const Registers& registers() const { return r_; }

private:
    void LoadParameter(const ShaderParameter& param, const std::vector<double>& v) {
        int size = ShaderTypeSize(param.type);
        // A matrix is loaded column by column. In a 3x3, v[4] goes to register reg+1, component 1.
        int rows = param.type == ShaderType::Float2x2 ? 2 : param.type == ShaderType::Float3x3 ? 3
                   : param.type == ShaderType::Float4x4 ? 4 : 0;
        if (rows) {
            for (int k = 0; k < size && k < int(v.size()); ++k)
                r_.Set(static_cast<uint16_t>(param.reg + k / rows), k % rows, v[k]);
            return;
        }
        int comps[4];
        int n = MaskComponents(param.mask & 15, comps);
        for (int k = 0; k < n && k < int(v.size()); ++k) r_.Set(param.reg, comps[k], v[k]);
    }

    void Execute(const ShaderOp& op) {
        int comps[4];
        // The upper nibble of the op's mask chooses the written components, and the low two bits
        // give the number of source components read.
        int n = MaskComponents(op.mask >> 4, comps);
        int size = (op.mask & 3) + 1;
        double s[4] = {0, 0, 0, 0}, d[4] = {0, 0, 0, 0}, res[4] = {0, 0, 0, 0};
        auto source = [&](uint16_t reg, uint8_t swizzle, double out[4]) {
            for (int k = 0; k < size; ++k) out[k] = r_.Get(reg, SwizzleComponent(swizzle, k));
        };
        auto write = [&](uint16_t reg, const double v[4]) {
            for (int k = 0; k < n; ++k) r_.Set(reg, comps[k], v[k]);
        };
        switch (op.code) {
        case Nop:
        case EndIf:
            return;
        case LoadConstant: {
            double v = IsInt(op.dst) ? double(static_cast<int32_t>(op.constant)) : FloatOf(op.constant);
            for (int k = 0; k < n; ++k) r_.Set(op.dst, comps[k], v);
            return;
        }
        case Select: {
            // Only an exact 1 in the condition picks the first source.
            bool pick = r_.Get(op.src, SwizzleComponent(op.swizzle, 0)) == 1;
            source(pick ? op.src1 : op.src2, pick ? op.swizzle1 : op.swizzle2, s);
            write(op.dst, s);
            return;
        }
        case SampleNearest:
        case SampleLinear: {
            const ShaderImage* img = nullptr;
            // A texture slot the inputs do not fill samples as zeros.
            if (op.extra < in_.textures.size()) img = &in_.textures[op.extra];
            double c[4] = {0, 0, 0, 0};
            if (img)
                Sample(*img, r_.Get(op.src, SwizzleComponent(op.swizzle, 0)),
                       r_.Get(op.src, SwizzleComponent(op.swizzle, 1)), op.code == SampleLinear, c);
            write(op.dst, c);
            return;
        }
        case MatMatMul:
        case VecMatMul:
        case MatVecMul:
            Matrix(op);
            return;
        default:
            break;
        }
        source(op.src, op.swizzle, s);
        // The destination's current values become `d`, the left operand of the binary ops.
        for (int k = 0; k < n; ++k) d[k] = r_.Get(op.dst, comps[k]);
        switch (op.code) {
        case Normalize:
        case Length: {
            double len = 0;
            for (int k = 0; k < size; ++k) len += s[k] * s[k];
            len = std::sqrt(len);
            if (op.code == Length) {
                // `Length` writes one value into the first masked component.
                r_.Set(op.dst, n ? comps[0] : 0, len);
                return;
            }
            // A zero-length source divides by zero here.
            for (int k = 0; k < 4; ++k) res[k] = s[k] / len;
            break;
        }
        case Distance:
        case DotProduct: {
            double sum = 0;
            // The written components are also the first vector.
            for (int k = 0; k < size && k < n; ++k)
                sum += op.code == DotProduct ? d[k] * s[k] : (d[k] - s[k]) * (d[k] - s[k]);
            // `Distance` takes the root of the summed squares, while `DotProduct` writes the sum
            // unsquared.
            r_.Set(op.dst, n ? comps[0] : 0, op.code == DotProduct ? sum : std::sqrt(sum));
            return;
        }
        case CrossProduct:
            res[0] = d[1] * s[2] - d[2] * s[1];
            res[1] = d[2] * s[0] - d[0] * s[2];
            res[2] = d[0] * s[1] - d[1] * s[0];
            break;
        case Equal: case NotEqual: case LessThan: case LessThanEqual:
            // Comparisons leave their truth in the first int register, from its x on.
            for (int k = 0; k < n; ++k) r_.Set(kIntRegister, k, Binary(op.code, d[k], s[k], false));
            // The destination register is not written by comparisons.
            return;
        case VectorEqual:
        case VectorNotEqual: {
            bool equal = true;
            // Compares only as many components as are both read and written.
            for (int k = 0; k < size && k < n; ++k) equal &= d[k] == s[k];
            r_.Set(kIntRegister, 0, (op.code == VectorEqual) == equal ? 1 : 0);
            return;
        }
        case BoolAny:
        case BoolAll: {
            bool any = false, all = true;
            for (int k = 0; k < size; ++k) {
                any |= s[k] != 0;
                all &= s[k] != 0;
            }
            // Only the first written component receives the result.
            res[0] = (op.code == BoolAny ? any : all) ? 1 : 0;
            break;
        }
        default:
            // These codes take only the source: `Rcp`, `Sin` through `IntToFloat`, `LogicalNot`,
            // and the bool conversions.
            if (op.code == Rcp || (op.code >= Sin && op.code <= IntToFloat) ||
                op.code == LogicalNot || (op.code >= FloatToBool && op.code <= BoolToInt)) {
                for (int k = 0; k < 4; ++k) res[k] = Unary(op.code, s[k]);
            } else {
                // The destination's register file decides whether `Div` and `Mod` use integer
                // rules.
                bool integer = IsInt(op.dst);
                for (int k = 0; k < 4; ++k) res[k] = Binary(op.code, d[k], s[k], integer);
            }
            break;
        }
        write(op.dst, res);
    }

    // Matrices are column registers, one after another.
    void Matrix(const ShaderOp& op) {
        // Without a matrix size in bits 2-3, the source size sets the dimension, at least 2.
        int dim = MatrixSpan(op);
        if (dim < 2) dim = std::max(2, (op.mask & 3) + 1);
        // Column `col` is register reg+col, and row `row` is that register's component.
        auto at = [&](uint16_t reg, int col, int row) { return r_.Get(static_cast<uint16_t>(reg + col), row); };
        double out[4][4] = {};
        if (op.code == MatMatMul) {
            for (int c = 0; c < dim; ++c)
                for (int r = 0; r < dim; ++r) {
                    double sum = 0;
                    // Computes dst times src and stores the product back in the destination's
                    // columns.
                    for (int k = 0; k < dim; ++k) sum += at(op.dst, k, r) * at(op.src, c, k);
                    out[c][r] = sum;
                }
            for (int c = 0; c < dim; ++c)
                for (int r = 0; r < dim; ++r) r_.Set(static_cast<uint16_t>(op.dst + c), r, out[c][r]);
            return;
        }
        double v[4], res[4] = {0, 0, 0, 0};
        for (int k = 0; k < dim; ++k) v[k] = r_.Get(op.dst, k);
        // The vector is the destination's first `dim` components. `VecMatMul` gives the vector
        // times the matrix (row i uses column i), `MatVecMul` gives the matrix times the vector,
        // and both overwrite the destination.
        for (int i = 0; i < dim; ++i)
            for (int k = 0; k < dim; ++k)
                res[i] += op.code == VecMatMul ? v[k] * at(op.src, i, k) : at(op.src, k, i) * v[k];
        for (int i = 0; i < dim; ++i) r_.Set(op.dst, i, res[i]);
    }

    const ShaderProgram& p_;
    const ShaderInputs& in_;
    Registers r_;
};

}  // namespace

bool RunShader(const ShaderProgram& p, const ShaderInputs& in, int width, int height, std::vector<float>& out,
               int& outChannels) {
    out.clear();
    const ShaderParameter* output = p.Output();
    // Fails only when there is no output. A zero-size area succeeds with an empty result.
    if (!output || width <= 0 || height <= 0) return output != nullptr;
    int comps[4];
    // A matrix output is cut to four channels, so `outChannels` is always 1..4.
    outChannels = std::max(1, std::min(4, ShaderTypeSize(output->type)));
    // Channels beyond the output's masked components come out as 0.
    int n = MaskComponents(output->mask & 15, comps);
    Machine machine(p, in);
    // One float per channel per pixel, row by row.
    out.assign(size_t(width) * height * outChannels, 0.0f);
    float* o = out.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            machine.Pixel(x, y);
            // Each pixel's result is read right after its run, before the next pixel clears the
            // registers.
            for (int k = 0; k < outChannels; ++k)
                *o++ = k < n ? static_cast<float>(machine.registers().Get(output->reg, comps[k])) : 0.0f;
        }
    return true;
}

}  // namespace flash
