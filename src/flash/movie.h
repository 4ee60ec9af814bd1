#pragma once
// The loaded movie as a model: header, dictionary of characters and the main timeline.
// Built once by the loader, read-only afterwards; drawing code reads it, never parses.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "flash/shape_geometry.h"
#include "flash/swf_container.h"
#include "flash/swf_records.h"

namespace flash {

struct BackgroundCommand {
    Rgba color;
};

using FrameCommand = std::variant<PlaceCommand, RemoveCommand, BackgroundCommand>;

struct Timeline {
    uint32_t frameCount = 1;  // frames the timeline runs through (at least 1)
    std::vector<std::vector<FrameCommand>> frames;  // frames past the end hold nothing
    std::map<uint32_t, std::string> labels;         // frame index -> label
};

struct ShapeCharacter {
    ShapeGeometry geometry;
};
struct MorphCharacter {
    MorphShapeData data;
};
struct BitmapCharacter {
    uint16_t tagCode = 0;
    std::vector<uint8_t> data;  // the tag after the character id
};
struct FontCharacter {
    FontData font;
    std::vector<ShapeGeometry> glyphs;  // one filled style, index 0
    std::map<uint16_t, uint32_t> glyphOfCode;
};
struct TextCharacter {
    TextData text;
};
// Sprites and buttons both show a timeline of their own; a button's is its up state.
struct SpriteCharacter {
    Timeline timeline;
    bool button = false;
};
struct EditTextCharacter {
    TwipsRect bounds;
    uint16_t fontId = 0;
    uint16_t height = 0;
    Rgba color;
    bool hasText = false, border = false, wordWrap = false, multiline = false, html = false;
    bool useOutlines = false;
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
    std::string variableName;
    std::string initialText;
};

using Character = std::variant<ShapeCharacter, MorphCharacter, BitmapCharacter, FontCharacter, TextCharacter,
                               SpriteCharacter, EditTextCharacter>;

class Movie {
public:
    MovieHeader header;
    MovieLimits limits;
    std::map<uint16_t, std::unique_ptr<const Character>> dictionary;
    Timeline root;
    std::vector<uint8_t> jpegTables;
    std::optional<Rgba> backgroundColor;  // the first SetBackgroundColor

    const Character* Find(uint16_t id) const {
        auto it = dictionary.find(id);
        return it == dictionary.end() ? nullptr : it->second.get();
    }
    const Timeline* TimelineOf(uint16_t id) const {
        const Character* c = Find(id);
        const auto* s = c ? std::get_if<SpriteCharacter>(c) : nullptr;
        return s ? &s->timeline : nullptr;
    }
};

}  // namespace flash
