#include "app/frame_outputs.h"

#include <algorithm>
#include <utility>

#include "app/frame_files.h"
#include "gif/gif_animation_builder.h"
#include "utility/folder_helpers.h"
#include "imaging/frame_savers.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "pagewriters/save_frames.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace app {

namespace {

// Numbered frame files, each written as the frame arrives.
class TFrameFiles : public TFrameOutput {
public:
    TFrameFiles(const TFrameOutputSettings& s, const char* extension) : s_(s), extension_(extension)
    {
        // Opening the first file's output and dropping it leaves nothing behind.
        platform::TAtomicFileStream probe(FileName(s_.FirstFrame));
    }
    void AddFrame(platform::TBitmap& frame, int64_t number) override
    {
        const std::string path = FileName(number);
        // The end of the range may have been raised after the run's own check.
        if (utility::SameFile(path, s_.Movie))
            throw platform::Exception(kTargetIsMovie);
        Save(frame, path);
    }

protected:
    virtual void Save(platform::TBitmap& frame, const std::string& path) = 0;
    std::string FileName(int64_t number) const
    {
        return FrameFileName(s_.Target, s_.Movie, number, s_.NumberDigits, extension_);
    }
    TFrameOutputSettings s_;

private:
    const char* extension_;
};

class TBmpFrameFiles : public TFrameFiles {
public:
    explicit TBmpFrameFiles(const TFrameOutputSettings& s) : TFrameFiles(s, ".bmp") {}

protected:
    void Save(platform::TBitmap& frame, const std::string& path) override { frame.SaveToFile(path); }
};

class TJpegFrameFiles : public TFrameFiles {
public:
    explicit TJpegFrameFiles(const TFrameOutputSettings& s) : TFrameFiles(s, ".jpg") {}

protected:
    void Save(platform::TBitmap& frame, const std::string& path) override
    {
        const int quality = s_.JpegQuality < 0 ? 0 : s_.JpegQuality > 100 ? 100 : s_.JpegQuality;
        imaging::SaveBitmapAsJpeg(frame, path, static_cast<uint8_t>(quality));
    }
};

class TPngFrameFiles : public TFrameFiles {
public:
    explicit TPngFrameFiles(const TFrameOutputSettings& s) : TFrameFiles(s, ".png") {}

protected:
    void Save(platform::TBitmap& frame, const std::string& path) override
    {
        imaging::SaveBitmapAsPng(frame, path, s_.Transparent, FrameTransparentColor(frame));
    }
};

// One animated GIF: every frame becomes a frame of the animation, saved at the end.
class TGifAnimationOutput : public TFrameOutput {
public:
    explicit TGifAnimationOutput(const TFrameOutputSettings& s)
        : s_(s), file_(std::make_unique<platform::TAtomicFileStream>(s.Target))
    {
        builder_.BeginGifAnimation(true);
    }
    void AddFrame(platform::TBitmap& frame, int64_t) override
    {
        // The transparent colour turns white, and white is then the frame's transparent colour.
        if (s_.Transparent)
            imaging::ReplaceTransparentColor(frame, FrameTransparentColor(frame));
        builder_.AddGifFrame(frame, s_.Transparent, s_.FrameDelayMs, 0, 0, s_.Dispose);
        ++frames_;
    }
    bool WritesAtEnd() const override { return true; }
    void Finish() override
    {
        std::unique_ptr<gif::TGifPicture> picture = builder_.FinishGifAnimation();
        // A GIF without frames cannot be written; an earlier file of the name stays.
        if (picture && frames_ > 0) {
            picture->SaveToStream(*file_);
            file_->Commit();
        }
    }

private:
    TFrameOutputSettings s_;
    std::unique_ptr<platform::TAtomicFileStream> file_;
    gif::TGifAnimationBuilder builder_;
    int frames_ = 0;
};

// PDF and TIFF: every frame becomes a page of the window's page list, written at the end.
class TPageListOutput : public TFrameOutput {
public:
    TPageListOutput(const TFrameOutputSettings& s, pagewriters::TImagePackMView& pages, bool pdf)
        : s_(s), pages_(pages), pdf_(pdf), file_(std::make_unique<platform::TAtomicFileStream>(s.Target))
    {
    }
    void AddFrame(platform::TBitmap& frame, int64_t) override
    {
        // The frame bitmap is remade before every capture, so the page can take it over.
        pages_.MultiIO().AppendPageFromBitmap(std::move(frame));
        frame = platform::TBitmap();
    }
    bool WritesAtEnd() const override { return true; }
    void Finish() override
    {
        if (pdf_)
            pagewriters::SaveFramesAsPdf(pages_, *file_, 0, s_.ScreenDpi);
        else
            pagewriters::SaveFramesAsTiff(pages_, *file_, pagewriters::tpcJpeg, s_.JpegQuality, 0, s_.ScreenDpi);
    }

private:
    TFrameOutputSettings s_;
    pagewriters::TImagePackMView& pages_;
    bool pdf_;
    std::unique_ptr<platform::TAtomicFileStream> file_;
};

}  // namespace

void CheckTargetsSpareMovie(int format, const TFrameOutputSettings& settings, int64_t last, int step)
{
    const char* extension = format == ofBmp ? ".bmp" : format == ofJpeg ? ".jpg" : format == ofPng ? ".png" : nullptr;
    if (!extension) {
        if (utility::SameFile(settings.Target, settings.Movie))
            throw platform::Exception(kTargetIsMovie);
        return;
    }
    for (int64_t n = settings.FirstFrame; n <= last; n += std::max(1, step))
        if (utility::SameFile(FrameFileName(settings.Target, settings.Movie, n, settings.NumberDigits, extension),
                              settings.Movie))
            throw platform::Exception(kTargetIsMovie);
}

platform::TColor FrameTransparentColor(const platform::TBitmap& frame)
{
    if (frame.Empty())
        return platform::clWhite;
    return frame.GetPixel(0, frame.Height() - 1);
}

std::unique_ptr<TFrameOutput> MakeFrameOutput(int format, const TFrameOutputSettings& settings,
                                              pagewriters::TImagePackMView& pages)
{
    switch (format) {
    case ofBmp:
        return std::make_unique<TBmpFrameFiles>(settings);
    case ofJpeg:
        return std::make_unique<TJpegFrameFiles>(settings);
    case ofPdf:
        return std::make_unique<TPageListOutput>(settings, pages, true);
    case ofTiff:
        return std::make_unique<TPageListOutput>(settings, pages, false);
    case ofPng:
        return std::make_unique<TPngFrameFiles>(settings);
    case ofGif:
        return std::make_unique<TGifAnimationOutput>(settings);
    default:
        throw platform::Exception("不支持的输出格式!");
    }
}

}  // namespace app
