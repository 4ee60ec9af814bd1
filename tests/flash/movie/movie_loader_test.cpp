// Movie bytes to the model: definitions, timelines, compressed bodies, and how broken
// or hostile files are met (skipped tags, cut streams, self-containing clips, limits).
#include "flash/movie/movie_loader.h"

#include <gtest/gtest.h>

#include "flash/avm1/action_script_machine.h"
#include "flash/display/movie_runner.h"
#include "flash/player_test_util.h"

using namespace swftest;

namespace {

constexpr RGBA kRed{255, 0, 0, 255};

std::unique_ptr<flash::Movie> Load(const MovieBuilder& m, flash::MovieLimits limits = {}) {
    Bytes bytes = m.Build();
    return flash::LoadMovie(bytes, limits);
}

TEST(MovieLoader, ReadsHeaderDefinitionsAndFramesFromPlainAndCompressedFiles) {
    for (const char* signature : {"FWS", "CWS", "ZWS"}) {
        MovieBuilder m;
        m.signature = signature;
        m.frameRate = 0x1880;
        m.Add(SetBackgroundColor(1, 2, 3));
        m.Add(RectangleShape(7, 0, 0, 100, 100, kRed));
        m.Add(PlaceObject(7, 1, Matrix{})).Add(ShowFrame());
        m.Add(FrameLabel("second")).Add(RemoveObject2(1)).Add(ShowFrame());
        auto movie = Load(m);
        EXPECT_EQ(movie->header.compressed, std::string(signature) != "FWS");
        EXPECT_EQ(movie->header.frameRate, 0x1880);
        EXPECT_EQ(movie->header.frame.xMax, 11000);
        EXPECT_EQ(movie->root.frameCount, 2u);
        ASSERT_EQ(movie->root.frames.size(), 2u);
        EXPECT_EQ(movie->root.labels.at(1), "second");
        ASSERT_TRUE(movie->backgroundColor);
        EXPECT_EQ(movie->backgroundColor->b, 3);
        ASSERT_NE(movie->Find(7), nullptr);
        EXPECT_TRUE(std::holds_alternative<flash::ShapeCharacter>(*movie->Find(7)));
    }
}

TEST(MovieLoader, AnLzmaMovieThatOverstatesItsSizesUnpacksWhatIsThereWithinTheLimit) {
    MovieBuilder m;
    m.signature = "ZWS";
    m.Add(RectangleShape(7, 0, 0, 100, 100, kRed));
    m.Add(PlaceObject(7, 1, Matrix{})).Add(ShowFrame()).Add(ShowFrame());
    Bytes bytes = m.Build();
    // The header claims 4 GB unpacked and a 4 GB dictionary.
    for (int i = 4; i < 8; ++i) bytes[i] = 0xFF;
    for (int i = 13; i < 17; ++i) bytes[i] = 0xFF;
    flash::MovieLimits limits;
    limits.maxBodyBytes = 1 << 20;
    auto movie = flash::LoadMovie(bytes, limits);
    EXPECT_EQ(movie->root.frames.size(), 2u);
    EXPECT_NE(movie->Find(7), nullptr);
    // Cut anywhere: a movie of what was unpacked, or a clear error.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Bytes cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
        try {
            flash::LoadMovie(cut, limits);
        } catch (const flash::EMovieFormat&) {
        }
    }
}

TEST(MovieLoader, RefusesWhatIsNoMovie) {
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"too short", {'F', 'W', 'S'}},
        {"wrong signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"LZMA header cut short", {'Z', 'W', 'S', 13, 30, 0, 0, 0, 1, 2, 3, 4, 5}},
        {"header cut inside the rectangle", {'F', 'W', 'S', 6, 30, 0, 0, 0, 0x78, 0}},
    };
    for (const Case& c : cases) EXPECT_THROW(flash::LoadMovie(c.bytes, {}), flash::EMovieFormat) << c.name;
}

TEST(MovieLoader, SkipsAMalformedDefinitionAndKeepsTheRest) {
    MovieBuilder m;
    m.Add(RawTag(kDefineShape3, {1, 0, 0xFF}));  // id 1, then a rectangle cut short
    m.Add(RectangleShape(2, 0, 0, 100, 100, kRed));
    m.Add(RawTag(12, {0x07, 0x00}));               // DoAction: Stop, End
    m.Add(RawTag(1000 & 0x3FF, {1, 2, 3, 4}));     // an unknown tag
    m.Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
    auto movie = Load(m);
    EXPECT_EQ(movie->Find(1), nullptr);
    EXPECT_NE(movie->Find(2), nullptr);
    ASSERT_EQ(movie->root.frames.size(), 1u);
    ASSERT_EQ(movie->root.frames[0].size(), 2u);
    EXPECT_TRUE(std::holds_alternative<flash::ActionCommand>(movie->root.frames[0][0]));
    EXPECT_TRUE(std::holds_alternative<flash::PlaceCommand>(movie->root.frames[0][1]));
}

TEST(MovieLoader, APlacementNamesOnlyCharactersDefinedBeforeIt) {
    MovieBuilder m;
    m.Add(RectangleShape(2, 0, 0, 100, 100, kRed));
    // A clip runs later, when its characters may be there: it keeps what it names.
    m.Add(DefineSprite(4, 1, {PlaceObject(3, 1, Matrix{}), ShowFrame()}));
    m.Add(PlaceObject(2, 1, Matrix{}));   // defined before: placed
    m.Add(PlaceObject(3, 2, Matrix{}));   // defined in a later frame: nothing
    m.Add(PlaceObject(9, 3, Matrix{}));   // never defined: nothing
    Place move;
    move.depth = 1;
    move.characterId = 3;
    move.move = true;
    move.matrix = Matrix{};
    m.Add(PlaceObject2(move));           // a move naming it still moves what is there
    m.Add(ShowFrame());
    m.Add(RectangleShape(3, 0, 0, 100, 100, kRed));
    m.Add(PlaceObject(3, 2, Matrix{})).Add(ShowFrame());
    auto movie = Load(m);
    ASSERT_EQ(movie->root.frames.size(), 2u);
    const auto& first = movie->root.frames[0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(std::get<flash::PlaceCommand>(first[0]).characterId, std::optional<uint16_t>(2));
    const auto& moved = std::get<flash::PlaceCommand>(first[1]);
    EXPECT_TRUE(moved.move);
    EXPECT_FALSE(moved.characterId);
    EXPECT_TRUE(moved.matrix);
    ASSERT_EQ(movie->root.frames[1].size(), 1u);
    EXPECT_EQ(std::get<flash::PlaceCommand>(movie->root.frames[1][0]).characterId, std::optional<uint16_t>(3));
    const flash::Timeline* sprite = movie->TimelineOf(4);
    ASSERT_TRUE(sprite && !sprite->frames.empty() && sprite->frames[0].size() == 1u);
    EXPECT_EQ(std::get<flash::PlaceCommand>(sprite->frames[0][0]).characterId, std::optional<uint16_t>(3));
}

TEST(MovieLoader, AMalformedFrameTagEndsTheTimelineWhereItStands) {
    MovieBuilder m;
    m.Add(RectangleShape(2, 0, 0, 100, 100, kRed));
    m.Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
    m.Add(RawTag(26, {0x02})).Add(ShowFrame());  // PlaceObject2 naming a character but cut short
    m.Add(PlaceObject(2, 2, Matrix{})).Add(ShowFrame());
    auto movie = Load(m);
    EXPECT_EQ(movie->root.frames.size(), 1u);
    EXPECT_FALSE(movie->root.complete);
    // A whole movie is complete; a malformed definition is passed over without ending it.
    MovieBuilder whole;
    whole.Add(RawTag(kDefineShape3, {1, 0, 0xFF})).Add(ShowFrame()).Add(ShowFrame());
    auto wholeMovie = Load(whole);
    EXPECT_EQ(wholeMovie->root.frames.size(), 2u);
    EXPECT_TRUE(wholeMovie->root.complete);
}

TEST(MovieLoader, ATagRunningPastTheEndEndsTheTimelineThere) {
    MovieBuilder m;
    m.appendEnd = false;
    m.Add(RectangleShape(2, 0, 0, 100, 100, kRed));
    m.Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
    m.Add(ShowFrame());
    Bytes bytes = m.Build();
    // A long tag header claiming far more bytes than follow.
    for (uint8_t b : {0xBF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 1, 2, 3}) bytes.push_back(b);
    auto movie = flash::LoadMovie(bytes, {});
    EXPECT_EQ(movie->root.frames.size(), 2u);
    // A compressed body cut in the middle keeps what inflated.
    m.signature = "CWS";
    Bytes cut = m.Build();
    cut.resize(cut.size() - 4);
    EXPECT_NO_THROW(flash::LoadMovie(cut, {}));
}

TEST(MovieLoader, SelfContainingClipsStopAtTheNestingLimit) {
    MovieBuilder m;
    m.Add(DefineSprite(1, 2, {PlaceObject(1, 1, Matrix::Translate(20, 20)), ShowFrame(), ShowFrame()}));
    m.Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame()).Add(ShowFrame());
    flash::MovieLimits limits;
    limits.maxNesting = 6;
    auto movie = Load(m, limits);
    flash::MovieRunner runner(*movie, flash::NewActionScriptMachine(*movie));
    flash::StageState state = runner.Load();
    for (int i = 0; i < 5; ++i) runner.Tick(state);
    const flash::DisplayObject& root = state.root;
    int depth = 0;
    for (const flash::DisplayObject* o = &root; !o->children.empty(); o = &o->children[0]) ++depth;
    EXPECT_LE(depth, limits.maxNesting + 2);
    // And the player draws it without running away.
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, m);
    player.SetSize(10, 10);
    player.GotoFrame(2);
    EXPECT_NO_THROW(flashtest::Paint(player));
}

TEST(MovieLoader, ZeroFramesInTheHeaderStillShowsAFrame) {
    MovieBuilder m;
    m.frameCount = 0;
    m.Add(RectangleShape(2, 0, 0, 11000, 8000, kRed)).Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, m);
    EXPECT_EQ(player.TotalFrames(), 0);
    player.GotoFrame(5);
    EXPECT_EQ(player.CurrentFrame(), 1);
    player.SetSize(20, 20);
    EXPECT_EQ(flashtest::PixelAt(flashtest::Paint(player), 10, 10), 0xFF0000u);
    EXPECT_TRUE(player.AdvanceFrame());
    // The model keeps the count as stored beside the one it plays.
    auto movie = Load(m);
    EXPECT_EQ(movie->root.declaredFrames, 0u);
    EXPECT_EQ(movie->root.frameCount, 1u);
}

}  // namespace

namespace {

size_t CountObjects(const flash::DisplayObject& o) {
    size_t n = o.children.size();
    for (const flash::DisplayObject& c : o.children) n += CountObjects(c);
    return n;
}

TEST(MovieLoader, ClipsPlacingClipsStayWithinTheObjectBudget) {
    // Each level places 40 copies of the one below: 40^4 objects if nothing stopped it.
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 20, 20, kRed));
    for (uint16_t level = 2; level <= 5; ++level) {
        std::vector<Tag> tags;
        for (uint16_t d = 1; d <= 40; ++d) tags.push_back(PlaceObject(level - 1, d, Matrix::Translate(d, 0)));
        tags.push_back(ShowFrame());
        tags.push_back(ShowFrame());
        m.Add(DefineSprite(level, 2, tags));
    }
    m.Add(PlaceObject(5, 1, Matrix{})).Add(ShowFrame()).Add(ShowFrame());
    flash::MovieLimits limits;
    limits.maxDisplayObjects = 5000;
    auto movie = Load(m, limits);
    flash::MovieRunner runner(*movie, flash::NewActionScriptMachine(*movie));
    flash::StageState state = runner.Load();
    EXPECT_LE(CountObjects(state.root), limits.maxDisplayObjects);
    for (int i = 0; i < 4; ++i) runner.Tick(state);
    EXPECT_LE(CountObjects(state.root), limits.maxDisplayObjects);
}

TEST(MovieLoader, ShapesOverTheRecordLimitsAreSkipped) {
    ShapeBuilder big(3);
    int fill = big.AddFill(FillStyle::SolidColor(kRed));
    big.Fill1(fill).MoveTo(0, 0);
    for (int i = 1; i <= 300; ++i) big.LineTo(i * 10, (i % 2) * 10);
    MovieBuilder m;
    m.Add(big.Build(1, Rect{0, 3000, 0, 10}));
    m.Add(RectangleShape(2, 0, 0, 100, 100, kRed));
    m.Add(RectangleShape(3, 0, 0, 100, 100, kRed));
    flash::MovieLimits limits;
    limits.maxShapeRecords = 100;
    auto movie = Load(m, limits);
    EXPECT_EQ(movie->Find(1), nullptr) << "over the per-shape limit";
    EXPECT_NE(movie->Find(2), nullptr);
    // The movie-wide budget runs out with the first shape (301 records).
    limits.maxShapeRecords = 1000;
    limits.maxMovieRecords = 303;
    movie = Load(m, limits);
    EXPECT_NE(movie->Find(1), nullptr);
    EXPECT_EQ(movie->Find(2), nullptr);
    EXPECT_EQ(movie->Find(3), nullptr);
}

// Video frames stand wherever the movie puts them (main timeline or a clip's) and join the
// stream they name; frames of streams never defined are dropped; a later definition of
// the id replaces the stream.
TEST(MovieLoader, GathersVideoFramesIntoTheirStreams) {
    MovieBuilder m;
    m.Add(DefineVideoStream({.id = 5, .numFrames = 3, .width = 160, .height = 120, .deblocking = 2,
                             .smoothing = true, .codecId = 4}));
    m.Add(VideoFrame(5, 0, {0xA0, 0xA1}));
    m.Add(VideoFrame(9, 0, {0xEE}));  // no such stream
    m.Add(DefineSprite(6, 1, {VideoFrame(5, 2, {0xC0}), ShowFrame()}));
    m.Add(ShowFrame());
    m.Add(VideoFrame(5, 1, {0xB0}));
    m.Add(VideoFrame(5, 0, {0xFF}));  // the frame number again: the first one stands
    m.Add(RawTag(kDefineVideoStream, {7, 0, 1}));  // cut short: passed over
    m.Add(DefineVideoStream({.id = 8, .codecId = 2}));
    m.Add(RectangleShape(8, 0, 0, 100, 100, kRed));
    m.Add(ShowFrame());
    auto movie = Load(m);
    const auto* video = std::get_if<flash::VideoCharacter>(movie->Find(5));
    ASSERT_NE(video, nullptr);
    const flash::VideoStreamInfo& info = video->stream.info;
    EXPECT_EQ(info.characterId, 5);
    EXPECT_EQ(info.numFrames, 3);
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 120);
    EXPECT_EQ(info.deblocking, 2);
    EXPECT_TRUE(info.smoothing);
    EXPECT_EQ(info.codecId, 4);
    using Frames = std::map<uint16_t, std::vector<uint8_t>>;
    EXPECT_EQ(video->stream.frames, (Frames{{0, {0xA0, 0xA1}}, {1, {0xB0}}, {2, {0xC0}}}));
    EXPECT_EQ(movie->Find(9), nullptr);
    EXPECT_EQ(movie->Find(7), nullptr);
    ASSERT_NE(movie->Find(8), nullptr);
    EXPECT_TRUE(std::holds_alternative<flash::ShapeCharacter>(*movie->Find(8)));
}

}  // namespace

namespace {

// Glyph shapes may be stored in another order than their offsets: each ends where the
// next shape in the table starts, not at the next glyph's offset.
TEST(MovieLoader, FontGlyphsStoredOutOfOrderKeepTheirShapes) {
    ShapeBuilder triangle(3), square(3);
    triangle.Fill1(1).MoveTo(0, 0).LineTo(100, 0).LineTo(0, 100).LineTo(0, 0);
    square.Fill1(1).MoveTo(0, 0).LineTo(100, 0).LineTo(100, 100).LineTo(0, 100).LineTo(0, 0);
    Bytes first = square.BuildBare(), second = triangle.BuildBare();
    // DefineFont2: wide offsets and codes, no name, two glyphs; glyph 0 (the triangle) is
    // stored after glyph 1 (the square).
    BitWriter w;
    w.WriteU16(5);
    w.WriteU8(0x0C);
    w.WriteU8(0);
    w.WriteU8(0);
    w.WriteU16(2);
    uint32_t tableStart = 12;  // two glyph offsets and the code table offset
    w.WriteU32(tableStart + static_cast<uint32_t>(first.size()));
    w.WriteU32(tableStart);
    w.WriteU32(tableStart + static_cast<uint32_t>(first.size() + second.size()));
    w.WriteBytes(first);
    w.WriteBytes(second);
    w.WriteU16('t');
    w.WriteU16('s');
    MovieBuilder m;
    m.Add(RawTag(kDefineFont2, w.Data())).Add(ShowFrame());
    auto movie = Load(m);
    const auto* f = std::get_if<flash::FontCharacter>(movie->Find(5));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->glyphs.size(), 2u);
    const size_t sides[] = {3, 4};
    for (size_t g = 0; g < 2; ++g) {
        ASSERT_EQ(f->glyphs[g].items.size(), 1u) << g;
        ASSERT_EQ(f->glyphs[g].items[0].contours.size(), 1u) << g;
        EXPECT_EQ(f->glyphs[g].items[0].contours[0].segments.size(), sides[g]) << g;
    }
}

TEST(MovieLoader, FontInfoNamesAFirstVersionFontAndItsCharacters) {
    // DefineFont 5 with two empty glyphs (offsets 4 and 5, each a bare end record), then
    // DefineFontInfo: name "Arial", bold, wide codes 'x' and U+4E2D.
    Bytes font = {5, 0, 4, 0, 5, 0, 0x00, 0x00};
    Bytes info = {5, 0, 5, 'A', 'r', 'i', 'a', 'l', 0x03, 'x', 0, 0x2D, 0x4E};
    // A DefineFontInfo for an unknown font and one cut short are passed over.
    Bytes stray = {9, 0, 1, 'Z', 0x00};
    Bytes cut = {5, 0, 9, 'A'};
    MovieBuilder m;
    m.Add(RawTag(10, font)).Add(RawTag(13, info)).Add(RawTag(13, stray)).Add(RawTag(62, cut)).Add(ShowFrame());
    auto movie = Load(m);
    const auto* f = std::get_if<flash::FontCharacter>(movie->Find(5));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->font.name, "Arial");
    EXPECT_TRUE(f->font.bold);
    EXPECT_FALSE(f->font.italic);
    ASSERT_EQ(f->font.codes.size(), 2u);
    EXPECT_EQ(f->glyphOfCode.at('x'), 0u);
    EXPECT_EQ(f->glyphOfCode.at(0x4E2D), 1u);
    EXPECT_EQ(movie->Find(9), nullptr);
}

}  // namespace

namespace {
Tag DefineSoundTag(uint16_t id, uint8_t flags, uint32_t samples, size_t dataBytes) {
    Bytes body{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), flags};
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(samples >> (8 * i)));
    body.resize(body.size() + dataBytes);
    return RawTag(kDefineSound, body);
}
}  // namespace

TEST(MovieLoader, KeepsWhatDefineSoundSaysOfEachSound) {
    MovieBuilder m;
    m.Add(DefineSoundTag(1, 0x2E, 46080, 4182));  // MP3, 44 kHz, 16-bit mono: 2 bytes are seek samples
    m.Add(DefineSoundTag(2, 0x33, 5760, 100));    // raw little-endian, 5.5 kHz, stereo
    m.Add(ShowFrame());
    auto movie = Load(m);
    ASSERT_EQ(movie->sounds.size(), 2u);
    const flash::SoundInfo& mp3 = movie->sounds.at(1);
    EXPECT_EQ(mp3.format, 2);
    EXPECT_EQ(mp3.sampleCount, 46080u);
    EXPECT_EQ(mp3.dataBytes, 4180u);
    EXPECT_DOUBLE_EQ(mp3.Rate(), 44100);
    EXPECT_TRUE(mp3.sixteenBit);
    EXPECT_FALSE(mp3.stereo);
    const flash::SoundInfo& raw = movie->sounds.at(2);
    EXPECT_EQ(raw.dataBytes, 100u);
    EXPECT_DOUBLE_EQ(raw.Rate(), 5512.5);
    EXPECT_TRUE(raw.stereo);
}

TEST(MovieLoader, SceneDataGivesTheMainTimelineItsScenesAndLabels) {
    auto sceneTag = [](bool withLabels) {
        Bytes body{2, 0, 'A', 0, 1, 'B', 0};
        if (withLabels) body.insert(body.end(), {2, 1, 'x', 0, 1, 'x', 0});
        else body.push_back(0);
        return RawTag(86, body);
    };
    for (bool withLabels : {true, false}) {
        MovieBuilder m;
        m.Add(sceneTag(withLabels)).Add(FrameLabel("tag")).Add(ShowFrame()).Add(ShowFrame());
        auto movie = Load(m);
        ASSERT_EQ(movie->root.scenes.size(), 2u);
        EXPECT_EQ(movie->root.scenes[1].offset, 1u);
        EXPECT_EQ(movie->root.scenes[1].name, "B");
        // Labels the scene data gives replace the FrameLabel tags', duplicates and all.
        std::vector<std::pair<uint32_t, std::string>> labels =
            withLabels ? std::vector<std::pair<uint32_t, std::string>>{{1, "x"}, {1, "x"}}
                       : std::vector<std::pair<uint32_t, std::string>>{{0, "tag"}};
        EXPECT_EQ(movie->root.labelList, labels) << withLabels;
    }
}
