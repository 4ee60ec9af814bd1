#pragma once
// AGAL, the bytecode of Stage3D shader programs: the reader that checks a program the way
// the reference player validates uploads, and the interpreter that runs one for a vertex
// or a fragment. A program is a 7-byte header (0xA0, version, 0xA1, shader type) and
// tokens of 24 bytes: opcode, destination, two sources (the second may be a sampler).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace flash::agal {

enum class ShaderType : uint8_t { Vertex = 0, Fragment = 1 };

enum RegisterType : uint8_t {
    kAttribute = 0,
    kConstant = 1,
    kTemporary = 2,
    kOutput = 3,
    kVarying = 4,
    kSampler = 5,
    kDepthOutput = 6,
};

enum Opcode : uint32_t {
    kMov = 0x00, kAdd, kSub, kMul, kDiv, kRcp, kMin, kMax, kFrc, kSqt, kRsq, kPow, kLog, kExp, kNrm, kSin, kCos,
    kCrs, kDp3, kDp4, kAbs, kNeg, kSat, kM33, kM44, kM34, kDdx, kDdy, kIfe, kIne, kIfg, kIfl, kEls, kEif,
    kKil = 0x27, kTex = 0x28, kSge = 0x29, kSlt = 0x2a, kSgn = 0x2b, kSeq = 0x2c, kSne = 0x2d,
};

// Register files as large as the most generous profile gives them.
constexpr int kAttributes = 8;
constexpr int kVertexConstants = 250;
constexpr int kFragmentConstants = 64;
constexpr int kTemporaries = 26;
constexpr int kVaryings = 10;
constexpr int kSamplers = 16;
// Tokens of one program (the extended profile allows 4096).
constexpr size_t kMaxTokens = 4096;

struct Destination {
    uint16_t number = 0;
    uint8_t mask = 0xF;  // x in bit 0
    uint8_t type = kTemporary;
};

struct Source {
    uint16_t number = 0;
    uint8_t offset = 0;        // added to the index register's component when indirect
    uint8_t swizzle = 0xE4;    // two bits a component, x first
    uint8_t type = kTemporary;
    uint8_t indexType = 0;
    uint8_t indexSelect = 0;
    bool indirect = false;
};

// How a tex instruction samples; the sampler state a script sets may stand in for it
// (see Context3D::setSamplerStateAt).
struct SamplerFlags {
    uint16_t number = 0;
    int8_t lodBias = 0;     // eighths of a level
    uint8_t format = 0;     // 0 RGBA, 1 DXT1, 2 DXT5
    uint8_t dimension = 0;  // 0 2D, 1 cube
    uint8_t special = 0;    // bit 2: ignore the script's sampler state
    uint8_t wrap = 0;       // 0 clamp, 1 repeat, 2 clamp U repeat V, 3 repeat U clamp V
    uint8_t mip = 0;        // 0 none, 1 nearest, 2 linear
    uint8_t filter = 0;     // 0 nearest, 1 linear, 2.. anisotropic
    bool operator==(const SamplerFlags&) const = default;
};

struct Instruction {
    uint32_t opcode = kMov;
    Destination dest;
    Source a, b;
    SamplerFlags sampler;  // tex only
};

struct Program {
    ShaderType type = ShaderType::Vertex;
    uint32_t version = 1;
    std::vector<Instruction> code;
    // Registers the program reads, for the draw-time checks.
    uint32_t attributesRead = 0;  // bits
    uint32_t samplersRead = 0;    // bits
    uint32_t varyingsWritten = 0;  // bits (vertex programs)
    uint32_t varyingsRead = 0;     // bits (fragment programs)
};

// Why a program was refused: the reference player's error number and the words its
// message takes, and whether it raises an ArgumentError rather than an Error.
struct ValidationError {
    int id = 0;
    bool argumentError = false;
    std::vector<std::string> args;
};

// Reads and validates one program. expected: which kind the caller uploads (named in the
// messages). Returns false and fills error when the program is refused.
bool ReadProgram(const uint8_t* data, size_t size, ShaderType expected, Program& out, ValidationError& error);

using Vec4 = std::array<float, 4>;

// What a program's texture reads ask of the device.
class TextureSampler {
public:
    virtual ~TextureSampler() = default;
    // coords: the tex source; dx, dy: how it changes to the next pixel right and down
    // (zero when unknown), for the mip level. The result is RGBA in 0..1.
    virtual Vec4 Sample(const SamplerFlags& flags, const Vec4& coords, const Vec4& dx, const Vec4& dy) = 0;
};

// The registers one run of a program sees.
struct Registers {
    const Vec4* constants = nullptr;
    size_t constantCount = 0;
    const Vec4* inputs = nullptr;  // attributes for vertices, varyings for fragments
    size_t inputCount = 0;
    Vec4 output = {};                // op or oc
    Vec4 varyings[kVaryings] = {};   // written by vertex programs
    Vec4 temps[kTemporaries] = {};
    bool killed = false;
    // Derivatives, as a GPU takes them across a quad of pixels: each texture read's
    // coordinates and each ddx/ddy source, in the order the program met them, go to
    // record; reads from the pixels to the right and below are given in right and below.
    std::vector<Vec4>* record = nullptr;
    const std::vector<Vec4>* right = nullptr;
    const std::vector<Vec4>* below = nullptr;
};

// Whether a program reads derivatives itself (ddx, ddy).
bool UsesDerivatives(const Program& program);

// Runs a program over its registers. Out-of-range indirect reads give zero.
void Run(const Program& program, Registers& regs, TextureSampler* sampler);

}  // namespace flash::agal
