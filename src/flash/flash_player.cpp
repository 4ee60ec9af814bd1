/*
 * Hosts one movie for a control. SetMovie loads the file and builds the script machine, runner and
 * renderer; AdvanceTime turns elapsed milliseconds into whole frames; GotoFrame seeks by replaying
 * ticks from the load or from a stored state. Impl owns the live stage state, which ticks, seeks
 * and input change through the runner. Painting fills the background, draws the letterboxed stage
 * onto a cairo RGB24 surface and copies it to a 24-bit bitmap or a BGRA buffer. Snapshot copies
 * the stage so that a TFramePainter on another thread can draw it with its own renderer and a
 * per-movie bitmap store.
 */
#include "flash/flash_player.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "flash/avm1/action_script_machine.h"
#include "flash/avm2/stage/avm2_script_machine.h"
#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"
#include "flash/render/drawing_limits.h"
#include "flash/render/stage_renderer.h"
#include "platform/bitmap.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"

namespace flash {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Forward states kept for backward seeks: one every kSnapshotStep frames, at most kMaxSnapshots.
constexpr uint32_t kSnapshotStep = 32;
// Nothing but Unload removes a snapshot. Once 256 are held, no more are added, so stored states
// reach at most seek index 8192 (256 × 32).
constexpr size_t kMaxSnapshots = 256;
// A clock call never runs more frames than this, whatever time it is given.
constexpr int kMaxFramesPerAdvance = 10000;

// An empty value or any URL-like value means no movie: SetMovie unloads and stops there.
bool IsUnloadValue(const std::string& path) {
    // The control unloads on "http://"; nothing a caller writes here is ever fetched.
    return path.empty() || path.find("://") != std::string::npos;
}

cairo_surface_t* NewSurface(int w, int h) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // Cairo returns an error surface rather than null on failure; it is destroyed before throwing
    // so that it does not leak.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw platform::EOutOfResources("cannot create the drawing surface");
    }
    return surface;
}

// Where the stage sits in a control of w x h pixels ("ShowAll": uniform scale, centred where
// the crop to the aspect ratio cuts): the pixels it covers and its twips-to-pixels matrix.
struct StagePlacement {
    int left = 0, top = 0, width = 0, height = 0;
    Matrix toControl;
};

// Example: an 11000 × 8000 twip frame is 550 × 400 pixels. In a 1100 × 600 control, k = min(2,
// 1.5) = 1.5, so the stage is 825 × 600 at left 137, top 0, with s = 0.075 pixels per twip.
// Returns null when either size is not positive.
std::optional<StagePlacement> PlaceStage(const Movie& movie, int w, int h) {
    const TwipsRect& f = movie.header.frame;
    int movieW = f.xMax / 20;
    int movieH = f.yMax / 20;
    if (movieW <= 0 || movieH <= 0 || w <= 0 || h <= 0) return std::nullopt;
    double k = std::min(double(w) / movieW, double(h) / movieH);
    StagePlacement p;
    p.width = static_cast<int>(platform::Round(movieW * k));
    p.height = static_cast<int>(platform::Round(movieH * k));
    p.left = (w - p.width) / 2;
    p.top = (h - p.height) / 2;
    double s = k / 20.0;
    // The translation moves the frame's minimum corner, not twip 0, to the stage's top-left pixel.
    p.toControl = Matrix{s, 0, 0, s, p.left - f.xMin * s, p.top - f.yMin * s};
    return p;
}

// The background, then the movie's stage. False when the asker gave up on the picture.
bool RenderFrame(cairo_surface_t* surface, int w, int h, const Movie* movie, const DisplayObject& root,
                 const ScriptBitmaps* scriptBitmaps, uint32_t bg, StageRenderer* renderer,
                 const std::atomic<bool>* giveUp) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, (bg >> 16 & 255) / 255.0, (bg >> 8 & 255) / 255.0, (bg & 255) / 255.0);
    // SOURCE replaces every pixel, including the bars outside the stage; OVER is then restored so
    // the movie composites normally.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Stays true when there is no movie, no renderer or no placement: the background alone counts
    // as a whole picture.
    bool whole = true;
    if (movie && renderer) {
        if (auto placed = PlaceStage(*movie, w, h)) {
            // Clipping to the placed rectangle keeps anything drawn past the stage bounds out of
            // the letterbox bars.
            cairo_rectangle(cr, placed->left, placed->top, placed->width, placed->height);
            cairo_clip(cr);
            // The budget carries the renderer's limits and the caller's give-up flag; Render's
            // result becomes the return value.
            DrawingBudget budget(renderer->Limits(), giveUp);
            whole = renderer->Render(cr, root, placed->toControl, &budget, scriptBitmaps);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return whole;
}

void CopyTo24Bits(cairo_surface_t* surface, platform::TBitmap& target, int w, int h) {
    const uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = data + size_t(y) * stride;
        uint8_t* dst = target.ScanLine(y);
        // Keeps the first three bytes of each four-byte cairo pixel and drops the unused fourth.
        for (int x = 0; x < w; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
}

void CopyToBgra(cairo_surface_t* surface, uint8_t* pixels, int width, int height, int strideBytes) {
    const uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        uint32_t* dst = reinterpret_cast<uint32_t*>(pixels + size_t(y) * strideBytes);
        // RGB24 leaves the top byte unspecified; setting it to 0xFF makes each pixel opaque.
        for (int x = 0; x < width; ++x) dst[x] = src[x] | 0xFF000000u;
    }
}

// Builds the geometry of what scripts drew while the player's thread owns the state, so
// that a painter on another thread only reads it.
void PrepareDrawings(const DisplayObject& o) {
    if (o.drawing) (void)o.drawing->Geometry();
    for (const DisplayObject& child : o.children) PrepareDrawings(child);
    for (const DisplayObject& child : o.stageChildren) PrepareDrawings(child);
}

}  // namespace

// A self-contained copy of one stage moment. Its shared movie pointers keep the characters alive
// while another thread paints it after the player has moved on.
class TFrameSnapshot {
public:
    std::shared_ptr<const flash::Movie> movie;  // none: only the background shows
    DisplayObject root;
    // Movies Loaders loaded, whose characters objects of root show.
    std::vector<std::shared_ptr<const flash::Movie>> loadedMovies;
    // Shares the pixels with the stage; a script that changes one afterwards copies it first.
    ScriptBitmaps bitmaps;
    uint32_t background = kWhite;
    int width = 0, height = 0;
};

struct TFlashPlayer::Impl {
    std::string movieValue;
    std::string loadError;
    MovieLimits limits;
    // Shared with snapshots being painted elsewhere.
    std::shared_ptr<flash::Movie> movie;
    std::unique_ptr<MovieRunner> runner;
    std::unique_ptr<StageRenderer> renderer;
    StageState state;
    // Seeks step the main timeline explicitly: state n is state n-1 with one more frame of
    // playback whose main timeline goes to frame n, whatever the scripts said. While pristine,
    // state is seek state number seekIndex; snapshots keep some of them for backward seeks.
    bool pristine = true;
    uint32_t seekIndex = 0;
    // Keyed by seek index; Seek restores the entry with the greatest key not above the target.
    std::map<uint32_t, StageState> snapshots;
    std::optional<uint32_t> backgroundOverride;
    bool playing = false;
    // Elapsed time not yet worth a whole frame, carried over between AdvanceTime calls.
    double pendingMs = 0;
    // The control's pixel size, used by painting and by input mapping; 550 × 400 until SetSize is
    // called.
    int width = 550;
    int height = 400;
    std::function<void(const std::string&)> trace;

    void Unload() {
        // The state and snapshots refer to the movie's scripts: they go first.
        state = StageState{};
        snapshots.clear();
        renderer.reset();
        runner.reset();
        movie.reset();
        playing = false;
        pendingMs = 0;
    }

    uint32_t FrameCount() const { return movie ? movie->root.frameCount : 0; }

    void Restart() {
        // Load gives the state showing frame 1, which is seek state 0, so the seek path starts
        // fresh.
        state = runner->Load();
        pristine = true;
        seekIndex = 0;
    }

    void ForwardTo(uint32_t target) {
        while (seekIndex < target) {
            runner->Tick(state, ++seekIndex);
            // Stores a state only at multiples of 32, only when the runner can copy it, and only
            // while there is room, so one replay fills in the snapshots later backward seeks need.
            if (seekIndex % kSnapshotStep == 0 && snapshots.size() < kMaxSnapshots && !snapshots.count(seekIndex) &&
                runner->CopyableState())
                snapshots.emplace(seekIndex, state);
        }
    }

    void Seek(uint32_t target) {
        // A forward seek from a pristine state just continues; anything else restores the nearest
        // stored state at or below the target. Example: with snapshots at 32 and 64, seeking to 50
        // restores 32 and ticks 33 to 50, while seeking to 20 restarts from the load.
        if (!(pristine && target >= seekIndex)) {
            auto it = snapshots.upper_bound(target);
            if (it != snapshots.begin()) {
                state = std::prev(it)->second;
                seekIndex = std::prev(it)->first;
                pristine = true;
            } else {
                Restart();
            }
        }
        ForwardTo(target);
    }

    bool Tick() {
        // Playback that moves the main timeline one frame on, as a seek would, stays on the
        // seek path; anything else (a stop, a jump, the loop back) leaves it.
        const DisplayObject& root = state.root;
        // Example: in a 10-frame movie at seekIndex 9, the test 9 + 1 < 10 fails, so the loop back
        // to frame 0 ends pristine, and a later seek then restores a snapshot or restarts.
        bool onPath = pristine && root.frame == seekIndex && root.playing && seekIndex + 1 < FrameCount();
        runner->Tick(state);
        if (onPath) ++seekIndex;
        else pristine = false;
        // Always true, so AdvanceFrame reports a tick whenever the movie is playing.
        return true;
    }

    uint32_t Background() const {
        if (backgroundOverride) return *backgroundOverride;
        if (movie && movie->backgroundColor) {
            Rgba c = *movie->backgroundColor;
            // Packs the colour as 0xRRGGBB, dropping alpha.
            return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
        return kWhite;
    }

    void Render(cairo_surface_t* surface, int w, int h) const;

    // An input event at a control pixel, or a key (x and y unused).
    void Input(InputEvent event, double x, double y) {
        if (!runner) return;
        // Only the mouse kinds, which come up to MouseUp in the enum's order, carry a position.
        if (event.kind <= InputEvent::MouseUp) {
            auto placed = PlaceStage(*movie, width, height);
            if (!placed) return;
            const Matrix& m = placed->toControl;
            // Inverts the stage placement. The matrix only scales and translates, so dividing by a
            // and d undoes the scale; with the example placement, control x 137 maps to twip 0 for
            // a frame that starts at 0.
            event.x = (x - m.tx) / m.a;
            event.y = (y - m.ty) / m.d;
            // Non-finite caller coordinates give non-finite stage coordinates, and such events are
            // dropped.
            if (!std::isfinite(event.x) || !std::isfinite(event.y)) return;
        }
        runner->Input(state, event);
        // What input changed is no frame a seek reaches: seeks replay without it.
        pristine = false;
    }
};

void TFlashPlayer::Impl::Render(cairo_surface_t* surface, int w, int h) const {
    // Painted with no give-up flag; the whole-picture result is ignored.
    RenderFrame(surface, w, h, movie.get(), state.root, &state.bitmaps, Background(), renderer.get(), nullptr);
}

TFlashPlayer::TFlashPlayer() : impl_(std::make_unique<Impl>()) {}
TFlashPlayer::~TFlashPlayer() = default;

void TFlashPlayer::SetMovie(const std::string& path) {
    Impl& p = *impl_;
    p.movieValue = path;
    p.loadError.clear();
    // The previous movie is unloaded before the new one is tried, so a failed load leaves nothing
    // loaded and puts the message in LoadError.
    p.Unload();
    if (IsUnloadValue(path)) return;
    try {
        p.movie = LoadMovieFile(path, p.limits);
    } catch (const platform::Exception& e) {
        p.loadError = e.Message();
        p.movie.reset();
        return;
    }
    // FileAttributes decides which machine runs the movie's scripts.
    p.runner = std::make_unique<MovieRunner>(
        *p.movie, p.movie->actionScript3 ? NewActionScript3Machine(*p.movie) : NewActionScriptMachine(*p.movie));
    p.runner->SetTraceSink(p.trace);
    p.renderer = std::make_unique<StageRenderer>(*p.movie);
    // Restart needs the runner built above; playback begins at once.
    p.Restart();
    p.playing = true;
}

const std::string& TFlashPlayer::Movie() const { return impl_->movieValue; }
bool TFlashPlayer::Loaded() const { return impl_->movie != nullptr; }
const std::string& TFlashPlayer::LoadError() const { return impl_->loadError; }

uint32_t TFlashPlayer::BackgroundColor() const { return impl_->Background(); }
// Masked to 24 bits; the override survives SetMovie because Unload leaves it alone.
void TFlashPlayer::SetBackgroundColor(uint32_t rrggbb) { impl_->backgroundOverride = rrggbb & 0xFFFFFF; }

uint32_t TFlashPlayer::MovieBackgroundColor() const {
    const Impl& p = *impl_;
    if (!p.movie || !p.movie->backgroundColor) return kWhite;
    Rgba c = *p.movie->backgroundColor;
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

bool TFlashPlayer::Playing() const { return IsPlaying(); }
void TFlashPlayer::SetPlaying(bool playing) {
    impl_->playing = playing && Loaded();
    // Dropping leftover time keeps a resumed player from catching up on frames owed from before
    // the stop.
    impl_->pendingMs = 0;
}

int TFlashPlayer::TotalFrames() const {
    const Impl& p = *impl_;
    if (!p.movie) throw platform::Exception(p.loadError.empty() ? "no movie is loaded" : p.loadError);
    return p.movie->header.frameCount;
}

void TFlashPlayer::Play() { SetPlaying(true); }
void TFlashPlayer::Stop() { SetPlaying(false); }
void TFlashPlayer::StopPlay() { SetPlaying(false); }

void TFlashPlayer::GotoFrame(int frame) {
    Impl& p = *impl_;
    if (!p.movie) return;
    int64_t last = p.FrameCount();
    // 1-based and clamped: in a 10-frame movie, 0 becomes index 0 and 999 becomes index 9.
    int64_t target = std::clamp<int64_t>(frame, 1, last) - 1;
    p.Seek(static_cast<uint32_t>(target));
}

int TFlashPlayer::CurrentFrame() const { return impl_->movie ? static_cast<int>(impl_->state.root.frame) + 1 : 0; }
bool TFlashPlayer::IsPlaying() const { return impl_->playing && impl_->movie; }

double TFlashPlayer::FrameRate() const { return impl_->movie ? impl_->movie->header.frameRate / 256.0 : 0; }
double TFlashPlayer::PlaybackRate() const {
    const double rate = FrameRate();
    // A loaded movie whose frame rate is not positive still plays at kZeroRateFramesPerSecond.
    return impl_->movie && rate <= 0 ? kZeroRateFramesPerSecond : rate;
}
int TFlashPlayer::StageWidth() const { return impl_->movie ? impl_->movie->header.frame.xMax / 20 : 0; }
int TFlashPlayer::StageHeight() const { return impl_->movie ? impl_->movie->header.frame.yMax / 20 : 0; }

bool TFlashPlayer::AdvanceTime(double milliseconds) {
    Impl& p = *impl_;
    double rate = PlaybackRate();
    // The negated comparison also rejects NaN milliseconds.
    if (!IsPlaying() || rate <= 0 || !(milliseconds > 0)) return false;
    p.pendingMs += milliseconds;
    double period = 1000.0 / rate;
    // The small allowance keeps 1000 ms at 12 fps from coming out as 11.999... frames.
    double due = std::floor(p.pendingMs / period + 1e-9);
    int frames = static_cast<int>(std::min<double>(due, kMaxFramesPerAdvance));
    // Subtracts all the due time even when the frame count was capped, so time beyond 10000 frames
    // is discarded. The max keeps rounding from leaving a tiny negative remainder.
    p.pendingMs = std::max(0.0, p.pendingMs - due * period);
    for (int i = 0; i < frames; ++i) p.Tick();
    return frames > 0;
}

bool TFlashPlayer::AdvanceFrame() {
    if (!IsPlaying()) return false;
    return impl_->Tick();
}

void TFlashPlayer::SetSize(int width, int height) {
    impl_->width = std::max(0, width);
    impl_->height = std::max(0, height);
}
int TFlashPlayer::Width() const { return impl_->width; }
int TFlashPlayer::Height() const { return impl_->height; }

void TFlashPlayer::MouseMove(double x, double y) { impl_->Input({InputEvent::MouseMove}, x, y); }
void TFlashPlayer::MouseDown(double x, double y) { impl_->Input({InputEvent::MouseDown}, x, y); }
void TFlashPlayer::MouseUp(double x, double y) { impl_->Input({InputEvent::MouseUp}, x, y); }

void TFlashPlayer::KeyDown(int keyCode, uint32_t charCode) {
    InputEvent e{InputEvent::KeyDown};
    // Clamped before narrowing, so out-of-range codes become 0 or 255 instead of wrapping.
    e.keyCode = static_cast<uint16_t>(std::clamp(keyCode, 0, 255));
    e.charCode = charCode;
    impl_->Input(e, 0, 0);
}

void TFlashPlayer::KeyUp(int keyCode, uint32_t charCode) {
    InputEvent e{InputEvent::KeyUp};
    e.keyCode = static_cast<uint16_t>(std::clamp(keyCode, 0, 255));
    e.charCode = charCode;
    impl_->Input(e, 0, 0);
}

void TFlashPlayer::SetTraceSink(std::function<void(const std::string&)> sink) { impl_->trace = std::move(sink); }

void TFlashPlayer::PaintTo(platform::TBitmap& target) const {
    int w = impl_->width, h = impl_->height;
    target.SetPixelFormat(platform::TPixelFormat::pf24bit);
    target.SetSize(w, h);
    // A zero-size control gets an empty bitmap and no surface is created.
    if (w == 0 || h == 0) return;
    cairo_surface_t* surface = NewSurface(w, h);
    impl_->Render(surface, w, h);
    CopyTo24Bits(surface, target, w, h);
    cairo_surface_destroy(surface);
}

void TFlashPlayer::PaintToBgra(uint8_t* pixels, int width, int height, int strideBytes) const {
    // Unusable buffers are ignored; strideBytes must hold a full row of 4-byte pixels.
    if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return;
    cairo_surface_t* surface = NewSurface(width, height);
    impl_->Render(surface, width, height);
    CopyToBgra(surface, pixels, width, height, strideBytes);
    cairo_surface_destroy(surface);
}

std::shared_ptr<const TFrameSnapshot> TFlashPlayer::Snapshot() const {
    auto frame = std::make_shared<TFrameSnapshot>();
    Impl& p = *impl_;
    if (p.movie) {
        frame->movie = p.movie;
        frame->root = p.state.root;
        frame->loadedMovies = p.state.loadedMovies;
        // The bitmaps are now shared with the live state, and marking them shared makes a later
        // script change copy them before writing.
        frame->bitmaps = p.state.bitmaps;
        p.state.MarkBitmapsShared();
        PrepareDrawings(frame->root);
    }
    // Without a movie, the snapshot still carries the background and size, so painting it shows
    // only the background.
    frame->background = p.Background();
    frame->width = p.width;
    frame->height = p.height;
    return frame;
}

bool TFlashPlayer::ScriptsStopped() const {
    return impl_->runner && impl_->runner->ScriptsStopped(impl_->state);
}

// Lets several painters reuse one decoded bitmap store per movie; the lock guards the swap when
// painters on different threads ask at the same time.
class TFramePainter::Share {
public:
    // The store for movie's bitmaps; a new movie starts it afresh (ids would mean others).
    std::shared_ptr<DecodedBitmapStore> StoreFor(const std::shared_ptr<const flash::Movie>& movie) {
        std::lock_guard hold(lock_);
        // Compared by pointer identity: a reloaded movie is a new object and gets a new store.
        if (movie != movie_ || !store_) {
            movie_ = movie;
            store_ = std::make_shared<DecodedBitmapStore>();
        }
        return store_;
    }

private:
    std::mutex lock_;
    std::shared_ptr<const flash::Movie> movie_;
    std::shared_ptr<DecodedBitmapStore> store_;
};

struct TFramePainter::Impl {
    std::shared_ptr<Share> share;
    std::shared_ptr<const flash::Movie> movie;
    std::shared_ptr<DecodedBitmapStore> store;
    std::unique_ptr<StageRenderer> renderer;

    StageRenderer* RendererFor(const TFrameSnapshot& frame) {
        // Rebuilt only when the snapshot's movie changes; a snapshot without a movie yields no
        // renderer and so only the background.
        if (frame.movie != movie) {
            renderer.reset();
            movie = frame.movie;
            // Without a share, the renderer gets a null store.
            store = share && movie ? share->StoreFor(movie) : nullptr;
            if (movie) renderer = std::make_unique<StageRenderer>(*movie, DrawingLimits{}, store.get());
        }
        return renderer.get();
    }
};

std::shared_ptr<TFramePainter::Share> TFramePainter::NewShare() { return std::make_shared<Share>(); }

TFramePainter::TFramePainter(std::shared_ptr<Share> share) : impl_(std::make_unique<Impl>()) {
    impl_->share = std::move(share);
}
TFramePainter::~TFramePainter() = default;

bool TFramePainter::PaintTo(const TFrameSnapshot& frame, platform::TBitmap& target, const std::atomic<bool>* giveUp) {
    const int w = frame.width, h = frame.height;
    target.SetPixelFormat(platform::TPixelFormat::pf24bit);
    target.SetSize(w, h);
    if (w == 0 || h == 0) return true;
    cairo_surface_t* surface = NewSurface(w, h);
    const bool whole =
        RenderFrame(surface, w, h, frame.movie.get(), frame.root, &frame.bitmaps, frame.background,
                    impl_->RendererFor(frame), giveUp);
    // On give-up the surface is discarded, and target keeps whatever SetSize left in it.
    if (whole) CopyTo24Bits(surface, target, w, h);
    cairo_surface_destroy(surface);
    return whole;
}

bool TFramePainter::PaintToBgra(const TFrameSnapshot& frame, uint8_t* pixels, int width, int height, int strideBytes,
                                const std::atomic<bool>* giveUp) {
    // Rejected buffers count as whole, so callers see no give-up.
    if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return true;
    cairo_surface_t* surface = NewSurface(width, height);
    const bool whole = RenderFrame(surface, width, height, frame.movie.get(), frame.root, &frame.bitmaps,
                                   frame.background, impl_->RendererFor(frame), giveUp);
    if (whole) CopyToBgra(surface, pixels, width, height, strideBytes);
    cairo_surface_destroy(surface);
    return whole;
}

}  // namespace flash
