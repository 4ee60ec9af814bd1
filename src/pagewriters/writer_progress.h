#pragma once
// What the page list hands every writer: an optional progress handler and the abort
// flag that a short write sets, so a writer stops its loops at the next check and the
// page list can report the failure with its reason.
#include <cstddef>
#include <functional>
#include <string>

namespace platform {
class TStream;
}

namespace pagewriters {

struct TAbortFlag {
    bool Requested = false;
    std::string Reason;  // why it was set, for the failure message

    void Set(std::string reason);
    void Clear();
    explicit operator bool() const { return Requested; }
};

struct WriterProgress {
    explicit WriterProgress(TAbortFlag& abort) : Abort(abort) {}

    std::function<void(int percent)> Handler;  // empty: report nothing
    int RowsDone = 0;
    double PercentPerRow = 0;
    TAbortFlag& Abort;
};

// Writes all of data or sets the abort flag with the reason; never raises for a short
// write (a stream that throws still throws). Returns true when everything was written.
bool GuardedWrite(platform::TStream& stream, TAbortFlag& abort, const void* data, size_t length);

// Writes all of data or raises EWriteError with the system's reason.
void CheckedWrite(platform::TStream& stream, const void* data, size_t length);

}  // namespace pagewriters
