#pragma once
// The settings record every page carries: what the decoder found (size, samples,
// resolution) and how the TIFF and PDF writers should encode the page.
#include <cstdint>
#include <string>
#include <vector>

#include "pagewriters/tiff_lzw.h"
#include "platform/exceptions.h"

namespace pagewriters {

// A setting or page the writers cannot (yet) encode; raised before anything is written.
class EPageWriterError : public platform::Exception {
    using platform::Exception::Exception;
};

enum TTiffPageCompression : uint8_t {
    tpcNone = 0,
    tpcHuffmanRle = 1,
    tpcG3Fax1D = 2,
    tpcG3Fax2D = 3,
    tpcG4Fax = 4,
    tpcLzw = 5,
    tpcOldJpeg = 6,
    tpcJpeg = 7,
    tpcPackBits = 8,
    tpcZip = 9,
    tpcDeflate = 10,
};

enum TPdfImageCompression : uint8_t {
    pdcNone = 0,
    pdcRunLength = 1,
    pdcG4Fax = 2,
    pdcG3Fax2D = 3,
    pdcJpeg = 4,
    pdcLzw = 5,
};

enum TJpegColorModel : uint8_t {
    jcmRgb = 0,
    jcmGray = 1,
    jcmYCbCr = 2,
    jcmCmyk = 3,
    jcmYcck = 4,
};

// An extra marker written into a JPEG stream after its tables.
struct TJpegMarker {
    uint8_t Type = 0;
    std::vector<uint8_t> Data;
};

struct TIOParamsVals {
    // Decoded image.
    int32_t PixelWidth = 0;
    int32_t PixelHeight = 0;
    int32_t SampleBits = 8;
    int32_t SampleCount = 3;
    // Dots per inch; a fresh record has none (0) and the JPEG writer then says 96.
    int32_t HorzDpi = 0;
    int32_t VertDpi = 0;
    double HorzDpiReal = 0;
    double VertDpiReal = 0;

    // TIFF.
    TTiffPageCompression TiffPageCompression = tpcNone;
    int32_t TiffPageIndex = 0;
    uint8_t TiffPhotometric = 2;
    int32_t TiffFillOrder = 1;
    int32_t TiffDeflateLevel = 1;
    // The coder of LZW strips and LZW PDF images; none means the built-in one.
    TTiffLzwCompressor TiffLzwCompressor = TiffLzwEncode;
    std::string TiffDocumentName;
    std::string TiffImageDescription;
    std::string TiffPageName;
    int32_t TiffXPosition = 0;
    int32_t TiffYPosition = 0;
    int32_t TiffPageNumber = -1;
    int32_t TiffPageTotal = -1;
    int32_t JpegInTiffQuality = 80;
    TJpegColorModel JpegInTiffColorModel = jcmYCbCr;

    // JPEG data of PDF pages (and of every JPEG this area writes).
    int32_t JpegQualityLevel = 80;
    TJpegColorModel JpegColorModel = jcmYCbCr;
    uint8_t JpegDctMethod = 0;
    uint8_t JpegLumaSampling = 1;
    uint8_t JpegOptimalHuffman = 0;
    int32_t JpegSmoothing = 0;
    uint8_t JpegProgressive = 0;
    std::vector<TJpegMarker> JpegMarkers;

    // Metadata of a TIFF page, serialised.
    uint8_t HasExifData = 0;
    std::vector<uint8_t> IptcData;
    std::vector<uint8_t> XmpPacket;
    std::vector<uint8_t> IccProfile;
    std::vector<uint8_t> ImagingAnnotations;

    // PDF.
    int32_t PdfPageWidthPt = 595;
    int32_t PdfPageHeightPt = 842;
    TPdfImageCompression PdfImageCompression = pdcG4Fax;
    std::string PdfInfoTitle;
    std::string PdfInfoAuthor;
    std::string PdfInfoSubject;
    std::string PdfInfoKeywords;
    std::string PdfInfoCreator;
    std::string PdfInfoProducer;

    void SetHorzDpi(int32_t value);
    void SetVertDpi(int32_t value);
    void SetBothDpi(int32_t value);
    void SetPageIndex(int32_t index) { TiffPageIndex = index; }
};

// Copies the compression fields (samples, TIFF and JPEG encoding, PDF image
// compression); size, resolution, page size, page index and texts stay.
void CopyCompressionFields(const TIOParamsVals& from, TIOParamsVals& to);

}  // namespace pagewriters
