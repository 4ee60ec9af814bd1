// Showing a picture: its cached bitmap and palette, static drawing and the painters that
// play animations.
#include <thread>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/masked_blit.h"
#include "gif/thread_sync.h"
#include "gif/fixed_palettes.h"

namespace gif {

namespace {

// Waits on the picture's thread: runs what painter threads hand over, else yields.
void PumpOnce()
{
    // Yielding when nothing was run keeps a waiting loop from spinning at full speed while a
    // painter thread works.
    if (!RunOneSynchronizedCall())
        std::this_thread::yield();
}

}  // namespace

// The draw painter is halted first because a non-direct draw painter paints on the cached bitmap,
// so freeing the bitmap under it would leave it without a target.
void TGifPicture::ReleaseBitmap()
{
    HaltDrawPainter();
    cachedBitmap_.reset();
}

// Needs poDither. With poAutoDither also set, dithering applies only on a paletted display; for
// example, poDither | poAutoDither on a non-paletted display gives false.
bool TGifPicture::UseDither() const
{
    if (!(PaintOptions & poDither))
        return false;
    return !(PaintOptions & poAutoDither) || PalettedDisplay;
}

void TGifPicture::Changed(const TGifObject* sender)
{
    if (OnChange)
        OnChange(sender);
}

// Takes the first source available: the cached bitmap's colour table, the cached palette, the
// web-safe palette when dithering, the global colour table, the first frame's display palette, and
// lastly an empty palette. Only the web-safe and global-table results are stored in paletteCache_.
platform::TPalette TGifPicture::GetPalette()
{
    // A nested call made while one is in progress raises NoColorTable instead of recursing.
    if (inGetPalette_)
        RaiseGifError(msg::NoColorTable);
    inGetPalette_ = true;
    // The guard clears the flag on every exit, including each return and raise below.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inGetPalette_};

    if (cachedBitmap_ && !cachedBitmap_->ColorTable().empty())
        return platform::TPalette(cachedBitmap_->ColorTable());
    if (paletteCache_)
        return *paletteCache_;
    if (UseDither()) {
        paletteCache_ = std::make_unique<platform::TPalette>(MakeWebSafePalette());
        return *paletteCache_;
    }
    if (GlobalColors().Count() > 0) {
        paletteCache_ = std::make_unique<platform::TPalette>(GlobalColors().ToPalette());
        return *paletteCache_;
    }
    // The frame's palette is returned but not cached.
    if (!Empty())
        return Frames().FrameAt(0).DisplayPalette();
    return platform::TPalette();
}

// Palettes compare by their entries: two nulls are equal, and null against non-null is unequal. An
// equal palette changes nothing, and no change is reported.
void TGifPicture::SetPalette(std::unique_ptr<platform::TPalette> palette)
{
    auto same = [](const platform::TPalette* a, const platform::TPalette* b) {
        if (!a || !b)
            return a == b;
        return a->Entries() == b->Entries();
    };
    if (same(palette.get(), paletteCache_.get()))
        return;
    paletteCache_ = std::move(palette);
    // The cached bitmap is dropped, and a change reported, only when the palette is cleared or
    // differs from the bitmap's colour table. With no cached bitmap, the palette is just stored.
    if (cachedBitmap_) {
        const platform::TPalette bitmapColors(cachedBitmap_->ColorTable());
        if (!paletteCache_ || !same(&bitmapColors, paletteCache_.get())) {
            ReleaseBitmap();
            PaletteModified = true;
            Changed(this);
        }
    }
}

// Built lazily from frame 0 only, and kept until ReleaseBitmap. A frame of the picture's size is
// copied directly; a smaller one is painted opaque and untiled onto a picture-sized bitmap.
platform::TBitmap* TGifPicture::RenderedBitmap()
{
    if (Empty())
        return nullptr;
    if (!cachedBitmap_) {
        TGIFSubImage& first = Frames().FrameAt(0);
        auto bitmap = std::make_unique<platform::TBitmap>();
        if (first.Width() == Width() && first.Height() == Height()) {
            first.AssignTo(*bitmap);
        } else {
            bitmap->SetSize(Width(), Height());
            first.PaintFrame(*bitmap, platform::Rect(0, 0, Width(), Height()), false, false);
        }
        cachedBitmap_ = std::move(bitmap);
    }
    return cachedBitmap_.get();
}

// Any cached bitmap is reused as it is. Only when there is none is a picture-sized one made, which
// Draw then overwrites with a copy of the canvas.
platform::TBitmap& TGifPicture::BlankBitmap()
{
    if (!cachedBitmap_)
        cachedBitmap_ = std::make_unique<platform::TBitmap>(Width(), Height());
    return *cachedBitmap_;
}

void TGifPicture::AssignTo(platform::TBitmap& dest) const
{
    // The rendered bitmap is a cache of what the picture shows: making it changes nothing seen.
    const platform::TBitmap* bitmap = const_cast<TGifPicture*>(this)->RenderedBitmap();
    // An empty picture assigns an empty bitmap.
    dest = bitmap ? *bitmap : platform::TBitmap();
}

// Without poTile, the bitmap is stretched over rect. With it, picture-sized copies are laid from
// rect's top-left corner, column by column, and the last copy in each direction may reach past
// rect's edge. Example: a 10x10 picture in a 25x10 rect is drawn at x = 0, 10, 20.
void TGifPicture::StretchTiled(platform::TBitmap& canvas, const platform::TRect& rect, const platform::TBitmap& bitmap)
{
    const platform::TRect whole = platform::Rect(0, 0, bitmap.Width(), bitmap.Height());
    if (!(PaintOptions & poTile)) {
        StretchDraw(canvas, rect, bitmap, whole);
        return;
    }
    // The floor of 1 keeps a zero-sized picture from stopping the loops from advancing.
    const int w = std::max(Width(), 1), h = std::max(Height(), 1);
    for (int x = rect.Left; x < rect.Right; x += w)
        for (int y = rect.Top; y < rect.Bottom; y += h)
            StretchDraw(canvas, platform::Rect(x, y, x + w, y + h), bitmap, whole);
}

// With one frame, or without poAnimate, one frame is painted at once: the pinned frame when it is
// in range, else frame 0. Otherwise any cached bitmap is stretched onto the canvas, or a draw
// painter is started. A non-direct painter paints into the cached bitmap, and Draw waits for its
// first paint before copying that bitmap.
void TGifPicture::Draw(platform::TBitmap& canvas, const platform::TRect& rect)
{
    // A Draw made while another is in progress on this picture returns at once.
    if (inDraw_ || Empty())
        return;
    inDraw_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inDraw_};

    // An error left by a threaded painter, which ReapPainters collected, surfaces here once on the
    // caller's thread. It is cleared before the rethrow, so the next Draw goes ahead.
    if (painterError_) {
        std::exception_ptr error = painterError_;
        painterError_ = nullptr;
        std::rethrow_exception(error);
    }

    const int count = Frames().ItemCount();
    if (count == 1 || !(PaintOptions & poAnimate)) {
        const int index = PinnedFrame >= 0 && PinnedFrame < count ? PinnedFrame : 0;
        Frames().FrameAt(index).PaintFrame(canvas, rect, PaintOptions & poTransparent, PaintOptions & poTile);
        return;
    }
    const bool direct = PaintOptions & poDirect;
    // Whatever the cached bitmap holds, the draw painter's target or the one RenderedBitmap built,
    // it is stretched onto the canvas as it is.
    if (cachedBitmap_ && !direct) {
        StretchTiled(canvas, rect, *cachedBitmap_);
        return;
    }

    std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
    // A painter already drawing on this canvas and rect is left running, so repeated draws do not
    // restart the animation.
    if (TGIFPainter* painter = painters_->DrawPainter; painter && &painter->Canvas() == &canvas && painter->PaintRect() == rect)
        return;
    // StopDrawPainter also frees the cached bitmap, so BlankBitmap below makes a fresh one.
    StopDrawPainter();
    platform::TBitmap* target = &canvas;
    platform::TRect targetRect = rect;
    if (!direct) {
        // The painter paints on the cached bitmap, which starts as what the canvas shows,
        // so that transparent parts keep it.
        platform::TBitmap& blank = BlankBitmap();
        targetRect = platform::Rect(0, 0, blank.Width(), blank.Height());
        blank.CopyRect(targetRect, canvas, rect);
        target = &blank;
    }
    // For a non-threaded painter, StartPainter runs it to the end and returns null, so Launch is
    // reached only for a threaded one.
    if (TGIFPainter* painter = StartPainter(&painters_->DrawPainter, *target, PaintOptions, targetRect))
        painter->Launch();
    if (direct)
        return;
    // Runs handed-over calls until the draw painter has painted once or stopped, so the cached
    // bitmap holds a frame before it is copied. The loop also ends once DrawPainter is null.
    while (TGIFPainter* painter = painters_->DrawPainter) {
        if (painter->Terminated() || painter->HasPainted())
            break;
        PumpOnce();
    }
    if (cachedBitmap_)
        StretchTiled(canvas, rect, *cachedBitmap_);
}

// The painter gets the picture's event handlers and is registered, together with *ref, under the
// lock. With poThreaded it is returned for the caller to launch; otherwise it runs here, is
// removed, and any error it recorded is rethrown. An empty picture or empty rect gives null and
// clears *ref.
TGIFPainter* TGifPicture::StartPainter(TGIFPainter** ref, platform::TBitmap& canvas, uint16_t options,
                                      const platform::TRect& rect)
{
    if (Empty() || rect.Width() <= 0 || rect.Height() <= 0) {
        if (ref)
            *ref = nullptr;
        return nullptr;
    }
    // A single frame has nothing to animate, so it is painted once and not in a thread.
    if (Frames().ItemCount() == 1)
        options &= static_cast<uint16_t>(~(poThreaded | poAnimate));
    auto painter = std::make_unique<TGIFPainter>(this, options, rect, canvas);
    TGIFPainter* raw = painter.get();
    raw->OnPaintStart = OnPaintStart;
    raw->OnFrameStart = OnFrameStart;
    raw->OnFrameEnd = OnFrameEnd;
    raw->OnLoopRestart = OnLoopRestart;
    raw->OnPaintEnd = OnPaintEnd;
    {
        std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
        raw->ownerRef_ = ref;
        if (ref)
            *ref = raw;
        painters_->Items.push_back(std::move(painter));
    }
    // Threads have no priorities to set here (PainterPriority has no counterpart).
    if (options & poThreaded)
        return raw;

    // The painter is detached and removed under the lock before its error is rethrown, so a failed
    // painter never stays registered.
    raw->Execute();
    std::exception_ptr error;
    {
        std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
        raw->Detach();
        error = raw->pendingError_;
        auto& items = painters_->Items;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it->get() == raw) {
                items.erase(it);
                break;
            }
    }
    if (error)
        std::rethrow_exception(error);
    return nullptr;
}

// Asks the draw painter to halt. A threaded one is asked again on each pass, while this thread
// serves handed-over calls, until DrawPainter becomes null; a non-threaded one needs a single
// request.
void TGifPicture::HaltDrawPainter()
{
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
            TGIFPainter* painter = painters_->DrawPainter;
            if (!painter)
                break;
            painter->Halt();
            if (!painter->Threaded())
                break;
        }
        // The lock is released before pumping, so a painter thread that needs it, or waits on a
        // handed-over call, can finish.
        PumpOnce();
    }
    ReapPainters();
}

void TGifPicture::StopDrawPainter()
{
    HaltDrawPainter();
    ReleaseBitmap();
}

// Halts every attached painter, newest first. It repeats the pass, serving handed-over calls,
// until one pass finds no threaded painter still attached; then it reaps the painters and drops
// the cached bitmap.
void TGifPicture::StopAllPainters()
{
    for (;;) {
        int threaded = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
            auto& items = painters_->Items;
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                if ((*it)->Detached())
                    continue;
                (*it)->Halt();
                if ((*it)->Threaded())
                    ++threaded;
            }
        }
        if (threaded == 0)
            break;
        PumpOnce();
    }
    ReapPainters();
    ReleaseBitmap();
}

// Only painters that are both detached and threaded are erased: attached ones may still run, and
// StartPainter has already removed a detached non-threaded one. Of several errors, only the first
// is kept, and only while no earlier one waits for Draw.
void TGifPicture::ReapPainters()
{
    std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
    auto& items = painters_->Items;
    for (auto it = items.begin(); it != items.end();) {
        if (!(*it)->Detached() || !(*it)->Threaded()) {
            ++it;
            continue;
        }
        if ((*it)->pendingError_ && !painterError_)
            painterError_ = (*it)->pendingError_;
        it = items.erase(it);  // joins the thread, which has nothing left to do
    }
}

TGIFPainter* TGifPicture::DrawPainter() const { return painters_->DrawPainter; }

// Detached painters still waiting for ReapPainters are not counted.
int TGifPicture::PainterCount() const
{
    std::lock_guard<std::recursive_mutex> guard(painters_->Lock);
    int count = 0;
    for (const auto& painter : painters_->Items)
        count += painter->Detached() ? 0 : 1;
    return count;
}

}  // namespace gif
