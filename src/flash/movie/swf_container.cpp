#include "flash/movie/swf_container.h"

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

}  // namespace

SwfFile ReadSwfFile(std::span<const uint8_t> file, const MovieLimits& limits) {
    if (file.size() < 8) throw EMovieFormat("not an SWF movie");
    if (file.size() > limits.maxFileBytes) throw EMovieFormat("movie file is too large");
    SwfFile swf;
    bool plain = file[0] == 'F' && file[1] == 'W' && file[2] == 'S';
    bool zlibbed = file[0] == 'C' && file[1] == 'W' && file[2] == 'S';
    if (file[1] == 'W' && file[2] == 'S' && file[0] == 'Z')
        throw EMovieFormat("LZMA-compressed movies are not supported");
    if (!plain && !zlibbed) throw EMovieFormat("not an SWF movie");
    swf.header.compressed = zlibbed;
    swf.header.version = file[3];
    swf.header.fileLength = uint32_t(file[4]) | uint32_t(file[5]) << 8 | uint32_t(file[6]) << 16 |
                            uint32_t(file[7]) << 24;
    auto rest = file.subspan(8);
    if (zlibbed) {
        // The declared length may lie: inflate what is there, within the limit.
        swf.body = InflateBounded(rest, limits.maxBodyBytes);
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

std::vector<TagView> SplitTags(std::span<const uint8_t> bytes, uint32_t maxTags) {
    std::vector<TagView> tags;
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
        if (tag.code == 0) break;
        if (length > bytes.size() - pos) break;
        tag.data = bytes.subspan(pos, length);
        pos += length;
        tags.push_back(tag);
    }
    return tags;
}

}  // namespace flash
