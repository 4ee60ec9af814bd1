/*
 * Byte streams are built on three virtual methods: Read, Write and Seek. ReadBuffer and
 * WriteBuffer raise on a short transfer, and the little-endian and copy helpers rest on them.
 * Descriptor streams loop over read and write, and keep why the last write fell short.
 * TAtomicFileStream writes to an unnamed O_TMPFILE file, or to a hidden named file, in the
 * target's folder. Commit links that file to the target or to a temporary name, closes it and
 * renames it over the target, and the destructor removes an uncommitted named file. ReadWholeFile
 * and WriteWholeFile pair TFileStream and TAtomicFileStream with these rules.
 */
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include "platform/exceptions.h"

namespace platform {

namespace {

// Must run before any other call that may change errno.
std::string ErrnoText() { return std::strerror(errno); }

// Retries on EINTR and stops early only at end of file; errors raise.
size_t ReadFd(int fd, void* buffer, size_t count)
{
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError("Stream read error: " + ErrnoText());
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Unlike ReadFd, an error returns the count so far and leaves errno for TFdStream::Write to
// record.
size_t WriteFd(int fd, const void* buffer, size_t count)
{
    size_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t SeekFd(int fd, int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (r < 0)
        throw EStreamError("Stream seek error: " + ErrnoText());
    return r;
}

// "a.txt" gives ".", "/a" gives "/", and "d/s/a" gives "d/s"; callers append "/" and a name.
std::string FolderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Seeks to the end and back to the saved position. For a descriptor that cannot seek, SeekFd
// raises.
int64_t TStream::Size()
{
    int64_t pos = Position();
    int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return end;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, size_t count)
{
    // A count of 0 never calls Read, so an empty read cannot raise.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count)
{
    if (count != 0 && Write(buffer, count) != count) {
        const std::string why = WriteFailureReason();
        throw EWriteError(why.empty() ? "Stream write error" : "Stream write error: " + why);
    }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Rewinds source and copies all of it in 64 KiB chunks. For a 100 KiB source that is 65536
    // bytes, then 36864 bytes. A short source raises through ReadBuffer.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<uint8_t> buf(64 * 1024);
    int64_t left = count;
    while (left > 0) {
        size_t chunk = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
        source.ReadBuffer(buf.data(), chunk);
        WriteBuffer(buf.data(), chunk);
        left -= static_cast<int64_t>(chunk);
    }
    return count;
}

uint8_t TStream::ReadByte()
{
    uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

void TStream::WriteByte(uint8_t b) { WriteBuffer(&b, 1); }

uint16_t TStream::ReadWordLE()
{
    uint8_t b[2];
    ReadBuffer(b, 2);
    // The bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TStream::ReadDWordLE()
{
    uint8_t b[4];
    ReadBuffer(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

void TStream::WriteWordLE(uint16_t v)
{
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    WriteBuffer(b, 2);
}

void TStream::WriteDWordLE(uint32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBuffer(b, 4);
}

// ---- TMemoryStream

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    // Seek allows a position past the end, where reads give 0 bytes.
    if (pos_ >= data_.size())
        return 0;
    size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    // Growing fills any gap with zeros: size 4, position 10 and a 2-byte write give size 12, with
    // bytes 4 to 9 zero.
    if (pos_ + count > data_.size())
        data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent   ? static_cast<int64_t>(pos_)
                                                      : static_cast<int64_t>(data_.size());
    int64_t target = base + offset;
    // Only a negative target is refused; past the end is allowed.
    if (target < 0)
        throw EStreamError("Stream seek error");
    pos_ = static_cast<size_t>(target);
    return target;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    data_.resize(static_cast<size_t>(newSize));
    // After shrinking, the position is clamped to the new end.
    if (pos_ > data_.size())
        pos_ = data_.size();
}

void TMemoryStream::LoadFromFile(const std::string& path)
{
    data_ = ReadWholeFile(path, std::numeric_limits<uint32_t>::max());
    pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const
{
    WriteWholeFile(path, data_.data(), data_.size());
}

// ---- TFdStream

TFdStream::~TFdStream()
{
    // fd_ is -1 after ReleaseFd, so a handed-off descriptor is not closed here.
    if (fd_ >= 0)
        ::close(fd_);
}

size_t TFdStream::Read(void* buffer, size_t count)
{
    if (fd_ < 0)
        throw EReadError("Stream read error: file closed");
    return ReadFd(fd_, buffer, count);
}

size_t TFdStream::Write(const void* buffer, size_t count)
{
    if (fd_ < 0)
        throw EWriteError("Stream write error: file closed");
    // Cleared so that a write returning 0 without an error reads as "short write" rather than an
    // earlier errno.
    errno = 0;
    const size_t done = WriteFd(fd_, buffer, count);
    if (done < count)
        writeError_ = errno ? ErrnoText() : "short write";
    return done;
}

int64_t TFdStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (fd_ < 0)
        throw EStreamError("Stream seek error: file closed");
    return SeekFd(fd_, offset, origin);
}

void TFdStream::SetSize(int64_t newSize)
{
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EWriteError("Cannot set the size of \"" + name_ + "\"");
}

// fd_ becomes -1 first, so later calls and the destructor treat the stream as closed.
int TFdStream::ReleaseFd()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& path, TFileMode mode)
{
    name_ = path;
    switch (mode) {
    case TFileMode::fmOpenRead:
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw EFOpenError("Cannot open file \"" + path + "\". " + ErrnoText());
        break;
    case TFileMode::fmOpenReadWrite:
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            throw EFOpenError("Cannot open file \"" + path + "\". " + ErrnoText());
        break;
    case TFileMode::fmCreate:
        // An existing file is truncated; a new one gets 0666 less the umask.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file \"" + path + "\". " + ErrnoText());
        break;
    }
    struct stat st {};
    // Opening a directory read-only can succeed, so fstat catches it. ReleaseFd keeps the base
    // destructor from closing the descriptor a second time.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(ReleaseFd());
        throw EFOpenError("Cannot open file \"" + path + "\". Is a directory");
    }
}

void TFileStream::Close()
{
    if (fd_ < 0)
        return;
    // A failed close means the data may not have reached the file, so it raises.
    if (::close(ReleaseFd()) != 0)
        throw EWriteError("Error closing \"" + name_ + "\": " + ErrnoText());
}

// ---- TAtomicFileStream

namespace {

std::atomic<bool> namedTemporaryFilesOnly{false};

// Six letters for a temporary name, from the kernel's generator.
std::string RandomLetters()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t bytes[6];
    // If getrandom fails, the clock and pid are mixed in instead; a name taken already fails
    // O_EXCL and callers try again.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const auto t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<uint8_t>((t >> (i * 8)) ^ static_cast<uint64_t>(::getpid()));
    }
    std::string text;
    for (uint8_t b : bytes)
        text += kLetters[b % (sizeof kLetters - 1)];
    return text;
}

std::string HiddenTemporaryName(const std::string& target)
{
    // "dir/out.bin" gives "dir/.out.bin." followed by six letters.
    return FolderOf(target) + "/." + NameOf(target) + "." + RandomLetters();
}

// Links an unnamed file under name: through /proc where it is mounted, else by the
// descriptor itself (which needs a privilege most users lack).
bool LinkUnnamed(int fd, const std::string& name)
{
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    // Linking the /proc entry with AT_SYMLINK_FOLLOW names the open file itself.
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // errno stays EEXIST so that LinkIntoPlace can try another name.
    if (errno == EEXIST)
        return false;
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

void UseNamedTemporaryFilesOnly(bool namedOnly) { namedTemporaryFilesOnly = namedOnly; }

std::string FollowLinks(const std::string& path)
{
    std::string p = path;
    // The kernel's own limit on links followed in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        // st_size is the link text's length. A result that fills the buffer means the link changed
        // in between, and then the path is returned as it stands.
        std::vector<char> text(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        const ssize_t n = ::readlink(p.c_str(), text.data(), text.size());
        if (n < 0 || static_cast<size_t>(n) >= text.size())
            return p;
        const std::string target(text.data(), static_cast<size_t>(n));
        // A relative target is resolved against the link's own folder.
        p = !target.empty() && target[0] == '/' ? target : FolderOf(p) + "/" + target;
    }
    throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(ELOOP));
}

TAtomicFileStream::TAtomicFileStream(const std::string& targetPath)
{
    name_ = targetPath;
    final_ = FollowLinks(targetPath);
    const auto refuse = [&](const std::string& why) {
        throw EFCreateError("Cannot create file \"" + targetPath + "\". " + why);
    };
    struct stat st {};
    // When stat fails, the target is taken as new.
    if (::stat(final_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            refuse(std::strerror(EISDIR));
        // A device or pipe (say /dev/full or /dev/stdout) cannot be replaced by a rename:
        // write to it directly.
        if (!S_ISREG(st.st_mode)) {
            // WritesDirectly becomes true, because no temporary file exists.
            fd_ = ::open(final_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd_ < 0)
                refuse(ErrnoText());
            return;
        }
        // The rename would replace a file that may not be written; say so as writing would.
        if (::faccessat(AT_FDCWD, final_.c_str(), W_OK, AT_EACCESS) != 0)
            refuse(ErrnoText());
        targetExisted_ = true;
    }
    // The temporary file goes in the final file's folder, so the link and the rename stay on one
    // file system.
    OpenTemporary(FolderOf(final_));
    if (targetExisted_) {
        // The owner first: changing it may clear set-id bits that the mode then restores.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Only a privileged process may give a file away; the new file stays ours.
        }
        // 07777 keeps the permission, set-id and sticky bits and drops the file type.
        if (::fchmod(fd_, st.st_mode & 07777) != 0) {
            // Nothing more to try: the file keeps the mode it was made with.
        }
    }
}

void TAtomicFileStream::OpenTemporary(const std::string& folder)
{
    if (!namedTemporaryFilesOnly) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            unnamed_ = true;
            return;
        }
        // Other errors (a missing folder, no permission) are the answer for a named file too.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw EFCreateError("Cannot create file \"" + name_ + "\". " + ErrnoText());
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = HiddenTemporaryName(final_);
        // O_EXCL never reuses an existing file, and O_NOFOLLOW refuses a link at that name; any
        // error other than EEXIST ends the attempts.
        fd_ = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = temp;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    throw EFCreateError("Cannot create file \"" + name_ + "\". " + ErrnoText());
}

TAtomicFileStream::~TAtomicFileStream()
{
    // An unnamed file vanishes with its data once closed; a named temporary file is removed unless
    // it was committed.
    if (fd_ >= 0)
        ::close(ReleaseFd());
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
}

bool TAtomicFileStream::LinkIntoPlace()
{
    // A new target gets the file's name at once; an existing one is replaced by a rename
    // from a name of its own, so readers see the old or the new file, never a mix.
    if (!targetExisted_ && LinkUnnamed(fd_, final_))
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = HiddenTemporaryName(final_);
        if (LinkUnnamed(fd_, temp)) {
            temp_ = temp;
            return false;
        }
        if (errno != EEXIST)
            break;
    }
    throw EWriteError("Cannot write \"" + name_ + "\": " + ErrnoText());
}

void TAtomicFileStream::Commit()
{
    if (committed_)
        return;
    if (fd_ < 0)
        throw EWriteError("Cannot write \"" + name_ + "\": file closed");
    // Linking needs the open descriptor, so it comes before the close. A named temporary file is
    // already linked, and a direct device write is only closed.
    const bool linkedAsTarget = unnamed_ && LinkIntoPlace();
    const int fd = ReleaseFd();
    if (::close(fd) != 0) {
        const std::string why = ErrnoText();
        // The data may be incomplete, so it is not left under the target's name; a temporary name
        // is removed by the destructor.
        if (linkedAsTarget)
            ::unlink(final_.c_str());
        throw EWriteError("Cannot write \"" + name_ + "\": " + why);
    }
    if (!temp_.empty() && ::rename(temp_.c_str(), final_.c_str()) != 0)
        throw EWriteError("Cannot write \"" + name_ + "\": " + ErrnoText());
    // Makes a second Commit a no-op and keeps the destructor from unlinking.
    committed_ = true;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes)
{
    TFileStream f(path, TFileMode::fmOpenRead);
    int64_t size = f.Size();
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes)
        throw EReadError("File too large: \"" + path + "\"");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // Read loops until end of file, and the vector is trimmed if the file shrank.
    size_t got = f.Read(data.data(), data.size());
    data.resize(got);
    return data;
}

void WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    // If WriteBuffer raises, the stream's destructor leaves the target untouched.
    TAtomicFileStream out(path);
    out.WriteBuffer(data, size);
    out.Commit();
}

}  // namespace platform
