#pragma once
// The picture formats the program opens, by file extension, for the picture dialog's
// file-type list and for opening a file with the right picture class. Later registrations
// win, so a class registered after another takes over the extensions they share.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphic.h"

namespace imaging {

using TGraphicFactory = std::function<std::unique_ptr<platform::TGraphic>()>;

struct TPictureFormat {
    std::string Extension;    // without the dot, as registered
    std::string Description;  // "TIFF File"
    std::string ClassName;    // "TGdipBitmap"
    TGraphicFactory Create;
};

class TPictureFormats {
public:
    void Register(const std::string& extension, const std::string& description, const std::string& className,
                  TGraphicFactory create);
    void Unregister(const std::string& className);

    // The latest registration for the extension (letter case ignored), or null.
    const TPictureFormat* Find(const std::string& extension) const;
    // A new picture object of the class registered for the file's extension, or null.
    std::unique_ptr<platform::TGraphic> CreateForFile(const std::string& path) const;
    // "All (*.a;*.b)|*.a;*.b|Description (*.a)|*.a|...": each extension once, with the
    // description of its latest registration, in the order of first registration.
    std::string GraphicFilter() const;

    const std::vector<TPictureFormat>& Entries() const { return formats_; }

private:
    std::vector<TPictureFormat> formats_;
};

// The program's registry, holding BMP, icons, GIF, PNG and the decoder-backed picture class
// (TIFF, PNG, JPEG).
TPictureFormats& PictureFormats();

}  // namespace imaging
