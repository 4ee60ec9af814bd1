#include "pagewriters/jpeg_pages.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "pagewriters/page_colours.h"
#include "platform/bitmap.h"
#include "platform/delphi_math.h"
#include "platform/streams.h"

// Stored rows are blue, green, red; libjpeg-turbo's extended colour spaces take them
// as they are, so no row is copied for RGB, YCbCr or greyscale output.
#if !defined(JCS_EXTENSIONS)
#error "libjpeg-turbo with JCS_EXTENSIONS is required"
#endif

namespace pagewriters {

namespace {

constexpr size_t kOutputBufferSize = 0x10000;
constexpr char kMessageUnknown[] = "Bogus message code ?";

// Everything one compression needs, kept in one place that outlives the longjmp.
struct TJpegContext {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errorManager{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    bool libraryFailed = false;
    std::string message;

    platform::TStream* stream = nullptr;
    TAbortFlag* abort = nullptr;
    std::exception_ptr streamError;
    uint8_t* outputBuffer = nullptr;

    const platform::TBitmap* image = nullptr;
    J_COLOR_SPACE inputSpace = JCS_EXT_BGR;
    int inputComponents = 3;
    J_COLOR_SPACE jpegSpace = JCS_YCbCr;
    uint8_t* cmykRow = nullptr;  // set when rows are converted to CMYK
    TJpegCmykCoding cmykCoding = jccAdobeInverted;
    const TIOParamsVals* settings = nullptr;
    WriterProgress* progress = nullptr;
};

TJpegContext& ContextOf(j_common_ptr cinfo) { return *static_cast<TJpegContext*>(cinfo->client_data); }
TJpegContext& ContextOf(j_compress_ptr cinfo) { return *static_cast<TJpegContext*>(cinfo->client_data); }

// The library's text for the code, every printf parameter shown as "?".
std::string MessageText(j_common_ptr cinfo)
{
    const jpeg_error_mgr* err = cinfo->err;
    const int code = err->msg_code;
    const char* format = nullptr;
    if (code > 0 && code <= err->last_jpeg_message)
        format = err->jpeg_message_table[code];
    else if (err->addon_message_table != nullptr && code >= err->first_addon_message &&
             code <= err->last_addon_message)
        format = err->addon_message_table[code - err->first_addon_message];
    if (format == nullptr)
        return kMessageUnknown;
    std::string text;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            ++p;
            continue;
        }
        // Skip flags, width, precision and length up to the conversion letter.
        ++p;
        while (*p != '\0' && std::strchr("-+ #0123456789.lhzjt", *p) != nullptr)
            ++p;
        text += '?';
        if (*p == '\0')
            break;
    }
    return text;
}

// libjpeg requires error_exit not to return; the jump lands in RunCompression, whose
// frame and the library's hold nothing that needs unwinding.
void ErrorExit(j_common_ptr cinfo)
{
    TJpegContext& ctx = ContextOf(cinfo);
    // The one error the library survives: it finishes the image with what it has.
    if (cinfo->err->msg_code == JERR_TOO_LITTLE_DATA)
        return;
    try {
        ctx.message = MessageText(cinfo);
    } catch (...) {
        ctx.message.clear();
    }
    if (ctx.message.empty())
        ctx.message = "JPEG library error";
    ctx.libraryFailed = true;
    std::longjmp(ctx.jump, 1);
}

// Warnings are counted by the library and never printed.
void OutputMessage(j_common_ptr) {}

// Called from libjpeg's C frames: nothing may escape. A failure is recorded and the
// rest of the output is dropped; the row loop sees the abort flag.
void WriteOutput(TJpegContext& ctx, size_t count) noexcept
{
    if (count == 0 || ctx.abort->Requested)
        return;
    try {
        GuardedWrite(*ctx.stream, *ctx.abort, ctx.outputBuffer, count);
    } catch (const std::exception& e) {
        ctx.streamError = std::current_exception();
        ctx.abort->Set(e.what());
    } catch (...) {
        ctx.streamError = std::current_exception();
        ctx.abort->Set("Stream write error");
    }
}

void InitDestination(j_compress_ptr cinfo)
{
    TJpegContext& ctx = ContextOf(cinfo);
    ctx.destination.next_output_byte = ctx.outputBuffer;
    ctx.destination.free_in_buffer = kOutputBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    TJpegContext& ctx = ContextOf(cinfo);
    WriteOutput(ctx, kOutputBufferSize);
    ctx.destination.next_output_byte = ctx.outputBuffer;
    ctx.destination.free_in_buffer = kOutputBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    TJpegContext& ctx = ContextOf(cinfo);
    WriteOutput(ctx, kOutputBufferSize - ctx.destination.free_in_buffer);
    ctx.destination.free_in_buffer = kOutputBufferSize;
}

// Blue, green, red to the inverted CMYK that Adobe-marked JPEGs carry (255 = no ink).
void RowToCmyk(const uint8_t* bgr, int stride, int width, uint8_t* cmyk)
{
    for (int x = 0; x < width; ++x, bgr += stride, cmyk += 4) {
        const int b = bgr[0], g = bgr[1], r = bgr[2];
        const int mx = std::max({r, g, b});
        if (mx == 0) {
            cmyk[0] = cmyk[1] = cmyk[2] = 255;
            cmyk[3] = 0;
            continue;
        }
        cmyk[0] = static_cast<uint8_t>(255 - ((mx - r) * 255 + mx / 2) / mx);
        cmyk[1] = static_cast<uint8_t>(255 - ((mx - g) * 255 + mx / 2) / mx);
        cmyk[2] = static_cast<uint8_t>(255 - ((mx - b) * 255 + mx / 2) / mx);
        cmyk[3] = static_cast<uint8_t>(mx);
    }
}

void SetUpCompressor(TJpegContext& ctx)
{
    j_compress_ptr cinfo = &ctx.cinfo;
    const TIOParamsVals& s = *ctx.settings;
    cinfo->image_width = static_cast<JDIMENSION>(ctx.image->Width());
    cinfo->image_height = static_cast<JDIMENSION>(ctx.image->Height());
    cinfo->input_components = ctx.inputComponents;
    cinfo->in_color_space = ctx.inputSpace;
    jpeg_set_defaults(cinfo);
    jpeg_set_colorspace(cinfo, ctx.jpegSpace);

    cinfo->density_unit = 1;
    cinfo->X_density = static_cast<UINT16>(s.HorzDpi != 0 ? s.HorzDpi : 96);
    cinfo->Y_density = static_cast<UINT16>(s.VertDpi != 0 ? s.VertDpi : 96);
    switch (s.JpegDctMethod) {
    case 0: cinfo->dct_method = JDCT_ISLOW; break;
    case 1: cinfo->dct_method = JDCT_IFAST; break;
    case 2: cinfo->dct_method = JDCT_FLOAT; break;
    default: break;
    }
    cinfo->optimize_coding = s.JpegOptimalHuffman != 0 ? TRUE : FALSE;
    cinfo->smoothing_factor = s.JpegSmoothing;
    jpeg_set_quality(cinfo, s.JpegQualityLevel, TRUE);

    if (s.JpegColorModel == jcmYCbCr) {
        jpeg_component_info* c = cinfo->comp_info;
        switch (s.JpegLumaSampling) {
        case 0: c[0].h_samp_factor = 2; c[0].v_samp_factor = 1; break;
        case 1: c[0].h_samp_factor = 2; c[0].v_samp_factor = 2; break;
        case 2: c[0].h_samp_factor = 1; c[0].v_samp_factor = 1; break;
        default: break;
        }
        c[1].h_samp_factor = c[1].v_samp_factor = 1;
        c[2].h_samp_factor = c[2].v_samp_factor = 1;
    }
    // The pages' CMYK JPEGs keep their JFIF header beside the Adobe marker.
    if (s.JpegColorModel == jcmCmyk)
        cinfo->write_JFIF_header = TRUE;
    if (s.JpegProgressive != 0)
        jpeg_simple_progression(cinfo);
}

// Runs the library from creation to the end of the image. Returns false when the
// library raised (ctx.message says why). No local here has a destructor, so the
// longjmp from ErrorExit skips nothing; the caller destroys the compressor.
bool RunCompression(TJpegContext& ctx)
{
    if (setjmp(ctx.jump) != 0)
        return false;
    j_compress_ptr cinfo = &ctx.cinfo;
    jpeg_create_compress(cinfo);
    cinfo->dest = &ctx.destination;
    if (ctx.abort->Requested)
        return true;
    SetUpCompressor(ctx);
    jpeg_start_compress(cinfo, TRUE);
    for (const TJpegMarker& marker : ctx.settings->JpegMarkers) {
        if (marker.Type != 0xEE)
            jpeg_write_marker(cinfo, marker.Type, marker.Data.data(), static_cast<unsigned>(marker.Data.size()));
    }

    WriterProgress& progress = *ctx.progress;
    const int height = ctx.image->Height();
    const int stride = ctx.image->BitCount() / 8;
    progress.PercentPerRow = 100.0 / height;
    progress.RowsDone = 0;
    int64_t lastPercent = -1;
    while (cinfo->next_scanline < cinfo->image_height) {
        const int y = static_cast<int>(cinfo->next_scanline);
        JSAMPROW row = const_cast<JSAMPROW>(ctx.image->ScanLine(y));
        if (ctx.cmykRow != nullptr) {
            if (ctx.cmykCoding == jccInk)
                BgrRowToCmyk(row, stride, ctx.image->Width(), ctx.cmykRow);
            else
                RowToCmyk(row, stride, ctx.image->Width(), ctx.cmykRow);
            row = ctx.cmykRow;
        }
        progress.RowsDone += static_cast<int>(jpeg_write_scanlines(cinfo, &row, 1));
        if (progress.Handler) {
            const int64_t percent = platform::Trunc(progress.RowsDone * progress.PercentPerRow);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress.Handler(static_cast<int>(percent));
            }
        }
        if (ctx.abort->Requested)
            break;
    }
    if (!ctx.abort->Requested)
        jpeg_finish_compress(cinfo);
    return true;
}

// Destroys the compressor on every way out, also when a progress handler raises.
class TCompressorGuard {
public:
    explicit TCompressorGuard(jpeg_compress_struct& cinfo) : cinfo_(cinfo) {}
    ~TCompressorGuard() { jpeg_destroy_compress(&cinfo_); }
    TCompressorGuard(const TCompressorGuard&) = delete;
    TCompressorGuard& operator=(const TCompressorGuard&) = delete;

private:
    jpeg_compress_struct& cinfo_;
};

}  // namespace

void JpegWriteBitmap(platform::TStream& stream, const platform::TBitmap& image, const TIOParamsVals& settings,
                     WriterProgress& progress, TJpegCmykCoding cmykCoding)
{
    if (image.Empty())
        throw EPackJpegException("Cannot write an empty image (" + std::to_string(image.Width()) + " x " +
                                 std::to_string(image.Height()) + " pixels) as JPEG");

    std::optional<platform::TBitmap> converted;
    const platform::TBitmap* source = &image;
    if (image.PixelFormat() != platform::TPixelFormat::pf24bit &&
        image.PixelFormat() != platform::TPixelFormat::pf32bit) {
        converted.emplace(image);
        converted->SetPixelFormat(platform::TPixelFormat::pf24bit);
        source = &*converted;
    }

    TJpegContext ctx;
    ctx.stream = &stream;
    ctx.abort = &progress.Abort;
    ctx.image = source;
    ctx.settings = &settings;
    ctx.progress = &progress;
    ctx.cmykCoding = cmykCoding;
    const bool bgrx = source->PixelFormat() == platform::TPixelFormat::pf32bit;
    ctx.inputSpace = bgrx ? JCS_EXT_BGRX : JCS_EXT_BGR;
    ctx.inputComponents = bgrx ? 4 : 3;
    std::vector<uint8_t> cmykRow;
    switch (settings.JpegColorModel) {
    case jcmGray: ctx.jpegSpace = JCS_GRAYSCALE; break;
    case jcmYCbCr: ctx.jpegSpace = JCS_YCbCr; break;
    case jcmCmyk:
    case jcmYcck:
        ctx.jpegSpace = settings.JpegColorModel == jcmCmyk ? JCS_CMYK : JCS_YCCK;
        ctx.inputSpace = JCS_CMYK;
        ctx.inputComponents = 4;
        cmykRow.resize(static_cast<size_t>(source->Width()) * 4);
        ctx.cmykRow = cmykRow.data();
        break;
    default: ctx.jpegSpace = JCS_RGB; break;
    }
    std::vector<uint8_t> outputBuffer(kOutputBufferSize);
    ctx.outputBuffer = outputBuffer.data();

    ctx.cinfo.err = jpeg_std_error(&ctx.errorManager);
    ctx.errorManager.error_exit = ErrorExit;
    ctx.errorManager.output_message = OutputMessage;
    ctx.cinfo.client_data = &ctx;
    ctx.destination.init_destination = InitDestination;
    ctx.destination.empty_output_buffer = EmptyOutputBuffer;
    ctx.destination.term_destination = TermDestination;

    bool completed = false;
    {
        TCompressorGuard guard(ctx.cinfo);
        completed = RunCompression(ctx);
    }
    if (ctx.streamError)
        std::rethrow_exception(ctx.streamError);
    if (!completed)
        throw EPackJpegException(ctx.message);
}

}  // namespace pagewriters
