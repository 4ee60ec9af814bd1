#include "flash/movie/button_parser.h"

#include "flash/movie/placement_parser.h"

namespace flash {

std::vector<ButtonRecord> ParseButton(SwfBitReader& r, int version) {
    if (version >= 2) {
        r.U8();   // track as menu
        r.U16();  // offset of the actions
    }
    std::vector<ButtonRecord> records;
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
            if (flags & 0x10) ParseFilterList(r);
            if (flags & 0x20) b.blendMode = BlendModeOf(r.U8());
        }
        records.push_back(b);
    }
    return records;
}

}  // namespace flash
