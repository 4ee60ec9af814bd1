// Animations played by painters: the order of frames and events, loops, disposal methods
// on the canvas, threaded painters handing their drawing to the picture's thread, and
// errors coming back to the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "gif/application_extension.h"
#include "gif/gif_painter.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/thread_sync.h"
#include "gif_test_support.h"

using namespace giftest;
using platform::RGB;
using platform::TColor;

namespace {

constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
                 kGrey = RGB(128, 128, 128), kBlack = RGB(0, 0, 0);

// A frame of one colour index (0 red, 1 green, 2 blue, 3 white) with a control extension.
gif::TGIFSubImage& AddFrame(gif::TGifPicture& picture, int left, int top, int w, int h, uint8_t index,
                            int disposal = gif::gdKeep, uint16_t delay = 1, int transparentIndex = -1)
{
    // The local table holds red, green, blue and white, and every pixel gets the one index. A
    // reference is taken before the frame is moved into the picture, because the control extension
    // is attached afterwards.
    auto frame = std::make_unique<gif::TGIFSubImage>(&picture);
    frame->ApplyBounds(left, top, w, h);
    for (TColor c : {kRed, kGreen, kBlue, kWhite})
        frame->LocalColors().AppendColor(c);
    std::fill(frame->PixelData(), frame->PixelData() + frame->PixelCount(), index);
    gif::TGIFSubImage& raw = *frame;
    picture.AppendFrame(std::move(frame));
    // The delay is in hundredths of a second; a transparentIndex of -1 leaves transparency off.
    auto control = std::make_unique<gif::TGIFGraphicControlExtension>(&raw);
    control->SetDisposalMethod(disposal);
    control->SetDelayHundredths(delay);
    if (transparentIndex >= 0) {
        control->MarkTransparent(true);
        control->ChooseTransparentIndex(static_cast<uint8_t>(transparentIndex));
    }
    raw.ExtensionItems().AppendItem(std::move(control));
    return raw;
}

void AddLoop(gif::TGifPicture& picture, uint16_t count)
{
    // The loop extension goes on frame 0, so at least one frame must already be added.
    gif::TGIFSubImage& first = picture.Frames().FrameAt(0);
    auto loop = std::make_unique<gif::TGIFAppExtNSLoop>(&first);
    loop->LoopCount = count;
    first.ExtensionItems().AppendItem(std::move(loop));
}

// Records the painter's events as "S", "f0", "e0", "L", "E".
void Record(gif::TGifPicture& picture, std::vector<std::string>& events)
{
    // The handlers capture events by reference, so the vector must outlive every Draw that can
    // fire them; ActiveFrame is read at the moment each event fires.
    picture.OnPaintStart = [&](gif::TGIFPainter&) { events.push_back("S"); };
    picture.OnFrameStart = [&](gif::TGIFPainter& p) { events.push_back("f" + std::to_string(p.ActiveFrame)); };
    picture.OnFrameEnd = [&](gif::TGIFPainter& p) { events.push_back("e" + std::to_string(p.ActiveFrame)); };
    picture.OnLoopRestart = [&](gif::TGIFPainter&) { events.push_back("L"); };
    picture.OnPaintEnd = [&](gif::TGIFPainter&) { events.push_back("E"); };
}

std::string Join(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& e : v)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

char Letter(const platform::TBitmap& canvas, int x, int y)
{
    const TColor c = canvas.GetPixel(x, y);
    // Grey shows as '.', black as 'K', and any colour outside the six as '?'.
    return c == kRed ? 'R' : c == kGreen ? 'G' : c == kBlue ? 'B' : c == kWhite ? 'W' : c == kGrey ? '.' : c == kBlack ? 'K' : '?';
}

// Without poThreaded, Draw plays the whole animation inside the call and leaves no painter behind.
constexpr uint16_t kSynchronous = gif::poAnimate | gif::poLoop | gif::poDirect;

TEST(Painter, WaitFollowsDelayElapsedTimeAndSpeed)
{
    struct Case {
        int delay;
        int64_t elapsed;
        int speed;
        int wait;
    };
    // The cases fit wait = delay x 1200 / speed - elapsed / 2, with halves dropped: 3, 10, 100
    // gives 36 - 5 = 31, and 10, 300, 100 gives 120 - 150 = -30.
    const Case cases[] = {
        {3, 0, 100, 36},  {3, 10, 100, 31},   {10, 0, 100, 120}, {10, 0, 200, 60},
        {10, 300, 100, -30}, {1000, 0, 100, 12000}, {10, 1, 100, 120},  // half a millisecond is dropped
    };
    for (const auto& c : cases) {
        bool failed = true;
        EXPECT_EQ(gif::PainterWaitMs(c.delay, c.elapsed, c.speed, failed), c.wait) << c.delay << " " << c.elapsed;
        EXPECT_FALSE(failed);
    }
    // An elapsed value of -2^40 sets failed, and the result is 12000 rather than the formula's
    // value.
    bool failed = false;
    EXPECT_EQ(gif::PainterWaitMs(10, -(int64_t(1) << 40), 100, failed), 12000);
    EXPECT_TRUE(failed);
}

TEST(Painter, PlaysFramesAndLoopsInOrder)
{
    struct Case {
        const char* name;
        uint16_t options;
        int loopCount;  // -1: no looping extension
        std::string events;
    };
    const Case cases[] = {
        {"no looping extension: once", kSynchronous, -1, "S f0 e0 f1 e1 f2 e2 E"},
        {"loop count 0 plays once without a thread", kSynchronous, 0, "S f0 e0 f1 e1 f2 e2 E"},
        {"loop count 2", kSynchronous, 2, "S f0 e0 f1 e1 f2 e2 L f0 e0 f1 e1 f2 e2 E"},
        {"without poLoop the count is ignored", gif::poAnimate | gif::poDirect, 2, "S f0 e0 f1 e1 f2 e2 E"},
        {"without poAnimate one frame", gif::poLoop | gif::poDirect, -1, ""},  // drawn statically
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        // At this speed the formula gives 1 x 1200 / 100000 = 0 ms, so the cases run without
        // waiting.
        picture.PlaybackSpeed = 100000;
        for (uint8_t i = 0; i < 3; ++i)
            AddFrame(picture, 0, 0, 2, 2, i);
        if (c.loopCount >= 0)
            AddLoop(picture, static_cast<uint16_t>(c.loopCount));
        std::vector<std::string> events;
        Record(picture, events);
        picture.PaintOptions = c.options;
        platform::TBitmap canvas(2, 2);
        picture.Draw(canvas, platform::Rect(0, 0, 2, 2));
        EXPECT_EQ(Join(events), c.events);
        // Without poAnimate only frame 0 is drawn, in red; otherwise the last frame played, blue,
        // stays on the canvas.
        EXPECT_EQ(Letter(canvas, 1, 1), c.events.empty() ? 'R' : 'B') << "the last frame shown stays";
        EXPECT_EQ(picture.PainterCount(), 0);
    }
}

TEST(Painter, FrameEndHandlerChoosesTheNextFrame)
{
    gif::TGifPicture picture;
    picture.PlaybackSpeed = 100000;
    for (uint8_t i = 0; i < 4; ++i)
        AddFrame(picture, 0, 0, 1, 1, i % 3);
    std::vector<std::string> events;
    Record(picture, events);
    // This replaces the OnFrameEnd handler that Record set, so it records e itself. The value it
    // leaves in ActiveFrame is the frame shown next, so frame 1 is skipped.
    picture.OnFrameEnd = [&](gif::TGIFPainter& p) {
        events.push_back("e" + std::to_string(p.ActiveFrame));
        if (p.ActiveFrame == 0)
            p.ActiveFrame = 2;
    };
    picture.PaintOptions = kSynchronous;
    platform::TBitmap canvas(1, 1);
    picture.Draw(canvas, platform::Rect(0, 0, 1, 1));
    EXPECT_EQ(Join(events), "S f0 e0 f2 e2 f3 e3 E");
}

TEST(Painter, DisposalMethodsOnTheCanvas)
{
    // 8 x 1 screen on a grey canvas: frame 0 red over all, frame 1 blue at 1..2 with the
    // method under test, frame 2 green at 5..6. What shows at 1 after the last frame?
    struct Case {
        const char* name;
        int disposal;
        uint16_t options;
        char atOne;
    };
    const Case cases[] = {
        {"keep", gif::gdKeep, kSynchronous, 'B'},
        {"unspecified keeps", gif::gdUnspecified, kSynchronous, 'B'},
        {"restore background: what the canvas showed", gif::gdRestoreBackground, kSynchronous | gif::poTransparent, '.'},
        {"restore background without transparency: the background colour", gif::gdRestoreBackground, kSynchronous, 'K'},
        {"restore previous", gif::gdRestorePrevious, kSynchronous, 'R'},
        {"undefined method 5 keeps", 5, kSynchronous, 'B'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        picture.PlaybackSpeed = 100000;
        // Restore background paints this colour, unless poTransparent lets the canvas's grey show
        // through; restore previous brings back frame 0's red.
        picture.PaintBackground = kBlack;
        AddFrame(picture, 0, 0, 8, 1, 0);
        AddFrame(picture, 1, 0, 2, 1, 2, c.disposal);
        // Frame 2 lies elsewhere, but frame 1's disposal is carried out before it is drawn; pixel
        // 0 keeps frame 0's red in every case.
        AddFrame(picture, 5, 0, 2, 1, 1);
        picture.PaintOptions = c.options;
        platform::TBitmap canvas(8, 1);
        canvas.Clear(kGrey);
        picture.Draw(canvas, platform::Rect(0, 0, 8, 1));
        EXPECT_EQ(Letter(canvas, 1, 0), c.atOne);
        EXPECT_EQ(Letter(canvas, 0, 0), 'R');
        EXPECT_EQ(Letter(canvas, 5, 0), 'G');
    }
}

TEST(Painter, TransparentFramesShowWhatLiesUnder)
{
    gif::TGifPicture picture;
    picture.PlaybackSpeed = 100000;
    AddFrame(picture, 0, 0, 3, 1, 0);
    // Frame 1 is blue with index 3, white, marked transparent; its middle pixel is set to 3, so
    // with poTransparent frame 0's red shows there.
    gif::TGIFSubImage& holes = AddFrame(picture, 0, 0, 3, 1, 2, gif::gdKeep, 1, 3);
    holes.PixelData()[1] = 3;
    picture.PaintOptions = kSynchronous | gif::poTransparent;
    platform::TBitmap canvas(3, 1);
    picture.Draw(canvas, platform::Rect(0, 0, 3, 1));
    EXPECT_EQ(std::string() + Letter(canvas, 0, 0) + Letter(canvas, 1, 0) + Letter(canvas, 2, 0), "BRB");
}

TEST(Painter, ErrorsReachTheCaller)
{
    gif::TGifPicture picture;
    picture.PlaybackSpeed = 100000;
    AddFrame(picture, 0, 0, 1, 1, 0);
    AddFrame(picture, 0, 0, 1, 1, 1);
    // The throw at frame 1 unwinds Draw; afterwards no painter may remain, including the draw
    // painter.
    picture.OnFrameStart = [](gif::TGIFPainter& p) {
        if (p.ActiveFrame == 1)
            throw std::runtime_error("handler failed");
    };
    picture.PaintOptions = kSynchronous;
    platform::TBitmap canvas(1, 1);
    EXPECT_THROW(picture.Draw(canvas, platform::Rect(0, 0, 1, 1)), std::runtime_error);
    EXPECT_EQ(picture.PainterCount(), 0);
    EXPECT_EQ(picture.DrawPainter(), nullptr);
}

TEST(Painter, PumpsMessagesWhileItWaitsAndStopsOnQuit)
{
    gif::TGifPicture picture;
    // Delays of 3 hundredths at the default speed give real waits, and OnPumpMessages is called
    // during them; returning false counts as a quit.
    AddFrame(picture, 0, 0, 1, 1, 0, gif::gdKeep, 3);
    AddFrame(picture, 0, 0, 1, 1, 1, gif::gdKeep, 3);
    std::vector<std::string> events;
    Record(picture, events);
    int pumps = 0;
    // Each wait here is one slice: before frame 0 (a painter without a thread waits
    // first), then before frame 1, where the pump sees a quit.
    picture.OnPumpMessages = [&] { return ++pumps < 2; };
    picture.PaintOptions = kSynchronous;
    platform::TBitmap canvas(1, 1);
    picture.Draw(canvas, platform::Rect(0, 0, 1, 1));
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(Join(events), "S f0 e0") << "frame 1 was never shown, and a halted painter calls no handler";
}

// Threaded painters: Draw returns once the first frame is painted; the rest happens on
// the painter's thread, with the drawing run here by CheckSynchronize.
TEST(ThreadedPainter, DrawReturnsAndTheAnimationGoesOn)
{
    gif::TGifPicture picture;
    picture.PlaybackSpeed = 100000;
    AddFrame(picture, 0, 0, 2, 2, 0);
    AddFrame(picture, 0, 0, 2, 2, 2);
    AddLoop(picture, 0);  // for ever
    // Atomic because the handler and this loop may run on different threads.
    std::atomic<int> frameStarts{0};
    picture.OnFrameStart = [&](gif::TGIFPainter&) { ++frameStarts; };
    // The default options include poThreaded: Draw paints frame 0 and returns while the painter
    // goes on.
    ASSERT_TRUE(picture.PaintOptions & gif::poThreaded);
    platform::TBitmap canvas(4, 4);
    canvas.Clear(kGrey);
    picture.Draw(canvas, platform::Rect(0, 0, 4, 4));
    EXPECT_EQ(Letter(canvas, 3, 3), 'R') << "frame 0 stretched over the canvas";
    ASSERT_NE(picture.DrawPainter(), nullptr);
    EXPECT_EQ(picture.PainterCount(), 1);

    // Loops for ever while the picture's thread hands it the drawing.
    while (frameStarts < 5)
        if (!gif::CheckSynchronize())
            std::this_thread::yield();
    platform::TBitmap again(4, 4);
    // The other canvas shows whichever frame is current, red or blue.
    picture.Draw(again, platform::Rect(0, 0, 4, 4));  // blits the cached bitmap
    const char shown = Letter(again, 0, 0);
    EXPECT_TRUE(shown == 'R' || shown == 'B') << shown;

    // Stopping the draw painter also drops the cached bitmap.
    picture.StopDrawPainter();
    EXPECT_EQ(picture.DrawPainter(), nullptr);
    EXPECT_EQ(picture.PainterCount(), 0);
    EXPECT_EQ(picture.CachedBitmap(), nullptr);
}

TEST(ThreadedPainter, SpeedZeroWaitsUntilHalted)
{
    gif::TGifPicture picture;
    // A speed of 0 makes the wait before frame 1 unbounded, so the painter stays blocked until it
    // is halted.
    picture.PlaybackSpeed = 0;
    AddFrame(picture, 0, 0, 1, 1, 0);
    AddFrame(picture, 0, 0, 1, 1, 1);
    std::atomic<int> frameEnds{0};
    picture.OnFrameEnd = [&](gif::TGIFPainter&) { ++frameEnds; };
    // poLoop is left out, so only the two frames would play even if the wait ended.
    picture.PaintOptions = gif::poThreaded | gif::poAnimate | gif::poDirect;
    platform::TBitmap canvas(1, 1);
    picture.Draw(canvas, platform::Rect(0, 0, 1, 1));
    while (frameEnds < 1)
        if (!gif::CheckSynchronize())
            std::this_thread::yield();
    // Frame 1 would need a wait without end: only halting ends it.
    picture.StopAllPainters();
    EXPECT_EQ(frameEnds, 1);
    EXPECT_EQ(picture.PainterCount(), 0);
}

TEST(ThreadedPainter, SameCanvasAndRectangleKeepTheRunningPainter)
{
    gif::TGifPicture picture;
    picture.PlaybackSpeed = 0;
    AddFrame(picture, 0, 0, 1, 1, 0);
    AddFrame(picture, 0, 0, 1, 1, 1);
    picture.PaintOptions = gif::poThreaded | gif::poAnimate | gif::poDirect;
    platform::TBitmap canvas(2, 2);
    picture.Draw(canvas, platform::Rect(0, 0, 2, 2));
    gif::TGIFPainter* first = picture.DrawPainter();
    ASSERT_NE(first, nullptr);
    // The same canvas and rectangle keep the running painter. A different rectangle stops it and
    // starts a new one, so the count stays 1.
    picture.Draw(canvas, platform::Rect(0, 0, 2, 2));
    EXPECT_EQ(picture.DrawPainter(), first);
    picture.Draw(canvas, platform::Rect(0, 0, 1, 1));
    EXPECT_NE(picture.DrawPainter(), nullptr);
    EXPECT_EQ(picture.PainterCount(), 1) << "the first one was stopped";
}

TEST(ThreadedPainter, ErrorComesBackWithTheNextDraw)
{
    gif::TGifPicture picture;
    picture.PlaybackSpeed = 100000;
    AddFrame(picture, 0, 0, 1, 1, 0);
    AddFrame(picture, 0, 0, 1, 1, 1);
    std::atomic<bool> thrown{false};
    picture.OnFrameStart = [&](gif::TGIFPainter& p) {
        if (p.ActiveFrame == 1) {
            thrown = true;
            throw std::runtime_error("handler failed");
        }
    };
    picture.PaintOptions = gif::poThreaded | gif::poAnimate | gif::poDirect;
    platform::TBitmap canvas(1, 1);
    picture.Draw(canvas, platform::Rect(0, 0, 1, 1));
    // The painter ends after its handler throws; this loop hands it its drawing until the picture
    // no longer has a draw painter.
    while (picture.DrawPainter())
        if (!gif::CheckSynchronize())
            std::this_thread::yield();
    EXPECT_TRUE(thrown);
    picture.StopAllPainters();  // reaps the ended painter
    // The stored error is rethrown by the next Draw on this thread; the last StopAllPainters stops
    // whatever painter is still left.
    EXPECT_THROW(picture.Draw(canvas, platform::Rect(0, 0, 1, 1)), std::runtime_error);
    picture.StopAllPainters();
}

TEST(ThreadedPainter, PictureDestroyedWhilePainting)
{
    // Runs once without poDirect and once with it, so destruction is tried in both drawing modes.
    for (uint16_t extra : {uint16_t{0}, uint16_t{gif::poDirect}}) {
        auto picture = std::make_unique<gif::TGifPicture>();
        // By the formula above, a delay of 1 at speed 1 waits 1200 ms, so the painter is still
        // waiting when the picture is destroyed.
        picture->PlaybackSpeed = 1;  // long waits
        AddFrame(*picture, 0, 0, 1, 1, 0);
        AddFrame(*picture, 0, 0, 1, 1, 1);
        picture->PaintOptions = static_cast<uint16_t>(gif::poThreaded | gif::poAnimate | gif::poLoop | extra);
        platform::TBitmap canvas(1, 1);
        picture->Draw(canvas, platform::Rect(0, 0, 1, 1));
        // A painter started but never launched must end as well.
        gif::TGIFPainter* idle = nullptr;
        // StartPainter makes a second painter that is never launched and stores it through idle;
        // ending that painter sets idle back to nullptr.
        ASSERT_NE(picture->StartPainter(&idle, canvas, picture->PaintOptions, platform::Rect(0, 0, 1, 1)), nullptr);
        EXPECT_EQ(picture->PainterCount(), 2);
        picture.reset();
        EXPECT_EQ(idle, nullptr) << "the painter cleared its owner's reference";
    }
}

}  // namespace
