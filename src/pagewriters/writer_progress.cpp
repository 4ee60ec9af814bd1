#include "pagewriters/writer_progress.h"

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

// errno is cleared before each write, so a value left here belongs to this write
// (a full disk, say); a stream that simply took fewer bytes leaves it 0.
std::string ShortWriteReason(size_t written, size_t wanted)
{
    std::string reason = "Stream write error";
    if (errno != 0)
        return reason + ": " + std::strerror(errno);
    return reason + " (" + std::to_string(written) + " of " + std::to_string(wanted) + " bytes written)";
}

}  // namespace

void TAbortFlag::Set(std::string reason)
{
    if (!Requested)
        Reason = std::move(reason);
    Requested = true;
}

void TAbortFlag::Clear()
{
    Requested = false;
    Reason.clear();
}

bool GuardedWrite(platform::TStream& stream, TAbortFlag& abort, const void* data, size_t length)
{
    if (length == 0)
        return true;
    errno = 0;
    const size_t written = stream.Write(data, length);
    if (written == length)
        return true;
    abort.Set(ShortWriteReason(written, length));
    return false;
}

void CheckedWrite(platform::TStream& stream, const void* data, size_t length)
{
    if (length == 0)
        return;
    errno = 0;
    const size_t written = stream.Write(data, length);
    if (written != length)
        throw platform::EWriteError(ShortWriteReason(written, length));
}

}  // namespace pagewriters
