#pragma once
// The screen recording's snapshot folders. Each is a private temporary folder whose maker
// holds a lock on a file inside it for as long as the recording's owner lives; the kernel
// drops the lock however the process ends, so a folder whose lock is free has lost its
// owner and can go.
#include <string>

namespace app {

// The name every snapshot folder starts with (mkdtemp adds six letters).
inline constexpr const char* kSnapshotFolderPrefix = "QzZelkano";

class TSnapshotFolder {
public:
    TSnapshotFolder() = default;
    ~TSnapshotFolder();
    TSnapshotFolder(const TSnapshotFolder&) = delete;
    TSnapshotFolder& operator=(const TSnapshotFolder&) = delete;

    // Makes a new folder (mode 0700) under tempFolder, GetTempFolder() when empty, and holds
    // its lock; returns the folder with a trailing "/". An earlier folder's lock is let go.
    // Raises "文件夹创建失败!" + CR LF + the folder's pattern when it cannot be made.
    std::string Make(const std::string& tempFolder = "");
    // Lets the lock go; the folder stays until someone removes it.
    void Release();

private:
    int lockFd_ = -1;
};

// Removes the snapshot folders under tempFolder (GetTempFolder() when empty) that are
// provably this user's and ownerless: real folders (not links) of this user, private to
// them, holding this user's lock file, whose lock can be taken. Returns how many went.
int RemoveOrphanedSnapshotFolders(const std::string& tempFolder = "");

}  // namespace app
