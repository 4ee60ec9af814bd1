// Event sounds and main-timeline sound streams written as raw files, and the refusals.
#include <gtest/gtest.h>

#include <map>

#include "platform/exceptions.h"
#include "swf/sound_extractor.h"
#include "swf/sound_tags.h"
#include "swf/swf_errors.h"
#include "swf_test_files.h"

using namespace swftest;
using swf::ExtractSwfSounds;

namespace {

// Sound formats are given by their format code alone. The expected names below show code 2 writing
// .MP3 and codes 1 and 0 writing .WAV.
const SoundFormat kMp3{.format = 2};
const SoundFormat kAdpcm{.format = 1};
const SoundFormat kRaw{.format = 0};

// Bytes count up from first and wrap past 255, so blocks are told apart by content: Fill(3, 0xFE)
// gives FE FF 00.
Bytes Fill(size_t n, uint8_t first)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// What an event-sound file holds: the tag body without its 2-byte id.
Bytes EventFile(const Tag& defineSound) { return Bytes(defineSound.body.begin() + 2, defineSound.body.end()); }
// MP3 stream blocks are expected without their first 4 bytes, as StreamsAreNumberedWithoutGaps
// shows.
Bytes Drop4(const Bytes& b) { return Bytes(b.begin() + 4, b.end()); }

using FileMap = std::map<std::string, Bytes>;

}  // namespace

class SoundExtractorTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The extractor writes into out/, which must exist before each test.
        std::filesystem::create_directory(Path("out"));
    }
    // Extracts from a.swf into out/ and gives every file found there.
    FileMap Extract(const MovieBuilder& m, const std::string& name = "")
    {
        // The output prefix comes from name when one is given and otherwise from the movie file,
        // hence "a_". Each call is expected to succeed.
        EXPECT_TRUE(ExtractSwfSounds(Write("a.swf", m.Build()), Path("out/"), name));
        return Files(Path("out"));
    }
    // Takes raw bytes for movies MovieBuilder cannot produce, such as ones cut short.
    FileMap Extract(const Bytes& movie)
    {
        EXPECT_TRUE(ExtractSwfSounds(Write("a.swf", movie), Path("out/")));
        return Files(Path("out"));
    }
};

TEST_F(SoundExtractorTest, EventSoundsNamedByIdAndFormat)
{
    const Tag mp3 = DefineSound(3, kMp3, 1152, Fill(40, 0x10));
    const Tag adpcm = DefineSound(7, kAdpcm, 500, Fill(30, 0x80));
    MovieBuilder m;
    m.Add(mp3).Add(ShowFrame()).Add(adpcm);
    // Each event sound gets its own file named by its id and its format's extension, whatever
    // frame it sits in.
    EXPECT_EQ(Extract(m), (FileMap{{"a_SOUND3.MP3", EventFile(mp3)}, {"a_SOUND7.WAV", EventFile(adpcm)}}));
}

TEST_F(SoundExtractorTest, OtherFormatsKeepTheLastEventExtension)
{
    // Formats 6 and 3 have no extension of their own. They reuse the extension of the event sound
    // before them (.MP3 after sound 2), or .WAV when there is none.
    const Tag nelly1 = DefineSound(1, {.format = 6}, 10, Fill(5, 1));
    const Tag mp3 = DefineSound(2, kMp3, 10, Fill(5, 2));
    const Tag raw3 = DefineSound(3, {.format = 3}, 10, Fill(5, 3));
    const Tag raw = DefineSound(4, kRaw, 10, Fill(5, 4));
    MovieBuilder m;
    // The stream's own extension does not leak into the event sounds.
    m.Add(nelly1).Add(mp3).Add(SoundStreamHead(kAdpcm, 100)).Add(raw3).Add(raw);
    EXPECT_EQ(Extract(m), (FileMap{{"a_SOUND1.WAV", EventFile(nelly1)},
                                   {"a_SOUND2.MP3", EventFile(mp3)},
                                   {"a_SOUND3.MP3", EventFile(raw3)},
                                   {"a_SOUND4.WAV", EventFile(raw)}}));
}

TEST_F(SoundExtractorTest, StreamsAreNumberedWithoutGaps)
{
    std::vector<Bytes> mp3Blocks, adpcmBlocks;
    MovieBuilder m;
    m.Add(SoundStreamHead(kMp3, 1152));
    // Five MP3 blocks of 20 to 24 bytes; each loses 4 bytes and they join into StreamSound1.
    for (int i = 0; i < 5; ++i) {
        mp3Blocks.push_back(Fill(20 + i, static_cast<uint8_t>(10 * i)));
        m.Add(SoundStreamBlock(mp3Blocks.back())).Add(ShowFrame());
    }
    // A head with no blocks before the next head uses up no number.
    m.Add(SoundStreamHead(kMp3, 1152, true)).Add(SoundStreamHead(kAdpcm, 100));
    for (int i = 0; i < 2; ++i) {
        adpcmBlocks.push_back(Fill(9, static_cast<uint8_t>(100 + i)));
        m.Add(SoundStreamBlock(adpcmBlocks.back())).Add(ShowFrame());
    }
    Bytes first, second;
    for (const Bytes& b : mp3Blocks)
        first = Concat({first, Drop4(b)});
    // ADPCM blocks are kept whole, unlike the MP3 ones.
    second = Concat(adpcmBlocks);
    EXPECT_EQ(Extract(m), (FileMap{{"a_StreamSound1.MP3", first}, {"a_StreamSound2.WAV", second}}));
}

TEST_F(SoundExtractorTest, StreamEdgeCases)
{
    const Bytes b1 = Fill(12, 1), b2 = Fill(7, 50), b3 = Fill(3, 90);
    const Tag event = DefineSound(9, kRaw, 4, Fill(8, 200));
    struct Case {
        const char* name;
        std::vector<Tag> tags;
        bool appendEnd;
        FileMap files;
    } cases[] = {
        {"head 18 of 4 bytes and head 45 of 6 bytes are passed over by their length",
         {SoundStreamHead(kAdpcm, 10), SoundStreamBlock(b1), SoundStreamHead(kMp3, 10, true), SoundStreamBlock(b2)},
         true,
         {{"a_StreamSound1.WAV", b1}, {"a_StreamSound2.MP3", Drop4(b2)}}},
        {"blocks before any head are kept whole as .WAV",
         {SoundStreamBlock(b1), SoundStreamBlock(b2), SoundStreamHead(kMp3, 10), SoundStreamBlock(b2)},
         true,
         {{"a_StreamSound1.WAV", Concat({b1, b2})}, {"a_StreamSound2.MP3", Drop4(b2)}}},
        {"MP3 blocks of 4 bytes or fewer add nothing",
         {SoundStreamHead(kMp3, 10), SoundStreamBlock(Fill(4, 0)), SoundStreamBlock(b3), SoundStreamHead(kRaw, 1),
          SoundStreamBlock(b3)},
         true,
         {{"a_StreamSound1.WAV", b3}}},
        {"an event sound in the middle of a stream",
         {SoundStreamHead(kRaw, 10), SoundStreamBlock(b1), event, SoundStreamBlock(b2)},
         true,
         {{"a_StreamSound1.WAV", Concat({b1, b2})}, {"a_SOUND9.WAV", EventFile(event)}}},
        {"no End: collected blocks are still written",
         {SoundStreamHead(kRaw, 10), SoundStreamBlock(b1)},
         false,
         {{"a_StreamSound1.WAV", b1}}},
        {"tags after End are not read",
         {SoundStreamHead(kRaw, 10), SoundStreamBlock(b1), End(), event, SoundStreamBlock(b2)},
         false,
         {{"a_StreamSound1.WAV", b1}}},
        {"sounds inside a sprite are not visited",
         {DefineSprite(5, 1, {event, SoundStreamHead(kRaw, 10), SoundStreamBlock(b2), ShowFrame(), End()}),
          SoundStreamBlock(b1)},
         true,
         {{"a_StreamSound1.WAV", b1}}},
        {"long-form tags",
         {RawTag(kDefineSound, event.body, true), RawTag(kSoundStreamBlock, b1, true)},
         true,
         {{"a_SOUND9.WAV", EventFile(event)}, {"a_StreamSound1.WAV", b1}}},
    };
    for (const Case& c : cases) {
        // The output folder is emptied for each case, so files from the case before do not count.
        std::filesystem::remove_all(Path("out"));
        std::filesystem::create_directory(Path("out"));
        MovieBuilder m;
        // Without End the walk must stop at the end of the data instead.
        m.appendEnd = c.appendEnd;
        m.Add(c.tags);
        EXPECT_EQ(Extract(m), c.files) << c.name;
    }
}

TEST_F(SoundExtractorTest, TagsShorterThanTheirFieldsAreNeverReadPast)
{
    const Bytes b1 = Fill(10, 1);
    // In the second case the id bytes 4, 1 read little-endian give 4 + 1 × 256 = 260, hence
    // a_SOUND260.WAV.
    struct Case {
        const char* name;
        std::vector<Tag> tags;
        FileMap files;
    } cases[] = {
        {"DefineSound of 2 bytes is skipped, one of 3 writes its format byte",
         {RawTag(kDefineSound, {1, 0}), RawTag(kDefineSound, {2, 0, 0x20})},
         {{"a_SOUND2.MP3", {0x20}}}},
        {"DefineSound of 5 bytes writes the 3 after its id",
         {RawTag(kDefineSound, {4, 1, 0x10, 0xAA, 0xBB})},
         {{"a_SOUND260.WAV", {0x10, 0xAA, 0xBB}}}},
        {"a head without its format byte keeps the format before it",
         {SoundStreamHead(kMp3, 10), SoundStreamBlock(b1), RawTag(kSoundStreamHead, {0}), SoundStreamBlock(b1)},
         {{"a_StreamSound1.MP3", Drop4(b1)}, {"a_StreamSound2.MP3", Drop4(b1)}}},
    };
    // Each case starts from an empty output folder, as in StreamEdgeCases.
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("out"));
        std::filesystem::create_directory(Path("out"));
        MovieBuilder m;
        m.Add(c.tags);
        EXPECT_EQ(Extract(m), c.files) << c.name;
    }
}

TEST_F(SoundExtractorTest, TagCutByTheEndOfTheFileEndsTheWalk)
{
    const Bytes b1 = Fill(10, 1);
    MovieBuilder m;
    m.appendEnd = false;
    m.Add(SoundStreamHead(kRaw, 10)).Add(SoundStreamBlock(b1)).Add(DefineSound(2, kRaw, 1, Fill(50, 0)));
    Bytes movie = m.Build();
    // Dropping the last byte cuts the DefineSound short. It is not written, but the stream
    // gathered before it still is.
    movie.pop_back();
    EXPECT_EQ(Extract(movie), (FileMap{{"a_StreamSound1.WAV", b1}}));

    // A long header whose 32-bit length would reach far past the data.
    MovieBuilder huge;
    huge.appendEnd = false;
    huge.Add(SoundStreamBlock(b1));
    // The appended record claims 0x7FFFFFFF body bytes and only 3 follow, so the walk ends there
    // and only the earlier block is written.
    movie = Concat({huge.Build(), {0xBF, 0x03, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}});
    EXPECT_EQ(Extract(movie), (FileMap{{"a_StreamSound1.WAV", b1}}));
}

TEST_F(SoundExtractorTest, TitleFromTheNameWhenGiven)
{
    const Tag sound = DefineSound(1, kRaw, 1, Fill(3, 0));
    MovieBuilder m;
    m.Add(sound);
    // The title is the file part of the given name without its last extension: "My Movie.v2", not
    // "My Movie".
    EXPECT_EQ(Extract(m, "/elsewhere/My Movie.v2.swf"), (FileMap{{"My Movie.v2_SOUND1.WAV", EventFile(sound)}}));
}

TEST_F(SoundExtractorTest, ReplacesAnEarlierFileOnlyWhenComplete)
{
    const Tag sound = DefineSound(1, kRaw, 1, Fill(3, 0));
    // An earlier file of the same name is replaced by the new content.
    Write("out/a_SOUND1.WAV", {'o', 'l', 'd'});
    MovieBuilder m;
    m.Add(sound);
    EXPECT_EQ(Extract(m), (FileMap{{"a_SOUND1.WAV", EventFile(sound)}}));
}

TEST_F(SoundExtractorTest, Refusals)
{
    auto movie = [](const char* sig, uint8_t version, std::vector<Tag> tags = {}) {
        MovieBuilder m;
        m.signature = sig;
        m.version = version;
        m.Add(tags);
        return m.Build();
    };
    // From the 23-byte v6 movie, 8 bytes hold only signature, version and length. The frame header
    // (9-byte rectangle plus 4 bytes) ends at 21, so 20 bytes stop inside it.
    const Bytes v6 = movie("FWS", 6);
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"compressed, even below version 5", movie("CWS", 4, {DefineSound(1, kRaw, 1, {1})}), swf::kMsgCompressedSwf},
        {"compressed", movie("CWS", 9, {DefineSound(1, kRaw, 1, {1})}), swf::kMsgCompressedSwf},
        {"not a movie", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}, swf::kMsgNotSwf},
        {"empty file", {}, swf::kMsgNotSwf},
        {"no version byte", Bytes{'F', 'W', 'S'}, swf::kMsgNotSwf},
        {"version 4", movie("FWS", 4, {DefineSound(1, kRaw, 1, {1})}), swf::kMsgSwfBelowVersion5},
        {"header only", Bytes(v6.begin(), v6.begin() + 8), swf::kMsgNotSwf},
        {"ends inside the frame header", Bytes(v6.begin(), v6.begin() + 20), swf::kMsgNotSwf},
        {"frame header and nothing more", Bytes(v6.begin(), v6.begin() + 21), swf::kMsgNoSound},
        {"no sound tags", movie("FWS", 5, {ShowFrame(), RectangleShape(1, 0, 0, 20, 20, {})}), swf::kMsgNoSound},
        {"a stream head alone", movie("FWS", 8, {SoundStreamHead(kMp3, 10)}), swf::kMsgNoSound},
    };
    // Every refusal must throw ESwfError with exactly its message and leave out/ empty.
    for (const Case& c : cases) {
        try {
            ExtractSwfSounds(Write("a.swf", c.file), Path("out/"));
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const swf::ESwfError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
        EXPECT_TRUE(Files(Path("out")).empty()) << c.name;
    }
    // A missing source raises the platform's open error, not an ESwfError.
    EXPECT_THROW(ExtractSwfSounds(Path("missing.swf"), Path("out/")), platform::EFOpenError);
}

TEST(SoundMessages, WordsAsTheUserSeesThem)
{
    // The messages are compared byte for byte, as the user sees them.
    EXPECT_STREQ(swf::kMsgCompressedSwf, "swf文件是压缩格式的,暂不支持!");
    EXPECT_STREQ(swf::kMsgNotSwf, "不是一个合法的swf文件!");
    EXPECT_STREQ(swf::kMsgSwfBelowVersion5, "该SWF文件不是Flash 5以上版本，本程序当前仅识别Flash 5以上格式SWF文件!");
    EXPECT_STREQ(swf::kMsgNoSound, "该SWF文件中未找到音频!");
}
