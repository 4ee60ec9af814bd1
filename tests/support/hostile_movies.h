#pragma once
// Movies made to cost their player as much as a small file can: filters without end, a
// script that never stops, shapes of millions of edges. Tests, benchmarks and fuzzing
// share them.
#include "support/swf_writer.h"

namespace swftest {

// One shape covering the 550 x 400 stage under 255 blur filters of the largest blur (255)
// and quality (15); compressed, a file of about a hundred bytes. Their filtered bitmap
// would be far too large, so the reference player draws the shape without them.
MovieBuilder BlurBombMovie();

// The same shape under blurs that fit a filtered bitmap (some 16 million pixels) yet would
// take about fifty billion samples' work worked as asked: 24 blurs of 10 pixels, quality 15.
MovieBuilder HeavyBlurMovie();

// A movie clip whose enterFrame handler loops for ever, on a main timeline of `frames`
// frames whose red square moves one pixel a frame.
MovieBuilder LoopingClipEventMovie(int frames);

// A filled shape of `edges` straight edges that zigzag across the whole 550 x 400 stage (so
// every scanline crosses all of them), placed `placements` times on one frame.
MovieBuilder ZigzagEdgesMovie(int edges, int placements);

// A filled shape of `edges` straight edges as small squares spread over the stage (a row
// crosses few of them, as in a detailed map), placed `placements` times on one frame. Each
// square takes five records: a shape of more than about 800 000 edges is too large to load.
MovieBuilder FineEdgesMovie(int edges, int placements);

}  // namespace swftest
