// A whole program for timing against other encoders: reads 24-bit BMP frames and writes
// them as one animated GIF through the animation builder, as the converter does.
// Usage: gif_encode_frames OUT.gif FRAME.bmp...
#include <cstdio>
#include <exception>

#include "gif/gif_animation_builder.h"
#include "platform/bitmap.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.gif FRAME.bmp...\n", argv[0]);
        return 2;
    }
    try {
        gif::TGifAnimationBuilder builder;
        builder.BeginGifAnimation(true);
        for (int i = 2; i < argc; ++i) {
            platform::TBitmap frame;
            frame.LoadFromFile(argv[i]);
            builder.AddGifFrame(frame, false, 83, 0, 0, false);
        }
        builder.FinishGifAnimation()->SaveToFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
