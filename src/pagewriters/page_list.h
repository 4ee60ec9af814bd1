#pragma once
// The page list: one settings record per stored page, and the operations that append
// frames and write all pages as one multi-page TIFF or one PDF document.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pagewriters/page_settings.h"
#include "pagewriters/pdf_writer.h"
#include "pagewriters/tiff_writer.h"
#include "pagewriters/writer_progress.h"

namespace platform {
class TBitmap;
class TStream;
}

namespace pagewriters {

class TImagePackMView;

class TImagePackMIO {
public:
    explicit TImagePackMIO(TImagePackMView* view) : view_(view) {}

    TImagePackMView* AttachedMView() const { return view_; }

    // Appends the BMP picture held in the stream as the last page (or at the selected
    // image); returns the number of pages added, 0 for a stream that is not a BMP.
    int AppendPagesFromStream(platform::TStream& stream);
    // Appends a bitmap as a page without going through a BMP stream.
    int AppendPageFromBitmap(platform::TBitmap bitmap);

    int PageSettingsCount() const { return static_cast<int>(settings_.size()); }
    // The record of page index, owned by the list; nullptr when out of range.
    TIOParamsVals* PageSettings(int index);
    // Gives every later page page 0's compression fields.
    void CopyCompressionFields();

    // Write all pages (or the selected ones) as one TIFF, or all as one PDF. Each returns
    // the number of pages written; an empty list writes nothing (a file is not even
    // created) and returns 0. A short write, an unwritable page or a stream error raises
    // after the page loop has stopped at a page boundary; AbortRequested then stays set
    // for a short write. A file is written under a temporary name and replaces path only
    // when complete, so a failure leaves an earlier file untouched.
    int WriteTiffFile(const std::string& path, bool selectedOnly);
    int WriteTiffStream(platform::TStream& stream, bool selectedOnly);
    int WritePdfFile(const std::string& path);
    int WritePdfStream(platform::TStream& stream);

    // How a colour page is reduced when its settings ask for one bit per pixel
    // (TBilevelConversion: 1 threshold, 0 ordered dither).
    uint8_t BilevelConversion = bcThreshold;

    bool AbortRequested() const { return abort_.Requested; }
    const std::string& AbortReason() const { return abort_.Reason; }

    std::function<void(TImagePackMIO& sender, int percent)> OnProgress;
    std::function<void(TImagePackMIO& sender)> OnFinishWork;
    // Called once before every TIFF or PDF page, and while a write waits for its workers,
    // to keep a window responsive.
    std::function<void()> ProcessMessages;
    // Threads that encode the pages of a write; 0 takes TOrderedPipeline::WorkerCount().
    int Workers = 0;
    // Where CreationDate comes from; tests fix it.
    std::function<TPdfDateTime()> Clock = PdfLocalNow;

    // Reports the end of a write: OnProgress with 100, then OnFinishWork.
    void NotifyWorkDone();

    // Kept in step by the view.
    void PageInserted(int index);
    void PageDeleted(int index);
    void PageLoaded(int index, TIOParamsVals settings);
    void AllPagesRemoved() { settings_.clear(); }

private:
    int PageCount(bool selectedOnly) const;
    int WorkerCount() const;
    void ReportProgress(int percent);
    void RaiseIfAborted() const;

    TImagePackMView* view_;
    std::vector<std::unique_ptr<TIOParamsVals>> settings_;
    TAbortFlag abort_;
};

}  // namespace pagewriters
