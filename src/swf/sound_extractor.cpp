#include "swf/sound_extractor.h"

#include <memory>

#include "imaging/path_helpers.h"
#include "platform/streams.h"
#include "swf/movie_file.h"
#include "swf/sound_tags.h"
#include "swf/swf_errors.h"

namespace swf {

namespace {

// Copies each sound from the movie into its own file.
class TSoundFileWriter : public TSoundSink {
public:
    TSoundFileWriter(platform::TStream& movie, std::string baseName) : movie_(movie), baseName_(std::move(baseName)) {}

    void EventSound(uint16_t soundId, const std::string& extension, TMovieBytes data) override
    {
        platform::TAtomicFileStream out(baseName_ + "_SOUND" + std::to_string(soundId) + extension);
        Copy(data, out);
        out.Commit();
        ++filesWritten_;
    }

    void StreamData(int number, const std::string& extension, TMovieBytes data) override
    {
        if (!stream_)
            stream_ = std::make_unique<platform::TAtomicFileStream>(baseName_ + "_StreamSound" +
                                                                    std::to_string(number) + extension);
        Copy(data, *stream_);
    }

    void StreamEnd(int) override
    {
        stream_->Commit();
        stream_.reset();
        ++filesWritten_;
    }

    int FilesWritten() const { return filesWritten_; }

private:
    void Copy(TMovieBytes data, platform::TStream& out)
    {
        if (data.length <= 0)
            return;  // CopyFrom would take 0 as "everything"
        movie_.SetPosition(data.offset);
        out.CopyFrom(movie_, data.length);
    }

    platform::TStream& movie_;
    std::string baseName_;
    std::unique_ptr<platform::TAtomicFileStream> stream_;
    int filesWritten_ = 0;
};

}  // namespace

bool ExtractSwfSounds(const std::string& swf, const std::string& outPrefix, const std::string& name)
{
    const std::string title = imaging::GetFileTitle(name.empty() ? swf : name, false);
    auto movie = OpenMovieFile(swf);
    TSoundFileWriter writer(*movie, outPrefix + title);
    WalkSoundTags(*movie, writer);
    if (writer.FilesWritten() == 0)
        throw ESwfError(kMsgNoSound);
    return true;
}

}  // namespace swf
