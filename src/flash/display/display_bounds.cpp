/*
 * Computes twip bounding boxes for display objects, before the object's own matrix. ContentBounds
 * chooses one source per object, in a fixed order: scrollRect, script video size, clip drawing
 * plus children, attached bitmap, script text field, then the dictionary character. Clips recurse
 * into their children, moving each child's box into the clip's space with Transformed. FieldOrigin
 * and AutoSizeShift share the same field lookup: a field a script made or changed comes first,
 * then the character in the object's own movie.
 */
#include "flash/display/display_bounds.h"

#include <algorithm>

namespace flash {

// The first point turns an empty box into that single point; later points only widen it, e.g.
// Add(5,2) then Add(1,7) gives x 1..5, y 2..7.
void Bounds::Add(double x, double y) {
    if (empty) {
        x0 = x1 = x;
        y0 = y1 = y;
        empty = false;
        return;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
}

// Adding an empty box changes nothing; otherwise the two opposite corners are enough to widen this
// box.
void Bounds::Add(const Bounds& o) {
    if (o.empty) return;
    Add(o.x0, o.y0);
    Add(o.x1, o.y1);
}

// All four corners are mapped because a rotation or skew can carry any of them to an extreme. The
// result is the axis-aligned box around them, and an empty box stays empty.
Bounds Bounds::Transformed(const Matrix& m) const {
    Bounds out;
    if (empty) return out;
    for (double x : {x0, x1})
        for (double y : {y0, y1}) out.Add(m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty);
    return out;
}

namespace {

// Always non-empty, even for a rect of zero size, so a field or text with no area still counts as
// a point.
Bounds FromRect(const TwipsRect& r) {
    Bounds b;
    b.Add(r.xMin, r.yMin);
    b.Add(r.xMax, r.yMax);
    return b;
}

// An autosized field's bounds follow its text.
TwipsRect FieldBoundsOf(const Movie& movie, const EditTextCharacter& field, const FieldContent* content) {
    return field.autoSize ? LayOutField(field, content, movie).bounds : field.bounds;
}

}  // namespace

// Compares the laid-out left edge with the defined one, so a field that is not autosized, or a
// clip, gives 0.
double AutoSizeShift(const Movie& main, const DisplayObject& object) {
    const Movie& movie = object.MovieOr(main);
    if (object.isClip) return 0;
    const EditTextCharacter* field = object.field.get();
    if (!field) field = std::get_if<EditTextCharacter>(movie.Find(object.characterId));
    if (!field || !field->autoSize) return 0;
    return double(FieldBoundsOf(movie, *field, object.fieldContent.get()).xMin) - field->bounds.xMin;
}

// Uses the laid-out bounds when the field autosizes and the defined bounds otherwise; clips and
// objects that are not fields give nothing.
std::optional<std::pair<double, double>> FieldOrigin(const Movie& main, const DisplayObject& object) {
    const Movie& movie = object.MovieOr(main);
    if (object.isClip) return std::nullopt;
    const EditTextCharacter* field = object.field.get();
    if (!field) field = std::get_if<EditTextCharacter>(movie.Find(object.characterId));
    if (!field) return std::nullopt;
    TwipsRect b = FieldBoundsOf(movie, *field, object.fieldContent.get());
    return std::make_pair(double(b.xMin), double(b.yMin));
}

// Each contour's start and every segment's end are added. A curve also adds its interior extreme
// per axis, because its control point can lie outside the drawn curve.
Bounds OutlineBounds(const ShapeGeometry& shape) {
    Bounds b;
    // A quadratic curve's extreme along one axis, where its derivative is zero.
    auto extreme = [](double p0, double c, double p1, double& t) {
        // A d of zero means the curve moves linearly along that axis, so its endpoints are already
        // its extremes.
        double d = p0 - 2 * c + p1;
        if (d == 0) return false;
        // For example p0=0, c=10, p1=0 gives d=-20 and t=0.5, and the point's coordinate is
        // 2·0.5·0.5·10 = 5.
        t = (p0 - c) / d;
        // A t outside (0,1) lies beyond the segment, where the endpoints already bound it.
        return t > 0 && t < 1;
    };
    for (const DrawItem& item : shape.items) {
        for (const Contour& contour : item.contours) {
            double x = contour.x0, y = contour.y0;
            b.Add(x, y);
            for (const PathSegment& s : contour.segments) {
                if (s.curve) {
                    double t;
                    for (int axis = 0; axis < 2; ++axis) {
                        bool found = axis == 0 ? extreme(x, s.cx, s.x, t) : extreme(y, s.cy, s.y, t);
                        if (!found) continue;
                        double u = 1 - t;
                        b.Add(u * u * x + 2 * u * t * s.cx + t * t * s.x, u * u * y + 2 * u * t * s.cy + t * t * s.y);
                    }
                }
                // The pen moves to the segment's end, which is where the next segment starts.
                x = s.x;
                y = s.y;
                b.Add(x, y);
            }
        }
    }
    return b;
}

Bounds ContentBounds(const Movie& main, const DisplayObject& object, int nesting, bool withStrokes) {
    const Movie& movie = object.MovieOr(main);
    Bounds b;
    // Past the nesting limit an empty box is returned, which stops recursion through deeply nested
    // clips.
    if (nesting > movie.limits.maxNesting) return b;
    if (object.scrollRect) {
        b.Add(0, 0);
        b.Add(object.scrollRect->width, object.scrollRect->height);
        return b;
    }
    if (object.videoWidth > 0 && object.videoHeight > 0) {
        b.Add(0, 0);
        // Video size is in pixels; ×20 converts it to twips.
        b.Add(object.videoWidth * 20.0, object.videoHeight * 20.0);
        return b;
    }
    if (object.isClip) {
        if (object.drawing && !object.drawing->Empty()) {
            const ShapeGeometry& g = object.drawing->Geometry();
            // withStrokes takes the geometry's stored bounds; without strokes it measures the
            // outlines only.
            b = withStrokes ? FromRect(g.bounds) : OutlineBounds(g);
        }
        for (const DisplayObject& child : object.children)
            b.Add(ContentBounds(movie, child, nesting + 1, withStrokes).Transformed(child.matrix));
        return b;
    }
    if (object.bitmap) {
        // A bitmap of no size leaves the box empty, but it still returns here instead of falling
        // through to the character.
        if (object.bitmapWidth > 0 && object.bitmapHeight > 0) {
            b.Add(0, 0);
            b.Add(object.bitmapWidth * 20.0, object.bitmapHeight * 20.0);
        }
        return b;
    }
    if (object.field) return FromRect(FieldBoundsOf(movie, *object.field, object.fieldContent.get()));
    const Character* c = movie.Find(object.characterId);
    if (!c) return b;
    if (const auto* shape = std::get_if<ShapeCharacter>(c))
        return withStrokes ? FromRect(shape->geometry.bounds) : OutlineBounds(shape->geometry);
    if (const auto* morph = std::get_if<MorphCharacter>(c)) {
        // The box between the start and end boxes that the object's ratio reaches.
        const double t = object.ratio / 65535.0;
        const TwipsRect& s = morph->data.startBounds;
        const TwipsRect& e = morph->data.endBounds;
        b.Add(s.xMin + (e.xMin - s.xMin) * t, s.yMin + (e.yMin - s.yMin) * t);
        b.Add(s.xMax + (e.xMax - s.xMax) * t, s.yMax + (e.yMax - s.yMax) * t);
        return b;
    }
    if (const auto* text = std::get_if<TextCharacter>(c)) return FromRect(text->text.bounds);
    if (const auto* edit = std::get_if<EditTextCharacter>(c)) return FromRect(FieldBoundsOf(movie, *edit, nullptr));
    if (const auto* video = std::get_if<VideoCharacter>(c)) {
        // The picture fills the stream's size, a pixel to 20 twips.
        const VideoStreamInfo& info = video->stream.info;
        // A stream of zero width or height falls through to the empty box.
        if (info.width && info.height) return FromRect(TwipsRect{0, int32_t(info.width) * 20, 0, int32_t(info.height) * 20});
    }
    return b;
}

}  // namespace flash
