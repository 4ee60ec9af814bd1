/*
 * Keeps an ordered list of extension-to-class registrations that lookups scan from the newest
 * entry, so a later Register for the same extension takes precedence. PictureFormats builds the
 * program's shared list once, on first use.
 */
#include "imaging/picture_formats.h"

#include <algorithm>

#include "gif/gif_picture.h"
#include "imaging/gdip_bitmap.h"
#include "png/png_picture.h"
#include "platform/delphi_math.h"

namespace imaging {

void TPictureFormats::Register(const std::string& extension, const std::string& description,
                               const std::string& className, TGraphicFactory create)
{
    formats_.push_back({extension, description, className, std::move(create)});
}

void TPictureFormats::Unregister(const std::string& className)
{
    // Removes every entry with that class name, whatever its extension.
    std::erase_if(formats_, [&](const TPictureFormat& f) { return f.ClassName == className; });
}

const TPictureFormat* TPictureFormats::Find(const std::string& extension) const
{
    // One leading dot is dropped, so ".png" and "png" match alike, and the reverse scan returns
    // the newest matching registration.
    std::string ext = extension;
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    for (auto it = formats_.rbegin(); it != formats_.rend(); ++it)
        if (platform::SameTextAscii(it->Extension, ext))
            return &*it;
    return nullptr;
}

std::unique_ptr<platform::TGraphic> TPictureFormats::CreateForFile(const std::string& path) const
{
    const TPictureFormat* f = Find(ExtensionOf(path));
    return f ? f->Create() : nullptr;
}

std::string TPictureFormats::GraphicFilter() const
{
    // Extensions are lowercased and kept in first-registration order without repeats, so "Exif"
    // becomes "exif". Find on each one cannot miss, since each came from an entry. It yields the
    // latest description, so png is listed as "PNG File".
    std::vector<std::string> order;
    for (const TPictureFormat& f : formats_) {
        const std::string ext = platform::LowerCaseAscii(f.Extension);
        if (std::find(order.begin(), order.end(), ext) == order.end())
            order.push_back(ext);
    }
    std::string all, each;
    for (const std::string& ext : order) {
        const std::string mask = "*." + ext;
        all += (all.empty() ? "" : ";") + mask;
        each += "|" + Find(ext)->Description + " (" + mask + ")|" + mask;
    }
    // For example, formats "a" and "b" give "All (*.a;*.b)|*.a;*.b|A (*.a)|*.a|B (*.b)|*.b".
    return "All (" + all + ")|" + all + each;
}

TPictureFormats& PictureFormats()
{
    // Built once, on the first call, by a function-local static.
    static TPictureFormats formats = [] {
        TPictureFormats f;
        f.Register("bmp", "Bitmaps", "TBitmap", [] { return std::make_unique<TGdipBitmap>(); });
        // Icons open through the decoded-picture class: there is no icon class of its own.
        f.Register("ico", "Icons", "TIcon", [] { return std::make_unique<TGdipBitmap>(); });
        f.Register("gif", "GIF Image", "TGifPicture", [] { return std::make_unique<gif::TGifPicture>(); });
        f.Register("png", "Portable Network Graphics", "TPngPicture",
                   [] { return std::make_unique<png::TPngPicture>(); });
        // Registered last, so these open through the decoded-picture class.
        for (const char* ext : {"Exif", "tiff", "tif"})
            f.Register(ext, "TIFF File", "TGdipBitmap", [] { return std::make_unique<TGdipBitmap>(); });
        // Coming after the TPngPicture entry, this makes Find and CreateForFile choose TGdipBitmap
        // for png.
        f.Register("png", "PNG File", "TGdipBitmap", [] { return std::make_unique<TGdipBitmap>(); });
        f.Register("jpeg", "JPEG File", "TGdipBitmap", [] { return std::make_unique<TGdipBitmap>(); });
        f.Register("jpg", "JPG File", "TGdipBitmap", [] { return std::make_unique<TGdipBitmap>(); });
        return f;
    }();
    return formats;
}

}  // namespace imaging
