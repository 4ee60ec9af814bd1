/*
 * Turns a page's settings and image into a TiffPreparedPage. It validates the settings, converts
 * the image to 1-bit or 24-bit as the sample layout needs, and may attach a palette or grey
 * quantizer. It then reconciles the photometric value, sample count and compression, and fills the
 * strip settings the encoders use. The settings are changed in place, so afterwards they hold the
 * compression, photometric value and sample layout actually written. Each step reads what earlier
 * steps decided, so their order matters.
 */
#include "pagewriters/tiff_page_setup.h"

#include <algorithm>
#include <string>

#include "pagewriters/bilevel_pages.h"

namespace pagewriters {

namespace {

bool IsBilevel(const platform::TBitmap& image) { return image.PixelFormat() == platform::TPixelFormat::pf1bit; }

platform::TBitmap ColourCopy(const platform::TBitmap& image)
{
    platform::TBitmap copy = image;
    copy.SetPixelFormat(platform::TPixelFormat::pf24bit);
    return copy;
}

void Validate(const TIOParamsVals& s)
{
    if (s.HasExifData != 0)
        throw EPageWriterError("TIFF pages with EXIF data cannot be written: there is no EXIF writer");
    if (s.HorzDpi < 0 || s.VertDpi < 0)
        throw EPageWriterError("A TIFF resolution cannot be negative");
    if (s.TiffXPosition < 0 || s.TiffYPosition < 0)
        throw EPageWriterError("A TIFF position cannot be negative");
}

// The state a requested photometric value asks for; CMYK takes four samples.
uint8_t StateOfPhotometric(TIOParamsVals& s)
{
    switch (s.TiffPhotometric) {
    // Both start as black-is-zero, and fax compressions switch the state to white-is-zero
    // afterwards. Photometric 5 also forces four samples per pixel in the settings.
    case 0:
    case 1: return kStateBlackIsZero;
    case 3: return kStatePalette;
    case 5: s.SampleCount = 4; return kStateCmyk;
    case 7: return kStateCieLab;
    default: return kStateRgb;
    }
}

uint8_t StateOfJpegModel(TiffStripSettings& strip)
{
    switch (strip.JpegColorModel) {
    case jcmGray: return kStateBlackIsZero;
    case jcmYCbCr: return kStateYCbCr;
    case jcmCmyk: return kStateCmyk;
    // Any other model is rewritten to RGB so that the model and the state agree.
    default: strip.JpegColorModel = jcmRgb; return kStateRgb;
    }
}

// Compression value, fax and predictor flags and JPEG settings of the page's compression.
void ApplyCompression(const TIOParamsVals& s, TTiffPageCompression compression, TiffStripSettings& strip)
{
    const auto fax = [&strip](uint32_t value) {
        strip.Compression = value;
        strip.State = kStateWhiteIsZero;
        strip.BlackIsOne = true;
    };
    switch (compression) {
    case tpcHuffmanRle: fax(kCompressionHuffman); break;
    case tpcG3Fax1D: fax(kCompressionGroup3); break;
    case tpcG3Fax2D: fax(kCompressionGroup3); strip.TwoDimensional = true; break;
    case tpcG4Fax: fax(kCompressionGroup4); break;
    case tpcLzw:
        strip.Compression = kCompressionLzw;
        // LZW starts with horizontal differencing, which TiffPreparePage turns off again for pages
        // it does not suit.
        strip.Predictor = 2;
        strip.Lzw = s.TiffLzwCompressor != nullptr ? s.TiffLzwCompressor : TiffLzwEncode;
        break;
    case tpcOldJpeg:
    case tpcJpeg:
        strip.Compression = compression == tpcJpeg ? kCompressionJpeg : kCompressionOldJpeg;
        strip.JpegQuality = s.JpegInTiffQuality;
        strip.JpegColorModel = s.JpegInTiffColorModel;
        // Readers of old-style JPEG take its colour data for YCbCr: code it so.
        if (compression == tpcOldJpeg && strip.JpegColorModel != jcmGray)
            strip.JpegColorModel = jcmYCbCr;
        strip.State = StateOfJpegModel(strip);
        break;
    case tpcPackBits: strip.Compression = kCompressionPackBits; break;
    case tpcZip:
    case tpcDeflate: strip.Compression = kCompressionDeflate; break;
    default: strip.Compression = kCompressionNone; break;
    }
}

bool IsFax(uint32_t compression)
{
    return compression == kCompressionHuffman || compression == kCompressionGroup3 ||
           compression == kCompressionGroup4;
}

bool IsJpeg(uint32_t compression) { return compression == kCompressionJpeg || compression == kCompressionOldJpeg; }

void DescribeSamples(TiffPreparedPage& page)
{
    const TiffStripSettings& strip = page.Strip;
    const uint8_t state = strip.State;
    // A 1-bit page has one one-bit sample, and its white- or black-is-zero state is the
    // photometric value.
    if (IsBilevel(page.Image())) {
        page.BitsPerSample = {1};
        page.SamplesPerPixel = 1;
        page.Photometric = state;
        return;
    }
    // Alpha is tested first, so an alpha page always gets four 8-bit samples.
    if (strip.Alpha) {
        page.BitsPerSample = {8, 8, 8, 8};
        page.SamplesPerPixel = 4;
    } else if (page.Quantizer) {
        page.BitsPerSample = {static_cast<uint16_t>(strip.BitsPerSample)};
        page.SamplesPerPixel = 1;
    } else if (state == kStateBlackIsZero) {  // greyscale JPEG
        page.BitsPerSample = {8};
        page.SamplesPerPixel = 1;
    } else if (state == kStateCmyk) {
        page.BitsPerSample = {8, 8, 8, 8};
        page.SamplesPerPixel = 4;
    } else {
        page.BitsPerSample = {8, 8, 8};
        page.SamplesPerPixel = 3;
    }
    // The state doubles as the photometric value, except CIELab, which becomes 8.
    page.Photometric = state == kStateCieLab ? 8 : state;
}

}  // namespace

TiffPreparedPage TiffPreparePage(TIOParamsVals& s, const platform::TBitmap& image, uint8_t bilevelConversion)
{
    Validate(s);
    TiffPreparedPage page;
    page.Source = &image;
    // The writer takes 1-bit and 24-bit images; other formats are colour (a 32-bit image may
    // get its own image back below, when the page keeps its alpha).
    if (!IsBilevel(image) && image.PixelFormat() != platform::TPixelFormat::pf24bit)
        page.Converted = ColourCopy(image);

    // Bilevel means exactly one one-bit sample. A 1-bit image on any other layout becomes 24-bit,
    // and a colour image on this layout goes through MakeBilevel.
    const bool bilevelAsked = s.SampleBits == 1 && s.SampleCount == 1;
    if (!bilevelAsked && IsBilevel(page.Image()))
        page.Converted = ColourCopy(page.Image());
    else if (bilevelAsked && !IsBilevel(page.Image()))
        page.Converted = MakeBilevel(page.Image(), bilevelConversion);

    TTiffPageCompression compression = s.TiffPageCompression;
    int photometric = s.TiffPhotometric;
    // One sample of 2 to 8 or 16 bits means a quantized page with at most 256 colours. For
    // example, 4 bits gives 16 colours, and 16 bits is capped at 256.
    if (s.SampleCount == 1 && ((s.SampleBits >= 2 && s.SampleBits <= 8) || s.SampleBits == 16)) {
        page.Quantizer = std::make_unique<TPageQuantizer>(page.Image(), std::min(1 << s.SampleBits, 256));
        // For quantized rows, compressions other than LZW, PackBits and Zip become none.
        if (compression != tpcLzw && compression != tpcPackBits && compression != tpcZip)
            compression = tpcNone;
        if (page.Quantizer->Grey()) {
            photometric = 1;
        } else {
            photometric = 3;
            if (s.SampleBits == 16)
                s.SampleBits = 8;
        }
    }
    // The rules below: palette with several samples becomes RGB, and more than 8 bits with several
    // samples becomes 8-bit RGB. Grey with 8 bits and 3 samples becomes RGB, 1-bit single-sample
    // RGB becomes 1, and YCbCr (6) survives only with tpcJpeg.
    if (photometric == 3 && s.SampleCount > 1)
        photometric = 2;
    if (s.SampleBits > 8 && s.SampleCount != 1)
        s.SampleCount = 3, s.SampleBits = 8, photometric = 2;
    if ((photometric == 0 || photometric == 1) && s.SampleBits == 8 && s.SampleCount == 3)
        photometric = 2;
    if (photometric == 2 && s.SampleCount == 1 && s.SampleBits == 1)
        photometric = 1;
    if (photometric == 6 && compression != tpcJpeg)
        photometric = 2;
    if (photometric == 2 && s.SampleCount > 3)
        s.SampleCount = 3;
    s.TiffPageCompression = compression;
    s.TiffPhotometric = static_cast<uint8_t>(photometric);

    TiffStripSettings& strip = page.Strip;
    strip.State = StateOfPhotometric(s);
    // Kept because ApplyCompression replaces the state for fax codings; it is restored when the
    // image cannot be fax-coded.
    const uint8_t colourState = strip.State;
    ApplyCompression(s, compression, strip);
    strip.FillOrder = s.TiffFillOrder;
    strip.BitsPerSample = s.SampleBits;

    if (IsJpeg(strip.Compression)) {
        // JPEG data is colour or grey, never one bit per pixel.
        if (IsBilevel(page.Image()))
            page.Converted = ColourCopy(page.Image());
    } else if (IsBilevel(page.Image())) {
        // One bit per pixel is black and white whatever colour state was asked for.
        strip.State = strip.BlackIsOne ? kStateWhiteIsZero : kStateBlackIsZero;
        strip.Bilevel = BilevelMappingOf(page.Image());
    } else {
        // Fax codes only 1-bit rows, so a colour page asking for it is written uncompressed in its
        // requested colour state.
        if (IsFax(strip.Compression)) {
            strip.Compression = kCompressionNone;
            strip.BlackIsOne = false;
            strip.State = colourState;
        }
        // Grey and palette rows are quantizer indices; without a quantizer the page is RGB.
        if ((strip.State == kStateBlackIsZero || strip.State == kStatePalette) && !page.Quantizer)
            strip.State = kStateRgb;
        if (page.Quantizer)
            strip.Quantizer = page.Quantizer.get();
    }
    // An image whose alpha is in use keeps it on uncompressed, LZW and PackBits RGB pages.
    const bool alphaCodec = strip.Compression == kCompressionNone || strip.Compression == kCompressionLzw ||
                            strip.Compression == kCompressionPackBits;
    // A colour copy of an image whose alpha is in use is dropped, so an RGB page of three samples
    // is written from the source with its alpha. This only happens with no compression, LZW or
    // PackBits, and the predictor is then turned off.
    if (image.AlphaInUse() && page.Converted && !IsBilevel(*page.Converted) && !page.Quantizer &&
        strip.State == kStateRgb && s.SampleCount == 3 && alphaCodec) {
        page.Converted.reset();
        strip.Alpha = true;
        strip.Predictor = 1;
    }
    // Horizontal differencing stays only on 8-bit pages of one or three samples that are not
    // palette, grey, bilevel or quantized.
    if (strip.Predictor == 2 &&
        !(s.SampleBits == 8 && (s.SampleCount == 1 || s.SampleCount == 3) && strip.State != kStatePalette &&
          strip.State != kStateBlackIsZero && !IsBilevel(page.Image()) && !page.Quantizer))
        strip.Predictor = 1;

    // Checked only after the colour fallback above, so a colour page whose fax compression was
    // dropped is not refused over its fill order.
    if (IsFax(strip.Compression) && strip.FillOrder != 1 && strip.FillOrder != 2)
        throw EPageWriterError("A fax-coded TIFF page needs fill order 1 or 2, not " + std::to_string(strip.FillOrder));
    // Levels outside 0 to 2 are refused, not clamped.
    if (strip.Compression == kCompressionDeflate) {
        if (s.TiffDeflateLevel < 0 || s.TiffDeflateLevel > 2)
            throw EPageWriterError("The Deflate level of a TIFF page is 0, 1 or 2, not " +
                                   std::to_string(s.TiffDeflateLevel));
        strip.DeflateLevel = s.TiffDeflateLevel;
    }
    // Runs last because it reads the final image, state, quantizer and alpha choice.
    DescribeSamples(page);
    return page;
}

}  // namespace pagewriters
