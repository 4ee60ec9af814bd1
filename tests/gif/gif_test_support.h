#pragma once
// Helpers for the GIF tests: frames built in code, streams as byte vectors and an
// independent decoder (giflib).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_picture.h"
#include "platform/streams.h"

namespace giftest {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const platform::TMemoryStream& stream);
Bytes Concat(std::initializer_list<Bytes> parts);
std::string Hex(const Bytes& bytes);

// A frame of the picture, w x h, with a local map of `colors` grey levels (none when 0)
// and the given indices (zeros when empty). Not yet appended.
std::unique_ptr<gif::TGIFSubImage> MakeFrame(gif::TGifPicture& picture, int w, int h, int colors,
                                             const Bytes& pixels = {});
// Deterministic pseudo-random indices below `colors`.
Bytes Noise(int64_t n, int colors, uint32_t seed);

// Saves the picture to memory.
Bytes Save(gif::TGifPicture& picture);

// What giflib decodes from a file.
struct DecodedFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int localColors = 0;  // 0 without a local table
    std::vector<platform::TColor> colors;  // the table that colours the frame, local or global
    Bytes pixels;
    bool hasControl = false;
    int delay = 0;
    int transparentIndex = -1;
    int disposal = 0;
};
struct DecodedGif {
    int error = 0;  // giflib's error code, 0 when the file decoded
    int width = 0, height = 0;
    int globalColors = 0;
    std::vector<DecodedFrame> frames;
};
DecodedGif DecodeWithGiflib(const Bytes& file);

// What a viewer shows after each frame (GIF89a disposal: keep, restore to the background,
// restore the previous picture), the screen starting as kNothingShown.
inline constexpr platform::TColor kNothingShown = 0xFF000000;
std::vector<std::vector<platform::TColor>> Composite(const DecodedGif& gif);

// A file written by giflib's encoder, to check our reader against another writer.
struct GiflibFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<platform::TColor> localColors;  // none when empty; a power of two
    Bytes pixels;
    bool hasControl = false;
    int delay = 0;
    int transparentIndex = -1;
    int disposal = 0;
    std::string comment;  // none when empty
};
struct GiflibFile {
    int width = 0, height = 0;
    std::vector<platform::TColor> globalColors;  // none when empty; a power of two
    int background = 0;
    int loopCount = -1;  // a looping extension when 0 or more
    std::vector<GiflibFrame> frames;
};
Bytes EncodeWithGiflib(const GiflibFile& file);

}  // namespace giftest
