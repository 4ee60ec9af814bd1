/*
 * Builds dither engines over the base lookup, for callers that hold a lookup only as a
 * TColorLookup.
 */
#include "gif/dither_engines.h"

#include "gif/gif_exception.h"

namespace gif {

void RaiseUnsupportedDitherKind() { RaiseGifError(msg::UnsupportedDitherKind); }

// Each engine made here calls NearestColor virtually; a kind outside the switch falls through to
// the raise.
std::unique_ptr<TDitherEngine> MakeDitherEngine(TDitherKind kind, int width, TColorLookup& lookup)
{
    switch (kind) {
    case dkNearest: return std::make_unique<TNearestDitherer<TColorLookup>>(width, lookup);
    case dkFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer<TColorLookup>>(width, lookup);
    case dkStucki: return std::make_unique<TStuckiDitherer<TColorLookup>>(width, lookup);
    case dkSierra: return std::make_unique<TSierraDitherer<TColorLookup>>(width, lookup);
    case dkJaJuNi: return std::make_unique<TJaJuNiDitherer<TColorLookup>>(width, lookup);
    case dkSteveArche: return std::make_unique<TSteveArcheDitherer<TColorLookup>>(width, lookup);
    case dkBurkes: return std::make_unique<TBurkesDitherer<TColorLookup>>(width, lookup);
    }
    RaiseUnsupportedDitherKind();
}

}  // namespace gif
