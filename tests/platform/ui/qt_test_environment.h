#pragma once
// Window tests run headless: one Qt application for the whole test program, created
// before the first test, and a scripted dialog driver installed per test.
#include <functional>

#include "platform/ui/dialog_driver.h"

namespace uitest {

// Pumps the message loop until done() holds or the time runs out; true when it held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 2000);
// Pumps for about this long, letting timers fire.
void PumpFor(int milliseconds);

// Installs a scripted driver for the lifetime of the object.
class ScriptedDialogsScope {
public:
    ScriptedDialogsScope();
    ~ScriptedDialogsScope();
    ui::TScriptedDialogs dialogs;
};

}  // namespace uitest
