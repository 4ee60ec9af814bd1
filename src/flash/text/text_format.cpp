/*
 * Moves members between a full TextFormat and a partial TextFormatChange. ApplyTo writes each set
 * member over a format, Of makes a change with all eighteen members set, and KeepCommon narrows a
 * change to the members that a further format shares. Seeding a change with Of on one character's
 * format and calling KeepCommon with each following character's format leaves what the span has in
 * common.
 */
#include "flash/text/text_format.h"

namespace flash {

void TextFormatChange::ApplyTo(TextFormat& f) const {
    if (font) f.font = *font;
    if (size) f.size = *size;
    if (color) f.color = *color;
    if (bold) f.bold = *bold;
    if (italic) f.italic = *italic;
    if (underline) f.underline = *underline;
    if (url) f.url = *url;
    if (target) f.target = *target;
    if (letterSpacing) f.letterSpacing = *letterSpacing;
    if (kerning) f.kerning = *kerning;
    if (align) f.align = *align;
    if (leftMargin) f.leftMargin = *leftMargin;
    if (rightMargin) f.rightMargin = *rightMargin;
    if (indent) f.indent = *indent;
    if (blockIndent) f.blockIndent = *blockIndent;
    if (leading) f.leading = *leading;
    if (bullet) f.bullet = *bullet;
    if (tabStops) f.tabStops = *tabStops;
}

TextFormatChange TextFormatChange::Of(const TextFormat& f) {
    TextFormatChange c;
    c.font = f.font;
    c.size = f.size;
    c.color = f.color;
    c.bold = f.bold;
    c.italic = f.italic;
    c.underline = f.underline;
    c.url = f.url;
    c.target = f.target;
    c.letterSpacing = f.letterSpacing;
    c.kerning = f.kerning;
    c.align = f.align;
    c.leftMargin = f.leftMargin;
    c.rightMargin = f.rightMargin;
    c.indent = f.indent;
    c.blockIndent = f.blockIndent;
    c.leading = f.leading;
    c.bullet = f.bullet;
    c.tabStops = f.tabStops;
    return c;
}

namespace {

template <typename T>
void Keep(std::optional<T>& mine, const T& theirs) {
    // A member that is already unset stays unset, so a disagreement anywhere in a span is never
    // undone. Comparison uses ==, so a double member holding NaN is dropped even against another
    // NaN.
    if (mine && !(*mine == theirs)) mine.reset();
}

}  // namespace

void TextFormatChange::KeepCommon(const TextFormat& f) {
    Keep(font, f.font);
    Keep(size, f.size);
    Keep(color, f.color);
    Keep(bold, f.bold);
    Keep(italic, f.italic);
    Keep(underline, f.underline);
    Keep(url, f.url);
    Keep(target, f.target);
    Keep(letterSpacing, f.letterSpacing);
    Keep(kerning, f.kerning);
    Keep(align, f.align);
    Keep(leftMargin, f.leftMargin);
    Keep(rightMargin, f.rightMargin);
    Keep(indent, f.indent);
    Keep(blockIndent, f.blockIndent);
    Keep(leading, f.leading);
    Keep(bullet, f.bullet);
    Keep(tabStops, f.tabStops);
}

}  // namespace flash
