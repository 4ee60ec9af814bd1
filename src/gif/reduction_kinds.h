#pragma once
// The settings a picture keeps for turning a true-colour bitmap into a frame: which
// palette the colour reduction builds, and which engine maps pixels onto it.
#include <cstdint>

namespace gif {

enum TReductionPalette : uint8_t {
    rpNone = 0,          // no reduction: a 24-bit copy
    rpSystem20 = 1,      // the 20 default system colours
    rpHalftone = 2,
    rpFourGreys = 3,
    rpBlackWhite = 4,
    rpGreyRamp = 5,
    rpWebSafe = 6,
    rpOctree = 7,        // 2^PaletteBits octree colours
    rpOctreeSystem = 8,  // 20 system colours + 236 octree colours
    rpCustom = 9,
};

enum TDitherKind : uint8_t {
    dkNearest = 0,
    dkFloydSteinberg = 1,
    dkStucki = 2,
    dkSierra = 3,
    dkJaJuNi = 4,
    dkSteveArche = 5,
    dkBurkes = 6,
};

}  // namespace gif
