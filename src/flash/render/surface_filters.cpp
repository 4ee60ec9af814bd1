#include "flash/render/surface_filters.h"

#include <algorithm>
#include <cmath>

namespace flash {
namespace {

using Plane = std::vector<uint8_t>;

int BoxWidth(double blur, double pixelScale) { return std::clamp(static_cast<int>(std::lround(blur * pixelScale)), 1, 255); }

// One pass of a box blur of the given width along rows (horizontal) or columns.
void BoxPass(Plane& p, int w, int h, int box, bool horizontal) {
    if (box <= 1) return;
    int lines = horizontal ? h : w;
    int length = horizontal ? w : h;
    int step = horizontal ? 1 : w;
    int before = (box - 1) / 2, after = box / 2;
    std::vector<uint8_t> line(length);
    for (int l = 0; l < lines; ++l) {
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
}

void Blur(Plane& p, int w, int h, int boxX, int boxY, int passes) {
    for (int i = 0; i < std::clamp(passes, 1, 15); ++i) {
        BoxPass(p, w, h, boxX, true);
        BoxPass(p, w, h, boxY, false);
    }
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
void Shadow(FilterImage img, const FilterRecord& f, double scale, double dx, double dy) {
    int w = img.width, h = img.height;
    Plane src = AlphaOf(img);
    Plane a = src;
    if (f.inner)
        for (uint8_t& v : a) v = 255 - v;
    Blur(a, w, h, BoxWidth(f.blurX, scale), BoxWidth(f.blurY, scale), f.passes);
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
}

// Bevel: highlight on the edges facing the light, shadow on the others.
void Bevel(FilterImage img, const FilterRecord& f, double scale) {
    int w = img.width, h = img.height;
    Plane src = AlphaOf(img);
    Plane a = src;
    Blur(a, w, h, BoxWidth(f.blurX, scale), BoxWidth(f.blurY, scale), f.passes);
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
}

void BlurAll(FilterImage img, const FilterRecord& f, double scale) {
    int w = img.width, h = img.height;
    int bx = BoxWidth(f.blurX, scale), by = BoxWidth(f.blurY, scale);
    for (int shift = 0; shift < 32; shift += 8) {
        Plane p(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = img.pixels[size_t(y) * img.stride + x] >> shift & 255;
        Blur(p, w, h, bx, by, f.passes);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t& px = img.pixels[size_t(y) * img.stride + x];
                px = (px & ~(uint32_t(255) << shift)) | uint32_t(p[size_t(y) * w + x]) << shift;
            }
    }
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

void ApplyFilters(FilterImage image, const std::vector<FilterRecord>& filters, double pixelScale) {
    for (const FilterRecord& f : filters) {
        switch (f.kind) {
        case 0:
            Shadow(image, f, pixelScale, std::cos(f.angle) * f.distance * pixelScale,
                   std::sin(f.angle) * f.distance * pixelScale);
            break;
        case 1:
            BlurAll(image, f, pixelScale);
            break;
        case 2:
            Shadow(image, f, pixelScale, 0, 0);
            break;
        case 3:
            Bevel(image, f, pixelScale);
            break;
        case 6:
            ColourMatrix(image, f);
            break;
        default:
            break;  // gradient glows and bevels and convolutions are not drawn
        }
    }
}

}  // namespace flash
