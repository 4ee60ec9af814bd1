// Shape geometry from edges: whether fills of one group that border each other also cover
// the same place, which decides how they may be drawn together.
#include <gtest/gtest.h>

#include "flash/movie/shape_geometry.h"

namespace {

using flash::ShapeEdge;

ShapeEdge Edge(double x0, double y0, double x1, double y1, uint32_t fill0, uint32_t fill1) {
    ShapeEdge e;
    e.x0 = x0;
    e.y0 = y0;
    e.x1 = x1;
    e.y1 = y1;
    e.fill0 = fill0;
    e.fill1 = fill1;
    return e;
}

// A clockwise square (interior on the right) filled with fill1 = fill.
void Square(std::vector<ShapeEdge>& edges, double x, double y, double side, uint32_t fill) {
    edges.push_back(Edge(x, y, x + side, y, 0, fill));
    edges.push_back(Edge(x + side, y, x + side, y + side, 0, fill));
    edges.push_back(Edge(x + side, y + side, x, y + side, 0, fill));
    edges.push_back(Edge(x, y + side, x, y, 0, fill));
}

TEST(ShapeGeometry, FillsThatBorderEachOtherOverlapOnlyWhereBothCoverAPlace) {
    struct Case {
        const char* what;
        std::vector<ShapeEdge> edges;
        bool overlap;
    };
    std::vector<Case> cases;
    {
        // Left half 1, right half 2, one edge between them down x = 100.
        Case c{"side by side", {}, false};
        c.edges = {Edge(0, 0, 100, 0, 0, 1),     Edge(100, 0, 100, 200, 2, 1), Edge(100, 200, 0, 200, 0, 1),
                   Edge(0, 200, 0, 0, 0, 1),     Edge(100, 0, 200, 0, 0, 2),   Edge(200, 0, 200, 200, 0, 2),
                   Edge(200, 200, 100, 200, 0, 2)};
        cases.push_back(c);
    }
    {
        // Fill 2 in a hole of fill 1: the hole's edges have 1 outside and 2 inside.
        Case c{"in a hole", {}, false};
        Square(c.edges, 0, 0, 300, 1);
        for (ShapeEdge e : {Edge(100, 100, 200, 100, 1, 2), Edge(200, 100, 200, 200, 1, 2),
                            Edge(200, 200, 100, 200, 1, 2), Edge(100, 200, 100, 100, 1, 2)})
            c.edges.push_back(e);
        cases.push_back(c);
    }
    {
        // As side by side, and a square of fill 2 lying on fill 1 as well.
        Case c{"one on the other", cases[0].edges, true};
        Square(c.edges, 20, 20, 40, 2);
        cases.push_back(c);
    }
    flash::FillStyle red, blue;
    red.color = {255, 0, 0, 255};
    blue.color = {0, 0, 255, 255};
    for (const Case& c : cases) {
        flash::ShapeGeometry g = flash::BuildGeometryFromEdges(c.edges, {red, blue}, {}, false);
        ASSERT_EQ(g.items.size(), 2u) << c.what;
        for (const flash::DrawItem& item : g.items) {
            EXPECT_TRUE(item.bordersOtherFill) << c.what;
            EXPECT_EQ(item.overlapsOtherFill, c.overlap) << c.what;
        }
    }
}

}  // namespace
