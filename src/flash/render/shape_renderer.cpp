#include "flash/render/shape_renderer.h"

#include "flash/render/gradient_paint.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace flash {
namespace {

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

// A thin line's path in device pixels. Where a piece runs straight along an axis, the
// reference player puts it on pixel centres, so that it covers one row or column of pixels
// instead of two half-lit ones. A curve's control point moves as its ends do.
void AddSnappedPath(cairo_t* cr, const std::vector<Contour>& contours, const Matrix& toDevice) {
    struct Point {
        double x, y, cx = 0, cy = 0;
        bool curve = false, snapX = false, snapY = false;
    };
    auto place = [&](double x, double y) {
        return std::pair{toDevice.a * x + toDevice.c * y + toDevice.tx, toDevice.b * x + toDevice.d * y + toDevice.ty};
    };
    auto snap = [](double v) { return std::isfinite(v) ? std::floor(v) + 0.5 : v; };
    std::vector<Point> points;
    for (const Contour& c : contours) {
        points.clear();
        auto [x0, y0] = place(c.x0, c.y0);
        points.push_back({x0, y0});
        for (const PathSegment& s : c.segments) {
            auto [x, y] = place(s.x, s.y);
            Point p{x, y};
            if (s.curve) {
                std::tie(p.cx, p.cy) = place(s.cx, s.cy);
                p.curve = true;
            }
            points.push_back(p);
        }
        auto mark = [&](Point& a, Point& b) {
            constexpr double kStraight = 1e-6;
            if (std::fabs(a.x - b.x) < kStraight) a.snapX = b.snapX = true;
            if (std::fabs(a.y - b.y) < kStraight) a.snapY = b.snapY = true;
        };
        for (size_t i = 1; i < points.size(); ++i)
            if (!points[i].curve) mark(points[i - 1], points[i]);
        if (c.closed && points.size() > 1) mark(points.back(), points.front());
        double px = 0, py = 0, sx = 0, sy = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            const double nx = p.snapX ? snap(p.x) : p.x, ny = p.snapY ? snap(p.y) : p.y;
            if (i == 0) {
                cairo_move_to(cr, nx, ny);
            } else if (p.curve) {
                const double cx = p.cx + ((sx - px) + (nx - p.x)) / 2, cy = p.cy + ((sy - py) + (ny - p.y)) / 2;
                cairo_curve_to(cr, sx + 2.0 / 3.0 * (cx - sx), sy + 2.0 / 3.0 * (cy - sy), nx + 2.0 / 3.0 * (cx - nx),
                               ny + 2.0 / 3.0 * (cy - ny), nx, ny);
            } else {
                cairo_line_to(cr, nx, ny);
            }
            px = p.x;
            py = p.y;
            sx = nx;
            sy = ny;
        }
        if (c.closed) cairo_close_path(cr);
    }
}

// Sets the source for a fill style; false when the fill draws nothing.
bool SetFillSource(cairo_t* cr, const FillStyle& fill, const ShapePaint& paint, BitmapCache& bitmaps) {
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
    case FillKind::FocalGradient:
        return SetGradientSource(cr, fill, paint.toDevice, paint.colorTransform);
    case FillKind::Bitmap: {
        cairo_surface_t* s = fill.scriptBitmap ? bitmaps.ScriptSurface(fill.scriptBitmap, paint.colorTransform)
                                               : bitmaps.Surface(fill.bitmapId, paint.colorTransform);
        if (!s || !Invertible(fill.matrix)) return false;
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(p, fill.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(p, fill.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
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
    // A mask is its fills alone: its lines cover nothing.
    if (paint.mask) return;
    cairo_save(cr);
    cairo_matrix_t m = ToCairo(paint.toDevice);
    cairo_set_matrix(cr, &m);
    bool drawn = line.hasFill ? SetFillSource(cr, line.fill, paint, bitmaps)
                              : (paint.mask ? (cairo_set_source_rgba(cr, 1, 1, 1, 1), true)
                                            : (SetColor(cr, paint.colorTransform.Apply(line.color)), true));
    if (drawn) {
        // The path goes in as device pixels; the matrix stays for the pen's shape.
        const double pixels = line.width * std::sqrt(std::fabs(paint.toDevice.Determinant()));
        if (pixels < 1.5) {
            cairo_identity_matrix(cr);
            AddSnappedPath(cr, item.contours, paint.toDevice);
            cairo_set_matrix(cr, &m);
        } else {
            AddPath(cr, item.contours);
        }
        // A line is the shape's pen carried through the object's matrix, so a stretched
        // object has lines thick along the stretch. The no-scale flags are kept but, as
        // the reference player shows, do not change the drawing. A line thinner than a
        // pixel is drawn one device pixel wide.
        double scale = std::sqrt(std::fabs(paint.toDevice.Determinant()));
        if (line.width * scale < 1.0) {
            cairo_identity_matrix(cr);
            cairo_set_line_width(cr, 1.0);
        } else {
            cairo_set_line_width(cr, line.width);
        }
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
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(m.tx) && std::isfinite(m.ty);
}

namespace {

void Fill(cairo_t* cr, const ShapeGeometry& shape, const DrawItem& item, const ShapePaint& paint, BitmapCache& bitmaps) {
    if (item.style >= shape.fills.size() && !paint.solid) return;
    static const FillStyle kNone;
    const FillStyle& fill = item.style < shape.fills.size() ? shape.fills[item.style] : kNone;
    cairo_save(cr);
    cairo_matrix_t m = ToCairo(paint.toDevice);
    cairo_set_matrix(cr, &m);
    if (SetFillSource(cr, fill, paint, bitmaps)) {
        AddPath(cr, item.contours);
        cairo_set_fill_rule(cr, shape.nonZeroWinding || fill.nonZeroWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Neighbouring fills of one style group share their edges exactly. Drawn one over the
// other, an edge pixel would let the background show through the seam; added
// together in a group of their own, their coverages sum to the whole pixel.
// Fills that only overlap (no edge between them) keep drawing one over the other.
bool Seamless(const std::vector<DrawItem>& items, size_t begin, size_t end) {
    if (end - begin < 2) return false;
    for (size_t i = begin; i < end; ++i)
        if (!items[i].bordersOtherFill) return false;
    return true;
}

size_t GroupEnd(const std::vector<DrawItem>& items, size_t i) {
    size_t end = i + 1;
    while (end < items.size() && !items[end].stroke && items[end].group == items[i].group) ++end;
    return end;
}

bool NeedsSeamlessFills(const ShapeGeometry& shape) {
    for (size_t i = 0; i < shape.items.size(); ++i) {
        if (shape.items[i].stroke) continue;
        size_t end = GroupEnd(shape.items, i);
        if (Seamless(shape.items, i, end)) return true;
        i = end - 1;
    }
    return false;
}

void ClipToBounds(cairo_t* cr, const TwipsRect& b, const Matrix& m) {
    double xs[4], ys[4];
    const double px[4] = {double(b.xMin), double(b.xMax), double(b.xMin), double(b.xMax)};
    const double py[4] = {double(b.yMin), double(b.yMin), double(b.yMax), double(b.yMax)};
    for (int i = 0; i < 4; ++i) {
        xs[i] = m.a * px[i] + m.c * py[i] + m.tx;
        ys[i] = m.b * px[i] + m.d * py[i] + m.ty;
    }
    double x0 = *std::min_element(xs, xs + 4) - 2, x1 = *std::max_element(xs, xs + 4) + 2;
    double y0 = *std::min_element(ys, ys + 4) - 2, y1 = *std::max_element(ys, ys + 4) + 2;
    cairo_rectangle(cr, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0), std::ceil(y1) - std::floor(y0));
    cairo_clip(cr);
}

}  // namespace

int64_t ShapeWork(const ShapeGeometry& shape, const Matrix& toDevice, int rowTop, int rowBottom) {
    const double scale = std::sqrt(std::fabs(toDevice.Determinant()));
    auto rowOf = [&](double x, double y) { return toDevice.b * x + toDevice.d * y + toDevice.ty; };
    // Each segment's rows, clipped to the device's: lo, hi, or lo > hi when it lies outside.
    auto rowsOf = [&](const PathSegment& s, double from, int& lo, int& hi) {
        const double end = rowOf(s.x, s.y);
        double a = std::min(from, end), b = std::max(from, end);
        if (s.curve) {
            const double control = rowOf(s.cx, s.cy);
            a = std::min(a, control);
            b = std::max(b, control);
        }
        // Coordinates whose product overflows give no row at all; such a segment may
        // cross any of them.
        if (std::isnan(a) || std::isnan(b)) {
            lo = rowTop;
            hi = rowBottom;
            return end;
        }
        lo = static_cast<int>(std::clamp(std::floor(a), double(rowTop), double(rowBottom) + 1));
        hi = static_cast<int>(std::clamp(std::floor(b), double(rowTop) - 1, double(rowBottom)));
        return end;
    };
    std::vector<int32_t> starts;
    double work = 0;
    for (const DrawItem& item : shape.items) {
        double segments = 0, crossings = 0;
        int top = rowBottom + 1, bottom = rowTop - 1;
        for (const Contour& c : item.contours) {
            double y = rowOf(c.x0, c.y0);
            for (const PathSegment& s : c.segments) {
                int lo, hi;
                y = rowsOf(s, y, lo, hi);
                segments += 1;
                if (lo > hi) continue;
                crossings += hi - lo + 1;
                top = std::min(top, lo);
                bottom = std::max(bottom, hi);
            }
        }
        // The most segments that meet in one row: segments starting and ending per row, summed.
        double meeting = 0;
        if (top <= bottom) {
            starts.assign(size_t(bottom - top) + 2, 0);
            for (const Contour& c : item.contours) {
                double y = rowOf(c.x0, c.y0);
                for (const PathSegment& s : c.segments) {
                    int lo, hi;
                    y = rowsOf(s, y, lo, hi);
                    if (lo > hi) continue;
                    ++starts[size_t(lo - top)];
                    --starts[size_t(hi - top) + 1];
                }
            }
            double running = 0;
            for (int32_t d : starts) meeting = std::max(meeting, running += d);
        }
        double itemWork = segments + crossings * (1 + meeting / 4096) + meeting * meeting / 64;
        if (item.stroke) {
            const double width =
                item.style < shape.lines.size() ? std::max(1.0, shape.lines[item.style].width * scale) : 1.0;
            itemWork = 2 * itemWork + 2 * segments * width;
        }
        work += itemWork;
    }
    return static_cast<int64_t>(std::min(work, 9e18));
}

void DrawShape(cairo_t* cr, const ShapeGeometry& shape, const ShapePaint& paint, BitmapCache& bitmaps) {
    if (!Invertible(paint.toDevice)) return;
    if (paint.budget) {
        double x0, y0, x1, y1;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        if (paint.budget->Interrupted() || y1 <= y0 ||
            !paint.budget->SpendShapeWork(
                ShapeWork(shape, paint.toDevice, static_cast<int>(std::floor(y0)), static_cast<int>(std::ceil(y1)))))
            return;
    }
    bool seamless = !paint.mask && NeedsSeamlessFills(shape);
    if (seamless) {
        cairo_save(cr);
        if (shape.bounds.xMax > shape.bounds.xMin && shape.bounds.yMax > shape.bounds.yMin)
            ClipToBounds(cr, shape.bounds, paint.toDevice);
        cairo_push_group(cr);
    }
    for (size_t i = 0; i < shape.items.size();) {
        const DrawItem& item = shape.items[i];
        if (item.stroke) {
            if (item.style < shape.lines.size()) Stroke(cr, item, shape.lines[item.style], paint, bitmaps);
            ++i;
            continue;
        }
        size_t end = GroupEnd(shape.items, i);
        if (!seamless || !Seamless(shape.items, i, end)) {
            for (; i < end; ++i) Fill(cr, shape, shape.items[i], paint, bitmaps);
            continue;
        }
        cairo_push_group(cr);
        if (shape.items[i].overlapsOtherFill) {
            // Each fill takes only the coverage the fills above it left, the last fill first:
            // where fills overlap the later one shows, as drawn one over the other, instead
            // of their colours adding up. Slower than adding, so only where fills overlap.
            cairo_set_operator(cr, CAIRO_OPERATOR_SATURATE);
            for (size_t j = end; j-- > i;) Fill(cr, shape, shape.items[j], paint, bitmaps);
            i = end;
        } else {
            cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
            for (; i < end; ++i) Fill(cr, shape, shape.items[i], paint, bitmaps);
        }
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
    if (seamless) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

}  // namespace flash
