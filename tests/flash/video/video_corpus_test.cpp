// VP6 has no encoder in libavcodec, so its streams come from the reference movies of the
// shared corpus; the tests skip, saying why, where the corpus is absent.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "flash/video/video_stream_decoder.h"

namespace {

namespace fs = std::filesystem;

// Set by the build; each test skips when its movie is not there.
const fs::path kCorpus = fs::path(QZ_CORPUS_DIR);

// The first video stream of a movie: its DefineVideoStream and VideoFrame tags.
bool ReadFirstStream(const fs::path& path, flash::VideoStream& stream) {
    // Returns false for a file shorter than a header, a compressed body that does not inflate, or
    // a movie without DefineVideoStream.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < 9) return false;
    // A 'C' signature means everything after the 8-byte header is zlib data; bytes 4 to 7 give the
    // little-endian length of the whole inflated file, header included. Any other first byte is
    // read as uncompressed.
    if (file[0] == 'C') {
        uLongf length = file[4] | file[5] << 8 | file[6] << 16 | uLongf(file[7]) << 24;
        std::vector<uint8_t> body(length);
        // The body inflates straight to offset 8, so the copied header makes it a complete file
        // again.
        if (length < 8 || uncompress(body.data() + 8, &(length -= 8), file.data() + 8, file.size() - 8) != Z_OK)
            return false;
        std::memcpy(body.data(), file.data(), 8);
        file = std::move(body);
    }
    // Skip the header and the stage rectangle, whose 5-bit field width n is followed by four n-bit
    // fields, rounded up to bytes, then 4 bytes of frame rate and count; e.g. n = 15 gives 65
    // bits, 9 bytes, so tags start at 21.
    size_t pos = 8 + (5 + 4 * (file[8] >> 3) + 7) / 8 + 4;
    bool found = false;
    while (pos + 2 <= file.size()) {
        // Tag header: a little-endian 16-bit word with the code in its top 10 bits and the length
        // in its low 6; 63 means a 32-bit length follows.
        uint32_t code = (file[pos] | file[pos + 1] << 8) >> 6, length = file[pos] & 0x3F;
        pos += 2;
        if (length == 0x3F) {
            if (pos + 4 > file.size()) break;
            length = file[pos] | file[pos + 1] << 8 | file[pos + 2] << 16 | uint32_t(file[pos + 3]) << 24;
            pos += 4;
        }
        // A tag running past the file ends the scan, keeping what was already read.
        if (length > file.size() - pos) break;
        const uint8_t* t = &file[pos];
        // Code 60 is DefineVideoStream; only the first counts, and its flags byte holds deblocking
        // in bits 1 to 3 and smoothing in bit 0.
        if (code == 60 && !found && length >= 10) {
            stream.info = {uint16_t(t[0] | t[1] << 8), uint16_t(t[2] | t[3] << 8), uint16_t(t[4] | t[5] << 8),
                           uint16_t(t[6] | t[7] << 8), uint8_t(t[8] >> 1 & 7), bool(t[8] & 1), t[9]};
            found = true;
        }
        // Code 61 is VideoFrame; only frames naming that stream's character are kept, keyed by
        // frame number, and a repeated number replaces the earlier data.
        if (code == 61 && found && length >= 4 && (t[0] | t[1] << 8) == stream.info.characterId)
            stream.frames[uint16_t(t[2] | t[3] << 8)].assign(t + 4, t + length);
        pos += length;
        // Code 0 ends the tag list.
        if (code == 0) break;
    }
    return found;
}

TEST(VideoCorpus, Vp6PictureMatchesTheReferencePlayer) {
    const fs::path dir = kCorpus / "dev/ruffle/visual/video/vp6_dispsize";
    if (!fs::exists(dir / "movie.swf")) GTEST_SKIP() << "no corpus at " << dir << "; VP6 has no test encoder";
    flash::VideoStream stream;
    ASSERT_TRUE(ReadFirstStream(dir / "movie.swf", stream));
    // Codec 4 is VP6 without alpha.
    ASSERT_EQ(stream.info.codecId, 4);
    flash::VideoStreamDecoder decoder(stream, {});
    const flash::VideoImage* image = decoder.FrameAt(0);
    ASSERT_NE(image, nullptr);
    // The packet's own display size (a few macroblocks) is not what is shown.
    ASSERT_EQ(image->width, 640);
    ASSERT_EQ(image->height, 480);

    // libpng's simplified API wants the struct zeroed and its version set before reading.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, (dir / "expected.png").c_str()));
    // Three bytes a pixel with no alpha; a row stride of 0 to finish_read means rows packed back
    // to back, matching the i * 3 indexing below.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> want(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, want.data(), 0, nullptr));
    ASSERT_EQ(png.width, 640u);
    // The movie shows the picture unscaled at the stage's corner.
    double total = 0;
    int worst = 0;
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        uint32_t p = image->pixels[i];
        int got[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
        for (int k = 0; k < 3; ++k) {
            int d = std::abs(got[k] - want[i * 3 + k]);
            total += d;
            worst = std::max(worst, d);
        }
    }
    // Small decoder differences are allowed: a mean error below half a step per channel and no
    // channel off by more than 4.
    EXPECT_LT(total / (image->pixels.size() * 3.0), 0.5);
    EXPECT_LE(worst, 4);
}

TEST(VideoCorpus, Vp6AlphaPictureIsPremultipliedWithSeeThroughParts) {
    const fs::path movie = kCorpus / "trace/ruffle/visual/video/vp6_alphaoffset/movie.swf";
    if (!fs::exists(movie)) GTEST_SKIP() << "no corpus movie " << movie << "; VP6 has no test encoder";
    flash::VideoStream stream;
    ASSERT_TRUE(ReadFirstStream(movie, stream));
    // Codec 5 is VP6 with an alpha channel.
    ASSERT_EQ(stream.info.codecId, 5);
    flash::VideoStreamDecoder decoder(stream, {});
    const flash::VideoImage* image = decoder.FrameAt(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, stream.info.width);
    size_t clear = 0, opaque = 0;
    for (uint32_t p : image->pixels) {
        uint32_t a = p >> 24;
        // Premultiplied: no colour channel may exceed its alpha.
        ASSERT_LE(p >> 16 & 0xFF, a);
        ASSERT_LE(p >> 8 & 0xFF, a);
        ASSERT_LE(p & 0xFF, a);
        clear += a == 0;
        opaque += a == 255;
    }
    // Fully clear and fully opaque pixels must each make up over a tenth of the picture.
    EXPECT_GT(clear, image->pixels.size() / 10);
    EXPECT_GT(opaque, image->pixels.size() / 10);
}

}  // namespace
