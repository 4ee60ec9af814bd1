/*
 * Builds GIF pictures in code, saves them to byte vectors and checks them against giflib. giflib
 * decodes files into plain DecodedGif records and encodes GiflibFile descriptions into bytes.
 * Decoding reads through an input callback from a Reader cursor over the caller's vector. Encoding
 * appends to a vector through an output callback. Composite replays decoded frames onto a screen
 * buffer to give what a viewer shows after each frame, while Noise, Hex and Concat make or format
 * the byte vectors the tests compare.
 */
#include "gif_test_support.h"

#include <gif_lib.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace giftest {

Bytes BytesOf(const platform::TMemoryStream& stream) { return stream.Data(); }

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string Hex(const Bytes& bytes)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The first byte gets no leading space, so {0x0A, 0xFF} becomes "0A FF"; buf fits a space,
        // two hex digits and the terminator.
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

std::unique_ptr<gif::TGIFSubImage> MakeFrame(gif::TGifPicture& picture, int w, int h, int colors, const Bytes& pixels)
{
    auto frame = std::make_unique<gif::TGIFSubImage>(&picture);
    frame->SetBoundValue(gif::TGIFSubImage::bvWidth, w);
    frame->SetBoundValue(gif::TGIFSubImage::bvHeight, h);
    for (int i = 0; i < colors; ++i) {
        // Spreads the levels evenly over 0 to 255: with colors 3, i gives 0, 127 and 255. A single
        // colour gets 0, which also keeps the division away from zero.
        const uint8_t v = static_cast<uint8_t>(colors > 1 ? i * 255 / (colors - 1) : 0);
        frame->LocalColors().AppendColor(platform::RGB(v, static_cast<uint8_t>(255 - v), v));
    }
    // Copies pixels.size() bytes into the frame's buffer, so pixels must not exceed w*h; when
    // empty, the buffer is left as the frame allocated it.
    if (!pixels.empty())
        std::memcpy(frame->PixelData(), pixels.data(), pixels.size());
    return frame;
}

Bytes Noise(int64_t n, int colors, uint32_t seed)
{
    Bytes out(static_cast<size_t>(n));
    // The odd multiplier and the +1 mean seed 0 starts the state at 1 rather than 0, which
    // xorshift would never leave.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        // One xorshift32 step with shifts 13, 17 and 5; the same seed always yields the same
        // sequence.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // colors must be positive; the modulo keeps each index below it.
        b = static_cast<uint8_t>(x % static_cast<uint32_t>(colors));
    }
    return out;
}

Bytes Save(gif::TGifPicture& picture)
{
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    return stream.Data();
}

namespace {

// Read cursor over a byte vector the caller owns; the vector must outlive the decoder reading
// through it.
struct Reader {
    const Bytes* data;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    // Clamps the request to the bytes left, so a truncated file gives short reads instead of
    // reading past the end.
    const size_t n = std::min(static_cast<size_t>(count), r->data->size() - r->pos);
    std::memcpy(buffer, r->data->data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

}  // namespace

DecodedGif DecodeWithGiflib(const Bytes& file)
{
    DecodedGif out;
    Reader reader{&file, 0};
    int error = 0;
    // giflib reads the header through ReadFromMemory during the open; on failure it returns null
    // and sets error.
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!gif) {
        // Keeps error nonzero even when giflib reports no code, since callers treat 0 as success.
        out.error = error ? error : -1;
        return out;
    }
    // DGifSlurp reads every image and extension into SavedImages; the handle is closed on failure
    // as well so it is released.
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = gif->Error ? gif->Error : -1;
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.globalColors = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& s = gif->SavedImages[i];
        DecodedFrame f;
        f.left = s.ImageDesc.Left;
        f.top = s.ImageDesc.Top;
        f.width = s.ImageDesc.Width;
        f.height = s.ImageDesc.Height;
        f.interlaced = s.ImageDesc.Interlace;
        f.localColors = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap->ColorCount : 0;
        // A frame without a local map is coloured by the global one; with neither, colors stays
        // empty.
        if (const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap)
            for (int c = 0; c < map->ColorCount; ++c)
                f.colors.push_back(platform::RGB(map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue));
        f.pixels.assign(s.RasterBits, s.RasterBits + static_cast<size_t>(f.width) * f.height);
        GraphicsControlBlock gcb;
        // Frames without a graphic control extension keep the defaults: no delay, transparentIndex
        // -1 and disposal 0.
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            f.hasControl = true;
            f.delay = gcb.DelayTime;
            f.transparentIndex = gcb.TransparentColor;
            f.disposal = gcb.DisposalMode;
        }
        out.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &error);
    return out;
}

}  // namespace giftest

namespace giftest {

// Each frame is drawn onto a screen that starts as kNothingShown, a copy is recorded, and then the
// frame's disposal is applied before the next frame. Pixels equal to transparentIndex leave the
// screen unchanged, pixels past the logical screen are clipped, and indices past the colour table
// paint black. Example: a 2x1 frame at left 1 on a 2-wide screen draws only its first pixel, into
// column 1.
std::vector<std::vector<platform::TColor>> Composite(const DecodedGif& gif)
{
    std::vector<std::vector<platform::TColor>> shown;
    std::vector<platform::TColor> screen(static_cast<size_t>(gif.width) * gif.height, kNothingShown);
    for (const DecodedFrame& f : gif.frames) {
        // Snapshot for DISPOSE_PREVIOUS, taken before this frame draws.
        const std::vector<platform::TColor> before = screen;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const int sx = f.left + x, sy = f.top + y;
                const uint8_t index = f.pixels[static_cast<size_t>(y) * f.width + x];
                if (sx >= gif.width || sy >= gif.height || index == f.transparentIndex)
                    continue;
                screen[static_cast<size_t>(sy) * gif.width + sx] =
                    index < f.colors.size() ? f.colors[index] : platform::clBlack;
            }
        // Recorded before disposal, since disposal only changes what the next frame draws over.
        shown.push_back(screen);
        if (f.disposal == DISPOSE_BACKGROUND) {
            // Clears only the frame's rectangle, clipped to the screen, back to kNothingShown
            // rather than to a background colour.
            for (int y = f.top; y < std::min(f.top + f.height, gif.height); ++y)
                for (int x = f.left; x < std::min(f.left + f.width, gif.width); ++x)
                    screen[static_cast<size_t>(y) * gif.width + x] = kNothingShown;
        } else if (f.disposal == DISPOSE_PREVIOUS) {
            screen = before;
        }
    }
    return shown;
}

namespace {

// Appends every byte giflib emits to the Bytes given as UserData and reports all of them written.
int WriteToMemory(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// An empty list gives null so giflib writes no table; GifMakeMapObject requires a power-of-two
// count and returns null otherwise. The caller frees the result.
ColorMapObject* MakeMap(const std::vector<platform::TColor>& colors)
{
    if (colors.empty())
        return nullptr;
    std::vector<GifColorType> entries;
    for (platform::TColor c : colors)
        entries.push_back({platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)});
    return GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
}

// Turns any result other than GIF_OK into an exception naming the step, which aborts the encode.
void Check(int result, const char* what)
{
    if (result != GIF_OK)
        throw std::runtime_error(std::string("giflib failed: ") + what);
}

}  // namespace

Bytes EncodeWithGiflib(const GiflibFile& file)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToMemory, &error);
    if (!gif)
        throw std::runtime_error("giflib: EGifOpen failed");
    // Selects the GIF89a signature, which the extensions written below belong to.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(file.globalColors);
    const int result = EGifPutScreenDesc(gif, file.width, file.height, 8, file.background, global);
    // giflib keeps its own copy of the map, so this one is freed at once, before Check can throw.
    GifFreeMapObject(global);
    Check(result, "screen descriptor");
    for (size_t i = 0; i < file.frames.size(); ++i) {
        const GiflibFrame& f = file.frames[i];
        // The looping application extension is written once, ahead of the first frame.
        if (i == 0 && file.loopCount >= 0) {
            Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
            Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop identifier");
            // Sub-block id 1, then the count as 16-bit little-endian: loopCount 300 gives 1, 0x2C,
            // 0x01.
            const unsigned char loop[3] = {1, static_cast<unsigned char>(file.loopCount & 0xFF),
                                           static_cast<unsigned char>(file.loopCount >> 8)};
            Check(EGifPutExtensionBlock(gif, 3, loop), "loop block");
            Check(EGifPutExtensionTrailer(gif), "loop trailer");
        }
        if (!f.comment.empty())
            Check(EGifPutComment(gif, f.comment.c_str()), "comment");
        if (f.hasControl) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = f.disposal;
            gcb.DelayTime = f.delay;
            gcb.TransparentColor = f.transparentIndex;
            GifByteType block[4];
            // Packs the control block into the extension's four bytes and returns their count.
            const size_t n = EGifGCBToExtension(&gcb, block);
            Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), block), "control");
        }
        ColorMapObject* local = MakeMap(f.localColors);
        const int put = EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local);
        GifFreeMapObject(local);
        Check(put, "image descriptor");
        // giflib writes the lines in the order given: interlaced frames get theirs in pass order.
        std::vector<int> rows;
        if (f.interlaced) {
            // The four passes take every 8th row from 0, every 8th from 4, every 4th from 2 and
            // every 2nd from 1, so height 5 writes rows 0, 4, 2, 1, 3.
            const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = starts[p]; y < f.height; y += steps[p])
                    rows.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y)
                rows.push_back(y);
        }
        for (int y : rows) {
            // pixels stores rows top to bottom, width bytes each, so row y is sliced out whatever
            // order the rows are written in.
            Bytes line(f.pixels.begin() + static_cast<ptrdiff_t>(y) * f.width,
                       f.pixels.begin() + static_cast<ptrdiff_t>(y + 1) * f.width);
            Check(EGifPutLine(gif, line.data(), f.width), "line");
        }
        // giflib keeps a copy of the local map and loses it when the next image has none.
        GifFreeMapObject(gif->Image.ColorMap);
        // Nulled so giflib does not free the map again later.
        gif->Image.ColorMap = nullptr;
    }
    // Closing writes the end of the file into out, so the bytes are complete only after this
    // succeeds.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        throw std::runtime_error("giflib: EGifCloseFile failed");
    return out;
}

}  // namespace giftest
