#include "flash/render/gradient_paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace flash {
namespace {

// The square a gradient is defined on, in twips: -16384..16384 on both axes.
constexpr double kGradientHalf = 16384.0;

double ToLinear(uint8_t c) {
    double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint8_t FromLinear(double v) {
    v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

uint8_t Mix(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

cairo_extend_t ExtendOf(SpreadMode s) {
    switch (s) {
    case SpreadMode::Reflect: return CAIRO_EXTEND_REFLECT;
    case SpreadMode::Repeat: return CAIRO_EXTEND_REPEAT;
    default: return CAIRO_EXTEND_PAD;
    }
}

cairo_matrix_t ToCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

bool Invertible(const Matrix& m) {
    double det = m.Determinant();
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(m.tx) && std::isfinite(m.ty);
}


// Linear gradients at least this large (device pixels from centre to edge) are laid as
// a picture of their ramp; smaller ones as Cairo gradients.
constexpr double kMinStripRadius = 32;

// The ramp as gradient stops where it bends; straight runs between need none. Cairo
// mixes linearly between stops, so a ramp mixed in linear light, which bends a little at
// every entry, gets a stop wherever the straight line from the last one would be off by
// more than a level.
void AddRampStops(cairo_pattern_t* p, const GradientRamp& ramp, bool curved) {
    auto add = [&](int i) {
        const Rgba& c = ramp[i];
        cairo_pattern_add_color_stop_rgba(p, i / 255.0, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    };
    if (curved) {
        auto channels = [](const Rgba& c) { return std::array<int, 4>{c.r, c.g, c.b, c.a}; };
        auto straight = [&](int from, int to) {
            auto a = channels(ramp[from]), b = channels(ramp[to]);
            for (int j = from + 1; j < to; ++j) {
                auto m = channels(ramp[j]);
                double t = double(j - from) / (to - from);
                for (int k = 0; k < 4; ++k)
                    if (std::fabs(a[k] + (b[k] - a[k]) * t - m[k]) > 1) return false;
            }
            return true;
        };
        int last = 0;
        add(0);
        for (int i = 2; i <= 255; ++i)
            if (!straight(last, i)) add(last = i - 1);
        add(255);
        return;
    }
    for (int i = 0; i < 256; ++i) {
        bool needed = i == 0 || i == 255;
        if (!needed) {
            const Rgba &a = ramp[i - 1], &b = ramp[i], &c = ramp[i + 1];
            auto bends = [](int x, int y, int z) { return std::abs(x + z - 2 * y) > 1; };
            needed = bends(a.r, b.r, c.r) || bends(a.g, b.g, c.g) || bends(a.b, b.b, c.b) || bends(a.a, b.a, c.a);
        }
        if (needed) add(i);
    }
}

// The ramp as a 256 x 1 picture stretched over the gradient square, each pixel taking
// the nearest entry as the movie's player does.
void SetStripSource(cairo_t* cr, const FillStyle& fill, const GradientRamp& ramp) {
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 1);
    if (cairo_surface_status(strip) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(strip);
        return;
    }
    cairo_surface_flush(strip);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(strip));
    for (int i = 0; i < 256; ++i) {
        const Rgba& c = ramp[i];
        px[i] = uint32_t(c.a) << 24 | uint32_t(c.r * c.a / 255) << 16 | uint32_t(c.g * c.a / 255) << 8 |
                uint32_t(c.b * c.a / 255);
    }
    cairo_surface_mark_dirty(strip);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(strip);
    cairo_surface_destroy(strip);
    cairo_pattern_set_extend(p, ExtendOf(fill.gradient.spread));
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    // Strip pixel u lies at gradient x = u * 128 - 16384.
    constexpr double kTexel = 2 * kGradientHalf / 256;
    Matrix toStrip = Matrix::Concat(fill.matrix, Matrix{kTexel, 0, 0, kTexel, -kGradientHalf, -kGradientHalf});
    cairo_matrix_t m = ToCairo(toStrip);
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

}  // namespace

GradientRamp BuildRamp(const Gradient& g, const ColorTransform& transform) {
    // Each stop sits at least one entry past the one before, and one pushed past 255 is
    // dropped. Between two stops the colours mix by the stops' own ratios, so after a stop
    // whose ratio went back the mix starts part of the way along.
    struct Stop {
        int ratio, at;
        Rgba color;
    };
    std::vector<Stop> stops;
    int last = -1;
    for (const GradientStop& s : g.stops) {
        int at = std::max<int>(s.ratio, last + 1);
        if (at > 255) break;
        stops.push_back({s.ratio, at, transform.Apply(s.color)});
        last = at;
    }
    GradientRamp ramp;
    if (stops.empty()) {
        ramp.fill(Rgba{0, 0, 0, 0});
        return ramp;
    }
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        while (k + 1 < stops.size() && stops[k + 1].at <= i) ++k;
        const Stop& a = stops[k];
        if (i <= a.at || k + 1 == stops.size()) {
            ramp[i] = a.color;
            continue;
        }
        const Stop& b = stops[k + 1];
        double t = std::clamp(double(i - a.ratio) / std::max(1, b.ratio - a.ratio), 0.0, 1.0);
        const Rgba &c0 = a.color, &c1 = b.color;
        if (g.linearRgb) {
            auto mix = [t](uint8_t x, uint8_t y) { return FromLinear(ToLinear(x) + (ToLinear(y) - ToLinear(x)) * t); };
            ramp[i] = {mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b), Mix(c0.a, c1.a, t)};
        } else {
            ramp[i] = {Mix(c0.r, c1.r, t), Mix(c0.g, c1.g, t), Mix(c0.b, c1.b, t), Mix(c0.a, c1.a, t)};
        }
    }
    return ramp;
}

bool SetGradientSource(cairo_t* cr, const FillStyle& fill, const Matrix& toDevice, const ColorTransform& transform) {
    if (fill.gradient.stops.empty()) return false;
    GradientRamp ramp = BuildRamp(fill.gradient, transform);
    if (!Invertible(fill.matrix)) {
        const Rgba& c = ramp[255];
        cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
        return true;
    }
    // Pixman works in 16.16 fixed point. The size of the gradient square on the device
    // decides how it is laid down so that no coordinate leaves that range.
    double radius = kGradientHalf * std::sqrt(std::fabs(Matrix::Concat(toDevice, fill.matrix).Determinant()));
    if (fill.kind == FillKind::LinearGradient && radius >= kMinStripRadius) {
        SetStripSource(cr, fill, ramp);
        return true;
    }
    double half = std::clamp(radius, 1.0, kGradientHalf);
    double unit = kGradientHalf / half;
    Matrix toPattern = Matrix::Concat(fill.matrix, Matrix{unit, 0, 0, unit, 0, 0});
    if (!Invertible(toPattern)) return false;
    // The reference player stops the focal point short of the edge, where the rings would
    // crowd into one pixel.
    double focal = fill.kind == FillKind::FocalGradient ? std::clamp(fill.gradient.focalPoint, -0.98, 0.98) * half : 0;
    cairo_pattern_t* p = fill.kind == FillKind::LinearGradient ? cairo_pattern_create_linear(-half, 0, half, 0)
                                                                : cairo_pattern_create_radial(focal, 0, 0, 0, 0, half);
    AddRampStops(p, ramp, fill.gradient.linearRgb);
    cairo_pattern_set_extend(p, ExtendOf(fill.gradient.spread));
    cairo_matrix_t m = ToCairo(toPattern);
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    return true;
}

}  // namespace flash
