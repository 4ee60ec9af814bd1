// The watermark edits' buttons: the picture's path and the text's font.
#include "app/main_form.h"

namespace app {

using namespace ui;

void Tf_main::RzButtonEdit1ButtonClick(TComponent*)
{
    if (OpenPictureDialog1->Execute())
        RzButtonEdit1->SetText(OpenPictureDialog1->FileName);
}

void Tf_main::RzButtonEdit2ButtonClick(TComponent*)
{
    dlgFont1->Font = RzButtonEdit2->Font();
    if (dlgFont1->Execute())
        RzButtonEdit2->SetFont(dlgFont1->Font);
}

}  // namespace app
