#include "flash/text/field_model.h"

#include <algorithm>
#include <cmath>

namespace flash {

namespace {

// Size of text in a field that names no font height: 12 pixels.
constexpr double kDefaultSize = 12;
// An autosized input field keeps this much more room after its text, for the caret.
constexpr double kCaretRoom = 2.5;

int32_t ClampTwips(double v) { return static_cast<int32_t>(std::clamp(std::round(v), -2.0e9, 2.0e9)); }

}  // namespace

TextFormat DefaultFormatOf(const EditTextCharacter& field, const Movie& movie) {
    TextFormat f;
    const Character* c = field.fontId ? movie.Find(field.fontId) : nullptr;
    const auto* font = c ? std::get_if<FontCharacter>(c) : nullptr;
    if (font && !font->font.name.empty()) {
        f.font = font->font.name;
        f.bold = font->font.bold;
        f.italic = font->font.italic;
    } else if (!field.fontName.empty()) {
        f.font = field.fontName;
    }
    f.bold = f.bold || field.bold;
    f.italic = f.italic || field.italic;
    f.size = field.height > 0 ? field.height / 20.0 : kDefaultSize;
    f.color = field.color;
    f.align = field.align == 1 ? TextAlign::Right : field.align == 2 ? TextAlign::Center : field.align == 3 ? TextAlign::Justify : TextAlign::Left;
    // Paragraph measures are kept in whole pixels.
    f.leftMargin = std::nearbyint(field.leftMargin / 20.0);
    f.rightMargin = std::nearbyint(field.rightMargin / 20.0);
    f.indent = std::nearbyint(field.indent / 20.0);
    f.leading = std::nearbyint(field.leading / 20.0);
    return f;
}

FieldContent InitialContentOf(const EditTextCharacter& field, const Movie& movie) {
    TextFormat base = DefaultFormatOf(field, movie);
    if (!field.html) return {PlainFieldText(DecodeUtf8(field.initialText), base), base};
    // An HTML field keeps its definition's alignment only for the text it starts with, and
    // before version 8 not even there: its paragraphs start left-aligned.
    if (movie.Version() < 8) base.align = TextAlign::Left;
    FormattedText text = ParseHtmlText(field.initialText, base, field.multiline, movie.Version());
    if (field.initialText.empty()) base.align = TextAlign::Left;
    FieldContent content{std::move(text), std::move(base)};
    content.fromHtml = true;
    return content;
}

FieldSettings SettingsOf(const EditTextCharacter& field) {
    FieldSettings s;
    s.width = (double(field.bounds.xMax) - field.bounds.xMin) / 20;
    s.height = (double(field.bounds.yMax) - field.bounds.yMin) / 20;
    s.wordWrap = field.wordWrap;
    s.password = field.password;
    s.embedFonts = field.useOutlines;
    s.input = !field.readOnly;
    s.fontId = field.fontId;
    return s;
}

TwipsRect FieldBounds(const EditTextCharacter& field, const TextLayout& layout) {
    TwipsRect b = field.bounds;
    if (!field.autoSize) return b;
    double fitted = (layout.textWidth + 2 * kTextGutter + (field.readOnly ? 0 : kCaretRoom)) * 20;
    if (!field.wordWrap) {
        if (field.autoSize == 2) b.xMin = ClampTwips((double(b.xMin) + b.xMax - fitted) / 2);
        else if (field.autoSize == 3) b.xMin = ClampTwips(b.xMax - fitted);
        b.xMax = ClampTwips(b.xMin + fitted);
    }
    b.yMax = ClampTwips(b.yMin + (layout.textHeight + 2 * kTextGutter) * 20);
    return b;
}

FieldLayout LayOutField(const EditTextCharacter& field, const FieldContent* content, const Movie& movie) {
    FieldContent initial;
    if (!content) {
        initial = InitialContentOf(field, movie);
        content = &initial;
    }
    FieldLayout out;
    out.settings = SettingsOf(field);
    out.layout = LayOutText(content->text, out.settings, movie);
    out.bounds = FieldBounds(field, out.layout);
    if (out.bounds != field.bounds) {
        // An autosized field lays its text out again in its new width, so that alignment
        // works within it.
        out.settings.width = (double(out.bounds.xMax) - out.bounds.xMin) / 20;
        out.settings.height = (double(out.bounds.yMax) - out.bounds.yMin) / 20;
        if (!field.wordWrap) out.layout = LayOutText(content->text, out.settings, movie);
    }
    out.scroll = std::min<size_t>(content->scroll, out.layout.MaxScroll(out.settings.height));
    out.scrollH = std::clamp(double(content->scrollH), 0.0, MaxScrollH(out, field.wordWrap));
    return out;
}

double MaxScrollH(const FieldLayout& laid, bool wordWrap, bool input) {
    if (wordWrap) return 0;
    // A field narrower than its gutters scrolls as if it had no room inside them.
    double inner = std::max(0.0, laid.settings.width - 2 * kTextGutter);
    double over = laid.layout.textWidth - inner;
    // An input field may scroll on until a quarter of its room is left empty after the text.
    if (input) over += std::floor(inner / 4);
    return over > 0 ? std::trunc(over) : 0;
}

}  // namespace flash
