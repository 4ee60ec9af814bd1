/*
 * Tests the path, folder, dialog, date and startup helpers, mostly through case tables and real
 * temporary folders. TMPDIR, XDG_CONFIG_HOME, TZ and the dialog hooks are process-wide, so tests
 * set them before the calls and, where shown, unset or reset them afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/exceptions.h"
#include "support/test_files.h"
#include "utility/folder_helpers.h"
#include "utility/path_helpers.h"
#include "utility/utility_unit.h"

using namespace utility;
namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(PathHelpers, NamesTitlesAndExtensions)
{
    // The title drops only the last extension ('b.c'). The extension comes back lower-cased with
    // its dot, a dot inside a folder name is no extension, and a name that starts with a dot
    // counts wholly as extension.
    struct Case { const char* path; const char* title; const char* titleExt; const char* ext; const char* folder; } cases[] = {
        {"/a/b.c.swf", "b.c", "b.c.swf", ".swf", "/a/"},
        {"/a/Movie.SWF", "Movie", "Movie.SWF", ".swf", "/a/"},
        {"name", "name", "name", "", ""},
        {"  /x/ padded.gif  ", "padded", "padded.gif", ".gif", "  /x/"},  // the folder part is not trimmed
        {"/x/y:z.swf", "y:z", "y:z.swf", ".swf", "/x/"},
        {"/", "", "", "", "/"},
        {"/dir.d/file", "file", "file", "", "/dir.d/"},
        {".hidden", "", ".hidden", ".hidden", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileTitle(c.path, false), c.title) << c.path;
        EXPECT_EQ(GetFileTitle(c.path, true), c.titleExt) << c.path;
        EXPECT_EQ(GetFileExt(c.path, true), c.ext) << c.path;
        EXPECT_EQ(GetFileFolder(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(GetFileExt("/a/Movie.SWF", false), "swf");
}

TEST(PathHelpers, LastPos)
{
    // Positions are 1-based, 0 means not found, and matching ignores case ('B' is found at 4 in
    // 'abcb'). A start limits the search: in 'a.b.c' the dots are at 2 and 4, and start 3 finds 2.
    struct Case { const char* sub; const char* s; int start; int out; } cases[] = {
        {".", "a.b.c", -1, 4}, {".", "a.b.c", 3, 2}, {"B", "abcb", -1, 4}, {"x", "abc", -1, 0},
        {"bc", "abc", -1, 2}, {"a", "abc", 0, 0}, {"abcd", "abc", -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LastPos(c.sub, c.s, c.start), c.out) << c.sub << " in " << c.s;
}

TEST(PathHelpers, ReplaceSubTextFlags)
{
    // Flag bit 1 replaces every occurrence and bit 2 ignores case, so flags 2 change only the
    // first 'X' and flags 1 only the lowercase 'x'. Inserted text is not searched again, so 'aaa'
    // becomes six a's.
    struct Case { const char* s; const char* o; const char* n; int flags; const char* out; } cases[] = {
        {"aXbxc", "x", "-", 1, "aXb-c"}, {"aXbxc", "x", "-", 3, "a-b-c"}, {"aXbxc", "x", "-", 2, "a-bxc"},
        {"aXbxc", "x", "-", 0, "aXb-c"}, {"abc", "", "-", 3, "abc"}, {"", "a", "-", 3, ""},
        {"aaa", "a", "aa", 1, "aaaaaa"}, {"/a/b", "/", "\\", 3, "\\a\\b"}};
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceSubText(c.s, c.o, c.n, c.flags), c.out) << c.s << " flags " << c.flags;
    EXPECT_EQ(ReplaceAllText("AbAb", "b", "x"), "AxAx");
}

TEST(PathHelpers, NormalizeFolderPathKeepsTheRootOfAbsolutePaths)
{
    // After spaces are trimmed, leading and trailing add or remove one separator at that end; the
    // root '/' is kept as it is, and whitespace alone gives an empty string.
    struct Case { const char* in; bool leading, trailing; const char* out; } cases[] = {
        {"  /a/b ", false, true, "/a/b/"},   // absolute stays absolute
        {"/home/u/out", false, false, "/home/u/out"},
        {"a/b", false, true, "a/b/"},
        {"a/b", true, true, "/a/b/"},
        {"a/b/", true, false, "/a/b"},
        {"/", false, false, "/"},             // the root is a folder here
        {"/", true, true, "/"},
        {"   ", true, true, ""},
        {"", false, false, ""},
        {"a//", false, false, "a/"},          // one separator at a time
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeFolderPath(c.in, c.leading, c.trailing), c.out)
            << "'" << c.in << "' " << c.leading << c.trailing;
    EXPECT_EQ(NormalizeUncPath("//server/share", true), "//server/share/");
    EXPECT_EQ(NormalizeUncPath("x/", false), "x");
}

TEST(PathHelpers, JoinStr)
{
    // The separator appears only when both parts are non-empty.
    EXPECT_EQ(JoinStr("x", "", ","), "x");
    EXPECT_EQ(JoinStr("", "y", ","), "y");
    EXPECT_EQ(JoinStr("x", "y", ","), "x,y");
    EXPECT_EQ(JoinStr("", "", ","), "");
}

TEST(FolderHelpers, ExistenceTakesNamesLiterally)
{
    TempDir dir;
    // The name holds '*', '?' and brackets, so the checks show that names are looked up literally,
    // not expanded as patterns.
    testsupport::WriteFileText(dir / "real*name?[1].swf", "12345");
    testsupport::WriteFileText(dir / "other.swf", "1");
    EXPECT_TRUE(FindFileExists(dir / "real*name?[1].swf"));
    EXPECT_FALSE(FindFileExists(dir / "*.swf")) << "a wildcard is not a pattern";
    EXPECT_FALSE(FindFileExists(dir / "real?name?[1].swf"));
    EXPECT_EQ(GetFileSize64(dir / "real*name?[1].swf"), 5);
    EXPECT_EQ(GetFileSize64(dir / "*"), -1);
    // PathKind gives 1 for a file, 2 for a folder and 0 for anything missing, including an empty
    // path.
    EXPECT_EQ(PathKind(dir / "other.swf"), 1);
    EXPECT_EQ(PathKind(dir.Path().string()), 2);
    EXPECT_EQ(PathKind(dir / "missing"), 0) << "missing even though its folder exists";
    EXPECT_EQ(PathKind(""), 0);
}

TEST(FolderHelpers, EnsureFolderMakesParents)
{
    TempDir dir;
    EXPECT_FALSE(EnsureFolder(" ", true));
    // With false the missing chain is not created and the call reports failure; with true every
    // missing parent is made.
    EXPECT_FALSE(EnsureFolder(dir / "a/b/c", false));
    EXPECT_TRUE(EnsureFolder(dir / "a/b/c", true));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a/b/c"));
    testsupport::WriteFileText(dir / "file", "x");
    EXPECT_FALSE(EnsureFolder(dir / "file/sub", true)) << "a file in the way";
}

TEST(FolderHelpers, DeleteFolderRemovesTheTreeButNeverFollowsLinks)
{
    TempDir dir;
    const fs::path outside = dir.Path() / "outside";
    fs::create_directories(outside);
    testsupport::WriteFileText(outside / "keep.txt", "keep");
    const fs::path tree = dir.Path() / "tree";
    fs::create_directories(tree / "sub/deeper");
    testsupport::WriteFileText(tree / "a.txt", "a");
    testsupport::WriteFileText(tree / "sub/deeper/b.txt", "b");
    // A folder link inside the tree and a file link both point outside it, so the deletion can be
    // checked to remove the links but not their targets.
    fs::create_directory_symlink(outside, tree / "sub/link_to_outside");
    fs::create_symlink(outside / "keep.txt", tree / "file_link");

    EXPECT_TRUE(DeleteFolder(tree.string() + "/", false, false));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "a link's target survives";

    // A link given as the folder is removed; its target stays.
    fs::create_directory_symlink(outside, dir.Path() / "folder_link");
    EXPECT_TRUE(DeleteFolder((dir.Path() / "folder_link").string(), false, false));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "folder_link")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    // A folder that does not exist counts as deleted, even with the second argument set, which
    // turns failures into exceptions.
    EXPECT_TRUE(DeleteFolder(dir / "does_not_exist", true, false));
}

TEST(FolderHelpers, DeleteFolderRefusesTheRootAndEmptyPaths)
{
    // Each path is empty, blank or resolves to the root. The plain call returns false, the
    // throwing call raises a platform::Exception whose message begins with the fixed failure text,
    // and after the silent call too /tmp must still exist.
    for (const char* p : {"", "  ", "/", " / ", "//", "/..", "/tmp/.."}) {
        EXPECT_FALSE(DeleteFolder(p, false, false)) << "'" << p << "'";
        try {
            DeleteFolder(p, true, false);
            ADD_FAILURE() << "no exception for '" << p << "'";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.Message().rfind("路径删除失败!\r\n", 0), 0u) << e.Message();
        }
        DeleteFolderSilently(p);
    }
    EXPECT_TRUE(fs::exists("/tmp"));
}

TEST(FolderHelpers, DeleteFolderSilentlyRemovesTheTree)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "t/u");
    testsupport::WriteFileText(dir.Path() / "t/u/x", "x");
    DeleteFolderSilently((dir.Path() / "t").string());
    EXPECT_FALSE(fs::exists(dir.Path() / "t"));
}

TEST(FolderHelpers, TemporaryFoldersArePrivate)
{
    TempDir dir;
    ::setenv("TMPDIR", dir.Path().c_str(), 1);
    // The temporary folder follows TMPDIR and ends with a separator.
    EXPECT_EQ(GetTempFolder(), dir.Path().string() + "/");
    EXPECT_EQ(GetProgramTempFolder(false), "") << "nothing made before it is asked for";
    const std::string a = MakePrivateTempFolder("QzZelkano");
    const std::string b = MakePrivateTempFolder("QzZelkano");
    // Each private folder gets a fresh name starting with the given prefix and is open only to its
    // owner (mode 0700).
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(dir.Path().string() + "/QzZelkano", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Spaces around the subfolder name are trimmed, and the folder is created because the first
    // argument is true.
    const std::string prog = GetProgramTempFolder(true, " snaps ");
    EXPECT_TRUE(fs::is_directory(prog));
    EXPECT_EQ(prog.substr(prog.size() - 7), "/snaps/");
    EXPECT_EQ(GetProgramTempFolder(false), ProgramTempFolder());
    UtilityShutdown();
    EXPECT_FALSE(fs::exists(ProgramTempFolder())) << "removed at the end";
    ::unsetenv("TMPDIR");
}

TEST(FolderHelpers, SettingsFolderFollowsXdg)
{
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    // The folder is XDG_CONFIG_HOME, then the program title, with a trailing separator; true makes
    // it exist.
    const std::string f = GetSettingsFolder(true);
    EXPECT_EQ(f, dir.Path().string() + "/" + ProgramTitle() + "/");
    EXPECT_TRUE(fs::is_directory(f));
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(FolderHelpers, BrowseForFolderAddsOneTrailingSeparator)
{
    TRecordingDialogs d;
    SetUserDialogs(&d);
    // The recorder returns these answers one per call, in order: the root stays '/', '/tmp' gets
    // one separator, and blank or empty answers give an empty result.
    d.folders = {"/", "/tmp", " ", ""};
    EXPECT_EQ(BrowseForFolder("选择", "", nullptr, true), "/");
    EXPECT_EQ(BrowseForFolder("选择", "", nullptr, false), "/tmp/");
    EXPECT_EQ(BrowseForFolder("选择", "", nullptr, false), "");
    EXPECT_EQ(BrowseForFolder("选择", "", nullptr, false), "") << "cancel";
    SetUserDialogs(nullptr);
}

TEST(UtilityUnit, MsgBoxIsTopmostWithTheDefaultCaption)
{
    TRecordingDialogs d;
    int form = 0;
    d.activeForm = &form;
    d.answers = {IDYES};
    SetUserDialogs(&d);
    // An empty caption is replaced by the default caption, MB_TOPMOST is added to the flags, and a
    // null owner becomes the active form.
    EXPECT_EQ(MsgBox("开始转换?", nullptr, "", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MsgBox("x", nullptr, "标题"), IDOK);
    ASSERT_EQ(d.messages.size(), 2u);
    EXPECT_EQ(d.messages[0].caption, "提示");
    EXPECT_EQ(d.messages[0].flags, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    EXPECT_EQ(d.messages[0].owner, &form) << "owner 0 becomes the active form";
    EXPECT_EQ(d.messages[1].caption, "标题");
    SetUserDialogs(nullptr);
}

TEST(UtilityUnit, DateAndTimeTextIgnoreTheLocale)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // TZ is UTC, so local time equals UTC; going back 22 hours gives 00:13:20 on the same day.
    const std::time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(DateToStr(t), "2023-11-14");
    EXPECT_EQ(TimeToStr(t), "22:13:20");
    EXPECT_EQ(TimeToStr(t - 22 * 3600), "00:13:20");
}

TEST(UtilityUnit, StartupClearsTheStopFlagAndRandomStaysInRange)
{
    StopRequested = true;
    UtilityStartup();
    EXPECT_FALSE(StopRequested);
    for (int i = 0; i < 1000; ++i) {
        const int r = Random(12);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 12);
    }
    // Random(n) stays in [0, n), and n of 0 gives 0.
    EXPECT_EQ(Random(0), 0);
}
