// Fuzzes the script bitmaps' pixel engine: the input is a list of operations with the
// parameters scripts could give them (any sizes, rectangles, points, channels, seeds),
// run on three small bitmaps; none may write outside its bitmap or run without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "flash/render/bitmap_data.h"
#include "fuzz_input.h"

namespace {

// Mostly small numbers around the bitmaps, sometimes extremes.
int Coord(FuzzInput& in) {
    // Below 200, the byte gives k % 48 - 16, which lies in -16..31 around bitmaps at most 24 wide;
    // for example, 199 gives 7 - 16 = -9. From 200 up, any 32-bit value is used.
    uint8_t k = in.Byte();
    if (k < 200) return int(k % 48) - 16;
    return int32_t(in.U32());
}

// A braced list is evaluated left to right, so the four coordinates take the input's bytes in
// order.
flash::PixelRect Rect(FuzzInput& in) { return {Coord(in), Coord(in), Coord(in), Coord(in)}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    std::shared_ptr<flash::BitmapData> bitmaps[3];
    for (auto& b : bitmaps) {
        // Each side is 1..24, and the flag and fill colour come from the input; a bitmap that
        // cannot be made ends the run.
        b = flash::BitmapData::Create(1 + in.Byte() % 24, 1 + in.Byte() % 24, in.Byte() & 1, in.U32());
        if (!b) return 0;
    }
    // Creation past the limits fails instead of allocating.
    int64_t w = int32_t(in.U32()), h = int32_t(in.U32());
    // Any size that BitmapFits refuses must also make Create return nothing.
    if (!flash::FilterLimits::BitmapFits(w, h) && flash::BitmapData::Create(w, h, true, 0)) abort();
    // The seventh entry is none of the six comparisons, so Threshold also meets an unknown
    // operator.
    static constexpr std::string_view kOps[] = {"<", "<=", ">", ">=", "==", "!=", "?"};
    // At most 64 operations run, fewer if the input runs out first.
    for (int steps = 0; steps < 64 && !in.Empty(); ++steps) {
        // The destination and the source may be the same bitmap, so copies onto themselves are
        // exercised too.
        flash::BitmapData& d = *bitmaps[in.Byte() % 3];
        const flash::BitmapData& s = *bitmaps[in.Byte() % 3];
        switch (in.Byte() % 17) {
        case 0: d.SetPixel32(Coord(in), Coord(in), in.U32()); break;
        case 1: d.SetPixel(Coord(in), Coord(in), in.U32()); break;
        case 2: d.FillRect(Rect(in), in.U32()); break;
        case 3: {
            const flash::BitmapData* alpha = in.Byte() & 1 ? bitmaps[in.Byte() % 3].get() : nullptr;
            d.CopyPixels(s, Rect(in), Coord(in), Coord(in), alpha, Coord(in), Coord(in), in.Byte() & 1);
            break;
        }
        case 4: d.CopyChannel(s, Rect(in), Coord(in), Coord(in), in.Byte() % 16, in.Byte() % 16); break;
        case 5: {
            flash::ColorTransform t;
            // Multipliers fall in -8..7.9375 and additions in -512..508.
            t.rMult = int8_t(in.Byte()) / 16.0;
            t.aMult = int8_t(in.Byte()) / 16.0;
            t.gAdd = int8_t(in.Byte()) * 4;
            t.aAdd = int8_t(in.Byte()) * 4;
            d.ApplyColorTransform(Rect(in), t);
            break;
        }
        case 6: d.Noise(int32_t(in.U32()), in.Byte(), in.Byte(), in.Byte(), in.Byte() & 1); break;
        case 7: {
            flash::BitmapData::PerlinParams p;
            p.baseX = int8_t(in.Byte()) / 2.0;
            p.baseY = int8_t(in.Byte()) / 2.0;
            p.octaves = in.Byte() % 6;
            p.seed = int32_t(in.U32());
            p.stitch = in.Byte() & 1;
            p.fractalNoise = in.Byte() & 1;
            p.channels = in.Byte();
            p.grayScale = in.Byte() & 1;
            // Zero to three octave offsets are added, each with its own coordinates.
            for (int i = in.Byte() % 4; i > 0; --i) p.offsets.emplace_back(Coord(in), Coord(in));
            d.PerlinNoise(p);
            break;
        }
        case 8: d.PixelDissolve(s, Rect(in), Coord(in), Coord(in), int32_t(in.U32()), int32_t(in.U32()), in.U32());
            break;
        case 9: {
            int64_t count = 0;
            // The count filled in by Threshold is not checked.
            d.Threshold(s, Rect(in), Coord(in), Coord(in), kOps[in.Byte() % 7], in.U32(), in.U32(), in.U32(),
                        in.Byte() & 1, count);
            break;
        }
        case 10: d.Merge(s, Rect(in), Coord(in), Coord(in), in.U32(), in.U32(), in.U32(), in.U32()); break;
        case 11: {
            flash::BitmapData::Palette p;
            if (in.Byte() & 1) {
                p.emplace();
                // Each entry repeats one byte in all four channels; for example, 0x12 becomes
                // 0x12121212.
                for (uint32_t& v : *p) v = in.Byte() * 0x01010101u;
            }
            // The first and third palette slots share p; the other two are left empty.
            d.PaletteMap(s, Rect(in), Coord(in), Coord(in), p, std::nullopt, p, std::nullopt);
            break;
        }
        case 12: d.Scroll(Coord(in), Coord(in)); break;
        case 13: d.FloodFill(Coord(in), Coord(in), in.U32()); break;
        case 14: d.ColorBoundsRect(in.U32(), in.U32(), in.Byte() & 1); break;
        case 15: d.HitRect(Rect(in), in.Byte());
            d.HitBitmap(Coord(in), Coord(in), in.Byte(), s, Coord(in), Coord(in), in.Byte());
            break;
        case 16: {
            flash::BlurFilter blur;
            // Blur radii are 0..31 and quality is 0..3.
            blur.blurX = in.Byte() % 32;
            blur.blurY = in.Byte() % 32;
            blur.quality = in.Byte() % 4;
            d.ApplyFilter(s, Rect(in), Coord(in), Coord(in), blur);
            std::shared_ptr<flash::BitmapData> diff;
            // Compare fills diff, which is then dropped.
            d.Compare(s, diff);
            break;
        }
        }
    }
    return 0;
}
