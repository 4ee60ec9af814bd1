/*
 * Reads font and static-text tag bodies into FontData and TextData. ParseFont finds each glyph
 * shape through an offset table, cuts its bytes off at the next higher offset, and parses them
 * with ParseBareShape under one record budget shared by all glyphs. It then reads codes, layout
 * and kerning where present. ParseText walks bit-packed text records, carrying font, colour, y and
 * height from one record to the next and summing x over glyph advances.
 */
#include "flash/movie/text_parser.h"

#include <algorithm>

#include "flash/movie/shape_parser.h"

namespace flash {
namespace {

// Glyph shapes sit at offsets from the table start; a bad offset gives an empty glyph.
ShapeData GlyphAt(std::span<const uint8_t> table, uint64_t offset, uint64_t end, size_t& budget) {
    // Offsets count from the table start. An offset at or past its end, or an end beyond the
    // table, yields an empty glyph instead of an error.
    if (offset >= end || end > table.size()) return {};
    SwfBitReader glyph(table.subspan(offset, end - offset));
    ShapeData shape;
    // A malformed glyph costs only that glyph: the format error is swallowed and the font keeps
    // its other glyphs.
    try {
        shape = ParseBareShape(glyph, budget);
    } catch (const EMovieFormat&) {
        return {};
    }
    budget -= shape.records.size();
    return shape;
}

// A glyph's shape ends where the next one in the table starts: tools may store the shapes
// in another order than their offsets.
uint64_t GlyphEnd(const std::vector<uint64_t>& sortedStarts, uint64_t start, uint64_t tableEnd) {
    // upper_bound skips starts equal to this one, so duplicate offsets share one range. E.g.
    // sorted starts 4, 10, 30 with tableEnd 50: the glyph at 10 ends at 30, and the one at 30 ends
    // at 50.
    auto next = std::upper_bound(sortedStarts.begin(), sortedStarts.end(), start);
    return next != sortedStarts.end() && *next < tableEnd ? *next : tableEnd;
}

}  // namespace

FontData ParseFont(SwfBitReader& r, int version, size_t maxRecords) {
    FontData font;
    size_t budget = maxRecords;
    font.id = r.U16();
    if (version == 1) {
        std::span<const uint8_t> table = r.Rest();
        SwfBitReader offsets(table);
        uint32_t first = offsets.U16();
        // The first offset, in bytes, is taken to end the offset table, so half of it is the glyph
        // count: a first offset of 8 means four 16-bit offsets, and 0 or 1 means no glyphs.
        uint32_t count = first / 2;
        std::vector<uint64_t> starts{first};
        for (uint32_t i = 1; i < count; ++i) starts.push_back(offsets.U16());
        std::vector<uint64_t> sorted = starts;
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t i = 0; i < count; ++i)
            font.glyphs.push_back(GlyphAt(table, starts[i], GlyphEnd(sorted, starts[i], table.size()), budget));
        return font;
    }
    uint8_t flags = r.U8();
    bool wideOffsets = flags & 0x08;
    bool wideCodes = flags & 0x04;
    bool hasLayout = flags & 0x80;
    font.bold = flags & 0x01;
    font.italic = flags & 0x02;
    r.U8();  // language
    auto name = r.Bytes(r.U8());
    font.name.assign(name.begin(), name.end());
    // Authoring tools often count the name's terminating zero in its length.
    while (!font.name.empty() && font.name.back() == '\0') font.name.pop_back();
    uint32_t count = r.U16();
    if (version >= 3) font.emSquare = 20480;
    std::span<const uint8_t> table = r.Rest();
    std::vector<uint64_t> starts;
    for (uint32_t i = 0; i < count; ++i) starts.push_back(wideOffsets ? r.U32() : r.U16());
    // A font with no glyphs may leave out the code-table offset. It is read only when glyphs exist
    // or enough bytes remain; otherwise it is 0.
    uint64_t codeTable = count > 0 || r.Remaining() >= (wideOffsets ? 4u : 2u)
                             ? (wideOffsets ? r.U32() : r.U16())
                             : 0;
    std::vector<uint64_t> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < count; ++i)
        font.glyphs.push_back(GlyphAt(table, starts[i], GlyphEnd(sorted, starts[i], codeTable), budget));
    if (codeTable > table.size()) return font;
    SwfBitReader rest(table.subspan(codeTable));
    try {
        for (uint32_t i = 0; i < count; ++i) font.codes.push_back(wideCodes ? rest.U16() : rest.U8());
        // hasLayout turns true only after every advance is read. A truncation before that leaves
        // it false, though ascent, descent or leading may already hold values. A truncation among
        // the kerning pairs keeps the pairs read so far.
        if (hasLayout) {
            font.ascent = rest.U16();
            font.descent = rest.U16();
            font.leading = rest.S16();
            for (uint32_t i = 0; i < count; ++i) font.advances.push_back(rest.S16());
            font.hasLayout = true;
            for (uint32_t i = 0; i < count; ++i) rest.Rect();
            uint32_t pairs = rest.U16();
            for (uint32_t i = 0; i < pairs; ++i) {
                uint16_t left = wideCodes ? rest.U16() : rest.U8();
                uint16_t right = wideCodes ? rest.U16() : rest.U8();
                font.kerning[{left, right}] = rest.S16();
            }
        }
    } catch (const EMovieFormat&) {
        // Codes and layout only serve device text; the glyphs stand without them.
    }
    return font;
}

TextData ParseText(SwfBitReader& r, int version) {
    TextData text;
    text.bounds = r.Rect();
    text.matrix = r.ReadMatrix();
    int glyphBits = r.U8();
    int advanceBits = r.U8();
    if (glyphBits > 32 || advanceBits > 32) throw EMovieFormat("bad text record bits");
    TextRecord state;
    double x = 0;
    for (;;) {
        uint8_t flags = r.U8();
        if (flags == 0) break;
        TextRecord rec = state;
        rec.glyphs.clear();
        if (flags & 0x08) rec.fontId = r.U16();
        if (flags & 0x04) rec.color = version >= 2 ? r.RgbaColor() : r.Rgb();
        // x is not reset per record. Without an x offset, a record starts where the previous
        // glyphs' advances left off: x 100 with advances 200 and 300 puts the next record at 600.
        if (flags & 0x01) x = r.S16();
        if (flags & 0x02) rec.y = r.S16();
        if (flags & 0x08) rec.height = r.U16();
        rec.x = x;
        int count = r.U8();
        for (int i = 0; i < count; ++i) {
            GlyphEntry g;
            g.index = r.UB(glyphBits);
            g.advance = r.SB(advanceBits);
            x += g.advance;
            rec.glyphs.push_back(g);
        }
        // Glyph entries are bit-packed, so the next record's flags byte must start on a byte
        // boundary.
        r.Align();
        state = rec;
        text.records.push_back(std::move(rec));
    }
    return text;
}

}  // namespace flash
