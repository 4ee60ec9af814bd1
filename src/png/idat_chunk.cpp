/*
 * Encodes the header's pixel memory into IDAT data when a picture is saved. SaveToStream checks
 * that the header and its buffers agree and that a row packer exists. A RowEncoder then walks the
 * image row by row, or through the seven Adam7 passes. Each row is packed from the bitmap and
 * alpha plane into the filterer's raw row, given a filter type, and handed to a compressor built
 * on the output stream. The filterer is started for every pass before any of that pass's rows are
 * packed.
 */
#include "png/idat_chunk.h"

#include "png/adam7.h"
#include "png/header_chunk.h"
#include "png/idat_compressor.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png/row_filters.h"
#include "png/row_packing.h"

namespace png {

QZ_PNG_DEFINE_CHUNK_CLASS(TChunkIDAT, TChunk)

namespace {

using internal::Adam7Pass;
using internal::IsIdentity;
using internal::kAdam7;

// Deflates one image row (or pass row) at a time: pack, filter, compress.
class RowEncoder {
public:
    // The packer is chosen partly by whether the inverse gamma table is the identity. The table
    // pointer refers to the picture's own table, which must outlive the encoder.
    RowEncoder(TPngPicture& picture, TChunkIHDR& header, platform::TStream& stream)
        : header_(header),
          width_(header.HeaderFields.Width),
          height_(header.HeaderFields.Height),
          depth_(header.HeaderFields.BitDepth),
          geometry_(RowGeometryOf(width_, header.HeaderFields.ColorType, depth_)),
          packer_(internal::RowPackerFor(header.HeaderFields.ColorType, depth_, IsIdentity(picture.InverseGammaTable))),
          inverse_(picture.InverseGammaTable.data()),
          filterer_(picture.RowFilters, static_cast<size_t>(geometry_.RowBytes)),
          compressor_(stream, picture.DeflateLevel, picture.IdatChunkLimit())
    {
    }

    void EncodeRowsSequential()
    {
        filterer_.StartPass(static_cast<size_t>(geometry_.RowBytes), geometry_.PixelStep);
        // One filter-type byte goes before each row, hence RowBytes + 1 for each of the height
        // rows.
        compressor_.Reserve((static_cast<size_t>(geometry_.RowBytes) + 1) * height_);
        for (uint32_t y = 0; y < height_; ++y)
            EncodeRow(y, 0, 1);
        compressor_.FinishDeflate();
    }

    void EncodeRowsAdam7()
    {
        for (const Adam7Pass& pass : kAdam7) {
            const uint64_t passWidth = pass.Width(width_);
            const uint64_t rowBytes = PackedRowBytes(passWidth, header_.HeaderFields.ColorType, depth_);
            // StartPass runs even for an empty pass, before the skip below.
            filterer_.StartPass(static_cast<size_t>(rowBytes), geometry_.PixelStep);
            // A pass with no columns gives 0 row bytes and is skipped; a pass whose first row lies
            // below the image runs no rows.
            if (rowBytes == 0)
                continue;
            for (uint32_t y = pass.startRow; y < height_; y += pass.rowStep)
                EncodeRow(y, pass.startColumn, pass.columnStep);
        }
        compressor_.FinishDeflate();
    }

private:
    void EncodeRow(uint32_t y, uint32_t firstColumn, uint32_t columnStep)
    {
        // The alpha plane is stored top row first and unpadded, so row y starts at y times the
        // width.
        const uint8_t* alpha =
            header_.AlphaPlane().empty() ? nullptr : header_.AlphaPlane().data() + size_t(y) * width_;
        packer_(header_.ImageRow(y), alpha, inverse_, filterer_.RawRow(), firstColumn, columnStep, width_, depth_);
        const uint8_t filter = filterer_.ChooseRowFilter();
        // The typed row carries the filter byte in front of the data, hence the + 1.
        compressor_.DeflateRowBytes(filterer_.TypedRow(filter), filterer_.RowBytes() + 1);
    }

    TChunkIHDR& header_;
    uint32_t width_;
    uint32_t height_;
    uint8_t depth_;
    TRowGeometry geometry_;
    internal::TRowPacker packer_;
    const uint8_t* inverse_;
    TRowFilterer filterer_;
    TIdatCompressor compressor_;
};

}  // namespace

bool TChunkIDAT::SaveToStream(platform::TStream& stream)
{
    TPngPicture& picture = OwnerImage();
    TChunkIHDR& header = RequireHeader();
    TPngHeaderFields& f = header.HeaderFields;
    if (f.Width == 0 || f.Height == 0)
        RaisePngError<EPngError>(messages::kZeroSize);
    // Depth 2 is held at 4 bits per pixel and written so; the header says the same once
    // it has been written, which a picture always does first.
    if (f.BitDepth == 2)
        f.BitDepth = 4;
    // Depth 2 was held at 4 bits, so after the change above the buffers still match. A combination
    // without a packer is refused here rather than in the encoder.
    if (!header.DibMatchesHeader() || internal::RowPackerFor(f.ColorType, f.BitDepth) == nullptr)
        RaisePngError<EPNGHeaderNotPresent>();
    RowEncoder encoder(picture, header, stream);
    // Only 1 selects Adam7; any other value writes plain rows, as in the header's interlace byte.
    if (picture.Interlacing == 1)
        encoder.EncodeRowsAdam7();
    else
        encoder.EncodeRowsSequential();
    return true;
}

}  // namespace png
