#pragma once
// The loaded movie as a model: header, dictionary of characters and the main timeline.
// Built once by the loader, read-only afterwards; drawing code reads it, never parses.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "flash/movie/shape_geometry.h"
#include "flash/movie/swf_container.h"
#include "flash/movie/swf_records.h"
#include "flash/video/video_stream.h"

namespace flash {

struct BackgroundCommand {
    Rgba color;
};

// DoAction: run when its frame is executed.
struct ActionCommand {
    ActionProgram program;
};
// DoInitAction: run once, before the sprite is first placed.
struct InitActionCommand {
    uint16_t spriteId = 0;
    ActionProgram program;
};

// DoABC and DoABC2: ActionScript 3 bytecode, for the machine to load when its frame is
// first reached. The tag is kept as stored; the machine reads it.
struct AbcCommand {
    uint16_t tagCode = 0;  // 72 DoABC, 82 DoABC2 (flags and a name before the bytecode)
    std::shared_ptr<const std::vector<uint8_t>> tag;
};
// SymbolClass: the ActionScript 3 classes characters are linked to; id 0 is the main
// timeline's document class.
struct SymbolClassCommand {
    std::vector<std::pair<uint16_t, std::string>> symbols;
};

using FrameCommand = std::variant<PlaceCommand, RemoveCommand, BackgroundCommand, ActionCommand, InitActionCommand,
                                  AbcCommand, SymbolClassCommand>;

struct Timeline {
    uint32_t frameCount = 1;  // frames the timeline runs through (at least 1)
    uint32_t declaredFrames = 1;  // the count as stored, which may be 0
    uint32_t shownFrames = 0;     // frames the tags close with a ShowFrame
    // An End tag closed the frames. A clip whose frames stop short of it is still loading as
    // far as the player knows: it waits at its last frame instead of looping.
    bool complete = true;
    std::vector<std::vector<FrameCommand>> frames;  // frames past the end hold nothing
    std::map<uint32_t, std::string> labels;         // frame index -> label
    // Every label in the order stored, duplicates kept (frame index, name). The main
    // timeline's come from DefineSceneAndFrameLabelData when the movie has one.
    std::vector<std::pair<uint32_t, std::string>> labelList;
    // Scenes by their first frame (0-based), in order; empty when the movie names none.
    struct Scene {
        uint32_t offset = 0;
        std::string name;
    };
    std::vector<Scene> scenes;
    // Per frame: kFrameActions and kInitActions when it holds such scripts, so that playing
    // frames without scripts does not look for them. Empty when not worked out.
    std::vector<uint8_t> frameScripts;
    static constexpr uint8_t kFrameActions = 1, kInitActions = 2;

    // A goto reaches every frame the file holds, past a stated count that says fewer.
    uint32_t ReachableFrames() const { return std::max(frameCount, shownFrames); }

    uint8_t ScriptsIn(uint32_t frame) const {
        if (frame >= frames.size()) return 0;
        if (frame < frameScripts.size()) return frameScripts[frame];
        uint8_t found = 0;
        for (const FrameCommand& c : frames[frame]) {
            if (std::holds_alternative<ActionCommand>(c)) found |= kFrameActions;
            if (std::holds_alternative<InitActionCommand>(c)) found |= kInitActions;
        }
        return found;
    }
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
    uint32_t byteLength = 0;  // sprites: the bytes of their tags, as getBytesTotal counts them
    bool button = false;
    // Buttons: the records of every state (the hit state too), their actions, and whether
    // the button tracks as a menu item (takes a press that began elsewhere).
    std::vector<ButtonRecord> buttonRecords;
    std::vector<ButtonAction> buttonActions;
    bool trackAsMenu = false;
};
struct EditTextCharacter {
    TwipsRect bounds;
    uint16_t fontId = 0;
    uint16_t height = 0;
    Rgba color;
    bool hasText = false, border = false, wordWrap = false, multiline = false, html = false, password = false;
    bool useOutlines = false;
    bool readOnly = false, selectable = true;
    uint16_t maxLength = 0;  // 0: no limit
    // The file's border flag means both; scripts set them apart, with their colours.
    bool background = false;
    Rgba backgroundColor{255, 255, 255, 255};
    Rgba borderColor{0, 0, 0, 255};
    std::string fontName;  // a system font for fields without an embedded one
    bool bold = false, italic = false;
    uint8_t autoSize = 0;  // 0 none; the field fits its text keeping 1 left, 2 centre, 3 right in place
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0;
    int16_t indent = 0;  // may be negative: a hanging first line
    int16_t leading = 0;
    std::string variableName;
    std::string initialText;
    // Anti-aliasing settings a CSMTextSettings tag gives; scripts read and set them.
    bool advancedAntiAlias = false;
    uint8_t gridFit = 1;  // 0 none, 1 pixel, 2 subpixel
    double thickness = 0, sharpness = 0;
    // Settings only scripts give.
    bool condenseWhite = false;
    std::optional<std::string> restrict;
};

// DefineVideoStream with every VideoFrame the movie holds for it, wherever they stand.
struct VideoCharacter {
    VideoStream stream;
};

using Character = std::variant<ShapeCharacter, MorphCharacter, BitmapCharacter, FontCharacter, TextCharacter,
                               SpriteCharacter, EditTextCharacter, VideoCharacter>;

// What DefineSound says of an embedded sound; the player plays none, scripts read these.
struct SoundInfo {
    uint8_t format = 0;     // 0 raw, 1 ADPCM, 2 MP3, 3 raw little-endian, 4-6 Nellymoser, 11 Speex
    uint8_t rateCode = 0;   // 5.5, 11, 22 or 44 kHz
    bool sixteenBit = false, stereo = false;
    uint32_t sampleCount = 0;
    uint32_t dataBytes = 0;  // the sound data, without MP3's seek samples
    double Rate() const { return rateCode == 0 ? 5512.5 : 11025.0 * (1 << (rateCode - 1)); }
};

class Movie {
public:
    MovieHeader header;
    MovieLimits limits;
    std::map<uint16_t, std::unique_ptr<const Character>> dictionary;
    Timeline root;
    std::vector<uint8_t> jpegTables;
    std::optional<Rgba> backgroundColor;  // the first SetBackgroundColor
    std::map<std::string, uint16_t> exports;  // ExportAssets: linkage name -> character id
    // The main timeline's frame (0-based) whose ExportAssets gave each linkage name.
    std::map<std::string, uint32_t> exportFrames;
    // DefineBinaryData: bytes that ByteArray classes linked to the id start with.
    std::map<uint16_t, std::vector<uint8_t>> binaryData;
    std::map<uint16_t, SoundInfo> sounds;     // DefineSound, by character id
    bool hasScripts = false;                  // any frame, init or clip event actions, or bytecode
    bool actionScript3 = false;               // FileAttributes says its scripts are ActionScript 3
    uint16_t maxRecursion = 0;                // ScriptLimits: script levels the movie allows; 0 when not given
    // ActionScript 3 movies: the whole file uncompressed ("FWS"), which scripts may read.
    std::shared_ptr<const std::vector<uint8_t>> fileBytes;

    // Tells movies a Loader loaded apart (0: the movie being played), for caches kept
    // across them.
    uint64_t loadId = 0;

    uint8_t Version() const { return header.version; }

    const Character* Find(uint16_t id) const {
        auto it = dictionary.find(id);
        return it == dictionary.end() ? nullptr : it->second.get();
    }
    const Timeline* TimelineOf(uint16_t id) const {
        const Character* c = Find(id);
        const auto* s = c ? std::get_if<SpriteCharacter>(c) : nullptr;
        return s ? &s->timeline : nullptr;
    }
    // The characters the static text id shows, through its fonts' code tables; empty when
    // id names no static text.
    std::u16string StaticText(uint16_t id) const;
};

}  // namespace flash
