/*
 * Setters that keep each integer resolution equal to its real field, and a copy of the encoding
 * part of one page's settings onto another.
 */
#include "pagewriters/page_settings.h"

namespace pagewriters {

void TIOParamsVals::SetHorzDpi(int32_t value)
{
    HorzDpi = value;
    HorzDpiReal = value;
}

void TIOParamsVals::SetVertDpi(int32_t value)
{
    VertDpi = value;
    VertDpiReal = value;
}

// Both axes get the same value, so 300 gives HorzDpi and VertDpi of 300 and both real fields
// 300.0.
void TIOParamsVals::SetBothDpi(int32_t value)
{
    SetHorzDpi(value);
    SetVertDpi(value);
}

// The fields are assigned one by one, so a new encoding field in TIOParamsVals is not copied until
// a line for it is added here.
void CopyCompressionFields(const TIOParamsVals& from, TIOParamsVals& to)
{
    to.SampleBits = from.SampleBits;
    to.SampleCount = from.SampleCount;
    to.TiffPageCompression = from.TiffPageCompression;
    to.TiffPhotometric = from.TiffPhotometric;
    to.TiffLzwCompressor = from.TiffLzwCompressor;
    to.JpegInTiffQuality = from.JpegInTiffQuality;
    to.JpegInTiffColorModel = from.JpegInTiffColorModel;
    to.TiffFillOrder = from.TiffFillOrder;
    to.TiffDeflateLevel = from.TiffDeflateLevel;
    to.JpegColorModel = from.JpegColorModel;
    to.JpegQualityLevel = from.JpegQualityLevel;
    to.JpegDctMethod = from.JpegDctMethod;
    to.JpegLumaSampling = from.JpegLumaSampling;
    to.JpegOptimalHuffman = from.JpegOptimalHuffman;
    to.JpegSmoothing = from.JpegSmoothing;
    to.JpegProgressive = from.JpegProgressive;
    to.PdfImageCompression = from.PdfImageCompression;
}

}  // namespace pagewriters
