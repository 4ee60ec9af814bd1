/*
 * Implements the utility unit's dialog interface by passing each call to the window layer. Message
 * boxes go to ui::MessageBox, folder and save-file choices go to the dialog driver, and message
 * pumping goes to the application.
 */
#include "app/qt_user_dialogs.h"

#include <QApplication>
#include <QWidget>

#include "platform/ui/application.h"
#include "platform/ui/dialog_driver.h"
#include "platform/ui/form.h"

namespace app {

int TQtUserDialogs::ShowMessage(const std::string& text, const std::string& caption, uint32_t flags,
                                utility::TWindowHandle owner)
{
    return ui::MessageBox(text, caption, flags, owner);
}

bool TQtUserDialogs::ChooseFolder(const std::string& caption, const std::string& initialFolder,
                                  utility::TWindowHandle owner, std::string& folder)
{
    return ui::DialogDriver().ChooseFolder(caption, initialFolder, owner, folder);
}

bool TQtUserDialogs::ChooseSaveFile(const std::string& filter, const std::string& defaultExt, std::string& fileName)
{
    ui::TFileDialogRequest request;
    request.save = true;
    request.filter = filter;
    request.defaultExt = defaultExt;
    request.fileName = fileName;
    // The dialog asks nothing when the chosen file exists; what happens to that file is left to
    // the caller.
    request.overwritePrompt = false;
    // fileName is changed only when the dialog is accepted with a name. On cancel, or an empty
    // name, it keeps the value passed in.
    if (!ui::DialogDriver().FileDialog(request) || request.fileName.empty())
        return false;
    fileName = request.fileName;
    return true;
}

utility::TWindowHandle TQtUserDialogs::ActiveForm()
{
    // The active window comes first. With none, the main form's handle is used, and null when
    // there is no main form either.
    if (QWidget* w = QApplication::activeWindow())
        return w;
    ui::TForm* main = ui::Application().MainForm();
    return main ? main->Handle() : nullptr;
}

void TQtUserDialogs::ProcessMessages() { ui::Application().ProcessMessages(); }

}  // namespace app
