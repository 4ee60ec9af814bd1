// GIF pictures through giflib's record reader. Image N is the animation's canvas after frame N,
// drawn with the disposal of the frames before it, as picture viewers show that frame. The
// file keeps 8-bit indices into frame N's colour table.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/picture_decoder.h"
#include "platform/exceptions.h"

namespace imaging::internal {

namespace {

struct MemoryReader {
    const std::vector<uint8_t>* data;
    size_t pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const size_t n = std::min<size_t>(static_cast<size_t>(std::max(count, 0)), r->data->size() - r->pos);
    std::memcpy(buffer, r->data->data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

[[noreturn]] void Fail(int code)
{
    const char* text = GifErrorString(code);
    throw platform::EInvalidGraphic(std::string("GIF error: ") + (text ? text : "unknown"));
}

class GifFile {
public:
    explicit GifFile(const std::vector<uint8_t>& data) : reader_{&data, 0}
    {
        int error = 0;
        gif_ = DGifOpen(&reader_, ReadFromMemory, &error);
        if (!gif_)
            Fail(error);
    }
    ~GifFile()
    {
        int error = 0;
        DGifCloseFile(gif_, &error);
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    GifFileType* operator->() const { return gif_; }
    GifFileType* get() const { return gif_; }
    void Check(int status) const
    {
        if (status == GIF_ERROR)
            Fail(gif_->Error);
    }

private:
    MemoryReader reader_;
    GifFileType* gif_ = nullptr;
};

void SkipImageData(const GifFile& gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    gif.Check(DGifGetCode(gif.get(), &codeSize, &block));
    while (block)
        gif.Check(DGifGetCodeNext(gif.get(), &block));
}

void SkipExtension(const GifFile& gif, GifByteType* block)
{
    while (block)
        gif.Check(DGifGetExtensionNext(gif.get(), &block));
}

struct FrameControl {
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
};

// Walks the records; calls onImage for each image descriptor (which must consume the image
// data) after reading the frame's graphic control extension.
template <typename OnImage>
void WalkRecords(const GifFile& gif, const TPictureLimits& limits, OnImage onImage)
{
    FrameControl control;
    int images = 0;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        gif.Check(DGifGetRecordType(gif.get(), &type));
        if (type == TERMINATE_RECORD_TYPE)
            return;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            gif.Check(DGifGetExtension(gif.get(), &code, &block));
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                    control.disposal = gcb.DisposalMode;
                    control.transparent = gcb.TransparentColor;
                }
            }
            SkipExtension(gif, block);
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (++images > limits.MaxImages)
            throw platform::EInvalidGraphic("GIF error: too many images");
        gif.Check(DGifGetImageDesc(gif.get()));
        if (!onImage(control))
            return;
        control = FrameControl{};
    }
}

}  // namespace

int CountGifImages(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    GifFile gif(data);
    int count = 0;
    WalkRecords(gif, limits, [&](const FrameControl&) {
        SkipImageData(gif);
        ++count;
        return true;
    });
    return count;
}

TDecodedImage DecodeGif(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits)
{
    GifFile gif(data);
    int64_t width = gif->SWidth, height = gif->SHeight;
    // The canvas is BGRA with alpha 0 where nothing has been drawn.
    std::vector<uint8_t> canvas, saved, row;
    int current = 0;
    bool found = false;
    FrameControl previous;
    GifImageDesc previousDesc{};
    std::vector<platform::TRGBQuad> table;
    WalkRecords(gif, limits, [&](const FrameControl& control) {
        const GifImageDesc& desc = gif->Image;
        if (canvas.empty()) {
            if (width <= 0 || height <= 0) {
                width = int64_t(desc.Left) + desc.Width;
                height = int64_t(desc.Top) + desc.Height;
            }
            CheckPixelBudget(width, height, limits);
            canvas.assign(static_cast<size_t>(width * height * 4), 0);
        } else if (previous.disposal == DISPOSE_BACKGROUND) {
            for (int64_t y = std::max<int64_t>(previousDesc.Top, 0);
                 y < std::min<int64_t>(int64_t(previousDesc.Top) + previousDesc.Height, height); ++y)
                for (int64_t x = std::max<int64_t>(previousDesc.Left, 0);
                     x < std::min<int64_t>(int64_t(previousDesc.Left) + previousDesc.Width, width); ++x)
                    std::memset(&canvas[size_t((y * width + x) * 4)], 0, 4);
        } else if (previous.disposal == DISPOSE_PREVIOUS && !saved.empty()) {
            canvas = saved;
        }
        if (control.disposal == DISPOSE_PREVIOUS)
            saved = canvas;

        CheckPixelBudget(desc.Width, desc.Height, limits);
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        row.resize(static_cast<size_t>(desc.Width));
        // Interlaced images arrive in four passes of rows.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int first = desc.Interlace ? start[pass] : 0, jump = desc.Interlace ? step[pass] : 1;
            for (int r = first; r < desc.Height; r += jump) {
                gif.Check(DGifGetLine(gif.get(), row.data(), desc.Width));
                const int64_t y = int64_t(desc.Top) + r;
                if (y < 0 || y >= height)
                    continue;
                for (int c = 0; c < desc.Width; ++c) {
                    const int64_t x = int64_t(desc.Left) + c;
                    const int i = row[static_cast<size_t>(c)];
                    if (x < 0 || x >= width || i == control.transparent)
                        continue;
                    uint8_t* px = &canvas[size_t((y * width + x) * 4)];
                    GifColorType color{0, 0, 0};
                    if (map && i < map->ColorCount)
                        color = map->Colors[i];
                    px[0] = color.Blue;
                    px[1] = color.Green;
                    px[2] = color.Red;
                    px[3] = 255;
                }
            }
        }
        previous = control;
        previousDesc = desc;
        if (current++ == index) {
            for (int i = 0; map && i < map->ColorCount && i < 256; ++i)
                table.push_back({map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0});
            found = true;
            return false;
        }
        return true;
    });
    if (!found)
        throw platform::EInvalidGraphic("GIF error: no image " + std::to_string(index));

    // Pixels nothing has been drawn on are see-through; they show white where that counts.
    TDecodedImage result;
    result.Pixels = platform::TBitmap(static_cast<int>(width), static_cast<int>(height), platform::TPixelFormat::pf32bit);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* s = &canvas[size_t(y * width * 4)];
        uint8_t* d = result.Pixels.ScanLine(static_cast<int>(y));
        for (int64_t x = 0; x < width; ++x, s += 4, d += 4) {
            for (int k = 0; k < 3; ++k)
                d[k] = s[3] ? s[k] : 255;
            d[3] = s[3];
        }
    }
    result.FileFormat = platform::TPixelFormat::pf8bit;
    result.ColorTable = std::move(table);
    return result;
}

}  // namespace imaging::internal
