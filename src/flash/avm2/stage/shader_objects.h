#pragma once
// The script objects of Pixel Bender shaders (flash.display.Shader and ShaderData), for
// the classes that hand a shader to the pixel engine (ShaderFilter, blendShader, shader
// fills).
#include <memory>

#include "flash/avm2/vm/machine.h"
#include "flash/render/shader_program.h"

namespace flash::avm2 {

// A kernel ready to run: the program with its parameters' values and inputs as a
// shader's data holds them now.
struct ShaderSnapshot {
    std::shared_ptr<const ShaderProgram> program;
    ShaderInputs inputs;
    // Textures that the drawing fills in itself (the filtered or blended pictures): the
    // texture indices a script left without input, in order.
    std::vector<int> openTextures;
};

// The snapshot of a Shader; none when v is no shader with a kernel, or its values do not
// fit (the reasons ShaderJob.start gives ArgumentError #2004 for).
std::shared_ptr<const ShaderSnapshot> ShaderSnapshotOf(Machine& m, const Value& shader);

}  // namespace flash::avm2
