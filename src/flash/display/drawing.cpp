#include "flash/display/drawing.h"

#include <algorithm>
#include <cmath>

namespace flash {

void Drawing::SetLineStyle(const std::optional<LineStyle>& style) {
    geometry_.reset();  // an open fill's closing edge takes the line in force
    if (!style) {
        line_ = 0;
        return;
    }
    lines_.push_back(*style);
    line_ = static_cast<uint32_t>(lines_.size());
}

void Drawing::SetLooseBounds(bool loose) {
    if (loose == looseBounds_) return;
    looseBounds_ = loose;
    geometry_.reset();
}

std::optional<FillStyle> Drawing::CurrentFill() const {
    if (!fill_) return std::nullopt;
    return fills_[fill_ - 1];
}

void Drawing::ChangeLineFill(const FillStyle& fill) {
    if (!line_) return;
    // Edges drawn so far keep their style: the change is a new style.
    LineStyle changed = lines_[line_ - 1];
    changed.hasFill = true;
    changed.fill = fill;
    SetLineStyle(changed);
}

void Drawing::BeginFill(const std::optional<FillStyle>& style) {
    EndFill();
    geometry_.reset();
    if (!style) return;
    fills_.push_back(*style);
    fill_ = static_cast<uint32_t>(fills_.size());
    // Each fill is a layer of its own, above what was drawn before.
    ++group_;
    fillStartX_ = x_;
    fillStartY_ = y_;
}

void Drawing::EndFill() {
    // The closing edge is drawn with the line style in force, like the others.
    if (fill_ && (x_ != fillStartX_ || y_ != fillStartY_)) {
        const double x = x_, y = y_;
        AddEdge(0, 0, fillStartX_, fillStartY_, false, line_);
        x_ = x;
        y_ = y;
    }
    fill_ = 0;
    geometry_.reset();
}

void Drawing::MoveTo(double x, double y) {
    geometry_.reset();
    // A move inside a fill closes the outline so far and starts another.
    if (fill_ && (x_ != fillStartX_ || y_ != fillStartY_)) AddEdge(0, 0, fillStartX_, fillStartY_, false, line_);
    x_ = fillStartX_ = x;
    y_ = fillStartY_ = y;
}

void Drawing::LineTo(double x, double y) { AddEdge(0, 0, x, y, false, line_); }

void Drawing::CurveTo(double cx, double cy, double x, double y) { AddEdge(cx, cy, x, y, true, line_); }

void Drawing::AddEdge(double cx, double cy, double x, double y, bool curve, uint32_t line) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(cx) || !std::isfinite(cy)) return;
    if (edges_.size() < maxEdges_ && (fill_ || line)) {
        ShapeEdge e;
        e.x0 = x_;
        e.y0 = y_;
        e.cx = cx;
        e.cy = cy;
        e.x1 = x;
        e.y1 = y;
        e.curve = curve;
        e.fill1 = fill_;
        e.line = line;
        e.group = group_;
        edges_.push_back(e);
        geometry_.reset();
    }
    x_ = x;
    y_ = y;
}

const ShapeGeometry& Drawing::Geometry() const {
    if (geometry_) return *geometry_;
    // A fill still open is shown closed, its closing edge drawn with the line in force, as
    // endFill would; the edge is not kept, since drawing may go on from the pen.
    std::vector<ShapeEdge> closed;
    const std::vector<ShapeEdge>* edges = &edges_;
    if (fill_ && (x_ != fillStartX_ || y_ != fillStartY_) && edges_.size() < maxEdges_) {
        closed = edges_;
        ShapeEdge e;
        e.x0 = x_;
        e.y0 = y_;
        e.x1 = fillStartX_;
        e.y1 = fillStartY_;
        e.fill1 = fill_;
        e.line = line_;
        e.group = group_;
        closed.push_back(e);
        edges = &closed;
    }
    auto g = std::make_shared<ShapeGeometry>(BuildGeometryFromEdges(*edges, fills_, lines_, false));
    // The box of the edges as drawn: a curve reaches its extremes, not its control point,
    // and each edge spreads by half its own line's width. The loose box holds control
    // points and spreads by whole widths.
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const ShapeEdge& e : edges_) {
        double ex0 = std::min(e.x0, e.x1), ex1 = std::max(e.x0, e.x1);
        double ey0 = std::min(e.y0, e.y1), ey1 = std::max(e.y0, e.y1);
        if (e.curve && looseBounds_) {
            ex0 = std::min(ex0, e.cx);
            ex1 = std::max(ex1, e.cx);
            ey0 = std::min(ey0, e.cy);
            ey1 = std::max(ey1, e.cy);
        } else if (e.curve) {
            // Where the quadratic's derivative along an axis is zero, inside the curve.
            auto extreme = [](double p0, double c, double p1, double& lo, double& hi) {
                double d = p0 - 2 * c + p1;
                if (d == 0) return;
                double t = (p0 - c) / d;
                if (t <= 0 || t >= 1) return;
                double u = 1 - t, v = u * u * p0 + 2 * u * t * c + t * t * p1;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            };
            extreme(e.x0, e.cx, e.x1, ex0, ex1);
            extreme(e.y0, e.cy, e.y1, ey0, ey1);
        }
        double spread = e.line && e.line <= lines_.size() ? lines_[e.line - 1].width * (looseBounds_ ? 1.0 : 0.5) : 0;
        x0 = std::min(x0, ex0 - spread);
        y0 = std::min(y0, ey0 - spread);
        x1 = std::max(x1, ex1 + spread);
        y1 = std::max(y1, ey1 + spread);
    }
    if (!edges_.empty()) {
        auto clamp = [](double v) { return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9)); };
        g->bounds = {clamp(x0), clamp(x1), clamp(y0), clamp(y1)};
    }
    geometry_ = std::move(g);
    return *geometry_;
}

std::vector<uint32_t> Drawing::ScriptBitmaps() const {
    std::vector<uint32_t> ids;
    for (const FillStyle& f : fills_)
        if (f.scriptBitmap) ids.push_back(f.scriptBitmap);
    for (const LineStyle& l : lines_)
        if (l.hasFill && l.fill.scriptBitmap) ids.push_back(l.fill.scriptBitmap);
    return ids;
}

}  // namespace flash
