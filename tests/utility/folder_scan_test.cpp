/*
 * Tests the recursive file search against real temporary folders: mask matching, ordering, skipped
 * system entries, relative and per-folder output, exclusions, link loops and stopping mid-scan. It
 * also covers the wait window the scan drives, its duration text and its progress bar. The
 * wait-window view and StopRequested are process-wide, so tests that set them put both back before
 * returning.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_files.h"
#include "utility/folder_scan.h"
#include "utility/utility_unit.h"
#include "utility/wait_window.h"

using namespace utility;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Creates any missing parent folders first, so nested paths can be touched directly; the file
// holds bytes copies of 'x', which the size totals below add up.
void Touch(const fs::path& p, size_t bytes = 1)
{
    fs::create_directories(p.parent_path());
    testsupport::WriteFileText(p, std::string(bytes, 'x'));
}

// Strips the root prefix from each path that starts with it and leaves other paths unchanged, so
// expectations can be written as relative names.
std::vector<std::string> Names(const std::vector<std::string>& list, const std::string& root)
{
    std::vector<std::string> out;
    for (const std::string& s : list)
        out.push_back(s.rfind(root, 0) == 0 ? s.substr(root.size()) : s);
    return out;
}

}  // namespace

// Masks may be separated by ASCII or full-width semicolons or commas, with or without a space, and
// quotes around a mask are ignored; matching ignores case. '*.*' matches a name without an
// extension, while '*' does not match a name that has one; an empty mask list matches nothing.
TEST(FolderScan, MatchFileMasks)
{
    struct Case { const char* name; const char* masks; bool match; } cases[] = {
        {"a.swf", "*.SWF；*.gif", true},  {"b.GIF", "*.SWF；*.gif", true}, {"c.png", "*.SWF；*.gif", false},
        {"noext", "*.*", true},           {"x.y", "*.*", true},          {"noext", "*", true},
        {"x.y", "*", false},              {"a.swf", "*.txt, *.swf", true}, {"a.swf", "*.txt，*.swf", true},
        {"a.swf", "*.txt;*.swf", true},   {"a.swf", "a*.swf", false},     {"a.swf", "", false},
        {"a.swf", "\"*.swf\"", true}};
    for (const auto& c : cases)
        EXPECT_EQ(MatchFileMasks(c.name, c.masks), c.match) << c.name << " / " << c.masks;
}

TEST(FolderScan, FindsMatchingFilesRecursivelyInOrderAndSkipsSystemEntries)
{
    TempDir dir;
    const fs::path r = dir.Path();
    Touch(r / "b.swf", 3);
    Touch(r / "A.SWF", 5);
    Touch(r / "c.png");
    Touch(r / "sub/d.swf", 7);
    Touch(r / "Thumbs.db");
    // The '~$' prefix excludes a file even when its mask matches, and $RECYCLE.BIN is skipped
    // below the root, not only at it.
    Touch(r / "~$lock.swf");
    Touch(r / "deep/$RECYCLE.BIN/x/e.swf");
    Touch(r / "System Volume Information/f.swf");
    // The list and total start out non-empty to show that FindFiles replaces them instead of
    // appending; 15 is 5 + 3 + 7 from A.SWF, b.swf and sub/d.swf.
    std::vector<std::string> list = {"stale"};
    int64_t total = 99;
    TFindFilesOptions o;
    o.masks = "*.swf";
    FindFiles(r.string(), list, total, o);
    const std::string root = r.string() + "/";
    EXPECT_EQ(Names(list, root), (std::vector<std::string>{"A.SWF", "b.swf", "sub/d.swf"}));
    EXPECT_EQ(total, 15);

    o.recursive = false;
    FindFiles(r.string(), list, total, o);
    EXPECT_EQ(Names(list, root), (std::vector<std::string>{"A.SWF", "b.swf"}));
}

TEST(FolderScan, HousekeepingFilesNeverMatchEvenEverything)
{
    TempDir dir;
    Touch(dir.Path() / "Thumbs.db");
    Touch(dir.Path() / "desktop.ini");
    Touch(dir.Path() / "~$x.doc");
    std::vector<std::string> list;
    int64_t total = 0;
    FindFiles(dir.Path().string(), list, total, {});
    EXPECT_TRUE(list.empty());
}

TEST(FolderScan, RelativeAndGroupedLayouts)
{
    TempDir dir;
    const fs::path r = dir.Path() / "m";
    Touch(r / "a.swf");
    Touch(r / "b.swf");
    Touch(r / "x/a.swf");
    std::vector<std::string> list;
    int64_t total = 0;
    TFindFilesOptions o;
    o.masks = "*.swf";
    // With fullPaths off, each entry is the path below the root, beginning with its separator.
    o.fullPaths = false;
    FindFiles(r.string(), list, total, o);
    EXPECT_EQ(list, (std::vector<std::string>{"/a.swf", "/b.swf", "/x/a.swf"}));

    // Grouping gives one entry per folder: the folder with its trailing separator, '=', then its
    // file names joined by commas. The folder part stays a full path even though fullPaths is
    // still off.
    o.groupByFolder = true;
    FindFiles(r.string(), list, total, o);
    EXPECT_EQ(list, (std::vector<std::string>{r.string() + "/=a.swf,b.swf", r.string() + "/x/=a.swf"}));
}

TEST(FolderScan, ExcludesMasksAndFoldersAndCallsBack)
{
    TempDir dir;
    const fs::path r = dir.Path();
    Touch(r / "a.swf");
    Touch(r / "skip.bak.swf");
    Touch(r / "old/c.swf");
    // The excluded folder is given with its trailing separator; skip.bak.swf still matches
    // '*.swf', so it and a.swf are the two files listed.
    const std::vector<std::string> excluded = {(r / "old").string() + "/"};
    std::vector<std::string> seen, list;
    int64_t total = 0;
    TFindFilesOptions o;
    o.masks = "*.swf";
    o.excludedFolders = &excluded;
    o.onFile = [&](const std::string& p) { seen.push_back(p); };
    FindFiles(r.string(), list, total, o);
    EXPECT_EQ(list.size(), 2u);
    // onFile sees each listed path, in list order.
    EXPECT_EQ(seen, list);
    o.excludeMasks = "*.swf";
    FindFiles(r.string(), list, total, o);
    EXPECT_TRUE(list.empty());
}

TEST(FolderScan, LinkLoopsEndAndMissingFoldersAddNothing)
{
    TempDir dir;
    Touch(dir.Path() / "t/a.swf");
    // The link points back at its own parent, so following it would revisit t without end; the
    // scan still ends with a.swf listed once.
    fs::create_directory_symlink(dir.Path() / "t", dir.Path() / "t/loop");
    std::vector<std::string> list;
    int64_t total = 0;
    FindFiles((dir.Path() / "t").string(), list, total, {});
    EXPECT_EQ(list.size(), 1u);
    FindFiles((dir.Path() / "none").string(), list, total, {});
    EXPECT_TRUE(list.empty());
}

TEST(FolderScan, StopEndsTheScanAndClosesTheWaitWindow)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        Touch(dir.Path() / ("f" + std::to_string(i) + ".swf"));
    TRecordingWaitWindowView view;
    SetWaitWindowView(&view);
    std::vector<std::string> list;
    int64_t total = 0;
    TFindFilesOptions o;
    o.showProgress = true;
    // Raises the global stop flag once two files are in the list; the scan then ends without
    // discarding them.
    o.onFile = [&](const std::string&) {
        if (list.size() == 2)
            StopRequested = true;
    };
    FindFiles(dir.Path().string(), list, total, o);
    EXPECT_EQ(list.size(), 2u) << "the list keeps what was found";
    EXPECT_EQ(view.created, 1);
    EXPECT_EQ(view.height, 82);
    EXPECT_EQ(view.text2, "已检索到2个文件");
    EXPECT_EQ(view.text1, "正在检索,请稍等......" + dir.Path().string() + "/");
    EXPECT_FALSE(WaitWindowExists());
    EXPECT_EQ(view.destroyed, 1);

    // A scan started while the flag is still set ends at its first entry.
    FindFiles(dir.Path().string(), list, total, o);
    EXPECT_TRUE(list.empty());
    // Both are global, so they are reset here; otherwise later tests would stop at once or write
    // into a destroyed view.
    StopRequested = false;
    SetWaitWindowView(nullptr);
}

TEST(WaitWindow, FormatDuration)
{
    // Below one second the text is in milliseconds; otherwise milliseconds are dropped (1999 gives
    // one second), zero parts are left out (3601000 shows hours and seconds but no minutes), and
    // hours do not roll into a larger unit.
    struct Case { int64_t ms; const char* text; } cases[] = {
        {0, "0毫秒"}, {999, "999毫秒"}, {1000, "1秒"}, {1999, "1秒"}, {61000, "1分钟1秒"},
        {3600000, "1小时"}, {3601000, "1小时1秒"}, {25 * 3600000LL, "25小时"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

TEST(WaitWindow, TextsChangeOnlyWhileItExists)
{
    TRecordingWaitWindowView view;
    SetWaitWindowView(&view);
    SetWaitText1("ignored", true);
    EXPECT_EQ(view.text1Changes, 0);
    int owner = 0;
    ShowWaitWindow("one", "two", false, &owner, true, false);
    EXPECT_EQ(view.height, 49);
    EXPECT_EQ(view.disabledOwner, &owner);
    ShowWaitWindow("uno", "dos", true, &owner, false, true);
    EXPECT_EQ(view.created, 1) << "later calls reuse the window";
    EXPECT_EQ(view.text1, "uno");
    EXPECT_TRUE(view.transparent);
    SetWaitText2("tres", true);
    EXPECT_EQ(view.text2, "tres");
    CloseWaitWindow();
    EXPECT_EQ(view.disabledOwner, nullptr) << "the owner is enabled again";
    EXPECT_FALSE(WaitWindowExists());
    SetWaitWindowView(nullptr);
}

TEST(WaitWindow, ProgressBarShowsThePercentOfItsSpan)
{
    TQZProgressBar bar;
    bar.SetMinValue(10);
    bar.SetMaxValue(20);
    // The percent is (position - min) / (max - min): (15 - 10) / (20 - 10) gives 50.
    bar.SetPositionValue(15);
    EXPECT_EQ(bar.BarPosition(), 50);
    EXPECT_EQ(bar.LabelText(), "50%");
    bar.SetTitle("转换");
    EXPECT_EQ(bar.LabelText(), "转换:50%");
    TQZProgressBar flat;
    flat.SetMinValue(5);
    flat.SetMaxValue(5);
    // With min equal to max the span is zero, so the bar shows 0, while the position keeps the 7
    // it was given even though it lies outside the range.
    flat.SetPositionValue(7);
    EXPECT_EQ(flat.PositionValue(), 7);
    EXPECT_EQ(flat.BarPosition(), 0);
}
