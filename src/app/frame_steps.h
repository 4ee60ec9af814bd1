#pragma once
// What happens to a captured frame between the capture and its writer, split by thread: the
// window's thread decides everything that reads the window or the shared random generator
// (the watermarks, their places), and a worker then crops, resizes and blends by those
// decisions alone. A frame comes out the same whichever thread finishes it.
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "app/crop_to_aspect.h"
#include "imaging/watermarks.h"
#include "platform/bitmap.h"
#include "platform/font.h"

namespace app {

// Crop and resize of one run, fixed at its start.
struct TFrameSteps {
    int AspectW = 1;
    int AspectH = 1;
    bool Resize = false;  // to Width x Height
    int Width = 0;
    int Height = 0;
};

// The watermarks of one frame, ready to blend where they go; none when absent.
struct TFrameWatermarks {
    std::shared_ptr<const imaging::TPreparedWatermark> Text;
    imaging::TPoint TextAt;
    std::shared_ptr<const imaging::TPreparedWatermark> Picture;
    imaging::TPoint PictureAt;
};

// The size of a width x height capture once cropped and resized.
TFrameSize FinishedSize(int width, int height, const TFrameSteps& steps);

// Blends the text watermark, then the picture watermark.
void StampWatermarks(platform::TBitmap& frame, const TFrameWatermarks& marks);
// Crop, resize and watermarks. Safe on any thread: reads nothing but its arguments.
void FinishFrame(platform::TBitmap& frame, const TFrameSteps& steps, const TFrameWatermarks& marks);

// The watermarks' pictures of a run, made once rather than once per frame: the text drawn
// again only when its font or text change, the picture file read again only when it
// changes, and each turned again only when its angle, opacity or scale change.
class TWatermarkSources {
public:
    // The text drawn in the font's colour, not bold.
    std::shared_ptr<const platform::TBitmap> TextBitmap(const platform::TFont& font, const std::string& text);
    // Image 0 of the file at 24 bits, scaled by scalePercent as the picture watermark is;
    // raises what loading the picture raises.
    std::shared_ptr<const platform::TBitmap> PictureBitmap(const std::string& path, double scalePercent);
    // source made ready to blend with the white key; slot 0 keeps the text's, 1 the picture's.
    std::shared_ptr<const imaging::TPreparedWatermark> Prepared(int slot,
                                                                const std::shared_ptr<const platform::TBitmap>& source,
                                                                int opacity, int angle);

private:
    struct TFileStamp {
        std::string Path;
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = -1;
        int64_t ModifiedNs = 0;
        friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
    };
    struct TPreparedKey {
        const platform::TBitmap* Source = nullptr;
        int Opacity = 0;
        int Angle = 0;
        friend bool operator==(const TPreparedKey&, const TPreparedKey&) = default;
    };

    platform::TFont textFont_;
    std::string text_;
    std::shared_ptr<const platform::TBitmap> textBitmap_;

    TFileStamp pictureStamp_;
    std::shared_ptr<const platform::TBitmap> picture_;
    double pictureScale_ = 100;
    std::shared_ptr<const platform::TBitmap> scaledPicture_;

    // The prepared mark of each slot and what it was made from.
    TPreparedKey preparedKeys_[2];
    std::shared_ptr<const imaging::TPreparedWatermark> prepared_[2];
    std::shared_ptr<const platform::TBitmap> preparedSources_[2];
};

}  // namespace app
