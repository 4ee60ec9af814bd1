/*
 * Turns SWF filter records into the filter engine's BitmapFilter values. BitmapFilterOf picks a
 * filter type by the record's kind number and copies only the fields that kind uses. ColorOf
 * supplies colours, falling back to the filter's own default when the record has too few.
 * GradientOf fills the fields that gradient glows and gradient bevels share. BitmapFiltersOf
 * converts a list in order, so the n-th filter always comes from the n-th record.
 */
#include "flash/render/surface_filters.h"

#include <algorithm>

namespace flash {
namespace {

// A record with fewer colours than index i yields otherwise, so a filter keeps its built-in
// default colour rather than reading past the list.
FilterColor ColorOf(const FilterRecord& f, size_t i, FilterColor otherwise) {
    if (i >= f.colors.size()) return otherwise;
    const Rgba& c = f.colors[i];
    return {c.r, c.g, c.b, c.a};
}

// Gradient glows and bevels, and bevels, say their type in two flags.
BevelType TypeOf(const FilterRecord& f) {
    // onTop is checked first, so a record with both onTop and inner set is a full bevel.
    if (f.onTop) return BevelType::Full;
    return f.inner ? BevelType::Inner : BevelType::Outer;
}

template <class T>
T GradientOf(const FilterRecord& f) {
    T g;
    g.distance = f.distance;
    g.angle = f.angle;
    // Colours and ratios are paired up to the shorter list: three colours with two ratios give a
    // two-stop gradient, and the third colour is dropped.
    for (size_t i = 0; i < f.colors.size() && i < f.ratios.size(); ++i) {
        g.colors.push_back(ColorOf(f, i, {}));
        g.ratios.push_back(f.ratios[i]);
    }
    g.blurX = f.blurX;
    g.blurY = f.blurY;
    g.strength = f.strength;
    g.quality = f.passes;
    g.type = TypeOf(f);
    g.knockout = f.knockout;
    return g;
}

}  // namespace

BitmapFilter BitmapFilterOf(const FilterRecord& f) {
    switch (f.kind) {
    case 0: {
        DropShadowFilter s;
        s.distance = f.distance;
        s.angle = f.angle;
        s.color = ColorOf(f, 0, s.color);
        s.blurX = f.blurX;
        s.blurY = f.blurY;
        s.strength = f.strength;
        s.quality = f.passes;
        s.inner = f.inner;
        s.knockout = f.knockout;
        // The record says whether the source is composited; the filter stores the opposite,
        // whether to hide it.
        s.hideObject = !f.compositeSource;
        return s;
    }
    case 1:
        return BlurFilter{f.blurX, f.blurY, f.passes};
    case 2: {
        GlowFilter g;
        g.color = ColorOf(f, 0, g.color);
        g.blurX = f.blurX;
        g.blurY = f.blurY;
        g.strength = f.strength;
        g.quality = f.passes;
        g.inner = f.inner;
        g.knockout = f.knockout;
        g.hideObject = !f.compositeSource;
        return g;
    }
    case 3: {
        BevelFilter b;
        b.distance = f.distance;
        b.angle = f.angle;
        // The file's first colour lights the edges facing the light, as the reference player shows.
        b.highlight = ColorOf(f, 0, b.highlight);
        b.shadow = ColorOf(f, 1, b.shadow);
        b.blurX = f.blurX;
        b.blurY = f.blurY;
        b.strength = f.strength;
        b.quality = f.passes;
        b.type = TypeOf(f);
        b.knockout = f.knockout;
        return b;
    }
    case 4:
        return GradientOf<GradientGlowFilter>(f);
    case 5: {
        ConvolutionFilter c;
        c.matrixX = f.matrixX;
        c.matrixY = f.matrixY;
        c.matrix = f.matrix;
        c.divisor = f.divisor;
        c.bias = f.bias;
        c.clamp = f.clamp;
        c.preserveAlpha = f.preserveAlpha;
        c.color = ColorOf(f, 0, c.color);
        return c;
    }
    case 6: {
        ColorMatrixFilter m;
        // Only the shorter of the two lengths is copied; entries the record lacks keep the default
        // matrix's values.
        for (size_t i = 0; i < m.matrix.size() && i < f.matrix.size(); ++i) m.matrix[i] = f.matrix[i];
        return m;
    }
    case 7:
        return GradientOf<GradientBevelFilter>(f);
    case 8: {
        DisplacementMapFilter d;
        d.map = f.map;
        d.mapX = f.mapX;
        d.mapY = f.mapY;
        d.componentX = f.componentX;
        d.componentY = f.componentY;
        d.scaleX = f.scaleX;
        d.scaleY = f.scaleY;
        // Clamping to 3 keeps the cast within the first four enum values for any byte the file
        // holds.
        d.mode = static_cast<DisplacementMode>(std::min<uint8_t>(f.mapMode, 3));
        d.color = ColorOf(f, 0, d.color);
        return d;
    }
    case 9:
        return ShaderFilter{f.shader, f.extendLeft, f.extendTop, f.extendRight, f.extendBottom};
    default:
        return ColorMatrixFilter{};  // unknown kinds: an identity draws as nothing
    }
}

std::vector<BitmapFilter> BitmapFiltersOf(const std::vector<FilterRecord>& records) {
    std::vector<BitmapFilter> out;
    out.reserve(records.size());
    // One filter per record, unknown kinds included, so indexes stay aligned with records.
    for (const FilterRecord& r : records) out.push_back(BitmapFilterOf(r));
    return out;
}

}  // namespace flash
