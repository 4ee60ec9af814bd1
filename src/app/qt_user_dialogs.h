#pragma once
// The utility unit's dialogs as the window shows them: topmost message boxes and the
// folder picker and the save-file dialog, all through the window layer's dialog driver.
#include "utility/user_dialogs.h"

namespace app {

class TQtUserDialogs : public utility::TUserDialogs {
public:
    int ShowMessage(const std::string& text, const std::string& caption, uint32_t flags,
                    utility::TWindowHandle owner) override;
    bool ChooseFolder(const std::string& caption, const std::string& initialFolder, utility::TWindowHandle owner,
                      std::string& folder) override;
    bool ChooseSaveFile(const std::string& filter, const std::string& defaultExt, std::string& fileName) override;
    utility::TWindowHandle ActiveForm() override;
    void ProcessMessages() override;
};

}  // namespace app
