#pragma once
// The GIF LZW decompressor of the file reader: it reads one frame's image data from a
// stream, codes least significant bit first across the data sub-blocks, the table growing
// from Clear + 2 up to 4095 and the code width from minimum code size + 1 up to 12.
// Damaged data is read as far as it goes.
#include <cstdint>
#include <memory>

#include "platform/streams.h"

namespace gif {

class TGIFItem;

class TLZWDecoder {
public:
    // Why the indices stopped, besides the caller having all it asked for.
    static constexpr int kNoMoreData = -1;  // "Premature end of data" or "Decoder bit buffer under-run" warned
    static constexpr int kEndCode = -2;     // the End code was read; the rest of the data was skipped

    // minCodeSize is 2..8. Warnings go to the reporter's picture.
    TLZWDecoder(platform::TStream& stream, int minCodeSize, const TGIFItem& reporter);

    // Fills up to count indices; fewer when the data stops (StopResult then says why).
    // Once stopped, nothing more is read. A table entry that is its own prefix fails
    // with "Circular decoder table entry".
    int ReadIndices(uint8_t* dest, int count);
    int StopResult() const { return stopResult_; }
    // The next index, or kNoMoreData or kEndCode.
    int NextPixelIndex()
    {
        uint8_t index = 0;
        return ReadIndices(&index, 1) == 1 ? index : stopResult_;
    }

    // Consumes the image data up to and including its block terminator, unless it was
    // read already: extra codes after the last pixel must not be taken for blocks.
    void SkipToTerminator();

private:
    // The code whose string comes next, the table updated for it; or a stop result.
    int NextStringCode();
    // Writes the string of code, len_[code] indices, at out.
    void WriteString(int code, uint8_t* out) const;
    void AddEntry(int prefix, uint8_t suffix);
    // The next code of the given width, or -1 when the data ran out.
    int ReadCodeBits(int width);
    void FillBlock();
    void ResetTable();
    int Stop(int result);

    platform::TStream& stream_;
    const TGIFItem& reporter_;
    const int minCodeSize_;
    const int clear_;
    const int end_;
    int width_ = 0;
    int next_ = 0;
    int limit_ = 0;
    int oldCode_ = 0;
    uint8_t firstIndex_ = 0;  // first index of the last string written
    bool afterClear_ = true;
    bool entryPending_ = false;  // a known code's entry waits for its first index
    int entryPrefix_ = 0;

    // Entries below Clear are the roots (length 1, suffix the index itself); entries not
    // made since the last Clear read as one index 0.
    static constexpr int kCodes = 4096;
    std::unique_ptr<uint16_t[]> prefix_;
    std::unique_ptr<uint8_t[]> suffix_;
    std::unique_ptr<uint16_t[]> len_;
    // A string longer than the room left in the caller's buffer waits here.
    std::unique_ptr<uint8_t[]> pending_;
    int pendingPos_ = 0;
    int pendingLen_ = 0;

    // Bit reader: the current sub-block, and bits taken from it not yet used.
    uint8_t block_[255] = {};
    int blockLength_ = 0;
    int blockPos_ = 0;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    bool firstCall_ = true;
    bool endOfData_ = false;  // the block terminator or the end of the stream was met
    bool dataCut_ = false;    // the stream ended inside the image data
    int stopResult_ = 0;      // 0 while indices keep coming
};

}  // namespace gif
