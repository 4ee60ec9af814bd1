/*
 * Decodes one frame's GIF LZW data into palette indices, pulling bytes from the stream one
 * sub-block at a time. ReadIndices drives the work. It asks NextStringCode for the next code,
 * which reads bits through ReadCodeBits (refilled by FillBlock), handles Clear and End, and
 * updates the table. WriteString then expands that code's string into the caller's buffer, or into
 * pending_ when it does not fit. A known code's table entry is added only after its string is
 * written, because the entry's suffix is that string's first index. Once Stop records a result,
 * every later call returns it without reading.
 */
#include "gif/lzw_stream_decoder.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_exception.h"
#include "gif/gif_item.h"
#include "gif/stream_bytes.h"

namespace gif {

namespace {

// The largest code a 12-bit width can express; AddEntry adds nothing past it.
constexpr int kMaxCode = 4095;

}  // namespace

TLZWDecoder::TLZWDecoder(platform::TStream& stream, int minCodeSize, const TGIFItem& reporter)
    : stream_(stream),
      reporter_(reporter),
      minCodeSize_(minCodeSize),
      clear_(1 << minCodeSize),
      end_(clear_ + 1),
      prefix_(std::make_unique<uint16_t[]>(kCodes)),
      suffix_(std::make_unique<uint8_t[]>(kCodes)),
      len_(std::make_unique<uint16_t[]>(kCodes)),
      pending_(std::make_unique<uint8_t[]>(kCodes + 1))
{
    ResetTable();
}

void TLZWDecoder::ResetTable()
{
    for (int i = 0; i < clear_; ++i) {
        prefix_[i] = 0;
        suffix_[i] = static_cast<uint8_t>(i);
    }
    // Zeroing from Clear up drops strings from before the Clear, so an undefined code expands to
    // one index 0 instead of stale data.
    std::fill(prefix_.get() + clear_, prefix_.get() + kCodes, uint16_t{0});
    std::fill(suffix_.get() + clear_, suffix_.get() + kCodes, uint8_t{0});
    std::fill(len_.get(), len_.get() + kCodes, uint16_t{1});
    width_ = minCodeSize_ + 1;
    // For example, minCodeSize 2 gives Clear 4, End 5, next_ 6 and width 3; the width becomes 4
    // once next_ reaches 8.
    limit_ = 2 * clear_;
    next_ = clear_ + 2;
    afterClear_ = true;
}

void TLZWDecoder::FillBlock()
{
    uint8_t length = 0;
    if (!TryGetStreamByte(stream_, length)) {
        endOfData_ = true;
        dataCut_ = true;
        reporter_.ReportWarning(1, msg::PrematureEnd);
        return;
    }
    if (length == 0) {
        endOfData_ = true;
        return;
    }
    // Only the bytes the stream still has are read, so a length byte larger than the rest of the
    // file yields a short block and marks the data as cut.
    const int64_t left = stream_.Size() - stream_.Position();
    int n = length;
    if (left < n) {
        reporter_.ReportWarning(1, msg::PrematureEnd);
        n = static_cast<int>(std::max<int64_t>(left, 0));
        endOfData_ = true;
        dataCut_ = true;
    }
    blockLength_ = static_cast<int>(stream_.Read(block_, static_cast<size_t>(n)));
    blockPos_ = 0;
}

int TLZWDecoder::ReadCodeBits(int width)
{
    // The code stream is taken to start with a Clear, whether or not it does.
    if (firstCall_) {
        firstCall_ = false;
        return clear_;
    }
    while (bitCount_ < width) {
        if (blockPos_ < blockLength_) {
            // Each byte enters above the bits already held, so codes come out least significant
            // bit first. As widths never exceed 12, bitCount_ stays below 20.
            bits_ |= static_cast<uint32_t>(block_[blockPos_++]) << bitCount_;
            bitCount_ += 8;
            continue;
        }
        if (endOfData_) {
            // Data cut off by the end of the stream was reported as such already.
            if (bitCount_ == 0 && !dataCut_)
                reporter_.ReportWarning(1, msg::DecoderUnderrun);
            return -1;
        }
        FillBlock();
    }
    const int code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    bitCount_ -= width;
    return code;
}

void TLZWDecoder::SkipToTerminator()
{
    // A stream that ended, or a block cut short, leaves nothing to skip.
    if (endOfData_)
        return;
    endOfData_ = true;
    for (;;) {
        uint8_t length = 0;
        if (!TryGetStreamByte(stream_, length) || length == 0)
            return;
        const int64_t pos = stream_.Position();
        const int64_t size = stream_.Size();
        // A block that runs past the end leaves the position at the stream's end rather than
        // beyond it.
        if (length > size - pos) {
            stream_.SetPosition(size);
            return;
        }
        stream_.SetPosition(pos + length);
    }
}

int TLZWDecoder::Stop(int result)
{
    // Only End needs skipping; kNoMoreData means endOfData_ is already set.
    if (result == kEndCode)
        SkipToTerminator();
    stopResult_ = result;
    return result;
}

void TLZWDecoder::AddEntry(int prefix, uint8_t suffix)
{
    // A full table keeps its entries and its 12-bit width until the next Clear.
    if (next_ > kMaxCode)
        return;
    prefix_[next_] = static_cast<uint16_t>(prefix);
    suffix_[next_] = suffix;
    // The cap keeps every length within kCodes, which is the room pending_ has.
    len_[next_] = static_cast<uint16_t>(std::min(len_[prefix] + 1, kCodes));
    ++next_;
    // For example, with Clear 4, adding entry 7 makes next_ 8, which equals limit_, so the next
    // code is read 4 bits wide. Once limit_ reaches 4096 the width stays at 12.
    if (next_ >= limit_ && limit_ <= kMaxCode) {
        limit_ *= 2;
        ++width_;
    }
}

void TLZWDecoder::WriteString(int code, uint8_t* out) const
{
    // Every entry's length is its prefix's plus one, so the walk ends on a length-1 entry.
    for (int i = len_[code] - 1; i > 0; --i) {
        out[i] = suffix_[code];
        const int prefix = prefix_[code];
        if (prefix == code)
            RaiseGifError(msg::CircularTableEntry);
        code = prefix;
    }
    out[0] = suffix_[code];
}

int TLZWDecoder::NextStringCode()
{
    if (stopResult_ != 0)
        return stopResult_;
    int code = ReadCodeBits(width_);
    // Consecutive Clears each reset the table. The first call always reports a Clear, so decoding
    // starts from a fresh table.
    while (code == clear_) {
        ResetTable();
        code = ReadCodeBits(width_);
    }
    if (code < 0)
        return Stop(kNoMoreData);
    if (code == end_)
        return Stop(kEndCode);
    if (afterClear_) {
        // Only the roots have entries yet; anything else reads as one index 0.
        afterClear_ = false;
        oldCode_ = code;
        firstIndex_ = suffix_[code];
        return code;
    }
    const int incoming = code;
    // Any code at or past next_ is treated as next_.
    if (code >= next_) {
        // Not in the table yet: the previous string plus its own first index, which is
        // exactly the entry made now (KwKwK).
        code = next_;
        AddEntry(oldCode_, firstIndex_);
    } else {
        // The entry (previous string + this string's first index) follows the writing.
        entryPrefix_ = oldCode_;
        entryPending_ = true;
    }
    oldCode_ = incoming;
    return code;
}

int TLZWDecoder::ReadIndices(uint8_t* dest, int count)
{
    int done = 0;
    // Leftovers of a string split by an earlier call are served first.
    if (pendingPos_ < pendingLen_) {
        const int n = std::min(pendingLen_ - pendingPos_, count);
        std::memcpy(dest, pending_.get() + pendingPos_, static_cast<size_t>(n));
        pendingPos_ += n;
        done = n;
    }
    while (done < count) {
        const int code = NextStringCode();
        if (code < 0)
            break;
        const int len = len_[code];
        const bool fits = len <= count - done;
        uint8_t* out = fits ? dest + done : pending_.get();
        WriteString(code, out);
        // This is taken after writing, so both a pending entry and the next KwKwK case use the
        // string just written.
        firstIndex_ = out[0];
        if (entryPending_) {
            entryPending_ = false;
            AddEntry(entryPrefix_, firstIndex_);
        }
        if (fits) {
            done += len;
        } else {
            // The whole string sits in pending_; only its first n indices go out now. For example,
            // count 3, done 1 and len 5 copy 2 indices and leave pendingPos_ 2, pendingLen_ 5.
            const int n = count - done;
            std::memcpy(dest + done, out, static_cast<size_t>(n));
            pendingPos_ = n;
            pendingLen_ = len;
            done = count;
        }
    }
    return done;
}

}  // namespace gif
