#pragma once
// The GIF picture: a header (logical screen, global colours), a list of frames, and the
// settings used when bitmaps become frames and when the picture is shown. Saving writes
// a complete GIF file; a picture without frames cannot be saved ("Unsupported GIF version").
#include <cstdint>
#include <memory>
#include <string>

#include "gif/gif_frame.h"
#include "gif/gif_header.h"
#include "gif/gif_item.h"
#include "gif/reduction_kinds.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/graphic.h"
#include "platform/streams.h"

namespace gif {

enum TFrameEncoding : uint8_t { feLzw = 0, feRle = 1 };

// Display options (PaintOptions).
enum : uint16_t {
    poThreaded = 0x0001,
    poTransparent = 0x0002,
    poAnimate = 0x0004,
    poLoop = 0x0008,
    poLoopForever = 0x0010,
    poCheckCanvas = 0x0020,
    poDirect = 0x0040,
    poClearOnLoop = 0x0080,
    poTile = 0x0100,
    poDither = 0x0200,
    poAutoDither = 0x0400,
};

// Defaults every new picture starts with.
inline constexpr uint16_t kDefaultPaintOptions = 0x060F;
inline constexpr int kDefaultPaletteBits = 8;
inline constexpr int kDefaultPainterPriority = 3;
inline constexpr int kDefaultPlaybackSpeed = 100;
inline constexpr platform::TColor kNoPaintBackground = 0x1FFFFFFF;

class TGifPictureList : public TGIFList {
public:
    using TGIFList::TGIFList;

    int AppendItem(std::unique_ptr<TGIFSubImage> frame) { return AppendItemBase(std::move(frame)); }
    TGIFSubImage& FrameAt(int index) const { return static_cast<TGIFSubImage&>(ItemAt(index)); }
    std::unique_ptr<TGIFSubImage> DetachFrame(const TGIFSubImage* frame, int* formerIndex = nullptr);

    // Every frame in order, with a "Saving..." progress report after each.
    void SaveItems(platform::TStream& stream) override;
    // Reads frames until the trailer (left for the trailer item) or the end of the stream,
    // skipping 0 bytes between blocks; another byte warns "Unknown GIF block type" and ends
    // the list there. Frames together stay within limits.MaxTotalPixels.
    void LoadItems(platform::TStream& stream, const TGifReadLimits& limits);
};

class TGifPicture : public platform::TGraphic, public TGifObject {
public:
    TGifPicture();
    ~TGifPicture() override;
    TGifPicture(const TGifPicture&) = delete;
    TGifPicture& operator=(const TGifPicture&) = delete;

    // The logical screen.
    int Width() const override { return header_->ScreenDescriptor.LogicalWidth; }
    int Height() const override { return header_->ScreenDescriptor.LogicalHeight; }
    // Smaller than a frame's right (bottom) edge fails with "Image width (height) too
    // small for contained frames"; above 65535 with "Invalid image dimensions".
    void SetWidth(int value);
    void SetHeight(int value);
    // True when there is no frame.
    bool Empty() const override { return frames_->ItemCount() == 0; }

    TGifPictureList& Frames() { return *frames_; }
    const TGifPictureList& Frames() const { return *frames_; }
    TGIFHeader& Header() { return *header_; }
    const TGIFHeader& Header() const { return *header_; }
    TGIFGlobalColorMap& GlobalColors() { return header_->GlobalColors(); }
    const TGIFGlobalColorMap& GlobalColors() const { return header_->GlobalColors(); }
    platform::TColor ScreenBackgroundColor() const { return header_->BackgroundRgb(); }

    // Deletes every frame, empties the global map and sets the screen to 0 x 0.
    void ResetImage();
    // Takes the frame over (this picture becomes its owner) and returns its index.
    int AppendFrame(std::unique_ptr<TGIFSubImage> frame);
    // A new frame made from the bitmap (TGIFSubImage::Assign); when that fails the frame
    // is freed and the exception goes on.
    int AppendFrame(platform::TBitmap& bitmap);
    // Deep copy of header, frames and the settings a copy takes (not PaletteBits,
    // FrameEncoding or PlaybackSpeed); the copy ends with no event handlers. None empties.
    void Assign(TGifPicture* source);

    // gsvUnknown without frames; else 89a as soon as one frame needs it.
    TGifSpecVersion NeededVersion() const;
    // Largest colour resolution (bits - 1) and bits per pixel over the global and local maps.
    int MaxColorResolution() const;
    int MaxBitsPerPixel() const;

    // Header, frames, trailer: the GIF file.
    void SaveToStream(platform::TStream& stream) override;
    // Replaces the picture with the GIF file read from the stream. On failure the stream
    // goes back to where reading began and the picture keeps what was read so far.
    void LoadFromStream(platform::TStream& stream) override;
    void LoadFromStream(platform::TStream& stream, const TGifReadLimits& limits);

    // Passes the warning to OnGifWarning when assigned.
    virtual void ReportWarning(const TGifObject* sender, int severity, const std::string& message);
    void ReportProgress(const TGifObject* sender, TProgressStage stage, int percent, bool redraw,
                        const std::string& message);

    // The rendered bitmap cache of display and copying; freed by every change of frames or size.
    platform::TBitmap* CachedBitmap() const { return cachedBitmap_.get(); }
    void ReleaseBitmap() { cachedBitmap_.reset(); }

    // Settings.
    uint16_t PaintOptions = kDefaultPaintOptions;
    TReductionPalette ReductionPalette = rpOctreeSystem;
    int PaletteBits = kDefaultPaletteBits;
    TDitherKind DitherKind = dkFloydSteinberg;
    TFrameEncoding FrameEncoding = feLzw;
    int PainterPriority = kDefaultPainterPriority;
    int PlaybackSpeed = kDefaultPlaybackSpeed;  // percent
    int PinnedFrame = -1;                        // none
    platform::TColor PaintBackground = kNoPaintBackground;

    TGifWarningEvent OnGifWarning;
    TGifProgressEvent OnProgress;

protected:
    std::unique_ptr<platform::TBitmap> cachedBitmap_;

private:
    std::unique_ptr<TGifPictureList> frames_;
    std::unique_ptr<TGIFHeader> header_;
};

}  // namespace gif
