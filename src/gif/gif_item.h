#pragma once
// The GIF image as a sequence of items that write themselves (header, frames with their
// extensions, trailer), the owning lists that hold frames or extensions, and the common
// base of everything that reports warnings and progress to its picture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"

namespace gif {

class TGifPicture;

// The version an item needs; a larger value is the later version.
enum TGifSpecVersion : uint8_t { gsvUnknown = 0, gsv87a = 1, gsv89a = 2 };

// Sender of warnings and progress reports: items, lists, colour maps and the picture.
class TGifObject {
public:
    virtual ~TGifObject() = default;
};

enum class TProgressStage { psStarting, psRunning, psEnding };

using TGifWarningEvent = std::function<void(const TGifObject* sender, int severity, const std::string& message)>;
using TGifProgressEvent = std::function<void(const TGifObject* sender, TProgressStage stage, int percent,
                                             bool redraw, const platform::TRect& rect, const std::string& message)>;

class TGIFItem : public TGifObject {
public:
    explicit TGIFItem(TGifPicture* image) : image_(image) {}
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    // The owning picture (none for a free-standing item).
    virtual TGifPicture* Image() const { return image_; }
    void SetImage(TGifPicture* image) { image_ = image; }

    virtual TGifSpecVersion NeededVersion() const { return gsv87a; }
    // Passes (this item, severity, message) to the picture's ReportWarning.
    void ReportWarning(int severity, const std::string& message) const;

    virtual void SaveToStream(platform::TStream& stream) = 0;
    // Items without a reader refuse with "Object type not supported for operation".
    virtual void LoadFromStream(platform::TStream& stream);

    // Writes the item alone to a file (temporary name, renamed when complete).
    void SaveItemToFile(const std::string& fileName);
    void LoadItemFromFile(const std::string& fileName);

private:
    TGifPicture* image_;
};

// An owning list of items. Typed access and appending are in the descendants.
class TGIFList : public TGifObject {
public:
    explicit TGIFList(TGifPicture* image) : image_(image) {}
    ~TGIFList() override;
    TGIFList(const TGIFList&) = delete;
    TGIFList& operator=(const TGIFList&) = delete;

    virtual TGifPicture* Image() const { return image_; }
    void SetImage(TGifPicture* image) { image_ = image; }

    int ItemCount() const { return static_cast<int>(items_.size()); }
    // An index outside 0..count-1 raises EListError.
    TGIFItem& ItemAt(int index) const;
    int IndexOf(const TGIFItem* item) const;
    // Removes the item and frees it.
    void DeleteItem(int index);
    // Removes the item without freeing it; formerIndex gets its index, -1 when absent
    // (the result is then empty).
    std::unique_ptr<TGIFItem> DetachItem(const TGIFItem* item, int* formerIndex = nullptr);
    // Frees the items front to back.
    void ClearItems();

    // Every item's SaveToStream in index order.
    virtual void SaveItems(platform::TStream& stream);

    void ReportWarning(int severity, const std::string& message) const;

protected:
    int AppendItemBase(std::unique_ptr<TGIFItem> item);

private:
    TGifPicture* image_;
    std::vector<std::unique_ptr<TGIFItem>> items_;
};

}  // namespace gif
