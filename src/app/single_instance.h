#pragma once
// One running instance per user: an exclusive lock on a file named after the program's
// mutex name. The kernel drops the lock when the holder ends, however it ends.
#include <string>

namespace app {

class TSingleInstance {
public:
    TSingleInstance() = default;
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this process now holds the lock; false when another holder has it.
    // A lock file that cannot be opened safely does not keep the program from running.
    bool Acquire(const std::string& lockPath);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// $XDG_RUNTIME_DIR/<name>.lock, else a per-user file under /tmp.
std::string DefaultLockPath(const std::string& name);

}  // namespace app
