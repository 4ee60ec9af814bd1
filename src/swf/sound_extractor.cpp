/*
 * Writes each sound that WalkSoundTags reports to its own file, with TSoundFileWriter as the sink.
 * Each event sound becomes one atomic file. Stream blocks are appended to a single open atomic
 * file, which StreamEnd commits, so a stream appears under its name only when it is complete. Copy
 * seeks the movie stream itself for every range, because the walker's reader also moves that
 * stream's position.
 */
#include "swf/sound_extractor.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/streams.h"
#include "swf/movie_file.h"
#include "swf/sound_tags.h"
#include "swf/swf_errors.h"
#include "utility/path_helpers.h"

namespace swf {

namespace {

// Copies each sound from the movie into its own file.
class TSoundFileWriter : public TSoundSink {
public:
    TSoundFileWriter(platform::TStream& movie, std::string baseName) : movie_(movie), baseName_(std::move(baseName)) {}

    void EventSound(uint16_t soundId, const std::string& extension, TMovieBytes data) override
    {
        // The name is committed only after the whole range is copied; if Copy throws, the file
        // never appears under its name.
        platform::TAtomicFileStream out(baseName_ + "_SOUND" + std::to_string(soundId) + extension);
        Copy(data, out);
        out.Commit();
        ++filesWritten_;
    }

    void StreamData(int number, const std::string& extension, TMovieBytes data) override
    {
        // The first block of a stream opens its file; later blocks with the same number append to
        // it.
        if (!stream_)
            stream_ = std::make_unique<platform::TAtomicFileStream>(baseName_ + "_StreamSound" +
                                                                    std::to_string(number) + extension);
        Copy(data, *stream_);
    }

    void StreamEnd(int) override
    {
        // WalkSoundTags ends only streams that received data, so stream_ is always set when this
        // runs.
        stream_->Commit();
        stream_.reset();
        ++filesWritten_;
    }

    int FilesWritten() const { return filesWritten_; }

private:
    void Copy(TMovieBytes data, platform::TStream& out)
    {
        // One buffer for the whole movie: stream blocks are small and many.
        movie_.SetPosition(data.offset);
        // Example: a 150000-byte range is copied as 65536, 65536 and 18928 bytes.
        for (int64_t left = data.length; left > 0;) {
            const size_t chunk = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer_.size())));
            movie_.ReadBuffer(buffer_.data(), chunk);
            out.WriteBuffer(buffer_.data(), chunk);
            left -= static_cast<int64_t>(chunk);
        }
    }

    platform::TStream& movie_;
    std::string baseName_;
    std::unique_ptr<platform::TAtomicFileStream> stream_;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(64 * 1024);
    int filesWritten_ = 0;
};

}  // namespace

bool ExtractSwfSounds(const std::string& swf, const std::string& outPrefix, const std::string& name)
{
    // The output title comes from name when it is given, so the files can be named after a file
    // other than the one read.
    const std::string title = utility::GetFileTitle(name.empty() ? swf : name, false);
    auto movie = OpenMovieFile(swf);
    TSoundFileWriter writer(*movie, outPrefix + title);
    WalkSoundTags(*movie, writer);
    // Zero files means the walk found no DefineSound of at least 3 bytes and no stream block with
    // data.
    if (writer.FilesWritten() == 0)
        throw ESwfError(kMsgNoSound);
    return true;
}

}  // namespace swf
