/*
 * Keeps page bitmaps in page order and reports each insert, delete, load and clear to the
 * TImagePackMIO it owns, so settings records follow the same indices. A loaded bitmap has its
 * pixel format settled and a settings record filled from it. Once the in-memory pixel bytes would
 * pass the budget, the pixels go to a spill file and only an empty bitmap stays. PageImage reads a
 * spilled page back into the single slot unpacked_, whose index is dropped by every change to the
 * list.
 */
#include "pagewriters/page_store.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "pagewriters/page_list.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

// Pages past the memory budget go to an unnamed file in the temporary folder: it is
// unlinked as soon as it is made, so nothing is left behind, whatever ends the program.
TImagePackMView::TPageSpill::~TPageSpill()
{
    if (fd >= 0)
        ::close(fd);
}

int64_t TImagePackMView::TPageSpill::Append(const uint8_t* data, size_t size)
{
    // The file is made on the first spilled page. TMPDIR is used when it is set and not empty,
    // otherwise /tmp, and mkstemp fills in the six X characters.
    if (fd < 0) {
        const char* t = std::getenv("TMPDIR");
        std::string pattern = std::string(t && *t ? t : "/tmp") + "/QzPages_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkstemp(name.data());
        if (fd < 0)
            throw platform::EWriteError("Cannot keep the page: " + ErrnoText());
        ::unlink(name.data());
        end = 0;
    }
    // Pages are only ever appended: the returned offset is the old end, and pwrite at explicit
    // offsets leaves the file position unused.
    const int64_t at = end;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(at + done));
        // An interrupted write is retried, and a write of zero bytes counts as a failure so the
        // loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw platform::EWriteError("Cannot keep the page: " + (n < 0 ? ErrnoText() : std::string("short write")));
        done += static_cast<size_t>(n);
    }
    end += static_cast<int64_t>(size);
    return at;
}

void TImagePackMView::TPageSpill::Read(int64_t offset, uint8_t* data, size_t size) const
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes means the file ended before size bytes arrived, which is reported like a read
        // error.
        if (n <= 0)
            throw platform::EReadError("A kept page could not be read back");
        done += static_cast<size_t>(n);
    }
}

namespace {
}  // namespace

int ProbeStreamFormat(platform::TStream& stream)
{
    uint8_t magic[2] = {0, 0};
    if (stream.Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M')
        return kStreamFormatBmp;
    return 0;
}

TImagePackMView::TImagePackMView() : io_(std::make_unique<TImagePackMIO>(this)) {}

TImagePackMView::~TImagePackMView() = default;

void TImagePackMView::SetSelection(const std::vector<int>& indices)
{
    selection_.clear();
    for (int i : indices) {
        if (i >= 0 && i < StoredCount())
            selection_.push_back(i);
    }
}

void TImagePackMView::InsertBlankAt(int index)
{
    // Clamping makes a negative index insert at the front and any index past the end append.
    index = std::clamp(index, 0, StoredCount());
    pages_.insert(pages_.begin() + index, TStoredPage{});
    // The unpacked slot's index may now name a different page, so it is dropped and the next
    // PageImage reads again.
    unpackedIndex_ = -1;
    for (int& s : selection_) {
        if (s >= index)
            ++s;
    }
    io_->PageInserted(index);
}

void TImagePackMView::DeleteAt(int index)
{
    if (index < 0 || index >= StoredCount())
        return;
    pages_.erase(pages_.begin() + index);
    unpackedIndex_ = -1;
    // The deleted index leaves the selection first, then later indices move down: deleting 2 from
    // {1, 2, 4} gives {1, 3}.
    std::erase(selection_, index);
    for (int& s : selection_) {
        if (s > index)
            --s;
    }
    io_->PageDeleted(index);
}

void TImagePackMView::RemoveAll()
{
    pages_.clear();
    pages_.shrink_to_fit();
    unpacked_ = platform::TBitmap();
    unpackedIndex_ = -1;
    // Move-assigning a fresh spill swaps the old descriptor into the temporary, whose destructor
    // closes it, so the spilled pixels go with the pages.
    spill_ = TPageSpill();
    selection_.clear();
    io_->AllPagesRemoved();
}

void TImagePackMView::LoadAtFromStream(int index, platform::TStream& stream)
{
    platform::TBitmap bitmap;
    try {
        bitmap.LoadFromStream(stream);
    } catch (const std::exception& e) {
        TStoredPage& page = pages_.at(static_cast<size_t>(index));
        page.Image = platform::TBitmap();
        page.Spilled = false;
        page.Failure = e.what();
        if (page.Failure.empty())
            page.Failure = "The page's picture could not be read";
        io_->PageLoaded(index, TIOParamsVals());
        return;
    }
    Store(index, std::move(bitmap));
}

void TImagePackMView::LoadAtFromBitmap(int index, platform::TBitmap bitmap) { Store(index, std::move(bitmap)); }

// Pages are kept as the writers take them: one bit per pixel, 24-bit colour, or 32-bit
// colour with the alpha it uses.
void TImagePackMView::Store(int index, platform::TBitmap bitmap)
{
    TStoredPage& page = pages_.at(static_cast<size_t>(index));
    const bool bilevel = bitmap.PixelFormat() == platform::TPixelFormat::pf1bit;
    // A bitmap in any other format becomes 24-bit, unless its alpha is in use, in which case it is
    // kept as it is.
    if (!bilevel && bitmap.PixelFormat() != platform::TPixelFormat::pf24bit && !bitmap.AlphaInUse())
        bitmap.SetPixelFormat(platform::TPixelFormat::pf24bit);

    TIOParamsVals settings;
    settings.PixelWidth = bitmap.Width();
    settings.PixelHeight = bitmap.Height();
    settings.SampleBits = bilevel ? 1 : 8;
    settings.SampleCount = bilevel ? 1 : 3;
    settings.SetHorzDpi(bitmap.HorzResolution);
    settings.SetVertDpi(bitmap.VertResolution);
    page.Failure.clear();
    page.Spilled = false;
    if (index == unpackedIndex_)
        unpackedIndex_ = -1;
    // Pixel bytes of unspilled pages plus this page's are checked against the budget. With 256 MiB
    // and pages of 36,000,000 bytes, seven fit and the eighth spills. An empty bitmap never
    // spills.
    if (UnpackedBytes() + bitmap.ImageSize() > unpackedBudget_ && !bitmap.Empty()) {
        page.SpillOffset = spill_.Append(bitmap.Bits(), bitmap.ImageSize());
        page.Spilled = true;
        page.PackedWidth = bitmap.Width();
        page.PackedHeight = bitmap.Height();
        page.Image = bitmap;
        page.Image.SetSize(0, 0);
        // The page just stored is the one most likely asked for next.
        unpacked_ = std::move(bitmap);
        unpackedIndex_ = index;
    } else {
        page.Image = std::move(bitmap);
    }
    io_->PageLoaded(index, std::move(settings));
}

size_t TImagePackMView::UnpackedBytes() const
{
    size_t total = 0;
    for (const TStoredPage& p : pages_)
        if (!p.Spilled)
            total += p.Image.ImageSize();
    return total;
}

const platform::TBitmap& TImagePackMView::PageImage(int index) const
{
    const TStoredPage& page = pages_.at(static_cast<size_t>(index));
    if (!page.Failure.empty())
        throw platform::EInvalidGraphic("Page " + std::to_string(index + 1) + " could not be read: " + page.Failure);
    if (!page.Spilled)
        return page.Image;
    if (unpackedIndex_ != index) {
        // The slot index is cleared before reading. If Read throws, the slot is then not taken for
        // the old page or for this one.
        unpackedIndex_ = -1;
        // Copying the empty stored bitmap brings back the format and colour table, and SetSize
        // makes room for the pixels read back.
        unpacked_ = page.Image;
        unpacked_.SetSize(page.PackedWidth, page.PackedHeight);
        spill_.Read(page.SpillOffset, unpacked_.Bits(), unpacked_.ImageSize());
        unpackedIndex_ = index;
    }
    return unpacked_;
}

}  // namespace pagewriters
