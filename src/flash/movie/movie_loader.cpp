/*
 * Turns a movie file's bytes into a read-only Movie. LoadMovie opens the container, and then one
 * Loader walks the main timeline's tags. Frame tags become commands in the frame being built,
 * which each ShowFrame closes, and definition tags enter the dictionary only at the top level. A
 * DefineSprite reads its own tags through the same ReadTimeline with topLevel false. The Loader
 * keeps movie-wide budgets of shape and action records across every definition and clip, and holds
 * video streams apart until DefineVideos, which must run after every tag has been read.
 */
#include "flash/movie/movie_loader.h"

#include "flash/movie/button_parser.h"
#include "flash/movie/placement_parser.h"
#include "flash/movie/shape_parser.h"
#include "flash/movie/text_parser.h"
#include "flash/movie/video_tag_parser.h"
#include "platform/streams.h"

namespace flash {
namespace {

// Codes of the tags this loader reads; any other code falls to the default branches and is
// skipped.
enum TagCode : uint16_t {
    kShowFrame = 1, kDefineShape = 2, kPlaceObject = 4, kRemoveObject = 5, kDefineBits = 6,
    kDefineButton = 7, kJpegTables = 8, kSetBackgroundColor = 9, kDefineFont = 10, kDefineText = 11, kDefineFontInfo = 13, kDefineFontInfo2 = 62,
    kDefineBitsLossless = 20, kDefineBitsJpeg2 = 21, kDefineShape2 = 22, kPlaceObject2 = 26,
    kRemoveObject2 = 28, kDefineShape3 = 32, kDefineText2 = 33, kDefineButton2 = 34,
    kDefineBitsJpeg3 = 35, kDefineBitsLossless2 = 36, kDefineEditText = 37, kDefineSprite = 39,
    kFrameLabel = 43, kDefineMorphShape = 46, kDefineFont2 = 48, kPlaceObject3 = 70, kDefineFont3 = 75,
    kDefineShape4 = 83, kDefineMorphShape2 = 84, kDefineBitsJpeg4 = 90, kDoAction = 12, kExportAssets = 56,
    kDoInitAction = 59, kDefineVideoStream = 60, kVideoFrame = 61, kFileAttributes = 69, kDoAbc = 72,
    kSymbolClass = 76, kDoAbc2 = 82, kScriptLimits = 65, kDefineBinaryData = 87, kDefineSceneAndFrameLabelData = 86,
    kDefineSound = 14, kCsmTextSettings = 74,
};

// Example: a glyph record with fill1 3 and a line style becomes fill1 1 with no line, so every
// glyph fills with the single default style.
ShapeGeometry GlyphGeometry(const ShapeData& glyph) {
    ShapeData filled = glyph;
    filled.fills.assign(1, FillStyle{});
    // Glyph records name fill 1 for the inside; lines in glyphs are not drawn.
    for (ShapeRecord& r : filled.records) {
        r.line = 0;
        r.hasLine = false;
        if (r.fill0 > 1) r.fill0 = 1;
        if (r.fill1 > 1) r.fill1 = 1;
    }
    return BuildShapeGeometry(filled);
}

// The two flag bytes decide which optional fields follow, and they must be read in this order.
// Only autoSize 1 can come from the file; other values are set by scripts.
EditTextCharacter ParseEditText(SwfBitReader& r) {
    EditTextCharacter t;
    t.bounds = r.Rect();
    uint8_t f1 = r.U8();
    uint8_t f2 = r.U8();
    t.hasText = f1 & 0x80;
    t.wordWrap = f1 & 0x40;
    t.multiline = f1 & 0x20;
    t.password = f1 & 0x10;
    t.readOnly = f1 & 0x08;
    t.selectable = !(f2 & 0x10);
    if (f2 & 0x40) t.autoSize = 1;
    t.border = f2 & 0x08;
    t.background = t.border;
    t.html = f2 & 0x02;
    t.useOutlines = f2 & 0x01;
    if (f1 & 0x01) t.fontId = r.U16();
    if (f2 & 0x80) t.fontName = r.String();  // a font class of a later movie
    // The height is present whenever either a font id or a font class name is given.
    if ((f1 & 0x01) || (f2 & 0x80)) t.height = r.U16();
    if (f1 & 0x04) t.color = r.RgbaColor();
    if (f1 & 0x02) t.maxLength = r.U16();
    if (f2 & 0x20) {
        t.align = r.U8();
        t.leftMargin = r.U16();
        t.rightMargin = r.U16();
        t.indent = r.S16();
        t.leading = r.S16();
    }
    t.variableName = r.String();
    if (t.hasText) t.initialText = r.String();
    return t;
}

class Loader {
public:
    Loader(Movie& movie) : movie_(movie) {}

    // Reads tags into timeline; definitions only at the top level.
    void ReadTimeline(std::span<const uint8_t> bytes, Timeline& timeline, bool topLevel) {
        std::vector<FrameCommand> frame;
        bool ended = false;
        // The tag count is capped by maxTags. ended reports whether the tags closed with an End
        // tag and becomes timeline.complete.
        for (const TagView& tag : SplitTags(bytes, movie_.limits.maxTags, &ended)) {
            SwfBitReader r(tag.data);
            try {
                switch (tag.code) {
                case kShowFrame:
                    // shownFrames counts the frames closed so far. Trailing tags pushed after the
                    // loop do not raise it.
                    timeline.frames.push_back(std::move(frame));
                    timeline.shownFrames = static_cast<uint32_t>(timeline.frames.size());
                    frame.clear();
                    break;
                case kPlaceObject:
                    // KeepPlacement may clear the character id, and it drops a placement that is
                    // not a move.
                    if (PlaceCommand p = ParsePlaceObject(r, 1); KeepPlacement(p, topLevel)) frame.push_back(std::move(p));
                    break;
                case kPlaceObject2:
                case kPlaceObject3: {
                    // The clip event programs are limited to the action records left, and each one
                    // is then spent from the shared budget.
                    PlaceCommand p = ParsePlaceObject(r, tag.code == kPlaceObject2 ? 2 : 3, movie_.Version(),
                                                      ActionRecordsLeft());
                    if (p.events) movie_.hasScripts = true;
                    if (p.events)
                        for (const ClipEventAction& e : *p.events) SpendActions(e.program->records.size());
                    if (KeepPlacement(p, topLevel)) frame.push_back(std::move(p));
                    break;
                }
                case kDoAction: {
                    FrameCommand& command = frame.emplace_back(std::in_place_type<ActionCommand>);
                    std::get<ActionCommand>(command).program = ReadProgram(tag.data);
                    break;
                }
                case kDoInitAction:
                    // Init actions belong to the main timeline; inside a sprite they are not run.
                    if (topLevel) {
                        // The tag holds the sprite id followed by the action bytes.
                        uint16_t sprite = r.U16();
                        FrameCommand& command = frame.emplace_back(std::in_place_type<InitActionCommand>);
                        std::get<InitActionCommand>(command).spriteId = sprite;
                        std::get<InitActionCommand>(command).program = ReadProgram(r.Rest());
                    }
                    break;
                case kDoAbc:
                case kDoAbc2:
                    // Bytecode belongs to the main timeline.
                    if (topLevel) {
                        // The whole tag is copied, including DoABC2's flags and name.
                        frame.push_back(AbcCommand{
                            tag.code, std::make_shared<const std::vector<uint8_t>>(tag.data.begin(), tag.data.end())});
                        movie_.hasScripts = true;
                    }
                    break;
                case kSymbolClass:
                    if (topLevel) {
                        SymbolClassCommand links;
                        // The tag holds a count followed by that many id and name pairs.
                        uint16_t count = r.U16();
                        for (uint16_t i = 0; i < count; ++i) {
                            uint16_t id = r.U16();
                            links.symbols.emplace_back(id, r.String());
                        }
                        frame.push_back(std::move(links));
                    }
                    break;
                case kFileAttributes:
                    // Bit 0x08 of the first attribute byte marks ActionScript 3.
                    if (topLevel) movie_.actionScript3 = r.U8() & 0x08;
                    break;
                case kScriptLimits:
                    if (topLevel) movie_.maxRecursion = r.U16();
                    break;
                case kRemoveObject:
                    frame.push_back(ParseRemoveObject(r, 1));
                    break;
                case kRemoveObject2:
                    frame.push_back(ParseRemoveObject(r, 2));
                    break;
                case kFrameLabel: {
                    // A label names the frame now being built. Example: after two ShowFrames, it
                    // goes to frame 2.
                    auto at = static_cast<uint32_t>(timeline.frames.size());
                    std::string label = r.String();
                    timeline.labels[at] = label;
                    // The labels map always takes the label. Once scene data has given the main
                    // timeline its labels, later FrameLabel tags no longer enter labelList;
                    // earlier ones were already replaced by ReadSceneData.
                    if (!sceneLabels_ || !topLevel) timeline.labelList.emplace_back(at, std::move(label));
                    break;
                }
                case kDefineSceneAndFrameLabelData:
                    // Scene data is read only while no earlier scene tag has supplied labels.
                    if (topLevel && !sceneLabels_) ReadSceneData(r, timeline);
                    break;
                case kVideoFrame: {
                    // Frames may stand in any timeline; they belong to the stream they name.
                    VideoFrameTag f = ParseVideoFrame(r);
                    // A frame for a stream not yet defined is dropped. try_emplace keeps the first
                    // frame stored under each number.
                    auto video = videos_.find(f.streamId);
                    if (video != videos_.end())
                        video->second.frames.try_emplace(f.frameNum, f.data.begin(), f.data.end());
                    break;
                }
                case kSetBackgroundColor: {
                    Rgba c = r.Rgb();
                    // Only the first colour becomes the movie's background, but every tag still
                    // becomes a frame command.
                    if (!movie_.backgroundColor) movie_.backgroundColor = c;
                    frame.push_back(BackgroundCommand{c});
                    break;
                }
                // Definitions inside a sprite are skipped. A failing definition is skipped too,
                // and reading goes on with the next tag.
                default:
                    if (topLevel) {
                        try {
                            ReadDefinition(tag, r);
                        } catch (const EMovieFormat&) {
                            // A malformed definition is passed over.
                        }
                    }
                    break;
                }
            } catch (const EMovieFormat&) {
                // A malformed frame tag ends what the player reads of the timeline: the
                // frames before it play, as far as a movie still loading would.
                ended = false;
                // Leaving the loop keeps the frames read so far and marks the timeline as not
                // complete.
                break;
            }
        }
        // A clip's tags after its last ShowFrame make a frame that is still loading.
        if (!frame.empty() && !topLevel) ended = false;
        // Tags after the last ShowFrame still form a final frame, which a goto can reach.
        if (!frame.empty()) timeline.frames.push_back(std::move(frame));
        timeline.complete = ended;
        timeline.frameScripts.clear();
        // frameScripts is cleared first because ScriptsIn reads it before scanning; otherwise
        // stale entries from an earlier read would be returned.
        for (uint32_t f = 0; f < timeline.frames.size(); ++f) timeline.frameScripts.push_back(timeline.ScriptsIn(f));
    }

    // Video streams gather their frames while the tags are read; they enter the
    // dictionary, read-only, once every tag has been seen.
    void DefineVideos() {
        // Each stream overwrites whatever the dictionary held under its id.
        for (auto& [id, stream] : videos_)
            movie_.dictionary[id] = std::make_unique<const Character>(VideoCharacter{std::move(stream)});
        videos_.clear();
    }

private:
    // Scenes and labels for the main timeline; its labels replace the FrameLabel tags'.
    void ReadSceneData(SwfBitReader& r, Timeline& timeline) {
        // Each list is capped at 65536 entries, whatever count the tag claims.
        constexpr uint32_t kMaxEntries = 1 << 16;
        std::vector<Timeline::Scene> scenes;
        uint32_t count = r.EncodedU32();
        for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
            uint32_t offset = r.EncodedU32();
            scenes.push_back({offset, r.String()});
        }
        std::vector<std::pair<uint32_t, std::string>> labels;
        count = r.EncodedU32();
        for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
            uint32_t frame = r.EncodedU32();
            labels.emplace_back(frame, r.String());
        }
        timeline.scenes = std::move(scenes);
        // Without labels here, the FrameLabel tags keep theirs.
        if (!labels.empty()) {
            // The scene tag's labels replace every label list entry gathered before. The scenes
            // are stored even when no labels come.
            timeline.labelList = std::move(labels);
            sceneLabels_ = true;
        }
    }

    // Records one more definition may hold: the per-shape limit within what the movie has left.
    size_t RecordLimit() const { return std::min(movie_.limits.maxShapeRecords, movie_.limits.maxMovieRecords - recordsUsed_); }
    // The sum is capped at maxMovieRecords, so the subtraction in RecordLimit never wraps.
    // Example: with a cap of 1000, 990 used and 20 spent, used becomes 1000 and RecordLimit
    // returns 0.
    void Spend(size_t records) { recordsUsed_ = std::min(movie_.limits.maxMovieRecords, recordsUsed_ + records); }

    // actionRecordsUsed_ never exceeds the limit because SpendActions caps it, so this cannot
    // wrap.
    size_t ActionRecordsLeft() const { return movie_.limits.script.actionRecords - actionRecordsUsed_; }
    void SpendActions(size_t records) {
        actionRecordsUsed_ = std::min(movie_.limits.script.actionRecords, actionRecordsUsed_ + records);
    }
    // Every program marks the movie as scripted, even an empty one, and its records count against
    // the movie's budget.
    ActionProgram ReadProgram(std::span<const uint8_t> bytes) {
        movie_.hasScripts = true;
        ActionProgram program = ReadActions(bytes, ActionRecordsLeft());
        SpendActions(program->records.size());
        return program;
    }

    void Define(uint16_t id, Character&& c) {
        movie_.dictionary[id] = std::make_unique<const Character>(std::move(c));
        // A stream pending under this id is dropped, so the newer definition wins when
        // DefineVideos runs.
        videos_.erase(id);
    }

    void ReadDefinition(const TagView& tag, SwfBitReader& r) {
        switch (tag.code) {
        case kDefineShape:
        case kDefineShape2:
        case kDefineShape3:
        case kDefineShape4: {
            int version = tag.code == kDefineShape ? 1 : tag.code == kDefineShape2 ? 2 : tag.code == kDefineShape3 ? 3 : 4;
            uint16_t id = r.U16();
            // The parse is limited to the records the movie has left, and only the records
            // actually read are then spent.
            ShapeData shape = ParseShape(r, version, RecordLimit());
            Spend(shape.records.size());
            Define(id, ShapeCharacter{BuildShapeGeometry(shape)});
            break;
        }
        case kDefineMorphShape:
        case kDefineMorphShape2: {
            uint16_t id = r.U16();
            MorphShapeData morph = ParseMorphShape(r, tag.code == kDefineMorphShape ? 1 : 2, RecordLimit());
            Spend(morph.startRecords.size() + morph.endRecords.size());
            Define(id, MorphCharacter{std::move(morph)});
            break;
        }
        case kDefineSound: {
            uint16_t id = r.U16();
            // The flags byte holds the format in bits 4-7, the rate code in bits 2-3, 16-bit
            // samples in bit 1 and stereo in bit 0.
            uint8_t flags = r.U8();
            SoundInfo s;
            s.format = flags >> 4;
            s.rateCode = (flags >> 2) & 3;
            s.sixteenBit = flags & 2;
            s.stereo = flags & 1;
            s.sampleCount = r.U32();
            // The 7 bytes are the id, the flags and the sample count; MP3 adds 2 for its seek
            // samples. Example: a 100-byte MP3 tag gives 91 data bytes.
            size_t head = 7 + (s.format == 2 ? 2 : 0);
            s.dataBytes = static_cast<uint32_t>(tag.data.size() > head ? tag.data.size() - head : 0);
            movie_.sounds[id] = s;
            break;
        }
        case kExportAssets: {
            uint16_t count = r.U16();
            for (uint16_t i = 0; i < count; ++i) {
                uint16_t id = r.U16();
                std::string name = r.String();
                // The first frame that exported a name is kept, while a later export of the same
                // name takes over its id. Definitions are read only at the top level, so root is
                // the timeline being read.
                movie_.exportFrames.try_emplace(name, static_cast<uint32_t>(movie_.root.frames.size()));
                movie_.exports[name] = id;
            }
            break;
        }
        case kJpegTables:
            // A later JPEGTables tag replaces the earlier one. Bitmaps are stored undecoded, so
            // the tables in place at load end are the ones decoding sees.
            movie_.jpegTables.assign(tag.data.begin(), tag.data.end());
            break;
        case kDefineBits:
        case kDefineBitsJpeg2:
        case kDefineBitsJpeg3:
        case kDefineBitsJpeg4:
        case kDefineBitsLossless:
        case kDefineBitsLossless2: {
            uint16_t id = r.U16();
            auto rest = r.Rest();
            // The payload stays raw; DecodeBitmap turns it into pixels later, within a pixel
            // limit.
            Define(id, BitmapCharacter{tag.code, std::vector<uint8_t>(rest.begin(), rest.end())});
            break;
        }
        case kDefineFont:
        case kDefineFont2:
        case kDefineFont3: {
            FontCharacter f;
            // The font's id comes from the parsed font. Each glyph's records are spent, and
            // emplace keeps the first glyph for a code given twice.
            f.font = ParseFont(r, tag.code == kDefineFont ? 1 : tag.code == kDefineFont2 ? 2 : 3, RecordLimit());
            for (const ShapeData& glyph : f.font.glyphs) Spend(glyph.records.size());
            for (const ShapeData& glyph : f.font.glyphs) f.glyphs.push_back(GlyphGeometry(glyph));
            for (uint32_t i = 0; i < f.font.codes.size(); ++i) f.glyphOfCode.emplace(f.font.codes[i], i);
            uint16_t id = f.font.id;
            Define(id, std::move(f));
            break;
        }
        case kDefineFontInfo:
        case kDefineFontInfo2: {
            // The name, style and character codes of a first-version font, defined before.
            uint16_t id = r.U16();
            auto it = movie_.dictionary.find(id);
            const auto* known = it != movie_.dictionary.end() ? std::get_if<FontCharacter>(it->second.get()) : nullptr;
            if (!known) break;
            // A copy is changed and stored back, because dictionary entries are const.
            FontCharacter f = *known;
            auto name = r.Bytes(r.U8());
            f.font.name.assign(name.begin(), name.end());
            while (!f.font.name.empty() && f.font.name.back() == '\0') f.font.name.pop_back();
            uint8_t flags = r.U8();
            if (tag.code == kDefineFontInfo2) r.U8();  // language
            f.font.bold = flags & 0x02;
            f.font.italic = flags & 0x04;
            bool wide = flags & 0x01;
            f.font.codes.clear();
            f.glyphOfCode.clear();
            // Codes are read for at most as many glyphs as the font has, and while bytes remain.
            // Example: 3 glyphs, wide codes and 5 bytes left give 2 codes.
            for (size_t i = 0; i < f.glyphs.size() && r.Remaining() >= (wide ? 2u : 1u); ++i) {
                f.font.codes.push_back(wide ? r.U16() : r.U8());
                f.glyphOfCode.emplace(f.font.codes.back(), static_cast<uint32_t>(i));
            }
            movie_.dictionary[id] = std::make_unique<const Character>(std::move(f));
            break;
        }
        case kDefineText:
        case kDefineText2: {
            uint16_t id = r.U16();
            Define(id, TextCharacter{ParseText(r, tag.code == kDefineText ? 1 : 2)});
            break;
        }
        case kDefineEditText: {
            uint16_t id = r.U16();
            Define(id, ParseEditText(r));
            break;
        }
        case kCsmTextSettings: {
            // Anti-aliasing settings of a text field defined before; static text draws as usual.
            uint16_t id = r.U16();
            auto it = movie_.dictionary.find(id);
            const auto* known = it != movie_.dictionary.end() ? std::get_if<EditTextCharacter>(it->second.get()) : nullptr;
            if (!known) break;
            EditTextCharacter f = *known;
            uint8_t flags = r.U8();
            // Example: flags 0x58 gives a top two bits value of 1, so advanced anti-aliasing is
            // on. Its grid fit bits give 3, which is clamped to 2.
            f.advancedAntiAlias = (flags >> 6) == 1;
            f.gridFit = static_cast<uint8_t>(std::min((flags >> 3) & 7, 2));
            f.thickness = r.Float32();
            f.sharpness = r.Float32();
            movie_.dictionary[id] = std::make_unique<const Character>(std::move(f));
            break;
        }
        case kDefineButton:
        case kDefineButton2: {
            uint16_t id = r.U16();
            SpriteCharacter button;
            button.button = true;
            // Button actions go through ReadProgram, so they count against the same action budget
            // as frame scripts.
            ButtonDefinition definition = ParseButton(r, tag.code == kDefineButton ? 1 : 2,
                                                      [this](std::span<const uint8_t> bytes) { return ReadProgram(bytes); });
            std::vector<FrameCommand> up;
            for (const ButtonRecord& b : definition.records) {
                // Only up-state records go into the button's one-frame timeline; buttonRecords
                // keeps every state for the rest.
                if (!b.up) continue;
                up.push_back(ButtonPlacement(b));
            }
            button.timeline.frames.push_back(std::move(up));
            button.buttonRecords = std::move(definition.records);
            button.buttonActions = std::move(definition.actions);
            button.trackAsMenu = definition.trackAsMenu;
            Define(id, std::move(button));
            break;
        }
        case kDefineVideoStream: {
            VideoStreamInfo info = ParseDefineVideoStream(r);
            // Replaces what the id named before, as any definition does.
            movie_.dictionary.erase(info.characterId);
            videos_[info.characterId] = VideoStream{info, {}};
            break;
        }
        case kDefineBinaryData: {
            uint16_t id = r.U16();
            r.U32();  // reserved
            std::span<const uint8_t> rest = r.Rest();
            movie_.binaryData[id].assign(rest.begin(), rest.end());
            break;
        }
        case kDefineSprite: {
            uint16_t id = r.U16();
            SpriteCharacter sprite;
            // A stated count of 0 still gives frameCount 1, while declaredFrames keeps the 0.
            sprite.timeline.declaredFrames = r.U16();
            sprite.timeline.frameCount = std::max<uint32_t>(1, sprite.timeline.declaredFrames);
            std::span<const uint8_t> tags = r.Rest();
            sprite.byteLength = static_cast<uint32_t>(tags.size());
            // With topLevel false, definitions inside the clip are skipped, but the shared record
            // budgets still apply.
            ReadTimeline(tags, sprite.timeline, false);
            // Older players play the frames a clip holds, whatever count it states.
            if (!movie_.actionScript3)
                sprite.timeline.frameCount = std::max<uint32_t>(1, sprite.timeline.frames.size());
            Define(id, std::move(sprite));
            break;
        }
        default:
            break;  // sounds, scripts, metadata and unknown tags are passed over
        }
    }

    Movie& movie_;
    std::map<uint16_t, VideoStream> videos_;

    // The player reads the main timeline's definitions as its frames come: a placement
    // there that names a character defined further on, or never, places nothing (a move
    // still moves what stands there). Clips run later, when more may be defined.
    bool KeepPlacement(PlaceCommand& p, bool topLevel) const {
        // A placement is kept when it is inside a clip, names no character, or names a known
        // character or pending stream. Otherwise the id is cleared, and it survives only as a
        // move.
        if (!topLevel || !p.characterId || movie_.Find(*p.characterId) || videos_.count(*p.characterId)) return true;
        p.characterId.reset();
        return p.move;
    }
    size_t recordsUsed_ = 0;
    bool sceneLabels_ = false;  // DefineSceneAndFrameLabelData gave the main timeline its labels
    size_t actionRecordsUsed_ = 0;
};

}  // namespace

std::unique_ptr<Movie> LoadMovie(std::span<const uint8_t> file, const MovieLimits& limits) {
    SwfFile swf = ReadSwfFile(file, limits);
    auto movie = std::make_unique<Movie>();
    movie->header = swf.header;
    movie->limits = limits;
    // frameCount is at least 1, while declaredFrames keeps the header's value.
    movie->root.declaredFrames = swf.header.frameCount;
    movie->root.frameCount = std::max<uint32_t>(1, swf.header.frameCount);
    Loader loader(*movie);
    loader.ReadTimeline(std::span<const uint8_t>(swf.body).subspan(swf.tagsOffset), movie->root, true);
    // This must come after ReadTimeline, because VideoFrame tags anywhere in the file add to
    // streams defined earlier.
    loader.DefineVideos();
    if (movie->actionScript3) {
        const uint32_t length = swf.header.fileLength;
        // The length is the header's value, written little-endian. Example: 0x00012345 gives the
        // bytes 45 23 01 00 after F, W, S and the version.
        const uint8_t head[8] = {'F', 'W', 'S', swf.header.version, uint8_t(length), uint8_t(length >> 8),
                                 uint8_t(length >> 16), uint8_t(length >> 24)};
        auto bytes = std::make_shared<std::vector<uint8_t>>(std::begin(head), std::end(head));
        bytes->resize(sizeof head + swf.body.size());
        std::copy(swf.body.begin(), swf.body.end(), bytes->begin() + sizeof head);
        movie->fileBytes = std::move(bytes);
    }
    // Older players play every frame the file holds, past a header count that says fewer.
    if (!movie->actionScript3)
        movie->root.frameCount = std::max<uint32_t>(movie->root.frameCount, movie->root.frames.size());
    return movie;
}

std::unique_ptr<Movie> LoadMovieFile(const std::string& path, const MovieLimits& limits) {
    // The read is capped at maxFileBytes before any parsing starts.
    std::vector<uint8_t> bytes = platform::ReadWholeFile(path, limits.maxFileBytes);
    return LoadMovie(bytes, limits);
}

// Each glyph index is mapped through its record's font codes. Records whose font id names no font,
// and indexes past the code table, add nothing.
std::u16string Movie::StaticText(uint16_t id) const {
    std::u16string out;
    const Character* c = Find(id);
    const auto* text = c ? std::get_if<TextCharacter>(c) : nullptr;
    if (!text) return out;
    for (const TextRecord& record : text->text.records) {
        const Character* f = Find(record.fontId);
        const auto* font = f ? std::get_if<FontCharacter>(f) : nullptr;
        if (!font) continue;
        for (const GlyphEntry& g : record.glyphs)
            if (g.index < font->font.codes.size()) out.push_back(static_cast<char16_t>(font->font.codes[g.index]));
    }
    return out;
}

}  // namespace flash
