/*
 * Paints a shape's items onto a cairo context. For each item, DrawShape sets the object's device
 * matrix, turns the contours into a cairo path and fills it with the source SetFillSource picks
 * from the fill style or from the paint's mask or solid override. Stroke items go through Stroke,
 * which builds the path under the same matrix but sets the line width in device pixels. Gradient
 * and bitmap fills carry their own matrix, which is inverted into the cairo pattern. Each item is
 * drawn between cairo_save and cairo_restore, so its matrix and source do not reach the next.
 */
#include "flash/shape_renderer.h"

#include <cmath>

namespace flash {
namespace {

// The square a gradient is defined on, in twips: -16384..16384 on both axes.
constexpr double kGradientHalf = 16384.0;

cairo_matrix_t ToCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

void SetColor(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

void AddPath(cairo_t* cr, const std::vector<Contour>& contours) {
    for (const Contour& c : contours) {
        cairo_move_to(cr, c.x0, c.y0);
        double x = c.x0, y = c.y0;
        for (const PathSegment& s : c.segments) {
            if (s.curve) {
                // Quadratic to cubic: controls two thirds of the way to the quadratic control.
                cairo_curve_to(cr, x + 2.0 / 3.0 * (s.cx - x), y + 2.0 / 3.0 * (s.cy - y),
                               s.x + 2.0 / 3.0 * (s.cx - s.x), s.y + 2.0 / 3.0 * (s.cy - s.y), s.x, s.y);
            } else {
                cairo_line_to(cr, s.x, s.y);
            }
            x = s.x;
            y = s.y;
        }
        if (c.closed) cairo_close_path(cr);
    }
}

cairo_extend_t ExtendOf(SpreadMode s) {
    switch (s) {
    case SpreadMode::Reflect: return CAIRO_EXTEND_REFLECT;
    case SpreadMode::Repeat: return CAIRO_EXTEND_REPEAT;
    // Pad also covers any other spread value.
    default: return CAIRO_EXTEND_PAD;
    }
}

// Sets the source for a fill style; false when the fill draws nothing.
bool SetFillSource(cairo_t* cr, const FillStyle& fill, const ShapePaint& paint, BitmapCache& bitmaps) {
    // A mask draws coverage only, so every fill becomes opaque white whatever its style.
    if (paint.mask) {
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        return true;
    }
    if (paint.solid) {
        SetColor(cr, paint.colorTransform.Apply(*paint.solid));
        return true;
    }
    switch (fill.kind) {
    case FillKind::Solid:
        SetColor(cr, paint.colorTransform.Apply(fill.color));
        return true;
    case FillKind::LinearGradient:
    case FillKind::RadialGradient:
    case FillKind::FocalGradient: {
        const auto& stops = fill.gradient.stops;
        if (stops.empty()) return false;
        // A single stop, or a fill matrix that cannot be inverted for the pattern, paints the last
        // stop's color flat.
        if (!Invertible(fill.matrix) || stops.size() == 1) {
            SetColor(cr, paint.colorTransform.Apply(stops.back().color));
            return true;
        }
        // Linear gradients run along x across the square. Radial ones have an inner circle of
        // radius 0 at the focal point, focalPoint times 16384 along x, inside an outer circle of
        // radius 16384 at the origin.
        cairo_pattern_t* p =
            fill.kind == FillKind::LinearGradient
                ? cairo_pattern_create_linear(-kGradientHalf, 0, kGradientHalf, 0)
                : cairo_pattern_create_radial(fill.kind == FillKind::FocalGradient ? fill.gradient.focalPoint * kGradientHalf : 0,
                                              0, 0, 0, 0, kGradientHalf);
        for (const GradientStop& s : stops) {
            Rgba c = paint.colorTransform.Apply(s.color);
            // Ratios 0..255 become cairo offsets 0..1; for example, 128 becomes about 0.502.
            cairo_pattern_add_color_stop_rgba(p, s.ratio / 255.0, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
        }
        cairo_pattern_set_extend(p, ExtendOf(fill.gradient.spread));
        cairo_matrix_t m = ToCairo(fill.matrix);
        // The fill matrix maps gradient space to shape space, while a cairo pattern matrix maps
        // user space to pattern space, hence the inverse. The pattern is destroyed right after
        // cairo_set_source, which keeps its own reference.
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        return true;
    }
    case FillKind::Bitmap: {
        cairo_surface_t* s = bitmaps.Surface(fill.bitmapId, paint.colorTransform);
        // Without a surface from the cache, or with a singular matrix, nothing is drawn.
        if (!s || !Invertible(fill.matrix)) return false;
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(p, fill.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(p, fill.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_matrix_t m = ToCairo(fill.matrix);
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        return true;
    }
    }
    return false;
}

cairo_line_cap_t CapOf(CapStyle c) {
    switch (c) {
    case CapStyle::None: return CAIRO_LINE_CAP_BUTT;
    case CapStyle::Square: return CAIRO_LINE_CAP_SQUARE;
    // Any other cap value maps to round. Only the start cap is used, for both ends of the stroke.
    default: return CAIRO_LINE_CAP_ROUND;
    }
}

cairo_line_join_t JoinOf(JoinStyle j) {
    switch (j) {
    case JoinStyle::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case JoinStyle::Miter: return CAIRO_LINE_JOIN_MITER;
    default: return CAIRO_LINE_JOIN_ROUND;
    }
}

void Stroke(cairo_t* cr, const DrawItem& item, const LineStyle& line, const ShapePaint& paint, BitmapCache& bitmaps) {
    cairo_save(cr);
    cairo_matrix_t m = ToCairo(paint.toDevice);
    cairo_set_matrix(cr, &m);
    bool drawn = line.hasFill ? SetFillSource(cr, line.fill, paint, bitmaps)
                              : (paint.mask ? (cairo_set_source_rgba(cr, 1, 1, 1, 1), true)
                                            : (SetColor(cr, paint.colorTransform.Apply(line.color)), true));
    if (drawn) {
        AddPath(cr, item.contours);
        // cairo stores the path in device coordinates as it is built. Resetting the matrix
        // therefore leaves the path in place and makes the width below a device width.
        cairo_identity_matrix(cr);
        // Line widths follow the object's scale unless the style asks otherwise; never under a pixel.
        double scale = (line.noHScale || line.noVScale) ? paint.stageScale
                                                         : std::sqrt(std::fabs(paint.toDevice.Determinant()));
        cairo_set_line_width(cr, std::max(1.0, line.width * scale));
        cairo_set_line_cap(cr, CapOf(line.startCap));
        cairo_set_line_join(cr, JoinOf(line.join));
        cairo_set_miter_limit(cr, std::max(1.0, line.miterLimit));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace

bool Invertible(const Matrix& m) {
    double det = m.Determinant();
    // Near-zero determinants count as singular. SetFillSource checks this before each
    // cairo_matrix_invert it does.
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(m.tx) && std::isfinite(m.ty);
}

void DrawShape(cairo_t* cr, const ShapeGeometry& shape, const ShapePaint& paint, BitmapCache& bitmaps) {
    // A singular object matrix skips the whole shape.
    if (!Invertible(paint.toDevice)) return;
    for (const DrawItem& item : shape.items) {
        if (item.stroke) {
            if (item.style < shape.lines.size()) Stroke(cr, item, shape.lines[item.style], paint, bitmaps);
            continue;
        }
        // Without a solid override, a fill item whose style index is out of range is skipped. With
        // one, the default FillStyle below is never read, because SetFillSource returns on
        // paint.solid first.
        if (item.style >= shape.fills.size() && !paint.solid) continue;
        static const FillStyle kNone;
        const FillStyle& fill = item.style < shape.fills.size() ? shape.fills[item.style] : kNone;
        cairo_save(cr);
        cairo_matrix_t m = ToCairo(paint.toDevice);
        cairo_set_matrix(cr, &m);
        if (SetFillSource(cr, fill, paint, bitmaps)) {
            AddPath(cr, item.contours);
            // The shape's flag picks nonzero winding or even-odd for areas where contours overlap.
            cairo_set_fill_rule(cr, shape.nonZeroWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
}

}  // namespace flash
