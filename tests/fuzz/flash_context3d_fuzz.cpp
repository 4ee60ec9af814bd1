// Fuzzes Stage3D in software: two AGAL programs from the input (a valid header in front
// of any tokens, most of the time), then buffers, constants, a texture and render state
// from the rest, and triangles drawn through them on a small back buffer. Refused
// programs must be refused cleanly; accepted ones must run and draw within the frame's
// work, touching nothing outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "flash/render/context3d_device.h"
#include "fuzz_input.h"

namespace {

// Mostly ordinary coordinates, sometimes any bits (NaN, infinities, huge).
float Float(FuzzInput& in) {
    const uint8_t k = in.Byte();
    if (k < 220) return float(int(in.Byte()) - 128) / 64.0f;
    const uint32_t bits = in.U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::vector<uint8_t> Program(FuzzInput& in, flash::agal::ShaderType type) {
    std::vector<uint8_t> out;
    const size_t tokens = in.Byte() % 12;
    if (in.Byte() % 8) {
        out = {0xA0, uint8_t(1 + in.Byte() % 2), 0, 0, 0, 0xA1, uint8_t(type)};
    }
    for (size_t i = 0; i < tokens * 24 + in.Byte() % 3; ++i) out.push_back(in.Byte());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace flash;
    FuzzInput in(data, size);
    auto program = std::make_shared<Program3D>();
    for (auto type : {agal::ShaderType::Vertex, agal::ShaderType::Fragment}) {
        const std::vector<uint8_t> bytes = Program(in, type);
        agal::Program p;
        agal::ValidationError e;
        if (!agal::ReadProgram(bytes.data(), bytes.size(), type, p, e)) {
            if (e.id == 0) abort();  // a refusal always says why
            return 0;
        }
        (type == agal::ShaderType::Vertex ? program->vertex : program->fragment) = std::move(p);
    }
    Context3DDevice device(2'000'000);
    device.ConfigureBackBuffer(1 + in.Byte() % 40, 1 + in.Byte() % 40, in.Byte() & 1);
    device.Clear({Float(in), Float(in), Float(in), Float(in)}, Float(in), in.Byte());
    device.program = program;
    auto vertices = std::make_shared<VertexBuffer3D>();
    vertices->vertices = 1 + in.Byte() % 8;
    vertices->wordsPerVertex = 1 + in.Byte() % 12;
    for (int i = 0; i < vertices->vertices * vertices->wordsPerVertex; ++i) {
        const float f = Float(in);
        uint32_t w;
        std::memcpy(&w, &f, 4);
        vertices->words.push_back(w);
    }
    for (auto& s : device.streams)
        if (in.Byte() & 1)
            s = {vertices, in.Byte() % vertices->wordsPerVertex, VertexFormat(in.Byte() % 5)};
    for (auto& c : device.vertexConstants) c = {Float(in), Float(in), Float(in), Float(in)};
    for (auto& c : device.fragmentConstants) c = {Float(in), Float(in), Float(in), Float(in)};
    auto texture = std::make_shared<Texture3D>();
    texture->cube = in.Byte() & 1;
    texture->width = texture->height = 1 << (in.Byte() % 4);
    texture->images.resize(texture->cube ? 6 : 1);
    for (auto& image : texture->images) image.assign(size_t(texture->width) * texture->height, in.U32());
    device.textures[in.Byte() % agal::kSamplers] = texture;
    if (in.Byte() & 1) device.samplerStates[in.Byte() % agal::kSamplers] = SamplerState{uint8_t(in.Byte() % 4), uint8_t(in.Byte() % 3), uint8_t(in.Byte() % 3)};
    device.culling = CullFace(in.Byte() % 4);
    device.depthCompare = CompareMode(in.Byte() % 8);
    device.sourceFactor = BlendFactor(in.Byte() % 10);
    device.destinationFactor = BlendFactor(in.Byte() % 10);
    if (in.Byte() & 1) device.scissor = std::array<int, 4>{int(int8_t(in.Byte())), int(int8_t(in.Byte())), int(in.U32()), int(in.U32())};
    IndexBuffer3D indices;
    while (!in.Empty() && indices.indices.size() < 96) indices.indices.push_back(uint16_t(in.Byte() % 10));
    device.DrawTriangles(indices, 0, -1);
    if (device.WorkLeft() < 0) abort();
    return 0;
}
