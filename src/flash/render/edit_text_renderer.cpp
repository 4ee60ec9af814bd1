#include "flash/render/edit_text_renderer.h"

#include <cmath>

#include "flash/render/shape_renderer.h"
#include "flash/text/field_text.h"

namespace flash {
namespace {

// Text starts this far inside the field's bounds: 2 pixels.
constexpr double kGutter = 40;
// Size of text in a field that names no font height: 12 pixels.
constexpr double kDefaultSize = 240;
constexpr double kMinSystemFontPixels = 0.25;
constexpr double kMaxSystemFontPixels = 4096;

cairo_matrix_t ToCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

std::string SystemFamily(const std::string& face) {
    if (face.empty() || face == "_sans") return "sans-serif";
    if (face == "_serif") return "serif";
    if (face == "_typewriter") return "monospace";
    return face;
}

// One laid-out piece of text: a run's characters on one line.
struct Piece {
    const TextRun* run;
    std::u32string text;
    double x = 0, width = 0;
};

struct Line {
    std::vector<Piece> pieces;
    double width = 0, ascent = 0, descent = 0;
    uint8_t align = 0;
};

class FieldLayout {
public:
    FieldLayout(cairo_t* cr, const EditTextCharacter& field, const FontCharacter* font)
        : cr_(cr), field_(field), font_(font) {
        embedded_ = font && field.useOutlines && !font->glyphs.empty();
    }

    bool Embedded() const { return embedded_; }

    double SizeOf(const TextRun& run) const { return run.size.value_or(field_.height > 0 ? field_.height : kDefaultSize); }

    void SelectSystemFont(const TextRun& run) const {
        std::string face = !run.face.empty() ? run.face : font_ ? font_->font.name : field_.fontName;
        bool bold = run.bold || field_.bold || (font_ && font_->font.bold);
        bool italic = run.italic || field_.italic || (font_ && font_->font.italic);
        cairo_select_font_face(cr_, SystemFamily(face).c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, SizeOf(run));
    }

    double Advance(const TextRun& run, char32_t c) const {
        double size = SizeOf(run);
        if (embedded_) {
            auto it = font_->glyphOfCode.find(static_cast<uint16_t>(c));
            if (it == font_->glyphOfCode.end() || c > 0xFFFF) return 0;
            // Text fields lay glyphs out on whole pixels.
            double advance = it->second < font_->font.advances.size()
                                 ? font_->font.advances[it->second] * size / font_->font.emSquare
                                 : size / 2;
            return std::round(advance / 20) * 20;
        }
        std::string utf8 = Utf8(std::u32string(1, c));
        cairo_text_extents_t e;
        cairo_text_extents(cr_, utf8.c_str(), &e);
        return e.x_advance;
    }

    void Metrics(const TextRun& run, double& ascent, double& descent) const {
        double size = SizeOf(run);
        if (embedded_ && font_->font.hasLayout) {
            ascent = font_->font.ascent * size / font_->font.emSquare;
            descent = font_->font.descent * size / font_->font.emSquare;
            return;
        }
        if (embedded_) {
            ascent = size * 0.9;
            descent = size * 0.2;
            return;
        }
        cairo_font_extents_t e;
        cairo_font_extents(cr_, &e);
        ascent = e.ascent;
        descent = e.descent;
    }

    static std::string Utf8(const std::u32string& s) {
        std::string out;
        for (char32_t cp : s) {
            if (cp < 0x80) out += static_cast<char>(cp);
            else if (cp < 0x800) { out += static_cast<char>(0xC0 | cp >> 6); out += static_cast<char>(0x80 | (cp & 63)); }
            else if (cp < 0x10000) { out += static_cast<char>(0xE0 | cp >> 12); out += static_cast<char>(0x80 | (cp >> 6 & 63)); out += static_cast<char>(0x80 | (cp & 63)); }
            else if (cp <= 0x10FFFF) { out += static_cast<char>(0xF0 | cp >> 18); out += static_cast<char>(0x80 | (cp >> 12 & 63)); out += static_cast<char>(0x80 | (cp >> 6 & 63)); out += static_cast<char>(0x80 | (cp & 63)); }
        }
        return out;
    }

    std::vector<Line> Layout(const std::vector<TextParagraph>& paragraphs, double width) {
        std::vector<Line> lines;
        bool wrap = field_.wordWrap;
        for (const TextParagraph& p : paragraphs) {
            Line line;
            line.align = p.align;
            auto finish = [&]() {
                if (line.ascent == 0 && line.descent == 0) {
                    TextRun empty;
                    if (!embedded_) SelectSystemFont(empty);
                    Metrics(empty, line.ascent, line.descent);
                }
                lines.push_back(std::move(line));
                line = Line{};
                line.align = p.align;
            };
            for (const TextRun& run : p.runs) {
                if (!embedded_) SelectSystemFont(run);
                double ascent, descent;
                Metrics(run, ascent, descent);
                Piece piece{&run, {}, line.width, 0};
                size_t lastSpace = std::u32string::npos;
                for (char32_t c : run.text) {
                    double adv = Advance(run, c);
                    if (wrap && line.width + adv > width && (!piece.text.empty() || !line.pieces.empty())) {
                        // Break after the last space when there is one on this line.
                        std::u32string carry;
                        if (lastSpace != std::u32string::npos) {
                            carry = piece.text.substr(lastSpace + 1);
                            piece.text.resize(lastSpace + 1);
                        }
                        double carryWidth = 0;
                        for (char32_t k : carry) carryWidth += Advance(run, k);
                        piece.width -= carryWidth;
                        line.width -= carryWidth;
                        if (!piece.text.empty()) line.pieces.push_back(piece);
                        line.ascent = std::max(line.ascent, ascent);
                        line.descent = std::max(line.descent, descent);
                        finish();
                        piece = Piece{&run, carry, 0, carryWidth};
                        line.width = carryWidth;
                        lastSpace = std::u32string::npos;
                    }
                    if (c == U' ') lastSpace = piece.text.size();
                    piece.text.push_back(c);
                    piece.width += adv;
                    line.width += adv;
                }
                line.ascent = std::max(line.ascent, ascent);
                line.descent = std::max(line.descent, descent);
                if (!piece.text.empty()) line.pieces.push_back(piece);
            }
            finish();
        }
        return lines;
    }

private:
    cairo_t* cr_;
    const EditTextCharacter& field_;
    const FontCharacter* font_;
    bool embedded_ = false;
};

void DrawBorder(cairo_t* cr, const EditTextCharacter& field, const TwipsRect& bounds, const EditTextPaint& paint) {
    const Matrix& m = paint.toDevice;
    Rgba fill = paint.colorTransform.Apply(field.backgroundColor);
    Rgba frame = paint.colorTransform.Apply(field.borderColor);
    cairo_save(cr);
    if (m.b == 0 && m.c == 0) {
        // Upright fields get their one-pixel frame on whole pixels, as the reference player draws it.
        double x0 = std::floor(m.a * bounds.xMin + m.tx + 0.5), x1 = std::floor(m.a * bounds.xMax + m.tx + 0.5);
        double y0 = std::floor(m.d * bounds.yMin + m.ty + 0.5), y1 = std::floor(m.d * bounds.yMax + m.ty + 0.5);
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
        if (field.background) {
            cairo_set_source_rgba(cr, fill.r / 255.0, fill.g / 255.0, fill.b / 255.0, fill.a / 255.0);
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            cairo_fill(cr);
        }
        if (field.border) {
            cairo_set_source_rgba(cr, frame.r / 255.0, frame.g / 255.0, frame.b / 255.0, frame.a / 255.0);
            cairo_rectangle(cr, x0, y0, x1 - x0 + 1, 1);
            cairo_rectangle(cr, x0, y0 + 1, 1, y1 - y0);
            cairo_rectangle(cr, x1, y0 + 1, 1, y1 - y0 - 1);
            cairo_rectangle(cr, x0 + 1, y1, x1 - x0 - 1, 1);
            cairo_fill(cr);
        }
    } else {
        cairo_matrix_t cm = ToCairo(m);
        cairo_set_matrix(cr, &cm);
        const TwipsRect& b = bounds;
        cairo_rectangle(cr, b.xMin, b.yMin, b.xMax - b.xMin, b.yMax - b.yMin);
        if (field.background) {
            cairo_set_source_rgba(cr, fill.r / 255.0, fill.g / 255.0, fill.b / 255.0, fill.a / 255.0);
            cairo_fill_preserve(cr);
        }
        if (field.border) {
            cairo_identity_matrix(cr);
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgba(cr, frame.r / 255.0, frame.g / 255.0, frame.b / 255.0, frame.a / 255.0);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
    }
    cairo_restore(cr);
}

// An autosized field's bounds: its text's width and height and the gutters, kept in
// place at the left, centre or right.
TwipsRect FittedBounds(cairo_t* cr, const EditTextCharacter& field, const FontCharacter* font,
                       const std::vector<TextParagraph>& paragraphs, const Matrix& toDevice) {
    TwipsRect b = field.bounds;
    double width = 0, height = 0;
    bool empty = true;
    for (const TextParagraph& p : paragraphs)
        for (const TextRun& run : p.runs) empty = empty && run.text.empty();
    if (!empty) {
        cairo_save(cr);
        cairo_matrix_t cm = ToCairo(toDevice);
        cairo_set_matrix(cr, &cm);
        FieldLayout layout(cr, field, font);
        double wrapWidth = field.wordWrap ? std::max(0.0, double(b.xMax - b.xMin) - kGutter - field.leftMargin -
                                                                    field.rightMargin - field.indent)
                                          : 1e12;
        std::vector<Line> lines = layout.Layout(paragraphs, wrapWidth);
        for (size_t i = 0; i < lines.size(); ++i) {
            width = std::max(width, lines[i].width + (i == 0 ? field.indent : 0));
            height += lines[i].ascent + lines[i].descent + (i + 1 < lines.size() ? field.leading : 0);
        }
        width += field.leftMargin + field.rightMargin;
        cairo_restore(cr);
    }
    double fitted = std::ceil((width + 2 * kGutter) / 20) * 20;
    auto clamp = [](double v) { return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9)); };
    if (!field.wordWrap) {
        if (field.autoSize == 2) b.xMin = clamp((b.xMin + b.xMax - fitted) / 2);
        else if (field.autoSize == 3) b.xMin = clamp(b.xMax - fitted);
        b.xMax = clamp(b.xMin + fitted);
    }
    b.yMax = clamp(b.yMin + std::ceil((height + 2 * kGutter) / 20) * 20);
    return b;
}

}  // namespace

void DrawEditText(cairo_t* cr, const Movie& movie, const EditTextCharacter& field, const EditTextPaint& paint,
                  BitmapCache& bitmaps) {
    if (!Invertible(paint.toDevice)) return;
    std::vector<TextParagraph> paragraphs = ParseFieldText(field.initialText, field.html, field.align);
    const Character* c = movie.Find(field.fontId);
    const FontCharacter* font = c ? std::get_if<FontCharacter>(c) : nullptr;
    TwipsRect b = field.bounds;
    if (field.autoSize) b = FittedBounds(cr, field, font, paragraphs, paint.toDevice);
    if (paint.mask) {
        cairo_save(cr);
        cairo_matrix_t cm = ToCairo(paint.toDevice);
        cairo_set_matrix(cr, &cm);
        cairo_rectangle(cr, b.xMin, b.yMin, b.xMax - b.xMin, b.yMax - b.yMin);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    if (field.border || field.background) DrawBorder(cr, field, b, paint);
    cairo_save(cr);
    cairo_matrix_t cm = ToCairo(paint.toDevice);
    cairo_set_matrix(cr, &cm);
    cairo_rectangle(cr, b.xMin, b.yMin, b.xMax - b.xMin, b.yMax - b.yMin);
    cairo_clip(cr);
    FieldLayout layout(cr, field, font);
    if (!layout.Embedded()) {
        // System fonts are asked only for sizes a screen can show; FreeType and Cairo
        // misbehave on glyphs hundreds of thousands of pixels tall.
        double scale = std::sqrt(std::fabs(paint.toDevice.Determinant()));
        TextRun plain;
        double smallest = layout.SizeOf(plain), largest = smallest;
        for (const TextParagraph& p : paragraphs)
            for (const TextRun& run : p.runs) {
                smallest = std::min(smallest, layout.SizeOf(run));
                largest = std::max(largest, layout.SizeOf(run));
            }
        if (!(smallest * scale >= kMinSystemFontPixels && largest * scale <= kMaxSystemFontPixels)) {
            cairo_restore(cr);
            return;
        }
    }
    double left = b.xMin + kGutter + field.leftMargin;
    double right = b.xMax - kGutter - field.rightMargin;
    // Words wrap at the right edge of the field itself; the right gutter only pads alignment.
    std::vector<Line> lines = layout.Layout(paragraphs, std::max(0.0, right + kGutter - left - field.indent));
    double y = b.yMin + kGutter;
    for (const Line& line : lines) {
        double baseline = y + line.ascent;
        double x = left + (&line == &lines.front() ? field.indent : 0);
        if (line.align == 1) x = right - line.width;
        if (line.align == 2) x = (left + right - line.width) / 2;
        for (const Piece& piece : line.pieces) {
            const TextRun& run = *piece.run;
            Rgba colour = paint.colorTransform.Apply(run.color.value_or(field.color));
            double size = layout.SizeOf(run);
            if (layout.Embedded()) {
                double px = x + piece.x;
                for (char32_t ch : piece.text) {
                    auto it = font->glyphOfCode.find(static_cast<uint16_t>(ch));
                    if (it != font->glyphOfCode.end() && ch <= 0xFFFF && it->second < font->glyphs.size()) {
                        ShapePaint glyph;
                        double s = size / font->font.emSquare;
                        glyph.toDevice = Matrix::Concat(paint.toDevice, Matrix{s, 0, 0, s, px, baseline});
                        glyph.solid = &colour;
                        DrawShape(cr, font->glyphs[it->second], glyph, bitmaps);
                    }
                    px += layout.Advance(run, ch);
                }
            } else {
                layout.SelectSystemFont(run);
                cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0);
                cairo_move_to(cr, x + piece.x, baseline);
                cairo_show_text(cr, FieldLayout::Utf8(piece.text).c_str());
            }
        }
        y = baseline + line.descent + field.leading;
    }
    cairo_restore(cr);
}

}  // namespace flash
