/*
 * Describes pixel rows with PixelBufferView (size, signed stride, first-row pointer, optionally
 * owned memory) and blends 32-bit views into one another. A view either owns zero-filled memory
 * from NewPixelBuffer or borrows rows from a bitmap or another view, so a borrowed view must not
 * outlive its source. Reciprocal tables built on first use stand in for divisions.
 */
#include "imaging/pixel_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "platform/exceptions.h"

namespace imaging {

namespace {

struct RecipTables {
    std::array<uint32_t, 1025> r32{};
    std::array<uint16_t, 256> r16{};
    RecipTables()
    {
        // r32[i] is 2^32 / i rounded up and r16[i] is 65536 / i rounded up, so multiplying and
        // shifting right by 32 or 16 divides by i. Entries 0 and 1 hold the type's maximum; for
        // example, r16[255] is 258.
        r32[0] = r32[1] = 0xFFFFFFFFu;
        for (uint64_t i = 2; i <= 1024; ++i)
            r32[i] = static_cast<uint32_t>(((uint64_t(1) << 32) + i - 1) / i);
        r16[0] = r16[1] = 0xFFFF;
        for (uint32_t i = 2; i <= 255; ++i)
            r16[i] = static_cast<uint16_t>((65536u + i - 1) / i);
    }
};

const RecipTables& Tables()
{
    static const RecipTables tables;
    return tables;
}

inline uint8_t Sat255(uint32_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

// Weighted average of two pixels' colour bytes, alpha byte opaque.
inline void MixOpaque(const uint8_t* s, int a, uint8_t* d)
{
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<uint8_t>((s[k] * a + d[k] * (256 - a)) >> 8);
    d[3] = 255;
}

}  // namespace

uint32_t Recip32(int i) { return Tables().r32[static_cast<size_t>(i)]; }
uint16_t Recip16(int i) { return Tables().r16[static_cast<size_t>(i)]; }

int32_t PixelFormatCode(platform::TPixelFormat pf)
{
    switch (pf) {
    case platform::TPixelFormat::pf1bit:
    case platform::TPixelFormat::pf4bit:
    case platform::TPixelFormat::pf8bit:
    case platform::TPixelFormat::pf24bit:
    case platform::TPixelFormat::pf32bit:
        // The code is the bit count times 256, e.g. 6144 for 24 bits; 16-bit formats are refused.
        return platform::BitsOf(pf) * 256;
    case platform::TPixelFormat::pf16bit:
        break;
    }
    throw platform::Exception("Does not support the pixel format images.");
}

void InitPixelBuffer(int32_t width, int32_t height, int32_t stride, uint8_t* scan0,
                     platform::TPixelFormat pf, bool hasAlpha, PixelBufferView& view)
{
    const int32_t code = PixelFormatCode(pf);
    view.Width = width;
    view.Height = height;
    view.Scan0 = scan0;
    view.PixelFormat = code;
    view.Stride = stride != 0 ? stride : static_cast<int32_t>(platform::DibRowBytes(width, code / 256));
    view.OwnsMemory = false;
    view.SamplerMode = 0;
    view.HasAlpha = hasAlpha;
}

void NewPixelBuffer(int32_t width, int32_t height, platform::TPixelFormat pf, PixelBufferView& view)
{
    view.Memory.reset();
    if (width < 0 || height < 0)
        throw platform::EOutOfResources("Scan line image memory allocation failed.");
    InitPixelBuffer(width, height, 0, nullptr, pf, pf == platform::TPixelFormat::pf32bit, view);
    const int64_t bytes = static_cast<int64_t>(platform::DibRowBytes(width, view.PixelFormat / 256)) * height;
    // The size guard, at twice the bitmap byte limit, runs before allocating. The array is zeroed
    // and at least 1 byte long, so an empty image still gets a pointer.
    if (bytes > platform::TBitmap::kMaxBytes * 2)
        throw platform::EOutOfResources("Scan line image memory allocation failed.");
    view.Memory.reset(new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(bytes, 1))]());
    if (!view.Memory)
        throw platform::EOutOfResources("Scan line image memory allocation failed.");
    view.Scan0 = view.Memory.get();
    view.OwnsMemory = true;
}

void PixelBufferFromBitmap(platform::TBitmap& bitmap, bool convertTo32, PixelBufferView& view)
{
    // The format is noted before any conversion, so HasAlpha is true only for bitmaps that were
    // already 32-bit. The view borrows the bitmap's rows.
    const platform::TPixelFormat noted = bitmap.PixelFormat();
    // Switching to 32 bits gives every pixel alpha 255 where the bitmap had none.
    if (convertTo32)
        bitmap.SetPixelFormat(platform::TPixelFormat::pf32bit);
    view.Memory.reset();
    // Our bitmaps keep their rows top-down already, so no flip is needed.
    InitPixelBuffer(bitmap.Width(), bitmap.Height(), bitmap.RowBytes(), bitmap.Bits(), bitmap.PixelFormat(),
                    noted == platform::TPixelFormat::pf32bit, view);
}

bool SubPixelBuffer(const PixelBufferView& src, int32_t x, int32_t y, int32_t w, int32_t h,
                    PixelBufferView& dst)
{
    const int bytesPerPixel = src.PixelFormat / 256 / 8;
    // Clips one axis to [0, limit). On width 8 with w = 10: x = -5 gives offset 0 and size 5, x =
    // 6 gives offset 6 and size 2, and x = 9 gives size -1, so the clip fails.
    auto span = [](int32_t start, int32_t length, int32_t limit, int32_t& offset, int32_t& size) {
        const int64_t end = std::min<int64_t>(int64_t(start) + length, limit);
        if (end <= 0)
            return false;
        if (start > 0) {
            size = static_cast<int32_t>(end - start);
            offset = start;
            return size > 0;
        }
        size = static_cast<int32_t>(end);
        offset = 0;
        return true;
    };
    int32_t left = 0, top = 0, width = 0, height = 0;
    dst.Memory.reset();
    if (!span(x, w, src.Width, left, width) || !span(y, h, src.Height, top, height)) {
        dst.Scan0 = nullptr;
        dst.Width = dst.Height = 0;
        return false;
    }
    dst.Width = width;
    dst.Height = height;
    dst.Stride = src.Stride;
    dst.PixelFormat = src.PixelFormat;
    dst.HasAlpha = src.HasAlpha;
    dst.SamplerMode = src.SamplerMode;
    dst.OwnsMemory = false;
    dst.Scan0 = src.Row(top) + static_cast<intptr_t>(left) * bytesPerPixel;
    return true;
}

void FlipPixelBuffer(PixelBufferView& view)
{
    // Pointing Scan0 at the last row and negating Stride makes the rows run in reverse.
    view.Scan0 = view.Row(view.Height - 1);
    view.Stride = -view.Stride;
}

void FreePixelBuffer(PixelBufferView& view)
{
    if (!view.OwnsMemory || !view.Scan0)
        return;
    view.Memory.reset();
    view.Scan0 = nullptr;
    view.OwnsMemory = false;
    view.HasAlpha = false;
    view.SamplerMode = 0;
}

void CompositePixel(const uint8_t* s, int a, uint8_t* d)
{
    const uint32_t dA = d[3];
    uint16_t t[4];
    for (int k = 0; k < 4; ++k) {
        const uint32_t p = Div255(d[k] * dA);
        t[k] = Div255(s[k] * uint32_t(a) + p * uint32_t(255 - a));
    }
    // outA is a + dA - a * dA / 255, with the division done by reciprocal; a = 128 over dA = 255
    // gives 255. t holds the blend premultiplied, and the multiply by 255 * Recip16(outA) >> 16
    // turns it back into straight colour.
    const uint32_t outA = a + dA - static_cast<uint32_t>((uint64_t(a * dA + 127) * Recip32(255)) >> 32);
    const uint32_t r = Recip16(static_cast<int>(outA));
    for (int k = 0; k < 3; ++k)
        d[k] = Sat255((uint32_t(t[k]) * 255u * r) >> 16);
    d[3] = static_cast<uint8_t>(outA);
}

namespace {

// Full opacity over a source without alpha is a plain copy of the overlap.
bool CopiedOpaque(PixelBufferView& dst, const PixelBufferView& src, int alpha, int w, int h)
{
    // Applies only at full strength (256) with a source without alpha. Like every loop here, the
    // copy assumes both views are 32-bit.
    if (alpha < 256 || src.HasAlpha)
        return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(dst.Row(y), src.Row(y), static_cast<size_t>(w) * 4);
    return true;
}

}  // namespace

void BlendPixelBuffer(PixelBufferView& dst, const PixelBufferView& src, int alpha)
{
    const int w = std::min(dst.Width, src.Width);
    const int h = std::min(dst.Height, src.Height);
    if (w <= 0 || h <= 0 || CopiedOpaque(dst, src, alpha, w, h))
        return;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src.Row(y);
        uint8_t* d = dst.Row(y);
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            if (!src.HasAlpha) {
                // A source without alpha blends at the overall strength. Against a destination
                // with alpha, that 0 to 256 value is rescaled to 0 to 255, so 256 becomes 255.
                if (dst.HasAlpha)
                    CompositePixel(s, (alpha * 255) >> 8, d);
                else
                    MixOpaque(s, alpha, d);
                continue;
            }
            // A source pixel's alpha is scaled by the overall strength. Pixels whose scaled alpha
            // is 0 are skipped unless the strength is full.
            const int a = alpha >= 256 ? s[3] : (s[3] * alpha) >> 8;
            if (dst.HasAlpha) {
                if (a != 0 || alpha >= 256)
                    CompositePixel(s, a, d);
            } else if (a != 0 || alpha >= 256) {
                MixOpaque(s, a, d);
            }
        }
    }
}

void CopyPixelBufferAlpha(PixelBufferView& dst, const PixelBufferView& src, int alpha)
{
    // HasAlpha is taken from src even when nothing is copied. Each destination pixel is
    // overwritten with the source colour multiplied by scaled alpha; for example, source alpha 255
    // at strength 128 gives alpha 127.
    dst.HasAlpha = src.HasAlpha;
    const int w = std::min(dst.Width, src.Width);
    const int h = std::min(dst.Height, src.Height);
    if (w <= 0 || h <= 0 || CopiedOpaque(dst, src, alpha, w, h))
        return;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src.Row(y);
        uint8_t* d = dst.Row(y);
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            const uint32_t a = (uint32_t(s[3]) * uint32_t(alpha)) >> 8;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint8_t>(Div255(s[k] * a));
            d[3] = static_cast<uint8_t>(a);
        }
    }
}

void ExtendPixelBufferEdges(PixelBufferView& view, int radius, uint32_t flags)
{
    const int r = radius;
    const int w = view.Width, h = view.Height;
    if (r <= 0 || w <= 2 * r || h <= 2 * r)
        return;
    // With the low 12 flag bits clear, column r fills the left r columns and column w - r - 1 the
    // right ones, on the inner rows. With bits 16 to 27 clear, row r then fills the top r rows and
    // row h - r - 1 the bottom ones, corners included.
    if ((flags & 0x00000FFFu) == 0) {
        for (int y = r; y < h - r; ++y) {
            uint8_t* row = view.Row(y);
            for (int x = 0; x < r; ++x) {
                std::memcpy(row + x * 4, row + r * 4, 4);
                std::memcpy(row + (w - 1 - x) * 4, row + (w - r - 1) * 4, 4);
            }
        }
    }
    if ((flags & 0x0FFF0000u) == 0) {
        const size_t bytes = static_cast<size_t>(w) * 4;
        for (int y = 0; y < r; ++y)
            std::memcpy(view.Row(y), view.Row(r), bytes);
        for (int y = h - r; y < h; ++y)
            std::memcpy(view.Row(y), view.Row(h - r - 1), bytes);
    }
}

}  // namespace imaging
