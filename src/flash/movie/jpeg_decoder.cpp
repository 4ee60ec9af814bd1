// JPEG payloads through libjpeg. Movies often split a picture's tables from its scan or
// repeat markers (an EOI/SOI pair between tables and image), so the marker sequence is
// first rewritten into one plain JFIF stream.
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

#include "flash/movie/bitmap_decoder.h"
#include "flash/movie/swf_bit_reader.h"

namespace flash::internal {
namespace {

// One SOI, the segments before the scan with inner EOI/SOI pairs dropped, then the
// scan data as it stands.
std::vector<uint8_t> NormalizeMarkers(std::span<const uint8_t> in) {
    std::vector<uint8_t> out;
    out.reserve(in.size() + 2);
    out.push_back(0xFF);
    out.push_back(0xD8);
    size_t pos = 0;
    while (pos + 1 < in.size()) {
        if (in[pos] != 0xFF) {
            ++pos;
            continue;
        }
        uint8_t marker = in[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > in.size()) break;
        size_t length = size_t(in[pos + 2]) << 8 | in[pos + 3];
        if (marker == 0xDA) {
            out.insert(out.end(), in.begin() + pos, in.end());
            return out;
        }
        size_t end = std::min(in.size(), pos + 2 + length);
        out.insert(out.end(), in.begin() + pos, in.begin() + end);
        pos = end;
    }
    return out;
}

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void OnMessage(j_common_ptr, int) {}

// Everything the decoder touches lives here, outside the frame that calls setjmp, so
// nothing is left indeterminate when libjpeg jumps back on an error.
struct JpegJob {
    std::vector<uint8_t> stream;
    DecodedBitmap bmp;
    std::vector<uint8_t> row;
    jpeg_decompress_struct info{};
    ErrorManager err{};
    const char* failure = nullptr;
};

// Returns false when libjpeg gave up; job.bmp keeps the rows decoded so far.
bool RunDecoder(JpegJob& job, int64_t maxPixels) {
    jpeg_decompress_struct& info = job.info;
    info.err = jpeg_std_error(&job.err.base);
    job.err.base.error_exit = OnError;
    job.err.base.emit_message = OnMessage;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, job.stream.data(), static_cast<unsigned long>(job.stream.size()));
    jpeg_read_header(&info, TRUE);
    if (int64_t(info.image_width) * info.image_height > maxPixels || info.image_width == 0 ||
        info.image_height == 0) {
        job.failure = "JPEG picture is too large";
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    DecodedBitmap& bmp = job.bmp;
    bmp.width = static_cast<int>(info.output_width);
    bmp.height = static_cast<int>(info.output_height);
    bmp.pixels.assign(size_t(bmp.width) * bmp.height, Pack(255, 0, 0, 0));
    job.row.resize(size_t(bmp.width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {job.row.data()};
        int y = static_cast<int>(info.output_scanline);
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint32_t* out = &bmp.pixels[size_t(y) * bmp.width];
        for (int x = 0; x < bmp.width; ++x) {
            const uint8_t* p = &job.row[size_t(x) * info.output_components];
            out[x] = info.output_components >= 3 ? Pack(255, p[0], p[1], p[2]) : Pack(255, p[0], p[0], p[0]);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

DecodedBitmap DecodeJpeg(std::span<const uint8_t> data, int64_t maxPixels) {
    auto job = std::make_unique<JpegJob>();
    job->stream = NormalizeMarkers(data);
    // A scan cut short still gives the rows decoded so far.
    if (!RunDecoder(*job, maxPixels) && (job->failure || job->bmp.pixels.empty()))
        throw EMovieFormat(job->failure ? job->failure : "corrupt JPEG data");
    return std::move(job->bmp);
}

}  // namespace flash::internal
