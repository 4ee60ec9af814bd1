/*
 * Holds a per-user single-instance lock. Acquire opens the lock file and checks that it is a
 * regular file of this user, then tries a non-blocking exclusive flock and keeps the descriptor in
 * fd_ while the lock is held. Release unlocks and closes it.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace app {

TSingleInstance::~TSingleInstance() { Release(); }

bool TSingleInstance::Acquire(const std::string& lockPath)
{
    // Any lock already held is let go first, so calling Acquire again does not leak a descriptor.
    Release();
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    struct stat st {};
    // A file someone else planted in a shared folder proves nothing about our instances.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return true;
    }
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // Only a lock held by another process gives false; any other flock error lets the program
        // run without the lock.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    fd_ = fd;
    return true;
}

void TSingleInstance::Release()
{
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

std::string DefaultLockPath(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(::geteuid()) + ".lock";
}

}  // namespace app
