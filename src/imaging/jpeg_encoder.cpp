#include "imaging/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/exceptions.h"

namespace imaging {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Grows a malloc'd block; libjpeg calls back into C code here, so nothing may throw.
struct Destination {
    jpeg_destination_mgr pub;
    uint8_t* data = nullptr;
    size_t capacity = 0;
    size_t used = 0;
};

void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

bool Grow(Destination* d, size_t atLeast)
{
    size_t cap = d->capacity ? d->capacity : 65536;
    while (cap < atLeast)
        cap *= 2;
    void* p = std::realloc(d->data, cap);
    if (!p)
        return false;
    d->data = static_cast<uint8_t*>(p);
    d->capacity = cap;
    return true;
}

void InitDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    if (!Grow(d, 65536))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    d->used = 0;
    d->pub.next_output_byte = d->data;
    d->pub.free_in_buffer = d->capacity;
}

boolean EmptyBuffer(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    // libjpeg asks for a new buffer only when the whole current one is full.
    const size_t used = d->capacity;
    if (!Grow(d, d->capacity * 2))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    d->pub.next_output_byte = d->data + used;
    d->pub.free_in_buffer = d->capacity - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->used = d->capacity - d->pub.free_in_buffer;
}

struct Job {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    Destination dest;
    const platform::TBitmap* bitmap = nullptr;
    int quality = 75;
    bool created = false;
};

// Holds no C++ objects with destructors: libjpeg leaves it by longjmp on failure.
bool RunCompress(Job* job)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_create_compress(&job->cinfo);
    job->created = true;
    job->cinfo.dest = &job->dest.pub;
    job->cinfo.image_width = static_cast<JDIMENSION>(job->bitmap->Width());
    job->cinfo.image_height = static_cast<JDIMENSION>(job->bitmap->Height());
    job->cinfo.input_components = 3;
    job->cinfo.in_color_space = JCS_EXT_BGR;  // the bitmap's rows as they lie in memory
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, job->quality, TRUE);
    jpeg_start_compress(&job->cinfo, TRUE);
    while (job->cinfo.next_scanline < job->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(job->bitmap->ScanLine(static_cast<int>(job->cinfo.next_scanline)));
        jpeg_write_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_compress(&job->cinfo);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const platform::TBitmap& bitmap, int quality)
{
    if (bitmap.Empty())
        throw platform::EInvalidGraphic("JPEG error: empty image");
    platform::TBitmap converted;
    const platform::TBitmap* rows = &bitmap;
    if (bitmap.PixelFormat() != platform::TPixelFormat::pf24bit) {
        converted = bitmap;
        converted.SetPixelFormat(platform::TPixelFormat::pf24bit);
        rows = &converted;
    }
    auto job = std::make_unique<Job>();
    std::memset(&job->cinfo, 0, sizeof job->cinfo);
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = OnError;
    job->err.pub.emit_message = OnMessage;
    job->err.message[0] = 0;
    job->dest.pub.init_destination = InitDestination;
    job->dest.pub.empty_output_buffer = EmptyBuffer;
    job->dest.pub.term_destination = TermDestination;
    job->bitmap = rows;
    job->quality = quality;
    const bool ok = RunCompress(job.get());
    if (job->created)
        jpeg_destroy_compress(&job->cinfo);
    // The block was grown by libjpeg's callbacks; from here on it is owned as usual.
    const std::unique_ptr<uint8_t, decltype(&std::free)> block(job->dest.data, &std::free);
    if (!ok)
        throw platform::EInvalidGraphic(std::string("JPEG error: ") + job->err.message);
    return std::vector<uint8_t>(block.get(), block.get() + job->dest.used);
}

}  // namespace imaging
