#pragma once
// The text of a text field as paragraphs of styled runs: plain text split at line
// breaks, or the small HTML subset text fields hold (p, br, font, b, i, entities).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flash/movie/swf_geometry.h"
#include "flash/text/utf8.h"

namespace flash {

struct TextRun {
    std::u32string text;
    std::optional<double> size;  // twips per em
    std::optional<Rgba> color;
    std::string face;
    bool bold = false, italic = false;
};

struct TextParagraph {
    uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    std::vector<TextRun> runs;
};

std::vector<TextParagraph> ParseFieldText(const std::string& text, bool html, uint8_t align);

}  // namespace flash
