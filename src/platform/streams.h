#pragma once
// Seekable byte streams. ReadBuffer and WriteBuffer raise on a short transfer;
// the plain Read and Write report how much moved.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);
    // Why the last write fell short, when the stream knows ("No space left on device").
    virtual std::string WriteFailureReason() const { return ""; }

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    // Copies count bytes from source (all of it from its start when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);

    uint8_t ReadByte();
    void WriteByte(uint8_t b);
    uint16_t ReadWordLE();
    uint32_t ReadDWordLE();
    void WriteWordLE(uint16_t v);
    void WriteDWordLE(uint32_t v);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t newSize) override;
    void Clear() { data_.clear(); pos_ = 0; }

    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }
    const uint8_t* Memory() const { return data_.data(); }

    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

enum class TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

// A stream over an open file descriptor; the descriptor is closed with the stream.
class TFdStream : public TStream {
public:
    ~TFdStream() override;
    TFdStream(const TFdStream&) = delete;
    TFdStream& operator=(const TFdStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    std::string WriteFailureReason() const override { return writeError_; }

protected:
    TFdStream() = default;
    // Hands the descriptor to the caller (it is no longer closed by the stream).
    int ReleaseFd();
    int fd_ = -1;
    std::string name_;  // for messages

private:
    std::string writeError_;
};

class TFileStream : public TFdStream {
public:
    TFileStream(const std::string& path, TFileMode mode);
    // Closes, raising EWriteError when the data did not reach the file.
    void Close();
    const std::string& FileName() const { return name_; }
};

// Output per the project's rule: the data goes to a file that has no name until Commit,
// which links it into the target's folder and renames it over the target. Without Commit
// the target is untouched, and nothing is left behind, however the process ends. Where the
// file system cannot make unnamed files, a hidden temporary name beside the target stands
// in, removed when the stream is destroyed.
// A symbolic link is written through: the file it names is replaced, the link stays. A
// target that exists keeps its permission bits (and its owner and group where allowed);
// a new file gets 0666 less the umask. A target that may not be written is refused at once
// with the system's reason, as writing to it would be.
class TAtomicFileStream : public TFdStream {
public:
    explicit TAtomicFileStream(const std::string& targetPath);
    ~TAtomicFileStream() override;
    void Commit();
    const std::string& TargetPath() const { return name_; }
    // The file that Commit replaces: the target, or the file its links lead to.
    const std::string& FinalPath() const { return final_; }
    // True for a device or pipe, which is written directly: it cannot seek back.
    bool WritesDirectly() const { return !unnamed_ && temp_.empty(); }

private:
    void OpenTemporary(const std::string& folder);
    // Gives the unnamed file a name: the target's (true) or a temporary one to rename.
    bool LinkIntoPlace();
    std::string final_;
    std::string temp_;  // the named temporary file, when the file system gives no unnamed ones
    bool unnamed_ = false;
    bool targetExisted_ = false;
    bool committed_ = false;
};

// Tests take the named-temporary-file path that file systems without unnamed files take.
void UseNamedTemporaryFilesOnly(bool namedOnly);

// The file a path leads to after following its symbolic links (the path itself when it is
// none); the last link's target may not exist yet. Raises EFCreateError on a link loop.
std::string FollowLinks(const std::string& path);

// Reads a whole file, refusing files larger than maxBytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes);
// Writes a whole file atomically (temporary name, rename).
void WriteWholeFile(const std::string& path, const void* data, size_t size);

}  // namespace platform
