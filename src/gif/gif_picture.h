#pragma once
// The GIF picture: a header (logical screen, global colours), a list of frames, and the
// settings used when bitmaps become frames and when the picture is shown. Saving writes
// a complete GIF file; a picture without frames cannot be saved ("Unsupported GIF version").
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "gif/gif_frame.h"
#include "gif/gif_header.h"
#include "gif/gif_item.h"
#include "gif/gif_painter.h"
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

// The clipboard format of GIF files, registered under "GIF Image".
uint16_t GifClipboardFormat();

// True when the screen shows 256 colours or fewer, where poAutoDither dithers. Desktops
// here are true colour; a host on a paletted screen sets it at start-up.
inline bool PalettedDisplay = false;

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

    // Stops every painter, deletes every frame, empties the global map, sets the screen to
    // 0 x 0 and drops the kept palette.
    void ResetImage();
    // Takes the frame over (this picture becomes its owner) and returns its index.
    int AppendFrame(std::unique_ptr<TGIFSubImage> frame);
    // A new frame made from the bitmap or other picture (TGIFSubImage::Assign); when that
    // fails the frame is freed and the exception goes on.
    int AppendFrame(platform::TBitmap& bitmap);
    int AppendFrame(platform::TGraphic& graphic);
    // Deep copy of header, frames and the settings a copy takes (not PaletteBits,
    // FrameEncoding or PlaybackSpeed); the copy ends with no event handlers. None empties.
    void Assign(TGifPicture* source);
    // A GIF picture is copied as above; any other picture becomes the one frame of this
    // picture. One that can neither be copied into a bitmap nor drawn raises EConvertError
    // and leaves this picture empty.
    void Assign(platform::TGraphic& source);

    // gsvUnknown without frames; else 89a as soon as one frame needs it.
    TGifSpecVersion NeededVersion() const;
    // Largest colour resolution (bits - 1) and bits per pixel over the global and local maps.
    int MaxColorResolution() const;
    int MaxBitsPerPixel() const;

    // Makes the picture smaller (frame_optimizer.h has the passes); nothing without
    // frames. ofReduce with rpCustom and without ofTidy fails with "Invalid reduction
    // method"; no colour reduction is made.
    void OptimizeFrames(uint8_t options, TReductionPalette reductionPalette);

    // Header, frames, trailer: the GIF file.
    void SaveToStream(platform::TStream& stream) override;
    // Replaces the picture with the GIF file read from the stream. On failure the stream
    // goes back to where reading began and the picture keeps what was read so far.
    void LoadFromStream(platform::TStream& stream) override;
    void LoadFromStream(platform::TStream& stream, const TGifReadLimits& limits);

    // Clipboard (picture_clipboard.cpp). Loading reads GIF Image data as a GIF file and bitmap
    // data as the one frame; any other format fails with "Unsupported clipboard format".
    // Saving gives the rendered bitmap as bitmap data and puts the GIF file on the clipboard
    // under GIF Image ("Failed to store GIF on clipboard" when it is refused); nothing for a
    // picture without frames.
    void LoadFromClipboardFormat(uint16_t format, const std::vector<uint8_t>* data) override;
    void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data) override;

    // Passes the warning to OnGifWarning when assigned.
    virtual void ReportWarning(const TGifObject* sender, int severity, const std::string& message);
    void ReportProgress(const TGifObject* sender, TProgressStage stage, int percent, bool redraw,
                        const std::string& message);

    // The rendered bitmap cache of display and copying; freed by every change of frames or size.
    platform::TBitmap* CachedBitmap() const { return cachedBitmap_.get(); }
    // Stops the draw painter, then frees the cached bitmap.
    void ReleaseBitmap();

    // Display (picture_display.cpp). Canvases are bitmaps; the clipboard has no
    // counterpart here.
    // Paints the picture into rect: one frame (PinnedFrame when valid, else frame 0) when
    // there is one frame or poAnimate is clear, else the animation through the draw
    // painter. A nested call returns at once. An error that ended a threaded painter
    // started here is raised by the next Draw.
    void Draw(platform::TBitmap& canvas, const platform::TRect& rect) override;
    // The destination becomes a copy of RenderedBitmap (empty without frames).
    void AssignTo(platform::TBitmap& dest) const override;
    // The cached bitmap, made on first use: frame 0's own bitmap when it covers the
    // screen, else frame 0 drawn onto a screen-sized bitmap. None without frames.
    platform::TBitmap* RenderedBitmap();
    // The cached bitmap, made on first use at the screen's size with nothing drawn.
    platform::TBitmap& BlankBitmap();
    // The cached bitmap's colours, else the kept palette, else (kept) the web-safe one
    // when dithering or the global colours, else frame 0's palette; empty when none.
    // Asked again while it runs it fails with "No global or local color table defined".
    platform::TPalette GetPalette();
    // Replaces the kept palette; a cached bitmap of other colours is released.
    void SetPalette(std::unique_ptr<platform::TPalette> palette);
    // poDither, and with poAutoDither only on a paletted display.
    bool UseDither() const;
    // Runs OnChange.
    void Changed(const TGifObject* sender);
    bool PaletteModified = false;
    std::function<void(const TGifObject* sender)> OnChange;

    // Painters (a picture must outlive them and must not be destroyed from their event
    // handlers). StartPainter gives none (ref none) for an empty picture or rectangle;
    // with one frame poThreaded and poAnimate are dropped. A threaded painter comes back
    // not yet launched; one that is not threaded has run to its end when the call returns
    // and raises what ended it.
    TGIFPainter* StartPainter(TGIFPainter** ref, platform::TBitmap& canvas, uint16_t options,
                              const platform::TRect& rect);
    // Halts the draw painter and waits until a threaded one has ended; then ReleaseBitmap.
    void StopDrawPainter();
    // Halts every painter and waits until the threaded ones have ended; then ReleaseBitmap.
    void StopAllPainters();
    TGIFPainter* DrawPainter() const;
    // Painters still working on this picture.
    int PainterCount() const;
    TPainterList& Painters() { return *painters_; }

    TPainterEvent OnPaintStart;
    TPainterEvent OnFrameStart;
    TPainterEvent OnFrameEnd;
    TPainterEvent OnLoopRestart;
    TPainterEvent OnPaintEnd;
    // Run while a painter that is not threaded waits between frames, to keep the caller's
    // window responsive; false asks the painter to stop.
    std::function<bool()> OnPumpMessages;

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
    void HaltDrawPainter();
    // Frees painters that have ended; a threaded one's error waits for the next Draw.
    void ReapPainters();
    void StretchTiled(platform::TBitmap& canvas, const platform::TRect& rect, const platform::TBitmap& bitmap);

    std::unique_ptr<TPainterList> painters_;
    std::unique_ptr<TGifPictureList> frames_;
    std::unique_ptr<TGIFHeader> header_;
    std::unique_ptr<platform::TPalette> paletteCache_;
    bool inDraw_ = false;
    bool inGetPalette_ = false;
    std::exception_ptr painterError_;
};

}  // namespace gif
