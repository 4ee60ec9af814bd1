/*
 * Turns a shape's records into drawable geometry. EdgesOfRecords replays the records as a moving
 * pen and emits one edge per line or curve, tagged with global fill and line styles and a style
 * group. BuildGeometryFromEdges buckets the edges by (group, style) and links each fill's edges
 * into closed contours by matching end points. It joins each line style's edges into stroke runs
 * and emits, group by group, the fill items before the stroke items. It then samples runs of
 * mutually bordering fills along horizontal rows to mark those that overlap, and
 * BuildShapeGeometry chains both steps and adds the bounds.
 */
#include "flash/movie/shape_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace flash {

// Pen position and current styles carry across records: style-change records update them and emit
// nothing, and each line or curve record emits one edge.
std::vector<ShapeEdge> EdgesOfRecords(const std::vector<ShapeRecord>& records) {
    std::vector<ShapeEdge> edges;
    edges.reserve(records.size());
    double x = 0, y = 0;
    uint32_t fill0 = 0, fill1 = 0, line = 0, fillBase = 0, lineBase = 0, group = 0;
    for (const ShapeRecord& r : records) {
        if (r.kind == ShapeRecord::StyleChange) {
            // New style arrays start a new group and a new index base, and reset all three current
            // styles to none, since the old indices no longer apply.
            if (r.hasNewStyles) {
                fillBase = r.fillBase;
                lineBase = r.lineBase;
                fill0 = fill1 = line = 0;
                ++group;
            }
            if (r.hasMove) {
                x = r.moveX;
                y = r.moveY;
            }
            // Record style indices are 1-based within the current arrays, with 0 meaning none;
            // adding the base makes them global, e.g. fillBase 3 and fill0 2 give 5.
            if (r.hasFill0) fill0 = r.fill0 ? fillBase + r.fill0 : 0;
            if (r.hasFill1) fill1 = r.fill1 ? fillBase + r.fill1 : 0;
            if (r.hasLine) line = r.line ? lineBase + r.line : 0;
            continue;
        }
        ShapeEdge e;
        e.x0 = x;
        e.y0 = y;
        // The control point is relative to the pen and the anchor is relative to the control
        // point, so from (0,0) a control of (10,0) and an anchor of (0,10) end the curve at
        // (10,10).
        if (r.kind == ShapeRecord::Curve) {
            e.curve = true;
            e.cx = x + r.controlDx;
            e.cy = y + r.controlDy;
            x = e.cx + r.anchorDx;
            y = e.cy + r.anchorDy;
        } else {
            x += r.anchorDx;
            y += r.anchorDy;
        }
        e.x1 = x;
        e.y1 = y;
        e.fill0 = fill0;
        e.fill1 = fill1;
        e.line = line;
        e.group = group;
        edges.push_back(e);
    }
    return edges;
}

namespace {

// Points are matched by the exact bit patterns of their coordinates, with no tolerance.
struct PointKey {
    uint64_t x, y;
    bool operator==(const PointKey&) const = default;
};
struct PointHash {
    size_t operator()(const PointKey& k) const { return k.x * 0x9E3779B97F4A7C15ull ^ (k.y + (k.x >> 7)); }
};
PointKey KeyOf(double x, double y) {
    // +0.0 turns -0.0 into 0.0 so both meet.
    return {std::bit_cast<uint64_t>(x + 0.0), std::bit_cast<uint64_t>(y + 0.0)};
}

// Swaps only the end points; a curve's control point is the same in either direction.
ShapeEdge Reversed(const ShapeEdge& e) {
    ShapeEdge r = e;
    r.x0 = e.x1;
    r.y0 = e.y1;
    r.x1 = e.x0;
    r.y1 = e.y0;
    return r;
}

// A segment stores only where it goes; its start is the previous segment's end or the contour's
// start.
PathSegment SegmentOf(const ShapeEdge& e) { return {e.curve, e.cx, e.cy, e.x1, e.y1}; }

// Links directed edges that share end points into contours.
std::vector<Contour> LinkContours(const std::vector<ShapeEdge>& edges) {
    std::unordered_map<PointKey, std::vector<uint32_t>, PointHash> starts;
    starts.reserve(edges.size());
    // Indices are pushed highest first, so the back of each list is the lowest unused index
    // starting there, and the walk prefers edges in their original order.
    for (uint32_t i = edges.size(); i-- > 0;) starts[KeyOf(edges[i].x0, edges[i].y0)].push_back(i);
    std::vector<bool> used(edges.size(), false);
    std::vector<Contour> contours;
    for (uint32_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        Contour c;
        c.x0 = edges[first].x0;
        c.y0 = edges[first].y0;
        uint32_t cur = first;
        // Follows edges end to start, marking each one used, until an edge returns to the contour
        // start or no unused edge starts at the current end.
        for (;;) {
            used[cur] = true;
            c.segments.push_back(SegmentOf(edges[cur]));
            const ShapeEdge& e = edges[cur];
            if (e.x1 == c.x0 && e.y1 == c.y0) {
                c.closed = true;
                break;
            }
            auto it = starts.find(KeyOf(e.x1, e.y1));
            if (it == starts.end()) break;
            auto& list = it->second;
            while (!list.empty() && used[list.back()]) list.pop_back();
            if (list.empty()) break;
            cur = list.back();
            list.pop_back();
        }
        c.closed = true;  // fills close every contour
        contours.push_back(std::move(c));
    }
    return contours;
}

// Strokes keep edge order: an edge continues the last contour only if it starts exactly where that
// contour's last segment ends, and otherwise opens a new contour.
std::vector<Contour> StrokeContours(const std::vector<const ShapeEdge*>& edges, bool noClose) {
    std::vector<Contour> contours;
    for (const ShapeEdge* e : edges) {
        bool joins = !contours.empty() && !contours.back().segments.empty() &&
                     contours.back().segments.back().x == e->x0 && contours.back().segments.back().y == e->y0;
        if (!joins) {
            Contour c;
            c.x0 = e->x0;
            c.y0 = e->y0;
            contours.push_back(std::move(c));
        }
        contours.back().segments.push_back(SegmentOf(*e));
    }
    // Every contour has at least one segment, because one is pushed right after each contour
    // opens. A contour counts as closed only when it returns to its start and noClose is off.
    for (Contour& c : contours) {
        const PathSegment& last = c.segments.back();
        c.closed = !noClose && last.x == c.x0 && last.y == c.y0;
    }
    return contours;
}

// Whether two of the fill items [begin, end) cover some place both, looked at along rows
// across their box: where fills only meet, one's spans end where the other's begin.
bool FillsOverlap(const std::vector<DrawItem>& items, size_t begin, size_t end, bool nonZeroWinding) {
    // Samples kRows horizontal lines across the items' combined vertical extent, splitting a curve
    // into kCurvePieces straight pieces wherever it may reach a row.
    constexpr int kRows = 16;
    constexpr int kCurvePieces = 8;
    // The extent includes control points, so it can be taller than the curves themselves.
    double top = HUGE_VAL, bottom = -HUGE_VAL;
    for (size_t i = begin; i < end; ++i)
        for (const Contour& c : items[i].contours) {
            top = std::min(top, c.y0);
            bottom = std::max(bottom, c.y0);
            for (const PathSegment& s : c.segments) {
                top = std::min({top, s.y, s.curve ? s.cy : s.y});
                bottom = std::max({bottom, s.y, s.curve ? s.cy : s.y});
            }
        }
    // A flat, empty or non-finite extent gives no rows and counts as no overlap.
    if (!(bottom > top) || !std::isfinite(bottom - top)) return false;
    const double step = (bottom - top) / kRows;
    struct Crossing {
        int row;
        double x;
        int direction;
        bool operator<(const Crossing& o) const { return row != o.row ? row < o.row : x < o.x; }
    };
    struct Span {
        int row;
        double x0, x1;
        size_t item;
        bool operator<(const Span& o) const { return row != o.row ? row < o.row : x0 < o.x0; }
    };
    std::vector<Crossing> crossings;
    std::vector<Span> spans;
    for (size_t i = begin; i < end; ++i) {
        crossings.clear();
        auto piece = [&](double x0, double y0, double x1, double y1) {
            if (y0 == y1) return;
            // Rows sit at the middle of each step, so none falls on an end point twice.
            const double lo = std::min(y0, y1), hi = std::max(y0, y1);
            // rowAt gives the first row whose centre is at or below v. With top 0 and step 10, the
            // centres are 5, 15, 25 and so on, so v 12 gives row 1 and v 37 gives row 4, and a
            // piece from 12 to 37 crosses rows 1 to 3. An end lying exactly on a centre counts for
            // the piece that starts there but not for the one that ends there.
            auto rowAt = [&](double v) {
                const double r = std::ceil((v - top) / step - 0.5);
                return r >= 0 ? static_cast<int>(std::min(r, double(kRows))) : -1;  // NaN too
            };
            const int first = std::max(rowAt(lo), 0);
            const int last = std::min(rowAt(hi) - 1, kRows - 1);
            for (int r = first; r <= last; ++r) {
                const double y = top + (r + 0.5) * step;
                // The crossing x comes from linear interpolation along the piece; direction is +1
                // where y increases and -1 where it decreases.
                crossings.push_back({r, x0 + (y - y0) / (y1 - y0) * (x1 - x0), y1 > y0 ? 1 : -1});
            }
        };
        for (const Contour& c : items[i].contours) {
            double x = c.x0, y = c.y0;
            for (const PathSegment& s : c.segments) {
                // A curve between two rows, control point and all, crosses none.
                const bool between = std::floor((std::min({y, s.y, s.cy}) - top) / step - 0.5) ==
                                     std::floor((std::max({y, s.y, s.cy}) - top) / step - 0.5);
                if (!s.curve || between) {
                    piece(x, y, s.x, s.y);
                } else {
                    double ax = x, ay = y;
                    for (int k = 1; k <= kCurvePieces; ++k) {
                        const double t = double(k) / kCurvePieces, u = 1 - t;
                        const double bx = u * u * x + 2 * u * t * s.cx + t * t * s.x;
                        const double by = u * u * y + 2 * u * t * s.cy + t * t * s.y;
                        piece(ax, ay, bx, by);
                        ax = bx;
                        ay = by;
                    }
                }
                x = s.x;
                y = s.y;
            }
            // A closing piece back to the contour start, since fills treat every contour as
            // closed.
            piece(x, y, c.x0, c.y0);
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t k = 0; k < crossings.size(); ++k) {
            // Winding restarts at each row. Non-zero winding sums the directions, while even-odd
            // toggles between 0 and 1. Where the count is non-zero after a crossing, the stretch
            // to the next crossing in the same row lies inside this item and becomes a span.
            if (k == 0 || crossings[k].row != crossings[k - 1].row) winding = 0;
            winding = nonZeroWinding ? winding + crossings[k].direction : (winding + 1) & 1;
            if (winding != 0 && k + 1 < crossings.size() && crossings[k + 1].row == crossings[k].row &&
                crossings[k + 1].x > crossings[k].x)
                spans.push_back({crossings[k].row, crossings[k].x, crossings[k + 1].x, i});
        }
    }
    // Spans of all items are sorted by row, then start. Within a row, reach is the furthest end
    // seen so far and reacher is the item that owns it.
    std::sort(spans.begin(), spans.end());
    constexpr double kTouch = 1;  // a twip: spans that meet at an edge may overlap by rounding
    double reach = -HUGE_VAL;
    size_t reacher = 0;
    for (size_t k = 0; k < spans.size(); ++k) {
        const Span& s = spans[k];
        if (k == 0 || s.row != spans[k - 1].row) reach = -HUGE_VAL;
        // A span of another item starting more than a twip before the reach overlaps it: with
        // reach 100 from item 0, a span of item 1 starting at 98 overlaps, while one starting at
        // 99.5 only touches.
        if (s.x0 < reach - kTouch && s.item != reacher) return true;
        if (s.x1 > reach) {
            reach = s.x1;
            reacher = s.item;
        }
    }
    return false;
}

}  // namespace

// Edge style ids are 1-based; 0, and any id past the style counts, adds nothing to fills or
// strokes.
ShapeGeometry BuildGeometryFromEdges(const std::vector<ShapeEdge>& edges, std::vector<FillStyle> fills,
                                     std::vector<LineStyle> lines, bool nonZeroWinding) {
    ShapeGeometry g;
    g.fills = std::move(fills);
    g.lines = std::move(lines);
    g.nonZeroWinding = nonZeroWinding;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<ShapeEdge>> fillEdges;  // (group, style)
    std::map<std::pair<uint32_t, uint32_t>, std::vector<const ShapeEdge*>> lineEdges;
    std::set<std::pair<uint32_t, uint32_t>> bordering;
    const uint32_t fillCount = static_cast<uint32_t>(g.fills.size());
    const uint32_t lineCount = static_cast<uint32_t>(g.lines.size());
    for (const ShapeEdge& e : edges) {
        if (e.fill0 == e.fill1) {
            // The same fill on both sides adds nothing.
        } else {
            // An edge has fill0 on one side and fill1 on the other. It is reversed for fill0 so
            // that each fill's edges all run the same way around it and can be linked end to
            // start.
            if (e.fill0 && e.fill0 <= fillCount) fillEdges[{e.group, e.fill0}].push_back(Reversed(e));
            if (e.fill1 && e.fill1 <= fillCount) fillEdges[{e.group, e.fill1}].push_back(e);
            // An edge with a fill on both sides marks both styles, within that group, as bordering
            // another fill.
            if (e.fill0 && e.fill1) {
                bordering.insert({e.group, e.fill0});
                bordering.insert({e.group, e.fill1});
            }
        }
        if (e.line && e.line <= lineCount) lineEdges[{e.group, e.line}].push_back(&e);
    }
    uint32_t maxGroup = edges.empty() ? 0 : edges.back().group;
    for (const ShapeEdge& e : edges) maxGroup = std::max(maxGroup, e.group);
    // The maps are ordered by (group, style), so both iterators advance in step with the group
    // loop. Each group therefore yields its fills in style order, then its strokes.
    auto fillIt = fillEdges.begin();
    auto lineIt = lineEdges.begin();
    for (uint32_t group = 0; group <= maxGroup; ++group) {
        for (; fillIt != fillEdges.end() && fillIt->first.first == group; ++fillIt) {
            DrawItem item;
            // Style ids become 0-based indices into fills and lines, so id 1 is style 0.
            item.style = fillIt->first.second - 1;
            item.group = group;
            item.bordersOtherFill = bordering.count(fillIt->first) > 0;
            item.contours = LinkContours(fillIt->second);
            g.items.push_back(std::move(item));
        }
        for (; lineIt != lineEdges.end() && lineIt->first.first == group; ++lineIt) {
            DrawItem item;
            item.stroke = true;
            item.style = lineIt->first.second - 1;
            item.group = group;
            item.contours = StrokeContours(lineIt->second, g.lines[item.style].noClose);
            g.items.push_back(std::move(item));
        }
    }
    // Checks each run of consecutive fill items of one group that begins with a bordering fill;
    // strokes and non-bordering fills are passed over one at a time.
    for (size_t i = 0; i < g.items.size();) {
        size_t end = i + 1;
        if (g.items[i].stroke || !g.items[i].bordersOtherFill) {
            i = end;
            continue;
        }
        bool bordering = true;
        while (end < g.items.size() && !g.items[end].stroke && g.items[end].group == g.items[i].group)
            bordering &= g.items[end++].bordersOtherFill;
        // Only fills that all border others are drawn together; the rest need not be looked at.
        if (end - i > 1 && bordering && FillsOverlap(g.items, i, end, nonZeroWinding))
            for (size_t k = i; k < end; ++k) g.items[k].overlapsOtherFill = true;
        i = end;
    }
    // segments totals the segment count over every item's contours.
    for (const DrawItem& item : g.items)
        for (const Contour& c : item.contours) g.segments += c.segments.size();
    return g;
}

// The style lists are copied from the shape into the geometry, and the bounds come from the shape
// rather than from the edges.
ShapeGeometry BuildShapeGeometry(const ShapeData& shape) {
    ShapeGeometry g = BuildGeometryFromEdges(EdgesOfRecords(shape.records), shape.fills, shape.lines,
                                             shape.nonZeroWinding);
    g.bounds = shape.bounds;
    return g;
}

}  // namespace flash
