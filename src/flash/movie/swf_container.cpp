#include "flash/movie/swf_container.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>

#include "flash/movie/swf_bit_reader.h"

namespace flash {
namespace {

// Inflates up to limit bytes; a stream cut short keeps what came out.
std::vector<uint8_t> InflateBounded(std::span<const uint8_t> in, uint64_t limit) {
    std::vector<uint8_t> out;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw EMovieFormat("cannot inflate the movie");
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), UINT32_MAX));
    const size_t chunk = 1 << 16;
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < limit) {
        size_t room = std::min<uint64_t>(chunk, limit - out.size());
        size_t old = out.size();
        out.resize(old + room);
        zs.next_out = out.data() + old;
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(old + room - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
    }
    inflateEnd(&zs);
    return out;
}

// Decodes the LZMA stream of a "ZWS" movie: after the 8-byte header come the compressed
// length (4 bytes), the 5 bytes of LZMA properties and the raw stream, whose uncompressed
// size is the header's length less its 8 bytes. Up to limit bytes; a stream cut short
// keeps what came out.
std::vector<uint8_t> UnpackLzma(std::span<const uint8_t> in, uint32_t fileLength, uint64_t limit) {
    if (in.size() < 9) throw EMovieFormat("the LZMA movie's header is cut short");
    uint64_t size = fileLength > 8 ? fileLength - 8 : 0;
    // The stream as the decoder of ".lzma" files takes it: properties, then the size.
    uint8_t header[13];
    std::copy(in.begin() + 4, in.begin() + 9, header);
    // The window never needs to reach back further than the output is long, so a
    // declared dictionary larger than that would only cost memory.
    uint64_t dict = uint64_t(header[1]) | uint64_t(header[2]) << 8 | uint64_t(header[3]) << 16 | uint64_t(header[4]) << 24;
    uint64_t needed = std::max<uint64_t>(4096, std::min(size, limit));
    if (dict > needed) {
        for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<uint8_t>(needed >> (8 * i));
    }
    for (int i = 0; i < 8; ++i) header[5 + i] = static_cast<uint8_t>(size >> (8 * i));
    lzma_stream zs = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&zs, uint64_t(1) << 30) != LZMA_OK) throw EMovieFormat("cannot unpack the movie");
    std::vector<uint8_t> out;
    auto run = [&](const uint8_t* data, size_t length, bool last) {
        zs.next_in = data;
        zs.avail_in = length;
        const size_t chunk = 1 << 16;
        while (out.size() < limit) {
            size_t room = std::min<uint64_t>(chunk, limit - out.size());
            size_t old = out.size();
            out.resize(old + room);
            zs.next_out = out.data() + old;
            zs.avail_out = room;
            lzma_ret rc = lzma_code(&zs, last ? LZMA_FINISH : LZMA_RUN);
            out.resize(old + room - zs.avail_out);
            if (rc != LZMA_OK) return false;
            if (zs.avail_in == 0 && zs.avail_out != 0) return true;
        }
        return false;
    };
    if (run(header, sizeof header, false)) run(in.data() + 9, in.size() - 9, true);
    lzma_end(&zs);
    return out;
}

}  // namespace

SwfFile ReadSwfFile(std::span<const uint8_t> file, const MovieLimits& limits) {
    if (file.size() < 8) throw EMovieFormat("not an SWF movie");
    if (file.size() > limits.maxFileBytes) throw EMovieFormat("movie file is too large");
    SwfFile swf;
    bool plain = file[0] == 'F' && file[1] == 'W' && file[2] == 'S';
    bool zlibbed = file[0] == 'C' && file[1] == 'W' && file[2] == 'S';
    bool lzma = file[0] == 'Z' && file[1] == 'W' && file[2] == 'S';
    if (!plain && !zlibbed && !lzma) throw EMovieFormat("not an SWF movie");
    swf.header.compressed = zlibbed || lzma;
    swf.header.version = file[3];
    swf.header.fileLength = uint32_t(file[4]) | uint32_t(file[5]) << 8 | uint32_t(file[6]) << 16 |
                            uint32_t(file[7]) << 24;
    auto rest = file.subspan(8);
    if (zlibbed) {
        // The declared length may lie: inflate what is there, within the limit.
        swf.body = InflateBounded(rest, limits.maxBodyBytes);
    } else if (lzma) {
        swf.body = UnpackLzma(rest, swf.header.fileLength, limits.maxBodyBytes);
    } else {
        if (rest.size() > limits.maxBodyBytes) rest = rest.first(limits.maxBodyBytes);
        swf.body.assign(rest.begin(), rest.end());
    }
    SwfBitReader r(swf.body);
    try {
        swf.header.frame = r.Rect();
        swf.header.frameRate = r.U16();
        swf.header.frameCount = r.U16();
    } catch (const EMovieFormat&) {
        throw EMovieFormat("SWF header is truncated");
    }
    swf.tagsOffset = r.Position();
    return swf;
}

std::vector<TagView> SplitTags(std::span<const uint8_t> bytes, uint32_t maxTags, bool* ended) {
    std::vector<TagView> tags;
    if (ended) *ended = false;
    size_t pos = 0;
    while (bytes.size() - pos >= 2 && tags.size() < maxTags) {
        uint16_t head = static_cast<uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
        pos += 2;
        TagView tag;
        tag.code = head >> 6;
        uint64_t length = head & 0x3F;
        if (length == 0x3F) {
            if (bytes.size() - pos < 4) break;
            length = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 | uint32_t(bytes[pos + 2]) << 16 |
                     uint32_t(bytes[pos + 3]) << 24;
            pos += 4;
        }
        if (tag.code == 0) {
            if (ended) *ended = true;
            break;
        }
        if (length > bytes.size() - pos) break;
        tag.data = bytes.subspan(pos, length);
        pos += length;
        tags.push_back(tag);
    }
    return tags;
}

}  // namespace flash
