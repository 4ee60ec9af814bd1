/*
 * Fills TSWFHeader from the 8-byte file header and a fixed 64-byte window of the body. For
 * compressed movies, only that window is inflated. The window starts zero-filled, so the
 * rectangle, rate and count read as zero wherever no bytes were delivered. The background-colour
 * search, however, sees only the delivered bytes. The file-name overload filters out non-regular
 * files before opening.
 */
#include "swf/swf_header_reader.h"

#include <array>
#include <cstring>

#include "swf/movie_file.h"
#include "swf/swf_errors.h"
#include "swf/zlib_inflater.h"

namespace swf {

namespace {

// Files this short cannot hold a header worth reading.
constexpr int64_t kMinMovieBytes = 23;

// Looks for the first SetBackgroundColor tag within the delivered bytes of the window.
void FindBackgroundColor(std::span<const uint8_t> window, int64_t pos, TSWFColor& color)
{
    const auto size = static_cast<int64_t>(window.size());
    TSWFTagHeader tag;
    for (;;) {
        if (pos + 2 > size)
            return;
        ReadTagHeader(window, static_cast<int32_t>(pos), tag);
        // The long form's length bytes must also lie inside the window; otherwise the search stops
        // without a colour.
        if (pos + tag.HeaderSize > size)
            return;
        if (tag.TagCode == tagSetBackgroundColor)
            break;
        // A skip can jump past the window, and the next bounds check then ends the loop.
        pos += int64_t(tag.HeaderSize) + tag.TagLength;
    }
    const int64_t rgb = pos + tag.HeaderSize;
    // A tag whose three colour bytes fall outside the window leaves color unchanged.
    if (rgb + 3 > size)
        return;
    color.R = window[static_cast<size_t>(rgb)];
    color.G = window[static_cast<size_t>(rgb + 1)];
    color.B = window[static_cast<size_t>(rgb + 2)];
    color.HexText = ColorHexText(color.R, color.G, color.B);
}

}  // namespace

bool ReadSwfHeader(platform::TStream& movie, TSWFHeader& header)
{
    movie.SetPosition(0);
    // Checked before any read, so a short stream returns false without an exception.
    if (movie.Size() < kMinMovieBytes)
        return false;
    uint8_t head[8];
    movie.ReadBuffer(head, sizeof head);
    header.Signature.assign(reinterpret_cast<const char*>(head), 3);
    header.Version = head[3];
    header.FileLength = uint32_t(head[4]) | (uint32_t(head[5]) << 8) | (uint32_t(head[6]) << 16) |
                        (uint32_t(head[7]) << 24);

    // Bytes the file or the inflated body did not deliver stay zero.
    std::array<uint8_t, kSwfHeaderWindow> window{};
    size_t delivered = 0;
    // A compressed movie below version 5 takes the else branch and is rejected there, because its
    // signature is not FWS.
    if (header.Signature == "CWS" && header.Version >= 5) {
        // Small input chunks are enough, since only 64 inflated bytes are needed.
        TZlibInflater inflater(movie, 4096);
        delivered = inflater.Read(window.data(), window.size());
        // Input that runs out inside the window is an error; a zlib stream that ends there is not.
        if (inflater.Truncated())
            throw EZDecompressionError("Decompression error: the compressed movie ends too soon");
    } else {
        if (header.Signature != "FWS")
            return false;
        delivered = movie.Read(window.data(), window.size());
    }

    const std::span<const uint8_t> all(window);
    // Example: a first byte of 0x78 gives nbits 15, so the rectangle spans 5 + 60 = 65 bits and
    // rectBytes is 9. At most, nbits is 31, which gives rectBytes 17, so index rectBytes + 3 stays
    // inside the window.
    const int32_t nbits = static_cast<int32_t>(ReadBits(all, 0, 5));
    header.XMin = static_cast<int32_t>(ReadBits(all, 5, nbits));
    header.XMax = static_cast<int32_t>(ReadBits(all, 5 + nbits, nbits));
    header.YMin = static_cast<int32_t>(ReadBits(all, 5 + 2 * nbits, nbits));
    header.YMax = static_cast<int32_t>(ReadBits(all, 5 + 3 * nbits, nbits));
    const size_t rectBytes = static_cast<size_t>((5 + 4 * nbits + 7) / 8);
    // The frame rate is stored as 8.8 little-endian, fraction byte first.
    header.FrameRateFrac = window[rectBytes];
    header.FrameRateInt = window[rectBytes + 1];
    header.FrameCount = window[rectBytes + 2] | (window[rectBytes + 3] << 8);

    // The search starts after the rectangle, rate and count fields.
    FindBackgroundColor(all.first(delivered), static_cast<int64_t>(rectBytes) + 4, header.BgColor);
    return true;
}

bool ReadSwfHeader(const std::string& fileName, TSWFHeader& header)
{
    if (!IsRegularFile(fileName))
        return false;
    auto file = OpenMovieFile(fileName);
    return ReadSwfHeader(*file, header);
}

}  // namespace swf
