/*
 * Turns RGB pictures drawn by the tests into packets from libavcodec's encoders for Sorenson H.263
 * and both screen video versions. The constructor chooses the encoder by codec id, sets it up, and
 * allocates a reusable frame, packet and swscale converter, all held by Impl and freed with it.
 * Encode converts each picture into the encoder's pixel format, sends it, and takes back its one
 * packet at once. SetH263DeblockingFlag edits an already encoded H.263 picture header in place.
 */
#include "flash/video/test_video_encoder.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace videotest {

void RgbPicture::Fill(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            // Parts of the rectangle outside the picture are skipped, so a fill may overhang any
            // edge.
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
}

struct TestVideoEncoder::Impl {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr;
    int64_t pts = 0;
    // The libav free functions accept null, so an Impl left half built when the constructor throws
    // is still released.
    ~Impl() {
        sws_freeContext(converter);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

TestVideoEncoder::TestVideoEncoder(uint8_t codecId, int width, int height, int keyframeInterval, int quantizer)
    : impl_(std::make_unique<Impl>()) {
    // Codec 2 maps to FLV1 and 3 to FLASHSV; any other id gets FLASHSV2.
    AVCodecID id = codecId == 2 ? AV_CODEC_ID_FLV1 : codecId == 3 ? AV_CODEC_ID_FLASHSV : AV_CODEC_ID_FLASHSV2;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) throw std::runtime_error("no encoder");
    Impl& e = *impl_;
    e.context = avcodec_alloc_context3(codec);
    e.context->width = width;
    e.context->height = height;
    e.context->time_base = AVRational{1, 25};
    e.context->gop_size = keyframeInterval;
    // The H.263 encoder takes planar YUV 4:2:0, the screen video encoders BGR24.
    e.context->pix_fmt = id == AV_CODEC_ID_FLV1 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR24;
    e.context->thread_count = 1;
    if (id == AV_CODEC_ID_FLV1) {
        // Fixed quantizer: global_quality is in lambda units, e.g. quantizer 2 gives 2 ×
        // FF_QP2LAMBDA, and Encode copies it onto every frame.
        e.context->flags |= AV_CODEC_FLAG_QSCALE;
        e.context->global_quality = FF_QP2LAMBDA * quantizer;
        e.context->max_b_frames = 0;
    }
    if (avcodec_open2(e.context, codec, nullptr) < 0) throw std::runtime_error("encoder does not open");
    e.frame = av_frame_alloc();
    e.frame->width = width;
    e.frame->height = height;
    e.frame->format = e.context->pix_fmt;
    if (av_frame_get_buffer(e.frame, 0) < 0) throw std::runtime_error("no frame buffer");
    e.packet = av_packet_alloc();
    e.converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, e.context->pix_fmt,
                                 SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
}

TestVideoEncoder::~TestVideoEncoder() = default;

EncodedFrame TestVideoEncoder::Encode(const RgbPicture& picture) {
    Impl& e = *impl_;
    // Gives the frame a buffer of its own again if the encoder still holds the previous one.
    av_frame_make_writable(e.frame);
    const uint8_t* source[4] = {picture.rgb.data(), nullptr, nullptr, nullptr};
    int sourceStrides[4] = {picture.width * 3, 0, 0, 0};
    sws_scale(e.converter, source, sourceStrides, 0, picture.height, e.frame->data, e.frame->linesize);
    if (e.context->flags & AV_CODEC_FLAG_QSCALE) e.frame->quality = e.context->global_quality;
    e.frame->pts = e.pts++;
    if (avcodec_send_frame(e.context, e.frame) < 0) throw std::runtime_error("encoder refused a frame");
    EncodedFrame out;
    // Read right after sending: with no B-frames and one thread, each frame's packet is expected
    // at once, and its absence throws.
    if (avcodec_receive_packet(e.context, e.packet) < 0) throw std::runtime_error("encoder gave no packet");
    out.data.assign(e.packet->data, e.packet->data + e.packet->size);
    out.keyframe = e.packet->flags & AV_PKT_FLAG_KEY;
    av_packet_unref(e.packet);
    return out;
}

void SetH263DeblockingFlag(std::vector<uint8_t>& packet, bool on) {
    auto bit = [&](size_t pos) { return (packet.at(pos >> 3) >> (7 - (pos & 7))) & 1; };
    // Skip the 17-bit start code, 5-bit version and 8-bit temporal reference to reach the 3-bit
    // size code.
    size_t pos = 17 + 5 + 8;
    int sizeCode = bit(pos) << 2 | bit(pos + 1) << 1 | bit(pos + 2);
    pos += 3;
    // Size codes 0 and 1 carry width and height in 8 or 16 bits each; other codes carry none.
    if (sizeCode == 0) pos += 16;
    if (sizeCode == 1) pos += 32;
    pos += 2;  // picture type
    // The next bit is the deblocking flag, e.g. size code 3 puts it at bit 35: byte 4, mask 0x10.
    uint8_t mask = static_cast<uint8_t>(0x80 >> (pos & 7));
    if (on)
        packet.at(pos >> 3) |= mask;
    else
        packet.at(pos >> 3) &= static_cast<uint8_t>(~mask);
}

}  // namespace videotest
