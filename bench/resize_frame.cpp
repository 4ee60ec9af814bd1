// resize_frame IN.bmp OUT.bmp WIDTH HEIGHT: one frame resize as the converter does it, as a
// whole program, for timing side by side with other tools.
#include <cstdio>
#include <exception>
#include <string>

#include "imaging/bitmap_resize.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: resize_frame IN.bmp OUT.bmp WIDTH HEIGHT\n");
        return 2;
    }
    try {
        platform::TBitmap frame;
        frame.LoadFromFile(argv[1]);
        imaging::ResizeBitmap(frame, std::stoi(argv[3]), std::stoi(argv[4]));
        frame.SaveToFile(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "resize_frame: %s\n", e.what());
        return 1;
    }
    return 0;
}
