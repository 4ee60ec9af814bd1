/*
 * Implements the pixel store and pixel operations behind script bitmaps. A transparent bitmap
 * stores premultiplied ARGB, and an opaque one stores colour with alpha forced to 255. Writes pass
 * through Store and GetPixel32 hands back straight colour, so many operations work on straight
 * values and store them again. Operations between two bitmaps first trim their rectangle and
 * destination with ClipTransfer, then copy the source area before writing, which lets a bitmap be
 * its own source. Seeded operations draw from ParkMiller generators built from the seed, and
 * WritableBitmap hands out a private copy of a table's bitmap before it is changed.
 */
#include "flash/render/bitmap_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace flash {
namespace {

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Each channel must already be within 0..255, or it spills into the next channel's bits.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Intersects a rectangle with a bitmap's.
PixelRect Clip(const PixelRect& r, int width, int height) {
    // The 64-bit ends keep x + width from overflowing. Example: {-5, 2, 10, 3} in an 8 x 4 bitmap
    // has ends 5 and 4, giving {0, 2, 5, 2}. No overlap gives an empty rectangle.
    int64_t x0 = std::max<int64_t>(r.x, 0), y0 = std::max<int64_t>(r.y, 0);
    int64_t x1 = std::min<int64_t>(int64_t(r.x) + r.width, width), y1 = std::min<int64_t>(int64_t(r.y) + r.height, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// The pixels a transfer reads, copied first so that a bitmap may be its own source.
std::vector<uint32_t> ReadRect(const BitmapData& source, const PixelRect& r) {
    // Reads go through GetPixel32, so the copy holds straight ARGB; callers pass a rectangle
    // already clipped to the source.
    std::vector<uint32_t> out(size_t(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) out[size_t(y) * r.width + x] = source.GetPixel32(r.x + x, r.y + y);
    return out;
}

// The reference player's random numbers: the minimal standard generator, which the seeded
// operations (noise, pixelDissolve) share.
struct ParkMiller {
    explicit ParkMiller(int32_t seed) {
        // A C++ remainder keeps the dividend's sign, so a negative seed arrives here negative and
        // is remapped by the next line.
        int64_t s = seed % 2147483647;
        if (s <= 0) s = 1 - s;  // the reference player takes 0 as 1, -1 as 2 and so on
        state = s;
    }
    uint32_t Next() {
        // The state is below 2^31 and 16807 is below 2^15, so the product fits in the 64-bit
        // state.
        state = (state * 16807) % 2147483647;
        return uint32_t(state);
    }
    int64_t state;
};

}  // namespace

// Channels are scaled by alpha/255 with rounding. Example: 0x80FF0000 has alpha 128, and red
// becomes (255 * 128 + 127) / 255 = 128, giving 0x80800000.
uint32_t Premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return Pack(a, m(Channel(argb, 16)), m(Channel(argb, 8)), m(Channel(argb, 0)));
}

uint32_t Unpremultiply(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    // By a whole reciprocal of the alpha in 1/256 steps, rounded just short of a half:
    // every value the reference player reads back, halves and near-halves included.
    const uint32_t reciprocal = 0xFF00u / a;
    // Reversing 0x80800000: the reciprocal is 65280 / 128 = 510, and (128 * 510 + 127) >> 8 = 255,
    // so red returns to 0xFF. The min caps channels above their alpha, which Premultiply never
    // produces.
    auto u = [reciprocal](uint32_t c) { return std::min<uint32_t>(255, (c * reciprocal + 127) >> 8); };
    return Pack(a, u(Channel(p, 16)), u(Channel(p, 8)), u(Channel(p, 0)));
}

bool ClipTransfer(PixelRect& rect, int& destX, int& destY, int sourceWidth, int sourceHeight, int destWidth,
                  int destHeight) {
    // The work is done in 64 bits so shifted origins and lengths cannot overflow; rect and the
    // destination are written only when something remains.
    int64_t sx = rect.x, sy = rect.y, w = rect.width, h = rect.height, dx = destX, dy = destY;
    if (w <= 0 || h <= 0) return false;
    // A negative source origin moves the destination forward by the same amount and shortens the
    // run; a negative destination does the reverse. The run is then cut to what fits in both
    // bitmaps. Example: x -3, width 10, destX 2, a source 8 wide and a destination 6 wide give x
    // 0, destX 5, width min(7, 8, 1) = 1.
    auto trim = [](int64_t& s, int64_t& d, int64_t& len, int64_t sLimit, int64_t dLimit) {
        if (s < 0) { d -= s; len += s; s = 0; }
        if (d < 0) { s -= d; len += d; d = 0; }
        len = std::min({len, sLimit - s, dLimit - d});
    };
    trim(sx, dx, w, sourceWidth, destWidth);
    trim(sy, dy, h, sourceHeight, destHeight);
    if (w <= 0 || h <= 0) return false;
    rect = {int(sx), int(sy), int(w), int(h)};
    destX = int(dx);
    destY = int(dy);
    return true;
}

std::shared_ptr<BitmapData> BitmapData::Create(int64_t width, int64_t height, bool transparent, uint32_t fill) {
    if (!FilterLimits::BitmapFits(width, height)) return nullptr;
    std::shared_ptr<BitmapData> b(new BitmapData(int(width), int(height), transparent));
    // The fill passes through Store, so a transparent bitmap holds it premultiplied.
    std::fill(b->pixels_.begin(), b->pixels_.end(), b->Store(fill));
    return b;
}

std::shared_ptr<BitmapData> BitmapData::FromPremultiplied(int64_t width, int64_t height, bool transparent,
                                                           const std::vector<uint32_t>& pixels) {
    // Decoded pictures may pass the limits of bitmaps scripts make (a 524288 x 2 picture
    // loads); their decoder has bounded their area already.
    if (width <= 0 || height <= 0 || width > INT32_MAX / height || pixels.size() != size_t(width * height))
        return nullptr;
    std::shared_ptr<BitmapData> b(new BitmapData(int(width), int(height), transparent));
    b->pixels_ = pixels;
    // Opaque bitmaps keep straight colour, so the premultiplied input is undone and alpha forced:
    // 0x80800000 becomes 0xFFFF0000.
    if (!transparent)
        for (uint32_t& p : b->pixels_) p = Unpremultiply(p) | 0xFF000000u;
    return b;
}

uint32_t BitmapData::Store(uint32_t argb) const {
    return transparent_ ? Premultiply(argb) : (argb | 0xFF000000u);
}

uint32_t BitmapData::GetPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return Unpremultiply(Premultiplied(x, y));
}

void BitmapData::SetPixel32(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    At(x, y) = Store(argb);
}

void BitmapData::SetPixel(int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // The pixel's present alpha is kept by reading it back straight. A transparent pixel with
    // alpha 0 loses the new colour, since Premultiply stores such a pixel as 0.
    At(x, y) = Store((GetPixel32(x, y) & 0xFF000000u) | (rgb & 0xFFFFFF));
}

void BitmapData::FillRect(const PixelRect& rect, uint32_t argb) {
    // An empty clip runs no rows, so a rectangle wholly outside the bitmap does nothing.
    PixelRect r = Clip(rect, width_, height_);
    uint32_t v = Store(argb);
    for (int y = r.y; y < r.y + r.height; ++y) std::fill_n(&At(r.x, y), r.width, v);
}

void BitmapData::CopyPixels(const BitmapData& source, const PixelRect& rect, int destX, int destY,
                            const BitmapData* alpha, int alphaX, int alphaY, bool mergeAlpha) {
    PixelRect r = rect;
    int dx = destX, dy = destY;
    if (!ClipTransfer(r, dx, dy, source.width_, source.height_, width_, height_)) return;
    // The alpha bitmap's point moves with the clipped corner.
    const int64_t alphaLeft = int64_t(alphaX) + r.x - rect.x, alphaTop = int64_t(alphaY) + r.y - rect.y;
    // The raw stored source pixels are copied first, so an overlapping copy within one bitmap
    // reads the old values.
    std::vector<uint32_t> from(size_t(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
        std::copy_n(source.pixels_.data() + size_t(r.y + y) * source.width_ + r.x, r.width, &from[size_t(y) * r.width]);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            uint32_t s = from[size_t(y) * r.width + x];
            if (!source.transparent_) s |= 0xFF000000u;
            if (alpha) {
                const int64_t ax = alphaLeft + x, ay = alphaTop + y;
                // Outside the alpha bitmap the factor is 0, which makes the source pixel fully
                // transparent; an opaque alpha bitmap lets all of it through.
                uint32_t k = ax >= 0 && ay >= 0 && ax < alpha->width_ && ay < alpha->height_
                                 ? (alpha->transparent_ ? alpha->Premultiplied(int(ax), int(ay)) >> 24 : 255)
                                 : 0;
                if (k != 255) {
                    // All four premultiplied channels scale by k/255, so the pixel stays
                    // premultiplied.
                    auto m = [k](uint32_t c) { return (c * k + 127) / 255; };
                    s = Pack(m(s >> 24), m(Channel(s, 16)), m(Channel(s, 8)), m(Channel(s, 0)));
                }
            }
            uint32_t& d = At(dx + x, dy + y);
            // Blends source over destination on premultiplied values; an alpha bitmap forces
            // blending into an opaque destination even without mergeAlpha. Example: 0x80800000
            // over 0xFFFFFFFF, with inv 127, gives alpha 128 + 127 = 255, red 255, green and blue
            // 127, so 0xFFFF7F7F.
            if (mergeAlpha || (alpha && !transparent_)) {
                uint32_t inv = 255 - (s >> 24);
                // What shows through is cut down, not rounded, as the reference player does.
                auto over = [&](int shift) { return Channel(s, shift) + Channel(d, shift) * inv / 255; };
                d = Pack(std::min<uint32_t>(255, over(24)), std::min<uint32_t>(255, over(16)),
                         std::min<uint32_t>(255, over(8)), std::min<uint32_t>(255, over(0)));
            } else {
                // Without blending, the stored source value replaces the destination as it is.
                d = s;
            }
            // A bitmap without alpha keeps what shows over black.
            if (!transparent_) d |= 0xFF000000u;
        }
    }
}

void BitmapData::CopyChannel(const BitmapData& source, const PixelRect& rect, int destX, int destY,
                             uint32_t sourceChannel, uint32_t destChannel) {
    // Each channel constant maps to its bit shift; any other value gives -1, and the call then
    // does nothing.
    auto shiftOf = [](uint32_t ch) {
        switch (ch) {
        case kRedChannel: return 16;
        case kGreenChannel: return 8;
        case kBlueChannel: return 0;
        case kAlphaChannel: return 24;
        default: return -1;
        }
    };
    int from = shiftOf(sourceChannel), to = shiftOf(destChannel);
    if (from < 0 || to < 0) return;
    if (to == 24 && !transparent_) return;
    PixelRect r = rect;
    int dx = destX, dy = destY;
    if (!ClipTransfer(r, dx, dy, source.width_, source.height_, width_, height_)) return;
    std::vector<uint32_t> in = ReadRect(source, r);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint32_t v = Channel(in[size_t(y) * r.width + x], from);
            if (!source.transparent_ && from == 24) v = 255;
            // The destination pixel is read straight, has one channel replaced and is stored
            // again. Example: red 0x40 copied into the blue of 0xFF102030 gives 0xFF102040.
            uint32_t d = GetPixel32(dx + x, dy + y);
            d = (d & ~(0xFFu << to)) | v << to;
            At(dx + x, dy + y) = Store(d);
        }
}

void BitmapData::ApplyColorTransform(const PixelRect& rect, const ColorTransform& t) {
    PixelRect r = Clip(rect, width_, height_);
    // Each straight channel becomes floor(c * mult + add), clamped to 0..255, with NaN giving 0.
    // Example: 200 with mult 0.5 and add 10.7 gives 110.
    auto ch = [](uint32_t c, double mult, double add) {
        double v = std::floor(c * mult + add);
        return uint32_t(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 255.0));
    };
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            uint32_t p = GetPixel32(x, y);
            At(x, y) = Store(Pack(ch(p >> 24, t.aMult, t.aAdd), ch(Channel(p, 16), t.rMult, t.rAdd),
                                  ch(Channel(p, 8), t.gMult, t.gAdd), ch(Channel(p, 0), t.bMult, t.bAdd)));
        }
}

void BitmapData::ApplyFilter(const BitmapData& source, const PixelRect& rect, int destX, int destY,
                             const BitmapFilter& filter) {
    // The rectangle is clipped to the source only; the destination's extent is not checked here.
    PixelRect r = Clip(rect, source.width_, source.height_);
    if (r.width <= 0) return;
    // The destination moves with the clipped corner; one moved past any bitmap gets nothing.
    const int64_t left = int64_t(destX) + r.x - rect.x, top = int64_t(destY) + r.y - rect.y;
    // Clipping only moves the corner right or down, so the shifted point can pass INT32_MAX but
    // never falls below the int range.
    if (left > INT32_MAX || top > INT32_MAX) return;
    destX = int(left);
    destY = int(top);
    if (&source == this) {
        ApplyFilterToBitmap(View(), r, View(), destX, destY, filter, !transparent_);
    } else {
        // The engine reads a view; the source stays unchanged.
        PixelView view{source.width_, source.height_, source.width_, const_cast<uint32_t*>(source.pixels_.data())};
        ApplyFilterToBitmap(view, r, View(), destX, destY, filter, !transparent_);
    }
}

void BitmapData::Noise(int32_t seed, int low, int high, uint32_t channels, bool grayScale) {
    low = std::clamp(low, 0, 255);
    high = std::clamp(high, 0, 255);
    if (high < low) high = low;  // the reference player then gives low throughout
    ParkMiller random(seed);
    // Each value is low plus a draw modulo the span. Example: low 10 and high 20 give a span of
    // 11, and a draw of 100 gives 10 + 1 = 11.
    const uint32_t range = uint32_t(high - low + 1);
    auto value = [&] { return uint32_t(low) + random.Next() % range; };
    // The whole bitmap is filled, drawing red, green, blue, then alpha for each pixel; grey scale
    // shares one draw among the three colours. Colours not chosen are 0, and alpha is 255 when not
    // chosen.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            uint32_t a = 255, r = 0, g = 0, b = 0;
            if (grayScale) {
                r = g = b = value();
            } else {
                if (channels & kRedChannel) r = value();
                if (channels & kGreenChannel) g = value();
                if (channels & kBlueChannel) b = value();
            }
            if (channels & kAlphaChannel) a = value();
            At(x, y) = Store(Pack(a, r, g, b));
        }
}

namespace {

// Gradient noise on a lattice of 256 cells with a permutation the seed shuffles; stitched
// octaves wrap their lattice at the bitmap's edges so tiles join.
class PerlinLattice {
public:
    explicit PerlinLattice(int32_t seed) {
        ParkMiller random(seed);
        // Fisher-Yates shuffle of the permutation; the same generator then sets 256 unit gradients
        // from angles in 65536 steps of a turn.
        for (int i = 0; i < 256; ++i) perm_[i] = uint8_t(i);
        for (int i = 255; i > 0; --i) std::swap(perm_[i], perm_[random.Next() % uint32_t(i + 1)]);
        for (int i = 0; i < 256; ++i) {
            double angle = (random.Next() % 65536) / 65536.0 * 6.283185307179586;
            gx_[i] = std::cos(angle);
            gy_[i] = std::sin(angle);
        }
    }
    // In -1..1 (about); wrapX/wrapY > 0 wrap the lattice.
    double At(double x, double y, int wrapX, int wrapY) const {
        // Each of the cell's four corners gives its gradient's dot product with the point's offset
        // from that corner. These are blended with the 6t^5 - 15t^4 + 10t^3 fade, for which
        // fade(0.5) = 0.5.
        double fx = std::floor(x), fy = std::floor(y);
        double tx = x - fx, ty = y - fy;
        int64_t ix = int64_t(fx), iy = int64_t(fy);
        auto corner = [&](int64_t cx, int64_t cy, double dx, double dy) {
            // Wrapped indices are made non-negative before hashing; unwrapped ones are cut to
            // their low 8 bits, so the lattice repeats every 256 cells.
            if (wrapX > 0) cx = ((cx % wrapX) + wrapX) % wrapX;
            if (wrapY > 0) cy = ((cy % wrapY) + wrapY) % wrapY;
            uint8_t h = perm_[(perm_[uint8_t(cx)] + uint8_t(cy)) & 255];
            return gx_[h] * dx + gy_[h] * dy;
        };
        auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
        double u = fade(tx), v = fade(ty);
        double n00 = corner(ix, iy, tx, ty), n10 = corner(ix + 1, iy, tx - 1, ty);
        double n01 = corner(ix, iy + 1, tx, ty - 1), n11 = corner(ix + 1, iy + 1, tx - 1, ty - 1);
        double a = n00 + u * (n10 - n00), b = n01 + u * (n11 - n01);
        return (a + v * (b - a)) * 1.4142135623730951;
    }

private:
    std::array<uint8_t, 256> perm_{};
    std::array<double, 256> gx_{}, gy_{};
};

}  // namespace

void BitmapData::PerlinNoise(const PerlinParams& p) {
    const int octaves = std::clamp(p.octaves, 0, 32);
    const uint32_t channels = p.channels & 15;
    // Grey scale needs one value for the three colours, plus a second only when alpha is chosen;
    // otherwise there is one value per chosen channel.
    const int count = p.grayScale ? 1 + ((channels & kAlphaChannel) ? 1 : 0)
                                  : __builtin_popcount(channels);
    std::vector<PerlinLattice> lattices;
    // Each channel's lattice takes the next seed along; the sum wraps like the seed's own bits.
    for (int c = 0; c < std::max(count, 1); ++c)
        lattices.emplace_back(static_cast<int32_t>(static_cast<uint32_t>(p.seed) + uint32_t(c) * 7919u));
    // A zero or tiny base would divide by zero below, so it is held at 1e-9; its sign is dropped.
    const double baseX = std::fabs(p.baseX) < 1e-9 ? 1e-9 : std::fabs(p.baseX);
    const double baseY = std::fabs(p.baseY) < 1e-9 ? 1e-9 : std::fabs(p.baseY);
    std::vector<double> values(size_t(std::max(count, 1)));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            for (int c = 0; c < count; ++c) {
                // Each octave doubles the frequency and halves the amplitude, and the sum is
                // divided by the total of the amplitudes. Turbulence adds |n| and lands in 0..1;
                // fractal noise maps its -1..1 result to 0..1 through (v + 1) / 2.
                double sum = 0, amplitude = 1, fx = 1 / baseX, fy = 1 / baseY, total = 0;
                for (int o = 0; o < octaves; ++o) {
                    double ox = o < int(p.offsets.size()) ? p.offsets[o].first : 0;
                    double oy = o < int(p.offsets.size()) ? p.offsets[o].second : 0;
                    // Stitching wraps each octave's lattice after the number of cells the bitmap
                    // spans at that frequency, at least 1. Example: width 100 with base 25 wraps
                    // after 4 cells, then 8, then 16.
                    int wrapX = p.stitch ? std::max(1, int(std::lround(width_ * fx))) : 0;
                    int wrapY = p.stitch ? std::max(1, int(std::lround(height_ * fy))) : 0;
                    double n = lattices[c].At((x + ox) * fx, (y + oy) * fy, wrapX, wrapY);
                    sum += (p.fractalNoise ? n : std::fabs(n)) * amplitude;
                    total += amplitude;
                    amplitude /= 2;
                    fx *= 2;
                    fy *= 2;
                }
                // With no octaves the total is 0, so turbulence gives 0 and fractal noise gives
                // 0.5, which byte turns into 127.
                double v = total > 0 ? sum / total : 0;
                values[c] = p.fractalNoise ? (v + 1) / 2 : v;
            }
            auto byte = [](double v) { return uint32_t(std::clamp(v * 255, 0.0, 255.0)); };
            uint32_t a = 255, r = 0, g = 0, b = 0;
            // Values are taken in the order the lattices were made: red, green, blue, then alpha.
            int k = 0;
            if (p.grayScale) {
                r = g = b = byte(values[k++]);
            } else {
                if (channels & kRedChannel) r = byte(values[k++]);
                if (channels & kGreenChannel) g = byte(values[k++]);
                if (channels & kBlueChannel) b = byte(values[k++]);
            }
            if (channels & kAlphaChannel) a = byte(values[k++]);
            At(x, y) = Store(Pack(a, r, g, b));
        }
}

int32_t BitmapData::PixelDissolve(const BitmapData& source, const PixelRect& rect, int destX, int destY, int32_t seed,
                                  int64_t numPixels, uint32_t fillColor) {
    PixelRect r = rect;
    int dx = destX, dy = destY;
    if (!ClipTransfer(r, dx, dy, source.width_, source.height_, width_, height_)) return seed;
    // ClipTransfer leaves at least one pixel, so total is never zero in the modulo below.
    const int64_t total = int64_t(r.width) * r.height;
    numPixels = std::clamp<int64_t>(numPixels, 0, total);
    // A stride prime to the count visits every pixel once per round; one near the golden
    // section of the count scatters the places.
    int64_t step = std::max<int64_t>(1, int64_t(double(total) * 0.6180339887498949));
    while (std::gcd(step, total) != 1) ++step;
    const bool self = &source == this;
    std::vector<uint32_t> in = self ? std::vector<uint32_t>{} : ReadRect(source, r);
    // The seed is read as unsigned, so a negative seed still starts at a valid index. Example: a 4
    // x 3 area has total 12 and step 7 (12 * 0.618, truncated, already prime to 12). Seed 5 then
    // visits 5, 0, 7, 2, 9 and so on, meeting all 12 places before any repeats.
    int64_t index = int64_t(uint32_t(seed) % uint64_t(total));
    for (int64_t i = 0;; ++i) {
        int x = int(index % r.width), y = int(index / r.width);
        // Dissolving a bitmap into itself writes fillColor, so no source copy is made; otherwise
        // the straight source pixel is stored again.
        uint32_t v = self ? fillColor : in[size_t(y) * r.width + x];
        At(dx + x, dy + y) = Store(v);
        if (i == numPixels) break;
        index = (index + step) % total;
    }
    // The index reached is returned as the new seed; with no overlap the seed comes back
    // unchanged.
    return int32_t(index);
}

bool BitmapData::Threshold(const BitmapData& source, const PixelRect& rect, int destX, int destY,
                           std::string_view operation, uint32_t threshold, uint32_t color, uint32_t mask,
                           bool copySource, int64_t& count) {
    count = 0;
    int op;
    // An unknown operation string gives false with count 0; a call that finds no overlap still
    // returns true.
    if (operation == "<") op = 0;
    else if (operation == "<=") op = 1;
    else if (operation == ">") op = 2;
    else if (operation == ">=") op = 3;
    else if (operation == "==") op = 4;
    else if (operation == "!=") op = 5;
    else return false;
    PixelRect r = rect;
    int dx = destX, dy = destY;
    if (!ClipTransfer(r, dx, dy, source.width_, source.height_, width_, height_)) return true;
    std::vector<uint32_t> in = ReadRect(source, r);
    // Pixels are compared as whole masked unsigned words of straight ARGB. Example: with mask
    // 0xFF000000, threshold 0x80000000 and "<", a pixel with alpha 0x40 passes and takes color. A
    // pixel that fails keeps the destination unless copySource copies it over.
    const uint32_t t = threshold & mask;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint32_t s = in[size_t(y) * r.width + x];
            uint32_t v = s & mask;
            bool pass = op == 0 ? v < t : op == 1 ? v <= t : op == 2 ? v > t : op == 3 ? v >= t : op == 4 ? v == t : v != t;
            if (pass) {
                At(dx + x, dy + y) = Store(color);
                ++count;
            } else if (copySource) {
                At(dx + x, dy + y) = Store(s);
            }
        }
    return true;
}

void BitmapData::Merge(const BitmapData& source, const PixelRect& rect, int destX, int destY, uint32_t rm,
                       uint32_t gm, uint32_t bm, uint32_t am) {
    PixelRect r = rect;
    int dx = destX, dy = destY;
    if (!ClipTransfer(r, dx, dy, source.width_, source.height_, width_, height_)) return;
    std::vector<uint32_t> in = ReadRect(source, r);
    // Multipliers are in 256ths and capped at 256, which gives pure source. Example: source 200,
    // destination 100 and multiplier 128 give (25600 + 12800) / 256 = 150, truncated.
    auto mix = [](uint32_t s, uint32_t d, uint32_t m) {
        int64_t v = (int64_t(s) * m + int64_t(d) * (256 - int64_t(m))) / 256;
        return uint32_t(std::clamp<int64_t>(v, 0, 255));
    };
    rm = std::min(rm, 256u), gm = std::min(gm, 256u), bm = std::min(bm, 256u), am = std::min(am, 256u);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint32_t s = in[size_t(y) * r.width + x], d = GetPixel32(dx + x, dy + y);
            At(dx + x, dy + y) = Store(Pack(mix(s >> 24, d >> 24, am), mix(Channel(s, 16), Channel(d, 16), rm),
                                            mix(Channel(s, 8), Channel(d, 8), gm), mix(Channel(s, 0), Channel(d, 0), bm)));
        }
}

void BitmapData::PaletteMap(const BitmapData& source, const PixelRect& rect, int destX, int destY, const Palette& red,
                            const Palette& green, const Palette& blue, const Palette& alpha) {
    PixelRect r = rect;
    int dx = destX, dy = destY;
    if (!ClipTransfer(r, dx, dy, source.width_, source.height_, width_, height_)) return;
    std::vector<uint32_t> in = ReadRect(source, r);
    // A missing palette passes the channel through in its own position. The four words are added
    // rather than or-ed, so entries whose bits overlap carry into each other.
    auto look = [](const Palette& p, uint32_t v, int shift) { return p ? (*p)[v] : v << shift; };
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint32_t s = in[size_t(y) * r.width + x];
            uint32_t v = look(red, Channel(s, 16), 16) + look(green, Channel(s, 8), 8) + look(blue, Channel(s, 0), 0) +
                         look(alpha, s >> 24, 24);
            At(dx + x, dy + y) = Store(v);
        }
}

void BitmapData::Scroll(int dx, int dy) {
    // The whole bitmap is the source and the scroll offset is the destination, so ClipTransfer
    // leaves the part that stays visible. Example: with width 10 and dx 3, columns 0..6 land at
    // 3..9.
    PixelRect r{0, 0, width_, height_};
    int x = dx, y = dy;
    if (!ClipTransfer(r, x, y, width_, height_, width_, height_)) return;
    // Copying from a snapshot keeps overlapping rows from being read after they were overwritten;
    // the uncovered strip keeps its old pixels.
    std::vector<uint32_t> copy = pixels_;
    for (int row = 0; row < r.height; ++row)
        std::copy_n(copy.data() + size_t(r.y + row) * width_ + r.x, r.width, &At(x, y + row));
}

void BitmapData::FloodFill(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Pixels match only when their stored, premultiplied values are equal.
    const uint32_t from = At(x, y), to = Store(argb);
    // Without this check, filled pixels would still equal from and the walk would never end.
    if (from == to) return;
    std::vector<std::pair<int, int>> work{{x, y}};
    while (!work.empty()) {
        auto [px, py] = work.back();
        work.pop_back();
        if (px < 0 || py < 0 || px >= width_ || py >= height_ || At(px, py) != from) continue;
        // The run left and right on this row, then its neighbours above and below.
        int left = px, right = px;
        while (left > 0 && At(left - 1, py) == from) --left;
        while (right + 1 < width_ && At(right + 1, py) == from) ++right;
        for (int i = left; i <= right; ++i) {
            At(i, py) = to;
            // A pixel may be pushed more than once; the test at the top of the loop skips it once
            // it is filled.
            if (py > 0 && At(i, py - 1) == from) work.push_back({i, py - 1});
            if (py + 1 < height_ && At(i, py + 1) == from) work.push_back({i, py + 1});
        }
    }
}

PixelRect BitmapData::ColorBoundsRect(uint32_t mask, uint32_t color, bool findColor) const {
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    // The reference player compares the stored (premultiplied) pixels of a transparent
    // bitmap under the mask on both sides; in an opaque one it leaves alpha out and
    // compares the masked pixel with the whole colour.
    const uint32_t opaqueColor = color & 0xffffff, opaqueMask = mask & 0xffffff;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            bool match = transparent_ ? (Premultiplied(x, y) & mask) == (color & mask)
                                      : (Premultiplied(x, y) & opaqueMask) == opaqueColor;
            if (match != findColor) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    // The reference player finds nothing when the last match is the top left pixel.
    if (x1 <= 0 && y1 <= 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool BitmapData::HitRect(const PixelRect& rect, uint32_t alphaThreshold) const {
    PixelRect r = Clip(rect, width_, height_);
    // Opaque bitmaps count every pixel as alpha 255; an empty clip returns false.
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            uint32_t a = transparent_ ? Premultiplied(x, y) >> 24 : 255;
            if (a >= alphaThreshold) return true;
        }
    return false;
}

bool BitmapData::HitBitmap(int x, int y, uint32_t alphaThreshold, const BitmapData& other, int otherX, int otherY,
                           uint32_t otherThreshold) const {
    // The overlap in this bitmap's pixels.
    int64_t x0 = std::max<int64_t>(x, otherX), y0 = std::max<int64_t>(y, otherY);
    int64_t x1 = std::min<int64_t>(int64_t(x) + width_, int64_t(otherX) + other.width_);
    int64_t y1 = std::min<int64_t>(int64_t(y) + height_, int64_t(otherY) + other.height_);
    // Both bitmaps are placed in one space by their top-left points, and the loops run over their
    // overlap. Bitmaps that do not meet give false; the first pixel where both alphas reach their
    // thresholds gives true.
    for (int64_t py = y0; py < y1; ++py)
        for (int64_t px = x0; px < x1; ++px) {
            uint32_t a = transparent_ ? Premultiplied(int(px - x), int(py - y)) >> 24 : 255;
            uint32_t b = other.transparent_ ? other.Premultiplied(int(px - otherX), int(py - otherY)) >> 24 : 255;
            if (a >= alphaThreshold && b >= otherThreshold) return true;
        }
    return false;
}

int BitmapData::Compare(const BitmapData& other, std::shared_ptr<BitmapData>& difference) const {
    difference.reset();
    // -3 and -4 report a width or height mismatch; 0 means equal pixels and leaves difference
    // empty.
    if (width_ != other.width_) return -3;
    if (height_ != other.height_) return -4;
    auto out = Create(width_, height_, true, 0);
    bool any = false;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            uint32_t a = GetPixel32(x, y), b = other.GetPixel32(x, y);
            if (a == b) continue;
            any = true;
            // Colour differences go channel by channel modulo 256 with full alpha, so red 0x10
            // against 0x30 gives 0xE0. A pixel that differs only in alpha becomes white carrying
            // the alpha difference. Equal pixels stay transparent black.
            if ((a & 0xFFFFFF) != (b & 0xFFFFFF)) {
                // Colour differs: the difference of each channel, opaque.
                auto d = [&](int s) { return (Channel(a, s) - Channel(b, s)) & 0xFF; };
                out->SetPixel32(x, y, Pack(0xFF, d(16), d(8), d(0)));
            } else {
                out->SetPixel32(x, y, Pack((Channel(a, 24) - Channel(b, 24)) & 0xFF, 0xFF, 0xFF, 0xFF));
            }
        }
    if (!any) return 0;
    difference = std::move(out);
    return 1;
}

BitmapData* WritableBitmap(StageState& state, uint32_t id) {
    auto it = state.bitmaps.find(id);
    if (it == state.bitmaps.end() || !it->second) return nullptr;
    std::shared_ptr<const BitmapData>& slot = it->second;
    // The shared mark, erased here, and the use count decide whether to copy. While another
    // holder, such as a BitmapCache script surface entry, keeps the old object, writes go to a
    // fresh copy it never sees. Missing or null slots give null.
    if (state.sharedBitmaps.erase(id) || slot.use_count() > 1) slot = std::make_shared<BitmapData>(*slot);
    return const_cast<BitmapData*>(slot.get());
}

}  // namespace flash
