#include "flash/render/surface_filters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flash {
namespace {

using Plane = std::vector<uint8_t>;

// Box widths in device pixels and the number of passes of one blur.
struct BoxBlur {
    int x = 1, y = 1, passes = 1;
};

// The blur a filter asks for, the file's values capped as the reference player caps them.
BoxBlur ExactBlur(const FilterRecord& f, double pixelScale, const DrawingLimits& limits) {
    const int cap = static_cast<int>(limits.maxBlur);
    auto width = [&](double blur) { return std::clamp(static_cast<int>(std::lround(blur * pixelScale)), 1, cap); };
    return {width(f.blurX), width(f.blurY), std::clamp(f.passes, 1, limits.maxPasses)};
}

// The spread (variance) of passes of a box of width b: each adds (b * b - 1) / 12.
double Variance(int box, int passes) { return passes * (double(box) * box - 1) / 12; }

// The odd box width that spreads as far as variance in `passes` passes (odd boxes stay
// centred); at most limit, past which a plane is flat anyway.
int WidthFor(double variance, int passes, int limit) {
    const double b = std::sqrt(12 * variance / passes + 1);
    return std::clamp(static_cast<int>(std::lround((b - 1) / 2)) * 2 + 1, 1, std::max(1, limit));
}

// One filter's work on the image, with the blur it is worked with.
struct Step {
    const FilterRecord* filter = nullptr;
    BoxBlur blur;
};

// The steps the first count filters take. Economically, each run of plain blurs becomes one
// blur and no blur takes more than the economy passes; the spreads stay as they were.
std::vector<Step> Plan(const std::vector<FilterRecord>& filters, size_t count, double pixelScale,
                       FilterEconomy economy, const DrawingLimits& limits, int widthLimit) {
    std::vector<Step> steps;
    const int few = std::max(1, limits.economyPasses);
    for (size_t i = 0; i < std::min(count, filters.size()); ++i) {
        const FilterRecord& f = filters[i];
        BoxBlur blur = ExactBlur(f, pixelScale, limits);
        if (economy == FilterEconomy::Economical) {
            double vx = Variance(blur.x, blur.passes), vy = Variance(blur.y, blur.passes);
            bool merged = false;
            while (f.kind == 1 && i + 1 < std::min(count, filters.size()) && filters[i + 1].kind == 1) {
                const BoxBlur next = ExactBlur(filters[++i], pixelScale, limits);
                vx += Variance(next.x, next.passes);
                vy += Variance(next.y, next.passes);
                merged = true;
            }
            if (merged || blur.passes > few)
                blur = {WidthFor(vx, few, widthLimit), WidthFor(vy, few, widthLimit), few};
        }
        steps.push_back({&f, blur});
    }
    return steps;
}

// Pixels visited by one step over an image of `pixels` pixels.
int64_t StepWork(const Step& s, int64_t pixels) {
    switch (s.filter->kind) {
    case 0:
    case 2: return pixels * (6 + 2 * int64_t(s.blur.passes));
    case 1: return pixels * (8 + 8 * int64_t(s.blur.passes));
    case 3: return pixels * (8 + 2 * int64_t(s.blur.passes));
    case 6: return pixels * 4;
    default: return 0;
    }
}

// One pass of a box blur of the given width along rows (horizontal) or columns; false,
// stopping, once the picture is no longer wanted.
bool BoxPass(Plane& p, int w, int h, int box, bool horizontal, const DrawingBudget& budget) {
    if (box <= 1) return true;
    int lines = horizontal ? h : w;
    int length = horizontal ? w : h;
    int step = horizontal ? 1 : w;
    int before = (box - 1) / 2, after = box / 2;
    std::vector<uint8_t> line(length);
    for (int l = 0; l < lines; ++l) {
        if (l % 64 == 0 && budget.Interrupted()) return false;
        uint8_t* base = horizontal ? &p[size_t(l) * w] : &p[l];
        for (int i = 0; i < length; ++i) line[i] = base[size_t(i) * step];
        int sum = 0;
        for (int i = -before; i <= after; ++i)
            if (i >= 0 && i < length) sum += line[i];
        for (int i = 0; i < length; ++i) {
            base[size_t(i) * step] = static_cast<uint8_t>((sum + box / 2) / box);
            int out = i - before, in = i + after + 1;
            if (out >= 0 && out < length) sum -= line[out];
            if (in < length) sum += line[in];
        }
    }
    return true;
}

bool Blur(Plane& p, int w, int h, const BoxBlur& blur, const DrawingBudget& budget) {
    for (int i = 0; i < blur.passes; ++i)
        if (!BoxPass(p, w, h, blur.x, true, budget) || !BoxPass(p, w, h, blur.y, false, budget)) return false;
    return true;
}

Plane AlphaOf(const FilterImage& img) {
    Plane a(size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) a[size_t(y) * img.width + x] = img.pixels[size_t(y) * img.stride + x] >> 24;
    return a;
}

// The plane moved by (dx, dy); what comes in from outside is `outside`.
Plane Shifted(const Plane& p, int w, int h, int dx, int dy, uint8_t outside) {
    if (dx == 0 && dy == 0) return p;
    Plane out(p.size(), outside);
    for (int y = 0; y < h; ++y) {
        int sy = y - dy;
        if (sy < 0 || sy >= h) continue;
        for (int x = 0; x < w; ++x) {
            int sx = x - dx;
            if (sx >= 0 && sx < w) out[size_t(y) * w + x] = p[size_t(sy) * w + sx];
        }
    }
    return out;
}

uint32_t Tint(Rgba c, int alpha) {
    int a = c.a * alpha / 255;
    return uint32_t(a) << 24 | uint32_t(c.r * a / 255) << 16 | uint32_t(c.g * a / 255) << 8 | uint32_t(c.b * a / 255);
}

uint32_t Scale(uint32_t p, int f) {  // f in 0..255
    return uint32_t((p >> 24) * f / 255) << 24 | uint32_t((p >> 16 & 255) * f / 255) << 16 |
           uint32_t((p >> 8 & 255) * f / 255) << 8 | uint32_t((p & 255) * f / 255);
}

uint32_t Add(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) out |= uint32_t(std::min<uint32_t>(255, (a >> s & 255) + (b >> s & 255))) << s;
    return out;
}

// Drop shadow and glow: the blurred alpha in one colour, outside or inside the object.
bool Shadow(FilterImage img, const FilterRecord& f, const BoxBlur& blur, double dx, double dy,
            const DrawingBudget& budget) {
    int w = img.width, h = img.height;
    Plane src = AlphaOf(img);
    Plane a = src;
    if (f.inner)
        for (uint8_t& v : a) v = 255 - v;
    if (!Blur(a, w, h, blur, budget)) return false;
    a = Shifted(a, w, h, static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)), f.inner ? 255 : 0);
    Rgba colour = f.colors.empty() ? Rgba{0, 0, 0, 255} : f.colors[0];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            uint32_t& px = img.pixels[size_t(y) * img.stride + x];
            int glow = std::min(255, static_cast<int>(std::lround(a[i] * f.strength)));
            uint32_t g = Tint(colour, glow);
            if (f.inner) {
                uint32_t inside = Scale(g, src[i]);  // the glow within the object
                if (f.knockout)
                    px = inside;
                else if (f.compositeSource)
                    px = Add(inside, Scale(px, 255 - (g >> 24)));
                else
                    px = inside;
            } else {
                if (f.knockout)
                    px = Scale(g, 255 - src[i]);
                else if (f.compositeSource)
                    px = Add(px, Scale(g, 255 - src[i]));
                else
                    px = g;
            }
        }
    return true;
}

// Bevel: highlight on the edges facing the light, shadow on the others.
bool Bevel(FilterImage img, const FilterRecord& f, const BoxBlur& blur, double scale, const DrawingBudget& budget) {
    int w = img.width, h = img.height;
    Plane src = AlphaOf(img);
    Plane a = src;
    if (!Blur(a, w, h, blur, budget)) return false;
    double d = f.distance * scale;
    int dx = static_cast<int>(std::lround(std::cos(f.angle) * d));
    int dy = static_cast<int>(std::lround(std::sin(f.angle) * d));
    Plane towards = Shifted(a, w, h, dx, dy, 0), away = Shifted(a, w, h, -dx, -dy, 0);
    // The file's first colour lights the edges facing the light, as the reference player shows.
    Rgba highlight = f.colors.size() > 0 ? f.colors[0] : Rgba{255, 255, 255, 255};
    Rgba shadow = f.colors.size() > 1 ? f.colors[1] : Rgba{0, 0, 0, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            uint32_t& px = img.pixels[size_t(y) * img.stride + x];
            int v = static_cast<int>(std::lround((int(towards[i]) - int(away[i])) * f.strength));
            int mask = f.onTop ? 255 : f.inner ? src[i] : 255 - src[i];
            uint32_t b = v > 0 ? Tint(shadow, std::min(255, v)) : Tint(highlight, std::min(255, -v));
            b = Scale(b, mask);
            if (f.knockout)
                px = b;
            else
                px = Add(b, Scale(px, 255 - (b >> 24)));
        }
    return true;
}

bool BlurAll(FilterImage img, const BoxBlur& blur, const DrawingBudget& budget) {
    int w = img.width, h = img.height;
    for (int shift = 0; shift < 32; shift += 8) {
        Plane p(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = img.pixels[size_t(y) * img.stride + x] >> shift & 255;
        if (!Blur(p, w, h, blur, budget)) return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t& px = img.pixels[size_t(y) * img.stride + x];
                px = (px & ~(uint32_t(255) << shift)) | uint32_t(p[size_t(y) * w + x]) << shift;
            }
    }
    return true;
}

void ColourMatrix(FilterImage img, const FilterRecord& f) {
    if (f.matrix.size() < 20) return;
    const float* m = f.matrix.data();
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint32_t& px = img.pixels[size_t(y) * img.stride + x];
            double a = px >> 24;
            double c[4] = {0, 0, 0, a};
            if (a > 0)
                for (int k = 0; k < 3; ++k) c[k] = (px >> (16 - 8 * k) & 255) * 255.0 / a;
            double o[4];
            for (int r = 0; r < 4; ++r)
                o[r] = std::clamp(m[r * 5] * c[0] + m[r * 5 + 1] * c[1] + m[r * 5 + 2] * c[2] + m[r * 5 + 3] * c[3] +
                                      m[r * 5 + 4],
                                  0.0, 255.0);
            int na = static_cast<int>(std::lround(o[3]));
            px = Tint(Rgba{uint8_t(std::lround(o[0])), uint8_t(std::lround(o[1])), uint8_t(std::lround(o[2])), 255}, na);
        }
}

}  // namespace

int FilterMargin(const std::vector<FilterRecord>& filters, double pixelScale) {
    double margin = 0;
    for (const FilterRecord& f : filters)
        margin += (std::max(f.blurX, f.blurY) * std::clamp(f.passes, 1, 15) / 2 + std::fabs(f.distance)) * pixelScale;
    return static_cast<int>(std::ceil(std::min(margin, 512.0))) + 2;
}

int64_t FilterWork(const std::vector<FilterRecord>& filters, size_t count, int64_t pixels, double pixelScale,
                   FilterEconomy economy, const DrawingLimits& limits) {
    int64_t work = 0;
    for (const Step& s : Plan(filters, count, pixelScale, economy, limits, std::numeric_limits<int>::max()))
        work += StepWork(s, pixels);
    return work;
}

bool ApplyFilters(FilterImage image, const std::vector<FilterRecord>& filters, size_t count, double pixelScale,
                  FilterEconomy economy, const DrawingBudget& budget) {
    const int widthLimit = 2 * std::max(image.width, image.height) + 1;
    for (const Step& s : Plan(filters, count, pixelScale, economy, budget.Limits(), widthLimit)) {
        if (budget.Interrupted()) return false;
        const FilterRecord& f = *s.filter;
        bool done = true;
        switch (f.kind) {
        case 0:
            done = Shadow(image, f, s.blur, std::cos(f.angle) * f.distance * pixelScale,
                          std::sin(f.angle) * f.distance * pixelScale, budget);
            break;
        case 1:
            done = BlurAll(image, s.blur, budget);
            break;
        case 2:
            done = Shadow(image, f, s.blur, 0, 0, budget);
            break;
        case 3:
            done = Bevel(image, f, s.blur, pixelScale, budget);
            break;
        case 6:
            ColourMatrix(image, f);
            break;
        default:
            break;  // gradient glows and bevels and convolutions are not drawn
        }
        if (!done) return false;
    }
    return !budget.Interrupted();
}

}  // namespace flash
