/*
 * Turns the bytes of shape tags into ShapeData and MorphShapeData: style arrays first, then a
 * stream of bit-packed records that ReadRecords reads until a style-change record whose five flag
 * bits are all zero. ParseShape hands ReadRecords a callback that appends style arrays met
 * mid-stream and stamps the record with fillBase and lineBase, the style counts before them;
 * ParseBareShape's callback declines them. ParseMorphShape reads paired start and end styles, then
 * the start records, then jumps to the end records by a stored offset. Style and record counts are
 * checked against maxRecords, and unknown fill types raise EMovieFormat.
 */
#include "flash/movie/shape_parser.h"

namespace flash {
namespace {

Rgba ReadColor(SwfBitReader& r, bool withAlpha) { return withAlpha ? r.RgbaColor() : r.Rgb(); }

Gradient ReadGradient(SwfBitReader& r, bool withAlpha, bool focal) {
    Gradient g;
    uint8_t head = r.U8();
    // The top two bits give the spread, with 3 clamped to 2; bits 4-5 equal to 1 select linear
    // RGB. For example head 0xC5 gives spread 2, not linear RGB, and five stops.
    g.spread = static_cast<SpreadMode>(std::min(head >> 6, 2));
    g.linearRgb = ((head >> 4) & 3) == 1;
    // The low four bits count the stops, so a gradient holds at most 15.
    int count = head & 15;
    for (int i = 0; i < count; ++i) {
        GradientStop s;
        s.ratio = r.U8();
        s.color = ReadColor(r, withAlpha);
        g.stops.push_back(s);
    }
    // Only type 0x13 carries a focal point; it is clamped to the range -1..1.
    if (focal) g.focalPoint = std::clamp(r.Fixed8(), -1.0, 1.0);
    return g;
}

void SetBitmapKind(FillStyle& f, uint8_t type) {
    f.kind = FillKind::Bitmap;
    // A clear bit 0 means repeat and a clear bit 1 means smooth: 0x40 repeats and smooths, 0x43
    // does neither.
    f.repeat = (type & 1) == 0;
    f.smooth = (type & 2) == 0;
}

FillStyle ReadFillStyle(SwfBitReader& r, int version) {
    FillStyle f;
    uint8_t type = r.U8();
    // Colors carry alpha from version 3 on; earlier versions read three bytes.
    bool alpha = version >= 3;
    switch (type) {
    case 0x00:
        f.kind = FillKind::Solid;
        f.color = ReadColor(r, alpha);
        break;
    case 0x10:
    case 0x12:
    case 0x13:
        f.kind = type == 0x10 ? FillKind::LinearGradient
                 : type == 0x12 ? FillKind::RadialGradient
                                : FillKind::FocalGradient;
        f.matrix = r.ReadMatrix();
        f.gradient = ReadGradient(r, alpha, type == 0x13);
        break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        SetBitmapKind(f, type);
        f.bitmapId = r.U16();
        f.matrix = r.ReadMatrix();
        break;
    default:
        // The payload length of an unknown type cannot be known, so nothing after it could be
        // read.
        throw EMovieFormat("unknown fill style type");
    }
    return f;
}

uint32_t ReadStyleCount(SwfBitReader& r, bool extended) {
    uint32_t count = r.U8();
    // 0xFF escapes to a 16-bit count only when extended; otherwise 255 is the count itself.
    if (count == 0xFF && extended) count = r.U16();
    return count;
}

void ReadLineStyle2Flags(SwfBitReader& r, LineStyle& l) {
    // Each two-bit field is clamped to 2 before the cast.
    l.startCap = static_cast<CapStyle>(std::min<uint32_t>(r.UB(2), 2));
    l.join = static_cast<JoinStyle>(std::min<uint32_t>(r.UB(2), 2));
    l.hasFill = r.UB(1);
    l.noHScale = r.UB(1);
    l.noVScale = r.UB(1);
    l.pixelHinting = r.UB(1);
    // Five bits are read and dropped so that the noClose and end cap bits line up.
    r.UB(5);
    l.noClose = r.UB(1);
    l.endCap = static_cast<CapStyle>(std::min<uint32_t>(r.UB(2), 2));
    r.Align();
    // The miter limit is present only for miter joins.
    if (l.join == JoinStyle::Miter) l.miterLimit = r.Fixed8();
}

void ReadStyleArrays(SwfBitReader& r, int version, ShapeData& shape, size_t maxRecords) {
    uint32_t fills = ReadStyleCount(r, version >= 2);
    // The limit holds for the shape's running total, including arrays read earlier from inside the
    // records.
    if (shape.fills.size() + fills > maxRecords) throw EMovieFormat("shape has too many styles");
    for (uint32_t i = 0; i < fills; ++i) shape.fills.push_back(ReadFillStyle(r, version));
    // Line style counts always allow the 16-bit escape, unlike fill counts before version 2.
    uint32_t lines = ReadStyleCount(r, true);
    if (shape.lines.size() + lines > maxRecords) throw EMovieFormat("shape has too many styles");
    for (uint32_t i = 0; i < lines; ++i) {
        LineStyle l;
        l.width = r.U16();
        if (version >= 4) {
            ReadLineStyle2Flags(r, l);
            // A line with its own fill takes its color from that fill.
            if (l.hasFill) {
                l.fill = ReadFillStyle(r, version);
                l.color = l.fill.color;
            } else {
                // Version 4 lines without a fill always use RGBA.
                l.color = r.RgbaColor();
            }
        } else {
            l.color = ReadColor(r, version >= 3);
        }
        shape.lines.push_back(l);
    }
}

// Reads records up to the end record. newStyles reads arrays met inside the records
// into shape (only shapes, not glyphs or morph shapes, may carry them).
template <typename NewStyles>
void ReadRecords(SwfBitReader& r, ShapeData& shape, size_t maxRecords, NewStyles newStyles) {
    // Index widths come first and hold until a record with new styles replaces them.
    int fillBits = static_cast<int>(r.UB(4));
    int lineBits = static_cast<int>(r.UB(4));
    for (;;) {
        ShapeRecord rec;
        // A leading 0 bit marks a style change or the end; a 1 is an edge, and the next bit
        // chooses straight (1) or curve (0).
        if (r.UB(1) == 0) {
            uint32_t flags = r.UB(5);
            // Five zero flag bits mark the end record, which is not stored.
            if (flags == 0) break;
            rec.kind = ShapeRecord::StyleChange;
            rec.hasNewStyles = flags & 0x10;
            rec.hasLine = flags & 0x08;
            rec.hasFill1 = flags & 0x04;
            rec.hasFill0 = flags & 0x02;
            rec.hasMove = flags & 0x01;
            if (rec.hasMove) {
                int bits = static_cast<int>(r.UB(5));
                rec.moveX = r.SB(bits);
                rec.moveY = r.SB(bits);
            }
            // Indices use the current widths; a width of 0 reads the index as 0.
            if (rec.hasFill0) rec.fill0 = r.UB(fillBits);
            if (rec.hasFill1) rec.fill1 = r.UB(fillBits);
            if (rec.hasLine) rec.line = r.UB(lineBits);
            if (rec.hasNewStyles) {
                // When the callback declines, the flag is cleared and the bit widths stay as they
                // were.
                if (!newStyles(rec)) {
                    rec.hasNewStyles = false;
                } else {
                    // New arrays bring new index widths right after them.
                    fillBits = static_cast<int>(r.UB(4));
                    lineBits = static_cast<int>(r.UB(4));
                }
            }
        } else if (r.UB(1) == 1) {
            // The width field stores the bit count less 2: a field of 3 gives 5 bits per delta.
            int bits = static_cast<int>(r.UB(4)) + 2;
            rec.kind = ShapeRecord::Straight;
            // A set bit means both deltas follow; otherwise the next bit chooses a vertical line
            // (dy only) or a horizontal one (dx only), and the other delta keeps its default.
            if (r.UB(1)) {
                rec.anchorDx = r.SB(bits);
                rec.anchorDy = r.SB(bits);
            } else if (r.UB(1)) {
                rec.anchorDy = r.SB(bits);
            } else {
                rec.anchorDx = r.SB(bits);
            }
        } else {
            int bits = static_cast<int>(r.UB(4)) + 2;
            rec.kind = ShapeRecord::Curve;
            rec.controlDx = r.SB(bits);
            rec.controlDy = r.SB(bits);
            rec.anchorDx = r.SB(bits);
            rec.anchorDy = r.SB(bits);
        }
        // The check comes before the push, so at most maxRecords records are stored.
        if (shape.records.size() >= maxRecords) throw EMovieFormat("shape has too many records");
        shape.records.push_back(rec);
    }
    // The end record may finish mid-byte; aligning lets the next byte read start on a fresh byte.
    r.Align();
}

}  // namespace

ShapeData ParseShape(SwfBitReader& r, int version, size_t maxRecords) {
    ShapeData shape;
    shape.bounds = r.Rect();
    if (version >= 4) {
        // The edge bounds are read only to step past them.
        r.Rect();  // edge bounds
        uint8_t flags = r.U8();
        // Bit 2 of the flags byte selects non-zero winding.
        shape.nonZeroWinding = flags & 0x04;
    }
    ReadStyleArrays(r, version, shape, maxRecords);
    ReadRecords(r, shape, maxRecords, [&](ShapeRecord& rec) {
        // Version 1 shapes keep the new-styles flag cleared, and the reader does not consume any
        // arrays.
        if (version < 2) return false;
        // The bases are the style counts before appending: with three fills already read, fillBase
        // is 3 and the new fills land at positions 3 and up.
        rec.fillBase = static_cast<uint32_t>(shape.fills.size());
        rec.lineBase = static_cast<uint32_t>(shape.lines.size());
        ReadStyleArrays(r, version, shape, maxRecords);
        return true;
    });
    return shape;
}

ShapeData ParseBareShape(SwfBitReader& r, size_t maxRecords) {
    ShapeData shape;
    // Bare shapes have no style arrays, so every new-styles flag is cleared.
    ReadRecords(r, shape, maxRecords, [](ShapeRecord&) { return false; });
    return shape;
}

namespace {

// Start and end fields alternate in the stream, and colors are always RGBA.
void ReadMorphFill(SwfBitReader& r, FillStyle& start, FillStyle& end) {
    uint8_t type = r.U8();
    switch (type) {
    case 0x00:
        start.kind = end.kind = FillKind::Solid;
        start.color = r.RgbaColor();
        end.color = r.RgbaColor();
        break;
    case 0x10:
    case 0x12:
    case 0x13: {
        start.kind = end.kind = type == 0x10 ? FillKind::LinearGradient : FillKind::RadialGradient;
        start.matrix = r.ReadMatrix();
        end.matrix = r.ReadMatrix();
        uint8_t head = r.U8();
        // One head byte serves both gradients, so they share spread, interpolation and stop count.
        start.gradient.spread = end.gradient.spread = static_cast<SpreadMode>(std::min(head >> 6, 2));
        start.gradient.linearRgb = end.gradient.linearRgb = ((head >> 4) & 3) == 1;
        // Each stop is stored as the start ratio and color, then the end ratio and color.
        for (int i = 0, n = head & 15; i < n; ++i) {
            GradientStop s, e;
            s.ratio = r.U8();
            s.color = r.RgbaColor();
            e.ratio = r.U8();
            e.color = r.RgbaColor();
            start.gradient.stops.push_back(s);
            end.gradient.stops.push_back(e);
        }
        break;
    }
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        SetBitmapKind(start, type);
        SetBitmapKind(end, type);
        start.bitmapId = end.bitmapId = r.U16();
        start.matrix = r.ReadMatrix();
        end.matrix = r.ReadMatrix();
        break;
    default:
        throw EMovieFormat("unknown morph fill style type");
    }
}

}  // namespace

MorphShapeData ParseMorphShape(SwfBitReader& r, int version, size_t maxRecords) {
    MorphShapeData m;
    m.startBounds = r.Rect();
    m.endBounds = r.Rect();
    // Version 2 carries two more rectangles and a flags byte, read only to step past them.
    if (version >= 2) {
        r.Rect();
        r.Rect();
        r.U8();
    }
    // The offset counts from the byte after the offset field itself.
    uint32_t offset = r.U32();
    size_t endEdgesAt = r.Position() + offset;
    uint32_t fills = ReadStyleCount(r, true);
    if (fills > maxRecords) throw EMovieFormat("morph shape has too many styles");
    for (uint32_t i = 0; i < fills; ++i) {
        FillStyle s, e;
        ReadMorphFill(r, s, e);
        m.startFills.push_back(s);
        m.endFills.push_back(e);
    }
    uint32_t lines = ReadStyleCount(r, true);
    if (lines > maxRecords) throw EMovieFormat("morph shape has too many styles");
    for (uint32_t i = 0; i < lines; ++i) {
        LineStyle s, e;
        s.width = r.U16();
        e.width = r.U16();
        if (version >= 2) {
            // The flags appear once and are copied to the end style.
            ReadLineStyle2Flags(r, s);
            e.startCap = s.startCap;
            e.endCap = s.endCap;
            e.join = s.join;
            e.miterLimit = s.miterLimit;
            e.hasFill = s.hasFill;
            e.noHScale = s.noHScale;
            e.noVScale = s.noVScale;
            e.noClose = s.noClose;
            if (s.hasFill) {
                ReadMorphFill(r, s.fill, e.fill);
                s.color = s.fill.color;
                e.color = e.fill.color;
            } else {
                s.color = r.RgbaColor();
                e.color = r.RgbaColor();
            }
        } else {
            s.color = r.RgbaColor();
            e.color = r.RgbaColor();
        }
        m.startLines.push_back(s);
        m.endLines.push_back(e);
    }
    // Start records are parsed as a bare shape and only its records are kept.
    ShapeData start = ParseBareShape(r, maxRecords);
    m.startRecords = std::move(start.records);
    // The end edges start where the offset says, whatever the start shape's length was.
    if (endEdgesAt < r.Position() || endEdgesAt > r.Position() + r.Remaining()) return m;
    // The check above guarantees the target lies between the position and the end, so this skip
    // never goes backwards or past the bytes.
    r.Skip(endEdgesAt - r.Position());
    // If the offset pointed outside the tag, the early return leaves the end records empty.
    ShapeData end = ParseBareShape(r, maxRecords);
    m.endRecords = std::move(end.records);
    return m;
}

}  // namespace flash
