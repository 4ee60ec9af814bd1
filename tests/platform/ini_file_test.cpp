/*
 * Checks the INI reader and writer. Section and key names match without regard to case. Integers
 * accept several notations. Lines the parser does not understand survive a rewrite, and saving
 * turns line endings into CRLF. UpdateFile touches the disk only after a value really changed, and
 * a file over kMaxFileBytes is refused at the first read rather than at construction.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_files.h"
#include "platform/exceptions.h"
#include "platform/ini_file.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
// Binary mode keeps the LF endings as given, which later tests use to tell an untouched file from
// a rewritten one.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
}  // namespace

TEST(IniFile, NamesMatchWithoutCaseAndValuesReadBack)
{
    testsupport::TempDir dir;
    const fs::path p = dir.Path() / "a.ini";
    // The spaces around "spaced" are trimmed on read.
    Put(p, "[F_Main]\nE_Min=5\nchk1=1\nname = spaced \n");
    TIniFile ini(p.string());
    EXPECT_EQ(ini.ReadInteger("f_main", "e_min", 0), 5);
    EXPECT_TRUE(ini.ReadBool("F_MAIN", "CHK1", false));
    EXPECT_EQ(ini.ReadString("f_main", "NAME", ""), "spaced");
    EXPECT_EQ(ini.ReadString("other", "x", "dflt"), "dflt");
}

TEST(IniFile, IntegerForms)
{
    // "$" and "0x" both mark hexadecimal. "$FFFFFFFF" reads as -1, so hex values wrap to a signed
    // 32-bit number. Text that is not a whole integer, such as "1.5", gives the default 99.
    struct Case { const char* text; int64_t out; } cases[] = {
        {"12", 12}, {"-3", -3}, {"$1F", 31}, {"0x10", 16}, {"$FFFFFFFF", -1}, {"abc", 99}, {"", 99}, {"1.5", 99}};
    // The path is never written because UpdateFile is not called; values live only in memory.
    TIniFile ini("/nonexistent_qz/never_written.ini");
    for (const Case& c : cases) {
        ini.WriteString("s", "k", c.text);
        EXPECT_EQ(ini.ReadInteger("s", "k", 99), c.out) << c.text;
    }
    ini.WriteString("s", "b", "7");
    EXPECT_TRUE(ini.ReadBool("s", "b", false)) << "any non-zero integer is true";
}

TEST(IniFile, UnknownLinesAndOrderAreKeptAndLinesEndInCrLf)
{
    testsupport::TempDir dir;
    const fs::path p = dir.Path() / "a.ini";
    // The comment line, the key order b then a, the unparsed "garbage line" and the blank line are
    // all kept. The new key c is placed after the section's last line but before the blank
    // separator.
    Put(p, "; comment\n[one]\nb=2\na=1\ngarbage line\n\n[two]\nx=9\n");
    TIniFile ini(p.string());
    ini.WriteString("ONE", "a", "10");
    ini.WriteString("one", "c", "3");
    ini.UpdateFile();
    EXPECT_EQ(testsupport::ReadFileText(p), "; comment\r\n[one]\r\nb=2\r\na=10\r\ngarbage line\r\nc=3\r\n\r\n[two]\r\nx=9\r\n");
}

TEST(IniFile, NewSectionInANonEmptyFileStartsAfterABlankLine)
{
    testsupport::TempDir dir;
    const fs::path p = dir.Path() / "a.ini";
    TIniFile ini(p.string());
    ini.WriteString("first", "k", "v");
    ini.WriteString("second", "k", "w");
    ini.UpdateFile();
    // The second section is separated from the first by an empty CRLF line.
    EXPECT_EQ(testsupport::ReadFileText(p), "[first]\r\nk=v\r\n\r\n[second]\r\nk=w\r\n");
}

TEST(IniFile, WrittenOnlyWhenAValueChanged)
{
    testsupport::TempDir dir;
    const fs::path p = dir.Path() / "a.ini";
    Put(p, "[s]\nk=v\n");
    {
        TIniFile ini(p.string());
        // Writing the value already stored, under differently cased names, leaves Modified false.
        ini.WriteString("S", "K", "v");
        EXPECT_FALSE(ini.Modified());
        ini.UpdateFile();
    }
    EXPECT_EQ(testsupport::ReadFileText(p), "[s]\nk=v\n") << "unchanged values leave the file alone (LF endings prove it)";
    {
        TIniFile ini(p.string());
        ini.ReadString("s", "k", "");
        ini.UpdateFile();
    }
    EXPECT_EQ(testsupport::ReadFileText(p), "[s]\nk=v\n");
    TIniFile missing((dir.Path() / "none.ini").string());
    EXPECT_EQ(missing.ReadString("a", "b", "c"), "c");
    missing.UpdateFile();
    // A file that does not exist and was only read is not created by UpdateFile.
    EXPECT_FALSE(fs::exists(dir.Path() / "none.ini")) << "reading never creates the file";
}

TEST(IniFile, OversizedFilesAreRefused)
{
    testsupport::TempDir dir;
    const fs::path p = dir.Path() / "big.ini";
    {
        std::ofstream f(p, std::ios::binary);
        std::string line(1023, 'x');
        // There are kMaxFileBytes/1024 + 1 lines of 1024 bytes each, counting the newline, so the
        // file exceeds the limit by one line.
        for (uint64_t i = 0; i <= TIniFile::kMaxFileBytes / 1024; ++i)
            f << line << '\n';
    }
    TIniFile ini(p.string());
    EXPECT_THROW(ini.ReadString("a", "b", ""), EReadError);
}

TEST(IniFile, TextReadBackGivesTheSameSettings)
{
    TIniFile ini("/nonexistent_qz/x.ini");
    // Leading bytes before the first section are skipped. The section name is trimmed, only the
    // first '=' splits a key from its value, a ';' line is not a key, and an empty key is allowed.
    // "a" and "A" are listed as two sections, yet the lookup of "a" finds "k".
    ini.LoadFromText("\xEF\xBB\xBF junk\r\n[ a ]\nk = v = w \n;c=1\n=empty key\n[A]\nk2=2");
    EXPECT_EQ(ini.ReadString("a", "k", ""), "v = w");
    EXPECT_EQ(ini.ReadString("a", "", "x"), "empty key");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"a", "A"}));
    EXPECT_FALSE(ini.ValueExists("a", ";c"));
    const std::string text = ini.Text();
    TIniFile again("/nonexistent_qz/x.ini");
    again.LoadFromText(text);
    // Text from a reloaded file equals the text it was loaded from, so serialising is stable.
    EXPECT_EQ(again.Text(), text);
}
