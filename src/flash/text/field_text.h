#pragma once
// The text of a text field: characters, each with its format, paragraphs ending at "\r".
// Plain text and the HTML subset text fields hold (p, br, font, b, i, u, a, li, span,
// textformat, entities) read into it; the HTML the reference player gives back made
// from it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/text/text_format.h"
#include "flash/text/utf8.h"

namespace flash {

class FormattedText {
public:
    struct Run {
        size_t begin = 0;
        TextFormat format;
    };

    explicit FormattedText(TextFormat base = {}) : runs_{{0, std::move(base)}} {}

    const std::u32string& Text() const { return text_; }
    // Runs in order, the first starting at 0; never empty.
    const std::vector<Run>& Runs() const { return runs_; }
    size_t RunEnd(size_t run) const { return run + 1 < runs_.size() ? runs_[run + 1].begin : text_.size(); }

    // The format of a character; at the end, the last character's (or the base format).
    const TextFormat& FormatAt(size_t index) const;
    void Append(std::u32string_view text, const TextFormat& format);
    // Replaces characters [begin, end) by text in one format.
    void Replace(size_t begin, size_t end, std::u32string_view text, const TextFormat& format);
    // Applies a change to characters [begin, end); paragraph members reach the whole
    // paragraphs the span touches.
    void ApplyFormat(size_t begin, size_t end, const TextFormatChange& change);
    // What characters [begin, end) have in common (the character at begin when empty).
    TextFormatChange CommonFormat(size_t begin, size_t end) const;
    size_t ParagraphStart(size_t index) const;
    // Index of the "\r" that ends the paragraph holding index (or the text's size).
    size_t ParagraphEnd(size_t index) const;

private:
    void Merge();

    std::u32string text_;
    std::vector<Run> runs_;
};

// Plain text in one format: "\n" and "\r\n" become "\r".
FormattedText PlainFieldText(std::u32string_view text, const TextFormat& format);
// HTML text on top of a base format. A field that is not multiline keeps one paragraph:
// its p, li and br start no new line. Font sizes are capped lower in older movies.
// Condensing white space makes each run of spaces, tabs and line breaks in the source one
// space, dropped at a paragraph's start; only p, li and br then start lines.
// Styles, when given, format the tags they name ("p", "note") and the tags of the
// classes they name (".note"), any tag name included. Their display hides what a tag
// holds ("none"); a tag of the sheet's own that is not inline ends its line.
struct HtmlStyle {
    std::string selector;
    TextFormatChange change;
    std::optional<std::string> display;
};
using HtmlStyles = std::vector<HtmlStyle>;
FormattedText ParseHtmlText(const std::string& html, const TextFormat& base, bool multiline, uint8_t swfVersion,
                            const HtmlStyles* styles = nullptr, bool condenseWhite = false);
// The HTML the reference player gives for a field's text (P, FONT, B, I, U, A, LI and
// TEXTFORMAT in upper case, every paragraph with its full font).
std::string HtmlTextOf(const FormattedText& text);

}  // namespace flash
