/*
 * Builds the PDF image stream of one page bitmap by choosing a path on the pixel format and the
 * page's PdfImageCompression. The data is built in memory first. 1-bit images go through
 * BilevelRow into CCITT, LZW, RunLength or raw rows. Other images become DeviceRGB through JPEG,
 * LZW or raw rows. SetKind then adds the Filter, ColorSpace and BitsPerComponent that tell a
 * reader how to decode the data.
 */
#include "pagewriters/pdf_images.h"

#include <optional>
#include <string>
#include <vector>

#include "pagewriters/bilevel_pages.h"
#include "pagewriters/jpeg_pages.h"
#include "pagewriters/run_length.h"
#include "pagewriters/tiff_ccitt.h"
#include "pagewriters/tiff_lzw.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

TPdfObjectPtr PdfBoolean(bool value) { return std::make_unique<TPdfBooleanObject>(value); }

// A settings record with a null coder still writes LZW, through TiffLzwEncode.
TTiffLzwCompressor LzwOf(const TIOParamsVals& s)
{
    return s.TiffLzwCompressor != nullptr ? s.TiffLzwCompressor : TiffLzwEncode;
}

// All rows of the image, each as the fill callback makes it, through the LZW coder.
template <typename FillRow>
std::vector<uint8_t> LzwRows(int height, size_t rowBytes, TTiffLzwCompressor lzw, TAbortFlag& abort, FillRow fill)
{
    platform::TMemoryStream data;
    std::unique_ptr<TiffLzwEncoder> state;
    // One row buffer is reused for every row, so fill must write all rowBytes of it.
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        fill(y, row.data());
        lzw(row.data(), row.size(), data, abort, state);
    }
    // The call with no data after the last row is the coder's closing call, made with the same
    // state so its output is complete before the buffer is moved out.
    lzw(nullptr, 0, data, abort, state);
    return std::move(data.Data());
}

// Filter is optional and comes before ColorSpace when given. CcittImage passes none because it has
// already added its own Filter.
void SetKind(TPdfStreamObject& picture, TPdfObjectPtr filter, const char* colorSpace, int bits)
{
    TPdfDictionaryObject& dict = picture.Dictionary();
    if (filter)
        dict.Add("Filter", std::move(filter));
    dict.Add("ColorSpace", PdfName(colorSpace));
    dict.Add("BitsPerComponent", PdfNumber(bits));
}

// PdfStartCcittStream .. PdfFinishCcittStream: the rows fax-coded most significant bit
// first, not inverted (BlackIs1 says so), and the closing call of the coder.
std::unique_ptr<TPdfStreamObject> CcittImage(const platform::TBitmap& image, TBilevelMapping mapping, int k,
                                             TAbortFlag& abort)
{
    platform::TMemoryStream data;
    TCcittState state;
    const int width = image.Width();
    // A negative k picks the Group 4 coder and any other value the Group 3 two-dimensional one.
    // The same k is written as K so the reader decodes what was coded.
    const auto coder = k < 0 ? CcittEncodeG4Row : CcittEncodeG3Row2D;
    // Bytes per packed row: width 10 gives (10 + 7) / 8 = 2.
    std::vector<uint8_t> row((static_cast<size_t>(width) + 7) / 8);
    for (int y = 0; y < image.Height(); ++y) {
        BilevelRow(image, y, mapping, false, row.data());
        coder(row.data(), width, data, 1, abort, state);
    }
    coder(nullptr, width, data, 1, abort, state);

    auto picture = std::make_unique<TPdfStreamObject>(std::move(data.Data()));
    auto parms = std::make_unique<TPdfDictionaryObject>();
    parms->Add("K", PdfNumber(k));
    parms->Add("BlackIs1", PdfBoolean(true));
    parms->Add("Columns", PdfNumber(width));
    parms->Add("Rows", PdfNumber(image.Height()));
    parms->Add("EndOfLine", PdfBoolean(false));
    parms->Add("Uncompressed", PdfBoolean(true));
    parms->Add("EncodedByteAlign", PdfBoolean(false));
    parms->Add("EndOfBlock", PdfBoolean(false));
    TPdfDictionaryObject& dict = picture->Dictionary();
    dict.Add("Filter", PdfName("CCITTFaxDecode"));
    dict.Add("DecodeParms", std::move(parms));
    SetKind(*picture, nullptr, "DeviceGray", 1);
    return picture;
}

std::unique_ptr<TPdfStreamObject> BilevelImage(const platform::TBitmap& image, TIOParamsVals& s, TAbortFlag& abort)
{
    // Values above pdcLzw (5) are refused before any data is made.
    if (s.PdfImageCompression > pdcLzw)
        throw EPageWriterError("A bilevel PDF image cannot be written with compression " +
                               std::to_string(s.PdfImageCompression));
    // The caller's record is changed, so after the call it says G3 2D, which is what was written.
    if (s.PdfImageCompression == pdcJpeg)
        s.PdfImageCompression = pdcG3Fax2D;
    const TBilevelMapping mapping = BilevelMappingOf(image);
    const size_t rowBytes = (static_cast<size_t>(image.Width()) + 7) / 8;
    const auto fill = [&](int y, uint8_t* row) { BilevelRow(image, y, mapping, false, row); };
    switch (s.PdfImageCompression) {
    case pdcG4Fax: return CcittImage(image, mapping, -1, abort);
    // Every row after the first is two-dimensional, so K allows as many of them as there are rows.
    case pdcG3Fax2D: return CcittImage(image, mapping, image.Height(), abort);
    case pdcLzw: {
        auto picture = std::make_unique<TPdfStreamObject>(LzwRows(image.Height(), rowBytes, LzwOf(s), abort, fill));
        SetKind(*picture, PdfName("LZWDecode"), "DeviceGray", 1);
        return picture;
    }
    // pdcNone and pdcRunLength fall through to building every row in one buffer.
    default: break;
    }
    // The whole image is held at once: a 2480-pixel-wide, 3508-row page needs 310 × 3508 =
    // 1,087,480 bytes.
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(image.Height()));
    for (int y = 0; y < image.Height(); ++y)
        fill(y, rows.data() + rowBytes * static_cast<size_t>(y));
    if (s.PdfImageCompression == pdcRunLength) {
        auto picture = std::make_unique<TPdfStreamObject>(PdfRunLengthEncode(rows));
        // RunLengthDecode is given as a one-element filter array.
        auto filters = std::make_unique<TPdfArrayObject>();
        filters->Add(PdfName("RunLengthDecode"));
        SetKind(*picture, std::move(filters), "DeviceGray", 1);
        return picture;
    }
    auto picture = std::make_unique<TPdfStreamObject>(std::move(rows));
    SetKind(*picture, nullptr, "DeviceGray", 1);
    return picture;
}

// Stored blue, green, red to the red, green, blue of DeviceRGB.
void RgbRow(const platform::TBitmap& image, int y, uint8_t* out)
{
    const uint8_t* in = image.ScanLine(y);
    // Each pixel is three bytes, so only 24-bit bitmaps may come here. For a width of 2, B0 G0 R0
    // B1 G1 R1 becomes R0 G0 B0 R1 G1 B1.
    for (size_t i = 0; i < static_cast<size_t>(image.Width()) * 3; i += 3) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
    }
}

std::unique_ptr<TPdfStreamObject> JpegImage(const platform::TBitmap& image, const TIOParamsVals& s,
                                            WriterProgress& progress)
{
    platform::TMemoryStream jpeg;
    JpegWriteBitmap(jpeg, image, s, progress);
    auto picture = std::make_unique<TPdfStreamObject>(std::move(jpeg.Data()));
    TPdfDictionaryObject& dict = picture->Dictionary();
    dict.Add("Filter", PdfName("DCTDecode"));
    // ColorSpace follows JpegColorModel: grey gives DeviceGray, CMYK and YCCK give DeviceCMYK, and
    // RGB, YCbCr or any other value give DeviceRGB.
    switch (s.JpegColorModel) {
    case jcmGray: dict.Add("ColorSpace", PdfName("DeviceGray")); break;
    case jcmCmyk:
    case jcmYcck: {
        // The JPEG holds Adobe's inverted CMYK; Decode turns it back into ink.
        dict.Add("ColorSpace", PdfName("DeviceCMYK"));
        auto decode = std::make_unique<TPdfArrayObject>();
        // Four pairs of 1, 0 make Decode [1 0 1 0 1 0 1 0], reversing every one of the four
        // components.
        for (int i = 0; i < 4; ++i) {
            decode->Add(PdfNumber(1));
            decode->Add(PdfNumber(0));
        }
        dict.Add("Decode", std::move(decode));
        break;
    }
    default: dict.Add("ColorSpace", PdfName("DeviceRGB")); break;
    }
    dict.Add("BitsPerComponent", PdfNumber(8));
    return picture;
}

std::unique_ptr<TPdfStreamObject> ColourImage(const platform::TBitmap& image, const TIOParamsVals& s,
                                              WriterProgress& progress)
{
    // JPEG takes the image as it is; the 24-bit conversion below is only for LZW and raw rows.
    if (s.PdfImageCompression == pdcJpeg)
        return JpegImage(image, s, progress);
    std::optional<platform::TBitmap> converted;
    const platform::TBitmap* source = &image;
    // Any other format is converted on a copy, which leaves the caller's image untouched; the
    // 24-bit copy has no alpha.
    if (image.PixelFormat() != platform::TPixelFormat::pf24bit) {
        converted.emplace(image);
        converted->SetPixelFormat(platform::TPixelFormat::pf24bit);
        source = &*converted;
    }
    const size_t rowBytes = static_cast<size_t>(source->Width()) * 3;
    // The lambda keeps a pointer that may point into converted, which lives until this function
    // returns.
    const auto fill = [source](int y, uint8_t* row) { RgbRow(*source, y, row); };
    std::unique_ptr<TPdfStreamObject> picture;
    // LZW is the only colour compression besides JPEG. pdcNone, pdcRunLength, pdcG4Fax and
    // pdcG3Fax2D all give raw rows.
    if (s.PdfImageCompression == pdcLzw) {
        picture = std::make_unique<TPdfStreamObject>(LzwRows(source->Height(), rowBytes, LzwOf(s), progress.Abort, fill));
        SetKind(*picture, PdfName("LZWDecode"), "DeviceRGB", 8);
        return picture;
    }
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(source->Height()));
    for (int y = 0; y < source->Height(); ++y)
        fill(y, rows.data() + rowBytes * static_cast<size_t>(y));
    picture = std::make_unique<TPdfStreamObject>(std::move(rows));
    SetKind(*picture, nullptr, "DeviceRGB", 8);
    return picture;
}

}  // namespace

std::unique_ptr<TPdfStreamObject> PdfMakeImage(const platform::TBitmap& image, TIOParamsVals& settings,
                                               WriterProgress& progress)
{
    // Only the bilevel path can change settings (JPEG becomes G3 2D); the colour path reads it.
    if (image.PixelFormat() == platform::TPixelFormat::pf1bit)
        return BilevelImage(image, settings, progress.Abort);
    return ColourImage(image, settings, progress);
}

}  // namespace pagewriters
