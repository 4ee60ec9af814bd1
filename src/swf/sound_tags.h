#pragma once
// Walks the main timeline of an uncompressed movie and reports where its sounds lie:
// every event sound (DefineSound) and every sound stream (a stream head and its blocks).
// It reads; the sink decides what to do with the bytes.
#include <cstdint>
#include <string>

#include "platform/streams.h"

namespace swf {

// Refusal messages, shown to the user as they stand.
extern const char* const kMsgCompressedSwf;
extern const char* const kMsgNotSwf;
extern const char* const kMsgSwfBelowVersion5;
extern const char* const kMsgNoSound;

// A piece of the movie file: offset from its start, and length (> 0).
struct TMovieBytes {
    int64_t offset = 0;
    int64_t length = 0;
};

class TSoundSink {
public:
    virtual ~TSoundSink() = default;
    // An event sound: its format byte, sample count and data. extension is ".WAV" or ".MP3".
    virtual void EventSound(uint16_t soundId, const std::string& extension, TMovieBytes data) = 0;
    // The next piece of stream `number` (counted from 1); the extension does not change
    // until StreamEnd.
    virtual void StreamData(int number, const std::string& extension, TMovieBytes data) = 0;
    // Stream `number` is complete; only streams that got data are ended.
    virtual void StreamEnd(int number) = 0;
};

// Checks the movie (raising ESwfError with the refusal messages above, in their order: a
// compressed movie, not a movie, below version 5, no room for the frame header) and walks its
// top-level tags from the stream's start. Sprites are passed over, so sounds of a movie clip's
// own timeline are not reported. The walk ends at End or where a tag would reach past the data.
void WalkSoundTags(platform::TStream& movie, TSoundSink& sink);

}  // namespace swf
