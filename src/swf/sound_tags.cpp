#include "swf/sound_tags.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "swf/swf_errors.h"
#include "swf/swf_records.h"

namespace swf {

const char* const kMsgCompressedSwf = "swf文件是压缩格式的,暂不支持!";
const char* const kMsgNotSwf = "不是一个合法的swf文件!";
const char* const kMsgSwfBelowVersion5 =
    "该SWF文件不是Flash 5以上版本，本程序当前仅识别Flash 5以上格式SWF文件!";
const char* const kMsgNoSound = "该SWF文件中未找到音频!";

namespace {

// Random access to the movie through one read-ahead buffer, so walking many small tags
// costs few system calls. The sink may move the stream's position between calls.
class TMovieReader {
public:
    explicit TMovieReader(platform::TStream& movie) : movie_(movie), size_(movie.Size()), buffer_(64 * 1024) {}

    int64_t Size() const { return size_; }

    // Copies count bytes at pos (pos + count <= Size()).
    void ReadAt(int64_t pos, uint8_t* dest, size_t count)
    {
        if (pos < start_ || pos + int64_t(count) > start_ + int64_t(length_)) {
            movie_.SetPosition(pos);
            length_ = movie_.Read(buffer_.data(), buffer_.size());
            start_ = pos;
            if (length_ < count)
                throw platform::EReadError("Stream read error");
        }
        std::memcpy(dest, buffer_.data() + (pos - start_), count);
    }

private:
    platform::TStream& movie_;
    int64_t size_;
    std::vector<uint8_t> buffer_;
    int64_t start_ = 0;
    size_t length_ = 0;
};

// The extension a sound format byte chooses; formats 3 and up keep the last one chosen.
void ChooseExtension(uint8_t formatByte, std::string& extension)
{
    switch (formatByte >> 4) {
    case 0:
    case 1:
        extension = ".WAV";
        break;
    case 2:
        extension = ".MP3";
        break;
    default:
        break;
    }
}

constexpr int kMp3Format = 2;
// An MP3 stream block starts with its sample count and seek samples.
constexpr int64_t kMp3BlockPrefix = 4;

}  // namespace

void WalkSoundTags(platform::TStream& movie, TSoundSink& sink)
{
    TMovieReader reader(movie);
    const int64_t size = reader.Size();

    uint8_t head[9] = {};
    reader.ReadAt(0, head, static_cast<size_t>(std::min<int64_t>(size, sizeof head)));
    if (size >= 3 && std::memcmp(head, "CWS", 3) == 0)
        throw ESwfError(kMsgCompressedSwf);
    if (size < 4 || std::memcmp(head, "FWS", 3) != 0)
        throw ESwfError(kMsgNotSwf);
    if (head[3] < 5)
        throw ESwfError(kMsgSwfBelowVersion5);
    if (size < 9)
        throw ESwfError(kMsgNotSwf);
    const int nbits = head[8] >> 3;
    int64_t pos = 12 + (5 + 4 * nbits + 7) / 8;
    if (size < pos)
        throw ESwfError(kMsgNotSwf);

    std::string eventExtension = ".WAV";
    std::string streamExtension = ".WAV";
    bool streamIsMp3 = false;
    bool streamHasData = false;
    int streamNumber = 1;

    auto endStream = [&] {
        if (streamHasData) {
            sink.StreamEnd(streamNumber);
            ++streamNumber;
        }
        streamHasData = false;
    };

    for (;;) {
        uint8_t raw[6] = {};
        if (pos + 2 > size)
            break;
        reader.ReadAt(pos, raw, 2);
        TSWFTagHeader tag;
        ReadTagHeader(raw, 0, tag);
        if (tag.HeaderSize == 6) {
            if (pos + 6 > size)
                break;
            reader.ReadAt(pos, raw, 6);
            ReadTagHeader(raw, 0, tag);
        }
        const int64_t body = pos + tag.HeaderSize;
        const int64_t bodyLength = tag.TagLength;
        if (body + bodyLength > size)
            break;

        if (tag.TagCode == tagEnd)
            break;
        switch (tag.TagCode) {
        case tagDefineSound:
            // Id and format byte are the least a sound needs; shorter tags say nothing.
            if (bodyLength >= 3) {
                uint8_t fields[3];
                reader.ReadAt(body, fields, 3);
                ChooseExtension(fields[2], eventExtension);
                sink.EventSound(static_cast<uint16_t>(fields[0] | (fields[1] << 8)), eventExtension,
                                {body + 2, bodyLength - 2});
            }
            break;
        case tagSoundStreamHead:
        case tagSoundStreamHead2:
            endStream();
            // A head too short for its format byte leaves the format as it was.
            if (bodyLength >= 2) {
                uint8_t fields[2];
                reader.ReadAt(body, fields, 2);
                ChooseExtension(fields[1], streamExtension);
                streamIsMp3 = (fields[1] >> 4) == kMp3Format;
            }
            break;
        case tagSoundStreamBlock: {
            TMovieBytes data{body, bodyLength};
            if (streamIsMp3) {
                data.offset += kMp3BlockPrefix;
                data.length -= kMp3BlockPrefix;
            }
            if (data.length > 0) {
                sink.StreamData(streamNumber, streamExtension, data);
                streamHasData = true;
            }
            break;
        }
        default:
            break;
        }
        pos = body + bodyLength;
    }
    endStream();
}

}  // namespace swf
