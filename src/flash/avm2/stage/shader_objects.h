#pragma once
// The script objects of Pixel Bender shaders (flash.display.Shader and ShaderData), for
// the classes that hand a shader to the pixel engine (ShaderFilter, blendShader).
#include <memory>

#include "flash/avm2/vm/machine.h"
#include "flash/render/shader_program.h"

namespace flash::avm2 {

// The kernel of a Shader with its parameters' values and inputs as its data holds them
// now; none when v is no shader with a kernel, or its values do not fit (the reasons
// ShaderJob.start gives ArgumentError #2004 for). Textures without input are left open.
std::shared_ptr<const ShaderSetup> ShaderSetupOf(Machine& m, const Value& shader);

// A new Shader holding the setup's kernel and parameter values (inputs stay empty), for
// filters read back from a display object.
Value ShaderObjectOf(Machine& m, const ShaderSetup& setup);

}  // namespace flash::avm2
