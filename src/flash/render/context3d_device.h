#pragma once
// A Stage3D context drawn in software: the back buffer and its depth buffer, the buffers,
// textures and programs scripts upload, the render state, and triangles drawn through the
// AGAL programs (clip space to the viewport, perspective-correct varyings, culling, depth
// test, blending, scissor, colour mask). Every draw's work counts against the frame's.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "flash/render/agal_program.h"

namespace flash {

// A texture's pixels: straight or premultiplied ARGB words as uploaded, per face and level.
struct Texture3D {
    int width = 0, height = 0;
    bool cube = false;
    bool rectangle = false;  // no mip levels, sampled without mips
    int levels = 1;
    // faces x levels, level 0 first; empty until uploaded (samples then read as black).
    std::vector<std::vector<uint32_t>> images;
    std::vector<uint32_t>& Image(int face, int level) { return images[size_t(face) * levels + level]; }
    const std::vector<uint32_t>* Level(int face, int level) const {
        size_t i = size_t(face) * levels + level;
        return i < images.size() && !images[i].empty() ? &images[i] : nullptr;
    }
};

struct VertexBuffer3D {
    int vertices = 0;
    int wordsPerVertex = 0;
    std::vector<uint32_t> words;  // floats by their bits, or four bytes
};

struct IndexBuffer3D {
    std::vector<uint16_t> indices;
};

struct Program3D {
    std::optional<agal::Program> vertex, fragment;
};

enum class VertexFormat : uint8_t { Bytes4, Float1, Float2, Float3, Float4 };
enum class CompareMode : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class CullFace : uint8_t { None, Front, Back, FrontAndBack };
enum class BlendFactor : uint8_t {
    Zero, One, SourceColor, OneMinusSourceColor, SourceAlpha, OneMinusSourceAlpha,
    DestinationColor, OneMinusDestinationColor, DestinationAlpha, OneMinusDestinationAlpha,
};

struct SamplerState {
    uint8_t wrap = 0, filter = 0, mip = 0;  // as in agal::SamplerFlags
};

class Context3DDevice {
public:
    // Work one frame's draws may do, in vertex and fragment program runs weighted by
    // their length; past it the rest of the frame's triangles are left out.
    explicit Context3DDevice(int64_t frameWork) : frameWork_(frameWork), workLeft_(frameWork) {}

    void NewFrame() { workLeft_ = frameWork_; }
    int64_t WorkLeft() const { return workLeft_; }

    void ConfigureBackBuffer(int width, int height, bool depthAndStencil);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Configured() const { return width_ > 0; }

    // Colour and depth to clear to (colour straight, 0..1); mask: 1 colour, 2 depth, 4 stencil.
    void Clear(const agal::Vec4& color, float depth, uint32_t mask);

    // Makes program current. Its texture reads set their samplers' state from their own
    // flags, except those marked to ignore them, which keep what SetSamplerState gave: the
    // last of the two calls wins, as in the reference player.
    void UseProgram(std::shared_ptr<const Program3D> program);

    // Draws and clears go to a texture's first level (of one face for cubes) until the
    // back buffer is chosen again (nullptr); depth there needs its own buffer.
    void SetRenderTarget(std::shared_ptr<Texture3D> texture, int face, bool depthAndStencil);

    // Draws numTriangles (-1: to the end) from the index buffer starting at firstIndex.
    void DrawTriangles(const IndexBuffer3D& indices, size_t firstIndex, int64_t numTriangles);

    // The back buffer as straight ARGB words, alpha included.
    const std::vector<uint32_t>& Pixels() const { return color_; }

    // --- State a script sets ---
    std::shared_ptr<const Program3D> program;
    struct Stream {
        std::shared_ptr<const VertexBuffer3D> buffer;
        int offset = 0;
        VertexFormat format = VertexFormat::Float4;
    };
    std::array<Stream, agal::kAttributes> streams;
    std::array<agal::Vec4, agal::kVertexConstants> vertexConstants{};
    std::array<agal::Vec4, agal::kFragmentConstants> fragmentConstants{};
    std::array<std::shared_ptr<const Texture3D>, agal::kSamplers> textures;
    std::array<std::optional<SamplerState>, agal::kSamplers> samplerStates;  // what samplers use when set
    BlendFactor sourceFactor = BlendFactor::One, destinationFactor = BlendFactor::Zero;
    CullFace culling = CullFace::None;
    bool depthMask = true;
    CompareMode depthCompare = CompareMode::Less;
    std::optional<std::array<int, 4>> scissor;  // x, y, width, height
    bool colorMask[4] = {true, true, true, true};

private:
    // Where draws go: the back buffer or a texture.
    struct Surface {
        uint32_t* color = nullptr;
        float* depth = nullptr;  // none without a depth buffer
        int width = 0, height = 0;
    };
    Surface Target();
    struct Vertex {
        agal::Vec4 position;
        agal::Vec4 varyings[agal::kVaryings];
    };
    bool Spend(int64_t work) {
        if (work > workLeft_) {
            workLeft_ = 0;
            return false;
        }
        workLeft_ -= work;
        return true;
    }
    bool Shade(uint32_t index, Vertex& out);
    bool NeedsDerivatives(const agal::Program& fragment) const;
    void DrawClipped(const Vertex* v, int count, const Surface& surface);
    void Rasterise(const Vertex& a, const Vertex& b, const Vertex& c, const Surface& surface);

    int64_t frameWork_;
    int64_t workLeft_;
    int width_ = 0, height_ = 0;
    bool depthEnabled_ = false;
    std::vector<uint32_t> color_;
    std::vector<float> depth_;
    std::shared_ptr<Texture3D> target_;
    int targetFace_ = 0;
    std::vector<float> targetDepth_;
};

}  // namespace flash
