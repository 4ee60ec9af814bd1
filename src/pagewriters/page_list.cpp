/*
 * Keeps one settings record per view page in step with the view, and writes the pages as a
 * multi-page TIFF or a PDF. Each writer submits one job per page to an ordered pipeline: a worker
 * encodes copies of the page's image and settings, then returns a commit that adds the result to
 * the output, counts it and reports progress. A commit that sees an abort cancels the pipeline. A
 * refused submission ends the page loop, and Drain's failure is raised. Every way out calls
 * NotifyWorkDone before an exception continues or a short write raises.
 */
#include "pagewriters/page_list.h"

#include <memory>

#include "pagewriters/page_store.h"
#include "pagewriters/pdf_writer.h"
#include "pagewriters/tiff_writer.h"
#include "platform/bitmap.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/ordered_pipeline.h"
#include "platform/streams.h"

namespace pagewriters {

int TImagePackMIO::AppendPagesFromStream(platform::TStream& stream)
{
    // The probe may move the stream, so its position is restored before the picture is read or 0
    // is returned.
    const int64_t position = stream.Position();
    const int kind = ProbeStreamFormat(stream);
    stream.SetPosition(position);
    if (view_ == nullptr || kind != kStreamFormatBmp)
        return 0;
    // -1 means no selection, and the page then goes after the last stored page.
    const int index = view_->SelectedIndex() == -1 ? view_->StoredCount() : view_->SelectedIndex();
    view_->InsertBlankAt(index);
    view_->LoadAtFromStream(index, stream);
    return 1;
}

int TImagePackMIO::AppendPageFromBitmap(platform::TBitmap bitmap)
{
    if (view_ == nullptr)
        return 0;
    const int index = view_->SelectedIndex() == -1 ? view_->StoredCount() : view_->SelectedIndex();
    view_->InsertBlankAt(index);
    view_->LoadAtFromBitmap(index, std::move(bitmap));
    return 1;
}

TIOParamsVals* TImagePackMIO::PageSettings(int index)
{
    if (index < 0 || index >= PageSettingsCount())
        return nullptr;
    return settings_[static_cast<size_t>(index)].get();
}

void TImagePackMIO::CopyCompressionFields()
{
    if (settings_.size() < 2)
        return;
    // Page 0's fields pass through a default record on their way to pages 1 onward; page 0 itself
    // is not changed.
    TIOParamsVals first;
    pagewriters::CopyCompressionFields(*settings_[0], first);
    for (size_t i = 1; i < settings_.size(); ++i)
        pagewriters::CopyCompressionFields(first, *settings_[i]);
}

void TImagePackMIO::PageInserted(int index)
{
    auto record = std::make_unique<TIOParamsVals>();
    if (!settings_.empty()) {
        // The new record copies compression fields from the record now at index, or from the last
        // one when index is the end: with 3 records, index 3 copies record 2. An empty list gives
        // a default record.
        const size_t from = index < PageSettingsCount() ? static_cast<size_t>(index) : settings_.size() - 1;
        pagewriters::CopyCompressionFields(*settings_[from], *record);
    }
    settings_.insert(settings_.begin() + index, std::move(record));
}

void TImagePackMIO::PageDeleted(int index) { settings_.erase(settings_.begin() + index); }

// at() throws std::out_of_range for an index that has no record.
void TImagePackMIO::PageLoaded(int index, TIOParamsVals settings)
{
    *settings_.at(static_cast<size_t>(index)) = std::move(settings);
}

void TImagePackMIO::NotifyWorkDone()
{
    ReportProgress(100);
    if (OnFinishWork)
        OnFinishWork(*this);
}

void TImagePackMIO::ReportProgress(int percent)
{
    if (OnProgress)
        OnProgress(*this, percent);
}

int TImagePackMIO::PageCount(bool selectedOnly) const
{
    if (view_ == nullptr)
        return 0;
    return selectedOnly ? view_->SelectedCount() : view_->StoredCount();
}

void TImagePackMIO::RaiseIfAborted() const
{
    // The short write's reason becomes the error text; the flag stays set for AbortRequested.
    if (abort_.Requested)
        throw platform::EWriteError(abort_.Reason);
}

int TImagePackMIO::WorkerCount() const
{
    return Workers > 0 ? Workers : platform::TOrderedPipeline::WorkerCount();
}

int TImagePackMIO::WriteTiffStream(platform::TStream& stream, bool selectedOnly)
{
    abort_.Clear();
    const int count = PageCount(selectedOnly);
    int written = 0;
    try {
        if (count > 0) {
            WriterProgress progress(abort_);
            // Each commit sets the stream back to this start before writing its page; i != 0 tells
            // TiffWriteEncodedPage to add to the pages already written.
            const int64_t start = stream.Position();
            const double perPage = 100.0 / count;
            TiffChainHint hint;
            // Pages are encoded on the workers and written here in page order.
            platform::TOrderedPipeline pipeline(WorkerCount(), 0);
            const auto idle = [this] {
                if (ProcessMessages)
                    ProcessMessages();
            };
            for (int i = 0; i < count; ++i) {
                idle();
                // The writer may change the record; the page keeps its own.
                auto settings = std::make_shared<TIOParamsVals>(
                    *settings_.at(static_cast<size_t>(selectedOnly ? view_->SelectedAt(i) : i)));
                // The copy carries the output page number, which differs from the stored index
                // when only selected pages are written.
                settings->SetPageIndex(i);
                auto image = std::make_shared<const platform::TBitmap>(
                    view_->PageImage(selectedOnly ? view_->SelectedAt(i) : i));
                const uint8_t bilevel = BilevelConversion;
                const bool taken = pipeline.Submit(
                    [&, i, settings, image, bilevel]() -> platform::TOrderedPipeline::TCommit {
                        TAbortFlag coding;
                        WriterProgress pageProgress(coding);
                        auto encoded = std::make_shared<TiffEncodedPage>(
                            TiffEncodePage(*image, *settings, pageProgress, bilevel));
                        return [&, i, settings, encoded] {
                            stream.SetPosition(start);
                            TiffWriteEncodedPage(stream, i != 0, *encoded, progress, *settings, &hint);
                            // Reports the share of pages before this one: with 4 pages the commits
                            // report 0, 25, 50 and 75, and NotifyWorkDone reports 100.
                            ReportProgress(static_cast<int>(platform::Trunc(i * perPage)));
                            // A short write in TiffWriteEncodedPage sets abort_ through progress,
                            // and that page is then left out of written.
                            if (abort_.Requested)
                                pipeline.Cancel();
                            else
                                ++written;
                        };
                    },
                    idle);
                if (!taken)
                    break;
            }
            // Drain waits with idle as its callback; a failure it returns from a worker or commit
            // is raised here.
            if (std::exception_ptr failure = pipeline.Drain(idle))
                std::rethrow_exception(failure);
        }
    } catch (...) {
        // OnFinishWork also runs on failure, before the exception continues.
        NotifyWorkDone();
        throw;
    }
    NotifyWorkDone();
    // After an abort, written counts only the pages committed before it, and EWriteError is raised
    // after the end was reported.
    RaiseIfAborted();
    return written;
}

int TImagePackMIO::WriteTiffFile(const std::string& path, bool selectedOnly)
{
    abort_.Clear();
    // An empty list returns before the file stream exists, so no file appears.
    if (PageCount(selectedOnly) == 0) {
        NotifyWorkDone();
        return 0;
    }
    platform::TAtomicFileStream file(path);
    int written = 0;
    try {
        written = WriteTiffStream(file, selectedOnly);
    } catch (const platform::EWriteError& e) {
        throw platform::EWriteError("Cannot write \"" + path + "\": " + e.Message());
    }
    file.Commit();
    return written;
}

int TImagePackMIO::WritePdfStream(platform::TStream& stream)
{
    abort_.Clear();
    const int count = PageCount(false);
    int written = 0;
    try {
        if (count > 0) {
            const double perPage = 100.0 / count;
            std::unique_ptr<PdfDocumentState> state = PdfBeginDocument();
            // Page images are made on the workers and added here in page order.
            platform::TOrderedPipeline pipeline(WorkerCount(), 0);
            const auto idle = [this] {
                if (ProcessMessages)
                    ProcessMessages();
            };
            for (int i = 0; i < count; ++i) {
                idle();
                auto settings = std::make_shared<const TIOParamsVals>(*settings_.at(static_cast<size_t>(i)));
                auto image = std::make_shared<const platform::TBitmap>(view_->PageImage(i));
                const bool taken = pipeline.Submit(
                    [&, i, settings, image]() -> platform::TOrderedPipeline::TCommit {
                        // Shared with the commit, which reads it after the worker has returned.
                        auto coding = std::make_shared<TAbortFlag>();
                        WriterProgress pageProgress(*coding);
                        auto page =
                            std::make_shared<TPdfPreparedPage>(PdfPreparePage(*image, *settings, pageProgress));
                        return [&, i, page, coding] {
                            // The list's record for the page takes the settings PdfPreparePage
                            // returned, so they stay with the page after the write.
                            TIOParamsVals& own = *settings_.at(static_cast<size_t>(i));
                            own = page->Settings;
                            PdfAddPreparedPage(*state, std::move(page->Image), own);
                            // Counted before the abort check, so an aborted page is included in
                            // written.
                            ++written;
                            ReportProgress(static_cast<int>(platform::Trunc(i * perPage)));
                            if (coding->Requested) {
                                abort_.Set(coding->Reason);
                                pipeline.Cancel();
                            }
                        };
                    },
                    idle);
                if (!taken)
                    break;
            }
            if (std::exception_ptr failure = pipeline.Drain(idle))
                std::rethrow_exception(failure);
            // The stream gets the document's end, with page 0's settings and Clock(), only when no
            // page aborted.
            if (!abort_.Requested)
                PdfEndDocument(std::move(state), stream, *settings_.front(), Clock());
        }
    } catch (...) {
        NotifyWorkDone();
        throw;
    }
    NotifyWorkDone();
    RaiseIfAborted();
    return written;
}

int TImagePackMIO::WritePdfFile(const std::string& path)
{
    abort_.Clear();
    if (PageCount(false) == 0) {
        NotifyWorkDone();
        return 0;
    }
    platform::TAtomicFileStream file(path);
    int written = 0;
    try {
        written = WritePdfStream(file);
    } catch (const platform::EWriteError& e) {
        throw platform::EWriteError("Cannot write \"" + path + "\": " + e.Message());
    }
    file.Commit();
    return written;
}

}  // namespace pagewriters
