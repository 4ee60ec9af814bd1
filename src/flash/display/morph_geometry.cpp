/*
 * Builds a morph shape at blend point t by linear interpolation. Start and end records become edge
 * lists paired by index, fill and line styles are paired by index too, and the result goes through
 * BuildGeometryFromEdges like an ordinary shape. Colours and gradient ratios round to whole bytes,
 * so t = 0 and t = 1 give back the start and end values.
 */
#include "flash/display/morph_geometry.h"

#include <cmath>

namespace flash {
namespace {

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

uint8_t LerpByte(uint8_t a, uint8_t b, double t) {
    // Rounds to nearest: 0 to 255 at t = 0.5 gives 127.5, which becomes 128. Byte inputs keep the
    // result within 0..255.
    return static_cast<uint8_t>(std::lround(Lerp(a, b, t)));
}

Rgba LerpColor(Rgba a, Rgba b, double t) {
    return {LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t)};
}

Matrix LerpMatrix(const Matrix& a, const Matrix& b, double t) {
    return {Lerp(a.a, b.a, t), Lerp(a.b, b.b, t), Lerp(a.c, b.c, t),
            Lerp(a.d, b.d, t), Lerp(a.tx, b.tx, t), Lerp(a.ty, b.ty, t)};
}

FillStyle LerpFill(const FillStyle& a, const FillStyle& b, double t) {
    // A copy of a, so every field that isn't blended comes from the start style.
    FillStyle f = a;
    f.color = LerpColor(a.color, b.color, t);
    f.matrix = LerpMatrix(a.matrix, b.matrix, t);
    // Only stops present in both gradients blend; extra start stops keep their values and extra
    // end stops are ignored.
    for (size_t i = 0; i < f.gradient.stops.size() && i < b.gradient.stops.size(); ++i) {
        f.gradient.stops[i].ratio = LerpByte(a.gradient.stops[i].ratio, b.gradient.stops[i].ratio, t);
        f.gradient.stops[i].color = LerpColor(a.gradient.stops[i].color, b.gradient.stops[i].color, t);
    }
    f.gradient.focalPoint = Lerp(a.gradient.focalPoint, b.gradient.focalPoint, t);
    return f;
}

// A straight edge as a curve with its control point halfway, so it can pair with a curve.
ShapeEdge AsCurve(ShapeEdge e) {
    // A midpoint control point keeps the curve on the same straight line: (0,0)-(10,0) gets
    // control (5,0).
    if (!e.curve) {
        e.curve = true;
        e.cx = (e.x0 + e.x1) / 2;
        e.cy = (e.y0 + e.y1) / 2;
    }
    return e;
}

}  // namespace

ShapeGeometry BuildMorphGeometry(const MorphShapeData& morph, double t) {
    // Out-of-range ratios are pinned to the nearer end.
    t = std::clamp(t, 0.0, 1.0);
    std::vector<ShapeEdge> edges = EdgesOfRecords(morph.startRecords);
    std::vector<ShapeEdge> ends = EdgesOfRecords(morph.endRecords);
    // When one list is longer, extra start edges stay where they are and extra end edges are
    // dropped; the style fields of each edge come from the start record.
    for (size_t i = 0; i < edges.size() && i < ends.size(); ++i) {
        ShapeEdge& e = edges[i];
        ShapeEdge s = e;
        ShapeEdge d = ends[i];
        if (s.curve != d.curve) {
            s = AsCurve(s);
            d = AsCurve(d);
        }
        e.curve = s.curve;
        e.x0 = Lerp(s.x0, d.x0, t);
        e.y0 = Lerp(s.y0, d.y0, t);
        e.cx = Lerp(s.cx, d.cx, t);
        e.cy = Lerp(s.cy, d.cy, t);
        e.x1 = Lerp(s.x1, d.x1, t);
        e.y1 = Lerp(s.y1, d.y1, t);
    }
    std::vector<FillStyle> fills;
    for (size_t i = 0; i < morph.startFills.size(); ++i)
        fills.push_back(i < morph.endFills.size() ? LerpFill(morph.startFills[i], morph.endFills[i], t)
                                                  : morph.startFills[i]);
    std::vector<LineStyle> lines;
    for (size_t i = 0; i < morph.startLines.size(); ++i) {
        LineStyle l = morph.startLines[i];
        if (i < morph.endLines.size()) {
            const LineStyle& b = morph.endLines[i];
            l.width = static_cast<uint16_t>(std::lround(Lerp(l.width, b.width, t)));
            l.color = LerpColor(l.color, b.color, t);
            // Blended only when the start style has a fill; the end style's hasFill is not
            // consulted.
            if (l.hasFill) l.fill = LerpFill(l.fill, b.fill, t);
        }
        lines.push_back(l);
    }
    ShapeGeometry g = BuildGeometryFromEdges(edges, std::move(fills), std::move(lines), false);
    // The rectangles recorded for the start and end replace the bounds built from the edges, each
    // side blended and truncated toward zero.
    g.bounds = {static_cast<int32_t>(Lerp(morph.startBounds.xMin, morph.endBounds.xMin, t)),
                static_cast<int32_t>(Lerp(morph.startBounds.xMax, morph.endBounds.xMax, t)),
                static_cast<int32_t>(Lerp(morph.startBounds.yMin, morph.endBounds.yMin, t)),
                static_cast<int32_t>(Lerp(morph.startBounds.yMax, morph.endBounds.yMax, t))};
    return g;
}

}  // namespace flash
