#pragma once
// The picture control and the shape (a rule or a frame).
#include "platform/bitmap.h"
#include "platform/ui/control.h"

namespace ui {

class TImage : public TControl {
public:
    TImage(TComponent* owner, TWinControl* parent);
    // A copy of the bitmap is shown; with Transparent its bottom-left pixel's colour is see-through.
    void SetPicture(const platform::TBitmap& bitmap);
    void SetStretch(bool stretch);
    void SetTransparent(bool transparent);

private:
    void Refresh();
    platform::TBitmap picture_;
    bool transparent_ = false;
};

class TShape : public TControl {
public:
    TShape(TComponent* owner, TWinControl* parent);
    void SetPenColor(platform::TColor color);
};

}  // namespace ui
