#pragma once
// Pixel Bender kernels on pictures being drawn: a shader filter on an object's pixels and
// a shader blend of an object over what lies below it.
#include <cstdint>
#include <vector>

#include "flash/render/bitmap_filters.h"
#include "flash/render/shader_program.h"

namespace flash {

// Runs the kernel over out's pixels: images fill its open textures in order, and what it
// writes replaces out's pixels (premultiplied, as every picture here). A kernel without an
// output, or one whose output is not a colour, leaves out as it was.
void RunShaderOnPixels(const ShaderSetup& setup, const std::vector<PixelView>& images, PixelView out);

// The kernel's work over an area, as FilterWork weighs filters.
int64_t ShaderPixelWork(const ShaderSetup& setup, int64_t pixels);

}  // namespace flash
