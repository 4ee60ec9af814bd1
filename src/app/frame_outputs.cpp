#include "app/frame_outputs.h"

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

namespace app {

namespace {

using TBytes = std::shared_ptr<const std::vector<uint8_t>>;

class TBmpFrameFiles : public TFrameOutput {
public:
    explicit TBmpFrameFiles(const TFrameOutputSettings& s) : s_(s) {}
    TCommit PrepareFrame(platform::TBitmap& frame, int64_t number, int64_t) override
    {
        platform::TMemoryStream bytes;
        frame.SaveToStream(bytes);
        auto data = std::make_shared<std::vector<uint8_t>>(std::move(bytes.Data()));
        return [data, path = FrameFileName(s_.Target, s_.Movie, number, s_.NumberDigits, ".bmp")] {
            platform::WriteWholeFile(path, data->data(), data->size());
        };
    }

private:
    TFrameOutputSettings s_;
};

class TJpegFrameFiles : public TFrameOutput {
public:
    explicit TJpegFrameFiles(const TFrameOutputSettings& s) : s_(s) {}
    TCommit PrepareFrame(platform::TBitmap& frame, int64_t number, int64_t) override
    {
        const int quality = s_.JpegQuality < 0 ? 0 : s_.JpegQuality > 100 ? 100 : s_.JpegQuality;
        TBytes data = std::make_shared<std::vector<uint8_t>>(imaging::EncodeJpeg(frame, quality));
        return [data, path = FrameFileName(s_.Target, s_.Movie, number, s_.NumberDigits, ".jpg")] {
            platform::WriteWholeFile(path, data->data(), data->size());
        };
    }

private:
    TFrameOutputSettings s_;
};

class TPngFrameFiles : public TFrameOutput {
public:
    explicit TPngFrameFiles(const TFrameOutputSettings& s) : s_(s) {}
    TCommit PrepareFrame(platform::TBitmap& frame, int64_t number, int64_t) override
    {
        TBytes data = std::make_shared<std::vector<uint8_t>>(
            imaging::EncodePng(frame, s_.Transparent, FrameTransparentColor(frame)));
        return [data, path = FrameFileName(s_.Target, s_.Movie, number, s_.NumberDigits, ".png")] {
            imaging::WritePictureFile(path, *data);
        };
    }

private:
    TFrameOutputSettings s_;
};

// One animated GIF, written frame by frame as the frames come, under a temporary name that
// replaces the target once the animation is complete.
class TGifAnimationOutput : public TFrameOutput {
public:
    explicit TGifAnimationOutput(const TFrameOutputSettings& s) : s_(s) {}
    TCommit PrepareFrame(platform::TBitmap& frame, int64_t, int64_t index) override
    {
        // The transparent colour turns white, and white is then the frame's transparent colour.
        if (s_.Transparent)
            imaging::ReplaceTransparentColor(frame, FrameTransparentColor(frame));
        auto encoded = std::make_shared<const gif::TGifEncodedFrame>(
            gif::EncodeGifFrame(frame, index == 0, s_.Transparent, s_.FrameDelayMs, 0, 0, s_.Dispose));
        return [this, encoded] { Writing([&] { Writer().AppendFrame(*encoded); }); };
    }
    bool WritesAtEnd() const override { return true; }
    void Finish() override
    {
        // A file a write failed on stays unnamed: its frames are not whole.
        if (broken_)
            return;
        // A GIF without frames cannot be written; an earlier file of the name stays.
        if (!writer_ || writer_->FrameCount() == 0) {
            if (s_.EmptyGifFails)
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
    gif::TGifAnimationWriter& Writer()
    {
        if (!writer_) {
            file_ = std::make_unique<platform::TAtomicFileStream>(s_.Target);
            // A device or pipe is written directly and cannot seek back to the header:
            // the animation gathers in memory and goes out whole at the end.
            if (file_->TempPath().empty())
                spool_ = std::make_unique<platform::TMemoryStream>();
            platform::TStream& stream = spool_ ? static_cast<platform::TStream&>(*spool_) : *file_;
            writer_ = std::make_unique<gif::TGifAnimationWriter>(stream);
        }
        return *writer_;
    }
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
    std::unique_ptr<platform::TMemoryStream> spool_;
    std::unique_ptr<gif::TGifAnimationWriter> writer_;
    bool broken_ = false;
};

// PDF and TIFF: every frame becomes a page of the window's page list, written at the end.
class TPageListOutput : public TFrameOutput {
public:
    TPageListOutput(const TFrameOutputSettings& s, pagewriters::TImagePackMView& pages, bool pdf)
        : s_(s), pages_(pages), pdf_(pdf)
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

void TFrameOutput::AddFrame(platform::TBitmap& frame, int64_t number)
{
    const TCommit commit = PrepareFrame(frame, number, added_);
    ++added_;
    if (commit)
        commit();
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
