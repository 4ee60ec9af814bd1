/*
 * Execute copies the dialog's settings into a driver request and, on confirmation, takes the
 * chosen files back.
 */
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
    // Save dialogs never allow multiple selection.
    r.multiSelect = MultiSelect && !save_;
    r.overwritePrompt = OverwritePrompt;
    if (!DialogDriver().FileDialog(r))
        return false;
    files_ = r.files;
    // A driver that fills only fileName still yields a one-file list, and FileName becomes the
    // first chosen file.
    if (files_.empty() && !r.fileName.empty())
        files_.push_back(r.fileName);
    FileName = files_.empty() ? r.fileName : files_.front();
    return true;
}

// The filter comes from the program's picture formats, which the owner sets.
TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner) {}

bool TFontDialog::Execute() { return DialogDriver().FontDialog(Font); }

bool TColorDialog::Execute() { return DialogDriver().ColorDialog(Color); }

}  // namespace ui
