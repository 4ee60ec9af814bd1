// Real movies made by other tools: every one must give the stage size its reference
// picture has and the frame count its header holds, and compressed ones must inflate to
// the same bytes zlib gives in one piece.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "swf/sound_extractor.h"
#include "swf/sound_tags.h"
#include "swf/swf_decompress.h"
#include "swf/swf_errors.h"
#include "swf/swf_header_reader.h"
#include "swf/swf_kind.h"
#include "swf_test_files.h"

using namespace swftest;

namespace {

// QZ_CORPUS_DIR is set by the build; SetUp skips the tests when the manifest is not there.
const std::string kCorpus = std::string(QZ_CORPUS_DIR) + "/dev/";

struct CorpusMovie {
    std::string swf;
    std::string reference;
};

std::vector<CorpusMovie> Manifest()
{
    std::vector<CorpusMovie> movies;
    std::ifstream f(kCorpus + "manifest.tsv");
    std::string line;
    // Each later row needs three tab-separated fields. The first is not used, and shorter rows are
    // ignored.
    std::getline(f, line);  // column names
    while (std::getline(f, line)) {
        std::istringstream fields(line);
        std::string id, swf, reference;
        if (std::getline(fields, id, '\t') && std::getline(fields, swf, '\t') && std::getline(fields, reference, '\t'))
            movies.push_back({kCorpus + swf, kCorpus + reference});
    }
    return movies;
}

uint32_t BigEndian32(const Bytes& b, size_t at)
{
    // A PNG file keeps its width and height as big-endian 32-bit words at offsets 16 and 20,
    // inside the IHDR chunk.
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// The whole file as an uncompressed movie: zlib in one go over the whole body.
Bytes Inflated(const Bytes& file)
{
    // An uncompressed file is returned as is. Otherwise the first 8 bytes are kept with 'F' in
    // place, and the body from offset 8 is inflated in 64 KiB chunks until inflate stops returning
    // Z_OK.
    if (file[0] == 'F')
        return file;
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    Bytes out(file.begin(), file.begin() + 8);
    out[0] = 'F';
    Bytes chunk(1 << 16);
    z.next_in = const_cast<uint8_t*>(file.data() + 8);
    z.avail_in = static_cast<uInt>(file.size() - 8);
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        // Only the filled part of the chunk is appended: its size minus avail_out.
        out.insert(out.end(), chunk.begin(), chunk.end() - z.avail_out);
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

}  // namespace

class SwfCorpusTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kCorpus + "manifest.tsv"))
            GTEST_SKIP() << "no reference movies at " << kCorpus;
        TempFolderTest::SetUp();
    }
};

TEST_F(SwfCorpusTest, HeadersGiveStageSizeAndFrameCount)
{
    const auto movies = Manifest();
    ASSERT_FALSE(movies.empty());
    for (const CorpusMovie& m : movies) {
        const Bytes file = Read(m.swf);
        const Bytes plain = Inflated(file);
        swf::TSWFHeader h;
        ASSERT_TRUE(swf::ReadSwfHeader(m.swf, h)) << m.swf;
        EXPECT_EQ(swf::SwfKind(m.swf), file[0] == 'C' ? 2 : 1) << m.swf;

        const Bytes png = Read(m.reference);
        ASSERT_GE(png.size(), 24u) << m.reference;
        // Coordinates are in twentieths of a pixel: a width of 11000 gives 550 pixels.
        EXPECT_EQ((h.XMax - h.XMin) / 20, int64_t(BigEndian32(png, 16))) << m.swf;
        EXPECT_EQ((h.YMax - h.YMin) / 20, int64_t(BigEndian32(png, 20))) << m.swf;

        // The top 5 bits of byte 8 give NBits, and the rectangle takes 5 + 4·NBits bits rounded up
        // to whole bytes, followed by 2 rate bytes. With NBits 15: (5 + 60 + 7) / 8 = 9, so the
        // count sits at 8 + 9 + 2 = 19.
        const size_t countAt = 8 + (5 + 4 * (plain[8] >> 3) + 7) / 8 + 2;
        EXPECT_EQ(h.FrameCount, plain[countAt] | (plain[countAt + 1] << 8)) << m.swf;
        EXPECT_GT(h.FrameRateInt + h.FrameRateFrac, 0) << m.swf;
    }
}

TEST_F(SwfCorpusTest, MoviesDecompressToTheirFullLengthAndHoldNoSound)
{
    for (const CorpusMovie& m : Manifest()) {
        const Bytes file = Read(m.swf);
        const std::string copy = Path("copy.swf");
        if (file[0] == 'C') {
            // The header length is read little-endian, and the expected copy is cut to it, since
            // DecompressSwf writes exactly that many bytes.
            const uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (uint32_t(file[7]) << 24);
            Bytes expected = Inflated(file);
            ASSERT_LE(length, expected.size()) << m.swf;
            expected.resize(length);
            swf::DecompressSwf(m.swf, copy);
            EXPECT_EQ(Read(copy), expected) << m.swf;
        } else {
            std::filesystem::copy_file(m.swf, copy, std::filesystem::copy_options::overwrite_existing);
        }
        // The sound output's route: extract from the uncompressed movie. None of these
        // movies has sound on its main timeline.
        try {
            // Extraction runs on the uncompressed copy.
            swf::ExtractSwfSounds(copy, dir_, "x");
            ADD_FAILURE() << m.swf << ": sound reported";
        } catch (const swf::ESwfError& e) {
            EXPECT_EQ(e.Message(), swf::kMsgNoSound) << m.swf;
        }
    }
}
