// The watermark edits' buttons (the picture's path and the text's font), and the context
// menu's command that writes an uncompressed copy of a compressed movie.
#include "app/main_form.h"
#include "swf/decompress_command.h"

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

void Tf_main::s1Click(TComponent*)
{
    OpenDialog1->MultiSelect = false;
    OpenDialog1->Filter = "*.swf|*.swf";
    OpenDialog1->DefaultExt = "swf";
    if (!OpenDialog1->Execute())
        return;
    swf::DecompressMovieCommand(OpenDialog1->FileName);
}

}  // namespace app
