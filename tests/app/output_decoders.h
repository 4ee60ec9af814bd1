#pragma once
// Reading the converter's outputs back with decoders that are not ours: libjpeg-turbo's
// djpeg for JPEG, libpng for PNG, libtiff for TIFF, poppler's pdfimages for the pictures
// inside a PDF. Each gives 24-bit bitmaps to compare with the BMP frames of a run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace apptest {

// True when the program is on the PATH.
bool HaveDecoder(const std::string& program);

// The JPEG file as djpeg decodes it; raises when djpeg fails.
platform::TBitmap DecodeJpeg(const std::string& path);

// The BMP file encoded by libjpeg-turbo's cjpeg at quality with 2x2 chroma sampling and
// decoded by djpeg: what a faithful JPEG encoder at that quality gives back.
platform::TBitmap ReferenceJpegRoundTrip(const std::string& bmpPath, int quality);

struct TPngFile {
    int ColorType = -1, BitDepth = 0, Interlace = 0;
    std::optional<platform::TColor> TransparentRgb;  // the tRNS colour of a truecolour image
    platform::TBitmap Pixels;                         // the stored samples, no transparency applied
};
// The PNG as libpng reads it, untransformed apart from 8-bit RGB samples; raises on errors.
TPngFile ReadPng(const std::string& path);

// Every page of the TIFF as libtiff decodes it; error collects libtiff's complaints.
std::vector<platform::TBitmap> ReadTiffPages(const std::string& path, std::string& error);

// The images of every PDF page, in page order, as pdfimages extracts them (JPEG kept as
// stored) and djpeg decodes them; raises when a tool fails.
std::vector<platform::TBitmap> ReadPdfImages(const std::string& pdf, const std::string& workFolder);

}  // namespace apptest
