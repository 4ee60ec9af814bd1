#pragma once
// The values of a form's controls, kept from one run to the next in the settings INI file:
// one section per form (its name), one key per control (its name).
#include <string>

namespace ui {
class TForm;
}

namespace app {

// The settings file used when no path is given: the settings folder + program title + ".ini".
std::string DefaultSettingsPath(bool createFolder);

// Every named control whose Tag is not skipTag gets its stored value; with restorePosition
// the form also gets its stored place (clamped to the screen), else with fillWorkArea it
// fills the work area. Page controls get their page back only with restorePage.
void LoadFormSettings(ui::TForm& form, const std::string& iniPath, bool restorePosition, bool fillWorkArea,
                      int skipTag, bool restorePage);
// Writes the form's place and every control whose Tag is not skipTag; the file is written
// only when a value changed.
void SaveFormSettings(ui::TForm& form, const std::string& iniPath, int skipTag);

}  // namespace app
