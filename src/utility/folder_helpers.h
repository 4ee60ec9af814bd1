#pragma once
// Existence, sizes, folder trees, the program's folders and the folder dialog.
#include <cstdint>
#include <string>

#include "utility/user_dialogs.h"

namespace utility {

// True when something (file or folder) exists at path. Names are taken literally:
// "*", "?" and "[" are ordinary characters.
bool FindFileExists(const std::string& path);
// 0 nothing there, 1 a file, 2 a folder (path trimmed).
int PathKind(const std::string& path);
// True when both paths lead to one existing file: through symbolic links, or as two hard
// links of it.
bool SameFile(const std::string& a, const std::string& b);
// Size in bytes of the file at path; 0 for a folder; -1 when nothing is there.
int64_t GetFileSize64(const std::string& path);
// Path trimmed; "" gives false. With create, makes the folder and its missing parents.
// Result: the folder exists.
bool EnsureFolder(const std::string& path, bool create);
// Folder of the running program, with a trailing "/".
std::string GetExeFolder();
// $TMPDIR, or /tmp, with a trailing "/".
std::string GetTempFolder();
// The program's private temporary folder ("temp_" + program title + random letters, made
// with mode 0700 under GetTempFolder), with a trailing "/", then sub + "/" when sub is not
// empty. Made on the first call with create; without create it returns the folder only once
// it has been made, else "". Raises "文件夹创建失败!" + CR LF + folder when it cannot be made.
std::string GetProgramTempFolder(bool create, const std::string& sub = "");
// A new private folder (mode 0700) under GetTempFolder whose name starts with prefix;
// trailing "/". Raises "文件夹创建失败!" when it cannot be made.
std::string MakePrivateTempFolder(const std::string& prefix);
// Settings folder: $XDG_CONFIG_HOME/<program title>/ (default ~/.config/<program title>/),
// made when create is true. Trailing "/".
std::string GetSettingsFolder(bool create);
// Deletes a folder tree. Refuses "" and "/"; never follows symbolic links (a link is removed,
// its target is left alone); deletes only what lies inside the given folder. A missing folder
// gives true. On failure raises "路径删除失败!" + CR LF + folder when raiseOnFailure, else false.
bool DeleteFolder(const std::string& path, bool raiseOnFailure, bool showProgress);
// The same without a result or a message pump.
void DeleteFolderSilently(const std::string& path);

// Asks the user for a folder; the folder with a trailing "/", or "" when cancelled.
std::string BrowseForFolder(const std::string& caption, const std::string& initialFolder, TWindowHandle owner,
                            bool newStyle);
// The classic dialog starts in folder when that is an existing folder.
bool BrowseForFolderClassic(const std::string& caption, const std::string& root, std::string& folder,
                            TWindowHandle owner);
// The new-style dialog does not use an initial folder.
bool BrowseForFolderNew(TWindowHandle owner, const std::string& caption, std::string& folder);

}  // namespace utility
