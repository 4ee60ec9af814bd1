/*
 * Decodes display-list tags into PlaceCommand and RemoveCommand values, reading fields from a
 * SwfBitReader in the order the tag's flag bits declare. ParsePlaceObject is the entry point.
 * Version 1 has a fixed layout, and versions 2 and 3 read optional fields gated by one or two flag
 * bytes. Version 3 may also carry a filter list (ParseFilterList, ReadFilter) and a blend mode. A
 * trailing clip event list is read by ReadClipEvents against one action-record budget, and a
 * format error there keeps what was already read. Blend modes map between file numbers, the enum
 * and script names through a single name table.
 */
#include "flash/movie/placement_parser.h"

#include <iterator>

namespace flash {

std::optional<BlendMode> BlendModeOf(uint8_t value) {
    // Numbers 0 and 1 and anything past 14 fall back to Normal, so this never returns an empty
    // optional; any other value, e.g. 3, casts straight to the enum value 3.
    if (value <= 1 || value > 14) return BlendMode::Normal;
    return static_cast<BlendMode>(value);
}

namespace {

// By the mode's number in the file format; 1 is normal too.
constexpr const char* kBlendModeNames[] = {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
                                           "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
                                           "hardlight"};

}  // namespace

const char* BlendModeName(BlendMode mode) {
    // Shader has no entry in the table, so it is named first; any other enum value past the
    // table's end also gives "normal".
    if (mode == BlendMode::Shader) return "shader";
    size_t i = static_cast<size_t>(mode);
    return i < std::size(kBlendModeNames) ? kBlendModeNames[i] : "normal";
}

std::optional<BlendMode> BlendModeNamed(std::string_view name) {
    // Scans by index and turns the first matching index into a mode through BlendModeOf, so
    // "normal" matches index 0 and gives Normal; a name not in the table gives nullopt.
    for (size_t i = 0; i < std::size(kBlendModeNames); ++i)
        if (name == kBlendModeNames[i]) return BlendModeOf(static_cast<uint8_t>(i));
    return std::nullopt;
}

namespace {

// Reads one filter: a kind byte, then that kind's fields, then its flag bits, which end on a byte
// boundary before Align. An unknown kind throws EMovieFormat, and ParseFilterList lets that pass
// to its caller.
FilterRecord ReadFilter(SwfBitReader& r) {
    FilterRecord f;
    f.kind = r.U8();
    // Shared part of the shadow, glow and bevel kinds: blur sizes, angle and distance only when
    // angled, then strength.
    auto blurAndShape = [&](bool angled) {
        f.blurX = r.Fixed16();
        f.blurY = r.Fixed16();
        if (angled) {
            f.angle = r.Fixed16();
            f.distance = r.Fixed16();
        }
        f.strength = r.Fixed8();
    };
    switch (f.kind) {
    case 0:  // drop shadow
        f.colors.push_back(r.RgbaColor());
        blurAndShape(true);
        f.inner = r.UB(1);
        f.knockout = r.UB(1);
        f.compositeSource = r.UB(1);
        f.passes = static_cast<int>(r.UB(5));
        break;
    case 1:  // blur
        f.blurX = r.Fixed16();
        f.blurY = r.Fixed16();
        f.passes = static_cast<int>(r.UB(5));
        // Three reserved bits fill the byte after the 5-bit pass count.
        r.UB(3);
        break;
    case 2:  // glow
        f.colors.push_back(r.RgbaColor());
        blurAndShape(false);
        f.inner = r.UB(1);
        f.knockout = r.UB(1);
        f.compositeSource = r.UB(1);
        f.passes = static_cast<int>(r.UB(5));
        break;
    case 3:  // bevel: two colours
        f.colors.push_back(r.RgbaColor());
        f.colors.push_back(r.RgbaColor());
        blurAndShape(true);
        f.inner = r.UB(1);
        f.knockout = r.UB(1);
        f.compositeSource = r.UB(1);
        f.onTop = r.UB(1);
        // Bevel kinds spend one bit on onTop, which leaves 4 bits for passes instead of 5.
        f.passes = static_cast<int>(r.UB(4));
        break;
    case 4:  // gradient glow
    case 7: {  // gradient bevel
        // One count sizes both the colour list and the ratio list, so the two stay the same
        // length.
        int n = r.U8();
        for (int i = 0; i < n; ++i) f.colors.push_back(r.RgbaColor());
        for (int i = 0; i < n; ++i) f.ratios.push_back(r.U8());
        blurAndShape(true);
        f.inner = r.UB(1);
        f.knockout = r.UB(1);
        f.compositeSource = r.UB(1);
        f.onTop = r.UB(1);
        f.passes = static_cast<int>(r.UB(4));
        break;
    }
    case 5: {  // convolution
        f.matrixX = r.U8();
        f.matrixY = r.U8();
        f.divisor = r.Float32();
        f.bias = r.Float32();
        // matrixX times matrixY values, each factor up to 255, so at most 65025 floats.
        for (int i = 0; i < f.matrixX * f.matrixY; ++i) f.matrix.push_back(r.Float32());
        f.colors.push_back(r.RgbaColor());
        r.UB(6);
        f.clamp = r.UB(1);
        f.preserveAlpha = r.UB(1);
        break;
    }
    case 6:  // colour matrix
        for (int i = 0; i < 20; ++i) f.matrix.push_back(r.Float32());
        break;
    default:
        throw EMovieFormat("unknown filter");
    }
    r.Align();
    return f;
}

}  // namespace

std::vector<FilterRecord> ParseFilterList(SwfBitReader& r) {
    std::vector<FilterRecord> list;
    int n = r.U8();
    for (int i = 0; i < n; ++i) list.push_back(ReadFilter(r));
    return list;
}

namespace {

// The event list that closes PlaceObject2/3 when its flags say so.
std::shared_ptr<const ClipEventList> ReadClipEvents(SwfBitReader& r, int swfVersion, size_t maxRecords) {
    auto list = std::make_shared<ClipEventList>();
    const bool wide = swfVersion >= 6;  // event flags grew from 16 to 32 bits with SWF 6
    try {
        r.U16();  // reserved
        wide ? r.U32() : r.U16();  // all events together
        while (!r.AtEnd()) {
            uint32_t events = wide ? r.U32() : r.U16();
            // A zero event word ends the list.
            if (events == 0) break;
            uint32_t size = r.U32();
            // A size past the tag's end is clipped to what remains, so an oversized body takes the
            // rest of the tag instead of failing.
            if (size > r.Remaining()) size = static_cast<uint32_t>(r.Remaining());
            std::span<const uint8_t> body = r.Bytes(size);
            uint8_t keyCode = 0;
            // With 32-bit flags, a key-press handler's body starts with its key code byte, which
            // is split off before the actions are read.
            if (wide && (events & clip_event::KeyPress) && !body.empty()) {
                keyCode = body[0];
                body = body.subspan(1);
            }
            ActionProgram program = ReadActions(body, maxRecords);
            // The budget shrinks by the records this handler used; std::min keeps the unsigned
            // budget from wrapping below zero.
            maxRecords -= std::min(maxRecords, program->records.size());
            list->push_back({events, keyCode, std::move(program)});
        }
    } catch (const EMovieFormat&) {
        // Keep the events read so far.
    }
    // An empty list comes back as null, so a command with no readable events carries no list.
    return list->empty() ? nullptr : list;
}

}  // namespace

PlaceCommand ParsePlaceObject(SwfBitReader& r, int version, int swfVersion, size_t maxActionRecords) {
    PlaceCommand p;
    // Version 1 has a fixed layout. Its colour transform is present only if bytes remain in the
    // tag, and it is read with the flag false, where later versions pass true.
    if (version == 1) {
        p.characterId = r.U16();
        p.depth = r.U16();
        p.matrix = r.ReadMatrix();
        if (!r.AtEnd()) p.colorTransform = r.ReadColorTransform(false);
        return p;
    }
    // Versions 2 and 3 gate each field on a bit of flags, and for version 3 also on flags2. The
    // reads must stay in this order because each field's position depends on the ones before it.
    uint8_t flags = r.U8();
    uint8_t flags2 = version >= 3 ? r.U8() : 0;
    p.depth = r.U16();
    p.move = flags & 0x01;
    // The class name is read only to move past it and is not stored.
    if (version >= 3 && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02)))) r.String();  // class name
    if (flags & 0x02) p.characterId = r.U16();
    if (flags & 0x04) p.matrix = r.ReadMatrix();
    if (flags & 0x08) p.colorTransform = r.ReadColorTransform(true);
    if (flags & 0x10) p.ratio = r.U16();
    if (flags & 0x20) p.name = r.String();
    if (flags & 0x40) p.clipDepth = r.U16();
    if (version >= 3) {
        if (flags2 & 0x01) p.filters = ParseFilterList(r);
        if (flags2 & 0x02) p.blendMode = BlendModeOf(r.U8());
        if (flags2 & 0x04) p.cacheAsBitmap = r.U8() != 0;
        if (flags2 & 0x20) p.visible = r.U8() != 0;
        if (flags2 & 0x40) p.backgroundColor = r.RgbaColor();
    }
    // Events are read only while the budget is above zero; with 0 their bytes are left unread.
    if ((flags & 0x80) && maxActionRecords > 0) p.events = ReadClipEvents(r, swfVersion, maxActionRecords);
    return p;
}

RemoveCommand ParseRemoveObject(SwfBitReader& r, int version) {
    RemoveCommand c;
    // Version 1 carries a character id before the depth; it is skipped.
    if (version == 1) r.U16();  // character id
    c.depth = r.U16();
    return c;
}

}  // namespace flash
