/*
 * Tests the GIF header. The cases check how saving packs the screen descriptor's flag byte from
 * the global and local colour tables, how loading tolerates a lower-case or offset signature,
 * which messages broken headers raise, and what Assign copies. The table-driven tests build a
 * fresh picture for each case so cases cannot affect each other.
 */
#include <gtest/gtest.h>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

TEST(Header, ScreenDescriptorPackedByte)
{
    struct Case {
        const char* name;
        int globalColors;
        bool globalSorted;
        int localColors;
        uint8_t flags;
        size_t globalTableBytes;
    };
    // The flags hold the global-table bit 0x80, a resolution in bits 4-6, the sort bit 0x08 and a
    // table size n in the low bits, meaning 2^(n+1) entries. A global table of 5 pads to 8
    // entries, giving 0xF2 and 24 bytes. Where a table exists, the resolution follows the deepest
    // one: local 17 needs 5 bits, giving 0x44.
    const Case cases[] = {
        {"no global table, 256 local entries", 0, false, 256, 0x77, 0},
        {"no table anywhere", 0, false, 0, 0x77, 0},
        {"global 5 beside local 256", 5, false, 256, 0xF2, 24},
        {"global 16 beside local 256", 16, false, 256, 0xF3, 48},
        {"sorted global 4, local 2", 4, true, 2, 0x99, 12},
        {"sorted but empty global gives no sort flag", 0, true, 2, 0x00, 0},
        {"local 3 only", 0, false, 3, 0x11, 0},
        {"local 17 only", 0, false, 17, 0x44, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        for (int i = 0; i < c.globalColors; ++i)
            picture.GlobalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i), 1, 2));
        // Set even for an empty table, where the sort flag must not appear in the output.
        picture.GlobalColors().SetSorted(c.globalSorted);
        picture.AppendFrame(MakeFrame(picture, 2, 1, c.localColors));
        const Bytes file = Save(picture);
        // The 6-byte signature and 7-byte screen descriptor come first, which puts the packed byte
        // at offset 10.
        ASSERT_GT(file.size(), 13u);
        EXPECT_EQ(file[10], c.flags);
        // The frame's extension-free blocks start right after the global table.
        EXPECT_EQ(file[13 + c.globalTableBytes], 0x2C);
    }
}

TEST(Header, ReadsSignaturesLeniently)
{
    struct Case { const char* name; Bytes bytes; int width; int globalColors; };
    // In the second case four bytes precede the signature; flags 0x80 declare a 2-entry global
    // table, read from the last six bytes, and the whole input must be consumed.
    const Case cases[] = {
        {"lower-case signature", {'g', 'i', 'f', '8', '9', 'a', 7, 0, 5, 0, 0x00, 0, 0}, 7, 0},
        {"signature 4 bytes in", {0, 0, 0, 0, 'G', 'I', 'F', '8', '7', 'a', 9, 0, 1, 0, 0x80, 0, 0, 1, 2, 3, 4, 5, 6}, 9, 2},
    };
    for (const auto& c : cases) {
        gif::TGifPicture picture;
        platform::TMemoryStream in(c.bytes);
        picture.Header().LoadFromStream(in);
        EXPECT_EQ(picture.Header().ScreenDescriptor.LogicalWidth, c.width) << c.name;
        EXPECT_EQ(picture.GlobalColors().Count(), c.globalColors) << c.name;
        EXPECT_EQ(in.Position(), in.Size()) << c.name;
    }
}

TEST(Header, ReadErrors)
{
    struct Case { const char* name; Bytes bytes; const char* message; };
    // The last case declares a 4-entry global table with 0x81, which needs 12 bytes, but supplies
    // only 3.
    const Case cases[] = {
        {"not a GIF", {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Invalid GIF signature"},
        {"too short", {'G', 'I', 'F'}, "Premature end of data"},
        {"descriptor cut off", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, "Premature end of data"},
        {"global table cut off", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0, 1, 2, 3}, "Premature end of data"},
    };
    for (const auto& c : cases) {
        gif::TGifPicture picture;
        platform::TMemoryStream in(c.bytes);
        try {
            picture.Header().LoadFromStream(in);
            // Reached only when loading fails to throw.
            ADD_FAILURE() << c.name;
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

TEST(Header, AssignCopiesMapAndScreen)
{
    gif::TGifPicture source;
    source.GlobalColors().AppendColor(platform::RGB(1, 2, 3));
    source.Header().ScreenDescriptor = {300, 200, 0x80, 5, 49};
    gif::TGifPicture target;
    target.Header().Assign(source.Header());
    EXPECT_EQ(target.Width(), 300);
    EXPECT_EQ(target.Header().ScreenDescriptor.PixelAspect, 49);
    EXPECT_EQ(target.Header().ScreenDescriptor.BackgroundIndex, 5);
    EXPECT_EQ(target.GlobalColors().ColorAt(0), platform::RGB(1, 2, 3));
    // The cast selects the overload of Assign that takes a colour map.
    target.Header().Assign(static_cast<const gif::TGIFColorMap&>(source.GlobalColors()));
    EXPECT_EQ(target.Width(), 0) << "a map alone resets the screen";
    EXPECT_EQ(target.GlobalColors().Count(), 1);
}

}  // namespace
