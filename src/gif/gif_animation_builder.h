#pragma once
// The converter's door into the GIF encoder: one animation under construction at a time,
// fed frame by frame and handed over as a finished picture.
//
//   TGifAnimationBuilder builder;
//   builder.BeginGifAnimation(true);
//   builder.AddGifFrame(frameBitmap, transparent, delayMs, 0, 0, dispose);  // per frame
//   std::unique_ptr<TGifPicture> picture = builder.FinishGifAnimation();
//   picture->SaveToFile(path);
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/gif_picture.h"
#include "platform/bitmap.h"

namespace gif {

// The colour index of the frame's pixel at column 0 of its last row.
uint8_t BottomLeftPixelIndex(TGIFSubImage& frame);

// One frame of an animation as saving writes it (its extensions, image descriptor, local
// colour table and image data), with what the file's header needs to know of it.
struct TGifEncodedFrame {
    std::vector<uint8_t> Bytes;
    int Right = 0;   // left + width: the logical screen holds it
    int Bottom = 0;  // top + height
    int ColorResolution = 0;
    int BitsPerPixel = 0;
    TGifSpecVersion Version = gsvUnknown;
};

// The frame AddGifFrame would append (first: as frame 0, with the endless-loop extension),
// made on a picture of its own and encoded. Touches nothing shared, so frames can be
// encoded on several threads at once; the same checks and errors as AddGifFrame.
TGifEncodedFrame EncodeGifFrame(platform::TBitmap& bitmap, bool first, bool transparent, uint32_t delayMs,
                                uint16_t left, uint16_t top, bool dispose, bool useOctreeSystem = true);

class TGifAnimationBuilder {
public:
    TGifAnimationBuilder() = default;
    TGifAnimationBuilder(const TGifAnimationBuilder&) = delete;
    TGifAnimationBuilder& operator=(const TGifAnimationBuilder&) = delete;

    // Starts a new animation, discarding an unfinished one: octree-with-system-colours
    // reduction (when asked; it is also the default), Floyd-Steinberg, LZW.
    void BeginGifAnimation(bool useOctreeSystem);

    // Appends a converted copy of the bitmap (a true-colour bitmap is reduced to 256
    // colours and left at 24 bits per pixel) and returns its index. Frame 0 carries the
    // endless-loop extension; every frame a graphic control extension with the delay in
    // hundredths (delayMs div 10, at most 65535), and, when transparent, the bottom-left
    // pixel's colour index as transparent colour and, with dispose, restore-to-background
    // disposal. left and top place the frame on the logical screen, which grows to hold it.
    // Fails with "No GIF animation under construction" before BeginGifAnimation, "Image is
    // empty" for an empty bitmap and "Invalid image dimensions" when the frame would reach
    // past 65535; the animation then stays as it was. Conversion errors propagate and add
    // no frame.
    int AddGifFrame(platform::TBitmap& bitmap, bool transparent, uint32_t delayMs, uint16_t left, uint16_t top,
                    bool dispose);

    // Hands the animation over and returns to idle; none when nothing was begun. A picture
    // without frames cannot be saved ("Unsupported GIF version").
    std::unique_ptr<TGifPicture> FinishGifAnimation();

    bool Building() const { return current_ != nullptr; }
    // The animation under construction, or none.
    TGifPicture* CurrentAnimation() const { return current_.get(); }

private:
    std::unique_ptr<TGifPicture> current_;
};

}  // namespace gif
