#include "flash/render/bitmap_filters.h"

#include "flash/render/shader_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace flash {
namespace {

using Plane = std::vector<uint8_t>;

// One pass of the box: a box `width` pixels wide centred on each pixel. Pixels wholly
// inside count fully; the two it cuts count by how much of them it covers, as the
// reference player weighs fractional radii.
struct BoxKernel {
    int reach = 0;         // whole pixels on each side of the centre
    uint32_t edge = 0;     // weight of each cut pixel, in 1/256
    uint32_t total = 256;  // sum of the weights
    uint64_t reciprocal = uint64_t(1) << 24;
    bool Identity() const { return reach == 0 && edge == 0; }
    int Spread() const { return reach + (edge ? 1 : 0); }
};

BoxKernel KernelFor(double width) {
    BoxKernel k;
    if (!(width > 1)) return k;  // a box no wider than a pixel leaves the image alone
    double half = std::min(width, 1e6) / 2;
    k.reach = static_cast<int>(std::floor(half - 0.5));
    long edge = std::lround((half - 0.5 - k.reach) * 256);
    if (edge >= 256) {
        ++k.reach;
        edge = 0;
    }
    k.edge = static_cast<uint32_t>(edge);
    k.total = (2 * k.reach + 1) * 256 + 2 * k.edge;
    // Rounded up, so a full box of 255 stays 255; results otherwise round down as the
    // reference player's do.
    k.reciprocal = ((uint64_t(1) << 32) + k.total - 1) / k.total;
    return k;
}

// Box-blurs `lines` lines of `length` samples. Sample i of line l sits at
// data[l * lineStep + i * sampleStep + channel]; C channels interleave.
template <int C>
void BoxPass(uint8_t* data, int lines, int length, size_t lineStep, size_t sampleStep, const BoxKernel& k,
             std::vector<uint32_t>& buffer) {
    if (k.Identity() || length <= 0) return;
    const int pad = k.reach + 1;
    buffer.assign(size_t(length + 2 * pad) * C, 0);
    for (int l = 0; l < lines; ++l) {
        uint8_t* line = data + size_t(l) * lineStep;
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < C; ++c) buffer[size_t(i + pad) * C + c] = line[i * sampleStep + c];
        uint32_t sum[C] = {};
        // The window of whole pixels around sample 0: padded indices pad-reach .. pad+reach.
        for (int j = pad - k.reach; j <= pad + k.reach; ++j)
            for (int c = 0; c < C; ++c) sum[c] += buffer[size_t(j) * C + c];
        // The padding holds zeros on both sides, so no index leaves the buffer.
        const uint32_t* b = buffer.data();
        for (int i = 0; i < length; ++i) {
            const size_t centre = size_t(i + pad) * C;
            const size_t before = centre - size_t(k.reach + 1) * C, after = centre + size_t(k.reach + 1) * C;
            const size_t leaving = centre - size_t(k.reach) * C;
            for (int c = 0; c < C; ++c) {
                uint32_t acc = sum[c] * 256 + k.edge * (b[before + c] + b[after + c]);
                line[i * sampleStep + c] = static_cast<uint8_t>((uint64_t(acc) * k.reciprocal) >> 32);
                sum[c] += b[after + c] - b[leaving + c];
            }
        }
    }
}

// The same box down the columns, swept row by row so that memory is read in order: one
// running sum per column and channel. `source` receives a copy of the rows.
void ColumnPass(uint8_t* data, int rowSamples, int height, size_t rowBytes, const BoxKernel& k,
                std::vector<uint8_t>& source, std::vector<uint32_t>& sums) {
    if (k.Identity() || height <= 0 || rowSamples <= 0) return;
    const size_t n = size_t(rowSamples);
    source.resize(n * height);
    for (int y = 0; y < height; ++y) std::memcpy(&source[n * y], data + rowBytes * y, n);
    auto row = [&](int y) { return &source[n * y]; };
    sums.assign(n, 0);
    for (int y = 0; y <= std::min(k.reach, height - 1); ++y) {
        const uint8_t* r = row(y);
        for (size_t i = 0; i < n; ++i) sums[i] += r[i];
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* out = data + rowBytes * y;
        const int before = y - k.reach - 1, after = y + k.reach + 1;
        const uint8_t* b = k.edge && before >= 0 ? row(before) : nullptr;
        const uint8_t* a = after < height ? row(after) : nullptr;
        for (size_t i = 0; i < n; ++i) {
            uint32_t acc = sums[i] * 256;
            if (k.edge) acc += k.edge * ((b ? b[i] : 0) + (a ? a[i] : 0));
            out[i] = static_cast<uint8_t>((uint64_t(acc) * k.reciprocal) >> 32);
        }
        // Slide the window: the row leaving it is y - reach, the one entering y + reach + 1.
        if (const int leaving = y - k.reach; leaving >= 0) {
            const uint8_t* r = row(leaving);
            for (size_t i = 0; i < n; ++i) sums[i] -= r[i];
        }
        if (a)
            for (size_t i = 0; i < n; ++i) sums[i] += a[i];
    }
}

// Blurs rows then columns, `passes` times, of a plane of C interleaved channels.
template <int C>
void Blur(uint8_t* data, int width, int height, size_t rowBytes, double boxX, double boxY, int passes) {
    BoxKernel kx = KernelFor(boxX), ky = KernelFor(boxY);
    std::vector<uint32_t> buffer;
    std::vector<uint8_t> rows;
    for (int p = 0; p < passes; ++p) {
        BoxPass<C>(data, height, width, rowBytes, C, kx, buffer);
        ColumnPass(data, width * C, height, rowBytes, ky, rows, buffer);
    }
}

int Passes(int quality) { return std::clamp(quality, 0, FilterLimits::kMaxQuality); }

double BlurWidth(double blur, double scale) {
    if (!(blur > 0)) return 0;
    double width = std::min(blur, FilterLimits::kMaxBlur) * std::fabs(scale);
    if (!(width >= 1)) return width;
    // The reference player keeps six significant bits of a blur's width: quarters between
    // 8 and 16 pixels, eighths between 4 and 8, and so on, cut toward zero.
    const double step = std::ldexp(1.0, std::ilogb(width) - 5);
    return std::floor(width / step) * step;
}

double Strength(double s) { return std::isfinite(s) ? std::clamp(s, 0.0, FilterLimits::kMaxStrength) : 0; }

// Premultiplied pixel arithmetic on 0..255 values.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t ScalePixel(uint32_t p, uint32_t f) {
    if (f == 255) return p;
    if (f == 0) return 0;
    return Mul255(p >> 24, f) << 24 | Mul255(p >> 16 & 255, f) << 16 | Mul255(p >> 8 & 255, f) << 8 |
           Mul255(p & 255, f);
}

// a + b * (1 - alpha of a): a over b.
inline uint32_t Over(uint32_t a, uint32_t b) {
    uint32_t rest = 255 - (a >> 24);
    if (rest == 255) return b;
    if (rest == 0) return a;
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= std::min<uint32_t>(255, (a >> s & 255) + Mul255(b >> s & 255, rest)) << s;
    return out;
}

inline uint32_t AddClamped(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) out |= std::min<uint32_t>(255, (a >> s & 255) + (b >> s & 255)) << s;
    return out;
}

uint32_t Premultiplied(const FilterColor& c, uint32_t alpha) {
    uint32_t a = Mul255(c.a, alpha);
    return a << 24 | Mul255(c.r, a) << 16 | Mul255(c.g, a) << 8 | Mul255(c.b, a);
}

// 256 premultiplied colours from a gradient's stops, interpolated in straight colour.
std::array<uint32_t, 256> Ramp(const std::vector<FilterColor>& colors, const std::vector<uint8_t>& ratios) {
    std::array<uint32_t, 256> ramp{};
    size_t n = std::min(colors.size(), ratios.size());
    if (n == 0) return ramp;
    size_t s = 0;
    for (int i = 0; i < 256; ++i) {
        while (s + 1 < n && ratios[s + 1] <= i) ++s;
        const FilterColor& a = colors[s];
        if (i <= ratios[0] || s + 1 >= n || ratios[s + 1] <= ratios[s]) {
            ramp[i] = Premultiplied(i <= ratios[0] ? colors[0] : a, 255);
            continue;
        }
        const FilterColor& b = colors[s + 1];
        double t = double(i - ratios[s]) / (ratios[s + 1] - ratios[s]);
        auto mix = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
        ramp[i] = Premultiplied(FilterColor{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)}, 255);
    }
    return ramp;
}

std::array<uint32_t, 256> SolidRamp(const FilterColor& c) {
    std::array<uint32_t, 256> ramp{};
    for (int i = 0; i < 256; ++i) ramp[i] = Premultiplied(c, i);
    return ramp;
}

Plane AlphaOf(const PixelView& img) {
    Plane a(size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y) {
        const uint32_t* row = img.Row(y);
        for (int x = 0; x < img.width; ++x) a[size_t(y) * img.width + x] = row[x] >> 24;
    }
    return a;
}

// An offset in pixels; the reference player moves shadows and bevels by fractions of a
// pixel too, mixing neighbours.
struct Offset {
    double dx = 0, dy = 0;
};

Offset OffsetOf(double distance, double angle, const FilterSpace& space) {
    if (!std::isfinite(distance) || !std::isfinite(angle)) return {};
    // A hostile distance cannot move further than any image is wide.
    auto bounded = [](double v) { return std::clamp(v, -100000.0, 100000.0); };
    Offset o{bounded(std::cos(angle) * distance * space.scaleX), bounded(std::sin(angle) * distance * space.scaleY)};
    if (space.wholePixelMoves) o = {std::round(o.dx), std::round(o.dy)};
    return o;
}

// The plane moved by the offset; what comes in from outside is `outside`.
Plane Shifted(const Plane& p, int w, int h, Offset o, uint8_t outside) {
    if (o.dx == 0 && o.dy == 0) return p;
    // Whole pixels ix, iy and the weights (in 256ths) of the pixel before and after.
    const double fx = std::floor(o.dx), fy = std::floor(o.dy);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const uint32_t tx = static_cast<uint32_t>(std::lround((o.dx - fx) * 256));
    const uint32_t ty = static_cast<uint32_t>(std::lround((o.dy - fy) * 256));
    auto at = [&](int x, int y) -> uint32_t {
        return x >= 0 && x < w && y >= 0 && y < h ? p[size_t(y) * w + x] : outside;
    };
    Plane out(p.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Destination x takes source x - dx: between x - ix - 1 (weight tx) and x - ix.
            const int sx = x - ix, sy = y - iy;
            uint32_t top = at(sx, sy) * (256 - tx) + at(sx - 1, sy) * tx;
            uint32_t bottom = at(sx, sy - 1) * (256 - tx) + at(sx - 1, sy - 1) * tx;
            out[size_t(y) * w + x] = static_cast<uint8_t>((top * (256 - ty) + bottom * ty + 32768) >> 16);
        }
    return out;
}

// The glow amount of every pixel: the blurred alpha (inverted for inner effects), moved,
// times the strength.
Plane GlowAmount(const PixelView& img, const Plane& alpha, bool inner, double blurX, double blurY, int quality,
                 double strength, Offset offset, const FilterSpace& space) {
    const int w = img.width, h = img.height;
    Plane a = alpha;
    if (inner)
        for (uint8_t& v : a) v = 255 - v;
    Blur<1>(a.data(), w, h, size_t(w), BlurWidth(blurX, space.scaleX), BlurWidth(blurY, space.scaleY),
            Passes(quality));
    a = Shifted(a, w, h, offset, inner ? 255 : 0);
    const double s = Strength(strength);
    if (s != 1) {
        uint8_t lut[256];
        for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(std::min(255.0, std::floor(i * s)));
        for (uint8_t& v : a) v = lut[v];
    }
    return a;
}

// Lays the coloured glow on the object as a glow, shadow or gradient glow does.
void CompositeGlow(PixelView img, const Plane& alpha, const Plane& amount, const std::array<uint32_t, 256>& ramp,
                   BevelType type, bool knockout, bool hideObject) {
    const int w = img.width;
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.Row(y);
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            uint32_t glow = ramp[amount[i]];
            uint32_t& px = row[x];
            uint32_t as = alpha[i];
            switch (type) {
            case BevelType::Inner:
                // Within the object only, atop its colour.
                px = knockout || hideObject ? ScalePixel(glow, as)
                                            : AddClamped(ScalePixel(glow, as), ScalePixel(px, 255 - (glow >> 24)));
                break;
            case BevelType::Outer:
                if (knockout)
                    px = ScalePixel(glow, 255 - as);
                else if (hideObject)
                    px = glow;
                else
                    px = Over(px, glow);
                break;
            case BevelType::Full:
                if (knockout)
                    px = glow;
                else if (hideObject)
                    px = glow;
                else
                    px = Over(glow, px);
                break;
            }
        }
    }
}

void Glow(PixelView img, const std::array<uint32_t, 256>& ramp, BevelType type, bool knockout, bool hideObject,
          double blurX, double blurY, int quality, double strength, Offset offset, const FilterSpace& space) {
    Plane alpha = AlphaOf(img);
    Plane amount = GlowAmount(img, alpha, type == BevelType::Inner, blurX, blurY, quality, strength, offset, space);
    CompositeGlow(img, alpha, amount, ramp, type, knockout, hideObject);
}

// Bevel: the blurred alpha seen from both sides of the light; where more of the object
// lies away from the light the edge faces it (highlight), else it faces away (shadow).
// The ramp runs from highlight (0) through flat (128) to shadow (255).
void Bevel(PixelView img, const std::array<uint32_t, 256>& ramp, BevelType type, bool knockout, double blurX,
           double blurY, int quality, double strength, Offset offset, const FilterSpace& space) {
    const int w = img.width, h = img.height;
    Plane alpha = AlphaOf(img);
    Plane a = alpha;
    Blur<1>(a.data(), w, h, size_t(w), BlurWidth(blurX, space.scaleX), BlurWidth(blurY, space.scaleY),
            Passes(quality));
    Plane lit = Shifted(a, w, h, Offset{-offset.dx, -offset.dy}, 0);  // the alpha towards the shadow side
    Plane dark = Shifted(a, w, h, offset, 0);                         // the alpha towards the light
    const double s = Strength(strength);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = img.Row(y);
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            double v = (int(lit[i]) - int(dark[i])) * s;  // > 0: faces the light
            int index = static_cast<int>(std::clamp(std::lround(128 - v / 2), 0L, 255L));
            uint32_t bevel = ramp[index];
            uint32_t as = alpha[i];
            uint32_t& px = row[x];
            switch (type) {
            case BevelType::Inner:
                px = knockout ? ScalePixel(bevel, as)
                              : AddClamped(ScalePixel(bevel, as), ScalePixel(px, 255 - (bevel >> 24)));
                break;
            case BevelType::Outer:
                // Under the object, which lets through as much as it lacks of alpha.
                px = knockout ? ScalePixel(bevel, 255 - as) : Over(px, bevel);
                break;
            case BevelType::Full:
                px = knockout ? bevel : Over(bevel, px);
                break;
            }
        }
    }
}

// A plain bevel's ramp: highlight fading to nothing at the middle, then shadow.
std::array<uint32_t, 256> BevelRamp(const FilterColor& highlight, const FilterColor& shadow) {
    std::array<uint32_t, 256> ramp{};
    for (int i = 0; i < 256; ++i) {
        int amount = i < 128 ? (128 - i) * 2 : (i - 128) * 2;
        ramp[i] = Premultiplied(i < 128 ? highlight : shadow, static_cast<uint32_t>(std::min(255, amount)));
    }
    return ramp;
}

uint8_t ClampByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v + 0.5);
}

struct Straight {
    double r = 0, g = 0, b = 0, a = 0;
};

Straight Unpremultiply(uint32_t p) {
    double a = p >> 24;
    if (a == 0) return {};
    double k = 255.0 / a;
    return {std::min(255.0, (p >> 16 & 255) * k), std::min(255.0, (p >> 8 & 255) * k), std::min(255.0, (p & 255) * k),
            a};
}

uint32_t Premultiply(double r, double g, double b, double a) {
    uint8_t na = ClampByte(a);
    return Premultiplied(FilterColor{ClampByte(r), ClampByte(g), ClampByte(b), 255}, na);
}

void ColourMatrix(PixelView img, const ColorMatrixFilter& f) {
    const auto& m = f.matrix;
    for (float v : m)
        if (!std::isfinite(v)) return;
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.Row(y);
        for (int x = 0; x < img.width; ++x) {
            Straight c = Unpremultiply(row[x]);
            double o[4];
            for (int r = 0; r < 4; ++r)
                o[r] = m[r * 5] * c.r + m[r * 5 + 1] * c.g + m[r * 5 + 2] * c.b + m[r * 5 + 3] * c.a + m[r * 5 + 4];
            row[x] = Premultiply(o[0], o[1], o[2], o[3]);
        }
    }
}

// The source rectangle inside the image, clipped to it.
struct SourceRect {
    int x0, y0, x1, y1;
};

SourceRect SourceOf(const PixelView& img, const FilterSpace& space) {
    int w = space.sourceWidth < 0 ? img.width : space.sourceWidth;
    int h = space.sourceHeight < 0 ? img.height : space.sourceHeight;
    int x0 = std::clamp(space.sourceX, 0, img.width), y0 = std::clamp(space.sourceY, 0, img.height);
    return {x0, y0, std::clamp(space.sourceX + w, x0, img.width), std::clamp(space.sourceY + h, y0, img.height)};
}

void Convolution(PixelView img, const ConvolutionFilter& f, const FilterSpace& space) {
    const int mx = f.matrixX, my = f.matrixY;
    if (mx <= 0 || my <= 0 || mx > FilterLimits::kMaxKernelSide || my > FilterLimits::kMaxKernelSide ||
        f.matrix.size() < size_t(mx) * my)
        return;
    for (float v : f.matrix)
        if (!std::isfinite(v)) return;
    double divisor = f.divisor == 0 || !std::isfinite(f.divisor) ? 1 : f.divisor;
    double bias = std::isfinite(f.bias) ? f.bias : 0;
    SourceRect src = SourceOf(img, space);
    if (src.x0 >= src.x1 || src.y0 >= src.y1) return;
    // Straight colours of the source, read before any pixel changes.
    std::vector<Straight> in(size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) in[size_t(y) * img.width + x] = Unpremultiply(img.Row(y)[x]);
    const Straight edge{double(f.color.r), double(f.color.g), double(f.color.b), double(f.color.a)};
    // Beyond the source the image goes on as its edge (clamp) or as the given colour; a pixel
    // there keeps that alpha too when the alpha is preserved.
    auto sample = [&](int sx, int sy) -> const Straight& {
        if (sx >= src.x0 && sx < src.x1 && sy >= src.y0 && sy < src.y1) return in[size_t(sy) * img.width + sx];
        if (!f.clamp) return edge;
        return in[size_t(std::clamp(sy, src.y0, src.y1 - 1)) * img.width + std::clamp(sx, src.x0, src.x1 - 1)];
    };
    const int cx = mx / 2, cy = my / 2;
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.Row(y);
        for (int x = 0; x < img.width; ++x) {
            double sum[4] = {};
            for (int j = 0; j < my; ++j)
                for (int i = 0; i < mx; ++i) {
                    double k = f.matrix[size_t(j) * mx + i];
                    if (k == 0) continue;
                    const Straight& s = sample(x + i - cx, y + j - cy);
                    sum[0] += k * s.r;
                    sum[1] += k * s.g;
                    sum[2] += k * s.b;
                    sum[3] += k * s.a;
                }
            double a = f.preserveAlpha ? sample(x, y).a : sum[3] / divisor + bias;
            row[x] = Premultiply(sum[0] / divisor + bias, sum[1] / divisor + bias, sum[2] / divisor + bias, a);
        }
    }
}

int Component(uint32_t premultiplied, uint8_t channel) {
    Straight c = Unpremultiply(premultiplied);
    switch (channel) {
    case 1: return static_cast<int>(c.r + 0.5);
    case 2: return static_cast<int>(c.g + 0.5);
    case 4: return static_cast<int>(c.b + 0.5);
    case 8: return static_cast<int>(c.a);
    default: return 128;  // no channel: no displacement
    }
}

void Displacement(PixelView img, const DisplacementMapFilter& f, const FilterSpace& space) {
    if (!f.map || f.map->width <= 0 || f.map->height <= 0 ||
        f.map->pixels.size() < size_t(f.map->width) * f.map->height)
        return;
    SourceRect src = SourceOf(img, space);
    const int sw = src.x1 - src.x0, sh = src.y1 - src.y0;
    if (sw <= 0 || sh <= 0) return;
    double scaleX = std::isfinite(f.scaleX) ? std::clamp(f.scaleX, -65535.0, 65535.0) : 0;
    double scaleY = std::isfinite(f.scaleY) ? std::clamp(f.scaleY, -65535.0, 65535.0) : 0;
    std::vector<uint32_t> in(size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y) std::memcpy(&in[size_t(y) * img.width], img.Row(y), size_t(img.width) * 4);
    const uint32_t edge = Premultiplied(f.color, 255);
    // One source pixel, by the mode where the point falls outside; false: keep the pixel
    // where it is (ignore).
    auto pixel = [&](int sx, int sy, uint32_t& out) {
        if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) {
            switch (f.mode) {
            case DisplacementMode::Wrap:
                sx = ((sx % sw) + sw) % sw;
                sy = ((sy % sh) + sh) % sh;
                break;
            case DisplacementMode::Clamp:
                sx = std::clamp(sx, 0, sw - 1);
                sy = std::clamp(sy, 0, sh - 1);
                break;
            case DisplacementMode::Ignore:
                return false;
            case DisplacementMode::Color:
                out = edge;
                return true;
            }
        }
        out = in[size_t(sy + src.y0) * img.width + sx + src.x0];
        return true;
    };
    for (int y = src.y0; y < src.y1; ++y) {
        uint32_t* row = img.Row(y);
        for (int x = src.x0; x < src.x1; ++x) {
            // The map in source pixels; outside it nothing moves.
            int mx = x - src.x0 - f.mapX, my = y - src.y0 - f.mapY;
            if (mx < 0 || my < 0 || mx >= f.map->width || my >= f.map->height) continue;
            uint32_t m = f.map->pixels[size_t(my) * f.map->width + mx];
            // The point to take, between pixels: the four around it mix by their nearness.
            double px = x - src.x0 + (Component(m, f.componentX) - 128) * scaleX / 256;
            double py = y - src.y0 + (Component(m, f.componentY) - 128) * scaleY / 256;
            double fx = std::floor(px), fy = std::floor(py);
            int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
            uint32_t wx = static_cast<uint32_t>(std::lround((px - fx) * 256));
            uint32_t wy = static_cast<uint32_t>(std::lround((py - fy) * 256));
            uint32_t taps[4];
            bool kept = pixel(ix, iy, taps[0]) && pixel(ix + 1, iy, taps[1]) && pixel(ix, iy + 1, taps[2]) &&
                        pixel(ix + 1, iy + 1, taps[3]);
            if (!kept) continue;  // ignore: the pixel stays
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                auto c = [&](int i) { return taps[i] >> shift & 255; };
                uint32_t top = c(0) * (256 - wx) + c(1) * wx, bottom = c(2) * (256 - wx) + c(3) * wx;
                out |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << shift;
            }
            row[x] = out;
        }
    }
}

FilterSpread BlurSpread(double blurX, double blurY, int quality, const FilterSpace& space) {
    int passes = Passes(quality);
    int sx = KernelFor(BlurWidth(blurX, space.scaleX)).Spread() * passes;
    int sy = KernelFor(BlurWidth(blurY, space.scaleY)).Spread() * passes;
    return {sx, sy, sx, sy};
}

FilterSpread Moved(FilterSpread s, Offset o) {
    // The shifted effect reaches further on the side it moves to; keep both sides for the
    // parts that stay (a knockout or inner effect never leaves the source). The reference
    // player grows its bitmap by the whole pixels of a move and cuts the last fraction.
    auto whole = [](double v) { return static_cast<int>(std::floor(std::max(0.0, v))); };
    s.right += whole(o.dx);
    s.left += whole(-o.dx);
    s.bottom += whole(o.dy);
    s.top += whole(-o.dy);
    return s;
}

template <class... Ts>
struct Visitor : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Visitor(Ts...) -> Visitor<Ts...>;

BevelType GlowType(bool inner) { return inner ? BevelType::Inner : BevelType::Outer; }

}  // namespace

FilterSpread SpreadOf(const BitmapFilter& filter, const FilterSpace& space) {
    return std::visit(
        Visitor{
            [&](const BlurFilter& f) { return BlurSpread(f.blurX, f.blurY, f.quality, space); },
            [&](const DropShadowFilter& f) {
                return Moved(BlurSpread(f.blurX, f.blurY, f.quality, space), OffsetOf(f.distance, f.angle, space));
            },
            [&](const GlowFilter& f) { return BlurSpread(f.blurX, f.blurY, f.quality, space); },
            [&](const BevelFilter& f) {
                Offset o = OffsetOf(f.distance, f.angle, space);
                return Moved(Moved(BlurSpread(f.blurX, f.blurY, f.quality, space), o), Offset{-o.dx, -o.dy});
            },
            [&](const GradientGlowFilter& f) {
                return Moved(BlurSpread(f.blurX, f.blurY, f.quality, space), OffsetOf(f.distance, f.angle, space));
            },
            [&](const GradientBevelFilter& f) {
                Offset o = OffsetOf(f.distance, f.angle, space);
                return Moved(Moved(BlurSpread(f.blurX, f.blurY, f.quality, space), o), Offset{-o.dx, -o.dy});
            },
            [&](const ColorMatrixFilter&) { return FilterSpread{}; },
            [&](const ConvolutionFilter& f) {
                if (f.matrixX <= 0 || f.matrixY <= 0 || f.matrixX > FilterLimits::kMaxKernelSide ||
                    f.matrixY > FilterLimits::kMaxKernelSide)
                    return FilterSpread{};
                return FilterSpread{f.matrixX / 2, f.matrixY / 2, (f.matrixX - 1) / 2, (f.matrixY - 1) / 2};
            },
            [&](const DisplacementMapFilter&) { return FilterSpread{}; },
            [&](const ShaderFilter& f) {
                auto side = [](int v) { return std::clamp(v, 0, FilterLimits::kMaxBitmapSide); };
                return FilterSpread{side(f.left), side(f.top), side(f.right), side(f.bottom)};
            },
        },
        filter);
}

FilterSpread SpreadOf(const std::vector<BitmapFilter>& filters, const FilterSpace& space) {
    FilterSpread total;
    for (const BitmapFilter& f : filters) total += SpreadOf(f, space);
    return total;
}

PixelRect FilterRect(const PixelRect& source, const BitmapFilter& filter) {
    FilterSpread s = SpreadOf(filter);
    return {source.x - s.left, source.y - s.top, std::max(0, source.width) + s.left + s.right,
            std::max(0, source.height) + s.top + s.bottom};
}

void ApplyFilterToBitmap(PixelView source, const PixelRect& sourceRect, PixelView dest, int destX, int destY,
                         const BitmapFilter& filter, bool opaqueDest) {
    if (sourceRect.width <= 0 || sourceRect.height <= 0 || !dest.pixels || !source.pixels) return;
    const FilterSpread s = SpreadOf(filter);
    const int64_t width = int64_t(sourceRect.width) + s.left + s.right;
    const int64_t height = int64_t(sourceRect.height) + s.top + s.bottom;
    if (!FilterLimits::BitmapFits(width, height)) return;
    // The source with room for the spread. The filter sees the source's pixels around the
    // rectangle too; beyond the source's edges it sees transparency.
    std::vector<uint32_t> work(size_t(width) * height, 0);
    PixelView image{int(width), int(height), int(width), work.data()};
    const int64_t originX = int64_t(sourceRect.x) - s.left, originY = int64_t(sourceRect.y) - s.top;
    for (int64_t y = 0; y < height; ++y) {
        const int64_t sy = originY + y;
        if (sy < 0 || sy >= source.height) continue;
        for (int64_t x = std::max<int64_t>(0, -originX); x < width && originX + x < source.width; ++x)
            image.Row(int(y))[x] = source.Row(int(sy))[originX + x];
    }
    FilterSpace space;
    space.sourceX = s.left;
    space.sourceY = s.top;
    space.sourceWidth = sourceRect.width;
    space.sourceHeight = sourceRect.height;
    ApplyFilter(image, filter, space);
    // The result keeps to the rectangle, but spreads beyond it on the sides where the
    // rectangle reaches the source's edge, as the reference player lays it.
    const int64_t x0 = sourceRect.x <= 0 ? 0 : s.left;
    const int64_t y0 = sourceRect.y <= 0 ? 0 : s.top;
    const int64_t x1 = int64_t(sourceRect.x) + sourceRect.width >= source.width ? width : width - s.right;
    const int64_t y1 = int64_t(sourceRect.y) + sourceRect.height >= source.height ? height : height - s.bottom;
    const int64_t left = int64_t(destX) - s.left, top = int64_t(destY) - s.top;
    for (int64_t y = std::max<int64_t>(y0, -top); y < y1 && top + y < dest.height; ++y)
        for (int64_t x = std::max<int64_t>(x0, -left); x < x1 && left + x < dest.width; ++x)
            dest.Row(int(top + y))[left + x] = image.Row(int(y))[x] | (opaqueDest ? 0xff000000u : 0);
}

void BoxBlur(PixelView image, double width, double height, int passes) {
    if (image.width <= 0 || image.height <= 0 || !image.pixels) return;
    Blur<4>(reinterpret_cast<uint8_t*>(image.pixels), image.width, image.height, size_t(image.stride) * 4, width,
            height, std::clamp(passes, 0, FilterLimits::kMaxQuality));
}

void ApplyFilter(PixelView image, const BitmapFilter& filter, const FilterSpace& space) {
    if (image.width <= 0 || image.height <= 0 || !image.pixels) return;
    std::visit(Visitor{
                   [&](const BlurFilter& f) {
                       BoxBlur(image, BlurWidth(f.blurX, space.scaleX), BlurWidth(f.blurY, space.scaleY), f.quality);
                   },
                   [&](const DropShadowFilter& f) {
                       Glow(image, SolidRamp(f.color), GlowType(f.inner), f.knockout, f.hideObject, f.blurX, f.blurY,
                            f.quality, f.strength, OffsetOf(f.distance, f.angle, space), space);
                   },
                   [&](const GlowFilter& f) {
                       Glow(image, SolidRamp(f.color), GlowType(f.inner), f.knockout, f.hideObject, f.blurX, f.blurY,
                            f.quality, f.strength, Offset{}, space);
                   },
                   [&](const BevelFilter& f) {
                       Bevel(image, BevelRamp(f.highlight, f.shadow), f.type, f.knockout, f.blurX, f.blurY, f.quality,
                             f.strength, OffsetOf(f.distance, f.angle, space), space);
                   },
                   [&](const GradientGlowFilter& f) {
                       Glow(image, Ramp(f.colors, f.ratios), f.type, f.knockout, false, f.blurX, f.blurY, f.quality,
                            f.strength, OffsetOf(f.distance, f.angle, space), space);
                   },
                   [&](const GradientBevelFilter& f) {
                       Bevel(image, Ramp(f.colors, f.ratios), f.type, f.knockout, f.blurX, f.blurY, f.quality,
                             f.strength, OffsetOf(f.distance, f.angle, space), space);
                   },
                   [&](const ColorMatrixFilter& f) { ColourMatrix(image, f); },
                   [&](const ConvolutionFilter& f) { Convolution(image, f, space); },
                   [&](const DisplacementMapFilter& f) { Displacement(image, f, space); },
                   [&](const ShaderFilter& f) {
                       if (f.shader) RunShaderOnPixels(*f.shader, {image}, image);
                   },
               },
               filter);
}

int64_t FilterWork(const BitmapFilter& filter, int64_t pixels) {
    // A box pass visits each sample twice (rows, then columns); glows and bevels blur one
    // plane and lay their colour with a few more visits; the others read each pixel a few times.
    const int64_t n = std::max<int64_t>(0, pixels);
    return std::visit(Visitor{
                          [&](const BlurFilter& f) { return n * 8 * Passes(f.quality); },
                          [&](const DropShadowFilter& f) { return n * (6 + 2 * Passes(f.quality)); },
                          [&](const GlowFilter& f) { return n * (6 + 2 * Passes(f.quality)); },
                          [&](const BevelFilter& f) { return n * (8 + 2 * Passes(f.quality)); },
                          [&](const GradientGlowFilter& f) { return n * (6 + 2 * Passes(f.quality)); },
                          [&](const GradientBevelFilter& f) { return n * (8 + 2 * Passes(f.quality)); },
                          [&](const ColorMatrixFilter&) { return n * 4; },
                          [&](const ConvolutionFilter& f) {
                              const bool valid = f.matrixX > 0 && f.matrixY > 0 &&
                                                 f.matrixX <= FilterLimits::kMaxKernelSide &&
                                                 f.matrixY <= FilterLimits::kMaxKernelSide;
                              return valid ? n * (4 + 4 * int64_t(f.matrixX) * f.matrixY) : int64_t(0);
                          },
                          [&](const DisplacementMapFilter&) { return n * 8; },
                          [&](const ShaderFilter& f) { return f.shader ? ShaderPixelWork(*f.shader, n) : 0; },
                      },
                      filter);
}

int64_t FilterWork(const std::vector<BitmapFilter>& filters, int64_t pixels) {
    int64_t work = 0;
    for (const BitmapFilter& f : filters) work += FilterWork(f, pixels);
    return work;
}

namespace {

// The spread (variance) of `passes` passes of a box `blur` filter units wide, in device pixels.
double BlurVariance(double blur, double scale, int passes) {
    const double w = BlurWidth(blur, scale);
    return w > 1 ? passes * (w * w - 1) / 12 : 0;
}

// The blur, in filter units, whose box spreads as far as `variance` in `passes` passes.
double BlurFor(double variance, double scale, int passes) {
    if (!(variance > 0) || !(std::fabs(scale) > 0) || passes <= 0) return 0;
    return std::sqrt(12 * variance / passes + 1) / std::fabs(scale);
}

template <class F>
void CutPasses(F& f, int passes, const FilterSpace& space) {
    const int own = Passes(f.quality);
    if (own <= passes) return;
    f.blurX = BlurFor(BlurVariance(f.blurX, space.scaleX, own), space.scaleX, passes);
    f.blurY = BlurFor(BlurVariance(f.blurY, space.scaleY, own), space.scaleY, passes);
    f.quality = passes;
}

}  // namespace

std::vector<BitmapFilter> EconomicalFilters(const std::vector<BitmapFilter>& filters, int passes,
                                            const FilterSpace& space) {
    passes = std::clamp(passes, 1, FilterLimits::kMaxQuality);
    std::vector<BitmapFilter> out;
    for (size_t i = 0; i < filters.size(); ++i) {
        if (std::holds_alternative<BlurFilter>(filters[i])) {
            // A run of blurs spreads as far as one with the sum of their variances.
            double vx = 0, vy = 0;
            int total = 0;
            size_t j = i;
            for (; j < filters.size(); ++j) {
                const auto* b = std::get_if<BlurFilter>(&filters[j]);
                if (!b) break;
                vx += BlurVariance(b->blurX, space.scaleX, Passes(b->quality));
                vy += BlurVariance(b->blurY, space.scaleY, Passes(b->quality));
                total += Passes(b->quality);
            }
            if (total <= passes) {
                out.insert(out.end(), filters.begin() + i, filters.begin() + j);  // already cheap
            } else {
                out.push_back(BlurFilter{BlurFor(vx, space.scaleX, passes), BlurFor(vy, space.scaleY, passes), passes});
            }
            i = j - 1;
            continue;
        }
        BitmapFilter f = filters[i];
        std::visit(Visitor{
                       [&](BlurFilter&) {},
                       [&](DropShadowFilter& g) { CutPasses(g, passes, space); },
                       [&](GlowFilter& g) { CutPasses(g, passes, space); },
                       [&](BevelFilter& g) { CutPasses(g, passes, space); },
                       [&](GradientGlowFilter& g) { CutPasses(g, passes, space); },
                       [&](GradientBevelFilter& g) { CutPasses(g, passes, space); },
                       [&](ColorMatrixFilter&) {},
                       [&](ConvolutionFilter&) {},
                       [&](DisplacementMapFilter&) {},
                       [&](ShaderFilter&) {},
                   },
                   f);
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace flash
