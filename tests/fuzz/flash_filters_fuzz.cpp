// Fuzzes the surface filters: the input's first bytes choose the shape's matrix, the
// stage's scale and a blend mode; the rest is a PlaceObject3 filter list, read by the
// movie parser and drawn on a shape through the stage renderer, with a frame's budget
// and with one that forces the economical paths.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "flash/avm1/action_script_machine.h"
#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"
#include "flash/movie/placement_parser.h"
#include "flash/movie/swf_bit_reader.h"
#include "flash/render/bitmap_filters.h"
#include "flash/render/drawing_limits.h"
#include "flash/render/stage_renderer.h"
#include "flash/render/surface_filters.h"

namespace {

struct Bits {
    std::vector<uint8_t> bytes;
    int used = 8;
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            if (value >> i & 1) bytes.back() |= uint8_t(0x80 >> used);
            ++used;
        }
    }
    void Byte(uint8_t b) {
        used = 8;
        bytes.push_back(b);
    }
    void U16(uint16_t v) {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void Append(const std::vector<uint8_t>& more) {
        used = 8;
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
};

void Tag(std::vector<uint8_t>& out, int code, const std::vector<uint8_t>& body) {
    uint16_t head = uint16_t(code << 6 | 0x3f);
    out.push_back(uint8_t(head));
    out.push_back(uint8_t(head >> 8));
    for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(body.size() >> s));
    out.insert(out.end(), body.begin(), body.end());
}

// A half-transparent square with a hole, 4..28 px on a 32 px stage.
std::vector<uint8_t> SquareShape() {
    Bits b;
    b.U16(1);
    b.Put(15, 5);  // bounds: 15-bit fields
    for (int v : {80, 560, 80, 560}) b.Put(uint32_t(v), 15);
    b.Byte(1);  // one fill
    b.Byte(0x00);
    for (uint8_t c : {200, 40, 0, 160}) b.Byte(c);
    b.Byte(0);  // no lines
    b.Put(1, 4);  // fill bits
    b.Put(0, 4);  // line bits
    auto move = [&](int x, int y) {
        b.Put(0, 1);
        b.Put(0b00011, 5);  // move and fill 1
        b.Put(11, 5);
        b.Put(uint32_t(x) & 0x7ff, 11);
        b.Put(uint32_t(y) & 0x7ff, 11);
        b.Put(1, 1);
    };
    auto line = [&](int dx, int dy) {
        b.Put(0b11, 2);
        b.Put(11 - 2, 4);  // 11-bit deltas
        b.Put(1, 1);       // general line
        b.Put(uint32_t(dx) & 0x7ff, 11);
        b.Put(uint32_t(dy) & 0x7ff, 11);
    };
    move(80, 80);
    line(480, 0);
    line(0, 480);
    line(-480, 0);
    line(0, -480);
    move(240, 240);
    line(160, 0);
    line(0, 160);
    line(-160, 0);
    line(0, -160);
    b.Put(0, 6);  // end of shape
    return b.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit([] { cairo_debug_reset_static_data(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t shape = data[0], scale = data[1], blend = data[2];
    std::vector<uint8_t> list(data + 3, data + size);
    // The target's own budget: filter lists that would spread past a few hundred pixels
    // cost seconds, which is the drawing budget's concern, not this target's.
    try {
        flash::SwfBitReader r{std::span<const uint8_t>(list)};
        flash::FilterSpace space;
        space.scaleX = space.scaleY = 0.5 + (scale & 7) * 0.25;
        flash::FilterSpread s = flash::SpreadOf(flash::BitmapFiltersOf(flash::ParseFilterList(r)), space);
        if (s.left + s.right + s.top + s.bottom > 400) return 0;
    } catch (const flash::EMovieFormat&) {
        // The movie reader meets the same bytes and must fail cleanly too.
    }

    Bits place;
    place.Byte(0x06);  // character, matrix
    place.Byte(uint8_t(0x01 | (blend & 0x80 ? 0x02 : 0) | (blend & 0x40 ? 0x04 : 0)));  // filters, blend, cache
    place.U16(1);
    place.U16(1);
    // Matrix: scale, mirroring and skew chosen by the input; a mirrored shape moves back onto the stage.
    auto fixed = [](double v) { return uint32_t(int32_t(v * 65536)) & 0xfffff; };
    const double scaleX = 0.5 + (shape & 7) * 0.25, scaleY = (shape & 8 ? -1 : 1) * (0.5 + (shape >> 4 & 3) * 0.25);
    const double skew = ((shape >> 6 & 3) - 1) * 0.25;
    place.Put(1, 1);
    place.Put(20, 5);
    place.Put(fixed(scaleX), 20);
    place.Put(fixed(scaleY), 20);
    place.Put(1, 1);
    place.Put(20, 5);
    place.Put(fixed(skew), 20);
    place.Put(fixed(-skew), 20);
    place.Put(12, 5);
    place.Put(0, 12);
    place.Put(scaleY < 0 ? 640 : 0, 12);
    place.Append(list);
    if (blend & 0x80) place.Byte(uint8_t(blend & 15));
    if (blend & 0x40) place.Byte(1);

    // Frame 0..640 twips square in 11-bit fields.
    Bits frame;
    frame.Put(11, 5);
    for (int v : {0, 640, 0, 640}) frame.Put(uint32_t(v), 11);
    std::vector<uint8_t> body = frame.bytes;
    body.insert(body.end(), {0x00, 0x0c, 0x01, 0x00});  // 12 fps, one frame
    Tag(body, 32, SquareShape());
    Tag(body, 70, place.bytes);
    Tag(body, 1, {});
    Tag(body, 0, {});
    std::vector<uint8_t> movieBytes = {'F', 'W', 'S', 10};
    uint32_t length = uint32_t(body.size() + 8);
    for (int s = 0; s < 32; s += 8) movieBytes.push_back(uint8_t(length >> s));
    movieBytes.insert(movieBytes.end(), body.begin(), body.end());

    flash::MovieLimits limits;
    limits.maxNesting = 8;
    std::unique_ptr<flash::Movie> movie;
    try {
        movie = flash::LoadMovie(std::span<const uint8_t>(movieBytes), limits);
    } catch (const flash::EMovieFormat&) {
        return 0;
    }
    flash::MovieRunner runner(*movie, flash::NewActionScriptMachine(*movie));
    flash::StageState state = runner.Load();
    // Drawn as a frame may be drawn, and again on a budget so small that the filters are
    // worked economically or left out: the frame never spends more than its budget.
    for (int64_t work : {flash::DrawingLimits{}.framePixelWork, int64_t(40'000)}) {
        flash::DrawingLimits drawing;
        drawing.framePixelWork = work;
        flash::StageRenderer renderer(*movie, drawing);
        flash::DrawingBudget budget(drawing);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
        cairo_t* cr = cairo_create(surface);
        const double k = (0.5 + (scale & 7) * 0.25) / 20;
        renderer.Render(cr, state.root, flash::Matrix{k, 0, 0, k, double(scale >> 4), double(scale >> 5)}, &budget);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        if (budget.PixelWorkUsed() > drawing.framePixelWork) std::abort();
    }
    return 0;
}
