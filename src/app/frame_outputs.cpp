#include "app/frame_outputs.h"

#include <algorithm>
#include <utility>

#include "app/frame_files.h"
#include "gif/gif_animation_writer.h"
#include "gif/gif_exception.h"
#include "imaging/frame_savers.h"
#include "imaging/jpeg_encoder.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "pagewriters/save_frames.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "utility/folder_helpers.h"

namespace app {

namespace {

using TBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Numbered frame files: each frame encoded on its own, its file written in frame order.
class TFrameFiles : public TFrameOutput {
public:
    TFrameFiles(const TFrameOutputSettings& s, const char* extension) : s_(s), extension_(extension)
    {
        // Opening the first file's output and dropping it leaves nothing behind.
        platform::TAtomicFileStream probe(FileName(s_.FirstFrame));
    }
    TCommit PrepareFrame(platform::TBitmap& frame, int64_t number, int64_t) override
    {
        TBytes bytes = std::make_shared<const std::vector<uint8_t>>(Encode(frame));
        return [this, bytes, path = FileName(number)] {
            // The end of the range may have been raised after the run's own check.
            if (utility::SameFile(path, s_.Movie))
                throw platform::Exception(kTargetIsMovie);
            Write(path, *bytes);
        };
    }

protected:
    // The file's bytes; runs on a worker.
    virtual std::vector<uint8_t> Encode(platform::TBitmap& frame) const = 0;
    virtual void Write(const std::string& path, const std::vector<uint8_t>& bytes) const
    {
        platform::WriteWholeFile(path, bytes.data(), bytes.size());
    }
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
    std::vector<uint8_t> Encode(platform::TBitmap& frame) const override
    {
        platform::TMemoryStream bytes;
        frame.SaveToStream(bytes);
        return std::move(bytes.Data());
    }
};

class TJpegFrameFiles : public TFrameFiles {
public:
    explicit TJpegFrameFiles(const TFrameOutputSettings& s) : TFrameFiles(s, ".jpg") {}

protected:
    std::vector<uint8_t> Encode(platform::TBitmap& frame) const override
    {
        const int quality = s_.JpegQuality < 0 ? 0 : s_.JpegQuality > 100 ? 100 : s_.JpegQuality;
        return imaging::EncodeJpeg(frame, quality);
    }
};

class TPngFrameFiles : public TFrameFiles {
public:
    explicit TPngFrameFiles(const TFrameOutputSettings& s) : TFrameFiles(s, ".png") {}

protected:
    std::vector<uint8_t> Encode(platform::TBitmap& frame) const override
    {
        return imaging::EncodePng(frame, s_.Transparent, FrameTransparentColor(frame));
    }
    void Write(const std::string& path, const std::vector<uint8_t>& bytes) const override
    {
        imaging::WritePictureFile(path, bytes);
    }
};

// One animated GIF, written frame by frame into its unnamed output as the frames come; the
// output replaces the target once the animation is complete.
class TGifAnimationOutput : public TFrameOutput {
public:
    TGifAnimationOutput(const TFrameOutputSettings& s, std::unique_ptr<platform::TAtomicFileStream> file,
                        bool emptyFails)
        : s_(s), file_(std::move(file)), emptyFails_(emptyFails)
    {
        // A device or pipe is written directly and cannot seek back to the header: the
        // animation gathers in memory and goes out whole at the end.
        if (file_->WritesDirectly())
            spool_ = std::make_unique<platform::TMemoryStream>();
        platform::TStream& stream = spool_ ? static_cast<platform::TStream&>(*spool_) : *file_;
        writer_ = std::make_unique<gif::TGifAnimationWriter>(stream);
    }
    TCommit PrepareFrame(platform::TBitmap& frame, int64_t, int64_t index) override
    {
        // The transparent colour turns white, and white is then the frame's transparent colour.
        if (s_.Transparent)
            imaging::ReplaceTransparentColor(frame, FrameTransparentColor(frame));
        auto encoded = std::make_shared<const gif::TGifEncodedFrame>(
            gif::EncodeGifFrame(frame, index == 0, s_.Transparent, s_.FrameDelayMs, 0, 0, s_.Dispose));
        return [this, encoded] { Writing([&] { writer_->AppendFrame(*encoded); }); };
    }
    bool WritesAtEnd() const override { return true; }
    void Finish() override
    {
        // A file a write failed on stays unnamed: its frames are not whole.
        if (broken_)
            return;
        // A GIF without frames cannot be written; an earlier file of the name stays.
        if (writer_->FrameCount() == 0) {
            if (emptyFails_)
                gif::RaiseGifError(gif::msg::UnsupportedVersion);
            return;
        }
        Writing([&] {
            writer_->Finish();
            if (spool_)
                file_->WriteBuffer(spool_->Data().data(), spool_->Data().size());
        });
        file_->Commit();
    }

private:
    // The stream's own message does not know the file; the report should.
    template <class Write>
    void Writing(Write&& write)
    {
        try {
            write();
        } catch (const platform::EWriteError& e) {
            broken_ = true;
            throw platform::EWriteError("Cannot write \"" + s_.Target + "\": " + e.Message());
        } catch (...) {
            broken_ = true;
            throw;
        }
    }

    TFrameOutputSettings s_;
    std::unique_ptr<platform::TAtomicFileStream> file_;
    bool emptyFails_;
    std::unique_ptr<platform::TMemoryStream> spool_;
    std::unique_ptr<gif::TGifAnimationWriter> writer_;
    bool broken_ = false;
};

// PDF and TIFF: every frame becomes a page of the window's page list, written at the end.
class TPageListOutput : public TFrameOutput {
public:
    TPageListOutput(const TFrameOutputSettings& s, pagewriters::TImagePackMView& pages, bool pdf)
        : s_(s), pages_(pages), pdf_(pdf), file_(std::make_unique<platform::TAtomicFileStream>(s.Target))
    {
    }
    TCommit PrepareFrame(platform::TBitmap& frame, int64_t, int64_t) override
    {
        // The frame bitmap is remade before every capture, so the page can take it over.
        auto page = std::make_shared<platform::TBitmap>(std::move(frame));
        frame = platform::TBitmap();
        return [this, page] { pages_.MultiIO().AppendPageFromBitmap(std::move(*page)); };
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

void TFrameOutput::AddFrame(platform::TBitmap& frame, int64_t number)
{
    const TCommit commit = PrepareFrame(frame, number, added_);
    ++added_;
    if (commit)
        commit();
}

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
        return std::make_unique<TGifAnimationOutput>(
            settings, std::make_unique<platform::TAtomicFileStream>(settings.Target), false);
    default:
        throw platform::Exception("不支持的输出格式!");
    }
}

std::unique_ptr<TFrameOutput> MakeGifOutput(const TFrameOutputSettings& settings,
                                            std::unique_ptr<platform::TAtomicFileStream> file)
{
    return std::make_unique<TGifAnimationOutput>(settings, std::move(file), true);
}

}  // namespace app
