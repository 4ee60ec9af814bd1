#pragma once
// What one TIFF page becomes once its settings are normalised against its image: the
// image actually written (1-bit, 24-bit colour, or 32-bit colour with alpha), its samples,
// photometric state and compression, and the colour reduction of palette and grey pages.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pagewriters/page_quantizer.h"
#include "pagewriters/page_settings.h"
#include "pagewriters/tiff_strips.h"
#include "platform/bitmap.h"

namespace pagewriters {

struct TiffPreparedPage {
    TiffStripSettings Strip;
    std::vector<uint16_t> BitsPerSample;
    uint16_t SamplesPerPixel = 3;
    int Photometric = -1;  // the value of tag 262; -1 for none

    const platform::TBitmap* Source = nullptr;
    std::optional<platform::TBitmap> Converted;
    std::unique_ptr<TPageQuantizer> Quantizer;

    const platform::TBitmap& Image() const { return Converted ? *Converted : *Source; }
};

// Normalises settings (the page list's temporary copy, which it changes) for image.
// Settings no writer could encode raise EPageWriterError; nothing is written here.
TiffPreparedPage TiffPreparePage(TIOParamsVals& settings, const platform::TBitmap& image, uint8_t bilevelConversion);

}  // namespace pagewriters
