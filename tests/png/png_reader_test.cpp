// Reading PNG files: libpng writes every colour type, depth, filter and interlacing; our
// reader must hold the same samples, and a saved copy must decode (with libpng) to them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "png/ancillary_chunks.h"
#include "png/chunk_list.h"
#include "png/header_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png/text_chunks.h"
#include "png_test_support.h"
#include "support/test_files.h"

namespace {

using namespace png;
using pngtest::AssemblePng;
using pngtest::IhdrData;
using pngtest::PngImage;
using pngtest::RawChunk;
using pngtest::Zlib;

// Loads the given file bytes through our reader from a memory stream.
void Read(TPngPicture& picture, const std::vector<uint8_t>& file)
{
    platform::TMemoryStream stream(file);
    picture.LoadFromStream(stream);
}

// Chunk names in list order, used to see which chunks a read kept and in what order, including
// after a read that failed.
std::vector<std::string> ListNames(const TPngPicture& picture)
{
    std::vector<std::string> names;
    for (int i = 0; i < picture.ChunkList().Count(); ++i)
        names.push_back(picture.ChunkList().ChunkAt(i)->Name());
    return names;
}

int ChannelsOf(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// What the picture holds for a pixel: the DIB index of greyscale and palette images,
// red, green, blue of truecolour ones, then the alpha byte where there is one.
std::vector<int> HeldPixel(const TPngPicture& picture, uint32_t x, uint32_t y)
{
    // Grey, palette and grey-with-alpha pixels are packed fields of BitCount bits, high bits
    // first; fields at bit offset x*bits are shifted down by 8 - bits - bit%8, so at 4 bits pixel
    // 1 is the low nibble of byte 0, while truecolour is BGR at 3x and is returned as red, green,
    // blue.
    const TChunkIHDR& header = picture.HeaderChunk();
    const uint8_t* row = header.ImageRow(y);
    const unsigned bits = header.DibInfo.BitCount;
    std::vector<int> held;
    switch (header.HeaderFields.ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE:
    case COLOR_GRAYSCALEALPHA: {
        const size_t bit = size_t(x) * bits;
        held.push_back((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
        break;
    }
    default:
        held = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        break;
    }
    if (!header.AlphaPlane().empty())
        held.push_back(header.AlphaPlane()[size_t(y) * header.HeaderFields.Width + x]);
    return held;
}

// What it should hold for the samples libpng wrote: 16-bit samples reduced to their high
// byte; 2-bit grey scaled onto the 4-bit range it is held in (0, 5, 10, 15).
std::vector<int> ExpectedHeld(const PngImage& image, uint32_t x, uint32_t y)
{
    const int channels = ChannelsOf(image.colorType);
    std::vector<int> held;
    for (int c = 0; c < channels; ++c) {
        int s = pngtest::SampleAt(image.rows[y], size_t(x) * channels + size_t(c), image.bitDepth);
        // 16-bit samples keep their high byte; 2-bit grey levels 0..3 times 5 give 0, 5, 10, 15,
        // the values held on the 4-bit range.
        if (image.bitDepth == 16)
            s >>= 8;
        else if (image.bitDepth == 2 && image.colorType == 0)
            s *= 5;
        held.push_back(s);
    }
    return held;
}

// The sample a saved copy should give back: held samples written at the held depth.
int ExpectedWritten(const PngImage& image, int heldSample)
{
    // A 16-bit sample is written back with a zero low byte, e.g. held 0xAB gives 0xAB00; other
    // depths are written as held, so 2-bit grey comes back as the 4-bit 5x value.
    return image.bitDepth == 16 ? heldSample << 8 : heldSample;
}

int DecodedSample(const pngtest::DecodedPng& d, uint32_t y, size_t s)
{
    // Below 16 bits the decoded row is indexed one byte per sample.
    return d.bitDepth == 16 ? pngtest::SampleAt(d.rows[y], s, 16) : d.rows[y][s];
}

struct Format {
    int colorType, bitDepth;
};
const Format kFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8},  {0, 16}, {2, 8}, {2, 16}, {3, 1},
                           {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

struct FilterChoice {
    const char* name;
    int mask;
};
// One filter for every row (so the first row of each Adam7 pass uses it too), and
// libpng's own choice among all five.
const FilterChoice kFilters[] = {{"none", 0x08}, {"sub", 0x10}, {"up", 0x20}, {"average", 0x40},
                                 {"paeth", 0x80}, {"all", 0xF8}};

struct Size {
    uint32_t width, height;
};
// 1x1 leaves six passes empty; 1x9 has empty columns in most passes; 13x11 fills all seven.
const Size kSizes[] = {{1, 1}, {1, 9}, {13, 11}};

// 15 formats, 2 interlace modes, 6 filter choices and 3 sizes give 540 images, each with its own
// seed so no two share the same samples.
TEST(PngReader, EveryFormatFilterAndInterlacingReadsTheSamplesAndSavesThemBack)
{
    uint32_t seed = 1;
    for (const Format& f : kFormats)
        for (int interlace : {0, 1})
            for (const FilterChoice& filter : kFilters)
                for (const Size& size : kSizes) {
                    PngImage image = pngtest::RandomImage(size.width, size.height, f.colorType, f.bitDepth, interlace,
                                                       seed++);
                    image.filters = filter.mask;
                    const std::string what = "type " + std::to_string(f.colorType) + " depth " +
                                             std::to_string(f.bitDepth) + " interlace " + std::to_string(interlace) +
                                             " filter " + filter.name + " " + std::to_string(size.width) + "x" +
                                             std::to_string(size.height);
                    TPngPicture picture;
                    Read(picture, pngtest::EncodeWithLibpng(image));
                    ASSERT_EQ(picture.Width(), int(size.width)) << what;
                    ASSERT_EQ(picture.Interlacing, interlace) << what;
                    for (uint32_t y = 0; y < size.height; ++y)
                        for (uint32_t x = 0; x < size.width; ++x)
                            ASSERT_EQ(HeldPixel(picture, x, y), ExpectedHeld(image, x, y))
                                << what << " pixel " << x << "," << y;
                    // For palette images each libpng palette entry must appear in the DIB colour
                    // table at the same index.
                    if (f.colorType == 3)
                        for (size_t i = 0; i < image.palette.size() / 3; ++i) {
                            const platform::TRGBQuad& q = picture.HeaderChunk().DibInfo.Colors[i];
                            ASSERT_EQ((std::vector<int>{q.rgbRed, q.rgbGreen, q.rgbBlue}),
                                      (std::vector<int>{image.palette[3 * i], image.palette[3 * i + 1],
                                                        image.palette[3 * i + 2]}))
                                << what << " palette entry " << i;
                        }

                    // Saved again, in its own interlacing: libpng must find the same samples.
                    const pngtest::DecodedPng back = pngtest::DecodeWithLibpng(pngtest::SaveChecked(picture));
                    ASSERT_TRUE(back.ok) << what << ": " << back.error;
                    // 2-bit grey is held at 4 bits and is written back at 4; every other depth
                    // keeps its own.
                    EXPECT_EQ(back.bitDepth, f.bitDepth == 2 ? 4 : f.bitDepth) << what;
                    EXPECT_EQ(back.interlace, interlace) << what;
                    EXPECT_EQ(back.palette, image.palette) << what;
                    const int channels = ChannelsOf(f.colorType);
                    for (uint32_t y = 0; y < size.height; ++y)
                        for (uint32_t x = 0; x < size.width; ++x) {
                            const std::vector<int> held = ExpectedHeld(image, x, y);
                            for (int c = 0; c < channels; ++c)
                                ASSERT_EQ(DecodedSample(back, y, size_t(x) * channels + size_t(c)),
                                          ExpectedWritten(image, held[size_t(c)]))
                                    << what << " saved pixel " << x << "," << y << " channel " << c;
                        }
                }
}

// The four 2-bit samples 0, 1, 2, 3 are held as 0, 5, 10, 15, i.e. bytes 0x05 and 0xAF, and each
// shows as 85 times its level (5*255/15 = 85).
TEST(PngReader, TwoBitGreyIsHeldOnTheFullFourBitRange)
{
    for (int interlace : {0, 1}) {
        PngImage image;
        image.width = 4;
        image.colorType = 0;
        image.bitDepth = 2;
        image.interlace = interlace;
        image.rows = {{0x1B}};  // samples 0, 1, 2, 3
        TPngPicture picture;
        Read(picture, pngtest::EncodeWithLibpng(image));
        EXPECT_EQ(picture.HeaderChunk().ImageRow(0)[0], 0x05) << "interlace " << interlace;
        EXPECT_EQ(picture.HeaderChunk().ImageRow(0)[1], 0xAF) << "interlace " << interlace;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(picture.PixelColor(x, 0), platform::RGB(uint8_t(85 * x), uint8_t(85 * x), uint8_t(85 * x)));
    }
}

// The image of a 3x2 truecolour picture, rows unfiltered, as a zlib stream.
std::vector<uint8_t> SmallRgbRows(uint8_t filter = 0)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < 2; ++y) {
        raw.push_back(filter);
        for (int i = 0; i < 9; ++i)
            raw.push_back(uint8_t(10 * y + i));
    }
    return raw;
}

std::vector<uint8_t> Part(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    // The end is clamped to the vector size, so the last slice may be shorter than asked for.
    return {bytes.begin() + long(from), bytes.begin() + long(std::min(to, bytes.size()))};
}

TEST(PngReader, ImageDataSplitOverManyIdatChunksIsOneStream)
{
    // The zlib stream is cut into 3-byte IDATs with an empty IDAT at each end; the reader must
    // join them into one stream and keep a single IDAT in the list.
    const std::vector<uint8_t> z = Zlib(SmallRgbRows());
    std::vector<RawChunk> chunks = {{"IHDR", IhdrData(3, 2, 8, 2)}, {"IDAT", {}}};
    for (size_t i = 0; i < z.size(); i += 3)
        chunks.push_back({"IDAT", Part(z, i, i + 3)});
    chunks.push_back({"IDAT", {}});
    chunks.push_back({"IEND", {}});
    TPngPicture picture;
    Read(picture, AssemblePng(chunks));
    EXPECT_EQ(ListNames(picture), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(picture.PixelColor(2, 1), platform::RGB(16, 17, 18));
    EXPECT_EQ(picture.PixelColor(0, 0), platform::RGB(0, 1, 2));

    // Each chunk's CRC is tested as the reader crosses it.
    chunks[3].badCrc = true;
    TPngPicture spoiled;
    EXPECT_THROW(Read(spoiled, AssemblePng(chunks)), EPngInvalidCRC);
}

// Filter type 7 is none of the five PNG filters, so the row bytes are used unfiltered: pixel (1,1)
// is 10 + 3 = 13, 14, 15.
TEST(PngReader, UnknownFilterTypeTakesTheRowAsItStands)
{
    TPngPicture picture;
    Read(picture,
         AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2)}, {"IDAT", Zlib(SmallRgbRows(7))}, {"IEND", {}}}));
    EXPECT_EQ(picture.PixelColor(1, 1), platform::RGB(13, 14, 15));
}

TEST(PngReader, DataEndingEarlyLeavesTheRemainingRowsZero)
{
    std::vector<uint8_t> raw = SmallRgbRows();
    // 14 bytes keep row 0's ten bytes, row 1's filter byte and its first pixel, so pixel (0,1) is
    // read and pixels after it stay zero.
    raw.resize(10 + 4);  // the first row and a third of the second
    TPngPicture picture;
    Read(picture, AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2)}, {"IDAT", Zlib(raw)}, {"IEND", {}}}));
    EXPECT_EQ(picture.PixelColor(2, 0), platform::RGB(6, 7, 8));
    EXPECT_EQ(picture.PixelColor(0, 1), platform::RGB(10, 11, 12));
    EXPECT_EQ(picture.PixelColor(1, 1), platform::RGB(0, 0, 0));
}

TEST(PngReader, ChunkOrderIsKeptCHrmDroppedUnknownAncillaryKeptByteForByte)
{
    const std::vector<uint8_t> z = Zlib(SmallRgbRows());
    // cHRM is read and dropped; the unknown prVt is kept byte for byte; the two IDATs become one;
    // tEXt is parsed as keyword "Title", a zero byte, then the text "abc".
    const std::vector<uint8_t> chrm(32, 7);
    const std::vector<uint8_t> private_ = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> text = {'T', 'i', 't', 'l', 'e', 0, 'a', 'b', 'c'};
    TPngPicture picture;
    Read(picture, AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2)},
                               {"cHRM", chrm},
                               {"prVt", private_},
                               {"IDAT", Part(z, 0, 5)},
                               {"IDAT", Part(z, 5, z.size())},
                               {"tEXt", text},
                               {"IEND", {}}}));
    EXPECT_EQ(ListNames(picture), (std::vector<std::string>{"IHDR", "prVt", "IDAT", "tEXt", "IEND"}));
    EXPECT_EQ(picture.ChunkList().ChunkOf<TChunktEXt>()->Text, "abc");

    const std::vector<uint8_t> saved = pngtest::SaveChecked(picture);
    const std::vector<pngtest::FileChunk> chunks = pngtest::SplitChunks(saved);
    ASSERT_EQ(pngtest::ChunkNames(saved), (std::vector<std::string>{"IHDR", "prVt", "IDAT", "tEXt", "IEND"}));
    EXPECT_EQ(chunks[1].data, private_);
    EXPECT_EQ(chunks[3].data, text);
}

// A second IDAT after a tEXt, with a bad CRC, is skipped without raising and left out of the list.
TEST(PngReader, ImageDataAfterTheFirstRunIsPassedOver)
{
    const std::vector<uint8_t> z = Zlib(SmallRgbRows());
    TPngPicture picture;
    Read(picture, AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2)},
                               {"IDAT", z},
                               {"tEXt", {'k', 0, 'v'}},
                               {"IDAT", {9, 9, 9}, true},
                               {"IEND", {}}}));
    EXPECT_EQ(ListNames(picture), (std::vector<std::string>{"IHDR", "IDAT", "tEXt", "IEND"}));
}

TEST(PngReader, GammaCorrectsWhatFollowsIt)
{
    // gAMA 100000 gives exponent 1/2.2: 128 reads as 186, 1 as 21.
    PngImage image;
    image.width = 2;
    image.colorType = 3;
    image.bitDepth = 8;
    image.palette = {128, 1, 255, 0, 0, 0};
    image.rows = {{0, 1}};
    image.gamma = 100000;
    TPngPicture palette;
    Read(palette, pngtest::EncodeWithLibpng(image));
    // Palette entries are corrected once: 128 reads as 186 and 1 as 21, as the comment above
    // gives.
    EXPECT_EQ(palette.PixelColor(0, 0), platform::RGB(186, 21, 255)) << "palette entries take the table once";

    // Saved back through the inverse table: samples where the table is one to one come
    // out as they went in.
    image.colorType = 2;
    image.palette.clear();
    image.rows = {{1, 0, 255, 255, 1, 0}};
    TPngPicture truecolour;
    Read(truecolour, pngtest::EncodeWithLibpng(image));
    // Pixel 0's samples 1, 0, 255 read through the same table as 21, 0, 255; saving back through
    // the inverse table must give the exact bytes of both pixels.
    EXPECT_EQ(truecolour.PixelColor(0, 0), platform::RGB(21, 0, 255));
    const pngtest::DecodedPng back = pngtest::DecodeWithLibpng(pngtest::SaveChecked(truecolour));
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.rows[0], image.rows[0]);

    // A gAMA after the image data corrects nothing already read.
    const std::vector<uint8_t> gama = {0, 1, 0x86, 0xA0};
    TPngPicture late;
    Read(late, AssemblePng(
                   {{"IHDR", IhdrData(3, 2, 8, 2)}, {"IDAT", Zlib(SmallRgbRows())}, {"gAMA", gama}, {"IEND", {}}}));
    EXPECT_EQ(late.PixelColor(2, 1), platform::RGB(16, 17, 18));
}

TEST(PngReader, GammaChunkOfTheWrongLengthChangesNothing)
{
    // Lengths 0, 3 and 5: only a 4-byte gAMA body is used, so none of these corrects the pixels.
    for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{}, std::vector<uint8_t>{0, 1, 0x86},
                                            std::vector<uint8_t>{0, 1, 0x86, 0xA0, 0}}) {
        TPngPicture picture;
        Read(picture, AssemblePng(
                          {{"IHDR", IhdrData(3, 2, 8, 2)}, {"gAMA", data}, {"IDAT", Zlib(SmallRgbRows())}, {"IEND", {}}}));
        EXPECT_EQ(picture.PixelColor(2, 1), platform::RGB(16, 17, 18)) << data.size() << " bytes";
        TPngPicture copy;
        // The copy is saved without a gAMA chunk, as the message on the next line states.
        copy.Assign(picture);
        EXPECT_EQ(pngtest::ChunkNames(pngtest::SaveChecked(copy)), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}))
            << "not written, least of all as the gamma 1";
    }
}

TEST(PngReader, PaletteTransparencyKind)
{
    struct Case {
        std::vector<uint8_t> alpha;
        int kind;
    };
    const Case cases[] = {
        {{255, 255}, 0},          // every entry opaque: nothing is transparent
        {{255, 0}, 1},            // one entry clear, the rest opaque: a key colour
        {{0}, 1},                 //
        {{0, 0, 255}, 2},         // two clear entries cannot be one key
        {{255, 128, 255}, 2},     // partial alpha needs blending
        {{0, 255, 255, 200}, 2},  //
    };
    for (const Case& c : cases) {
        PngImage image;
        image.width = 4;
        image.colorType = 3;
        image.bitDepth = 8;
        image.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        image.trnsAlpha = c.alpha;
        image.rows = {{0, 1, 2, 3}};
        TPngPicture picture;
        Read(picture, pngtest::EncodeWithLibpng(image));
        EXPECT_EQ(picture.TransparencyKind(), c.kind) << testing::PrintToString(c.alpha);
    }
}

TEST(PngReader, BadFilesRaiseTheirErrorsAndKeepWhatWasRead)
{
    const std::vector<uint8_t> z = Zlib(SmallRgbRows());
    const RawChunk ihdr{"IHDR", IhdrData(3, 2, 8, 2)};
    const RawChunk idat{"IDAT", z};
    const RawChunk iend{"IEND", {}};
    const std::vector<uint8_t> good = AssemblePng({ihdr, idat, iend});
    std::vector<uint8_t> badSignature = good;
    // Changes the second signature byte, so the file no longer starts with the PNG signature.
    badSignature[1] = 'Q';
    std::vector<uint8_t> badData = z;
    // Flips the first byte after the 2-byte zlib header, which breaks the deflate data.
    badData[2] ^= 0xFF;
    std::vector<uint8_t> dictionary = {0x78, 0xBB, 0, 0, 0, 1};  // FDICT set, header check valid
    std::vector<uint8_t> hugeLength = AssemblePng({ihdr, {"abCD", {1, 2, 3}}});
    // Offset 33 is 8 signature bytes plus the 25-byte IHDR chunk (4 length, 4 name, 13 data, 4
    // CRC), the first byte of the next chunk's length.
    hugeLength[33] = 0x80;  // length field of the second chunk

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const std::type_info& error;
        std::vector<std::string> kept;
    };
    // kept is the chunk list the failed read leaves behind, so each case also shows how far
    // reading got.
    const Case cases[] = {
        {"shorter than a signature", Part(good, 0, 5), typeid(EPNGInvalidFileHeader), {}},
        {"other first bytes", badSignature, typeid(EPNGInvalidFileHeader), {}},
        {"first chunk not IHDR", AssemblePng({{"gAMA", {0, 0, 0, 1}}, ihdr, idat, iend}), typeid(EPNGIHDRNotFirst), {}},
        {"cHRM before IHDR", AssemblePng({{"cHRM", {}}, ihdr, idat, iend}), typeid(EPNGIHDRNotFirst), {}},
        {"second IHDR", AssemblePng({ihdr, ihdr, idat, iend}), typeid(EPNGIHDRNotFirst), {"IHDR"}},
        {"no image data", AssemblePng({ihdr, iend}), typeid(EPNGNoImageData), {"IHDR", "IEND"}},
        {"unknown critical chunk", AssemblePng({ihdr, {"ABCD", {1}}, idat, iend}), typeid(EPNGUnknownCriticalChunk),
         {"IHDR", "ABCD"}},
        {"header CRC", AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2), true}, idat, iend}), typeid(EPngInvalidCRC), {"IHDR"}},
        {"image data CRC", AssemblePng({ihdr, {"IDAT", z, true}, iend}), typeid(EPngInvalidCRC), {"IHDR", "IDAT"}},
        {"image parts missing", AssemblePng({ihdr, {"IDAT", Part(z, 0, 6)}, {"tEXt", {'k', 0}}, iend}),
         typeid(EPNGMissingMultipleIDAT), {"IHDR", "IDAT"}},
        {"corrupt compressed data", AssemblePng({ihdr, {"IDAT", badData}, iend}), typeid(EPNGZLIBError),
         {"IHDR", "IDAT"}},
        {"preset dictionary", AssemblePng({ihdr, {"IDAT", dictionary}, iend}), typeid(EPNGZLIBError), {"IHDR", "IDAT"}},
        {"cut inside the image data", Part(good, 0, good.size() - 20), typeid(EPngUnexpectedEnd), {"IHDR", "IDAT"}},
        {"no IEND", Part(good, 0, good.size() - 12), typeid(EPngUnexpectedEnd), {"IHDR", "IDAT"}},
        {"length past 2^31", hugeLength, typeid(EPngUnexpectedEnd), {"IHDR", "abCD"}},
        {"too wide", AssemblePng({{"IHDR", IhdrData(65536, 1, 8, 2)}, idat, iend}), typeid(EPNGSizeExceeds), {"IHDR"}},
        {"colour type 5", AssemblePng({{"IHDR", IhdrData(3, 2, 8, 5)}, idat, iend}), typeid(EPngInvalidIHDR), {"IHDR"}},
        {"palette of 4 bytes", AssemblePng({ihdr, {"PLTE", {1, 2, 3, 4}}, idat, iend}), typeid(EPNGInvalidPalette),
         {"IHDR", "PLTE"}},
        {"more pixels than allowed", AssemblePng({{"IHDR", IhdrData(65535, 65535, 16, 6)}, idat, iend}),
         typeid(EPNGOutMemory), {"IHDR"}},
    };
    for (const Case& c : cases) {
        TPngPicture picture;
        try {
            Read(picture, c.bytes);
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(typeid(e), c.error) << c.what << ": " << e.Message();
        }
        EXPECT_EQ(ListNames(picture), c.kept) << c.what;
    }
}

TEST(PngReader, ZlibErrorsCarryZlibsResult)
{
    std::vector<uint8_t> badData = Zlib(SmallRgbRows());
    badData[2] ^= 0xFF;
    TPngPicture picture;
    try {
        Read(picture, AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2)}, {"IDAT", badData}, {"IEND", {}}}));
        FAIL() << "read without error";
    } catch (const EPNGZLIBError& e) {
        // The message is the fixed zlib prefix followed by zlib's own text and its result,
        // Z_DATA_ERROR being -3.
        EXPECT_EQ(e.Message(), std::string(messages::kZlibError) + "data error (-3)");
    }
}

TEST(PngReader, UnknownAncillaryChunkIsKeptWhereACriticalOneIsRefused)
{
    const std::vector<uint8_t> z = Zlib(SmallRgbRows());
    TPngPicture picture;
    // In PNG a chunk is ancillary when the first letter of its name is lowercase, so "sRGB" is
    // kept while "SRGB" counts as critical and, being unknown, is refused.
    Read(picture, AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2)}, {"sRGB", {0}}, {"IDAT", z}, {"IEND", {}}}));
    EXPECT_EQ(ListNames(picture), (std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"}));
    TPngPicture refused;
    EXPECT_THROW(Read(refused, AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2)}, {"SRGB", {0}}, {"IDAT", z}, {"IEND", {}}})),
                 EPNGUnknownCriticalChunk);
}

TEST(PngReader, ReadingReplacesTheContentAndTheGammaTables)
{
    PngImage image = pngtest::RandomImage(2, 2, 2, 8, 0, 5);
    image.gamma = 100000;
    TPngPicture picture;
    Read(picture, pngtest::EncodeWithLibpng(image));
    ASSERT_EQ(picture.GammaTable[128], 186);
    // The IHDR's last argument asks for interlacing; the four zlib bytes are far too short, which
    // leaves the rest of the image zero, and the read must reset the gamma table to identity (128
    // to 128).
    Read(picture, AssemblePng({{"IHDR", IhdrData(3, 2, 8, 2, 1)}, {"IDAT", Zlib({0, 1, 2, 3})}, {"IEND", {}}}));
    EXPECT_EQ(picture.GammaTable[128], 128);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Interlacing, 1);
}

TEST(PngReader, LoadFromFileAndLimitsPassedIn)
{
    testsupport::TempDir dir;
    const std::string path = dir / "in.png";
    testsupport::WriteFileBytes(path, pngtest::EncodeWithLibpng(pngtest::RandomImage(40, 30, 6, 8, 1, 9)));
    TPngPicture picture;
    picture.LoadFromFile(path);
    EXPECT_EQ(picture.Width(), 40);
    EXPECT_EQ(picture.Height(), 30);

    TPngReadLimits tight;
    // 40*30*3 bytes of 24-bit rows plus 40*30 alpha bytes give 4800, so a limit one byte lower
    // must be refused with EPNGOutMemory.
    tight.MaxPixelBytes = 40 * 30 * 4 - 1;  // 24-bit rows and the alpha plane take 4800
    platform::TFileStream stream(path, platform::TFileMode::fmOpenRead);
    EXPECT_THROW(picture.LoadFromStream(stream, tight), EPNGOutMemory);
}

}  // namespace
