/*
 * Builds the stress movies declared in the header from the shared MovieBuilder, ShapeBuilder and
 * tag helpers, and returns each builder unbuilt so a caller can still change it before Build. The
 * two blur movies come from one helper and differ only in how many copies of a blur filter they
 * carry and how wide the blur is. The two edge movies each define one shape with id 1. They place
 * it at depths 1 to `placements` with identity matrices on a single frame.
 */
#include "support/hostile_movies.h"

#include <algorithm>
#include <cmath>

#include "support/action_assembler.h"

namespace swftest {

namespace {

// Signature "CWS" makes Build deflate the body, which keeps the file small. The 11000 x 8000 twip
// rectangle is the 550 x 400 pixel stage. Every entry of the filter list is a copy of the same
// blur, and 15 passes fits the 5-bit pass field WriteFilter writes. The filter count goes out as
// one byte in PlaceObject3, so 255 is the largest count it holds.
MovieBuilder BlurredShapeMovie(int filters, double blur)
{
    MovieBuilder m;
    m.signature = "CWS";
    m.version = 8;
    m.Add(RectangleShape(1, 0, 0, 11000, 8000, {255, 0, 0, 255}));
    Filter f;
    f.kind = Filter::Blur;
    f.blurX = f.blurY = blur;
    f.passes = 15;
    Place p;
    p.characterId = 1;
    p.filters = std::vector<Filter>(filters, f);
    m.Add(PlaceObject3(p)).Add(ShowFrame());
    return m;
}

}  // namespace

MovieBuilder BlurBombMovie() { return BlurredShapeMovie(255, 255); }

MovieBuilder HeavyBlurMovie() { return BlurredShapeMovie(24, 10); }

MovieBuilder LoopingClipEventMovie(int frames)
{
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 400, 400, {255, 0, 0, 255}));
    m.Add(DefineSprite(2, 1, {ShowFrame()}));
    // The handler is a single branch back to its own label, so it never reaches its End.
    ActionAssembler forever;
    forever.Label("top").Jump("top");
    Place clip;
    clip.depth = 2;
    clip.characterId = 2;
    clip.name = "busy";
    // The handler is keyed by the 32-bit enterFrame flag, and Build appends the End record the
    // clip action needs.
    clip.clipActions = {{EventEnterFrame, forever.Build()}};
    for (int f = 0; f < frames; ++f) {
        Place square;
        square.depth = 1;
        // Frame 0 places character 1 at depth 1. Later frames set only the move flag and a matrix,
        // so the same square shifts: 20 twips a frame is one pixel, and frame 3 sits at x = 60
        // twips.
        square.move = f > 0;
        if (f == 0)
            square.characterId = 1;
        square.matrix = Matrix::Translate(20 * f, 0);
        m.Add(PlaceObject2(square));
        // The clip goes on once, in frame 0, at depth 2, and stays for every later frame.
        if (f == 0)
            m.Add(PlaceObject2(clip));
        m.Add(ShowFrame());
    }
    return m;
}

MovieBuilder ZigzagEdgesMovie(int edges, int placements)
{
    MovieBuilder m;
    ShapeBuilder s;
    const int fill = s.AddFill(FillStyle::SolidColor({0, 0, 255, 255}));
    s.Fill1(fill).MoveTo(0, 0);
    // Across and back in steps of a few twips, each edge from the top to the bottom.
    const int span = 11000 - 20;
    // With span 10980, pass i / span counts sweeps; even sweeps run x up from 0 and odd sweeps run
    // it back down from span. For example i = 10980 gives pass 1 and x = 10980 + 1, and y
    // alternates 8000 and 0 so each edge crosses the full height. The pass % 7 nudge keeps later
    // sweeps off earlier ones.
    for (int i = 0; i < edges; ++i) {
        const int pass = i / span;
        const int x = pass % 2 == 0 ? i % span : span - i % span;
        s.LineTo(x + pass % 7, i % 2 == 0 ? 8000 : 0);
    }
    // The closing edge back to the start adds one edge beyond `edges` and shuts the fill.
    s.LineTo(0, 0);
    m.Add(s.Build(1, {0, 11000, 0, 8000}));
    for (int k = 0; k < placements; ++k)
        m.Add(PlaceObject(1, static_cast<uint16_t>(k + 1), Matrix{}));
    m.Add(ShowFrame());
    return m;
}

MovieBuilder FineEdgesMovie(int edges, int placements)
{
    MovieBuilder m;
    ShapeBuilder s;
    const int fill = s.AddFill(FillStyle::SolidColor({0, 128, 0, 255}));
    s.Fill1(fill);
    // Squares of 8 twips on a grid that covers the stage, as many as the edges make.
    const int squares = edges / 4;
    // Grid with about the stage's aspect. For example, edges 4000 gives 1000 squares, across =
    // floor(sqrt(1375)) = 37, down = ceil(1000 / 37) = 28. Square 40 then sits in column 3, row 1,
    // at x = 33000 / 37 = 891 and y = 8000 / 28 = 285. Fewer than 4 edges leaves no squares and a
    // shape with only its fill selection.
    const int across = std::max(1, static_cast<int>(std::sqrt(squares * 11000.0 / 8000.0)));
    const int down = std::max(1, (squares + across - 1) / across);
    for (int i = 0; i < squares; ++i) {
        const int x = (i % across) * 11000 / across, y = (i / across) * 8000 / down;
        s.MoveTo(x, y).LineTo(x + 8, y).LineTo(x + 8, y + 8).LineTo(x, y + 8).LineTo(x, y);
    }
    m.Add(s.Build(1, {0, 11000, 0, 8000}));
    for (int k = 0; k < placements; ++k)
        m.Add(PlaceObject(1, static_cast<uint16_t>(k + 1), Matrix{}));
    m.Add(ShowFrame());
    return m;
}

}  // namespace swftest
