/*
 * Turns a captured frame into its finished form and keeps the watermark pictures between frames.
 * FinishFrame crops to the aspect, resizes, then stamps the prepared marks. TWatermarkSources
 * caches each stage: the rendered text, the loaded picture and its scaled copy, and the prepared
 * mark per slot, each rebuilt only when its inputs differ. A later stage's key refers to the
 * earlier stage's bitmap, so a rebuilt source also rebuilds the prepared mark.
 */
#include "app/frame_steps.h"

#include <sys/stat.h>

#include "imaging/bitmap_resize.h"
#include "imaging/picture_loading.h"
#include "imaging/text_bitmap.h"

namespace app {

namespace {

// Key colour of both watermarks: their white background is left out.
constexpr int32_t kWatermarkKey = 0xFFFFFF;

}  // namespace

TFrameSize FinishedSize(int width, int height, const TFrameSteps& steps)
{
    // The resized size wins outright: the crop still runs first in FinishFrame, but its result is
    // scaled to Width x Height.
    if (steps.Resize)
        return {steps.Width, steps.Height};
    return CroppedSize(width, height, steps.AspectW, steps.AspectH);
}

void StampWatermarks(platform::TBitmap& frame, const TFrameWatermarks& marks)
{
    if (marks.Text)
        imaging::StampWatermark(frame, *marks.Text, marks.TextAt);
    if (marks.Picture)
        imaging::StampWatermark(frame, *marks.Picture, marks.PictureAt);
}

void FinishFrame(platform::TBitmap& frame, const TFrameSteps& steps, const TFrameWatermarks& marks)
{
    // Stamping comes last, so the marks are neither cropped nor scaled with the frame.
    CropToAspect(frame, steps.AspectW, steps.AspectH);
    if (steps.Resize)
        imaging::ResizeBitmap(frame, steps.Width, steps.Height);
    StampWatermarks(frame, marks);
}

std::shared_ptr<const platform::TBitmap> TWatermarkSources::TextBitmap(const platform::TFont& font,
                                                                       const std::string& text)
{
    // The text is drawn again when none is cached yet, the font differs, or the text differs.
    if (!textBitmap_ || !(font == textFont_) || text != text_) {
        auto bitmap = std::make_shared<platform::TBitmap>();
        imaging::RenderTextBitmap(*bitmap, font, text, true, false);
        textBitmap_ = std::move(bitmap);
        textFont_ = font;
        text_ = text;
    }
    return textBitmap_;
}

std::shared_ptr<const platform::TBitmap> TWatermarkSources::PictureBitmap(const std::string& path,
                                                                          double scalePercent)
{
    TFileStamp stamp;
    stamp.Path = path;
    struct stat st {};
    // When stat fails, Size stays -1 and the check below forces a fresh load.
    if (::stat(path.c_str(), &st) == 0) {
        stamp.Device = st.st_dev;
        stamp.Inode = st.st_ino;
        stamp.Size = st.st_size;
        // Device, inode and nanosecond time together catch a file replaced or rewritten at the
        // same size.
        stamp.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    // A file that cannot be looked at is read every time, so its error is the loader's.
    if (!picture_ || stamp.Size < 0 || !(stamp == pictureStamp_)) {
        // Both caches are dropped before loading, so a load that throws leaves nothing stale and
        // the next call tries again.
        picture_.reset();
        scaledPicture_.reset();
        auto bitmap = std::make_shared<platform::TBitmap>();
        imaging::LoadPictureBitmap(path, *bitmap, platform::TPixelFormat::pf24bit, true);
        picture_ = std::move(bitmap);
        pictureStamp_ = stamp;
    }
    // At exactly 100 the original is returned, and the scaled copy stays cached for a later scale.
    if (scalePercent == 100.0)
        return picture_;
    // A reload has already emptied scaledPicture_, so a new picture is always scaled again.
    if (!scaledPicture_ || scalePercent != pictureScale_) {
        auto scaled = std::make_shared<platform::TBitmap>(*picture_);
        imaging::ScaleBitmap(*scaled, true, scalePercent / 100.0);
        scaledPicture_ = std::move(scaled);
        pictureScale_ = scalePercent;
    }
    return scaledPicture_;
}

std::shared_ptr<const imaging::TPreparedWatermark> TWatermarkSources::Prepared(
    int slot, const std::shared_ptr<const platform::TBitmap>& source, int opacity, int angle)
{
    // The key holds the source's address: a newly made text or picture bitmap has a different one,
    // so its mark is prepared again.
    const TPreparedKey key{source.get(), opacity, angle};
    // Any slot other than 0 shares slot 1.
    const size_t i = slot == 0 ? 0 : 1;
    if (!prepared_[i] || !(preparedKeys_[i] == key)) {
        prepared_[i] = std::make_shared<const imaging::TPreparedWatermark>(
            imaging::PrepareWatermark(*source, opacity, kWatermarkKey, angle));
        preparedKeys_[i] = key;
        // Kept so that no other bitmap takes the address the key holds.
        preparedSources_[i] = source;
    }
    return prepared_[i];
}

}  // namespace app
