/*
 * Walks a folder tree depth-first for FindFiles. Each folder is listed and sorted, then its
 * entries are tested one by one: folders recurse, and files that pass the housekeeping, mask and
 * exclude-mask tests are added to the caller's list and total size. ScanContext carries the
 * caller's results, the options, the starting folder and the entered folders through every level.
 * Only the top-level call opens and closes the wait window. Each entry pumps messages and checks
 * StopRequested.
 */
#include "utility/folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/delphi_math.h"
#include "utility/folder_helpers.h"
#include "utility/path_helpers.h"
#include "utility/utility_unit.h"
#include "utility/wait_window.h"

namespace utility {

using platform::IntToStr;
using platform::LowerCaseAscii;
using platform::SameTextAscii;

namespace {

// The string list's delimited-text split: "," separates, as does any character from 1 to 32,
// which is dropped around items; a quoted item runs to its closing quote; a trailing ","
// adds an empty item.
std::vector<std::string> SplitDelimited(const std::string& text)
{
    // Example: ` *.swf , "a,b" ,` gives "*.swf", "a,b" and "". A doubled quote inside quotes
    // stands for one quote, and blanks between unquoted items split them just as a comma does.
    std::vector<std::string> items;
    size_t i = 0;
    const size_t n = text.size();
    auto isBlank = [](char c) { return c >= 1 && c <= ' '; };
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && !isBlank(text[i]))
                item += text[i++];
        }
        items.push_back(item);
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == ',') {
            ++i;
            if (i >= n)
                items.emplace_back();
            while (i < n && isBlank(text[i]))
                ++i;
        }
    }
    return items;
}

struct ScanContext {
    // list and totalSize are the caller's own, so results pile up across calls when clearFirst is
    // off. root is the folder exactly as passed to FindFiles and is used only to cut relative
    // paths.
    std::vector<std::string>& list;
    int64_t& totalSize;
    const TFindFilesOptions& options;
    std::string root;
    int count = 0;
    // Folders already entered, so links that loop back never recurse for ever.
    std::set<std::pair<dev_t, ino_t>> visited;
};

bool ContainsSystemFolder(const std::string& path)
{
    // A substring test on the whole lower-cased path, so any entry whose path contains one of
    // these names anywhere is skipped.
    const std::string lower = LowerCaseAscii(path);
    return lower.find("$recycle.bin") != std::string::npos ||
           lower.find("system volume information") != std::string::npos;
}

bool IsHousekeepingFile(const std::string& name)
{
    const std::string lower = LowerCaseAscii(name);
    return lower == "thumbs.db" || lower == "desktop.ini" || lower == "vssver.scc" || name.rfind("~$", 0) == 0;
}

void AddGrouped(std::vector<std::string>& list, const std::string& key, const std::string& name)
{
    // Entries look like "key=a,b". The key is matched ignoring ASCII case and the entry is rebuilt
    // with the new key's spelling. Example: "/d/=a.swf" plus b.swf becomes "/d/=a.swf,b.swf", and
    // a new folder appends "/e/=c.swf".
    for (std::string& entry : list) {
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && SameTextAscii(entry.substr(0, eq), key)) {
            entry = key + "=" + JoinStr(entry.substr(eq + 1), name, ",");
            return;
        }
    }
    list.push_back(key + "=" + name);
}

bool IsExcludedFolder(const std::vector<std::string>* excluded, const std::string& path)
{
    if (!excluded)
        return false;
    for (const std::string& e : *excluded)
        if (SameTextAscii(e, path) || SameTextAscii(e, path + "/"))
            return true;
    return false;
}

std::vector<std::string> ListEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir))
        names.emplace_back(e->d_name);
    ::closedir(dir);
    // A stable order, like the alphabetical order of the original's file search.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = LowerCaseAscii(a), lb = LowerCaseAscii(b);
        // Names equal in lower case fall back to a byte comparison, so they keep a fixed order.
        return la != lb ? la < lb : a < b;
    });
    return names;
}

void ScanFolder(ScanContext& ctx, std::string folder, bool isTop, bool noKeepAwake)
{
    if (PathKind(folder) != 2)
        return;
    // Paths starting with "//" keep their start as it is. Others get one trailing "/" so that
    // folder + name forms a path; the root of an absolute path is kept.
    folder = folder.rfind("//", 0) == 0 ? NormalizeUncPath(folder, true) : NormalizeFolderPath(folder, false, true);
    struct stat st {};
    // stat follows links, so a link to a folder already entered has the same device and inode and
    // is skipped. A folder that cannot be stat'ed is skipped as well.
    if (::stat(folder.c_str(), &st) != 0 || !ctx.visited.insert({st.st_dev, st.st_ino}).second)
        return;
    const std::vector<std::string> entries = ListEntries(folder);
    if (entries.empty())
        return;
    const TFindFilesOptions& o = ctx.options;
    const bool closeWindow = o.showProgress && isTop;
    try {
        if (o.showProgress) {
            if (isTop)
                ShowWaitWindow("正在检索,请稍等......" + folder, "已检索到" + IntToStr(ctx.list.size()) + "个文件",
                               false, nullptr, false, true);
            else
                SetWaitText1("正在检索,请稍等......" + folder, true);
        }
        for (const std::string& n : entries) {
            // Nested calls pass false here, so only the top folder's own entries honour
            // noKeepAwake.
            if (!noKeepAwake)
                KeepAwake();
            // Every level reads the flag for each entry, so once it is set each enclosing loop
            // breaks in turn and the walk returns with what it has found so far.
            if (StopRequested)
                break;
            UserDialogs().ProcessMessages();
            const std::string trimmed = platform::Trim(n);
            if (trimmed == "." || trimmed == ".." || trimmed.empty() || ContainsSystemFolder(folder + n))
                continue;
            const std::string path = folder + n;
            const int kind = PathKind(path);
            if (kind == 2) {
                if (!o.recursive || IsExcludedFolder(o.excludedFolders, path))
                    continue;
                ScanFolder(ctx, path, false, false);
            } else if (kind == 1) {
                // Example: with masks "*.swf" and excludeMasks "*.bak", a.swf is kept, while b.bak
                // and c.txt are dropped.
                if (IsHousekeepingFile(n) || !MatchFileMasks(n, o.masks) ||
                    (!o.excludeMasks.empty() && MatchFileMasks(n, o.excludeMasks)))
                    continue;
                ++ctx.count;
                if (o.groupByFolder)
                    AddGrouped(ctx.list, GetFileFolder(path), GetFileTitle(path, true));
                else if (o.fullPaths)
                    ctx.list.push_back(path);
                else
                    ctx.list.push_back(path.substr(std::min(ctx.root.size(), path.size())));
                if (o.showProgress) {
                    if (o.groupByFolder)
                        SetWaitText2("已检索到" + IntToStr(ctx.list.size()) + "个目录," + IntToStr(ctx.count) + "个文件",
                                     true);
                    else
                        SetWaitText2("已检索到" + IntToStr(ctx.list.size()) + "个文件", true);
                }
                const int64_t size = GetFileSize64(path);
                // -1 means nothing was there when the size was read; the file stays listed but
                // adds nothing to the total.
                if (size != -1)
                    ctx.totalSize += size;
                if (o.onFile)
                    o.onFile(path);
            }
        }
    } catch (...) {
        if (closeWindow)
            CloseWaitWindow();
        throw;
    }
    if (closeWindow)
        CloseWaitWindow();
}

}  // namespace

bool MatchFileMasks(const std::string& fileName, const std::string& masks)
{
    const std::string ext = GetFileExt(fileName, true);
    // Full-width and ASCII commas and semicolons all become "," before splitting, and the masks
    // are lower-cased to match GetFileExt. Example: "Movie.SWF" against "*.swf；*.fla" gives ext
    // ".swf" and items "*.swf" and "*.fla", so it matches.
    std::string m = ReplaceSubText(masks, "，", ",", rfReplaceAll);
    m = ReplaceSubText(m, ";", ",", rfReplaceAll);
    m = ReplaceSubText(m, "；", ",", rfReplaceAll);
    const std::vector<std::string> items = SplitDelimited(LowerCaseAscii(m));
    auto has = [&](const std::string& mask) {
        return std::any_of(items.begin(), items.end(), [&](const std::string& i) { return SameTextAscii(i, mask); });
    };
    if (has("*.*"))
        return true;
    // Only the last extension counts: "a.tar.gz" matches "*.gz" but not "*.tar.gz". A name with no
    // dot needs the "*" mask.
    return ext.empty() ? has("*") : has("*" + ext);
}

void FindFiles(const std::string& folder, std::vector<std::string>& list, int64_t& totalSize,
               const TFindFilesOptions& options)
{
    if (options.clearFirst) {
        list.clear();
        totalSize = 0;
    }
    ScanContext ctx{list, totalSize, options, folder};
    // The machine stays awake while the scan runs and no longer.
    const TAwakeSpan awake;
    ScanFolder(ctx, folder, true, options.noKeepAwake);
}

}  // namespace utility
