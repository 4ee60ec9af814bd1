/*
 * Reads a DefineButton or DefineButton2 body that starts after the button id. The body holds
 * character records, ended by a zero flag byte, and then the actions, which the caller's
 * ActionProgramReader turns into programs. Errors while reading the records reach the caller.
 * Errors in the action part are caught, which keeps the records and any actions already pushed.
 * ButtonPlacement turns one record into the PlaceCommand that shows it.
 */
#include "flash/movie/button_parser.h"

#include "flash/movie/movie_format_error.h"
#include "flash/movie/placement_parser.h"

namespace flash {

namespace {

// DefineButton2's condition list: each entry its size (0 for the last), the conditions and
// the actions.
void ReadConditionActions(SwfBitReader& r, ButtonDefinition& button, const ActionProgramReader& readActions) {
    // Each entry starts with four bytes: the 16-bit size and the two condition bytes. The size
    // counts from the entry's start, so an entry of size 10 has a 6-byte body. A size below 4 is
    // read like the last entry's 0 and takes all that remains.
    while (r.Remaining() >= 4) {
        const uint16_t size = r.U16();
        const uint8_t low = r.U8(), high = r.U8();
        std::span<const uint8_t> body;
        if (size == 0 || size < 4) body = r.Bytes(r.Remaining());
        else body = r.Bytes(std::min<size_t>(size - 4u, r.Remaining()));
        ButtonAction action;
        // Nine transition bits come from the low byte plus bit 0 of the high byte. The high byte's
        // other seven bits are the key code.
        action.transitions = static_cast<uint16_t>(low | (high & 1) << 8);
        action.keyCode = high >> 1;
        action.program = readActions(body);
        button.actions.push_back(std::move(action));
        if (size == 0 || size < 4) break;
    }
}

}  // namespace

PlaceCommand ButtonPlacement(const ButtonRecord& b) {
    PlaceCommand p;
    p.depth = b.depth;
    p.characterId = b.characterId;
    p.matrix = b.matrix;
    p.colorTransform = b.colorTransform;
    p.blendMode = b.blendMode;
    p.filters = b.filters;
    return p;
}

ButtonDefinition ParseButton(SwfBitReader& r, int version, const ActionProgramReader& readActions) {
    ButtonDefinition button;
    uint16_t actionOffset = 0;
    if (version >= 2) {
        button.trackAsMenu = r.U8() & 1;
        actionOffset = r.U16();
    }
    for (;;) {
        uint8_t flags = r.U8();
        if (flags == 0) break;
        ButtonRecord b;
        b.up = flags & 0x01;
        b.over = flags & 0x02;
        b.down = flags & 0x04;
        b.hitTest = flags & 0x08;
        b.characterId = r.U16();
        b.depth = r.U16();
        b.matrix = r.ReadMatrix();
        if (version >= 2) {
            b.colorTransform = r.ReadColorTransform(true);
            if (flags & 0x10) b.filters = ParseFilterList(r);
            if (flags & 0x20) b.blendMode = BlendModeOf(r.U8());
        }
        button.records.push_back(b);
    }
    try {
        if (version < 2) {
            // The first version's actions run when the button is released.
            if (r.AtEnd() || r.Rest()[0] == 0) return button;
            ButtonAction action;
            action.transitions = button_transition::OverDownToOverUp;
            action.program = readActions(r.Rest());
            if (!action.program->records.empty()) button.actions.push_back(std::move(action));
        } else if (actionOffset != 0) {
            ReadConditionActions(r, button, readActions);
        }
    } catch (const EMovieFormat&) {
        // The states stand; actions read so far are kept.
    }
    return button;
}

}  // namespace flash
