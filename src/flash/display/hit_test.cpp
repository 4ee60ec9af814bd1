/*
 * Decides whether a point in twips falls on a display object by walking down through transforms.
 * At each level the object's matrix is inverted to carry the point into the object's own space,
 * and any scroll window clips and shifts it. Fills are tested by ray crossings and strokes by
 * distance to straightened edges. Clips test their script drawing first, then their children,
 * where a mask's covered run counts only where the mask itself is hit; buttons test only their
 * hit-test records. Characters with no shape geometry fall back to their content box. Nesting
 * rises at each level, and any test past the movie's maxNesting misses, which bounds the
 * recursion.
 */
#include "flash/display/hit_test.h"

#include <cmath>
#include <vector>

#include "flash/display/display_bounds.h"
#include "flash/display/morph_geometry.h"

namespace flash {
namespace {

// Curves are followed as this many straight pieces: finer than a pixel at the sizes
// buttons have.
constexpr int kCurvePieces = 16;

// Tallies for a ray cast from the point toward +x: count is the number of edges crossed (even-odd
// rule), winding their signed sum, +1 for an edge running toward larger y and -1 toward smaller
// (nonzero rule).
struct Crossing {
    int winding = 0;
    int count = 0;
};

void CrossLine(double x0, double y0, double x1, double y1, double x, double y, Crossing& c) {
    // The half-open test counts a vertex lying exactly on the ray for only one of the two edges
    // meeting there, and it skips horizontal edges, so the division below never sees y1 == y0.
    if ((y0 <= y) == (y1 <= y)) return;
    double t = (y - y0) / (y1 - y0);
    // Only crossings strictly right of the point count: edge (0,0)-(10,20) at y=10 gives t=0.5 and
    // crosses at x=5, which is counted for a point at x=3 but not for one at x=5.
    if (x0 + t * (x1 - x0) > x) {
        ++c.count;
        c.winding += y1 > y0 ? 1 : -1;
    }
}

double SegmentDistance(double x0, double y0, double x1, double y1, double x, double y) {
    double dx = x1 - x0, dy = y1 - y0;
    double len = dx * dx + dy * dy;
    // t is the point's projection onto the segment, clamped so the nearest spot stays between the
    // ends; a zero-length segment measures from its start. Segment (0,0)-(10,0) and point (15,3):
    // t clamps from 1.5 to 1, giving hypot(5,3), about 5.83.
    double t = len > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len, 0.0, 1.0) : 0.0;
    return std::hypot(x0 + t * dx - x, y0 + t * dy - y);
}

// Calls line(x0, y0, x1, y1) for every straight piece of the contour, closing it when asked.
template <typename F>
void ForEachPiece(const Contour& contour, bool close, F&& line) {
    double px = contour.x0, py = contour.y0;
    for (const PathSegment& s : contour.segments) {
        if (!s.curve) {
            line(px, py, s.x, s.y);
        } else {
            double ax = px, ay = py;
            // Samples the quadratic curve at t = 1/16 through 16/16 with the pen as its start, so
            // the last piece ends exactly on the curve's end point.
            for (int i = 1; i <= kCurvePieces; ++i) {
                double t = double(i) / kCurvePieces, u = 1 - t;
                double bx = u * u * px + 2 * u * t * s.cx + t * t * s.x;
                double by = u * u * py + 2 * u * t * s.cy + t * t * s.y;
                line(ax, ay, bx, by);
                ax = bx;
                ay = by;
            }
        }
        px = s.x;
        py = s.y;
    }
    // A closing piece is added only when the pen isn't already back at the start.
    if (close && (px != contour.x0 || py != contour.y0)) line(px, py, contour.x0, contour.y0);
}

bool InRect(const TwipsRect& r, double x, double y, double margin) {
    return x >= r.xMin - margin && x <= r.xMax + margin && y >= r.yMin - margin && y <= r.yMax + margin;
}

bool InBounds(const Bounds& b, double x, double y) { return !b.empty && x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; }

// The first frame's characters of a sprite used as a button's hit shape.
bool HitsCharacter(const Movie& movie, uint16_t characterId, const Matrix& matrix, double x, double y, int nesting);

// Only frame 0 counts, and only placements that name a character and are not masks; a placement
// without a matrix uses the default Matrix.
bool HitsPlacements(const Movie& movie, const Timeline& timeline, double x, double y, int nesting) {
    if (timeline.frames.empty()) return false;
    for (const FrameCommand& command : timeline.frames[0]) {
        const auto* place = std::get_if<PlaceCommand>(&command);
        if (!place || !place->characterId || place->clipDepth) continue;
        if (HitsCharacter(movie, *place->characterId, place->matrix.value_or(Matrix{}), x, y, nesting + 1)) return true;
    }
    return false;
}

bool HitsCharacter(const Movie& movie, uint16_t characterId, const Matrix& matrix, double x, double y, int nesting) {
    // The point goes into the character's space before the lookup; a matrix that can't be
    // inverted, or nesting beyond the limit, misses.
    if (nesting > movie.limits.maxNesting || !InvertPoint(matrix, x, y)) return false;
    const Character* c = movie.Find(characterId);
    if (!c) return false;
    if (const auto* shape = std::get_if<ShapeCharacter>(c)) return HitsShape(shape->geometry, x, y);
    if (const auto* sprite = std::get_if<SpriteCharacter>(c)) {
        // A button used as a character answers through its hit-test records only, each with its
        // own matrix.
        if (sprite->button) {
            for (const ButtonRecord& r : sprite->buttonRecords)
                if (r.hitTest && HitsCharacter(movie, r.characterId, r.matrix, x, y, nesting + 1)) return true;
            return false;
        }
        return HitsPlacements(movie, sprite->timeline, x, y, nesting);
    }
    // Any other character kind is tested by its content box, through a bare DisplayObject carrying
    // only the id.
    DisplayObject stand;
    stand.characterId = characterId;
    return InBounds(ContentBounds(movie, stand, nesting), x, y);
}

// The children of a clip, with the point in the clip's own space; masks cut what they cover.
bool HitsChildren(const Movie& movie, const DisplayObject& clip, double x, double y, int nesting) {
    const std::vector<DisplayObject>& list = clip.children;
    for (size_t i = 0; i < list.size(); ++i) {
        const DisplayObject& child = list[i];
        // Any hit ends the search, so list order affects only cost.
        if (child.clipDepth == 0) {
            if (HitsObject(movie, child, x, y, nesting + 1)) return true;
            continue;
        }
        // A mask: what it covers counts only where the mask is hit.
        size_t end = i + 1;
        while (end < list.size() && list[end].depth <= child.clipDepth) ++end;
        // The mask covers the following children whose depth is at most its clipDepth: a mask with
        // clipDepth 5 followed by depths 3, 4, 5, 7 covers 3, 4 and 5 and stops at 7. HitsContent
        // is used because HitsObject refuses masks.
        if (HitsContent(movie, child, x, y, nesting + 1))
            for (size_t j = i + 1; j < end; ++j)
                if (list[j].clipDepth == 0 && HitsObject(movie, list[j], x, y, nesting + 1)) return true;
        // Skips the covered run so none of it is tested again unmasked; the loop's ++i then lands
        // on the first child past it.
        i = end - 1;
    }
    return false;
}

}  // namespace

// Applies the 2x2 inverse [d -c; -b a]/det to the point minus the translation. A zero or
// non-finite determinant, as from a zero scale, leaves the point unchanged and returns false.
bool InvertPoint(const Matrix& m, double& x, double& y) {
    double det = m.Determinant();
    if (det == 0 || !std::isfinite(det)) return false;
    double dx = x - m.tx, dy = y - m.ty;
    x = (m.d * dx - m.c * dy) / det;
    y = (m.a * dy - m.b * dx) / det;
    // Extreme matrices can still overflow the result, so the outputs are checked as well.
    return std::isfinite(x) && std::isfinite(y);
}

bool IsButton(const Movie& movie, const DisplayObject& object) {
    // The lookup goes through the object's own movie (MovieOr), which can differ from the one
    // passed in.
    if (object.isRoot || !object.isClip) return false;
    const Character* c = object.MovieOr(movie).Find(object.characterId);
    const auto* sprite = c ? std::get_if<SpriteCharacter>(c) : nullptr;
    return sprite && sprite->button;
}

bool HitsShape(const ShapeGeometry& shape, double x, double y) {
    double widest = 0;
    for (const LineStyle& l : shape.lines) widest = std::max<double>(widest, l.width);
    // Quick reject before any edge is walked: the bounds widened by half the widest line plus 20
    // twips. With bounds 0..1000 and a 100-twip line, x is accepted up to 1070.
    if (!InRect(shape.bounds, x, y, widest / 2 + 20)) return false;
    for (const DrawItem& item : shape.items) {
        // Each fill item takes its own tally across all its contours, so separate fill items never
        // cancel each other.
        if (!item.stroke) {
            Crossing c;
            for (const Contour& contour : item.contours)
                ForEachPiece(contour, true, [&](double x0, double y0, double x1, double y1) { CrossLine(x0, y0, x1, y1, x, y, c); });
            if (shape.nonZeroWinding ? c.winding != 0 : (c.count & 1)) return true;
            continue;
        }
        // A stroke with an out-of-range style index counts as 20 twips wide. The reach below is
        // half the width but at least 10 twips: a 4-twip hairline hits within 10 twips of its
        // centre line, a 60-twip line within 30.
        double width = item.style < shape.lines.size() ? shape.lines[item.style].width : 20;
        // Hairlines still take a pixel.
        double reach = std::max(width, 20.0) / 2;
        bool near = false;
        for (const Contour& contour : item.contours) {
            // Open strokes get no closing piece. Once near is set, the remaining pieces skip the
            // distance test.
            ForEachPiece(contour, contour.closed, [&](double x0, double y0, double x1, double y1) {
                if (!near && SegmentDistance(x0, y0, x1, y1, x, y) <= reach) near = true;
            });
            if (near) return true;
        }
    }
    return false;
}

bool HitsButtonArea(const Movie& movie, const DisplayObject& button, double x, double y, int nesting) {
    return IsButton(movie, button) && HitsObject(movie, button, x, y, nesting);
}

bool HitsObject(const Movie& movie, const DisplayObject& object, double x, double y, int nesting) {
    // Hidden objects, objects flagged as masks and placements with a clip depth take no point
    // here.
    if (!object.visible || object.isMask || object.clipDepth) return false;
    return HitsContent(movie, object, x, y, nesting);
}

bool HitsContent(const Movie& main, const DisplayObject& object, double x, double y, int nesting) {
    const Movie& movie = object.MovieOr(main);
    if (nesting > movie.limits.maxNesting) return false;
    if (IsButton(movie, object)) {
        // IsButton has just found a SpriteCharacter under this id, so std::get cannot throw. The
        // point goes through the button's matrix, then each hit-test record's; scroll windows and
        // drawings are not consulted.
        const auto& sprite = std::get<SpriteCharacter>(*movie.Find(object.characterId));
        if (!InvertPoint(object.matrix, x, y)) return false;
        for (const ButtonRecord& r : sprite.buttonRecords)
            if (r.hitTest && HitsCharacter(movie, r.characterId, r.matrix, x, y, nesting + 1)) return true;
        return false;
    }
    // The root's matrix is not applied, since the point already arrives in its space.
    if (!object.isRoot && !InvertPoint(object.matrix, x, y)) return false;
    if (object.scrollRect) {
        const ScrollRect& r = *object.scrollRect;
        // Outside the window misses; inside, the offset moves the point into content space. With a
        // window at x=200 and width 400, a local x of 50 tests content at 250.
        if (x < 0 || y < 0 || x > r.width || y > r.height) return false;
        x += r.x;
        y += r.y;
    }
    if (object.isClip) {
        // A clip's drawing lies under its children and is tested first; a hit on either one is
        // enough.
        if (object.drawing && !object.drawing->Empty() && HitsShape(object.drawing->Geometry(), x, y)) return true;
        return HitsChildren(movie, object, x, y, nesting);
    }
    // Text fields skip the character lookup and go straight to the box test.
    const Character* c = object.field ? nullptr : movie.Find(object.characterId);
    if (c) {
        if (const auto* shape = std::get_if<ShapeCharacter>(c)) return HitsShape(shape->geometry, x, y);
        if (const auto* morph = std::get_if<MorphCharacter>(c)) {
            // Building the shape at its ratio costs more than a look at its box.
            if (!InBounds(ContentBounds(movie, object, nesting), x, y)) return false;
            // ratio runs 0..65535, so 32768 builds the morph about halfway.
            return HitsShape(BuildMorphGeometry(morph->data, object.ratio / 65535.0), x, y);
        }
    }
    // Texts, fields, bitmaps and video take their whole box.
    if (object.drawing && !object.drawing->Empty() && HitsShape(object.drawing->Geometry(), x, y)) return true;
    Bounds b = ContentBounds(movie, object, nesting);
    if (object.scrollRect) {
        // ContentBounds gives the scroll window; the point was moved into content space.
        b.x0 += object.scrollRect->x;
        b.x1 += object.scrollRect->x;
        b.y0 += object.scrollRect->y;
        b.y1 += object.scrollRect->y;
    }
    return InBounds(b, x, y);
}

}  // namespace flash
