#include "pagewriters/page_store.h"

#include <algorithm>
#include <exception>

#include "pagewriters/page_list.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace pagewriters {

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
    index = std::clamp(index, 0, StoredCount());
    pages_.insert(pages_.begin() + index, TStoredPage{});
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
        page.Failure = e.what();
        if (page.Failure.empty())
            page.Failure = "The page's picture could not be read";
        io_->PageLoaded(index, TIOParamsVals());
        return;
    }
    Store(index, std::move(bitmap));
}

void TImagePackMView::LoadAtFromBitmap(int index, platform::TBitmap bitmap) { Store(index, std::move(bitmap)); }

// Pages are kept as the writers take them: one bit per pixel, or 24-bit colour.
void TImagePackMView::Store(int index, platform::TBitmap bitmap)
{
    TStoredPage& page = pages_.at(static_cast<size_t>(index));
    const bool bilevel = bitmap.PixelFormat() == platform::TPixelFormat::pf1bit;
    if (!bilevel && bitmap.PixelFormat() != platform::TPixelFormat::pf24bit)
        bitmap.SetPixelFormat(platform::TPixelFormat::pf24bit);

    TIOParamsVals settings;
    settings.PixelWidth = bitmap.Width();
    settings.PixelHeight = bitmap.Height();
    settings.SampleBits = bilevel ? 1 : 8;
    settings.SampleCount = bilevel ? 1 : 3;
    settings.SetHorzDpi(bitmap.HorzResolution);
    settings.SetVertDpi(bitmap.VertResolution);
    page.Image = std::move(bitmap);
    page.Failure.clear();
    io_->PageLoaded(index, std::move(settings));
}

const platform::TBitmap& TImagePackMView::PageImage(int index) const
{
    const TStoredPage& page = pages_.at(static_cast<size_t>(index));
    if (!page.Failure.empty())
        throw platform::EInvalidGraphic("Page " + std::to_string(index + 1) + " could not be read: " + page.Failure);
    return page.Image;
}

}  // namespace pagewriters
