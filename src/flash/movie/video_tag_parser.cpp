/*
 * Decodes the fixed fields of DefineVideoStream and VideoFrame tag bodies, in file order.
 */
#include "flash/movie/video_tag_parser.h"

namespace flash {

VideoStreamInfo ParseDefineVideoStream(SwfBitReader& r) {
    VideoStreamInfo info;
    info.characterId = r.U16();
    info.numFrames = r.U16();
    info.width = r.U16();
    info.height = r.U16();
    // The reserved, deblocking and smoothing bit fields together fill one byte before the codec
    // id.
    r.UB(4);  // reserved
    info.deblocking = static_cast<uint8_t>(r.UB(3));
    info.smoothing = r.UB(1);
    info.codecId = r.U8();
    return info;
}

VideoFrameTag ParseVideoFrame(SwfBitReader& r) {
    VideoFrameTag tag;
    tag.streamId = r.U16();
    tag.frameNum = r.U16();
    tag.data = r.Rest();
    return tag;
}

}  // namespace flash
