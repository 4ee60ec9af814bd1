#pragma once
// Where the converted frames go, one writer per output format: numbered BMP, JPEG and PNG
// files written frame by frame, and the one-file formats (GIF, PDF, TIFF) gathered during
// the frame loop and written once after it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace pagewriters {
class TImagePackMView;
}
namespace platform {
class TAtomicFileStream;
}

namespace app {

// The item index of the window's output format choice.
enum TOutputFormat : int {
    ofGif = 0,
    ofBmp = 1,
    ofJpeg = 2,
    ofSound = 3,
    ofPdf = 4,
    ofTiff = 5,
    ofPng = 6,
};

// The refusal of a run that would write over its own movie.
inline constexpr const char* kTargetIsMovie = "转换的目标文件不能是源文件本身!";

struct TFrameOutputSettings {
    std::string Target;         // the output folder ending in "/", or the output file
    std::string Movie;          // the movie's path: frame files carry its title
    int64_t FirstFrame = 1;     // the first frame number the run writes
    int NumberDigits = 1;       // frame numbers are padded to this many digits
    bool Transparent = false;   // the frame's bottom-left colour is transparent (GIF, PNG)
    bool Dispose = false;       // GIF frames restore to the background
    int JpegQuality = 100;      // JPEG frames and TIFF pages
    uint32_t FrameDelayMs = 0;  // GIF frame delay
    int ScreenDpi = 96;         // PDF page size and TIFF resolution
};

// Frames go through an output in two steps: PrepareFrame encodes a frame, on a worker
// thread and for several frames at once, and returns the write of its result, which runs
// one at a time in frame order. So PrepareFrame reads nothing but the frame and the
// output's settings, and all writing is done by the writes.
class TFrameOutput {
public:
    using TCommit = std::function<void()>;

    virtual ~TFrameOutput() = default;
    // Encodes one finished frame (it may be changed or taken over); index counts the
    // frames of the run from 0, in the order they are written.
    virtual TCommit PrepareFrame(platform::TBitmap& frame, int64_t number, int64_t index) = 0;
    // Both steps at once, on the caller's thread.
    void AddFrame(platform::TBitmap& frame, int64_t number);
    // True for the formats written once after the frame loop.
    virtual bool WritesAtEnd() const { return false; }
    // Writes what was gathered into the output opened at the start, which replaces the
    // target once complete. With nothing gathered nothing is written.
    virtual void Finish() {}

private:
    int64_t added_ = 0;
};

// The writer of an image format; pages is the window's page list (PDF and TIFF). The output
// is opened here, before any frame, so a target that cannot be written fails at once: the
// one-file formats hold their unnamed output file, the frame files try the first frame's
// name. Raises for the sound output and an index outside the choice.
std::unique_ptr<TFrameOutput> MakeFrameOutput(int format, const TFrameOutputSettings& settings,
                                              pagewriters::TImagePackMView& pages);

// The GIF writer on an output opened before (the screen recording opens its own when it
// starts). Finishing it without a frame fails with "Unsupported GIF version", as saving an
// empty animation does, and writes nothing.
std::unique_ptr<TFrameOutput> MakeGifOutput(const TFrameOutputSettings& settings,
                                            std::unique_ptr<platform::TAtomicFileStream> file);

// Raises kTargetIsMovie when the run would write over the movie it converts: the one-file
// target, or any frame file of the numbers first, first + step, ... up to last, through
// symbolic and hard links alike.
void CheckTargetsSpareMovie(int format, const TFrameOutputSettings& settings, int64_t last, int step);

// The colour that counts as transparent in a frame: its bottom-left pixel's.
platform::TColor FrameTransparentColor(const platform::TBitmap& frame);

}  // namespace app
