// JPEG pictures through libjpeg; the resolution comes from the JFIF density.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/picture_decoder.h"
#include "platform/exceptions.h"

namespace imaging::internal {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

struct Job {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    const std::vector<uint8_t>* data = nullptr;
    int64_t maxPixels = 0;
    bool created = false;
    bool tooLarge = false;
    bool cmyk = false;
    bool grey = false;
    int width = 0, height = 0, components = 0;
    std::unique_ptr<uint8_t[]> pixels;
};

// Holds no C++ objects with destructors: libjpeg leaves it by longjmp on failure.
bool RunDecompress(Job* job)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_create_decompress(&job->cinfo);
    job->created = true;
    jpeg_mem_src(&job->cinfo, job->data->data(), static_cast<unsigned long>(job->data->size()));
    jpeg_read_header(&job->cinfo, TRUE);
    const int64_t w = job->cinfo.image_width, h = job->cinfo.image_height;
    if (w <= 0 || h <= 0 || w > platform::TBitmap::kMaxSide || h > platform::TBitmap::kMaxSide ||
        w * h > job->maxPixels) {
        job->tooLarge = true;
        return false;
    }
    job->cmyk = job->cinfo.jpeg_color_space == JCS_CMYK || job->cinfo.jpeg_color_space == JCS_YCCK;
    job->grey = job->cinfo.jpeg_color_space == JCS_GRAYSCALE;
    job->cinfo.out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // Coefficient buffers of progressive files are bounded by the image, which is bounded above.
    job->cinfo.mem->max_memory_to_use = 1L << 30;
    jpeg_start_decompress(&job->cinfo);
    job->width = static_cast<int>(job->cinfo.output_width);
    job->height = static_cast<int>(job->cinfo.output_height);
    job->components = job->cinfo.output_components;
    job->pixels.reset(new (std::nothrow) uint8_t[size_t(job->width) * job->height * job->components]);
    if (!job->pixels)
        ERREXIT1(&job->cinfo, JERR_OUT_OF_MEMORY, 0);
    while (job->cinfo.output_scanline < job->cinfo.output_height) {
        JSAMPROW row = job->pixels.get() + size_t(job->cinfo.output_scanline) * job->width * job->components;
        jpeg_read_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job->cinfo);
    return true;
}

}  // namespace

TDecodedImage DecodeJpeg(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    auto job = std::make_unique<Job>();
    std::memset(&job->cinfo, 0, sizeof job->cinfo);
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = OnError;
    job->err.pub.emit_message = OnMessage;
    job->err.message[0] = 0;
    job->data = &data;
    job->maxPixels = limits.MaxPixels;
    const bool ok = RunDecompress(job.get());
    double horz = 0, vert = 0;
    if (job->created) {
        if (job->cinfo.density_unit == 1 || job->cinfo.density_unit == 2) {
            const double perInch = job->cinfo.density_unit == 2 ? 2.54 : 1.0;
            horz = job->cinfo.X_density * perInch;
            vert = job->cinfo.Y_density * perInch;
        }
        jpeg_destroy_decompress(&job->cinfo);
    }
    if (job->tooLarge)
        CheckPixelBudget(job->cinfo.image_width, job->cinfo.image_height, limits);
    if (!ok)
        throw platform::EInvalidGraphic(std::string("JPEG error: ") + job->err.message);

    TDecodedImage result;
    result.HorzDpi = horz;
    result.VertDpi = vert;
    // A greyscale file keeps 8-bit grey levels.
    if (job->grey) {
        result.FileFormat = platform::TPixelFormat::pf8bit;
        result.ColorTable = GreyTable(256);
    }
    result.Pixels = platform::TBitmap(job->width, job->height);
    for (int y = 0; y < job->height; ++y) {
        const uint8_t* s = job->pixels.get() + size_t(y) * job->width * job->components;
        uint8_t* d = result.Pixels.ScanLine(y);
        if (!job->cmyk) {
            std::memcpy(d, s, size_t(job->width) * 3);
            continue;
        }
        // Adobe writes CMYK inverted; libjpeg hands the samples over as stored.
        for (int x = 0; x < job->width; ++x, s += 4, d += 3) {
            d[0] = static_cast<uint8_t>(s[2] * s[3] / 255);
            d[1] = static_cast<uint8_t>(s[1] * s[3] / 255);
            d[2] = static_cast<uint8_t>(s[0] * s[3] / 255);
        }
    }
    return result;
}

}  // namespace imaging::internal
