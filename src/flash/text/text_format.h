#pragma once
// How text of a text field looks: the character formats (font, size, colour, styles,
// link, letter spacing, kerning) and the paragraph formats (alignment, margins, indents,
// leading, bullet, tab stops) that both script machines' TextFormat objects describe.
// Sizes and distances are in pixels.
#include <optional>
#include <string>
#include <vector>

#include "flash/movie/swf_geometry.h"

namespace flash {

enum class TextAlign : uint8_t { Left, Right, Center, Justify };

// A format with every member set, as each character of a field has one.
struct TextFormat {
    std::string font = "Times New Roman";
    double size = 12;
    Rgba color{0, 0, 0, 255};
    bool bold = false, italic = false, underline = false;
    std::string url, target;
    double letterSpacing = 0;
    bool kerning = false;
    // Paragraph members: a paragraph takes them from its first character.
    TextAlign align = TextAlign::Left;
    double leftMargin = 0, rightMargin = 0, indent = 0, blockIndent = 0, leading = 0;
    bool bullet = false;
    std::vector<double> tabStops;

    friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// A partial format, as scripts pass one: the members set replace those of the format it
// is applied to. Also what a span of characters has in common.
struct TextFormatChange {
    std::optional<std::string> font;
    std::optional<double> size;
    std::optional<Rgba> color;
    std::optional<bool> bold, italic, underline;
    std::optional<std::string> url, target;
    std::optional<double> letterSpacing;
    std::optional<bool> kerning;
    std::optional<TextAlign> align;
    std::optional<double> leftMargin, rightMargin, indent, blockIndent, leading;
    std::optional<bool> bullet;
    std::optional<std::vector<double>> tabStops;

    void ApplyTo(TextFormat& format) const;
    bool ChangesParagraph() const {
        return align || leftMargin || rightMargin || indent || blockIndent || leading || bullet || tabStops;
    }
    // Every member set to the format's.
    static TextFormatChange Of(const TextFormat& format);
    // Keeps only the members on which this and the format agree.
    void KeepCommon(const TextFormat& format);
};

}  // namespace flash
