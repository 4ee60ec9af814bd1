/*
 * Program-wide state and helpers. Startup seeds the shared random engine and clears StopRequested,
 * and shutdown removes the private temporary folder. MsgBox goes through the installed dialogs,
 * and dates, times and the program's name are formatted here.
 */
#include "utility/utility_unit.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/delphi_math.h"
#include "utility/folder_helpers.h"
#include "utility/path_helpers.h"

namespace utility {

bool StopRequested = false;

void UtilityStartup()
{
    // COM initialisation has no counterpart here; date and time formats are fixed in DateToStr.
    Randomize();
    StopRequested = false;
}

void UtilityShutdown()
{
    try {
        const std::string folder = ProgramTempFolder();
        // Without create, GetProgramTempFolder gives "" unless the folder has been made, so only a
        // folder made in this run is deleted; failures are ignored.
        if (!folder.empty())
            DeleteFolder(folder, false, false);
    } catch (...) {
        // The end of the program never reports a folder it could not remove.
    }
}

std::string ProgramTempFolder() { return GetProgramTempFolder(false); }

int MsgBox(const std::string& text, TWindowHandle owner, const std::string& caption, uint32_t flags)
{
    if (!owner)
        owner = ActiveFormHandle();
    // MB_TOPMOST is always added, and an empty caption becomes "提示".
    return UserDialogs().ShowMessage(text, caption.empty() ? "提示" : caption, flags | MB_TOPMOST, owner);
}

TWindowHandle ActiveFormHandle() { return UserDialogs().ActiveForm(); }

std::string GetModuleFileNameStr()
{
    std::vector<char> buf(4096);
    // readlink writes no terminating zero, so its count gives the length; a failed call gives "".
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return "";
    return platform::Trim(std::string(buf.data(), static_cast<size_t>(n)));
}

std::string ProgramTitle() { return GetFileTitle(GetModuleFileNameStr(), false); }

std::string DateToStr(std::time_t t)
{
    std::tm tm {};
    ::localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string TimeToStr(std::time_t t)
{
    std::tm tm {};
    ::localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string DateTimeToStr(std::time_t t) { return DateToStr(t) + " " + TimeToStr(t); }

std::mt19937& SharedRandomEngine()
{
    // The seed is fixed until Randomize runs, so Random gives a repeatable sequence before
    // UtilityStartup.
    static std::mt19937 engine(12345u);
    return engine;
}

void Randomize()
{
    SharedRandomEngine().seed(static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

int Random(int range)
{
    if (range <= 0)
        return 0;
    // The result lies in 0 .. range - 1; a range of zero or less gives 0.
    return std::uniform_int_distribution<int>(0, range - 1)(SharedRandomEngine());
}

}  // namespace utility
