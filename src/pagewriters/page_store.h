#pragma once
// The store of page images behind the page list: full-size images in page order, an
// optional selection, and the page list (MultiIO) that keeps one settings record per
// image in step with every insert and delete.
#include <cstdint>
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

    // The full stored image; raises EInvalidGraphic for a page that failed to load. The
    // reference stays valid until the next call (a packed page is unpacked into one slot).
    const platform::TBitmap& PageImage(int index) const;
    // Pixel bytes kept in memory; later pages wait in a temporary file, so long runs of
    // large frames fit.
    static constexpr size_t kUnpackedBudget = size_t(256) << 20;
    void SetUnpackedBudget(size_t bytes) { unpackedBudget_ = bytes; }
    void CopyBitmapOut(int index, platform::TBitmap& out) const { out = PageImage(index); }
    // Why the page failed to load; empty when it loaded.
    const std::string& LoadFailure(int index) const { return pages_.at(static_cast<size_t>(index)).Failure; }

private:
    struct TStoredPage {
        platform::TBitmap Image;
        std::string Failure;
        // A spilled page keeps its pixels in the spill file; Image is then an empty bitmap
        // that keeps the format, colour table and resolution.
        bool Spilled = false;
        int64_t SpillOffset = 0;
        int PackedWidth = 0;
        int PackedHeight = 0;
    };

    struct TPageSpill {
        int fd = -1;
        int64_t end = 0;
        TPageSpill() = default;
        TPageSpill(TPageSpill&& o) noexcept : fd(o.fd), end(o.end) { o.fd = -1; }
        TPageSpill& operator=(TPageSpill&& o) noexcept
        {
            std::swap(fd, o.fd);
            std::swap(end, o.end);
            return *this;
        }
        ~TPageSpill();
        int64_t Append(const uint8_t* data, size_t size);
        void Read(int64_t offset, uint8_t* data, size_t size) const;
    };

    void Store(int index, platform::TBitmap bitmap);
    size_t UnpackedBytes() const;

    std::vector<TStoredPage> pages_;
    size_t unpackedBudget_ = kUnpackedBudget;
    TPageSpill spill_;
    mutable platform::TBitmap unpacked_;
    mutable int unpackedIndex_ = -1;
    std::vector<int> selection_;
    std::unique_ptr<TImagePackMIO> io_;
};

}  // namespace pagewriters
