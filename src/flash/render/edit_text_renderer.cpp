/*
 * Draws a text field in device pixels through Cairo. `DrawEditText` lays the field out, paints its
 * background and frame, then hands the layout to `FieldPainter`. `FieldPainter` clips to the text
 * area, paints each visible line's selection highlight, then each glyph run and its underline. A
 * run in an embedded font goes through `DrawShape`. A run in a device font uses hinted bitmaps
 * when the matrix is upright and the size is moderate, and filled outlines otherwise.
 * `DrawDeviceText` uses the same two paths for static text that only names a system font.
 */
#include "flash/render/edit_text_renderer.h"

#include <cmath>

#include "flash/render/shape_renderer.h"
#include "flash/text/field_model.h"

namespace flash {
namespace {

// Device text is drawn from hinted glyph pictures between these pixel sizes, from
// outlines beyond them.
constexpr double kMinBitmapPixels = 1, kMaxBitmapPixels = 512;

// Both types store the six affine terms in the same order, so they copy across field by field.
cairo_matrix_t ToCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

// The reference player puts a field on whole pixels the way its processor rounds: to the
// nearest, halves to even.
double Snap(double v) { return std::nearbyint(v); }

// Channels are 0..255 and Cairo wants 0..1: 255 becomes 1.0 and 51 becomes 0.2.
void SetColour(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// Accepts only scale and translation with both scales positive, so any rotation, skew or mirroring
// fails.
bool Upright(const Matrix& m) { return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0; }

void DrawBorder(cairo_t* cr, const EditTextCharacter& field, const TwipsRect& bounds, const Matrix& m,
                const ColorTransform& ct) {
    Rgba fill = ct.Apply(field.backgroundColor);
    Rgba frame = ct.Apply(field.borderColor);
    cairo_save(cr);
    // The pixel-snapped path needs no rotation or skew. Mirrored axes are still allowed here,
    // because the swaps below restore the order.
    if (m.b == 0 && m.c == 0) {
        // Upright fields get their one-pixel frame on whole pixels, as the reference player draws it.
        double x0 = Snap(m.a * bounds.xMin + m.tx), x1 = Snap(m.a * bounds.xMax + m.tx);
        double y0 = Snap(m.d * bounds.yMin + m.ty), y1 = Snap(m.d * bounds.yMax + m.ty);
        // A negative scale maps xMin to the larger device x, so the corners are swapped to keep
        // the widths below positive.
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
        if (field.background) {
            SetColour(cr, fill);
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            cairo_fill(cr);
        }
        if (field.border) {
            SetColour(cr, frame);
            // The four strips tile the frame on pixels x0..x1 and y0..y1 inclusive without
            // overlapping. With x0=10, x1=20, y0=5 and y1=15, the top strip covers columns 10..20
            // on row 5. The left strip covers rows 6..15, the right strip rows 6..14, and the
            // bottom strip columns 11..20 on row 15.
            cairo_rectangle(cr, x0, y0, x1 - x0 + 1, 1);
            cairo_rectangle(cr, x0, y0 + 1, 1, y1 - y0);
            cairo_rectangle(cr, x1, y0 + 1, 1, y1 - y0 - 1);
            cairo_rectangle(cr, x0 + 1, y1, x1 - x0, 1);
            cairo_fill(cr);
        }
    } else {
        // The path is built in twips under the field's matrix, so Cairo handles rotation and skew.
        cairo_matrix_t cm = ToCairo(m);
        cairo_set_matrix(cr, &cm);
        const TwipsRect& b = bounds;
        cairo_rectangle(cr, b.xMin, b.yMin, b.xMax - b.xMin, b.yMax - b.yMin);
        if (field.background) {
            SetColour(cr, fill);
            cairo_fill_preserve(cr);
        }
        if (field.border) {
            // The frame stays one pixel wide however the field is scaled.
            cairo_identity_matrix(cr);
            cairo_set_line_width(cr, 1);
            SetColour(cr, frame);
            cairo_stroke(cr);
        }
        // Drops the rectangle when only the background was filled, so the preserved path does not
        // leak into later drawing.
        cairo_new_path(cr);
    }
    cairo_restore(cr);
}

// A device glyph's outline as a path, the glyph's em scaled to `size` twips at (x, y).
void AppendOutline(cairo_t* cr, const std::vector<OutlineCommand>& outline, double size, double x, double y) {
    // Each command stores its points in em units. For example, x=0.5 at size 240 twips lands 120
    // twips right of x.
    for (const OutlineCommand& c : outline) {
        auto px = [&](int i) { return x + c.x[i] * size; };
        auto py = [&](int i) { return y + c.y[i] * size; };
        switch (c.kind) {
        case OutlineCommand::Move: cairo_move_to(cr, px(0), py(0)); break;
        case OutlineCommand::Line: cairo_line_to(cr, px(0), py(0)); break;
        case OutlineCommand::Quad: {
            double x0, y0;
            cairo_get_current_point(cr, &x0, &y0);
            // Cairo has no quadratic segment, so each one is raised to an equivalent cubic. Both
            // inner control points lie two thirds of the way from an end point towards the
            // quadratic's control point.
            cairo_curve_to(cr, x0 + 2.0 / 3 * (px(0) - x0), y0 + 2.0 / 3 * (py(0) - y0), px(1) + 2.0 / 3 * (px(0) - px(1)),
                           py(1) + 2.0 / 3 * (py(0) - py(1)), px(1), py(1));
            break;
        }
        case OutlineCommand::Cubic: cairo_curve_to(cr, px(0), py(0), px(1), py(1), px(2), py(2)); break;
        case OutlineCommand::Close: cairo_close_path(cr); break;
        }
    }
}

// A hinted glyph picture in the current source colour, its pen position on whole pixels.
void PaintGlyphPicture(cairo_t* cr, const GlyphBitmap& bitmap, double x, double baseline) {
    // An A8 surface holds one coverage byte per pixel, which fits `cairo_mask_surface` painting
    // the current source through it.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, bitmap.width, bitmap.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    // `coverage` is read as height rows of width bytes. Rows are copied one by one because Cairo's
    // stride can exceed the width.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int r = 0; r < bitmap.height; ++r)
        std::copy_n(&bitmap.coverage[size_t(r) * bitmap.width], bitmap.width, data + size_t(r) * stride);
    cairo_surface_mark_dirty(s);
    // `left` and `top` offset the bitmap from the pen, with `top` measured upward from the
    // baseline.
    cairo_mask_surface(cr, s, x + bitmap.left, baseline - bitmap.top);
    cairo_surface_destroy(s);
}

// `Select` must be called before `Paint`. The selection defaults to the empty range 0..0, which
// shows no highlight. `lift_` is set by `Paint` before any helper reads it through `FieldY`.
class FieldPainter {
public:
    FieldPainter(cairo_t* cr, const EditTextPaint& paint, BitmapCache& bitmaps, const FieldLayout& laid)
        : cr_(cr), paint_(paint), bitmaps_(bitmaps), laid_(laid) {}

    void Select(size_t begin, size_t end) {
        selectionBegin_ = begin;
        selectionEnd_ = end;
    }

    void Paint(const ColorTransform& ct) {
        const TextLayout& layout = laid_.layout;
        cairo_save(cr_);
        // A field that masks others masks with all its glyphs, unclipped by its bounds.
        if (!paint_.mask) ClipToTextArea();
        // Lines from `scroll` up to `end` are the ones the field's height shows.
        size_t end = layout.VisibleEnd(laid_.scroll, laid_.settings.height);
        // Scrolled text moves up by the lines above the first one shown.
        lift_ = laid_.scroll < layout.lines.size() ? layout.lines[laid_.scroll].top - kTextGutter : 0;
        // `lift_` makes `FieldY(line.top)` of the first shown line equal bounds.yMin plus the
        // gutter, so that line starts where an unscrolled first line would.
        for (size_t i = laid_.scroll; i < end; ++i) {
            const LaidLine& line = layout.lines[i];
            PaintSelection(line);
            for (const GlyphRun& run : line.runs) {
                // A mask draws coverage only, so every glyph is opaque white regardless of the
                // colour transform.
                Rgba colour = paint_.mask ? Rgba{255, 255, 255, 255} : ct.Apply(run.color);
                // A run with neither an embedded nor a device font draws no glyphs but may still
                // get an underline.
                if (run.font.embedded) PaintEmbedded(run, line, colour);
                else if (run.font.device) PaintDevice(run, line, colour);
                if (run.underline && !paint_.mask) PaintUnderline(run, line, colour);
            }
        }
        cairo_restore(cr_);
    }

private:
    // The selection is half-open: characters begin through end-1 are selected.
    bool Selected(size_t text) const { return text >= selectionBegin_ && text < selectionEnd_; }
    // Selected text shows white on the highlight.
    Rgba GlyphColour(const PlacedGlyph& g, const Rgba& colour) const {
        // Only the colour changes, so the glyph keeps the run's transformed alpha.
        return Selected(g.text) ? Rgba{255, 255, 255, colour.a} : colour;
    }

    // The highlight behind the selected characters of a line, a box as tall as the line's
    // text: black in the focused field, grey in one that shows its selection without focus.
    void PaintSelection(const LaidLine& line) {
        // An empty or reversed range draws nothing.
        if (selectionBegin_ >= selectionEnd_) return;
        cairo_save(cr_);
        cairo_matrix_t cm = ToCairo(paint_.toDevice);
        cairo_set_matrix(cr_, &cm);
        bool any = false;
        for (const LaidLine::CharBox& box : line.boxes) {
            if (!Selected(box.text)) continue;
            // Layout values are in pixels and field space is in twips, so each is multiplied by
            // 20.
            cairo_rectangle(cr_, FieldX(box.x), FieldY(line.top), box.width * 20, (line.ascent + line.descent) * 20);
            any = true;
        }
        if (any) {
            double grey = paint_.focused ? 0 : 0x55 / 255.0;
            cairo_set_source_rgb(cr_, grey, grey, grey);
            cairo_fill(cr_);
        }
        cairo_new_path(cr_);
        cairo_restore(cr_);
    }

    // Converts a layout x in pixels, less the horizontal scroll, to field twips. With xMin=40,
    // px=10 and scrollH=2, the result is 40 + 8*20 = 200.
    double FieldX(double px) const { return laid_.bounds.xMin + (px - laid_.scrollH) * 20; }
    double FieldY(double px) const { return laid_.bounds.yMin + (px - lift_) * 20; }

    void ClipToTextArea() {
        const TwipsRect& b = laid_.bounds;
        const Matrix& m = paint_.toDevice;
        double g = kTextGutter * 20;
        // Matches `DrawBorder`'s snapping, so the clip lines up with the pixel-aligned frame.
        if (m.b == 0 && m.c == 0) {
            double x0 = Snap(m.a * (b.xMin + g) + m.tx), x1 = Snap(m.a * (b.xMax - g) + m.tx);
            double y0 = Snap(m.d * (b.yMin + g) + m.ty), y1 = Snap(m.d * (b.yMax - g) + m.ty);
            if (x1 < x0) std::swap(x0, x1);
            if (y1 < y0) std::swap(y0, y1);
            cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
        } else {
            cairo_matrix_t cm = ToCairo(m);
            cairo_set_matrix(cr_, &cm);
            // The matrix is reset after building the rectangle. The clip path stays in device
            // space, and later drawing sets its own matrix.
            cairo_rectangle(cr_, b.xMin + g, b.yMin + g, b.xMax - b.xMin - 2 * g, b.yMax - b.yMin - 2 * g);
            cairo_identity_matrix(cr_);
        }
        cairo_clip(cr_);
    }

    void PaintEmbedded(const GlyphRun& run, const LaidLine& line, const Rgba& colour) {
        const FontCharacter& font = *run.font.embedded;
        // A font without an em size is treated as having 1024 units.
        double em = font.font.emSquare > 0 ? font.font.emSquare : 1024;
        // Scales font units to twips. A 12-pixel run in a 1024-unit font gives 240/1024, about
        // 0.234 twips per unit.
        double s = run.size * 20 / em;
        for (const PlacedGlyph& g : run.glyphs) {
            // A glyph index past the font's table is skipped rather than drawn.
            if (g.index >= font.glyphs.size()) continue;
            ShapePaint glyph;
            // The inner matrix scales the glyph and places its pen in field twips, and the field's
            // matrix then takes it to the device.
            glyph.toDevice = Matrix::Concat(paint_.toDevice, Matrix{s, 0, 0, s, FieldX(g.x), FieldY(line.baseline)});
            Rgba shown = GlyphColour(g, colour);
            glyph.solid = &shown;
            glyph.mask = paint_.mask;
            glyph.budget = paint_.budget;
            DrawShape(cr_, font.glyphs[g.index], glyph, bitmaps_);
        }
    }

    void PaintDevice(const GlyphRun& run, const LaidLine& line, const Rgba& colour) {
        const Matrix& m = paint_.toDevice;
        // The matrix takes twips to pixels: 20 times it is the field's scale.
        double sx = m.a * 20, sy = m.d * 20;
        // `pixels` is the run's height on the device. At m.d=0.05, sy=1, so a 12-pixel run stays
        // at 12. At m.d=2.5, sy=50, the same run becomes 600, which is over 512 and so goes to
        // outlines.
        double pixels = run.size * sy;
        // A run of system text costs about its characters times their height.
        const double work = static_cast<double>(run.glyphs.size()) * (1 + std::fabs(pixels));
        // The cost is capped at 9e18 before the cast so a huge scale cannot overflow `int64_t`.
        // When the budget refuses the cost, the run is skipped.
        if (paint_.budget && !paint_.budget->SpendShapeWork(static_cast<int64_t>(std::min(work, 9e18)))) return;
        // Outlines are used in masks and at sizes outside the bitmap range. The bitmap path needs
        // an upright matrix because it places glyphs pixel by pixel.
        if (Upright(m) && pixels >= kMinBitmapPixels && pixels <= kMaxBitmapPixels && !paint_.mask) {
            // Hinted pictures on whole pixels from the field's snapped corner.
            double ox = Snap(m.a * laid_.bounds.xMin + m.tx), oy = Snap(m.d * laid_.bounds.yMin + m.ty);
            // Offsets are rounded relative to the snapped corner, so every glyph and line shares
            // one pixel grid.
            double baseline = oy + std::round((line.baseline - lift_) * sy);
            SetColour(cr_, colour);
            for (const PlacedGlyph& g : run.glyphs) {
                auto bitmap = run.font.device->Bitmap(g.index, pixels);
                if (!bitmap) continue;
                SetColour(cr_, GlyphColour(g, colour));
                // Each glyph is painted in its own colour, so selected characters turn white.
                PaintGlyphPicture(cr_, *bitmap, ox + std::round((g.x - laid_.scrollH) * sx), baseline);
            }
            return;
        }
        cairo_save(cr_);
        cairo_matrix_t cm = ToCairo(m);
        cairo_set_matrix(cr_, &cm);
        // All glyphs of the run join one path, filled once in the run's colour.
        for (const PlacedGlyph& g : run.glyphs)
            AppendOutline(cr_, run.font.device->Outline(g.index), run.size * 20, FieldX(g.x), FieldY(line.baseline));
        SetColour(cr_, colour);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

    void PaintUnderline(const GlyphRun& run, const LaidLine& line, const Rgba& colour) {
        const Matrix& m = paint_.toDevice;
        // The underline sits half the descent below the baseline, at least one pixel. A descent of
        // 4 puts it 2 pixels below.
        double below = std::max(1.0, std::round(line.descent / 2));
        cairo_save(cr_);
        SetColour(cr_, colour);
        if (Upright(m)) {
            double ox = Snap(m.a * laid_.bounds.xMin + m.tx), oy = Snap(m.d * laid_.bounds.yMin + m.ty);
            double y = oy + std::round((line.baseline - lift_ + below) * m.d * 20);
            double x0 = ox + std::round((run.x0 - laid_.scrollH) * m.a * 20);
            double x1 = ox + std::round((run.x1 - laid_.scrollH) * m.a * 20);
            // The thickness is one layout pixel on the device, never less than one device pixel.
            cairo_rectangle(cr_, x0, y, x1 - x0, std::max(1.0, std::round(m.d * 20)));
        } else {
            cairo_matrix_t cm = ToCairo(m);
            cairo_set_matrix(cr_, &cm);
            // Under a general matrix the underline is 20 twips, one layout pixel, thick.
            cairo_rectangle(cr_, FieldX(run.x0), FieldY(line.baseline + below), (run.x1 - run.x0) * 20, 20);
        }
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

    // `cr_` and the referenced objects belong to the caller and must outlive the painter.
    cairo_t* cr_;
    const EditTextPaint& paint_;
    size_t selectionBegin_ = 0, selectionEnd_ = 0;
    BitmapCache& bitmaps_;
    const FieldLayout& laid_;
    double lift_ = 0;
};

}  // namespace

// Glyph x positions and `baseline` are twips in the object's space, and `pixels` is the text
// height in layout pixels.
void DrawDeviceText(cairo_t* cr, const std::string& fontName, bool bold, bool italic, double pixels, const Rgba& colour,
                    const Matrix& m, double baseline, const std::vector<DeviceGlyph>& glyphs, bool mask) {
    // Like device text in fields, nothing is drawn unless the matrix is upright.
    if (!Upright(m) || glyphs.empty()) return;
    const DeviceFont* font = FindDeviceFont(fontName, bold, italic);
    if (!font) return;
    // This is the height in device pixels that chooses between bitmaps and outlines, for example
    // 12 * 0.05 * 20 = 12.
    double size = pixels * m.d * 20;
    cairo_save(cr);
    SetColour(cr, mask ? Rgba{255, 255, 255, 255} : colour);
    bool pictures = size >= kMinBitmapPixels && size <= kMaxBitmapPixels && !mask;
    // The baseline is snapped once, so every bitmap in the string shares one device row.
    double y = Snap(m.d * baseline + m.ty);
    if (!pictures) {
        cairo_matrix_t cm = ToCairo(m);
        cairo_set_matrix(cr, &cm);
    }
    for (const DeviceGlyph& g : glyphs) {
        const DeviceFont* f = font;
        uint32_t index = f->GlyphOf(g.code);
        // Glyph index 0 means the font lacks the character, so a fallback font holding it is
        // tried.
        if (!index) {
            const DeviceFont* other = FindFallbackDeviceFont(fontName, bold, italic, g.code);
            if (other && other->GlyphOf(g.code)) {
                f = other;
                index = other->GlyphOf(g.code);
            }
        }
        // A character no font covers is skipped, and the pen positions of the others are
        // unaffected.
        if (!index) continue;
        if (pictures) {
            // Each glyph's pen x is snapped separately from the caller's own position.
            if (auto bitmap = f->Bitmap(index, size)) PaintGlyphPicture(cr, *bitmap, Snap(m.a * g.x + m.tx), y);
        } else {
            AppendOutline(cr, f->Outline(index), pixels * 20, g.x, baseline);
        }
    }
    // The outline path collects every glyph, so it is filled once after the loop.
    if (!pictures) cairo_fill(cr);
    cairo_restore(cr);
}

// The matrix is checked first. A singular matrix would collapse the field, and the outline paths
// need to invert it.
void DrawEditText(cairo_t* cr, const Movie& movie, const EditTextCharacter& field, const FieldContent* content,
                  const EditTextPaint& paint, BitmapCache& bitmaps) {
    const Matrix& m = paint.toDevice;
    if (!Invertible(m)) return;
    // Device text can be neither turned nor mirrored: such a field shows nothing at all.
    bool device = !field.useOutlines;
    // This stops before layout, so a rotated or mirrored device-font field costs nothing.
    if (device && !Upright(m)) return;
    FieldLayout laid = LayOutField(field, content, movie);
    // Device text and its field take colour but not transparency from a colour transform.
    ColorTransform ct = paint.colorTransform;
    // Zeroing the alpha terms leaves alpha unchanged while the colour terms still apply.
    if (device) {
        ct.aMult = 1;
        ct.aAdd = 0;
    }
    if (paint.mask) {
        // In a mask, a field with a background or frame covers its whole bounds with opaque white,
        // whatever their colours.
        if (field.background || field.border) {
            cairo_save(cr);
            cairo_matrix_t cm = ToCairo(m);
            cairo_set_matrix(cr, &cm);
            const TwipsRect& b = laid.bounds;
            cairo_rectangle(cr, b.xMin, b.yMin, b.xMax - b.xMin, b.yMax - b.yMin);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    } else if (field.border || field.background) {
        // The border uses the adjusted transform, so a device field's frame and background keep
        // their own alpha.
        DrawBorder(cr, field, laid.bounds, m, ct);
    }
    FieldPainter painter(cr, paint, bitmaps, laid);
    // A mask never shows a selection. Otherwise the selection needs focus, or a field that keeps
    // its selection visible.
    if (content && !paint.mask && (paint.focused || content->alwaysShowSelection))
        painter.Select(content->selectionBegin, content->selectionEnd);
    painter.Paint(ct);
}

}  // namespace flash
