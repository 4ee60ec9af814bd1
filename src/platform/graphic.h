#pragma once
// Base of the picture classes (GIF, PNG, decoded pictures): something with a size that
// can be saved to and loaded from a stream. Saving to a file goes through a temporary
// name and replaces the target only when the whole picture was written.
#include <string>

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

    bool Transparent = false;
};

}  // namespace platform
