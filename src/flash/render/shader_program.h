#pragma once
// Pixel Bender kernels as movies embed them (.pbj bytecode): the reader, which checks a
// kernel as the reference player does when a script hands it over, and a small
// interpreter that runs the kernel once per output pixel. Registers are float or int
// (bool values live in int registers) with four components each; a matrix takes as
// many consecutive registers as it has columns.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace flash {

// Types of parameters and metadata, by their number in the bytecode.
enum class ShaderType : uint8_t {
    Float = 1, Float2, Float3, Float4, Float2x2, Float3x3, Float4x4,
    Int, Int2, Int3, Int4, String, Bool, Bool2, Bool3, Bool4,
};

// Numbers a value of the type holds (a matrix's every element; 0 for strings).
int ShaderTypeSize(ShaderType t);
bool ShaderTypeIsFloat(ShaderType t);
// The type's name as flash.display.ShaderParameterType spells it ("float2", "matrix3x3").
const char* ShaderTypeName(ShaderType t);

struct ShaderMetadata {
    std::string key;
    ShaderType type = ShaderType::Float;
    std::vector<double> numbers;
    std::string text;  // a String value
};

struct ShaderParameter {
    bool output = false;
    ShaderType type = ShaderType::Float;
    uint16_t reg = 0;   // bit 15: an int register
    uint8_t mask = 0;   // components of the register (8 x, 4 y, 2 z, 1 w)
    std::string name;
    std::vector<ShaderMetadata> metadata;
};

struct ShaderTexture {
    uint8_t index = 0;
    uint8_t channels = 4;
    std::string name;
};

struct ShaderOp {
    uint8_t code = 0;
    uint16_t dst = 0;
    uint8_t mask = 0;      // high nibble: components written; low 2 bits: source size - 1
    uint16_t src = 0;
    uint8_t swizzle = 0;   // 2 bits a component, the first at the top
    uint8_t extra = 0;     // sampling: the texture
    uint16_t src1 = 0, src2 = 0;  // select's two choices
    uint8_t swizzle1 = 0, swizzle2 = 0;
    uint32_t constant = 0;  // a load's bits (float or int by the register)
    uint32_t jump = 0;      // if: the else or end; else: the end
};

struct ShaderProgram {
    uint32_t version = 0;
    std::string name;
    std::vector<ShaderMetadata> metadata;
    std::vector<ShaderParameter> parameters;
    std::vector<ShaderTexture> textures;
    std::vector<ShaderOp> code;
    int floatRegisters = 0, intRegisters = 0;

    // The output the kernel writes: its last out parameter (none: nullptr).
    const ShaderParameter* Output() const;
};

enum class ShaderReadResult : uint8_t { Ok, Invalid, EndOfFile };

// Reads and checks a kernel. Invalid: an unknown record or instruction, or one whose
// registers do not fit it (the reference player's ArgumentError #2004); EndOfFile: the
// bytes stop inside a record (EOFError #2030).
ShaderReadResult ReadShaderProgram(std::span<const uint8_t> bytes, ShaderProgram& out);

// What a run reads: each texture's pixels (channels floats a pixel, straight colour 0..1)
// and each parameter's value (by the program's parameter order; outputs ignored).
struct ShaderImage {
    int width = 0, height = 0, channels = 4;
    std::vector<float> pixels;
};

struct ShaderInputs {
    std::vector<ShaderImage> textures;     // by texture index
    std::vector<std::vector<double>> values;  // by parameter
};

// A kernel with the values it runs with, as a filter, a blend or a job takes it. The
// textures a script left without input (openTextures, in order) are the pictures the
// drawing hands over: the filtered object, or the background and the blended object.
struct ShaderSetup {
    std::shared_ptr<const ShaderProgram> program;
    ShaderInputs inputs;
    std::vector<int> openTextures;
};

// Instructions a run of width x height pixels executes at most.
int64_t ShaderWork(const ShaderProgram& p, int64_t width, int64_t height);

// Runs the kernel for every pixel of a width x height area; out gets the output
// parameter's components for each pixel (outChannels of them). False, leaving out
// empty, when the kernel has no output.
bool RunShader(const ShaderProgram& p, const ShaderInputs& in, int width, int height, std::vector<float>& out,
               int& outChannels);

}  // namespace flash
