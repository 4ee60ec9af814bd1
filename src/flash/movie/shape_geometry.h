#pragma once
// Shape records turned into drawable geometry: absolute edges, then closed contours per
// fill style (assembled from the fills on each side of every edge) and stroke paths
// per line style, in the order the movie's player draws them. Nothing here draws.
#include <cstdint>
#include <vector>

#include "flash/movie/swf_records.h"

namespace flash {

// One edge in absolute twips; fill and line indices are global (0 = none).
struct ShapeEdge {
    double x0 = 0, y0 = 0, cx = 0, cy = 0, x1 = 0, y1 = 0;
    bool curve = false;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    uint32_t group = 0;  // increases with every new set of style arrays
};

struct PathSegment {
    bool curve = false;
    double cx = 0, cy = 0, x = 0, y = 0;
};

struct Contour {
    double x0 = 0, y0 = 0;
    bool closed = false;
    std::vector<PathSegment> segments;
};

struct DrawItem {
    bool stroke = false;
    uint32_t style = 0;  // index into fills or lines
    uint32_t group = 0;  // the style arrays the item belongs to
    bool bordersOtherFill = false;  // some edge has another fill on its other side
    bool overlapsOtherFill = false;  // a fill of its group covers some of the same place
    std::vector<Contour> contours;
};

struct ShapeGeometry {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<DrawItem> items;
    bool nonZeroWinding = false;
    TwipsRect bounds;
    size_t segments = 0;  // of all items' contours: what drawing it costs at least
};

// Absolute edges of a record list; fillBase/lineBase of new style arrays make indices global.
std::vector<ShapeEdge> EdgesOfRecords(const std::vector<ShapeRecord>& records);
ShapeGeometry BuildShapeGeometry(const ShapeData& shape);
ShapeGeometry BuildGeometryFromEdges(const std::vector<ShapeEdge>& edges, std::vector<FillStyle> fills,
                                     std::vector<LineStyle> lines, bool nonZeroWinding);

}  // namespace flash
