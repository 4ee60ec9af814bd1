#pragma once
// The utility unit's dialogs as the window shows them: topmost message boxes and the
// folder picker and the save-file dialog, all through the window layer's dialog driver.
#include "imaging/user_dialogs.h"

namespace app {

class TQtUserDialogs : public imaging::TUserDialogs {
public:
    int ShowMessage(const std::string& text, const std::string& caption, uint32_t flags,
                    imaging::TWindowHandle owner) override;
    bool ChooseFolder(const std::string& caption, const std::string& initialFolder, imaging::TWindowHandle owner,
                      std::string& folder) override;
    bool ChooseSaveFile(const std::string& filter, const std::string& defaultExt, std::string& fileName) override;
    imaging::TWindowHandle ActiveForm() override;
    void ProcessMessages() override;
};

}  // namespace app
