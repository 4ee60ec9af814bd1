/*
 * Makes and cleans up snapshot folders under a temporary base. Make creates a private folder with
 * mkdtemp and keeps an exclusive flock on the lock file inside it. RemoveOrphanedSnapshotFolders
 * scans the base for names made of the prefix plus six letters, takes each candidate's lock
 * through LockOrphan and deletes the folder while still holding that lock. Ownership rests only on
 * the open descriptor, so Release, the destructor or the end of the process all leave the folder
 * free for removal.
 */
#include "app/snapshot_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "utility/folder_helpers.h"
#include "platform/exceptions.h"

namespace app {

namespace {

// The lock file inside a snapshot folder.
constexpr const char* kLockName = ".owner";
constexpr const char* kLockNewName = ".owner.new";
// mkdtemp's six letters.
constexpr size_t kRandomLetters = 6;

std::string BaseFolder(const std::string& tempFolder)
{
    std::string base = tempFolder.empty() ? utility::GetTempFolder() : tempFolder;
    if (base.back() != '/')
        base += '/';
    return base;
}

bool TryLock(int fd)
{
    int r;
    do {
        // Non-blocking, so a lock held elsewhere gives false at once; an interrupted call is
        // retried.
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

// A snapshot folder of this user whose owner is gone; the lock stays held by the caller
// while the folder is removed, through the descriptor returned (-1: not one to remove).
int LockOrphan(int parentFd, const char* name)
{
    struct stat st {};
    // Skips links, other users' folders and folders with any group or other permission bit set;
    // mkdtemp makes its folders with mode 0700.
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return -1;
    const int dirFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return -1;
    // There is no O_CREAT here, so a folder whose lock file is missing, or is still named
    // .owner.new, is left alone.
    const int lockFd = ::openat(dirFd, kLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ::close(dirFd);
    if (lockFd < 0)
        return -1;
    struct stat lock {};
    if (::fstat(lockFd, &lock) != 0 || !S_ISREG(lock.st_mode) || lock.st_uid != ::geteuid() || !TryLock(lockFd)) {
        ::close(lockFd);
        return -1;
    }
    return lockFd;
}

}  // namespace

TSnapshotFolder::~TSnapshotFolder() { Release(); }

void TSnapshotFolder::Release()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
}

std::string TSnapshotFolder::Make(const std::string& tempFolder)
{
    Release();
    // For example, base "/tmp/" gives the pattern "/tmp/QzZelkanoXXXXXX", and mkdtemp replaces the
    // X's in place inside buf.
    const std::string pattern = BaseFolder(tempFolder) + kSnapshotFolderPrefix + std::string(kRandomLetters, 'X');
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const auto fail = [&] { throw platform::Exception("文件夹创建失败!\r\n" + pattern); };
    if (!::mkdtemp(buf.data()))
        fail();
    const std::string folder = buf.data();
    // The lock is taken before the file gets the name others look for, so nobody finds
    // a lock file of a living owner free.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int fd = dirFd < 0 ? -1
                             : ::openat(dirFd, kLockNewName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        0600);
    // O_EXCL makes sure the lock file is new. The rename happens only once the lock is held, and
    // any failed step leaves locked false.
    const bool locked = fd >= 0 && TryLock(fd) && ::renameat(dirFd, kLockNewName, dirFd, kLockName) == 0;
    if (dirFd >= 0)
        ::close(dirFd);
    if (!locked) {
        if (fd >= 0)
            ::close(fd);
        // A half-made folder is removed before raising, so no unlocked folder is left behind.
        utility::DeleteFolderSilently(folder);
        fail();
    }
    lockFd_ = fd;
    return folder + "/";
}

int RemoveOrphanedSnapshotFolders(const std::string& tempFolder)
{
    const std::string base = BaseFolder(tempFolder);
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return 0;
    const size_t prefixLength = std::strlen(kSnapshotFolderPrefix);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // All names are collected before anything is removed, so deleting folders cannot change
        // what readdir returns. The length check keeps only the prefix followed by exactly six
        // letters.
        if (name.size() == prefixLength + kRandomLetters && name.compare(0, prefixLength, kSnapshotFolderPrefix) == 0)
            names.push_back(name);
    }
    int removed = 0;
    for (const std::string& name : names) {
        const int lockFd = LockOrphan(::dirfd(dir), name.c_str());
        if (lockFd < 0)
            continue;
        // The lock stays held during the deletion, so a second cleaner's TryLock fails on this
        // folder meanwhile.
        utility::DeleteFolderSilently(base + name);
        struct stat st {};
        // A folder is counted only when its name is really gone afterwards, since the silent
        // delete reports nothing.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            ++removed;
        ::close(lockFd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace app
