#include "flash/video/screen_video_blocks.h"

#include <zlib.h>

#include <algorithm>

namespace flash {
namespace {

// Inflates into out (its size is the most wanted); returns the bytes produced, or -1 when
// the data is not a deflate stream. A dictionary makes it the continuation of a raw
// stream that has just produced those bytes.
long InflateBlock(std::span<const uint8_t> data, std::vector<uint8_t>& out, const std::vector<uint8_t>* dictionary) {
    z_stream z{};
    if (inflateInit2(&z, dictionary ? -MAX_WBITS : MAX_WBITS) != Z_OK) return -1;
    if (dictionary && !dictionary->empty() &&
        inflateSetDictionary(&z, dictionary->data(), static_cast<uInt>(dictionary->size())) != Z_OK) {
        inflateEnd(&z);
        return -1;
    }
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&z, Z_SYNC_FLUSH);
    long produced = static_cast<long>(z.total_out);
    inflateEnd(&z);
    if (result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) return -1;
    return produced;
}

// Hybrid colour: a byte with the top bit set starts a 15-bit colour (two bytes), any
// other is a palette index.
bool HybridCovers(std::span<const uint8_t> data, long pixels) {
    size_t at = 0;
    for (long i = 0; i < pixels; ++i) {
        if (at >= data.size()) return false;
        at += (data[at] & 0x80) ? 2 : 1;
    }
    return at <= data.size();
}

}  // namespace

bool ScreenVideoBlocks::Complete(std::span<const uint8_t> packet, bool keyframe) {
    size_t header = version2_ ? 5 : 4;
    if (packet.size() < header) return false;
    int blockWidth = ((packet[0] >> 4) + 1) * 16;
    int width = (packet[0] & 0x0F) << 8 | packet[1];
    int blockHeight = ((packet[2] >> 4) + 1) * 16;
    int height = (packet[2] & 0x0F) << 8 | packet[3];
    if (width == 0 || height == 0) return false;
    int columns = (width + blockWidth - 1) / blockWidth;
    int rows = (height + blockHeight - 1) / blockHeight;
    pixels_.resize(size_t(blockWidth) * blockHeight * 3);
    std::vector<std::vector<uint8_t>> sent;
    size_t at = header;
    for (int row = 0; row < rows; ++row) {
        // Rows and columns in packet order; the last of each may be partial.
        int h = std::min(blockHeight, height - row * blockHeight);
        for (int column = 0; column < columns; ++column) {
            int w = std::min(blockWidth, width - column * blockWidth);
            size_t index = size_t(row) * columns + column;
            if (at + 2 > packet.size()) return false;
            size_t size = size_t(packet[at]) << 8 | packet[at + 1];
            at += 2;
            if (keyframe) sent.emplace_back();
            if (size == 0) continue;  // unchanged
            if (size > packet.size() - at) return false;
            std::span<const uint8_t> block = packet.subspan(at, size);
            at += size;
            int blockRows = h;
            bool hybrid = false, primed = false;
            if (version2_) {
                uint8_t flags = block[0];
                int depth = flags >> 3 & 3;
                // Priming with the current frame and depths other than 24-bit and hybrid
                // are beyond the codec.
                if ((flags & 0x02) || (depth != 0 && depth != 2)) return false;
                hybrid = depth == 2;
                primed = flags & 0x01;
                block = block.subspan(1);
                if (flags & 0x04) {  // diff block: only rows start .. start + count change
                    if (block.size() < 2) return false;
                    int start = block[0], count = block[1];
                    if (count == 0 || start + count > h) return false;
                    blockRows = count;
                    block = block.subspan(2);
                }
            }
            const std::vector<uint8_t>* dictionary = nullptr;
            if (primed) {
                // The block continues a stream that has just inflated the keyframe's block.
                if (index >= keyframeBlocks_.size() || keyframeBlocks_[index].empty()) return false;
                dictionary_.resize(pixels_.size());
                long primedBytes = InflateBlock(keyframeBlocks_[index], dictionary_, nullptr);
                if (primedBytes < 0) return false;
                dictionary_.resize(size_t(primedBytes));
                dictionary = &dictionary_;
            }
            if (keyframe) sent.back().assign(block.begin(), block.end());
            long needed = long(w) * blockRows;
            long produced = InflateBlock(block, pixels_, dictionary);
            if (produced < 0) return false;
            if (hybrid ? !HybridCovers(std::span<const uint8_t>(pixels_.data(), size_t(produced)), needed)
                       : produced < needed * 3)
                return false;
        }
    }
    if (keyframe && version2_) keyframeBlocks_ = std::move(sent);
    return true;
}

}  // namespace flash
