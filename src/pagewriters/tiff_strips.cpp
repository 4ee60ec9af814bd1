/*
 * Codes one page's image into TIFF strips held in memory, then writes them with the entries that
 * locate them. TiffEncodeStrips either hands the whole image to the JPEG writer or runs each row
 * through TRowConverter, which turns stored pixels into the page's declared samples, and
 * TStripCoder, which feeds the page's compression and closes its code stream at every strip
 * boundary. Strip offsets are kept relative to the in-memory buffer, and TiffWriteStripData
 * rebases them by the stream offset where the bytes land. Because coding needs no output stream,
 * it can run apart from writing.
 */
#include "pagewriters/tiff_strips.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "pagewriters/jpeg_pages.h"
#include "pagewriters/page_colours.h"
#include "pagewriters/page_quantizer.h"
#include "pagewriters/run_length.h"
#include "pagewriters/tiff_ccitt.h"
#include "platform/bitmap.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

// About this much of the image's rows goes into one strip.
constexpr int64_t kStripBytes = 524288;
// Size of the buffer each deflate call fills. Run writes it to the page after every call.
constexpr size_t kDeflateBufferSize = 0x10000;

bool IsBilevel(const platform::TBitmap& image) { return image.PixelFormat() == platform::TPixelFormat::pf1bit; }

// Turns stored rows into the samples the page declares.
class TRowConverter {
public:
    // Bits and samples follow the same order of cases as Convert. A 1-bit image gives one 1-bit
    // sample, and a quantized page gives one index of the page's depth. Anything else gives three
    // 8-bit samples, or four for CMYK or alpha.
    TRowConverter(const platform::TBitmap& image, const TiffStripSettings& strip) : image_(image), strip_(strip)
    {
        if (IsBilevel(image)) {
            bits_ = 1, samples_ = 1;
        } else if (strip.Quantizer != nullptr) {
            bits_ = strip.BitsPerSample, samples_ = 1;
        } else {
            bits_ = 8, samples_ = strip.State == kStateCmyk || strip.Alpha ? 4 : 3;
        }
        // Rows are padded to whole bytes: a width of 10 at 3 bits per index gives (30 + 7) / 8 = 4
        // bytes. Callers size their row buffer from RowBytes.
        rowBytes_ = (static_cast<size_t>(image.Width()) * static_cast<size_t>(bits_ * samples_) + 7) / 8;
    }

    size_t RowBytes() const { return rowBytes_; }

    void Convert(int y, uint8_t* out) const
    {
        const int width = image_.Width();
        if (IsBilevel(image_)) {
            BilevelRow(image_, y, strip_.Bilevel, strip_.BlackIsOne, out);
            return;
        }
        const uint8_t* in = image_.ScanLine(y);
        // Quantized pages read three bytes per pixel and emit indices only. These rows, bilevel
        // rows and alpha rows all return before the differencing below, so Predictor never touches
        // them.
        if (strip_.Quantizer != nullptr) {
            Indices(in, width, out);
            return;
        }
        if (strip_.Alpha) {
            AlphaRow(in, width, out);
            return;
        }
        switch (strip_.State) {
        case kStateCmyk: BgrRowToCmyk(in, 3, width, out); break;
        case kStateCieLab: BgrRowToCieLab(in, 3, width, out); break;
        default:
            // Stored pixels are blue, green, red; the page declares red, green, blue.
            for (size_t i = 0; i < static_cast<size_t>(width) * 3; i += 3) {
                out[i] = in[i + 2];
                out[i + 1] = in[i + 1];
                out[i + 2] = in[i];
            }
            break;
        }
        // Differencing wraps modulo 256 per sample: RGB pixels (10,20,30) then (15,22,40) become
        // (10,20,30) then (5,2,10). The first pixel is left as it is, because the loop stops at i
        // = step.
        if (strip_.Predictor == 2) {
            // Differences to the pixel on the left, from the right so each sees the original.
            const size_t step = static_cast<size_t>(samples_);
            for (size_t i = static_cast<size_t>(width) * step; i-- > step;)
                out[i] = static_cast<uint8_t>(out[i] - out[i - step]);
        }
    }

private:
    // Red, green, blue, alpha. The page declares associated alpha (ExtraSamples 1), so the
    // colours are multiplied by their alpha as readers expect of it.
    static void AlphaRow(const uint8_t* in, int width, uint8_t* out)
    {
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            // Rounded premultiplication: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            // Alpha 255 keeps colours, and alpha 0 makes them 0.
            const unsigned a = in[3];
            out[0] = static_cast<uint8_t>((in[2] * a + 127) / 255);
            out[1] = static_cast<uint8_t>((in[1] * a + 127) / 255);
            out[2] = static_cast<uint8_t>((in[0] * a + 127) / 255);
            out[3] = static_cast<uint8_t>(a);
        }
    }

    void Indices(const uint8_t* in, int width, uint8_t* out) const
    {
        const TPageQuantizer& q = *strip_.Quantizer;
        if (bits_ == 8) {
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = static_cast<uint8_t>(q.Index(in));
        } else if (bits_ == 16) {
            // Little-endian, as the file; index x 257 spreads 0..255 over 0..65535.
            for (int x = 0; x < width; ++x, in += 3) {
                // Index 255 gives 65535, stored as bytes FF FF; index 1 gives 257, stored as 01
                // 01.
                const unsigned v = static_cast<unsigned>(q.Index(in)) * 257;
                out[2 * x] = static_cast<uint8_t>(v);
                out[2 * x + 1] = static_cast<uint8_t>(v >> 8);
            }
        } else {
            // Cleared first because bits are only ORed in below.
            std::fill(out, out + rowBytes_, uint8_t{0});
            size_t bit = 0;
            for (int x = 0; x < width; ++x, in += 3, bit += static_cast<size_t>(bits_)) {
                const unsigned v = static_cast<unsigned>(q.Index(in));
                // Most significant bit first; a sample never straddles a byte for 1, 2, 4
                // and 8 bits, but may for 3, 5, 6 and 7.
                for (int b = bits_ - 1; b >= 0; --b) {
                    // The index's top bit lands on the sample's first bit position. At 3 bits,
                    // pixel 2 starts at bit 6, so it fills bits 6 and 7 of byte 0 and the top bit
                    // (mask 0x80) of byte 1.
                    const size_t at = bit + static_cast<size_t>(bits_ - 1 - b);
                    if ((v >> b) & 1)
                        out[at >> 3] |= static_cast<uint8_t>(0x80 >> (at & 7));
                }
            }
        }
    }

    const platform::TBitmap& image_;
    const TiffStripSettings& strip_;
    int bits_ = 8, samples_ = 3;
    size_t rowBytes_ = 0;
};

// Deflate of one strip, written through the page's guarded writes.
class TDeflateStrip {
public:
    TDeflateStrip(TiffPageOutput& out, int level) : out_(out), buffer_(kDeflateBufferSize)
    {
        // Levels 0, 1 and 2 map to fastest, default and best; any other value is clamped into that
        // range here.
        static constexpr int kLevels[3] = {Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};
        if (deflateInit(&z_, kLevels[std::clamp(level, 0, 2)]) != Z_OK)
            throw platform::EOutOfResources("Cannot start the Deflate coder of a TIFF strip");
    }
    // Frees zlib's state even when a strip is dropped by an exception. Copies are disabled because
    // two of them would end the same state twice.
    ~TDeflateStrip() { deflateEnd(&z_); }
    TDeflateStrip(const TDeflateStrip&) = delete;
    TDeflateStrip& operator=(const TDeflateStrip&) = delete;

    void Write(const uint8_t* data, size_t length) { Run(data, length, Z_NO_FLUSH); }
    void Finish() { Run(nullptr, 0, Z_FINISH); }

private:
    void Run(const uint8_t* data, size_t length, int flush)
    {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(length);
        int result = Z_OK;
        // Each pass offers the whole buffer. A pass that fills it completely may leave output
        // pending, so the loop repeats. When finishing, it also repeats until zlib reports the
        // stream's end, so the strip holds a complete Deflate stream.
        do {
            z_.next_out = buffer_.data();
            z_.avail_out = static_cast<uInt>(buffer_.size());
            result = deflate(&z_, flush);
            if (result == Z_STREAM_ERROR)
                throw platform::EWriteError("The Deflate coder of a TIFF strip failed");
            out_.Write(buffer_.data(), buffer_.size() - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    TiffPageOutput& out_;
    z_stream z_{};
    std::vector<uint8_t> buffer_;
};

// The running coder of a strip; finished at every strip end.
class TStripCoder {
public:
    TStripCoder(TiffPageOutput& out, const TiffStripSettings& strip, int width)
        : out_(out), strip_(strip), width_(width)
    {
    }

    // Coders that carry state across rows keep it here until FinishStrip: the CCITT reference
    // state, the LZW coder and the Deflate stream. Huffman and PackBits code each row on its own.
    void Row(const uint8_t* row, size_t length)
    {
        platform::TStream& s = out_.Stream;
        TAbortFlag& abort = out_.Abort;
        switch (strip_.Compression) {
        case kCompressionHuffman: CcittEncodeHuffmanRow(row, width_, s, strip_.FillOrder, abort); break;
        case kCompressionGroup3:
            if (strip_.TwoDimensional)
                CcittEncodeG3Row2D(row, width_, s, strip_.FillOrder, abort, ccitt_);
            else
                CcittEncodeG3Row1D(row, width_, s, strip_.FillOrder, abort, ccitt_);
            break;
        case kCompressionGroup4: CcittEncodeG4Row(row, width_, s, strip_.FillOrder, abort, ccitt_); break;
        case kCompressionLzw: strip_.Lzw(row, length, s, abort, lzw_); break;
        case kCompressionPackBits: PackBitsEncodeRow(row, length, s, abort, scratch_); break;
        case kCompressionDeflate:
            // The Deflate stream is made on a strip's first row and dropped at its end, so each
            // strip is a separate stream.
            if (!deflate_)
                deflate_ = std::make_unique<TDeflateStrip>(out_, strip_.DeflateLevel);
            deflate_->Write(row, length);
            break;
        // Compression none, and any value with no coder here, copies rows unchanged.
        default: out_.Write(row, length); break;
        }
    }

    // TiffFinishStrip: ends the code stream of the strip and clears the coder's state.
    void FinishStrip()
    {
        switch (strip_.Compression) {
        case kCompressionGroup3:
        // The Group 3 and 4 coders take a null row of length 0 to close the strip; Huffman rows
        // need no closing.
        case kCompressionGroup4: Row(nullptr, 0); break;
        case kCompressionLzw: strip_.Lzw(nullptr, 0, out_.Stream, out_.Abort, lzw_); break;
        case kCompressionDeflate:
            if (deflate_)
                deflate_->Finish();
            deflate_.reset();
            break;
        default: break;
        }
        // Clearing the fax state and dropping the LZW coder lets the next strip code without
        // reference to this one.
        ccitt_.Clear();
        lzw_.reset();
    }

private:
    TiffPageOutput& out_;
    const TiffStripSettings& strip_;
    int width_;
    TCcittState ccitt_;
    std::unique_ptr<TiffLzwEncoder> lzw_;
    std::unique_ptr<TDeflateStrip> deflate_;
    std::vector<uint8_t> scratch_;
};

// Length of the JFIF stream's header segments, up to its first start-of-scan marker.
size_t BytesBeforeScan(const std::vector<uint8_t>& jpeg)
{
    size_t at = 2;  // past the start-of-image marker
    // Each segment is FF, a code, then a big-endian length that counts its own two bytes. An APP0
    // at offset 2 with length 16 puts the next marker at 2 + 2 + 16 = 20. Running out of data, or
    // a byte other than FF where a marker belongs, ends the loop in the exception below.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == 0xDA)
            return at;
        at += 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    }
    throw EPackJpegException("The JPEG stream of an old-style JPEG page has no scan");
}

// The record JpegWriteBitmap gets for a page's JPEG data: a fresh one, so density 96
// and the default sampling whatever the page's settings.
TIOParamsVals JpegStripRecord(const TiffStripSettings& strip)
{
    TIOParamsVals jpeg;
    jpeg.JpegQualityLevel = strip.JpegQuality;
    jpeg.JpegColorModel = strip.JpegColorModel;
    return jpeg;
}

}  // namespace

// JPEG and Deflate pages are a single strip of all rows. Otherwise strips hold about kStripBytes
// of the image's stored rows. A 24-bit image 2000 wide and 3000 high has 6000-byte rows,
// 18,000,000 bytes in all. That gives 34 strips of 3000 / 34 = 88 rows, so 35 strips in practice,
// the last with 8 rows.
int TiffRowsPerStrip(const platform::TBitmap& image, uint32_t compression)
{
    const int height = image.Height();
    if (compression == kCompressionJpeg || compression == kCompressionDeflate)
        return height;
    const int64_t rowLength = (int64_t{image.Width()} * image.BitCount() + 7) / 8;
    const int64_t strips = std::max<int64_t>(height * rowLength / kStripBytes, 1);
    return static_cast<int>(std::max<int64_t>(height / strips, 1));
}

namespace {

void EncodeRowStrips(TiffStripData& data, const platform::TBitmap& image, WriterProgress& progress,
                     const TiffStripSettings& strip)
{
    platform::TMemoryStream memory;
    // The output starts at offset 0 of a memory stream, so CurrentOffset gives positions within
    // the page's coded bytes.
    TiffPageOutput out(memory, 0, data.Abort);
    const int height = image.Height();
    const int rowsPerStrip = TiffRowsPerStrip(image, strip.Compression);
    const TRowConverter converter(image, strip);
    std::vector<uint8_t> row(converter.RowBytes());
    TStripCoder coder(out, strip, image.Width());
    uint32_t stripStart = 0;
    int rowsInStrip = 0;
    for (int y = 0; y < height; ++y) {
        // Progress is the whole percentage of rows begun: row 150 of 300 reports 50.
        if (progress.Handler)
            progress.Handler(static_cast<int>(platform::Trunc(y * 100.0 / height)));
        converter.Convert(y, row.data());
        coder.Row(row.data(), row.size());
        // After an abort the open strip is never recorded, so Offsets and Counts cover complete
        // strips only.
        if (out.Abort)
            break;
        // A strip closes after rowsPerStrip rows or at the last row. Its end is read after
        // FinishStrip, so the count includes the coder's closing bytes.
        if (++rowsInStrip == rowsPerStrip || y == height - 1) {
            coder.FinishStrip();
            const uint32_t end = out.CurrentOffset();
            data.Offsets.push_back(stripStart);
            data.Counts.push_back(end - stripStart);
            stripStart = end;
            rowsInStrip = 0;
        }
    }
    data.RowsPerStrip = static_cast<uint32_t>(rowsPerStrip);
    data.Bytes = std::move(memory.Data());
}

}  // namespace

TiffStripData TiffEncodeStrips(const platform::TBitmap& image, WriterProgress& progress,
                               const TiffStripSettings& strip)
{
    TiffStripData data;
    data.Compression = strip.Compression;
    if (strip.Compression != kCompressionJpeg && strip.Compression != kCompressionOldJpeg) {
        EncodeRowStrips(data, image, progress, strip);
        return data;
    }
    // The JPEG writer gets its own progress, tied to data.Abort, so an abort while coding lands in
    // the strip data and not in the caller's flag. The rows it advances are copied back.
    WriterProgress coding(data.Abort);
    coding.Handler = progress.Handler;
    coding.RowsDone = progress.RowsDone;
    coding.PercentPerRow = progress.PercentPerRow;
    platform::TMemoryStream memory;
    JpegWriteBitmap(memory, image, JpegStripRecord(strip), coding, jccInk);
    progress.RowsDone = coding.RowsDone;
    data.Bytes = std::move(memory.Data());
    data.RowsPerStrip = static_cast<uint32_t>(image.Height());
    if (strip.Compression == kCompressionOldJpeg) {
        // The scan is sought only in a stream coded to the end; an aborted one is returned as it
        // is.
        if (data.Abort)
            return data;
        data.JpegHeader = BytesBeforeScan(data.Bytes);
        data.YCbCr = strip.State == kStateYCbCr;
    }
    return data;
}

void TiffWriteStripData(TiffPageOutput& out, const TiffStripData& data)
{
    // base is where the coded bytes begin in the stream; every in-memory offset is relative to it.
    const uint32_t base = out.CurrentOffset();
    out.Write(data.Bytes.data(), data.Bytes.size());
    if (out.Abort)
        return;
    const uint32_t end = out.CurrentOffset();  // the stream must still be addressable
    // Entries 513 and 514 describe the whole JFIF stream, while the single strip is its scan. With
    // a 600-byte header in a 10,000-byte stream, the strip starts at base + 600 and holds 9,400
    // bytes.
    if (data.Compression == kCompressionOldJpeg) {
        const auto length = static_cast<uint32_t>(data.Bytes.size());
        const auto header = static_cast<uint32_t>(data.JpegHeader);
        TiffAddLong(out, 514, length);
        TiffAddLong(out, 513, base);
        TiffAddLong(out, 278, data.RowsPerStrip);
        TiffAddLong(out, 273, base + header);
        TiffAddLong(out, 279, length - header);
        TiffAddShort(out, 512, 1);
        if (data.YCbCr)
            TiffAddShortArray(out, 530, {2, 2});
        return;
    }
    TiffAddLong(out, 278, data.RowsPerStrip);
    // A JPEG page, or a page with one strip, gets a single offset and a count covering every
    // written byte.
    if (data.Compression == kCompressionJpeg || data.Offsets.size() == 1) {
        TiffAddLong(out, 273, base);
        TiffAddLong(out, 279, end - base);
        return;
    }
    // Offsets are rebased: strips at 0 and 524288 in the buffer, written at stream offset 1000,
    // become 1000 and 525288.
    std::vector<uint32_t> offsets = data.Offsets;
    for (uint32_t& offset : offsets)
        offset += base;
    TiffAddLongArray(out, 273, offsets);
    TiffAddLongArray(out, 279, data.Counts);
}

}  // namespace pagewriters
