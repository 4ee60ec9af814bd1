/*
 * Decodes a stream's video packets with libavcodec and returns each good picture as 32-bit pixels
 * at the stream's size. Decode checks sizes against the limits, refuses screen video packets with
 * incomplete blocks, copies the packet into zero-padded memory and sends it; each frame received
 * without decode errors goes to Convert. Convert turns 4:2:0 pictures into pixels itself,
 * deblocking a copy first when the stream wants it, passes any other format through the scaler,
 * and rescales when the picture's size differs from the stream's. Impl owns the codec context,
 * frame, packet and cached scaler for the decoder's lifetime.
 */
#include "flash/video/video_decoder.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "flash/video/h263_deblocking.h"
#include "flash/video/screen_video_blocks.h"
#include "flash/video/yuv_conversion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace flash {
namespace {

// Unknown codec numbers give AV_CODEC_ID_NONE, for which Open finds no decoder.
AVCodecID CodecIdOf(uint8_t codecId) {
    switch (static_cast<VideoCodec>(codecId)) {
    case VideoCodec::SorensonH263: return AV_CODEC_ID_FLV1;
    case VideoCodec::ScreenVideo: return AV_CODEC_ID_FLASHSV;
    case VideoCodec::Vp6: return AV_CODEC_ID_VP6F;  // the Flash variant: not stored upside down
    case VideoCodec::Vp6Alpha: return AV_CODEC_ID_VP6A;
    case VideoCodec::ScreenVideoV2: return AV_CODEC_ID_FLASHSV2;
    }
    return AV_CODEC_ID_NONE;
}

constexpr size_t kScalerSlack = 16;  // pixels

bool IsVp6(uint8_t codecId) {
    return codecId == uint8_t(VideoCodec::Vp6) || codecId == uint8_t(VideoCodec::Vp6Alpha);
}

// Pictures start black: blocks a stream never sends (screen video frames may send only
// some) show so, never whatever the memory held before.
int ZeroedBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
    int result = avcodec_default_get_buffer2(context, frame, flags);
    if (result < 0) return result;
    // Every buffer the frame references is cleared whole, padding included.
    for (AVBufferRef* buffer : frame->buf)
        if (buffer) std::memset(buffer->data, 0, buffer->size);
    return 0;
}

// A movie's broken packets are expected input, not news for the terminal.
void QuietLibraryLog() {
    // call_once sets the level, which applies to the whole library, just once, however many
    // decoders are built and from whichever threads.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

struct VideoDecoder::Impl {
    VideoStreamInfo info;
    VideoLimits limits;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> padded;
    DeblockedPlanes deblocked;
    std::unique_ptr<ScreenVideoBlocks> screenBlocks;  // screen video streams only

    ~Impl() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }

    bool Open() {
        const AVCodec* codec = avcodec_find_decoder(CodecIdOf(info.codecId));
        if (!codec) return false;
        context = avcodec_alloc_context3(codec);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!context || !frame || !packet) return false;
        context->thread_count = 1;  // pictures in order, no worker threads per stream
        context->get_buffer2 = ZeroedBuffer;
        // A backstop behind the header checks; the library counts padded, aligned sizes.
        context->max_pixels = 2 * limits.maxPixels + (int64_t(1) << 16);
        // VP6 with deblocking off also skips the codec's own loop filter; for Sorenson streams
        // deblocking is decided per picture in Convert.
        if (IsVp6(info.codecId) && info.deblocking == uint8_t(VideoDeblocking::Off))
            context->skip_loop_filter = AVDISCARD_ALL;
        return avcodec_open2(context, codec, nullptr) >= 0;
    }

    bool WantsDeblocking(const VideoPacketInfo& header) const {
        if (info.codecId != uint8_t(VideoCodec::SorensonH263)) return false;
        // Apart from the per-packet setting, any setting from Level1 up filters every picture and
        // lower ones filter none.
        if (info.deblocking == uint8_t(VideoDeblocking::AsPacketSays)) return header.deblocking;
        return info.deblocking >= uint8_t(VideoDeblocking::Level1);
    }

    bool Convert(const VideoPacketInfo& header, VideoImage& picture);
    // Any layout the scaler knows to RGB32 at out's size.
    bool Rescale(const uint8_t* const planes[], const int strides[], AVPixelFormat format, int sourceWidth,
                 int sourceHeight, VideoImage& out);
};

VideoDecoder::VideoDecoder(const VideoStreamInfo& info, const VideoLimits& limits) : impl_(std::make_unique<Impl>()) {
    QuietLibraryLog();
    impl_->info = info;
    impl_->limits = limits;
    if (info.codecId == uint8_t(VideoCodec::ScreenVideo) || info.codecId == uint8_t(VideoCodec::ScreenVideoV2))
        impl_->screenBlocks = std::make_unique<ScreenVideoBlocks>(info.codecId == uint8_t(VideoCodec::ScreenVideoV2));
    // With the context freed, every later Decode returns false at its first check.
    if (!impl_->Open()) avcodec_free_context(&impl_->context);
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Decode(std::span<const uint8_t> data, const VideoPacketInfo& header, VideoImage& picture) {
    Impl& d = *impl_;
    if (!d.context || !header.valid || data.empty()) return false;
    // Both the packet's coded size and the stream's declared size must fit the limit; the products
    // are taken in 64 bits so large dimensions cannot overflow.
    if (int64_t(header.codedWidth) * header.codedHeight > d.limits.maxPixels) return false;
    if (int64_t(d.info.width) * d.info.height > d.limits.maxPixels) return false;
    // Keeps the packet plus its padding within the int that holds a packet's size.
    if (data.size() > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) return false;
    // Besides refusing damaged packets, this keeps a keyframe's blocks for later screen video 2
    // blocks primed with them.
    if (d.screenBlocks && !d.screenBlocks->Complete(data, header.keyframe)) return false;

    // The library reads a little past a packet's end; the padding must be zeros.
    d.padded.assign(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(d.padded.data(), data.data(), data.size());
    // Unref resets the packet's fields, flags included, so the key flag never carries over from an
    // earlier packet.
    av_packet_unref(d.packet);
    d.packet->data = d.padded.data();
    d.packet->size = static_cast<int>(data.size());
    if (header.keyframe) d.packet->flags |= AV_PKT_FLAG_KEY;
    if (avcodec_send_packet(d.context, d.packet) < 0) return false;
    bool got = false;
    // Every frame the packet yields is drained; got turns true if any converts, and Convert runs
    // even after an earlier success, so picture ends up holding the last good one.
    while (avcodec_receive_frame(d.context, d.frame) == 0) {
        bool damaged = d.frame->decode_error_flags != 0 || (d.frame->flags & AV_FRAME_FLAG_CORRUPT);
        if (!damaged) got = d.Convert(header, picture) || got;
        av_frame_unref(d.frame);
    }
    return got;
}

bool VideoDecoder::Impl::Convert(const VideoPacketInfo& header, VideoImage& picture) {
    int frameWidth = frame->width, frameHeight = frame->height;
    // The frame's own size is checked again, since the codec sets it and it can differ from the
    // header's.
    if (frameWidth <= 0 || frameHeight <= 0 || int64_t(frameWidth) * frameHeight > limits.maxPixels) return false;
    // Shown at the stream's size. A coded picture padded out to whole macroblocks is cut
    // to it; any other size is scaled.
    int width = info.width ? info.width : frameWidth;
    int height = info.height ? info.height : frameHeight;
    int sourceWidth = frameWidth, sourceHeight = frameHeight;
    // For a 100x75 stream decoded as 112x80, both excesses (12 and 5) are under 16, so the picture
    // is cut to 100x75 without scaling; a 200x150 or a smaller frame is scaled instead.
    if (frameWidth >= width && frameWidth - width < 16 && frameHeight >= height && frameHeight - height < 16) {
        sourceWidth = width;
        sourceHeight = height;
    }

    bool rescaling = sourceWidth != width || sourceHeight != height;
    VideoImage source;
    source.width = sourceWidth;
    source.height = sourceHeight;
    // The scaler's vector code reads a little past the end of the picture it scales.
    source.pixels.resize(size_t(sourceWidth) * sourceHeight + (rescaling ? size_t(sourceWidth) + kScalerSlack : 0));
    auto format = static_cast<AVPixelFormat>(frame->format);
    if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVA420P) {
        YuvPlanes planes{frame->data[0], frame->data[1], frame->data[2], nullptr,
                         frame->linesize[0], frame->linesize[1], frame->linesize[2], 0};
        // Pictures with an alpha plane pass it to the converter and are never deblocked.
        if (format == AV_PIX_FMT_YUVA420P) {
            planes.a = frame->data[3];
            planes.aStride = frame->linesize[3];
        } else if (WantsDeblocking(header)) {
            // Filtered as a copy: the codec's own reference picture stays as decoded.
            deblocked.Filter(frame->data, frame->linesize, frameWidth, frameHeight, header.quantizer);
            planes.y = deblocked.Planes()[0];
            planes.u = deblocked.Planes()[1];
            planes.v = deblocked.Planes()[2];
            planes.yStride = deblocked.Strides()[0];
            planes.uStride = deblocked.Strides()[1];
            planes.vStride = deblocked.Strides()[2];
        }
        // Only the cropped area is converted, read from the planes' top left.
        ConvertYuv420(planes, sourceWidth, sourceHeight, source.pixels.data(), sourceWidth);
    } else {
        // Screen video's BGR pictures (and anything else the codec hands back).
        if (!Rescale(frame->data, frame->linesize, format, sourceWidth, sourceHeight, source)) return false;
        // These pictures carry no alpha of their own, so every pixel is made opaque.
        for (uint32_t& p : source.pixels) p |= 0xFF000000u;
    }
    if (!rescaling) {
        picture = std::move(source);
        return true;
    }
    // Premultiplied pixels scale correctly as they are.
    const uint8_t* planes[4] = {reinterpret_cast<const uint8_t*>(source.pixels.data()), nullptr, nullptr, nullptr};
    // One packed plane of 4 bytes a pixel; the other planes stay empty.
    int strides[4] = {sourceWidth * 4, 0, 0, 0};
    VideoImage scaled;
    scaled.width = width;
    scaled.height = height;
    scaled.pixels.resize(size_t(width) * height);
    if (!Rescale(planes, strides, AV_PIX_FMT_RGB32, sourceWidth, sourceHeight, scaled)) return false;
    picture = std::move(scaled);
    return true;
}

bool VideoDecoder::Impl::Rescale(const uint8_t* const planes[], const int strides[], AVPixelFormat format,
                                 int sourceWidth, int sourceHeight, VideoImage& out) {
    // The cached context is reused while sizes and formats repeat and rebuilt when they change; a
    // format the scaler cannot take gives null, and the picture is dropped.
    scaler = sws_getCachedContext(scaler, sourceWidth, sourceHeight, format, out.width, out.height, AV_PIX_FMT_RGB32,
                                  SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    uint8_t* destination[4] = {reinterpret_cast<uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
    int destinationStrides[4] = {out.width * 4, 0, 0, 0};
    // Success only when the scaler reports writing every row of the destination.
    return sws_scale(scaler, planes, strides, 0, sourceHeight, destination, destinationStrides) == out.height;
}

}  // namespace flash
