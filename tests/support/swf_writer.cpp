/*
 * Encodes SWF tags and whole movies for tests. BitWriter packs bit fields most significant bit
 * first and byte-aligns before each whole-byte write. The rect, matrix and colour-transform
 * writers size their fields with SignedBits. ShapeBuilder keeps style changes and pen-relative
 * edges, then emits DefineShape tags or bare edge data for morphs and font glyphs. Each tag
 * function fills a BitWriter and wraps the bytes in a Tag. MovieBuilder::Build runs EncodeTag over
 * the tags, writes the header and optionally zlib- or LZMA-compresses the body.
 */
#include "support/swf_writer.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace swftest {

void BitWriter::WriteUB(uint32_t value, int bits)
{
    // The low `bits` bits of value go out high bit first. A fresh zero byte is appended whenever
    // bitPos_ is 0, so a partly filled byte is always the last one. Example: WriteUB(5, 3) on an
    // empty writer gives 0xA0 with bitPos_ 3. bits 0 writes nothing.
    for (int i = bits - 1; i >= 0; --i) {
        if (bitPos_ == 0)
            data_.push_back(0);
        if ((value >> i) & 1)
            data_.back() |= static_cast<uint8_t>(0x80 >> bitPos_);
        bitPos_ = (bitPos_ + 1) & 7;
    }
}

void BitWriter::WriteSB(int32_t value, int bits)
{
    // Masks to the field's two's-complement width: -1 in 3 bits becomes 111. The 32-bit case
    // avoids shifting 1u by 32.
    WriteUB(static_cast<uint32_t>(value) & (bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)), bits);
}

// 16.16 fixed point: 1.5 is written as 98304.
void BitWriter::WriteFB(double value, int bits) { WriteSB(ToFixed16(value), bits); }

// Only resets the position; the partial byte keeps its bits, the rest stay zero, and the next bit
// write starts a new byte.
void BitWriter::Align() { bitPos_ = 0; }

void BitWriter::WriteU8(uint8_t v)
{
    Align();
    data_.push_back(v);
}

// Little-endian, as are WriteU32 and every multi-byte SWF integer here.
void BitWriter::WriteU16(uint16_t v)
{
    WriteU8(static_cast<uint8_t>(v));
    WriteU8(static_cast<uint8_t>(v >> 8));
}

void BitWriter::WriteU32(uint32_t v)
{
    WriteU16(static_cast<uint16_t>(v));
    WriteU16(static_cast<uint16_t>(v >> 16));
}

void BitWriter::WriteBytes(const Bytes& b)
{
    Align();
    data_.insert(data_.end(), b.begin(), b.end());
}

void BitWriter::WriteString(const std::string& s)
{
    Align();
    data_.insert(data_.end(), s.begin(), s.end());
    data_.push_back(0);
}

const Bytes& BitWriter::Data()
{
    // Aligning first means the returned bytes include any partial byte and a later bit write
    // starts fresh.
    Align();
    return data_;
}

int SignedBits(int64_t value)
{
    int bits = 1;
    // Smallest n with -2^(n-1) <= value < 2^(n-1). So 0 and -1 need 1, 1 needs 2, 255 and -256
    // need 9, and 11000 needs 15.
    while (bits < 64 && (value < -(int64_t(1) << (bits - 1)) || value >= (int64_t(1) << (bits - 1))))
        ++bits;
    return bits;
}

int UnsignedBits(uint64_t value)
{
    int bits = 1;
    // Smallest n of at least 1 with value < 2^n: 0 and 1 need 1, 255 needs 8, 256 needs 9.
    while (bits < 64 && value >= (uint64_t(1) << bits))
        ++bits;
    return bits;
}

// lround rounds halves away from zero.
int32_t ToFixed16(double value) { return static_cast<int32_t>(std::lround(value * 65536.0)); }

void WriteRect(BitWriter& w, const Rect& r)
{
    // One width for all four values, the widest. Rect{0, 11000, 0, 8000} uses 15 bits: 5 + 60
    // bits, padded to 9 bytes.
    WriteRect(w, r, std::max({SignedBits(r.xMin), SignedBits(r.xMax), SignedBits(r.yMin), SignedBits(r.yMax)}));
}

void WriteRect(BitWriter& w, const Rect& r, int n)
{
    // n goes in a 5-bit field, so at most 31. A value wider than n is cut to its low n bits by
    // WriteSB.
    w.WriteUB(static_cast<uint32_t>(n), 5);
    w.WriteSB(r.xMin, n);
    w.WriteSB(r.xMax, n);
    w.WriteSB(r.yMin, n);
    w.WriteSB(r.yMax, n);
    w.Align();
}

void WriteMatrix(BitWriter& w, const Matrix& m)
{
    w.WriteUB(m.hasScale ? 1 : 0, 1);
    if (m.hasScale) {
        // Scale and rotate widths are measured on the 16.16 values actually written.
        int n = std::max(SignedBits(ToFixed16(m.scaleX)), SignedBits(ToFixed16(m.scaleY)));
        w.WriteUB(static_cast<uint32_t>(n), 5);
        w.WriteFB(m.scaleX, n);
        w.WriteFB(m.scaleY, n);
    }
    w.WriteUB(m.hasRotate ? 1 : 0, 1);
    if (m.hasRotate) {
        int n = std::max(SignedBits(ToFixed16(m.rotateSkew0)), SignedBits(ToFixed16(m.rotateSkew1)));
        w.WriteUB(static_cast<uint32_t>(n), 5);
        w.WriteFB(m.rotateSkew0, n);
        w.WriteFB(m.rotateSkew1, n);
    }
    // A zero translation writes a width of 0 and no values. Translate(20, 0) takes 6 bits, the
    // width of 20.
    int n = (m.translateX == 0 && m.translateY == 0) ? 0
                                                      : std::max(SignedBits(m.translateX), SignedBits(m.translateY));
    w.WriteUB(static_cast<uint32_t>(n), 5);
    if (n > 0) {
        w.WriteSB(m.translateX, n);
        w.WriteSB(m.translateY, n);
    }
    w.Align();
}

void WriteColorTransform(BitWriter& w, const ColorTransform& c, bool withAlpha)
{
    // The add flag precedes the multiply flag, but the multiply terms are written first. n starts
    // at 1 and goes in a 4-bit field. Alpha terms appear only with withAlpha.
    w.WriteUB(c.hasAdd ? 1 : 0, 1);
    w.WriteUB(c.hasMult ? 1 : 0, 1);
    int n = 1;
    auto grow = [&](int v) { n = std::max(n, SignedBits(v)); };
    if (c.hasMult) {
        grow(c.multR); grow(c.multG); grow(c.multB);
        if (withAlpha) grow(c.multA);
    }
    if (c.hasAdd) {
        grow(c.addR); grow(c.addG); grow(c.addB);
        if (withAlpha) grow(c.addA);
    }
    w.WriteUB(static_cast<uint32_t>(n), 4);
    if (c.hasMult) {
        w.WriteSB(c.multR, n); w.WriteSB(c.multG, n); w.WriteSB(c.multB, n);
        if (withAlpha) w.WriteSB(c.multA, n);
    }
    if (c.hasAdd) {
        w.WriteSB(c.addR, n); w.WriteSB(c.addG, n); w.WriteSB(c.addB, n);
        if (withAlpha) w.WriteSB(c.addA, n);
    }
    w.Align();
}

Bytes EncodeTag(const Tag& tag)
{
    Bytes out;
    const size_t len = tag.body.size();
    // Lengths below 63 fit the short header. 63 itself would read as the escape value, so it and
    // anything larger use 0x3F plus a 32-bit length. Example: code 9 with 3 bytes gives (9 << 6) |
    // 3 = 0x0243, written 43 02.
    if (len < 0x3F && !tag.forceLong) {
        const uint16_t h = static_cast<uint16_t>((tag.code << 6) | len);
        out.push_back(static_cast<uint8_t>(h));
        out.push_back(static_cast<uint8_t>(h >> 8));
    } else {
        const uint16_t h = static_cast<uint16_t>((tag.code << 6) | 0x3F);
        out.push_back(static_cast<uint8_t>(h));
        out.push_back(static_cast<uint8_t>(h >> 8));
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(len >> (8 * i)));
    }
    out.insert(out.end(), tag.body.begin(), tag.body.end());
    return out;
}

// ---- shapes

int ShapeBuilder::AddFill(const FillStyle& f)
{
    // Indices start at 1, since the returned value is the size after the push; the first style is
    // index 1, leaving 0 for no style.
    fills_.push_back(f);
    return static_cast<int>(fills_.size());
}

int ShapeBuilder::AddLine(const LineStyle& l)
{
    lines_.push_back(l);
    return static_cast<int>(lines_.size());
}

ShapeBuilder::Record& ShapeBuilder::PendingStyle()
{
    // Consecutive Fill0, Fill1, Line and MoveTo calls merge into one style record; any edge in
    // between starts a new one.
    if (records_.empty() || records_.back().kind != Record::Style)
        records_.push_back(Record{});
    return records_.back();
}

ShapeBuilder& ShapeBuilder::Fill0(int index)
{
    auto& r = PendingStyle();
    r.hasFill0 = true;
    r.fill0 = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::Fill1(int index)
{
    auto& r = PendingStyle();
    r.hasFill1 = true;
    r.fill1 = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::Line(int index)
{
    auto& r = PendingStyle();
    r.hasLine = true;
    r.line = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::MoveTo(int32_t x, int32_t y)
{
    auto& r = PendingStyle();
    r.hasMove = true;
    r.x = x;
    r.y = y;
    // The move is absolute, but the pen update makes later LineTo and CurveTo deltas relative to
    // it.
    penX_ = x;
    penY_ = y;
    return *this;
}

ShapeBuilder& ShapeBuilder::LineTo(int32_t x, int32_t y)
{
    Record r;
    r.kind = Record::Straight;
    // Edges store deltas from the pen. From (0, 0), LineTo(10, 0) stores (10, 0), and the pen
    // moves to (10, 0).
    r.x = x - penX_;
    r.y = y - penY_;
    records_.push_back(r);
    penX_ = x;
    penY_ = y;
    return *this;
}

ShapeBuilder& ShapeBuilder::CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay)
{
    Record r;
    r.kind = Record::Curve;
    // The control point is relative to the pen and the anchor relative to the control. From (0,
    // 0), CurveTo(10, 0, 10, 10) stores control (10, 0) and anchor (0, 10).
    r.cx = cx - penX_;
    r.cy = cy - penY_;
    r.x = ax - cx;
    r.y = ay - cy;
    records_.push_back(r);
    penX_ = ax;
    penY_ = ay;
    return *this;
}

ShapeBuilder& ShapeBuilder::NewStyles(const std::vector<FillStyle>& fills, const std::vector<LineStyle>& lines)
{
    // A style change with new styles always starts its own record.
    Record r;
    // Later fill and line indices refer to these lists, and WriteRecords switches bit widths to
    // their sizes.
    r.hasNewStyles = true;
    r.fills = fills;
    r.lines = lines;
    records_.push_back(r);
    return *this;
}

ShapeBuilder& ShapeBuilder::Rectangle(int32_t x, int32_t y, int32_t w, int32_t h, int fillIndex)
{
    // Four edges end back at the start, closing the filled outline.
    Fill1(fillIndex).MoveTo(x, y);
    LineTo(x + w, y).LineTo(x + w, y + h).LineTo(x, y + h).LineTo(x, y);
    return *this;
}

namespace {

void WriteRgba(BitWriter& w, const RGBA& c, bool alpha)
{
    w.WriteU8(c.r);
    w.WriteU8(c.g);
    w.WriteU8(c.b);
    if (alpha)
        w.WriteU8(c.a);
}

void WriteFillStyle(BitWriter& w, const FillStyle& f, int version)
{
    // Colours carry alpha only from shape version 3 on.
    const bool alpha = version >= 3;
    w.WriteU8(f.kind);
    switch (f.kind) {
    case FillStyle::Solid:
        WriteRgba(w, f.color, alpha);
        break;
    case FillStyle::Linear:
    case FillStyle::Radial:
    case FillStyle::Focal:
        WriteMatrix(w, f.matrix);
        // Spread and interpolation take 2 bits each and the stop count 4, so at most 15 stops fit
        // before the writer aligns.
        w.WriteUB(f.spread, 2);
        w.WriteUB(f.interpolation, 2);
        w.WriteUB(static_cast<uint32_t>(f.stops.size()), 4);
        w.Align();
        for (const auto& s : f.stops) {
            w.WriteU8(s.ratio);
            WriteRgba(w, s.color, alpha);
        }
        if (f.kind == FillStyle::Focal) {
            // 8.8 fixed point: a focal point of 0.5 is written as 128.
            const int16_t fp = static_cast<int16_t>(std::lround(f.focalPoint * 256));
            w.WriteU16(static_cast<uint16_t>(fp));
        }
        break;
    default:
        // Any other kind is treated as a bitmap fill: character id, then matrix.
        w.WriteU16(f.bitmapId);
        WriteMatrix(w, f.matrix);
        break;
    }
}

}  // namespace

void ShapeBuilder::WriteStyles(BitWriter& w, const std::vector<FillStyle>& fills,
                               const std::vector<LineStyle>& lines) const
{
    w.Align();
    // From shape version 2, counts of 255 or more use the escape byte 0xFF followed by a 16-bit
    // count.
    if (fills.size() >= 0xFF && version_ >= 2) {
        w.WriteU8(0xFF);
        w.WriteU16(static_cast<uint16_t>(fills.size()));
    } else {
        w.WriteU8(static_cast<uint8_t>(fills.size()));
    }
    for (const auto& f : fills)
        WriteFillStyle(w, f, version_);
    if (lines.size() >= 0xFF && version_ >= 2) {
        w.WriteU8(0xFF);
        w.WriteU16(static_cast<uint16_t>(lines.size()));
    } else {
        w.WriteU8(static_cast<uint8_t>(lines.size()));
    }
    for (const auto& l : lines) {
        w.WriteU16(l.width);
        // Version 4 line styles carry cap, join and scale flags. A miter limit in 8.8 follows only
        // for join style 2, and a fill style replaces the colour when present.
        if (version_ >= 4) {
            w.WriteUB(l.startCap, 2);
            w.WriteUB(l.joinStyle, 2);
            w.WriteUB(l.fill ? 1 : 0, 1);
            w.WriteUB(l.noHScale ? 1 : 0, 1);
            w.WriteUB(l.noVScale ? 1 : 0, 1);
            w.WriteUB(l.pixelHinting ? 1 : 0, 1);
            w.WriteUB(0, 5);
            w.WriteUB(l.noClose ? 1 : 0, 1);
            w.WriteUB(l.endCap, 2);
            if (l.joinStyle == 2)
                w.WriteU16(static_cast<uint16_t>(std::lround(l.miterLimit * 256)));
            if (l.fill)
                WriteFillStyle(w, *l.fill, version_);
            else
                WriteRgba(w, l.color, true);
        } else {
            WriteRgba(w, l.color, version_ >= 3);
        }
    }
}

Tag ShapeBuilder::Build(uint16_t id, const Rect& bounds) const
{
    // Indexed by the version clamped to 1..4, so versions 0 and 1 both give DefineShape.
    static const uint16_t codes[] = {kDefineShape, kDefineShape, kDefineShape2, kDefineShape3, kDefineShape4};
    BitWriter w;
    w.WriteU16(id);
    WriteRect(w, bounds);
    if (version_ >= 4) {
        // Version 4 repeats the bounds as edge bounds, then writes a byte of 5 zero bits and three
        // one-bit flags.
        WriteRect(w, bounds);  // edge bounds
        w.WriteUB(0, 5);
        w.WriteUB(0, 1);  // winding rule
        w.WriteUB(0, 1);
        w.WriteUB(1, 1);
        w.Align();
    }
    WriteStyles(w, fills_, lines_);
    // Field widths come from the style counts: 1 fill needs 1 bit, 3 fills need 2.
    int fillBits = UnsignedBits(fills_.size());
    int lineBits = UnsignedBits(lines_.size());
    w.WriteUB(static_cast<uint32_t>(fillBits), 4);
    w.WriteUB(static_cast<uint32_t>(lineBits), 4);
    WriteRecords(w, fillBits, lineBits);
    Tag t;
    t.code = codes[std::clamp(version_, 1, 4)];
    t.body = w.Data();
    return t;
}

void ShapeBuilder::WriteRecords(BitWriter& w, int fillBits, int lineBits) const
{
    // fillBits and lineBits are local copies, because a record with new styles changes the widths
    // for every record after it.
    for (const Record& r : records_) {
        switch (r.kind) {
        case Record::Style: {
            // A leading 0 marks a style record. Its five flags go newStyles, line, fill1, fill0,
            // move, and the values follow in the opposite order: move first, new styles last.
            w.WriteUB(0, 1);
            w.WriteUB(r.hasNewStyles ? 1 : 0, 1);
            w.WriteUB(r.hasLine ? 1 : 0, 1);
            w.WriteUB(r.hasFill1 ? 1 : 0, 1);
            w.WriteUB(r.hasFill0 ? 1 : 0, 1);
            w.WriteUB(r.hasMove ? 1 : 0, 1);
            if (r.hasMove) {
                int n = std::max(SignedBits(r.x), SignedBits(r.y));
                w.WriteUB(static_cast<uint32_t>(n), 5);
                w.WriteSB(r.x, n);
                w.WriteSB(r.y, n);
            }
            if (r.hasFill0)
                w.WriteUB(static_cast<uint32_t>(r.fill0), fillBits);
            if (r.hasFill1)
                w.WriteUB(static_cast<uint32_t>(r.fill1), fillBits);
            if (r.hasLine)
                w.WriteUB(static_cast<uint32_t>(r.line), lineBits);
            if (r.hasNewStyles) {
                WriteStyles(w, r.fills, r.lines);
                fillBits = UnsignedBits(r.fills.size());
                lineBits = UnsignedBits(r.lines.size());
                w.WriteUB(static_cast<uint32_t>(fillBits), 4);
                w.WriteUB(static_cast<uint32_t>(lineBits), 4);
            }
            break;
        }
        case Record::Straight: {
            // Widths below 2 are raised to 2 and stored as n - 2 in 4 bits. A delta of (0, 8000)
            // takes 14 bits, stored as 12.
            int n = std::max({2, SignedBits(r.x), SignedBits(r.y)});
            w.WriteUB(1, 1);
            w.WriteUB(1, 1);
            w.WriteUB(static_cast<uint32_t>(n - 2), 4);
            // Only edges with both deltas nonzero use the general form. A zero-length edge goes
            // out as vertical with a delta of 0.
            if (r.x != 0 && r.y != 0) {
                w.WriteUB(1, 1);
                w.WriteSB(r.x, n);
                w.WriteSB(r.y, n);
            } else {
                w.WriteUB(0, 1);
                const bool vertical = r.x == 0;
                w.WriteUB(vertical ? 1 : 0, 1);
                w.WriteSB(vertical ? r.y : r.x, n);
            }
            break;
        }
        case Record::Curve: {
            // Control and anchor deltas share the widest of the four widths, stored as n - 2 as
            // for lines.
            int n = std::max({2, SignedBits(r.cx), SignedBits(r.cy), SignedBits(r.x), SignedBits(r.y)});
            w.WriteUB(1, 1);
            w.WriteUB(0, 1);
            w.WriteUB(static_cast<uint32_t>(n - 2), 4);
            w.WriteSB(r.cx, n);
            w.WriteSB(r.cy, n);
            w.WriteSB(r.x, n);
            w.WriteSB(r.y, n);
            break;
        }
        }
    }
    // Six zero bits form a style record with no flags, which ends the shape.
    w.WriteUB(0, 6);  // end of shape
    w.Align();
}

Bytes ShapeBuilder::BuildBare() const
{
    BitWriter w;
    // No id, bounds or style arrays, just the bit widths and records. The fill width stays at
    // least 1 even with no fills.
    int fillBits = UnsignedBits(std::max<size_t>(fills_.size(), 1));
    int lineBits = UnsignedBits(lines_.size());
    w.WriteUB(static_cast<uint32_t>(fillBits), 4);
    w.WriteUB(static_cast<uint32_t>(lineBits), 4);
    WriteRecords(w, fillBits, lineBits);
    return w.Data();
}

// ---- tags

Tag RawTag(uint16_t code, const Bytes& body, bool forceLong) { return Tag{code, body, forceLong}; }

Tag SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b) { return RawTag(kSetBackgroundColor, {r, g, b}); }
Tag ShowFrame() { return RawTag(kShowFrame, {}); }
Tag End() { return RawTag(kEnd, {}); }

Tag FrameLabel(const std::string& name)
{
    BitWriter w;
    w.WriteString(name);
    return RawTag(kFrameLabel, w.Data());
}

Tag RectangleShape(uint16_t id, int32_t x, int32_t y, int32_t w, int32_t h, RGBA color)
{
    // Version 3 gives DefineShape3 with RGBA colours; the bounds are exactly the rectangle.
    ShapeBuilder s(3);
    int fill = s.AddFill(FillStyle::SolidColor(color));
    s.Rectangle(x, y, w, h, fill);
    return s.Build(id, Rect{x, x + w, y, y + h});
}

namespace {

// The flags and fields PlaceObject2 and PlaceObject3 share, in their order.
void WritePlaceFlags(BitWriter& w, const Place& p)
{
    // Each flag marks whether an optional field follows. WritePlaceFields then writes the present
    // fields from the bottom of this list up, and clip actions come last of all.
    w.WriteUB(p.clipActions.empty() ? 0 : 1, 1);
    w.WriteUB(p.clipDepth ? 1 : 0, 1);
    w.WriteUB(p.name ? 1 : 0, 1);
    w.WriteUB(p.ratio ? 1 : 0, 1);
    w.WriteUB(p.colorTransform ? 1 : 0, 1);
    w.WriteUB(p.matrix ? 1 : 0, 1);
    w.WriteUB(p.characterId ? 1 : 0, 1);
    w.WriteUB(p.move ? 1 : 0, 1);
}

void WritePlaceFields(BitWriter& w, const Place& p)
{
    w.WriteU16(p.depth);
    if (p.characterId)
        w.WriteU16(*p.characterId);
    if (p.matrix)
        WriteMatrix(w, *p.matrix);
    if (p.colorTransform)
        WriteColorTransform(w, *p.colorTransform, true);
    if (p.ratio)
        w.WriteU16(*p.ratio);
    if (p.name)
        w.WriteString(*p.name);
    if (p.clipDepth)
        w.WriteU16(*p.clipDepth);
}

void WriteClipActions(BitWriter& w, const Place& p)
{
    if (p.clipActions.empty())
        return;
    // The header carries the union of every handler's event flags: handlers for 0x1 and 0x2 give
    // 0x3.
    uint32_t all = 0;
    for (const auto& [events, actions] : p.clipActions)
        all |= events;
    // A reserved 16-bit zero, the union, then per handler its flags, its byte count and its bytes.
    // A 32-bit zero ends the list.
    w.WriteU16(0);
    w.WriteU32(all);
    for (const auto& [events, actions] : p.clipActions) {
        w.WriteU32(events);
        w.WriteU32(static_cast<uint32_t>(actions.size()));
        w.WriteBytes(actions);
    }
    w.WriteU32(0);
}

}  // namespace

Tag PlaceObject2(const Place& p)
{
    BitWriter w;
    WritePlaceFlags(w, p);
    WritePlaceFields(w, p);
    WriteClipActions(w, p);
    return RawTag(kPlaceObject2, w.Data());
}

Tag PlaceObject(uint16_t characterId, uint16_t depth, const Matrix& m)
{
    BitWriter w;
    w.WriteU16(characterId);
    w.WriteU16(depth);
    // The matrix is always written, since this tag has no presence flags.
    WriteMatrix(w, m);
    return RawTag(kPlaceObject, w.Data());
}

Tag RemoveObject2(uint16_t depth)
{
    BitWriter w;
    w.WriteU16(depth);
    return RawTag(kRemoveObject2, w.Data());
}

Tag RemoveObject(uint16_t characterId, uint16_t depth)
{
    BitWriter w;
    w.WriteU16(characterId);
    w.WriteU16(depth);
    return RawTag(kRemoveObject, w.Data());
}

Tag DefineVideoStream(const VideoStreamDef& v)
{
    BitWriter w;
    w.WriteU16(v.id);
    w.WriteU16(v.numFrames);
    w.WriteU16(v.width);
    w.WriteU16(v.height);
    // Four reserved bits, a 3-bit deblocking value and the smoothing bit fill one byte before the
    // codec id.
    w.WriteUB(0, 4);
    w.WriteUB(v.deblocking, 3);
    w.WriteUB(v.smoothing ? 1 : 0, 1);
    w.WriteU8(v.codecId);
    return RawTag(kDefineVideoStream, w.Data());
}

Tag VideoFrame(uint16_t streamId, uint16_t frameNum, const Bytes& packet)
{
    BitWriter w;
    w.WriteU16(streamId);
    w.WriteU16(frameNum);
    w.WriteBytes(packet);
    return RawTag(kVideoFrame, w.Data());
}

Tag DefineSprite(uint16_t id, uint16_t frameCount, const std::vector<Tag>& tags)
{
    BitWriter w;
    w.WriteU16(id);
    w.WriteU16(frameCount);
    // Nested tags use the same header encoding as top-level ones. frameCount is written as given,
    // not counted from the ShowFrame tags.
    for (const Tag& t : tags)
        w.WriteBytes(EncodeTag(t));
    // The End tag that closes every sprite's frames, unless the caller gave one.
    if (tags.empty() || tags.back().code != kEnd) w.WriteBytes(EncodeTag(End()));
    return RawTag(kDefineSprite, w.Data());
}

Tag SpriteWithoutEnd(uint16_t id, uint16_t frameCount, const std::vector<Tag>& tags)
{
    BitWriter w;
    w.WriteU16(id);
    w.WriteU16(frameCount);
    // No End is added, so the sprite's tag list simply stops where its tags do.
    for (const Tag& t : tags)
        w.WriteBytes(EncodeTag(t));
    return RawTag(kDefineSprite, w.Data());
}

Tag DefineSound(uint16_t id, const SoundFormat& f, uint32_t sampleCount, const Bytes& data)
{
    BitWriter w;
    w.WriteU16(id);
    // Format, rate, size and channel bits share one byte; sampleCount follows as 32 bits and the
    // data unchanged.
    w.WriteUB(f.format, 4);
    w.WriteUB(f.rate, 2);
    w.WriteUB(f.is16Bit ? 1 : 0, 1);
    w.WriteUB(f.stereo ? 1 : 0, 1);
    w.WriteU32(sampleCount);
    w.WriteBytes(data);
    return RawTag(kDefineSound, w.Data());
}

Tag SoundStreamHead(const SoundFormat& f, uint16_t samplesPerFrame, bool version2)
{
    BitWriter w;
    // The first byte holds 4 reserved zero bits and the playback settings copied from f; the
    // second byte repeats them with the stream format.
    w.WriteUB(0, 4);
    w.WriteUB(f.rate, 2);
    w.WriteUB(f.is16Bit ? 1 : 0, 1);
    w.WriteUB(f.stereo ? 1 : 0, 1);
    w.WriteUB(f.format, 4);
    w.WriteUB(f.rate, 2);
    w.WriteUB(f.is16Bit ? 1 : 0, 1);
    w.WriteUB(f.stereo ? 1 : 0, 1);
    w.WriteU16(samplesPerFrame);
    // Only format 2 gets the extra 16-bit field.
    if (f.format == 2)
        w.WriteU16(0);  // latency seek
    return RawTag(version2 ? kSoundStreamHead2 : kSoundStreamHead, w.Data());
}

Tag SoundStreamBlock(const Bytes& data) { return RawTag(kSoundStreamBlock, data); }

Tag DefineBitsLossless(uint16_t id, int width, int height, const std::vector<RGBA>& pixels, bool withAlpha)
{
    // Throws std::invalid_argument when the pixel count is not width times height; width and
    // height are then written as 16 bits.
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        throw std::invalid_argument("pixel count does not match the size");
    Bytes raw;
    raw.reserve(pixels.size() * 4);
    for (const RGBA& p : pixels) {
        if (withAlpha) {
            // Version 2 stores premultiplied ARGB.
            raw.push_back(p.a);
            // Integer division truncates: r 200 at alpha 128 gives 25600 / 255 = 100.
            raw.push_back(static_cast<uint8_t>(p.r * p.a / 255));
            raw.push_back(static_cast<uint8_t>(p.g * p.a / 255));
            raw.push_back(static_cast<uint8_t>(p.b * p.a / 255));
        } else {
            // Opaque pixels still take four bytes, alpha first as 0xFF.
            raw.push_back(0xFF);
            raw.push_back(p.r);
            raw.push_back(p.g);
            raw.push_back(p.b);
        }
    }
    BitWriter w;
    w.WriteU16(id);
    // Format 5 marks 32-bit pixels; the pixel bytes are zlib-compressed whole.
    w.WriteU8(5);
    w.WriteU16(static_cast<uint16_t>(width));
    w.WriteU16(static_cast<uint16_t>(height));
    w.WriteBytes(Deflate(raw));
    return RawTag(withAlpha ? kDefineBitsLossless2 : kDefineBitsLossless, w.Data());
}

namespace {

void WriteFloat(BitWriter& w, float v)
{
    uint32_t bits;
    // The float's bits are copied into an integer and written low byte first, so the bytes are
    // little-endian on any host, unlike the big-endian floats of shader kernels.
    std::memcpy(&bits, &v, 4);
    w.WriteU32(bits);
}

void WriteFilter(BitWriter& w, const Filter& f)
{
    w.WriteU8(f.kind);
    switch (f.kind) {
    case Filter::ColorMatrix:
        // Exactly 20 values; missing entries are written as 0.
        for (size_t i = 0; i < 20; ++i) WriteFloat(w, i < f.matrix.size() ? f.matrix[i] : 0.0f);
        return;
    case Filter::Convolution:
        w.WriteU8(f.columns);
        w.WriteU8(f.rows);
        WriteFloat(w, f.divisor);
        WriteFloat(w, f.bias);
        // columns times rows values, padded with zeros when the matrix is shorter.
        for (size_t i = 0; i < size_t(f.columns) * f.rows; ++i) WriteFloat(w, i < f.matrix.size() ? f.matrix[i] : 0.0f);
        WriteRgba(w, f.color, true);
        w.WriteUB(0, 6);
        w.WriteUB(f.clamp ? 1 : 0, 1);
        w.WriteUB(f.preserveAlpha ? 1 : 0, 1);
        return;
    case Filter::GradientGlow:
    case Filter::GradientBevel:
        // A one-byte count, then all the colours, then all the ratios.
        w.WriteU8(static_cast<uint8_t>(f.gradient.size()));
        for (const auto& stop : f.gradient) WriteRgba(w, stop.second, true);
        for (const auto& stop : f.gradient) w.WriteU8(stop.first);
        break;
    case Filter::Blur:
        break;
    case Filter::Bevel:
        WriteRgba(w, f.color, true);
        WriteRgba(w, f.secondColor, true);
        break;
    default:
        WriteRgba(w, f.color, true);
        break;
    }
    // Every kind that breaks out of the switch continues here with blur x and y in 16.16: a blur
    // of 255 is written as 16711680.
    w.WriteU32(static_cast<uint32_t>(ToFixed16(f.blurX)));
    w.WriteU32(static_cast<uint32_t>(ToFixed16(f.blurY)));
    if (f.kind == Filter::Blur) {
        // Blur ends here: 5 bits of passes and 3 zero bits.
        w.WriteUB(f.passes, 5);
        w.WriteUB(0, 3);
        w.Align();
        return;
    }
    // Glow has no angle or distance.
    if (f.kind != Filter::Glow) {
        w.WriteU32(static_cast<uint32_t>(ToFixed16(f.angle)));
        w.WriteU32(static_cast<uint32_t>(ToFixed16(f.distance)));
    }
    // 8.8 fixed point: a strength of 2.0 is written as 512.
    w.WriteU16(static_cast<uint16_t>(std::lround(f.strength * 256)));
    w.WriteUB(f.inner ? 1 : 0, 1);
    w.WriteUB(f.knockout ? 1 : 0, 1);
    w.WriteUB(f.compositeSource ? 1 : 0, 1);
    // Drop shadow and glow use 5 bits for passes; the others take an on-top bit and 4 bits.
    if (f.kind == Filter::DropShadow || f.kind == Filter::Glow) {
        w.WriteUB(f.passes, 5);
    } else {
        w.WriteUB(f.onTop ? 1 : 0, 1);
        w.WriteUB(f.passes, 4);
    }
    w.Align();
}

}  // namespace

Tag PlaceObject3(const Place& p)
{
    BitWriter w;
    WritePlaceFlags(w, p);
    // A second flag byte follows the shared one. The image and class-name flags are always 0, so
    // no class name field is ever written.
    w.WriteUB(0, 1);  // reserved
    w.WriteUB(0, 1);  // opaque background
    w.WriteUB(p.visible ? 1 : 0, 1);
    w.WriteUB(0, 1);  // image
    w.WriteUB(0, 1);  // class name
    w.WriteUB(p.cacheAsBitmap ? 1 : 0, 1);
    w.WriteUB(p.blendMode ? 1 : 0, 1);
    w.WriteUB(p.filters ? 1 : 0, 1);
    WritePlaceFields(w, p);
    // After the shared fields, the order is filters, blend mode, bitmap cache, visibility, then
    // clip actions.
    if (p.filters) {
        w.WriteU8(static_cast<uint8_t>(p.filters->size()));
        for (const Filter& f : *p.filters) WriteFilter(w, f);
    }
    if (p.blendMode)
        w.WriteU8(*p.blendMode);
    if (p.cacheAsBitmap)
        w.WriteU8(*p.cacheAsBitmap ? 1 : 0);
    if (p.visible)
        w.WriteU8(*p.visible ? 1 : 0);
    WriteClipActions(w, p);
    return RawTag(kPlaceObject3, w.Data());
}

Tag DefineMorphShape(uint16_t id, const Rect& startBounds, const Rect& endBounds, RGBA startColor, RGBA endColor,
                     const ShapeBuilder& start, const ShapeBuilder& end)
{
    BitWriter styles;
    // One solid fill: a kind byte 0 and the start and end colours, then a line style count of 0.
    // The shapes' own style lists are not written.
    styles.WriteU8(1);  // one fill: solid
    styles.WriteU8(0x00);
    WriteRgba(styles, startColor, true);
    WriteRgba(styles, endColor, true);
    styles.WriteU8(0);  // no lines
    Bytes startEdges = start.BuildBare();
    // The 32-bit offset before the styles counts the bytes from just after it to the end edges:
    // the styles plus the start edges.
    BitWriter w;
    w.WriteU16(id);
    WriteRect(w, startBounds);
    WriteRect(w, endBounds);
    // Offset from here to the end edges: the styles and the start edges.
    w.WriteU32(static_cast<uint32_t>(styles.Data().size() + startEdges.size()));
    w.WriteBytes(styles.Data());
    w.WriteBytes(startEdges);
    w.WriteBytes(end.BuildBare());
    return RawTag(kDefineMorphShape, w.Data());
}

Tag DefineFont2(uint16_t id, const std::string& name, const std::vector<ShapeBuilder>& glyphs,
                const std::vector<uint16_t>& codes, const std::vector<int16_t>& advances, uint16_t ascent,
                uint16_t descent, const std::vector<KerningPair>& kerning)
{
    std::vector<Bytes> shapes;
    for (const ShapeBuilder& g : glyphs)
        shapes.push_back(g.BuildBare());
    BitWriter w;
    w.WriteU16(id);
    // 0x80 (layout) only when advances are given; 0x08 and 0x04 choose 32-bit offsets and 16-bit
    // codes.
    w.WriteU8(static_cast<uint8_t>((advances.empty() ? 0 : 0x80) | 0x08 | 0x04));  // layout, wide offsets and codes
    w.WriteU8(0);            // language
    w.WriteU8(static_cast<uint8_t>(name.size()));
    w.WriteBytes(Bytes(name.begin(), name.end()));
    w.WriteU16(static_cast<uint16_t>(glyphs.size()));
    // Offsets count from the start of the offset table.
    uint32_t offset = static_cast<uint32_t>(4 * glyphs.size() + 4);
    // The table takes 4 bytes per glyph plus the 4-byte code-table offset. Two glyphs of 10 and 12
    // bytes give offsets 12 and 22 and a code table at 34.
    for (const Bytes& b : shapes) {
        w.WriteU32(offset);
        offset += static_cast<uint32_t>(b.size());
    }
    w.WriteU32(offset);  // code table
    for (const Bytes& b : shapes)
        w.WriteBytes(b);
    for (size_t i = 0; i < glyphs.size(); ++i)
        w.WriteU16(i < codes.size() ? codes[i] : 0);
    if (!advances.empty()) {
        w.WriteU16(ascent);
        w.WriteU16(descent);
        w.WriteU16(0);  // leading
        for (size_t i = 0; i < glyphs.size(); ++i)
            w.WriteU16(static_cast<uint16_t>(i < advances.size() ? advances[i] : 0));
        // Each glyph gets an empty bounds rect; the kerning pairs use 16-bit codes.
        for (size_t i = 0; i < glyphs.size(); ++i)
            WriteRect(w, Rect{});
        w.WriteU16(static_cast<uint16_t>(kerning.size()));
        for (const KerningPair& k : kerning) {
            w.WriteU16(k.left);
            w.WriteU16(k.right);
            w.WriteU16(static_cast<uint16_t>(k.adjustment));
        }
    }
    return RawTag(kDefineFont2, w.Data());
}

Tag DefineText(uint16_t id, const Rect& bounds, uint16_t fontId, uint16_t height, RGBA color, int32_t x, int32_t y,
               const std::vector<TextGlyph>& glyphs, bool withAlpha)
{
    // Widths start at 1 and grow to the largest glyph index and the widest signed advance.
    int glyphBits = 1, advanceBits = 1;
    for (const TextGlyph& g : glyphs) {
        glyphBits = std::max(glyphBits, UnsignedBits(g.index));
        advanceBits = std::max(advanceBits, SignedBits(g.advance));
    }
    BitWriter w;
    w.WriteU16(id);
    WriteRect(w, bounds);
    WriteMatrix(w, Matrix{});
    w.WriteU8(static_cast<uint8_t>(glyphBits));
    w.WriteU8(static_cast<uint8_t>(advanceBits));
    // The first bit marks a style record; the others say a font, colour, y and x follow. The glyph
    // count is one byte.
    w.WriteU8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);  // font, colour, y and x offsets
    w.WriteU16(fontId);
    WriteRgba(w, color, withAlpha);
    w.WriteU16(static_cast<uint16_t>(x));
    w.WriteU16(static_cast<uint16_t>(y));
    w.WriteU16(height);
    w.WriteU8(static_cast<uint8_t>(glyphs.size()));
    for (const TextGlyph& g : glyphs) {
        w.WriteUB(g.index, glyphBits);
        w.WriteSB(g.advance, advanceBits);
    }
    w.Align();
    // A zero byte ends the text records after the glyph bits are aligned.
    w.WriteU8(0);  // end of records
    return RawTag(withAlpha ? kDefineText2 : kDefineText, w.Data());
}

Tag DefineButton2(uint16_t id, const std::vector<ButtonRecord>& records)
{
    BitWriter w;
    w.WriteU16(id);
    // An action offset of 0 means no condition actions. Each record carries an empty colour
    // transform, and a 0 byte ends the list.
    w.WriteU8(0);   // not a menu button
    w.WriteU16(0);  // no actions
    for (const ButtonRecord& r : records) {
        w.WriteU8(r.states & 0x0F);
        w.WriteU16(r.characterId);
        w.WriteU16(r.depth);
        WriteMatrix(w, r.matrix);
        WriteColorTransform(w, ColorTransform{}, true);
    }
    w.WriteU8(0);
    return RawTag(kDefineButton2, w.Data());
}

Tag DefineButton2(uint16_t id, const std::vector<ButtonRecord>& records, const std::vector<ButtonCondAction>& actions,
                  bool trackAsMenu)
{
    BitWriter w;
    w.WriteU16(id);
    w.WriteU8(trackAsMenu ? 1 : 0);
    // The state records go into their own writer first, so their size is known when the 16-bit
    // action offset before them is written: 2 + their size.
    BitWriter states;
    for (const ButtonRecord& r : records) {
        states.WriteU8(r.states & 0x0F);
        states.WriteU16(r.characterId);
        states.WriteU16(r.depth);
        WriteMatrix(states, r.matrix);
        WriteColorTransform(states, ColorTransform{}, true);
    }
    states.WriteU8(0);
    // The offset counts from its own field to the first condition.
    w.WriteU16(actions.empty() ? 0 : static_cast<uint16_t>(2 + states.Data().size()));
    w.WriteBytes(states.Data());
    for (size_t i = 0; i < actions.size(); ++i) {
        const ButtonCondAction& a = actions[i];
        // Each condition starts with the offset to the next one, 4 + its action bytes, or 0 on the
        // last.
        w.WriteU16(i + 1 == actions.size() ? 0 : static_cast<uint16_t>(4 + a.actions.size()));
        w.WriteU8(static_cast<uint8_t>(a.transitions & 0xFF));
        // Bit 8 of transitions, with the key code shifted up one: key 13 with transitions 0x100
        // gives 1 | 26 = 27.
        w.WriteU8(static_cast<uint8_t>((a.transitions >> 8 & 1) | a.keyCode << 1));
        w.WriteBytes(a.actions);
    }
    return RawTag(kDefineButton2, w.Data());
}

Tag DefineButton(uint16_t id, const std::vector<ButtonRecord>& records, const Bytes& actions)
{
    BitWriter w;
    w.WriteU16(id);
    for (const ButtonRecord& r : records) {
        // Unlike DefineButton2 there is no colour transform; the action bytes follow the 0
        // terminator directly.
        w.WriteU8(r.states & 0x0F);
        w.WriteU16(r.characterId);
        w.WriteU16(r.depth);
        WriteMatrix(w, r.matrix);
    }
    w.WriteU8(0);
    w.WriteBytes(actions);
    return RawTag(kDefineButton, w.Data());
}

Tag DefineEditText(uint16_t id, const EditText& f)
{
    BitWriter w;
    w.WriteU16(id);
    WriteRect(w, f.bounds);
    // Sixteen flag bits in the tag's order. Colour, layout and no-select are always set, so the
    // colour and layout fields are always written. The text is written only when non-empty, and
    // font id and height only when fontId is nonzero.
    w.WriteUB(f.text.empty() ? 0 : 1, 1);  // has text
    w.WriteUB(f.wordWrap ? 1 : 0, 1);
    w.WriteUB(f.multiline ? 1 : 0, 1);
    w.WriteUB(0, 1);  // password
    w.WriteUB(f.readOnly ? 1 : 0, 1);
    w.WriteUB(1, 1);  // has colour
    w.WriteUB(0, 1);  // max length
    w.WriteUB(f.fontId ? 1 : 0, 1);
    w.WriteUB(0, 1);  // font class
    w.WriteUB(0, 1);  // auto size
    w.WriteUB(1, 1);  // layout
    w.WriteUB(1, 1);  // no select
    w.WriteUB(f.border ? 1 : 0, 1);
    w.WriteUB(0, 1);  // was static
    w.WriteUB(f.html ? 1 : 0, 1);
    w.WriteUB(f.useOutlines ? 1 : 0, 1);
    if (f.fontId) {
        w.WriteU16(f.fontId);
        w.WriteU16(f.height);
    }
    WriteRgba(w, f.color, true);
    w.WriteU8(f.align);
    w.WriteU16(f.leftMargin);
    w.WriteU16(f.rightMargin);
    w.WriteU16(static_cast<uint16_t>(f.indent));
    w.WriteU16(static_cast<uint16_t>(f.leading));
    w.WriteString(f.variable);
    if (!f.text.empty())
        w.WriteString(f.text);
    return RawTag(kDefineEditText, w.Data());
}

// ---- movie

Bytes Deflate(const Bytes& data)
{
    // compressBound gives room for the worst case. Level 9 gives a zlib stream with header, and
    // any other result than Z_OK throws.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

Bytes LzmaAlone(const Bytes& data)
{
    lzma_options_lzma options;
    // Preset 6 in the .lzma alone format.
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset failed");
    lzma_stream zs = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&zs, &options) != LZMA_OK)
        throw std::runtime_error("lzma encoder failed");
    // One lzma_code call with LZMA_FINISH into a buffer of 1.5 times the input plus 1024. Anything
    // but LZMA_STREAM_END, including a full buffer, throws.
    Bytes out(data.size() + data.size() / 2 + 1024);
    zs.next_in = data.data();
    zs.avail_in = data.size();
    zs.next_out = out.data();
    zs.avail_out = out.size();
    lzma_ret rc = lzma_code(&zs, LZMA_FINISH);
    out.resize(out.size() - zs.avail_out);
    lzma_end(&zs);
    if (rc != LZMA_STREAM_END)
        throw std::runtime_error("lzma encoding failed");
    return out;
}

Bytes MovieBuilder::Build() const
{
    BitWriter body;
    // rectBits, when set, overrides the computed width of the stage rect.
    if (rectBits)
        WriteRect(body, frame, *rectBits);
    else
        WriteRect(body, frame);
    body.WriteU16(frameRate);
    // Counts only top-level ShowFrame tags: those inside a DefineSprite are part of its body.
    // frameCount overrides the count.
    uint16_t frames = 0;
    for (const Tag& t : tags)
        if (t.code == kShowFrame)
            ++frames;
    body.WriteU16(frameCount.value_or(frames));
    for (const Tag& t : tags)
        body.WriteBytes(EncodeTag(t));
    if (appendEnd)
        body.WriteBytes(EncodeTag(End()));
    const Bytes& b = body.Data();

    Bytes out(signature.begin(), signature.end());
    // The signature is cut or zero-padded to exactly 3 bytes.
    out.resize(3);
    out.push_back(version);
    // By default 8 header bytes plus the uncompressed body, even when the body is stored
    // compressed; fileLength overrides it.
    const uint32_t length = fileLength.value_or(static_cast<uint32_t>(8 + b.size()));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    if (signature == "CWS") {
        Bytes z = Deflate(b);
        out.insert(out.end(), z.begin(), z.end());
    } else if (signature == "ZWS") {
        // The ".lzma" stream's 13-byte header becomes the movie's compressed length and
        // 5 bytes of properties; the raw stream follows.
        Bytes z = LzmaAlone(b);
        // The .lzma header is 5 bytes of properties and an 8-byte size, 13 in all. The properties
        // are kept and the size dropped.
        uint32_t packed = static_cast<uint32_t>(z.size() - 13);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(packed >> (8 * i)));
        out.insert(out.end(), z.begin(), z.begin() + 5);
        out.insert(out.end(), z.begin() + 13, z.end());
    } else {
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

void MovieBuilder::Save(const std::string& path) const
{
    Bytes data = Build();
    // Truncates any existing file. Throws when the stream failed to open or to write.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace swftest
