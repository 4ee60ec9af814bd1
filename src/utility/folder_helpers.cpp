/*
 * POSIX helpers for paths and folders. They check existence and kind with stat, create folder
 * trees recursively, and delete trees through directory descriptors without following links. They
 * also build the temp, settings and program temp folders. The program temp folder is made once
 * with mkdtemp, and its path is kept in a file-level variable for later calls. Deletion refuses
 * empty, all-slash and root-resolving paths before touching anything. The temp, settings and
 * chosen folders come back ending in a slash.
 */
#include "utility/folder_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "utility/path_helpers.h"
#include "utility/utility_unit.h"

namespace utility {

using platform::Trim;

namespace {

const char* const kCrLf = "\r\n";

std::string WithSlash(std::string p)
{
    // An empty string becomes "/".
    if (p.empty() || p.back() != '/')
        p.push_back('/');
    return p;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolderTree(const std::string& path)
{
    std::string p = path;
    // Trailing slashes are dropped, except for a lone "/".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.empty())
        return false;
    if (IsFolder(p))
        return true;
    const size_t slash = p.rfind('/');
    // Parents are created first, recursively; a path whose only slash is the leading one stops at
    // the root.
    if (slash != std::string::npos && slash > 0 && !MakeFolderTree(p.substr(0, slash)))
        return false;
    // EEXIST counts as success only when a folder, not a file, now stands there, which covers a
    // folder created by someone else in the meantime.
    return ::mkdir(p.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(p));
}

// Removes everything inside the open folder dirFd without following links.
bool RemoveContents(int dirFd)
{
    // fdopendir takes over dirFd, so closedir below closes it; the failure path has to close it by
    // hand.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    // All names are collected before anything is removed, so the deletions do not disturb the
    // readdir walk.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int fd = ::dirfd(dir);
    for (const std::string& name : names) {
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW means a link to a folder is unlinked as a link and never descended
        // into; an entry that vanished is skipped.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW keeps the open from following a link at that name. The recursion then
            // empties the folder, and unlinkat removes it.
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !RemoveContents(sub) || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

// Deletes path (a folder tree, or a link or file standing where a folder was expected).
// Returns true when nothing is left at path.
bool RemoveTree(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    struct stat st {};
    // A missing path counts as removed; any other lstat failure does not.
    if (::lstat(p.c_str(), &st) != 0)
        return errno == ENOENT;
    // A link or file at path is unlinked itself, never its target.
    if (!S_ISDIR(st.st_mode))
        return ::unlink(p.c_str()) == 0;
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        RemoveContents(fd);
    ::rmdir(p.c_str());
    // Success means only that the path no longer exists, whatever the steps before it reported.
    return ::lstat(p.c_str(), &st) != 0;
}

bool IsRefusedForDeletion(const std::string& p)
{
    if (p.empty())
        return true;
    for (char c : p)
        if (c != '/')
            return false;
    return true;  // "/" or "//..."
}

// Also refuses names that resolve to the root, such as "/.." or "/tmp/../".
bool ResolvesToRoot(const std::string& p)
{
    // realpath fails for a missing path, and such a path is then not treated as root.
    char* real = ::realpath(p.c_str(), nullptr);
    if (!real)
        return false;
    const bool root = std::string(real) == "/";
    std::free(real);
    return root;
}

// Empty until the first GetProgramTempFolder call with create set; later calls reuse the same
// folder.
std::string g_programTempFolder;

}  // namespace

bool FindFileExists(const std::string& path)
{
    struct stat st {};
    // Uses lstat, so a dangling link still counts as existing.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// Returns 0 for a path that is empty after trimming or missing, 2 for a folder, and 1 for anything
// else; links are followed.
int PathKind(const std::string& path)
{
    const std::string p = Trim(path);
    struct stat st {};
    if (p.empty() || ::stat(p.c_str(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    // The same device and inode mean the same file, even under different names or through links.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int64_t GetFileSize64(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return -1;
    // Folders report 0 and failures report -1, so -1 tells a missing file apart from an empty one.
    return S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
}

bool EnsureFolder(const std::string& path, bool create)
{
    const std::string p = Trim(path);
    if (p.empty())
        return false;
    if (create && !IsFolder(p)) {
        // MakeFolderTree's result is not used; the IsFolder check below decides the answer.
        MakeFolderTree(p);
        UserDialogs().ProcessMessages();
    }
    return IsFolder(p);
}

std::string GetExeFolder()
{
    return GetFileFolder(GetModuleFileNameStr());
}

std::string GetTempFolder()
{
    const char* t = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string folder = (t && *t) ? t : "/tmp";
    return WithSlash(folder);
}

std::string MakePrivateTempFolder(const std::string& prefix)
{
    std::string pattern = GetTempFolder() + prefix + "XXXXXX";
    // mkdtemp rewrites the six X's in place, so it needs a writable, terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw platform::Exception("文件夹创建失败!" + std::string(kCrLf) + pattern);
    return WithSlash(buf.data());
}

std::string GetProgramTempFolder(bool create, const std::string& sub)
{
    if (g_programTempFolder.empty()) {
        if (!create)
            return "";
        // The folder name is temp_, the program's file title and an underscore, followed by six
        // characters that mkdtemp picks, all under the temp folder.
        g_programTempFolder = MakePrivateTempFolder("temp_" + GetFileTitle(GetModuleFileNameStr(), false) + "_");
    }
    std::string folder = g_programTempFolder;
    const std::string s = Trim(sub);
    // sub is added as one more level ending in a slash, after it is trimmed.
    if (!s.empty())
        folder += s + "/";
    // When the folder already exists, nothing is created and no exception can be raised.
    if (create && !IsFolder(folder)) {
        MakeFolderTree(folder);
        UserDialogs().ProcessMessages();
        if (!IsFolder(folder))
            throw platform::Exception("文件夹创建失败!" + std::string(kCrLf) + folder);
    }
    return folder;
}

std::string GetSettingsFolder(bool create)
{
    std::string base;
    // XDG_CONFIG_HOME is used only when it is absolute; otherwise HOME/.config is used, and then
    // .config under the temp folder.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.config";
    else
        base = GetTempFolder() + ".config";
    std::string folder = WithSlash(base) + ProgramTitle() + "/";
    if (create && !MakeFolderTree(folder))
        throw platform::Exception("文件夹创建失败!" + std::string(kCrLf) + folder);
    return folder;
}

bool DeleteFolder(const std::string& path, bool raiseOnFailure, bool /*showProgress: no progress window here*/)
{
    const std::string p = Trim(path);
    // Empty, all-slash and root-resolving paths are refused before any stat.
    if (IsRefusedForDeletion(p) || ResolvesToRoot(p)) {
        if (raiseOnFailure)
            throw platform::Exception("路径删除失败!" + std::string(kCrLf) + WithSlash(p));
        return false;
    }
    struct stat st {};
    // Nothing at the path already counts as deleted.
    if (::lstat(p.c_str(), &st) != 0)
        return true;
    const bool gone = RemoveTree(p);
    UserDialogs().ProcessMessages();
    if (gone)
        return true;
    if (raiseOnFailure)
        throw platform::Exception("路径删除失败!" + std::string(kCrLf) + WithSlash(p));
    return false;
}

void DeleteFolderSilently(const std::string& path)
{
    if (IsRefusedForDeletion(path) || ResolvesToRoot(path))
        return;
    // Refusals and failures are both ignored.
    RemoveTree(path);
}

std::string BrowseForFolder(const std::string& caption, const std::string& initialFolder, TWindowHandle owner,
                            bool newStyle)
{
    std::string folder = initialFolder;
    // The classic dialog drops an initial folder that does not exist; the new style always starts
    // from an empty folder.
    const bool chosen = newStyle ? BrowseForFolderNew(owner, caption, folder)
                                 : BrowseForFolderClassic(caption, "", folder, owner);
    if (!chosen)
        return "";
    folder = Trim(folder);
    // A blank choice gives an empty string rather than "/".
    return folder.empty() ? "" : WithSlash(folder);
}

bool BrowseForFolderClassic(const std::string& caption, const std::string& /*root*/, std::string& folder,
                            TWindowHandle owner)
{
    if (!IsFolder(folder))
        folder.clear();
    // Without an owner, the dialog is parented to the window that ActiveFormHandle returns.
    if (!owner)
        owner = ActiveFormHandle();
    std::string chosen;
    if (!UserDialogs().ChooseFolder(caption, folder, owner, chosen))
        return false;
    folder = chosen;
    return true;
}

bool BrowseForFolderNew(TWindowHandle owner, const std::string& caption, std::string& folder)
{
    std::string chosen;
    if (!UserDialogs().ChooseFolder(caption, "", owner, chosen)) {
        // Cancelling clears folder here, while the classic form leaves folder as it was after its
        // check.
        folder.clear();
        return false;
    }
    folder = chosen;
    return true;
}

}  // namespace utility
