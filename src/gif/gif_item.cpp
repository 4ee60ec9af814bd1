/*
 * Gives GIF items and their owning lists their shared behaviour. Warnings are passed to the owning
 * picture. Items without a reader refuse to load. An item can be saved to or loaded from a file on
 * its own. The list owns its items through unique_ptr and always takes an item out of the vector
 * before freeing it, so a destructor never finds its own slot still in the list.
 */
#include "gif/gif_item.h"

#include <string>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"

namespace gif {

void TGIFItem::ReportWarning(int severity, const std::string& message) const
{
    // A free-standing item, with no picture, drops the warning without a word.
    if (TGifPicture* image = Image())
        image->ReportWarning(this, severity, message);
}

void TGIFItem::LoadFromStream(platform::TStream&) { RaiseGifError(msg::ObjectTypeNotSupported); }

void TGIFItem::SaveItemToFile(const std::string& fileName)
{
    // Commit is reached only when SaveToStream returns, so a throwing save leaves no committed
    // file.
    platform::TAtomicFileStream out(fileName);
    SaveToStream(out);
    out.Commit();
}

void TGIFItem::LoadItemFromFile(const std::string& fileName)
{
    // The file is opened for reading only; an item type that keeps the base LoadFromStream raises
    // ObjectTypeNotSupported here.
    platform::TFileStream in(fileName, platform::TFileMode::fmOpenRead);
    LoadFromStream(in);
}

// Freeing goes through ClearItems, so items die front to back, each out of the list first.
TGIFList::~TGIFList() { ClearItems(); }

TGIFItem& TGIFList::ItemAt(int index) const
{
    // The message carries the bad index, e.g. "List index out of bounds (5)" for 5 in a list of 5.
    if (index < 0 || index >= ItemCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[static_cast<size_t>(index)];
}

int TGIFList::IndexOf(const TGIFItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void TGIFList::DeleteItem(int index)
{
    // Called only for its bounds check, which throws before anything is moved.
    ItemAt(index);
    // Out of the list before it is freed, so its destructor sees a consistent list.
    std::unique_ptr<TGIFItem> doomed = std::move(items_[static_cast<size_t>(index)]);
    // Every later item moves down by one index.
    items_.erase(items_.begin() + index);
    doomed.reset();
}

std::unique_ptr<TGIFItem> TGIFList::DetachItem(const TGIFItem* item, int* formerIndex)
{
    const int index = IndexOf(item);
    if (formerIndex)
        *formerIndex = index;
    // An absent item leaves the list untouched.
    if (index < 0)
        return nullptr;
    std::unique_ptr<TGIFItem> detached = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    return detached;
}

void TGIFList::ClearItems()
{
    // Taken out of the list first, then freed front to back.
    std::vector<std::unique_ptr<TGIFItem>> doomed = std::move(items_);
    // A moved-from vector is only guaranteed valid, not empty, so it is cleared explicitly.
    items_.clear();
    for (auto& item : doomed)
        item.reset();
}

void TGIFList::SaveItems(platform::TStream& stream)
{
    for (auto& item : items_)
        item->SaveToStream(stream);
}

void TGIFList::ReportWarning(int severity, const std::string& message) const
{
    if (TGifPicture* image = Image())
        image->ReportWarning(this, severity, message);
}

int TGIFList::AppendItemBase(std::unique_ptr<TGIFItem> item)
{
    items_.push_back(std::move(item));
    // The new item is always last, so its index is count minus one.
    return ItemCount() - 1;
}

}  // namespace gif
