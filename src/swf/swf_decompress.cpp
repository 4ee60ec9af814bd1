/*
 * Converts a compressed movie to the uncompressed form. It rewrites the signature to FWS, copies
 * the version and length bytes, and streams the inflated body through TZlibInflater in 64 KiB
 * pieces until the claimed length is reached. The file-name overload first refuses a destination
 * that is the source, then writes through an atomic stream that it commits only after the copy
 * succeeds.
 */
#include "swf/swf_decompress.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "swf/movie_file.h"
#include "swf/swf_errors.h"
#include "swf/zlib_inflater.h"

namespace swf {

namespace {

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // Any error, such as a destination that does not exist yet, counts as different files.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

void DecompressSwf(platform::TStream& source, platform::TStream& destination)
{
    uint8_t head[8];
    source.ReadBuffer(head, sizeof head);
    head[0] = 'F';
    head[1] = 'W';
    head[2] = 'S';
    destination.WriteBuffer(head, sizeof head);
    const uint32_t fileLength = uint32_t(head[4]) | (uint32_t(head[5]) << 8) | (uint32_t(head[6]) << 16) |
                                (uint32_t(head[7]) << 24);
    // A length of 8 or less writes only the rewritten header and reads nothing of the body.
    if (fileLength <= 8)
        return;

    // Streamed in pieces: the length field is the file's claim, never an allocation size.
    TZlibInflater inflater(source);
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t left = fileLength - 8;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        const size_t got = inflater.Read(buffer.data(), want);
        destination.WriteBuffer(buffer.data(), got);
        // A short piece means the zlib stream ended, or its input ran out, before the claimed
        // length was reached.
        if (got < want)
            throw platform::EReadError("Stream read error");
        left -= got;
    }
}

void DecompressSwf(const std::string& source, const std::string& destination)
{
    // Writing over the source would lose the movie it is read from.
    if (SameFile(source, destination))
        throw ESwfError("解压缩的目标文件不能是源文件本身!");
    auto in = OpenMovieFile(source);
    platform::TAtomicFileStream out(destination);
    DecompressSwf(*in, out);
    out.Commit();
}

}  // namespace swf
