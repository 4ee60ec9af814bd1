#pragma once
// Lays the text of a text field out in lines and glyph runs, the way the reference player
// does: a 2-pixel gutter inside the field's bounds, margins, indents, alignment (justified
// lines widened at their spaces), word wrap at spaces, leading between lines, letter
// spacing and, for embedded fonts, kerning. Script-neutral: both script machines and the
// drawing read the same layout. Distances are in pixels from the field's top left corner.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash/movie/movie.h"
#include "flash/text/device_font.h"
#include "flash/text/field_text.h"

namespace flash {

// Text sits this far inside the field's bounds on every side.
constexpr double kTextGutter = 2;

// The font a run of text is drawn with: a font the movie embeds (glyph outlines from its
// definition), or a device font of the system.
struct LaidFont {
    const FontCharacter* embedded = nullptr;
    const DeviceFont* device = nullptr;
    bool Empty() const { return !embedded && !device; }
};

struct PlacedGlyph {
    uint32_t index = 0;  // in the run's font
    double x = 0;        // pen position on the baseline
    size_t text = 0;     // the character it shows
};

struct GlyphRun {
    LaidFont font;
    double size = 12;
    Rgba color;
    bool underline = false;
    double x0 = 0, x1 = 0;  // the run's extent on its line
    std::vector<PlacedGlyph> glyphs;
};

struct LaidLine {
    double left = 0, width = 0;  // where its text starts and how wide it is (no trailing spaces)
    double top = 0, baseline = 0;
    double ascent = 0, descent = 0, leading = 0;
    size_t begin = 0, end = 0;  // characters of the text on the line
    bool bullet = false;        // the first line of a bulleted paragraph
    std::vector<GlyphRun> runs;
    // Where each character with a glyph (spaces too) sits on the line, and its advance.
    struct CharBox {
        size_t text = 0;
        double x = 0, width = 0;
    };
    std::vector<CharBox> boxes;

    double Bottom() const { return top + ascent + descent; }
};

// What the layout needs to know of a field.
struct FieldSettings {
    double width = 0, height = 0;  // the field's bounds, pixels
    bool wordWrap = false;
    bool password = false;
    bool embedFonts = false;  // glyphs come from the movie's fonts
    bool input = false;       // the user may type in it: the caret's line counts, even when empty
    uint16_t fontId = 0;      // the field's own font, first choice when embedding
};

struct TextLayout {
    std::vector<LaidLine> lines;
    double textWidth = 0, textHeight = 0;  // the text's extent, without gutters
    bool deviceText = false;               // some glyphs come from device fonts

    // Lines shown from line `scroll` on: those that fit whole in the field (always one).
    size_t VisibleEnd(size_t scroll, double fieldHeight) const;
    // The largest first line that still fills the field, down to where the text's height
    // ends.
    size_t MaxScroll(double fieldHeight) const;
};

TextLayout LayOutText(const FormattedText& text, const FieldSettings& field, const Movie& movie);

// The font that shows a format's text in a field: the movie's font of that name when the
// field embeds fonts, else the system's.
LaidFont ResolveFont(const TextFormat& format, const FieldSettings& field, const Movie& movie);

}  // namespace flash
