/*
 * Software drawing for a Stage3D context. DrawTriangles shades each distinct index once through
 * the vertex program, and DrawClipped clips every triangle in clip space and fans the result into
 * Rasterise. Rasterise walks the covered pixels, runs the fragment program with DeviceSampler
 * serving its texture reads, then depth-tests, blends and masks into the Surface that Target
 * picks: level 0 of a render target's face, or the back buffer from ConfigureBackBuffer. Clears,
 * vertex runs and each triangle's pixel box are charged through Spend, and a draw ends once the
 * frame's work runs out. Colours are held as ARGB words and converted by Pack and Unpack.
 */
#include "flash/render/context3d_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace flash {

namespace {

using agal::Vec4;

// The byte at shift scaled to 0..1: a byte of 0x80 at shift 16 gives 128/255, about 0.502.
float Unorm(uint32_t word, int shift) { return float(word >> shift & 255) / 255.0f; }

uint32_t ToByte(float v) {
    // Written as a negated test so that NaN goes to 0 along with negatives and zero.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // Rounds to nearest: 0.5 gives lrint(127.5), which is 128.
    return uint32_t(std::lrint(v * 255.0f));
}

// RGBA with alpha at index 3 becomes an ARGB word: alpha in the top byte, then red, green and
// blue.
uint32_t Pack(const Vec4& c) { return ToByte(c[3]) << 24 | ToByte(c[0]) << 16 | ToByte(c[1]) << 8 | ToByte(c[2]); }

// The inverse of Pack: the word's bytes back in r, g, b, a order.
Vec4 Unpack(uint32_t w) { return {Unorm(w, 16), Unorm(w, 8), Unorm(w, 0), Unorm(w, 24)}; }

// value is the new fragment's depth and stored is the depth buffer's.
bool Passes(CompareMode mode, float value, float stored) {
    switch (mode) {
    case CompareMode::Never: return false;
    case CompareMode::Less: return value < stored;
    case CompareMode::Equal: return value == stored;
    case CompareMode::LessEqual: return value <= stored;
    case CompareMode::Greater: return value > stored;
    case CompareMode::NotEqual: return value != stored;
    case CompareMode::GreaterEqual: return value >= stored;
    case CompareMode::Always: return true;
    }
    // Reached only for a value outside the listed modes, which then passes.
    return true;
}

// Per-channel weight; Rasterise multiplies the source by one factor and the destination by
// another, then adds them.
Vec4 Factor(BlendFactor f, const Vec4& src, const Vec4& dst) {
    switch (f) {
    case BlendFactor::Zero: return {0, 0, 0, 0};
    case BlendFactor::One: return {1, 1, 1, 1};
    case BlendFactor::SourceColor: return src;
    case BlendFactor::OneMinusSourceColor: return {1 - src[0], 1 - src[1], 1 - src[2], 1 - src[3]};
    case BlendFactor::SourceAlpha: return {src[3], src[3], src[3], src[3]};
    case BlendFactor::OneMinusSourceAlpha: return {1 - src[3], 1 - src[3], 1 - src[3], 1 - src[3]};
    case BlendFactor::DestinationColor: return dst;
    case BlendFactor::OneMinusDestinationColor: return {1 - dst[0], 1 - dst[1], 1 - dst[2], 1 - dst[3]};
    case BlendFactor::DestinationAlpha: return {dst[3], dst[3], dst[3], dst[3]};
    case BlendFactor::OneMinusDestinationAlpha: return {1 - dst[3], 1 - dst[3], 1 - dst[3], 1 - dst[3]};
    }
    // A value outside the listed factors weighs as One.
    return {1, 1, 1, 1};
}

// Texel coordinate along one axis under the wrap mode.
int WrapTexel(int i, int size, bool repeat) {
    if (repeat) {
        // C++ % keeps the sign of i, so -1 % 4 is -1, and the next line turns it into 3.
        i %= size;
        return i < 0 ? i + size : i;
    }
    // Without repeat, coordinates past either edge take the edge texel.
    return std::clamp(i, 0, size - 1);
}

// The texture reads handed to agal::Run. It holds references to the device's texture and
// sampler-state arrays, so it is built for one Rasterise call and must not outlive them.
class DeviceSampler final : public agal::TextureSampler {
public:
    DeviceSampler(const std::array<std::shared_ptr<const Texture3D>, agal::kSamplers>& textures,
                  const std::array<std::optional<SamplerState>, agal::kSamplers>& states)
        : textures_(textures), states_(states) {}

    Vec4 Sample(const agal::SamplerFlags& flags, const Vec4& coords, const Vec4& dx, const Vec4& dy) override {
        // A sampler number past the arrays, a missing texture or a zero-sized texture reads as an
        // all-zero vector.
        if (flags.number >= agal::kSamplers) return {};
        const Texture3D* t = textures_[flags.number].get();
        if (!t || t->width <= 0 || t->height <= 0) return {};
        uint8_t wrap = flags.wrap, filter = flags.filter, mip = flags.mip;
        // A state set for this sampler replaces the instruction's own wrap, filter and mip.
        if (const auto& s = states_[flags.number]) {
            wrap = s->wrap;
            filter = s->filter;
            mip = s->mip;
        }
        int face = 0;
        float u = coords[0], v = coords[1];
        // For cubes, the first three coordinates are a direction; u, v become the point on the
        // chosen face.
        if (t->cube) CubeFace(coords, face, u, v);
        if (!std::isfinite(u) || !std::isfinite(v)) return {};
        // Far out of range the fraction is all that counts.
        u = std::clamp(u, -1e5f, 1e5f);
        v = std::clamp(v, -1e5f, 1e5f);
        // Wrap 1 repeats both axes, 3 only u and 2 only v; every other value clamps. Cube faces
        // always clamp.
        const bool repeatU = !t->cube && (wrap == 1 || wrap == 3);
        const bool repeatV = !t->cube && (wrap == 1 || wrap == 2);
        // Without mipping, or with one level, or for a rectangle texture, only level 0 is read.
        if (mip == 0 || t->levels <= 1 || t->rectangle) return SampleLevel(*t, face, 0, u, v, filter, repeatU, repeatV);
        // The level whose texels are about a pixel apart, as the coordinates change across
        // the pixel's neighbours.
        const float du = std::max(std::hypot(dx[0] * t->width, dx[1] * t->height),
                                  std::hypot(dy[0] * t->width, dy[1] * t->height));
        // du is the larger texel step across x or y. A step of 4 texels gives lod 2; a zero or
        // infinite step stays at level 0.
        float lod = du > 0 && std::isfinite(du) ? std::log2(du) : 0.0f;
        // lodBias counts eighths of a level, so a bias of 8 adds one level. The result is kept
        // within the levels that exist.
        lod = std::clamp(lod + flags.lodBias / 8.0f, 0.0f, float(t->levels - 1));
        // Mip 1 takes the nearest level; any other nonzero mip blends two levels. For example, lod
        // 1.25 mixes levels 1 and 2 with weight 0.25.
        if (mip == 1) return SampleLevel(*t, face, int(std::lround(lod)), u, v, filter, repeatU, repeatV);
        const int low = int(std::floor(lod));
        const float k = lod - float(low);
        const Vec4 a = SampleLevel(*t, face, low, u, v, filter, repeatU, repeatV);
        // The second read is skipped when the weight is zero or no finer level follows.
        if (k == 0 || low + 1 >= t->levels) return a;
        const Vec4 b = SampleLevel(*t, face, low + 1, u, v, filter, repeatU, repeatV);
        return {a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k, a[2] + (b[2] - a[2]) * k, a[3] + (b[3] - a[3]) * k};
    }

private:
    // One level's texel (nearest) or the four around the point (linear); a level not
    // uploaded reads as transparent black.
    static Vec4 SampleLevel(const Texture3D& t, int face, int level, float u, float v, uint8_t filter, bool repeatU,
                            bool repeatV) {
        const std::vector<uint32_t>* image = t.Level(face, level);
        // Each level halves the size and never drops below 1: a width of 5 at level 2 gives 1.
        const int w = std::max(t.width >> level, 1), h = std::max(t.height >> level, 1);
        // An image shorter than the level's size reads as transparent black instead of indexing
        // past its end.
        if (!image || image->size() < size_t(w) * h) return {};
        auto texel = [&](int x, int y) {
            return Unpack((*image)[size_t(WrapTexel(y, h, repeatV)) * w + WrapTexel(x, w, repeatU)]);
        };
        // Nearest: the texel under the point. u = 0.5 with w = 4 picks texel 2.
        if (filter == 0) return texel(int(std::floor(u * w)), int(std::floor(v * h)));
        // The half-texel shift puts texel centres on whole numbers. u = 0.5 with w = 4 gives x =
        // 1.5, which mixes texels 1 and 2 equally.
        const float x = u * w - 0.5f, y = v * h - 0.5f;
        const float x0 = std::floor(x), y0 = std::floor(y);
        const float fx = x - x0, fy = y - y0;
        const int ix = int(x0), iy = int(y0);
        // The neighbours past an edge wrap or clamp through WrapTexel, like any other texel.
        const Vec4 a = texel(ix, iy), b = texel(ix + 1, iy), c = texel(ix, iy + 1), d = texel(ix + 1, iy + 1);
        Vec4 out;
        for (int i = 0; i < 4; ++i) {
            const float top = a[i] + (b[i] - a[i]) * fx;
            const float bottom = c[i] + (d[i] - c[i]) * fx;
            out[i] = top + (bottom - top) * fy;
        }
        return out;
    }

    // The face a direction points at and where on it, faces ordered +X -X +Y -Y +Z -Z.
    static void CubeFace(const Vec4& d, int& face, float& u, float& v) {
        // The largest absolute component picks the face; ties favour x, then y.
        const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
        float ma = 1, sc = 0, tc = 0;
        if (ax >= ay && ax >= az) {
            face = d[0] >= 0 ? 0 : 1;
            ma = ax;
            sc = d[0] >= 0 ? -d[2] : d[2];
            tc = -d[1];
        } else if (ay >= az) {
            face = d[1] >= 0 ? 2 : 3;
            ma = ay;
            sc = d[0];
            tc = d[1] >= 0 ? d[2] : -d[2];
        } else {
            face = d[2] >= 0 ? 4 : 5;
            ma = az;
            sc = d[2] >= 0 ? d[0] : -d[0];
            tc = -d[1];
        }
        // A zero direction lands at the face centre (0.5, 0.5) instead of dividing by zero.
        if (ma == 0) ma = 1;
        // Maps -1..1 on the face to 0..1.
        u = (sc / ma + 1) * 0.5f;
        v = (tc / ma + 1) * 0.5f;
    }

    const std::array<std::shared_ptr<const Texture3D>, agal::kSamplers>& textures_;
    const std::array<std::optional<SamplerState>, agal::kSamplers>& states_;
};

}  // namespace

// Negative sizes become 0. Colour is reset to transparent black and depth to 1, the farthest;
// without depth the depth buffer is emptied.
void Context3DDevice::ConfigureBackBuffer(int width, int height, bool depthAndStencil) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    depthEnabled_ = depthAndStencil;
    const size_t n = size_t(width_) * height_;
    color_.assign(n, 0);
    depth_.assign(depthEnabled_ ? n : 0, 1.0f);
}

// Only cubes keep a face, clamped to 0..5. The target's depth buffer is dropped on every call, so
// it exists only when this call asks for it.
void Context3DDevice::SetRenderTarget(std::shared_ptr<Texture3D> texture, int face, bool depthAndStencil) {
    target_ = std::move(texture);
    targetFace_ = target_ && target_->cube ? std::clamp(face, 0, 5) : 0;
    targetDepth_.clear();
    if (!target_) return;
    const size_t n = size_t(target_->width) * target_->height;
    // A texture never uploaded gets empty images for every face and level, so that Image can index
    // it.
    if (target_->images.empty()) target_->images.resize(size_t(target_->cube ? 6 : 1) * target_->levels);
    std::vector<uint32_t>& image = target_->Image(targetFace_, 0);
    // Pixels already of the right size are kept; otherwise the image is zeroed.
    if (image.size() != n) image.assign(n, 0);
    if (depthAndStencil) targetDepth_.assign(n, 1.0f);
}

// The pointers point into vectors and stay valid only until those vectors are resized.
Context3DDevice::Surface Context3DDevice::Target() {
    if (target_) {
        std::vector<uint32_t>& image = target_->Image(targetFace_, 0);
        // A disposed texture keeps being drawn into.
        image.resize(size_t(target_->width) * target_->height);
        return {image.data(), targetDepth_.empty() ? nullptr : targetDepth_.data(), target_->width, target_->height};
    }
    return {color_.data(), depthEnabled_ ? depth_.data() : nullptr, width_, height_};
}

void Context3DDevice::Clear(const Vec4& color, float depth, uint32_t mask) {
    const Surface s = Target();
    const size_t n = size_t(s.width) * s.height;
    // Costs one unit per pixel. When it does not fit, nothing is cleared and Spend leaves no work
    // for the frame.
    if (!Spend(int64_t(n))) return;
    // Bit 1 fills colour. Bit 2 fills depth only where a depth buffer exists. Bit 4 has no effect
    // here.
    if (mask & 1) std::fill(s.color, s.color + n, Pack(color));
    if ((mask & 2) && s.depth) std::fill(s.depth, s.depth + n, std::clamp(depth, 0.0f, 1.0f));
}

void Context3DDevice::UseProgram(std::shared_ptr<const Program3D> p) {
    program = std::move(p);
    if (!program || !program->fragment) return;
    for (const agal::Instruction& in : program->fragment->code) {
        // Only texture reads with a valid sampler count. Those with special bit 4 keep whatever
        // state was set before.
        if (in.opcode != agal::kTex || (in.sampler.special & 4) || in.sampler.number >= agal::kSamplers) continue;
        // Replaces any state that was set earlier for this sampler.
        samplerStates[in.sampler.number] = SamplerState{in.sampler.wrap, in.sampler.filter, in.sampler.mip};
    }
}

// True when the program takes derivatives itself, or when any texture read would choose a mip
// level, since the level is picked from the coordinates at neighbouring pixels.
bool Context3DDevice::NeedsDerivatives(const agal::Program& fp) const {
    if (agal::UsesDerivatives(fp)) return true;
    for (const agal::Instruction& in : fp.code) {
        if (in.opcode != agal::kTex || in.sampler.number >= agal::kSamplers) continue;
        const Texture3D* t = textures[in.sampler.number].get();
        const auto& state = samplerStates[in.sampler.number];
        const uint8_t mip = state ? state->mip : in.sampler.mip;
        if (mip != 0 && t && t->levels > 1 && !t->rectangle) return true;
    }
    return false;
}

bool Context3DDevice::Shade(uint32_t index, Vertex& out) {
    // DrawTriangles has already checked that both programs are present.
    const agal::Program& vp = *program->vertex;
    Vec4 attributes[agal::kAttributes] = {};
    for (int i = 0; i < agal::kAttributes; ++i) {
        const Stream& s = streams[i];
        // An attribute the vertex program does not read, or one without a buffer, stays all zero.
        if (!(vp.attributesRead >> i & 1) || !s.buffer) continue;
        const VertexBuffer3D& b = *s.buffer;
        // A word offset: index times the words per vertex, plus the stream's offset.
        const size_t at = size_t(index) * b.wordsPerVertex + s.offset;
        // Components the format lacks keep (0, 0, 0, 1).
        Vec4 a{0, 0, 0, 1};
        // Float1..Float4 have enum values 1..4, which are their word counts; Bytes4 is one word.
        const int words = s.format == VertexFormat::Bytes4 ? 1 : int(s.format);
        // An index past the buffer's vertices or words returns false, which ends the whole draw.
        if (index >= uint32_t(b.vertices) || at + words > b.words.size()) return false;
        if (s.format == VertexFormat::Bytes4) {
            const uint32_t w = b.words[at];
            // The low byte becomes x and the high byte w.
            a = {Unorm(w, 0), Unorm(w, 8), Unorm(w, 16), Unorm(w, 24)};
        } else {
            // The words hold float bits; memcpy reads them as floats without breaking aliasing.
            for (int k = 0; k < words; ++k) std::memcpy(&a[k], &b.words[at + k], sizeof(float));
        }
        attributes[i] = a;
    }
    agal::Registers r;
    r.constants = vertexConstants.data();
    r.constantCount = vertexConstants.size();
    r.inputs = attributes;
    r.inputCount = agal::kAttributes;
    // No sampler is passed: the vertex program reads no textures.
    agal::Run(vp, r, nullptr);
    out.position = r.output;
    std::copy(std::begin(r.varyings), std::end(r.varyings), std::begin(out.varyings));
    return true;
}

void Context3DDevice::DrawTriangles(const IndexBuffer3D& indices, size_t firstIndex, int64_t numTriangles) {
    // Needs both programs and somewhere to draw: a configured back buffer or a render target.
    if (!program || !program->vertex || !program->fragment || (!Configured() && !target_)) return;
    const Surface surface = Target();
    // Only whole triangles after firstIndex count. With 10 indices and firstIndex 3, that is 7 / 3
    // = 2.
    const size_t available = firstIndex < indices.indices.size() ? (indices.indices.size() - firstIndex) / 3 : 0;
    const size_t count = numTriangles < 0 ? available : std::min<size_t>(available, size_t(numTriangles));
    // Each vertex run costs its program length plus one.
    const int64_t vertexCost = int64_t(program->vertex->code.size()) + 1;
    // Maps every possible 16-bit index to its shaded vertex, so an index shared by several
    // triangles is shaded once per draw.
    std::vector<int32_t> slot(65536, -1);
    std::vector<Vertex> shaded;
    for (size_t t = 0; t < count; ++t) {
        Vertex v[3];
        for (int k = 0; k < 3; ++k) {
            const uint16_t index = indices.indices[firstIndex + t * 3 + k];
            if (slot[index] < 0) {
                // Running out of work or a bad vertex ends the draw; triangles already drawn stay.
                if (!Spend(vertexCost)) return;
                Vertex made;
                if (!Shade(index, made)) return;
                slot[index] = int32_t(shaded.size());
                shaded.push_back(made);
            }
            v[k] = shaded[size_t(slot[index])];
        }
        DrawClipped(v, 3, surface);
        // Rasterise may have used up the frame's work; the remaining triangles are then skipped.
        if (workLeft_ <= 0) return;
    }
}

void Context3DDevice::DrawClipped(const Vertex* in, int count, const Surface& surface) {
    // Clip against the near and far planes (0 <= z <= w) and w > 0; x and y are left to
    // the rasteriser, which only visits the viewport.
    constexpr float kMinW = 1e-6f;
    std::vector<Vertex> poly(in, in + count), next;
    // Clips the polygon against one plane, where a distance of 0 or more is inside. Kept vertices
    // and edge crossings form the new polygon.
    auto clip = [&](auto distance) {
        next.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const Vertex& a = poly[i];
            const Vertex& b = poly[(i + 1) % poly.size()];
            const float da = distance(a), db = distance(b);
            if (da >= 0) next.push_back(a);
            if ((da >= 0) != (db >= 0)) {
                // The fraction along a to b where the distance is zero. With da = 2 and db = -1, k
                // is 2/3.
                const float k = da / (da - db);
                Vertex m;
                for (int c = 0; c < 4; ++c) m.position[c] = a.position[c] + (b.position[c] - a.position[c]) * k;
                for (int v = 0; v < agal::kVaryings; ++v)
                    for (int c = 0; c < 4; ++c)
                        m.varyings[v][c] = a.varyings[v][c] + (b.varyings[v][c] - a.varyings[v][c]) * k;
                next.push_back(m);
            }
        }
        poly.swap(next);
    };
    // A triangle with any non-finite position is dropped whole.
    for (const Vertex& v : poly)
        for (float c : v.position)
            if (!std::isfinite(c)) return;
    // Keeping w at least kMinW makes Rasterise's 1/w finite and positive.
    clip([](const Vertex& v) { return v.position[3] - kMinW; });
    clip([](const Vertex& v) { return v.position[2]; });
    clip([](const Vertex& v) { return v.position[3] - v.position[2]; });
    // The convex result is fanned from vertex 0. Fewer than three vertices left means nothing is
    // drawn.
    for (size_t i = 2; i < poly.size(); ++i) Rasterise(poly[0], poly[i - 1], poly[i], surface);
}

void Context3DDevice::Rasterise(const Vertex& a, const Vertex& b, const Vertex& c, const Surface& surface) {
    const int width = surface.width, height = surface.height;
    const Vertex* v[3] = {&a, &b, &c};
    double sx[3], sy[3], sz[3], iw[3];
    for (int i = 0; i < 3; ++i) {
        const Vec4& p = v[i]->position;
        iw[i] = 1.0 / p[3];
        // x from -1..1 maps to 0..width. y is flipped, so +1 is the top row.
        sx[i] = (p[0] * iw[i] + 1) * 0.5 * width;
        sy[i] = (1 - p[1] * iw[i]) * 0.5 * height;
        sz[i] = p[2] * iw[i];
    }
    // Twice the signed screen area; a degenerate or non-finite triangle is dropped.
    const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
    if (area == 0 || !std::isfinite(area)) return;
    // Clockwise on the screen (y down) faces the viewer.
    const bool front = area > 0;
    if (culling == CullFace::FrontAndBack || (culling == CullFace::Front && front) ||
        (culling == CullFace::Back && !front))
        return;
    // Start from the whole surface and let the scissor narrow it. The sums are 64-bit, so x plus
    // width cannot overflow.
    int x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (scissor) {
        x0 = std::max(x0, (*scissor)[0]);
        y0 = std::max(y0, (*scissor)[1]);
        x1 = std::min<int64_t>(x1, int64_t((*scissor)[0]) + (*scissor)[2]);
        y1 = std::min<int64_t>(y1, int64_t((*scissor)[1]) + (*scissor)[3]);
    }
    const double minX = std::min({sx[0], sx[1], sx[2]}), maxX = std::max({sx[0], sx[1], sx[2]});
    const double minY = std::min({sy[0], sy[1], sy[2]}), maxY = std::max({sy[0], sy[1], sy[2]});
    x0 = std::max<double>(x0, std::floor(minX));
    y0 = std::max<double>(y0, std::floor(minY));
    x1 = std::min<double>(x1, std::ceil(maxX));
    y1 = std::min<double>(y1, std::ceil(maxY));
    // An empty box draws nothing and costs nothing.
    if (x0 >= x1 || y0 >= y1) return;
    const agal::Program& fp = *program->fragment;
    // Derivatives take the program's run at the neighbours right and below as well.
    const bool quads = NeedsDerivatives(fp);
    // The whole bounding box is charged before any pixel is drawn, three times over when the
    // neighbours are shaded too. When it does not fit, the triangle is skipped and no work is
    // left, which stops DrawTriangles.
    if (!Spend(int64_t(x1 - x0) * (y1 - y0) * (int64_t(fp.code.size()) + 1) * (quads ? 3 : 1))) return;

    // Multiplying the edges by sign makes At positive inside for either winding.
    const double sign = area > 0 ? 1 : -1;
    // Edge i runs opposite vertex i; a pixel centre exactly on an edge belongs to the
    // triangle only on a top or left edge, so shared edges are drawn once.
    struct Edge {
        double ax, ay, dx, dy;
        bool inclusive;
        double At(double x, double y) const { return dx * (y - ay) - dy * (x - ax); }
    } edges[3];
    for (int i = 0; i < 3; ++i) {
        const int p = (i + 1) % 3, q = (i + 2) % 3;
        Edge& e = edges[i];
        e.ax = sx[p];
        e.ay = sy[p];
        e.dx = (sx[q] - sx[p]) * sign;
        e.dy = (sy[q] - sy[p]) * sign;
        // In this orientation, a horizontal edge running right is a top edge and an edge running
        // up is a left edge.
        e.inclusive = (e.dy == 0 && e.dx > 0) || e.dy < 0;
    }
    DeviceSampler sampler(textures, samplerStates);
    const uint32_t used = fp.varyingsRead;
    // Runs the fragment program at a point of the screen (barycentric weights from the
    // edges, varyings in perspective).
    auto shade = [&](double px, double py, agal::Registers& r) {
        double l[3];
        // Works for any point, including neighbours outside the triangle, whose weights are then
        // extrapolated.
        for (int i = 0; i < 3; ++i) l[i] = edges[i].At(px, py) / (area * sign);
        // Weights divided by each vertex's w, then renormalised, give perspective-correct
        // varyings.
        const double p0 = l[0] * iw[0], p1 = l[1] * iw[1], p2 = l[2] * iw[2];
        const double norm = 1.0 / (p0 + p1 + p2);
        Vec4 varyings[agal::kVaryings] = {};
        for (int k = 0; k < agal::kVaryings; ++k) {
            // Varyings the fragment program does not read stay zero and cost nothing.
            if (!(used >> k & 1)) continue;
            for (int ch = 0; ch < 4; ++ch)
                varyings[k][ch] = float((p0 * a.varyings[k][ch] + p1 * b.varyings[k][ch] + p2 * c.varyings[k][ch]) * norm);
        }
        r.constants = fragmentConstants.data();
        r.constantCount = fragmentConstants.size();
        r.inputs = varyings;
        r.inputCount = agal::kVaryings;
        agal::Run(fp, r, &sampler);
    };
    std::vector<Vec4> right, below;
    for (int y = y0; y < y1; ++y) {
        const double py = y + 0.5;
        for (int x = x0; x < x1; ++x) {
            const double px = x + 0.5;
            double w[3];
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                // At is already positive inside, so s equals At. w carries sign so that w / area
                // gives the same weights as in shade.
                w[i] = edges[i].At(px, py) * sign;
                const double s = w[i] * sign;
                inside = s > 0 || (s == 0 && edges[i].inclusive);
            }
            if (!inside) continue;
            const double l0 = w[0] / area, l1 = w[1] / area, l2 = w[2] / area;
            const size_t at = size_t(y) * width + x;
            // z/w is linear on the screen, so depth uses the plain screen weights without
            // perspective correction.
            const float z = float(l0 * sz[0] + l1 * sz[1] + l2 * sz[2]);
            // The depth test runs before the fragment program, so a hidden pixel is never shaded.
            if (surface.depth && !Passes(depthCompare, z, surface.depth[at])) continue;
            agal::Registers r;
            // The neighbours run first and record their values into right and below, which the
            // centre run then reads through r to form derivatives.
            if (quads) {
                agal::Registers side;
                right.clear();
                side.record = &right;
                shade(px + 1, py, side);
                agal::Registers down;
                below.clear();
                down.record = &below;
                shade(px, py + 1, down);
                r.right = &right;
                r.below = &below;
            }
            shade(px, py, r);
            // A killed fragment writes neither depth nor colour.
            if (r.killed) continue;
            // Depth is written even when the colour mask hides every channel.
            if (surface.depth && depthMask) surface.depth[at] = z;
            Vec4 src = r.output;
            // NaN channels become 0, and the rest are clamped to 0..1 before blending.
            for (float& ch : src) ch = std::isnan(ch) ? 0.0f : std::clamp(ch, 0.0f, 1.0f);
            const Vec4 dst = Unpack(surface.color[at]);
            const Vec4 fs = Factor(sourceFactor, src, dst), fd = Factor(destinationFactor, src, dst);
            Vec4 out;
            // A masked channel keeps the destination's value. The default One and Zero factors
            // give the source unchanged.
            for (int ch = 0; ch < 4; ++ch) out[ch] = colorMask[ch] ? src[ch] * fs[ch] + dst[ch] * fd[ch] : dst[ch];
            surface.color[at] = Pack(out);
        }
    }
}

}  // namespace flash
