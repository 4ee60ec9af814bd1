#pragma once
// Process-wide state of the utility unit: the stop flag, start-up and end, the message
// box every part speaks through, the shared random generator and the fixed date and
// time formats.
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

#include "utility/keep_awake.h"
#include "utility/user_dialogs.h"

namespace utility {

// Set by the stop button, cleared when a conversion starts; long loops read it once per step.
extern bool StopRequested;
// The program's private temporary folder once something made it; "" before that.
std::string ProgramTempFolder();

// Start-up: fixed date/time formats, shared generator seeded from the clock, stop flag cleared.
void UtilityStartup();
// End: deletes the program's temporary folder if one was made; errors are ignored.
void UtilityShutdown();

// A topmost message box owned by owner, else the active form; caption "提示" when empty.
int MsgBox(const std::string& text, TWindowHandle owner = nullptr, const std::string& caption = "",
           uint32_t flags = MB_OK);
TWindowHandle ActiveFormHandle();
// Full path of the running program (from /proc/self/exe), trimmed.
std::string GetModuleFileNameStr();
// The program file's title without extension ("QzSwfConverter" for the program).
std::string ProgramTitle();

// "yyyy-MM-dd" and "hh:nn:ss" (24-hour), whatever the locale.
std::string DateToStr(std::time_t t);
std::string TimeToStr(std::time_t t);
std::string DateTimeToStr(std::time_t t);

// The shared random generator (Delphi's Random): 0 <= result < range; 0 when range <= 0.
int Random(int range);
void Randomize();
std::mt19937& SharedRandomEngine();

}  // namespace utility
