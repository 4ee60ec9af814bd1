#include "platform/ui/dialogs.h"

#include "platform/ui/dialog_driver.h"

namespace ui {

bool TOpenDialog::Execute()
{
    TFileDialogRequest r;
    r.save = save_;
    r.title = Title;
    r.filter = Filter;
    r.defaultExt = DefaultExt;
    r.initialDir = InitialDir;
    r.fileName = FileName;
    r.multiSelect = MultiSelect && !save_;
    r.overwritePrompt = OverwritePrompt;
    if (!DialogDriver().FileDialog(r))
        return false;
    files_ = r.files;
    if (files_.empty() && !r.fileName.empty())
        files_.push_back(r.fileName);
    FileName = files_.empty() ? r.fileName : files_.front();
    return true;
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner)
{
    Filter = "所有图片 (*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff"
             "|位图 (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|GIF (*.gif)|*.gif"
             "|TIFF (*.tif;*.tiff)|*.tif;*.tiff";
}

bool TFontDialog::Execute() { return DialogDriver().FontDialog(Font); }

bool TColorDialog::Execute() { return DialogDriver().ColorDialog(Color); }

}  // namespace ui
