/*
 * Runs a shader kernel over a premultiplied ARGB picture. The input pictures are converted into
 * float textures in the kernel's open texture slots. `RunShader` evaluates the kernel once per
 * output pixel, and the float results are packed back into premultiplied 32-bit pixels.
 * `ShaderPixelWork` prices the same run for the frame budget.
 */
#include "flash/render/shader_drawing.h"

#include <algorithm>
#include <cmath>

namespace flash {

namespace {

// A picture as a texture: four channels of 0..1, premultiplied as drawn.
ShaderImage TextureOf(const PixelView& v, int channels) {
    ShaderImage img;
    img.width = v.width;
    img.height = v.height;
    img.channels = channels;
    // Negative sizes count as zero, so `reserve` never receives a wrapped-around size.
    img.pixels.reserve(size_t(std::max(v.width, 0)) * std::max(v.height, 0) * channels);
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            // Pixels are ARGB words, and each is split into r, g, b, a floats in 0..1.
            uint32_t c = v.Row(y)[x];
            float rgba[4] = {float((c >> 16) & 255) / 255, float((c >> 8) & 255) / 255, float(c & 255) / 255,
                             float(c >> 24) / 255};
            // Only the first `channels` values are kept, so a 3-channel texture drops alpha and a
            // 1-channel one keeps only red.
            for (int k = 0; k < channels; ++k) img.pixels.push_back(rgba[k]);
        }
    return img;
}

uint32_t Byte(float v) {
    // The negated test catches NaN as well as values at or below zero.
    if (!(v > 0)) return 0;
    return v >= 1 ? 255 : static_cast<uint32_t>(std::lround(v * 255));
}

}  // namespace

void RunShaderOnPixels(const ShaderSetup& setup, const std::vector<PixelView>& images, PixelView out) {
    // With no program or no pixels, `out` is left unchanged.
    if (!setup.program || out.width <= 0 || out.height <= 0 || !out.pixels) return;
    const ShaderProgram& p = *setup.program;
    const ShaderParameter* output = p.Output();
    // Only a float output of 3 or 4 components can become a colour.
    if (!output || !ShaderTypeIsFloat(output->type) || ShaderTypeSize(output->type) < 3 ||
        ShaderTypeSize(output->type) > 4)
        return;
    // The setup's inputs are copied, so the textures filled here do not change the caller's setup.
    ShaderInputs in = setup.inputs;
    for (size_t i = 0; i < setup.openTextures.size() && i < images.size(); ++i) {
        const int index = setup.openTextures[i];
        if (index < 0) continue;
        if (in.textures.size() <= size_t(index)) in.textures.resize(size_t(index) + 1);
        // The slot's declared channel count, clamped to 1..4, decides how much of each picture
        // reaches the kernel.
        const int channels = std::clamp(in.textures[index].channels, 1, 4);
        in.textures[index] = TextureOf(images[i], channels);
    }
    std::vector<float> result;
    int channels = 4;
    // `RunShader` sets `channels` to the output's component count.
    if (!RunShader(p, in, out.width, out.height, result, channels) || result.empty()) return;
    const float* o = result.data();
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x, o += channels) {
            // A 3-component output is taken as opaque.
            const uint32_t a = channels == 4 ? Byte(o[3]) : 255;
            // Premultiplied colour never exceeds its alpha.
            const uint32_t r = std::min(Byte(o[0]), a), g = std::min(Byte(o[1]), a), b = std::min(Byte(o[2]), a);
            out.Row(y)[x] = a << 24 | r << 16 | g << 8 | b;
        }
}

// The same as `ShaderWork` over a pixels-by-1 area: (ops + 1) times the pixel count.
int64_t ShaderPixelWork(const ShaderSetup& setup, int64_t pixels) {
    return setup.program ? ShaderWork(*setup.program, pixels, 1) : 0;
}

}  // namespace flash
