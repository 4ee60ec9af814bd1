// Fuzzes the movie readers over memory: the header reader with its inflate window and
// colour walk, the sound tag walk, and the decompression copy of small movies.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "swf/sound_tags.h"
#include "swf/swf_decompress.h"
#include "swf/swf_header_reader.h"

namespace {

// Checks what the walk reports: pieces inside the movie, streams numbered 1, 2, 3...
class CheckingSink : public swf::TSoundSink {
public:
    explicit CheckingSink(int64_t size) : size_(size) {}
    void EventSound(uint16_t, const std::string& ext, swf::TMovieBytes d) override
    {
        Check(d);
        if (ext != ".WAV" && ext != ".MP3")
            std::abort();
    }
    void StreamData(int number, const std::string& ext, swf::TMovieBytes d) override
    {
        Check(d);
        if (number != ended_ + 1 || (open_ && ext != ext_))
            std::abort();
        open_ = true;
        ext_ = ext;
    }
    void StreamEnd(int number) override
    {
        if (!open_ || number != ended_ + 1)
            std::abort();
        open_ = false;
        ended_ = number;
    }

private:
    void Check(swf::TMovieBytes d) const
    {
        if (d.length <= 0 || d.offset < 0 || d.offset + d.length > size_)
            std::abort();
    }
    int64_t size_;
    int ended_ = 0;
    bool open_ = false;
    std::string ext_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    {
        platform::TMemoryStream movie(bytes);
        swf::TSWFHeader header;
        try {
            swf::ReadSwfHeader(movie, header);
            if (!header.BgColor.HexText.empty() && header.BgColor.HexText.size() != 6)
                std::abort();
        } catch (const platform::Exception&) {
        }
    }
    {
        platform::TMemoryStream movie(bytes);
        CheckingSink sink(static_cast<int64_t>(size));
        try {
            swf::WalkSoundTags(movie, sink);
        } catch (const platform::Exception&) {
        }
    }
    // The copy is as long as the header says; keep it small enough for memory.
    if (size >= 8 && (data[6] | data[7]) == 0) {
        platform::TMemoryStream movie(bytes);
        platform::TMemoryStream copy;
        try {
            swf::DecompressSwf(movie, copy);
            const uint32_t length = data[4] | (data[5] << 8) | (data[6] << 16);
            if (copy.Size() != (length > 8 ? length : 8))
                std::abort();
        } catch (const platform::Exception&) {
        }
    }
    return 0;
}
