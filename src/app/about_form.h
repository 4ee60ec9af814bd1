#pragma once
// The about box: the program's title, the picture stored with the form and the exit button.
#include "platform/bitmap.h"
#include "platform/ui/form.h"
#include "platform/ui/picture_controls.h"
#include "platform/ui/standard_controls.h"

namespace app {

class Tf_about : public ui::TForm {
public:
    // Reads and draws the stored picture; raises when it cannot be read.
    explicit Tf_about(ui::TComponent* owner);
    ~Tf_about() override;

    ui::TLabel* Label1 = nullptr;
    ui::TImage* Image1 = nullptr;
    ui::TShape* Shape1 = nullptr;
    ui::TBitBtn* BitBtn1 = nullptr;
};

// The stored picture read as a GIF and drawn stretched into a width x height bitmap; what it
// leaves see-through keeps the key colour.
platform::TBitmap DrawAboutPicture(int width, int height, platform::TColor key);

}  // namespace app
