#pragma once
// Base of the picture classes (GIF, PNG, decoded pictures): something with a size that
// can be saved to and loaded from a stream. Saving to a file goes through a temporary
// name and replaces the target only when the whole picture was written.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class TBitmap;
class TStream;
struct TRect;

class TGraphic {
public:
    virtual ~TGraphic() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }

    virtual void SaveToStream(TStream& stream) = 0;
    // Pictures that can only be written raise EInvalidGraphic here.
    virtual void LoadFromStream(TStream& stream);

    virtual void SaveToFile(const std::string& path);
    void LoadFromFile(const std::string& path);

    // Copies the picture into the bitmap (its size, pixels and transparency). Pictures that
    // cannot raise EConvertError.
    virtual void AssignTo(TBitmap& dest) const;
    // Draws the picture into rect of the canvas. Pictures that cannot raise EConvertError.
    virtual void Draw(TBitmap& canvas, const TRect& rect);

    // Clipboard transfer (platform/clipboard.h). Loading takes the data given, or the
    // clipboard's data of the format when none is given; a format the picture cannot read
    // raises. Saving gives the format and data the picture goes onto the clipboard with (a
    // format of 0 for none) and may add further formats to the clipboard being written.
    // Pictures without clipboard formats raise EConvertError.
    virtual void LoadFromClipboardFormat(uint16_t format, const std::vector<uint8_t>* data);
    virtual void SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data);

    bool Transparent = false;
};

}  // namespace platform
