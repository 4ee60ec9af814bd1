/*
 * Tests the GIF colour map held by a picture and by its frames. It covers capacity growth up to
 * 256 entries, lookup that respects the sorted mark, and reading and writing the colour table. It
 * also covers warnings for bad indices, conversion to and from palettes, and reordering by usage.
 * OptimizeOrder counts how many pixels use each entry, drops unused entries, sorts the rest by
 * falling use, and renumbers pixels and the transparent index to match, so a map and the frames
 * that use it change together.
 */
#include <gtest/gtest.h>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

using platform::RGB;

// Collects the warnings a picture raises through OnGifWarning and expects each at severity 1. The
// handler captures this, so the Warnings object must stay alive while the picture can still warn.
struct Warnings {
    std::vector<std::string> messages;
    std::vector<const gif::TGifObject*> senders;
    void Attach(gif::TGifPicture& picture)
    {
        picture.OnGifWarning = [this](const gif::TGifObject* sender, int severity, const std::string& message) {
            EXPECT_EQ(severity, 1);
            senders.push_back(sender);
            messages.push_back(message);
        };
    }
};

TEST(ColorMap, CapacityGrowsInSteps)
{
    struct Case { int reserve; int capacity; };
    // Capacity rounds a request up to 16, 32, 64, and so on, stopping at 256: 17 gives 32, 250
    // gives 256, and 300 is held at 256.
    for (const Case& c : {Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{33, 64}, Case{250, 256}, Case{300, 256}}) {
        gif::TGifPicture picture;
        gif::TGIFColorMap& map = picture.GlobalColors();
        map.ReserveCapacity(c.reserve);
        EXPECT_EQ(map.Capacity(), c.capacity) << c.reserve;
        map.ReserveCapacity(2);
        EXPECT_EQ(map.Capacity(), c.capacity) << "a smaller request changes nothing";
    }
}

TEST(ColorMap, OverflowAtTwoHundredFiftySixEntries)
{
    gif::TGifPicture picture;
    gif::TGIFColorMap& map = picture.GlobalColors();
    // AppendColor returns the new entry's index. The 257th append throws and leaves the count at
    // 256.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(map.AppendColor(RGB(static_cast<uint8_t>(i), 0, 0)), i);
    try {
        map.AppendColor(RGB(1, 2, 3));
        FAIL();
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Color table overflow");
    }
    EXPECT_EQ(map.Count(), 256);
}

TEST(ColorMap, FindColorDirectionFollowsTheSortedMark)
{
    gif::TGifPicture picture;
    gif::TGIFColorMap& map = picture.GlobalColors();
    // Entries 3 and 7 share the colour (9, 9, 9). Unsorted, FindColor reports the last match, 7,
    // and AppendUniqueColor reuses it without appending; once marked sorted, the first match, 3,
    // is reported. Deleting entry 3 clears the mark and shifts later entries down, so index 3
    // holds the old entry 4 and index 7 no longer exists.
    for (int i = 0; i < 8; ++i)
        map.AppendColor(i == 3 || i == 7 ? RGB(9, 9, 9) : RGB(static_cast<uint8_t>(i), 0, 0));
    EXPECT_EQ(map.FindColor(RGB(9, 9, 9)), 7);
    EXPECT_EQ(map.AppendUniqueColor(RGB(9, 9, 9)), 7);
    EXPECT_EQ(map.Count(), 8);
    map.SetSorted(true);
    EXPECT_EQ(map.FindColor(RGB(9, 9, 9)), 3);
    EXPECT_EQ(map.FindColor(RGB(1, 2, 3)), -1);
    map.DeleteColor(3);
    EXPECT_FALSE(map.Sorted());
    EXPECT_EQ(map.Count(), 7);
    EXPECT_EQ(map.ColorAt(3), RGB(4, 0, 0));
    EXPECT_THROW(map.DeleteColor(7), gif::GIFException);
}

TEST(ColorMap, WriteTablePadsToAPowerOfTwo)
{
    struct Case { int entries; size_t triples; };
    // Tables are written as a power-of-two count of RGB triples, at least 2 when not empty: 5
    // entries write 8 triples and 17 write 32, with the extra triples black. An empty map writes
    // nothing.
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{3, 4}, Case{5, 8}, Case{17, 32}, Case{256, 256}}) {
        gif::TGifPicture picture;
        gif::TGIFColorMap& map = picture.GlobalColors();
        for (int i = 0; i < c.entries; ++i)
            map.AppendColor(RGB(static_cast<uint8_t>(i), 1, 2));
        platform::TMemoryStream out;
        map.WriteTable(out);
        ASSERT_EQ(out.Data().size(), c.triples * 3) << c.entries;
        if (c.entries > 0) {
            // The last entry's second byte is its green value 1, which confirms red-green-blue
            // byte order.
            EXPECT_EQ(out.Data()[3 * (c.entries - 1) + 1], 1);
            for (size_t i = 3 * static_cast<size_t>(c.entries); i < out.Data().size(); ++i)
                EXPECT_EQ(out.Data()[i], 0) << "fill is black";
        }
    }
}

TEST(ColorMap, ReadTableAndItsShortRead)
{
    gif::TGifPicture picture;
    gif::TGIFColorMap& map = picture.GlobalColors();
    platform::TMemoryStream good(Bytes{1, 2, 3, 4, 5, 6});
    // ReadTable reads count triples. Two triples need 6 bytes, so the 4-byte stream fails and
    // leaves the map empty rather than half filled.
    map.ReadTable(good, 2);
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(map.ColorAt(1), RGB(4, 5, 6));
    platform::TMemoryStream shortTable(Bytes{1, 2, 3, 4});
    EXPECT_THROW(map.ReadTable(shortTable, 2), gif::GIFException);
    EXPECT_EQ(map.Count(), 0);
}

TEST(ColorMap, ColorAtOutsideWarnsOrFails)
{
    gif::TGifPicture picture;
    Warnings warnings;
    warnings.Attach(picture);
    gif::TGIFColorMap& map = picture.GlobalColors();
    // On an empty map ColorAt throws. On a filled map an out-of-range index raises a warning with
    // the map as sender and returns entry 0.
    try {
        map.ColorAt(0);
        FAIL();
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Color table is empty");
    }
    for (int i = 0; i < 4; ++i)
        map.AppendColor(RGB(static_cast<uint8_t>(10 + i), 0, 0));
    // Earlier warnings are cleared, so only the out-of-range read is counted.
    warnings.messages.clear();
    warnings.senders.clear();
    EXPECT_EQ(map.ColorAt(300), RGB(10, 0, 0));
    EXPECT_EQ(warnings.messages, std::vector<std::string>{"Invalid color index"});
    EXPECT_EQ(warnings.senders, std::vector<const gif::TGifObject*>{&map});
}

TEST(ColorMap, SortByUsageRenumbersPixelsAndDropsUnused)
{
    gif::TGifPicture picture;
    // Entry 2 used by 5 pixels, entry 0 by 9, entry 1 by 1, entry 3 by none.
    Bytes pixels;
    pixels.insert(pixels.end(), 5, 2);
    pixels.insert(pixels.end(), 9, 0);
    pixels.insert(pixels.end(), 1, 1);
    // Sorting by falling use puts old entries 0, 2, 1 at 0, 1, 2 and drops old 3. Pixels 0-4 (old
    // 2) become 1, pixels 5-13 stay 0, pixel 14 (old 1) becomes 2, and transparent index 2 becomes
    // 1.
    auto frame = MakeFrame(picture, 15, 1, 4, pixels);
    const gif::TGIFColor old0 = frame->LocalColors().Entry(0);
    const gif::TGIFColor old1 = frame->LocalColors().Entry(1);
    const gif::TGIFColor old2 = frame->LocalColors().Entry(2);
    auto control = std::make_unique<gif::TGIFGraphicControlExtension>(frame.get());
    control->MarkTransparent(true);
    control->ChooseTransparentIndex(2);
    frame->ExtensionItems().AppendItem(std::move(control));

    EXPECT_TRUE(frame->LocalColors().OptimizeOrder());
    const gif::TGIFLocalColorMap& map = frame->LocalColors();
    EXPECT_TRUE(map.Sorted());
    ASSERT_EQ(map.Count(), 3);
    EXPECT_EQ(map.Entry(0), old0);
    EXPECT_EQ(map.Entry(1), old2);
    EXPECT_EQ(map.Entry(2), old1);
    EXPECT_EQ(frame->PixelIndexAt(0, 0), 1);
    EXPECT_EQ(frame->PixelIndexAt(5, 0), 0);
    EXPECT_EQ(frame->PixelIndexAt(14, 0), 2);
    EXPECT_EQ(frame->ControlExtension()->TransparentIndex(), 1);
}

TEST(ColorMap, SortByUsageInOrderOnlyMarksSorted)
{
    gif::TGifPicture picture;
    // Pixels {0, 0, 1} already list entries by falling use, so OptimizeOrder only marks the map
    // sorted and keeps both entries. A one-entry map, and a global map with no frames, return
    // false and stay unsorted.
    auto frame = MakeFrame(picture, 3, 1, 2, {0, 0, 1});
    EXPECT_TRUE(frame->LocalColors().OptimizeOrder());
    EXPECT_TRUE(frame->LocalColors().Sorted());
    EXPECT_EQ(frame->LocalColors().Count(), 2);

    auto single = MakeFrame(picture, 1, 1, 1);
    EXPECT_FALSE(single->LocalColors().OptimizeOrder());
    EXPECT_FALSE(single->LocalColors().Sorted());
    EXPECT_FALSE(picture.GlobalColors().OptimizeOrder()) << "no frame in the picture";
}

TEST(ColorMap, GlobalMapCountsTheFramesItColours)
{
    gif::TGifPicture picture;
    for (int i = 0; i < 3; ++i)
        picture.GlobalColors().AppendColor(RGB(static_cast<uint8_t>(i), 0, 0));
    // The first two frames have no local entries and draw on the global map. The third has its own
    // map and is left out of the count.
    picture.AppendFrame(MakeFrame(picture, 2, 1, 0, {2, 2}));
    picture.AppendFrame(MakeFrame(picture, 2, 1, 0, {2, 1}));
    picture.AppendFrame(MakeFrame(picture, 2, 1, 2, {0, 0}));  // its own map
    gif::TUsageTable usage;
    // Usage counts pixels: entry 2 appears twice in the first frame and once in the second, 3 in
    // all; entry 1 once; entry 0 never. Optimizing drops entry 0 and puts entry 2 first, so the
    // second frame's {2, 1} becomes {0, 1}.
    picture.GlobalColors().CountUsage(usage);
    EXPECT_EQ(usage[0].Count, 0);
    EXPECT_EQ(usage[1].Count, 1);
    EXPECT_EQ(usage[2].Count, 3);
    EXPECT_TRUE(picture.GlobalColors().OptimizeOrder());
    EXPECT_EQ(picture.GlobalColors().Count(), 2);
    EXPECT_EQ(picture.Frames().FrameAt(1).PixelIndexAt(0, 0), 0);
    EXPECT_EQ(picture.Frames().FrameAt(1).PixelIndexAt(1, 0), 1);
    EXPECT_EQ(picture.Frames().FrameAt(2).PixelIndexAt(0, 0), 0) << "local frames untouched";
}

TEST(ColorMap, ConversionsToAndFromPalettes)
{
    gif::TGifPicture picture;
    gif::TGIFColorMap& map = picture.GlobalColors();
    // Palette quads list blue, green, red, so {3, 2, 1} reads back as RGB(1, 2, 3), and ToPalette
    // gives back the same quads.
    const platform::TPalette palette({{3, 2, 1, 0}, {6, 5, 4, 0}});
    map.LoadFromPalette(palette);
    EXPECT_EQ(map.ColorAt(0), RGB(1, 2, 3));
    EXPECT_EQ(map.ToPalette().Entries(), palette.Entries());

    platform::TBitmap bitmap(2, 2, platform::TPixelFormat::pf8bit);
    // An 8-bit bitmap's colour table fills the map with all 256 entries, and an empty palette
    // leaves it with none.
    map.LoadFromDibColors(bitmap);
    EXPECT_EQ(map.Count(), 256);
    map.LoadFromPalette(platform::TPalette{});
    EXPECT_EQ(map.Count(), 0);

    gif::TGifPicture other;
    other.GlobalColors().AppendColor(RGB(7, 8, 9));
    other.GlobalColors().SetSorted(true);
    // Assign copies the entries and the sorted mark, and capacity follows the copied count: 16 for
    // one entry.
    map.Assign(other.GlobalColors());
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.Capacity(), 16);
    EXPECT_TRUE(map.Sorted());
    EXPECT_EQ(map.ColorAt(0), RGB(7, 8, 9));
}

}  // namespace
