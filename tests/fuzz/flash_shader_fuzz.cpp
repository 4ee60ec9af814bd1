// Fuzzes Pixel Bender kernels: the first bytes choose the output size, the textures'
// sizes and the parameters' values; the rest is the bytecode, read and, when it reads,
// run. No kernel may crash, read outside its textures or registers, or run without bound.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "flash/render/shader_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int width = data[0] % 9, height = data[1] % 9;
    const int textureSize = data[2] % 6;
    const uint8_t valueSeed = data[3];
    std::span<const uint8_t> code(data + 4, size - 4);
    flash::ShaderProgram program;
    if (flash::ReadShaderProgram(code, program) != flash::ShaderReadResult::Ok) return 0;
    // Kernels longer than compiled ones run on one pixel only, so a run stays short.
    const bool small = flash::ShaderWork(program, width, height) < 2'000'000;
    flash::ShaderInputs in;
    for (const flash::ShaderTexture& t : program.textures) {
        if (in.textures.size() <= t.index) in.textures.resize(t.index + 1);
        flash::ShaderImage& img = in.textures[t.index];
        img.width = textureSize;
        img.height = textureSize + 1;
        img.channels = t.channels;
        img.pixels.assign(size_t(img.width) * img.height * t.channels, 0.5f);
    }
    for (const flash::ShaderParameter& p : program.parameters) {
        std::vector<double> values;
        for (int i = 0; i < flash::ShaderTypeSize(p.type); ++i) values.push_back(double(valueSeed) - 128 + i);
        in.values.push_back(std::move(values));
    }
    std::vector<float> out;
    int channels = 0;
    flash::RunShader(program, in, small ? width : 1, small ? height : 1, out, channels);
    return 0;
}
