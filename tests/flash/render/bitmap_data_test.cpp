// The script bitmaps' pixel engine: precision of stored pixels, the limits on size, and
// each operation's effect and clipping on small bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "flash/render/bitmap_data.h"

using flash::BitmapData;
using flash::PixelRect;

namespace {

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::shared_ptr<BitmapData> Make(int w, int h, bool transparent, uint32_t fill) {
    auto b = BitmapData::Create(w, h, transparent, fill);
    EXPECT_TRUE(b);
    return b;
}

TEST(BitmapData, PixelsKeepTheReferencePlayersPrecision) {
    // Read back after a store: premultiplied storage loses colour at low alpha.
    struct Case {
        bool transparent;
        uint32_t set, want;
    } cases[] = {
        {true, 0xffffffff, 0xffffffff}, {true, 0x80ffffff, 0x80ffffff}, {true, 0x12345678, 0x12395571},
        {true, 0xaabbccdd, 0xaabbccdc}, {true, 0x00ffffff, 0x00000000}, {true, 0x01ffffff, 0x01ffffff},
        {true, 0x80bbbbbb, 0x80bbbbbb}, {false, 0x80ffffff, 0xffffffff}, {false, 0x00123456, 0xff123456},
        // Halves and values just past them read back low, as the reference player reads them.
        {true, 0x02404040, 0x027f7f7f}, {true, 0x1aacacac, 0x1ab0b0b0}, {true, 0x1aababab, 0x1aa7a7a7},
        {true, 0xb8aeb3b5, 0xb8aeb2b5}, {true, 0xfe818181, 0xfe808080},
    };
    for (const Case& c : cases) {
        auto b = Make(1, 1, c.transparent, 0);
        b->SetPixel32(0, 0, c.set);
        EXPECT_EQ(Hex(b->GetPixel32(0, 0)), Hex(c.want)) << Hex(c.set) << (c.transparent ? " transparent" : " opaque");
    }
}

TEST(BitmapData, RefusesBitmapsPastTheLimits) {
    struct Case {
        int64_t w, h;
        bool made;
    } cases[] = {{1, 1, true},        {8191, 2048, true}, {8192, 1, false}, {1, 8192, false},
                 {8191, 2049, false}, {0, 10, false},     {10, -1, false},  {4096, 4097, false}};
    for (const Case& c : cases)
        EXPECT_EQ(BitmapData::Create(c.w, c.h, true, 0) != nullptr, c.made) << c.w << "x" << c.h;
}

TEST(BitmapData, OutsidePixelsReadZeroAndIgnoreWrites) {
    auto b = Make(2, 2, true, 0xff112233);
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {1 << 30, 1 << 30}}) {
        b->SetPixel32(x, y, 0xffffffff);
        EXPECT_EQ(b->GetPixel32(x, y), 0u);
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(Hex(b->GetPixel32(x, y)), "ff112233");
}

TEST(BitmapData, FillRectAndCopiesClipToBothBitmaps) {
    auto b = Make(4, 4, true, 0);
    b->FillRect({-10, -10, 12, 11}, 0xff0000ff);  // reaches (0..1, 0)
    EXPECT_EQ(Hex(b->GetPixel32(1, 0)), "ff0000ff");
    EXPECT_EQ(Hex(b->GetPixel32(2, 0)), "00000000");
    EXPECT_EQ(Hex(b->GetPixel32(0, 1)), "00000000");

    auto src = Make(3, 3, true, 0xffff0000);
    auto dest = Make(4, 4, true, 0);
    // The source rect hangs over the source's left edge and the point over the dest's
    // bottom: only what lies in both moves, and the point moves with the trimmed corner.
    dest->CopyPixels(*src, {-1, 0, 3, 3}, 1, 2);
    EXPECT_EQ(Hex(dest->GetPixel32(1, 2)), "00000000");
    EXPECT_EQ(Hex(dest->GetPixel32(2, 2)), "ffff0000");
    EXPECT_EQ(Hex(dest->GetPixel32(3, 3)), "ffff0000");
    EXPECT_EQ(Hex(dest->GetPixel32(2, 1)), "00000000");
    // Huge rectangles and points do not overflow.
    dest->CopyPixels(*src, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, INT32_MAX, INT32_MAX);
    dest->CopyPixels(*src, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 0, src.get(), INT32_MAX, INT32_MAX);
    dest->ApplyFilter(*src, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, INT32_MAX, INT32_MAX, flash::BlurFilter{});
    dest->FillRect({INT32_MAX - 1, 0, INT32_MAX, 5}, 0xffffffff);
}

TEST(BitmapData, CopyPixelsMergesAndTakesAlphaFromAnotherBitmap) {
    auto src = Make(1, 1, true, 0x80ff0000);
    auto dest = Make(1, 1, true, 0xff0000ff);
    dest->CopyPixels(*src, src->Rect(), 0, 0, nullptr, 0, 0, false);
    EXPECT_EQ(Hex(dest->GetPixel32(0, 0)), "80ff0000");  // replaced

    dest = Make(1, 1, true, 0xff0000ff);
    dest->CopyPixels(*src, src->Rect(), 0, 0, nullptr, 0, 0, true);
    uint32_t merged = dest->GetPixel32(0, 0);
    EXPECT_EQ(merged >> 24, 0xffu);
    EXPECT_NEAR(int(merged >> 16 & 255), 128, 2);
    EXPECT_NEAR(int(merged & 255), 127, 2);

    auto opaque = Make(1, 1, false, 0xff00ff00);
    auto alpha = Make(2, 1, true, 0);
    alpha->SetPixel32(1, 0, 0xffffffff);
    dest = Make(1, 1, true, 0);
    dest->CopyPixels(*opaque, opaque->Rect(), 0, 0, alpha.get(), 1, 0, false);
    EXPECT_EQ(Hex(dest->GetPixel32(0, 0)), "ff00ff00");  // alpha bitmap opaque at (1, 0)
    dest->CopyPixels(*opaque, opaque->Rect(), 0, 0, alpha.get(), 0, 0, false);
    EXPECT_EQ(Hex(dest->GetPixel32(0, 0)), "00000000");  // transparent at (0, 0)

    // Into a bitmap without alpha: what the pixel shows over black, merged or not.
    auto faint = Make(1, 1, true, 0xf00e0e0e);
    for (bool merge : {false, true}) {
        auto black = Make(1, 1, false, 0xff000000);
        black->CopyPixels(*faint, faint->Rect(), 0, 0, nullptr, 0, 0, merge);
        EXPECT_EQ(Hex(black->GetPixel32(0, 0)), "ff0d0d0d") << (merge ? "merged" : "replaced");
    }
    // Merging cuts down what shows through.
    auto over = Make(1, 1, true, 0x45112233);
    over->CopyPixels(*Make(1, 1, true, 0x22445566), {0, 0, 1, 1}, 0, 0, nullptr, 0, 0, true);
    EXPECT_EQ(Hex(over->GetPixel32(0, 0)), "5d243147");
}

TEST(BitmapData, ChannelOperations) {
    auto src = Make(1, 1, true, 0xff102030);
    auto dest = Make(1, 1, true, 0xff000000);
    dest->CopyChannel(*src, src->Rect(), 0, 0, flash::kRedChannel, flash::kBlueChannel);
    EXPECT_EQ(Hex(dest->GetPixel32(0, 0)), "ff000010");
    dest->CopyChannel(*src, src->Rect(), 0, 0, 3, flash::kBlueChannel);  // two bits: nothing
    EXPECT_EQ(Hex(dest->GetPixel32(0, 0)), "ff000010");

    auto b = Make(1, 1, true, 0xff204080);
    flash::ColorTransform t;
    t.rMult = 0.5;
    t.gAdd = 300;
    t.aMult = 0.5;
    b->ApplyColorTransform(b->Rect(), t);
    EXPECT_EQ(Hex(b->GetPixel32(0, 0)), "7f10ff80");  // blue 0x80 survives alpha 0x7f

    auto m = Make(1, 1, true, 0xff000000);
    m->Merge(*Make(1, 1, true, 0xffffffff), {0, 0, 1, 1}, 0, 0, 256, 128, 0, 256);
    EXPECT_EQ(Hex(m->GetPixel32(0, 0)), "ffff7f00");

    BitmapData::Palette red = std::array<uint32_t, 256>{};
    (*red)[0x20] = 0x0000ff00;
    auto p = Make(1, 1, true, 0xff200000);
    p->PaletteMap(*p, p->Rect(), 0, 0, red, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(Hex(p->GetPixel32(0, 0)), "ff00ff00");  // red looked up, the other channels kept
}

TEST(BitmapData, ThresholdCountsAndColoursPassingPixels) {
    struct Case {
        const char* op;
        int64_t count;
    } cases[] = {{"<", 1}, {"<=", 2}, {">", 1}, {">=", 2}, {"==", 1}, {"!=", 2}};
    for (const Case& c : cases) {
        auto src = Make(3, 1, true, 0);
        src->SetPixel32(0, 0, 0xff000010);
        src->SetPixel32(1, 0, 0xff000020);
        src->SetPixel32(2, 0, 0xff000030);
        auto dest = Make(3, 1, true, 0);
        int64_t count = -1;
        ASSERT_TRUE(dest->Threshold(*src, src->Rect(), 0, 0, c.op, 0x20, 0xffff0000, 0xff, true, count));
        EXPECT_EQ(count, c.count) << c.op;
    }
    auto b = Make(1, 1, true, 0);
    int64_t count = 0;
    EXPECT_FALSE(b->Threshold(*b, b->Rect(), 0, 0, "=<", 0, 0, 0, false, count));
}

TEST(BitmapData, ScrollFloodFillAndBounds) {
    auto b = Make(3, 3, true, 0xff000000);
    b->SetPixel32(0, 0, 0xffffffff);
    b->Scroll(1, 1);
    EXPECT_EQ(Hex(b->GetPixel32(1, 1)), "ffffffff");
    EXPECT_EQ(Hex(b->GetPixel32(0, 0)), "ffffffff");  // uncovered pixels keep their colour
    b->Scroll(100000, -100000);                        // nothing left to move

    auto f = Make(4, 4, true, 0xff000000);
    for (int y = 0; y < 4; ++y) f->SetPixel32(2, y, 0xffffffff);  // a wall
    f->FloodFill(0, 0, 0xffff0000);
    EXPECT_EQ(Hex(f->GetPixel32(1, 3)), "ffff0000");
    EXPECT_EQ(Hex(f->GetPixel32(3, 0)), "ff000000");
    PixelRect r = f->ColorBoundsRect(0xffffffff, 0xffff0000, true);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.height, 4);
    r = f->ColorBoundsRect(0xffffffff, 0x12345678, true);
    EXPECT_EQ(r.width, 0);
}

// A transparent bitmap matches its stored pixels under the mask on both sides; an opaque
// one leaves alpha out and matches the masked pixel against the whole colour.
TEST(BitmapData, ColorBoundsMatchTransparentAndOpaquePixelsApart) {
    struct Case {
        const char* name;
        bool transparent;
        uint32_t mask, color;
        bool find;
        int width;
    };
    const Case cases[] = {
        {"transparent, empty mask matches all", true, 0, 0xff0000, true, 3},
        {"opaque, empty mask matches a colour of none", false, 0, 0xff0000, true, 0},
        {"opaque, empty mask and colour 0", false, 0, 0, true, 3},
        {"transparent, alpha alone", true, 0xff000000, 0xaa000000, true, 3},
        {"opaque, alpha is left out", false, 0xff000000, 0xaa000000, true, 3},
        {"opaque, colour's alpha is left out", false, 0xffffffff, 0x00bbccdd, true, 3},
        {"opaque, the blue channel", false, 0xff, 0xdd, true, 3},
        {"transparent, premultiplied blue differs", true, 0xff, 0xdd, true, 0},
        {"transparent, the others", true, 0xff, 0xdd, false, 3},
    };
    for (const Case& c : cases) {
        auto b = Make(3, 3, c.transparent, 0xaabbccdd);
        EXPECT_EQ(b->ColorBoundsRect(c.mask, c.color, c.find).width, c.width) << c.name;
    }
}

TEST(BitmapData, HitTests) {
    auto a = Make(2, 2, true, 0);
    a->SetPixel32(1, 1, 0x80ffffff);
    EXPECT_TRUE(a->HitRect({1, 1, 1, 1}, 0x80));
    EXPECT_FALSE(a->HitRect({1, 1, 1, 1}, 0x81));
    EXPECT_FALSE(a->HitRect({5, 5, 1, 1}, 1));
    auto b = Make(2, 2, false, 0);
    EXPECT_TRUE(a->HitBitmap(0, 0, 1, *b, 1, 1, 1));
    EXPECT_FALSE(a->HitBitmap(0, 0, 1, *b, 2, 2, 1));
}

TEST(BitmapData, SeededOperationsRepeat) {
    auto a = Make(8, 8, true, 0), b = Make(8, 8, true, 0);
    a->Noise(42, 10, 20, flash::kRedChannel | flash::kAlphaChannel, false);
    b->Noise(42, 10, 20, flash::kRedChannel | flash::kAlphaChannel, false);
    std::shared_ptr<BitmapData> diff;
    EXPECT_EQ(a->Compare(*b, diff), 0);
    uint32_t p = a->GetPixel32(3, 3);
    EXPECT_GE(p >> 24, 10u);
    EXPECT_LE(p >> 24, 20u);
    EXPECT_EQ(p & 0xffff, 0u);
    // Seeds 0 and below count as 1 - seed; a high below the low gives the low throughout.
    for (auto [seed, same] : {std::pair{0, 1}, std::pair{-1, 2}, std::pair{-7, 8}}) {
        a->Noise(seed, 0, 255, 7, false);
        b->Noise(same, 0, 255, 7, false);
        EXPECT_EQ(a->Compare(*b, diff), 0) << "seed " << seed;
    }
    a->Noise(0, 0, 255, 7, false);
    EXPECT_EQ(Hex(a->GetPixel32(0, 0)), "ffa7f1d9");  // seed 1's first pixel there
    a->Noise(1, 10, 2, 7, false);
    EXPECT_EQ(Hex(a->GetPixel32(5, 5)), "ff0a0a0a");

    BitmapData::PerlinParams params;
    params.baseX = params.baseY = 4;
    params.octaves = 3;
    params.seed = 7;
    params.fractalNoise = true;
    params.stitch = true;
    a->PerlinNoise(params);
    b->PerlinNoise(params);
    EXPECT_EQ(a->Compare(*b, diff), 0);
    // The largest seed, over four channels: the channels' seeds wrap rather than overflow.
    params.seed = 2147483647;
    params.channels = 15;
    a->PerlinNoise(params);
    b->PerlinNoise(params);
    EXPECT_EQ(a->Compare(*b, diff), 0);

    auto src = Make(4, 4, true, 0xffffffff);
    auto c = Make(4, 4, true, 0), d = Make(4, 4, true, 0);
    int32_t next = c->PixelDissolve(*src, src->Rect(), 0, 0, 5, 6, 0);
    EXPECT_EQ(d->PixelDissolve(*src, src->Rect(), 0, 0, 5, 6, 0), next);
    EXPECT_EQ(c->Compare(*d, diff), 0);
    EXPECT_EQ(c->ColorBoundsRect(0xffffffff, 0xffffffff, true).width > 0, true);
    int white = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) white += c->GetPixel32(x, y) == 0xffffffff;
    EXPECT_EQ(white, 7);  // the seed's place and six more, each taken once
    // Each call with the returned seed goes on from the last place: three new pixels a
    // call until all sixteen are taken; none is taken twice before then.
    auto e = Make(4, 4, true, 0);
    int32_t seed = 0;
    for (int call = 1; call <= 6; ++call) {
        seed = e->PixelDissolve(*e, e->Rect(), 0, 0, seed, 3, 0xffffffff);
        int taken = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) taken += e->GetPixel32(x, y) == 0xffffffff;
        EXPECT_EQ(taken, std::min(16, call * 3 + 1)) << "call " << call;
    }
}

TEST(BitmapData, CompareReportsSizesAndDifferences) {
    std::shared_ptr<BitmapData> diff;
    EXPECT_EQ(Make(1, 1, true, 0)->Compare(*Make(2, 1, true, 0), diff), -3);
    EXPECT_EQ(Make(1, 1, true, 0)->Compare(*Make(1, 2, true, 0), diff), -4);
    EXPECT_EQ(Make(1, 1, true, 0xff102030)->Compare(*Make(1, 1, true, 0xff0f1f2f), diff), 1);
    ASSERT_TRUE(diff);
    EXPECT_EQ(Hex(diff->GetPixel32(0, 0)), "ff010101");
}

}  // namespace
