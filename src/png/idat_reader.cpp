// Reading the image data: inflate across the IDAT chunks, reverse each row's filter,
// unpack the samples into the header's DIB and alpha plane.
#include <algorithm>
#include <vector>

#include "png/adam7.h"
#include "png/header_chunk.h"
#include "png/idat_chunk.h"
#include "png/idat_decompressor.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png/row_packing.h"
#include "png/row_unpacking.h"

namespace png {

namespace {

using internal::kAdam7;

// The grey colour table of colour types 0 and 4: 2, 16 or 256 even steps from black to
// white, through the gamma table.
void BuildGreyPalette(TChunkIHDR& header, const std::array<uint8_t, 256>& gamma)
{
    const uint8_t type = header.HeaderFields.ColorType;
    if (type != COLOR_GRAYSCALE && type != COLOR_GRAYSCALEALPHA)
        return;
    const unsigned n = 1u << header.DibInfo.BitCount;
    for (unsigned i = 0; i < n && i < 256; ++i) {
        const uint8_t g = gamma[i * 255 / (n - 1)];
        header.DibInfo.Colors[i] = {g, g, g, 0};
    }
}

// Reads rows (or pass rows) of one image, each a filter byte and RowBytes samples; the
// row before it in the same pass is kept for the filters that look up.
class RowDecoder {
public:
    RowDecoder(TPngPicture& picture, TChunkIHDR& header, TIdatDecompressor& source)
        : header_(header),
          source_(source),
          width_(header.HeaderFields.Width),
          height_(header.HeaderFields.Height),
          geometry_(RowGeometryOf(width_, header.HeaderFields.ColorType, header.HeaderFields.BitDepth)),
          unpacker_(internal::RowUnpackerFor(header.HeaderFields.ColorType, header.HeaderFields.BitDepth,
                                             internal::IsIdentity(picture.GammaTable))),
          gamma_(picture.GammaTable.data()),
          current_(static_cast<size_t>(geometry_.RowBytes) + 1, 0),
          prior_(current_.size(), 0)
    {
    }

    bool Usable() const { return unpacker_ != nullptr && geometry_.RowBytes != 0; }

    void DecodeRowsSequential()
    {
        for (uint32_t y = 0; y < height_; ++y)
            if (!DecodeRow(y, 0, 1, geometry_.RowBytes))
                return;
    }

    void DecodeRowsAdam7()
    {
        for (const internal::Adam7Pass& pass : kAdam7) {
            const uint64_t rowBytes =
                PackedRowBytes(pass.Width(width_), header_.HeaderFields.ColorType, header_.HeaderFields.BitDepth);
            // Each pass starts from an all-zero prior row.
            std::fill(prior_.begin(), prior_.end(), 0);
            if (rowBytes == 0)
                continue;
            for (uint32_t y = pass.startRow; y < height_; y += pass.rowStep)
                if (!DecodeRow(y, pass.startColumn, pass.columnStep, rowBytes))
                    break;
        }
    }

private:
    // False when the data has ended before this row. A row the data ends inside is taken
    // with zeros for its missing bytes.
    bool DecodeRow(uint32_t y, uint32_t firstColumn, uint32_t columnStep, uint64_t rowBytes)
    {
        const size_t wanted = static_cast<size_t>(rowBytes) + 1;
        const size_t got = source_.ReadInflated(current_.data(), wanted);
        if (got == 0)
            return false;
        std::fill(current_.begin() + static_cast<std::ptrdiff_t>(got), current_.begin() + static_cast<std::ptrdiff_t>(wanted), 0);
        internal::UnfilterRow(current_.data(), prior_.data(), rowBytes, geometry_.PixelStep);
        uint8_t* alpha = header_.AlphaPlane().empty() ? nullptr : header_.AlphaPlane().data() + size_t(y) * width_;
        unpacker_(current_.data() + 1, header_.ImageRow(y), alpha, gamma_, firstColumn, columnStep, width_);
        current_.swap(prior_);
        return true;
    }

    TChunkIHDR& header_;
    TIdatDecompressor& source_;
    uint32_t width_;
    uint32_t height_;
    TRowGeometry geometry_;
    internal::TRowUnpacker unpacker_;
    const uint8_t* gamma_;
    std::vector<uint8_t> current_;
    std::vector<uint8_t> prior_;
};

}  // namespace

bool TChunkIDAT::LoadFromStream(platform::TStream& stream, const TChunkName&, uint32_t length)
{
    TPngPicture& picture = OwnerImage();
    TChunkIHDR& header = RequireHeader();
    // The header read prepared pixel memory for exactly these fields; anything else
    // (fields changed since, a header refused half-way) has nowhere to put the rows.
    if (!header.DibMatchesHeader())
        RaisePngError<EPNGHeaderNotPresent>();
    if (header.UsesColorTable())
        BuildGreyPalette(header, picture.GammaTable);
    TIdatDecompressor source(stream, length);
    RowDecoder decoder(picture, header, source);
    if (!decoder.Usable())
        RaisePngError<EPNGHeaderNotPresent>();
    if (picture.Interlacing == 1)
        decoder.DecodeRowsAdam7();
    else
        decoder.DecodeRowsSequential();
    source.FinishChunk();
    return true;
}

}  // namespace png
