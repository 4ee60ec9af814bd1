#pragma once
// One page image as one complete JFIF stream, through libjpeg's 6b interface.
#include "pagewriters/page_settings.h"
#include "pagewriters/writer_progress.h"
#include "platform/exceptions.h"

namespace platform {
class TBitmap;
class TStream;
}

namespace pagewriters {

// A libjpeg error, with the library's message (its parameters shown as "?"), or an
// image the encoder cannot take.
class EPackJpegException : public platform::Exception {
    using platform::Exception::Exception;
};

// How CMYK and YCCK JPEG data hold their ink: inverted as Adobe's JPEGs (255 no ink),
// which PDF undoes with a Decode array, or as plain ink amounts, as TIFF's separated
// pages read them.
enum TJpegCmykCoding : uint8_t {
    jccAdobeInverted = 0,
    jccInk = 1,
};

// Writes image as one JFIF stream at the stream's position with the JPEG settings of
// settings (colour model, quality, DCT, luma sampling, Huffman, smoothing,
// progressive, density, extra markers). A short write sets progress.Abort and ends the
// rows early (the stream then holds an incomplete JPEG); library errors and empty
// images raise EPackJpegException; an exception of the stream itself is raised again.
void JpegWriteBitmap(platform::TStream& stream, const platform::TBitmap& image, const TIOParamsVals& settings,
                     WriterProgress& progress, TJpegCmykCoding cmykCoding = jccAdobeInverted);

}  // namespace pagewriters
