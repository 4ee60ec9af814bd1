/*
 * Keeps a GIF picture as a header and an owned frame list, and routes size changes, appends,
 * copying and saving through them. Each size change, append and reset releases the cached bitmap
 * and stops painters before the frame list changes, since painters read that list. Copying and
 * saving run inside a progress bracket that reports an end whether they succeed or throw. Frames
 * report percentages as they are copied or saved, and warnings and progress go only to handlers
 * that are assigned.
 */
#include "gif/gif_picture.h"

#include <algorithm>

#include "gif/gif_exception.h"
#include "gif/gif_trailer.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"

namespace gif {

namespace {

// Largest value the 16-bit logical screen fields can hold, so SetWidth and SetHeight refuse
// anything above it before the narrowing cast.
constexpr int kMaxScreenSide = 65535;

// Reports the end of a long operation whichever way it ends.
template <class Work>
void WithProgress(TGifPicture& picture, const std::string& message, Work&& work)
{
    picture.ReportProgress(&picture, TProgressStage::psStarting, 0, false, message);
    try {
        work();
    } catch (...) {
        // On failure the end is reported at 0 percent and the same exception goes on; success
        // reports 100.
        picture.ReportProgress(&picture, TProgressStage::psEnding, 0, true, message);
        throw;
    }
    picture.ReportProgress(&picture, TProgressStage::psEnding, 100, true, message);
}

}  // namespace

std::unique_ptr<TGIFSubImage> TGifPictureList::DetachFrame(const TGIFSubImage* frame, int* formerIndex)
{
    // DetachItem hands back ownership of the base item, and the same pointer is rewrapped as a
    // frame, so the caller now owns it.
    return std::unique_ptr<TGIFSubImage>(static_cast<TGIFSubImage*>(DetachItem(frame, formerIndex).release()));
}

void TGifPictureList::SaveItems(platform::TStream& stream)
{
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        FrameAt(i).SaveToStream(stream);
        // Progress is the share of frames written so far: with 4 frames the reports are 25, 50, 75
        // and 100; with no picture attached nothing is reported.
        if (TGifPicture* image = Image())
            image->ReportProgress(this, TProgressStage::psRunning, platform::MulDiv(i + 1, 100, ItemCount()), false,
                                  "Saving...");
    }
}

TGifPicture::TGifPicture()
    : painters_(std::make_unique<TPainterList>()),
      frames_(std::make_unique<TGifPictureList>(this)),
      header_(std::make_unique<TGIFHeader>(this))
{
    // A new picture starts at a 0 x 0 screen with no frames, no global colours and no kept
    // palette.
    ResetImage();
}

TGifPicture::~TGifPicture()
{
    // Painters are stopped before the frames are cleared, because they read the frame list.
    StopAllPainters();
    {
        // A painter that has not ended (one up the stack) no longer touches this picture.
        std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
        for (auto& painter : painters_->Items)
            painter->Detach();
        painters_->Items.clear();
    }
    frames_->ClearItems();
}

void TGifPicture::SetWidth(int value)
{
    if (value < 0 || value > kMaxScreenSide)
        RaiseGifError(msg::InvalidImageDimensions);
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        const TGIFSubImage& frame = frames_->FrameAt(i);
        // A frame at Left 10 with Width 50 needs a width of at least 60, so 59 fails before
        // anything changes.
        if (frame.Left() + frame.Width() > value)
            RaiseGifError(msg::WidthTooSmall);
    }
    // An unchanged width keeps the cached bitmap.
    if (value != Width()) {
        header_->ScreenDescriptor.LogicalWidth = static_cast<uint16_t>(value);
        ReleaseBitmap();
    }
}

void TGifPicture::SetHeight(int value)
{
    if (value < 0 || value > kMaxScreenSide)
        RaiseGifError(msg::InvalidImageDimensions);
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        const TGIFSubImage& frame = frames_->FrameAt(i);
        // Same rule as the width, using Top and Height: a frame at Top 5 with Height 20 needs at
        // least 25.
        if (frame.Top() + frame.Height() > value)
            RaiseGifError(msg::HeightTooSmall);
    }
    if (value != Height()) {
        header_->ScreenDescriptor.LogicalHeight = static_cast<uint16_t>(value);
        ReleaseBitmap();
    }
}

void TGifPicture::ResetImage()
{
    // Painters stop first since they read the frame list cleared below.
    StopAllPainters();
    ReleaseBitmap();
    frames_->ClearItems();
    header_->GlobalColors().ClearEntries();
    header_->ScreenDescriptor.LogicalWidth = 0;
    header_->ScreenDescriptor.LogicalHeight = 0;
    header_->PrepareScreenDescriptor();
    SetPalette(nullptr);
}

int TGifPicture::AppendFrame(std::unique_ptr<TGIFSubImage> frame)
{
    if (!frame)
        RaiseGifError(msg::ObjectTypeNotSupported);
    // The frame learns its owning picture before it joins the list.
    frame->SetImage(this);
    // The draw painter reads the frame list from its own thread: stopped before it changes.
    ReleaseBitmap();
    const int index = frames_->AppendItem(std::move(frame));
    ReleaseBitmap();
    return index;
}

int TGifPicture::AppendFrame(platform::TBitmap& bitmap)
{
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(bitmap);
    return AppendFrame(std::move(frame));
}

int TGifPicture::AppendFrame(platform::TGraphic& graphic)
{
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(graphic);
    return AppendFrame(std::move(frame));
}

void TGifPicture::Assign(platform::TGraphic& source)
{
    // A GIF source takes the deep-copy path instead of becoming a single frame.
    if (auto* gif = dynamic_cast<TGifPicture*>(&source)) {
        Assign(gif);
        return;
    }
    // The reset comes first, so a failed conversion leaves this picture empty; the frame not yet
    // appended is freed as the exception leaves.
    ResetImage();
    auto frame = std::make_unique<TGIFSubImage>(this);
    try {
        frame->Assign(source);
    } catch (const platform::EConvertError&) {
        // Nothing here can assign itself to a GIF picture, so the platform's own assignment
        // ends where the frame's did.
        throw platform::EConvertError("Cannot assign this picture to a TGifPicture.");
    }
    AppendFrame(std::move(frame));
}

void TGifPicture::Assign(TGifPicture* source)
{
    // Copying onto itself changes nothing; a null source leaves the picture reset and empty.
    if (source == this)
        return;
    ResetImage();
    if (!source)
        return;
    // The source's handlers hear about the copy while it runs; the copy keeps none.
    OnProgress = source->OnProgress;
    OnGifWarning = source->OnGifWarning;
    try {
        WithProgress(*this, "Copying...", [&] {
            header_->Assign(source->Header());
            PainterPriority = source->PainterPriority;
            PaintBackground = source->PaintBackground;
            PaintOptions = source->PaintOptions;
            ReductionPalette = source->ReductionPalette;
            DitherKind = source->DitherKind;
            PinnedFrame = source->PinnedFrame;
            const int count = source->Frames().ItemCount();
            for (int i = 0; i < count; ++i) {
                auto frame = std::make_unique<TGIFSubImage>(this);
                frame->Assign(&source->Frames().FrameAt(i));
                AppendFrame(std::move(frame));
                ReportProgress(this, TProgressStage::psRunning, platform::MulDiv(i + 1, 100, count), false,
                               "Copying...");
            }
        });
    } catch (...) {
        // Handlers are dropped on the failure path too, so a copy that throws also keeps none.
        OnProgress = nullptr;
        OnGifWarning = nullptr;
        throw;
    }
    OnProgress = nullptr;
    OnGifWarning = nullptr;
}

TGifSpecVersion TGifPicture::NeededVersion() const
{
    TGifSpecVersion result = gsvUnknown;
    // The scan stops as soon as a frame needs 89a; with no frames the result stays gsvUnknown.
    for (int i = 0; i < frames_->ItemCount() && result < gsv89a; ++i)
        result = std::max(result, frames_->FrameAt(i).NeededVersion());
    return result;
}

int TGifPicture::MaxColorResolution() const
{
    // Starts from the global map, so the result never falls below its resolution even when every
    // frame uses less.
    int result = header_->GlobalColorResolution();
    for (int i = 0; i < frames_->ItemCount(); ++i)
        result = std::max(result, frames_->FrameAt(i).ResolutionBits());
    return result;
}

int TGifPicture::MaxBitsPerPixel() const
{
    int result = header_->GlobalBitsPerPixel();
    for (int i = 0; i < frames_->ItemCount(); ++i)
        result = std::max(result, frames_->FrameAt(i).IndexBits());
    return result;
}

void TGifPicture::SaveToStream(platform::TStream& stream)
{
    WithProgress(*this, "Saving...", [&] {
        header_->SaveToStream(stream);
        frames_->SaveItems(stream);
        // The trailer goes last; an error in the header or frames leaves the stream partly written
        // and still reports the end.
        TGIFTrailer trailer(this);
        trailer.SaveToStream(stream);
    });
}

void TGifPicture::ReportWarning(const TGifObject* sender, int severity, const std::string& message)
{
    if (OnGifWarning)
        OnGifWarning(sender, severity, message);
}

void TGifPicture::ReportProgress(const TGifObject* sender, TProgressStage stage, int percent, bool redraw,
                                 const std::string& message)
{
    if (OnProgress)
        OnProgress(sender, stage, percent, redraw, platform::TRect{}, message);
}

}  // namespace gif
