#include "app/frame_outputs.h"

#include <utility>

#include "app/frame_files.h"
#include "gif/gif_animation_builder.h"
#include "imaging/frame_savers.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "pagewriters/save_frames.h"
#include "platform/exceptions.h"

namespace app {

namespace {

class TBmpFrameFiles : public TFrameOutput {
public:
    explicit TBmpFrameFiles(const TFrameOutputSettings& s) : s_(s) {}
    void AddFrame(platform::TBitmap& frame, int64_t number) override
    {
        frame.SaveToFile(FrameFileName(s_.Target, s_.Movie, number, s_.NumberDigits, ".bmp"));
    }

private:
    TFrameOutputSettings s_;
};

class TJpegFrameFiles : public TFrameOutput {
public:
    explicit TJpegFrameFiles(const TFrameOutputSettings& s) : s_(s) {}
    void AddFrame(platform::TBitmap& frame, int64_t number) override
    {
        const int quality = s_.JpegQuality < 0 ? 0 : s_.JpegQuality > 100 ? 100 : s_.JpegQuality;
        imaging::SaveBitmapAsJpeg(frame, FrameFileName(s_.Target, s_.Movie, number, s_.NumberDigits, ".jpg"),
                                  static_cast<uint8_t>(quality));
    }

private:
    TFrameOutputSettings s_;
};

class TPngFrameFiles : public TFrameOutput {
public:
    explicit TPngFrameFiles(const TFrameOutputSettings& s) : s_(s) {}
    void AddFrame(platform::TBitmap& frame, int64_t number) override
    {
        imaging::SaveBitmapAsPng(frame, FrameFileName(s_.Target, s_.Movie, number, s_.NumberDigits, ".png"),
                                 s_.Transparent, FrameTransparentColor(frame));
    }

private:
    TFrameOutputSettings s_;
};

// One animated GIF: every frame becomes a frame of the animation, saved at the end.
class TGifAnimationOutput : public TFrameOutput {
public:
    explicit TGifAnimationOutput(const TFrameOutputSettings& s) : s_(s) { builder_.BeginGifAnimation(true); }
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
        if (picture && frames_ > 0)
            picture->SaveToFile(s_.Target);
    }

private:
    TFrameOutputSettings s_;
    gif::TGifAnimationBuilder builder_;
    int frames_ = 0;
};

// PDF and TIFF: every frame becomes a page of the window's page list, written at the end.
class TPageListOutput : public TFrameOutput {
public:
    TPageListOutput(const TFrameOutputSettings& s, pagewriters::TImagePackMView& pages, bool pdf)
        : s_(s), pages_(pages), pdf_(pdf)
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
            pagewriters::SaveFramesAsPdf(pages_, s_.Target, 0, s_.ScreenDpi);
        else
            pagewriters::SaveFramesAsTiff(pages_, s_.Target, pagewriters::tpcJpeg, s_.JpegQuality, 0, s_.ScreenDpi);
    }

private:
    TFrameOutputSettings s_;
    pagewriters::TImagePackMView& pages_;
    bool pdf_;
};

}  // namespace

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
