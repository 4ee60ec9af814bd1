// Settings files come from outside: any text must parse, read and write without harm, and
// the text written back must read as the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::TIniFile ini("/nonexistent/fuzz.ini");
    ini.LoadFromText(text);
    for (const std::string& section : ini.ReadSections())
        for (const std::string& key : ini.ReadSection(section)) {
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0);
        }
    ini.WriteString("f_main", "e_min", "5");
    ini.WriteInteger("new section", "k", -1);
    const std::string once = ini.Text();
    platform::TIniFile again("/nonexistent/fuzz.ini");
    again.LoadFromText(once);
    if (again.Text() != once || again.ReadString("F_MAIN", "E_MIN", "") != "5")
        std::abort();
    return 0;
}
