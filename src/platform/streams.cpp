#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/exceptions.h"

namespace platform {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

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
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file \"" + path + "\". " + ErrnoText());
        break;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(ReleaseFd());
        throw EFOpenError("Cannot open file \"" + path + "\". Is a directory");
    }
}

void TFileStream::Close()
{
    if (fd_ < 0)
        return;
    if (::close(ReleaseFd()) != 0)
        throw EWriteError("Error closing \"" + name_ + "\": " + ErrnoText());
}

// ---- TAtomicFileStream

TAtomicFileStream::TAtomicFileStream(const std::string& targetPath)
{
    name_ = targetPath;
    // A device or pipe (say /dev/full or /dev/stdout) cannot be replaced by a rename:
    // write to it directly.
    struct stat st {};
    if (::stat(targetPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            throw EFCreateError("Cannot create file \"" + targetPath + "\". Is a directory");
        fd_ = ::open(targetPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file \"" + targetPath + "\". " + ErrnoText());
        return;
    }
    std::string pattern = FolderOf(targetPath) + "/." + NameOf(targetPath) + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = ::mkstemp(buf.data());
    if (fd_ < 0)
        throw EFCreateError("Cannot create file \"" + targetPath + "\". " + ErrnoText());
    temp_ = buf.data();
    // mkstemp makes 0600; an output file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

TAtomicFileStream::~TAtomicFileStream()
{
    if (fd_ >= 0)
        ::close(ReleaseFd());
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
}

void TAtomicFileStream::Commit()
{
    if (committed_)
        return;
    if (fd_ < 0)
        throw EWriteError("Cannot write \"" + name_ + "\": file closed");
    const int fd = ReleaseFd();
    if (::close(fd) != 0)
        throw EWriteError("Cannot write \"" + name_ + "\": " + ErrnoText());
    if (!temp_.empty() && ::rename(temp_.c_str(), name_.c_str()) != 0)
        throw EWriteError("Cannot write \"" + name_ + "\": " + ErrnoText());
    committed_ = true;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes)
{
    TFileStream f(path, TFileMode::fmOpenRead);
    int64_t size = f.Size();
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes)
        throw EReadError("File too large: \"" + path + "\"");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    size_t got = f.Read(data.data(), data.size());
    data.resize(got);
    return data;
}

void WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    TAtomicFileStream out(path);
    out.WriteBuffer(data, size);
    out.Commit();
}

}  // namespace platform
