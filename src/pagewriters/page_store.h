#pragma once
// The store of page images behind the page list: full-size images in page order, an
// optional selection, and the page list (MultiIO) that keeps one settings record per
// image in step with every insert and delete.
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace platform {
class TStream;
}

namespace pagewriters {

class TImagePackMIO;

// Kind of picture a stream holds, from its first bytes: 5 for BMP, 0 when not
// recognised. Moves the stream position.
int ProbeStreamFormat(platform::TStream& stream);
constexpr int kStreamFormatBmp = 5;

class TImagePackMView {
public:
    TImagePackMView();
    ~TImagePackMView();
    TImagePackMView(const TImagePackMView&) = delete;
    TImagePackMView& operator=(const TImagePackMView&) = delete;

    TImagePackMIO& MultiIO() { return *io_; }

    int StoredCount() const { return static_cast<int>(pages_.size()); }

    // The single selected image (-1 when none) and the multi-selection.
    int SelectedIndex() const { return selection_.empty() ? -1 : selection_.front(); }
    int SelectedCount() const { return static_cast<int>(selection_.size()); }
    int SelectedAt(int k) const { return selection_.at(static_cast<size_t>(k)); }
    // The first index becomes the selected image; indices out of range are dropped.
    void SetSelection(const std::vector<int>& indices);

    // Inserts an empty image at index (the count appends) and a settings record for it.
    void InsertBlankAt(int index);
    // Decodes a BMP stream into the image at index and gives the page the decoder's
    // settings. A stream that does not decode marks the page failed (LoadFailure) and
    // raises nothing; writing a failed page raises.
    void LoadAtFromStream(int index, platform::TStream& stream);
    // Stores bitmap at index as LoadAtFromStream would after decoding it.
    void LoadAtFromBitmap(int index, platform::TBitmap bitmap);
    void DeleteAt(int index);
    void RemoveAll();

    // The full stored image; raises EInvalidGraphic for a page that failed to load.
    const platform::TBitmap& PageImage(int index) const;
    void CopyBitmapOut(int index, platform::TBitmap& out) const { out = PageImage(index); }
    // Why the page failed to load; empty when it loaded.
    const std::string& LoadFailure(int index) const { return pages_.at(static_cast<size_t>(index)).Failure; }

private:
    struct TStoredPage {
        platform::TBitmap Image;
        std::string Failure;
    };

    void Store(int index, platform::TBitmap bitmap);

    std::vector<TStoredPage> pages_;
    std::vector<int> selection_;
    std::unique_ptr<TImagePackMIO> io_;
};

}  // namespace pagewriters
