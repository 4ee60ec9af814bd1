// Loading a movie and previewing it in the main window.
#include <QApplication>
#include <QMouseEvent>
#include <filesystem>

#include "flash/flash_player.h"
#include "main_form_fixture.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "support/hostile_movies.h"
#include "platform/ui/qt_test_environment.h"

using namespace app;
using namespace ui;
using apptest::MainFormTest;

// FrameRateText writes an 8.8 rate, whole part plus a fraction in 256ths, as exact decimal text.
// For example, 12 + 128/256 gives "12.5" and 29 + 248/256 gives "29.96875". A whole rate such as
// 24/0 or 0/0 still gets one decimal, as in "24.0" and "0.0".
TEST(FrameRateText, ExactDecimalsOfTheFixedPointRate)
{
    struct Case { int i, frac; const char* text; } cases[] = {
        {24, 0, "24.0"}, {12, 128, "12.5"}, {29, 248, "29.96875"}, {0, 1, "0.00390625"}, {255, 255, "255.99609375"},
        {0, 0, "0.0"},   {30, 64, "30.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameRateText(c.i, c.frac), c.text) << c.i << "/" << c.frac;
}

TEST_F(MainFormTest, LoadingACorpusMovieSetsUpThePreview)
{
    // QZ_CORPUS_DIR is a macro fixed at build time. When the movie is not under it, the test is
    // skipped instead of failing.
    const std::string path = std::string(QZ_CORPUS_DIR) + "/dev/ruffle/from_shumway/acid/acid-gc/movie.swf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus movie not found: " << path;
    Tf_main& f = *form;
    StartUp(f);
    LoadThroughButton(path);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(f.FMovieFile, path);
    EXPECT_EQ(f.rb_size->Caption(), "原大小:550X400");
    EXPECT_EQ(f.MovieWidth, 550);
    EXPECT_EQ(f.MovieHeight, 400);
    // The label shows the rate through FrameRateText, and the hint holds the same number without
    // the label's prefix.
    EXPECT_EQ(f.lbl8->Caption(), "帧率:60.0");
    EXPECT_EQ(f.lbl8->Hint(), "60.0");
    EXPECT_EQ(f.lbl9->Caption(), "共3帧");
    // The trackbar starts at position 0, and the frame label reads that as the first frame. The
    // trackbar's maximum equals the frame count, 3.
    EXPECT_EQ(f.lbl10->Caption(), "第1帧");
    EXPECT_TRUE(f.tb->Enabled());
    EXPECT_EQ(f.tb->Position(), 0);
    EXPECT_EQ(f.tb->Max(), 3);
    EXPECT_EQ(f.e_min->MaxValue(), 3);
    EXPECT_EQ(f.e_min->Value(), 1);
    EXPECT_EQ(f.e_max->MaxValue(), 3);
    EXPECT_EQ(f.e_max->Value(), 3);
    EXPECT_EQ(f.Caption(), "Zezadivuzere转换器 V1.0 " + path);
    // Loading leaves the movie stopped and does not start it.
    EXPECT_FALSE(f.ShockwaveFlash1->IsPlaying());
    EXPECT_EQ(f.tmr1->Tag, 1);
    // The painted bitmap must match the control's current size, not the movie's 550x400.
    platform::TBitmap shot;
    f.ShockwaveFlash1->PaintTo(shot);
    EXPECT_EQ(shot.Width(), f.ShockwaveFlash1->Width());
    EXPECT_EQ(shot.Height(), f.ShockwaveFlash1->Height());
}

TEST_F(MainFormTest, AFailedLoadSaysWhyAndLeavesNoMovie)
{
    Tf_main& f = *form;
    StartUp(f);
    // A good movie is loaded first. Each failure below must then clear the state that load left
    // behind.
    f.LoadMovie(WriteMovie("good.swf", 5));
    const std::string text = dir / "text.swf";
    testsupport::WriteFileText(text, "this is a text file, not a movie at all");
    swftest::MovieBuilder cws;
    cws.signature = "CWS";
    std::vector<uint8_t> bytes = cws.Build();
    // Bytes 0–7 are the 8-byte SWF header: signature, version and length. They stay intact, so
    // only the compressed body is scrambled.
    for (size_t i = 8; i < bytes.size(); ++i)
        bytes[i] ^= 0x5A;  // the zlib body is no longer one
    // The file is padded to at least 40 bytes with 0x77, so it is never refused just for being
    // short.
    bytes.resize(std::max<size_t>(bytes.size(), 40), 0x77);
    const std::string broken = dir / "broken.swf";
    testsupport::WriteFileBytes(broken, bytes);

    for (const std::string& path : {text, broken, dir / "missing.swf"}) {
        // FMovieFile is set to the failing path before each load. The checks after the load then
        // prove that the failure itself clears it.
        f.FMovieFile = path;
        try {
            f.LoadMovie(path);
            ADD_FAILURE() << "loaded " << path;
        } catch (const platform::Exception& e) {
            // All three failures, whether a text file, a broken compressed body or a missing file,
            // give the same message: "读取出错!" followed by the path.
            EXPECT_EQ(e.Message(), "读取出错!" + path);
        }
        EXPECT_EQ(f.FMovieFile, "") << path;
        EXPECT_EQ(f.ShockwaveFlash1->Movie(), "") << path;
        EXPECT_FALSE(f.tb->Enabled()) << path;
    }
}

TEST_F(MainFormTest, TheFileButtonRefusesFilesThatAreNoMovies)
{
    Tf_main& f = *form;
    StartUp(f);
    const std::string text = dir / "a.swf";
    // The first file has the .swf extension but text content. The second starts with the
    // uncompressed signature and version byte but is far too short to hold a header.
    testsupport::WriteFileText(text, "GIF89a, not a movie");
    const std::string tiny = dir / "b.swf";
    testsupport::WriteFileText(tiny, "FWS\x06short");
    LoadThroughButton(text);
    LoadThroughButton(tiny);
    // An empty answer stands for a cancelled dialog. The test expects it to add no message and
    // load nothing.
    dialogs.fileAnswers.push_back({});  // cancelled
    f.Button1Click(f.Button1);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, "文件不是合法的swf文件!\r\n" + text);
    // The two refusals are worded differently: the first puts a CRLF between the text and the
    // path, the second does not. Each check can be told apart by its message.
    EXPECT_EQ(messages.messages[1].text, "文件不是合法的swf文件!" + tiny);
    EXPECT_EQ(messages.messages[0].caption, "提示");
    EXPECT_EQ(f.FMovieFile, "");
    // The open dialog for movies asks for a single file.
    EXPECT_FALSE(dialogs.fileRequests.at(0).multiSelect);
}

// Without a colour in the header's window the movie's own colour is used, not black.
TEST_F(MainFormTest, BackgroundColourComesFromTheMovieWhenTheHeaderHasNone)
{
    Tf_main& f = *form;
    StartUp(f);
    swftest::MovieBuilder late;
    // The colour tag is placed after an 80-byte tag of code 77, so it is not the first tag after
    // the header.
    late.Add(swftest::RawTag(77, std::vector<uint8_t>(80, 0)));
    late.Add(swftest::SetBackgroundColor(0x0A, 0x14, 0x1E));
    late.Add(swftest::ShowFrame());
    late.Save(dir / "late.swf");
    swftest::MovieBuilder none;
    none.Add(swftest::ShowFrame());
    none.Save(dir / "none.swf");
    // WriteMovie sets its colour in the first tag, 0x336699. A movie with no colour tag at all
    // must end up white, 0xFFFFFF. The saved colour and the player's colour must agree in every
    // case.
    struct Case { std::string file; uint32_t color; } cases[] = {
        {WriteMovie("early.swf", 2), 0x336699}, {dir / "late.swf", 0x0A141E}, {dir / "none.swf", 0xFFFFFF}};
    for (const auto& c : cases) {
        f.FMovieFile = c.file;
        f.LoadMovie(c.file);
        EXPECT_EQ(f.SavedBackColor, c.color) << c.file;
        EXPECT_EQ(f.ShockwaveFlash1->BackgroundColor(), c.color) << c.file;
    }
}

TEST_F(MainFormTest, TrackbarSeeksOncePerChangeAndNeverWhilePlaying)
{
    Tf_main& f = *form;
    StartUp(f);
    f.LoadMovie(WriteMovie("m.swf", 10));
    // GotoFrame calls are counted from after the load, so the seeks made while loading are not
    // counted.
    const int base = f.ShockwaveFlash1->GotoFrameCalls();
    f.tb->SetPosition(3);
    EXPECT_EQ(f.ShockwaveFlash1->GotoFrameCalls(), base + 1);
    EXPECT_EQ(f.ShockwaveFlash1->CurrentFrame(), 3);
    EXPECT_EQ(f.lbl10->Caption(), "第3帧");
    f.tb->SetPosition(3);
    // Trace of the four moves above: 3 → one call; 3 again → none; 99 → clamped to 10, one call;
    // 12 → also clamped to 10, none. That makes base+2.
    f.tb->SetPosition(99);  // clamps to 10
    f.tb->SetPosition(12);  // clamps to 10 again: no change
    EXPECT_EQ(f.ShockwaveFlash1->GotoFrameCalls(), base + 2);
    EXPECT_EQ(f.ShockwaveFlash1->CurrentFrame(), 10);

    f.tb->SetPosition(2);
    f.ShockwaveFlash1->Play();
    const int playingBase = f.ShockwaveFlash1->GotoFrameCalls();
    // While the movie plays, moving the trackbar only updates the label. No seek is made, so the
    // movie stays on frame 2.
    f.tb->SetPosition(7);
    EXPECT_EQ(f.ShockwaveFlash1->GotoFrameCalls(), playingBase);
    EXPECT_EQ(f.lbl10->Caption(), "第7帧");
    EXPECT_EQ(f.ShockwaveFlash1->CurrentFrame(), 2);
    EXPECT_TRUE(f.ShockwaveFlash1->IsPlaying());
    // The movie is stopped before the fixture destroys the form.
    f.N3Click(f.N3);
}

TEST_F(MainFormTest, GoToFrameTakesWhatTheInputBoxGives)
{
    Tf_main& f = *form;
    StartUp(f);
    f.LoadMovie(WriteMovie("m.swf", 10));
    // The trackbar is set to 4 before each answer, so an expected 0 shows that a rejected answer
    // moves it to 0 rather than leaving it at 4. Cancel, "abc", "-5" and "" all give 0. " 7 " is
    // read with its blanks removed. "999" is clamped to the 10 frames.
    struct Case { std::optional<std::string> answer; int position; } cases[] = {
        {std::nullopt, 0}, {"abc", 0}, {"-5", 0}, {" 7 ", 7}, {"", 0}, {"999", 10}, {"10", 10},
    };
    for (const auto& c : cases) {
        f.tb->SetPosition(4);
        dialogs.inputAnswers.push_back(c.answer);
        f.N1Click(f.N1);
        EXPECT_EQ(f.tb->Position(), c.position) << c.answer.value_or("(cancel)");
        EXPECT_EQ(dialogs.inputs.back().caption, "跳转帧");
        EXPECT_EQ(dialogs.inputs.back().prompt, "请输入要跳转的帧数");
        // The input box is always filled with "0", whatever the current position is.
        EXPECT_EQ(dialogs.inputs.back().defaultValue, "0");
    }
    f.ShockwaveFlash1->Play();
    f.N1Click(f.N1);  // nothing while playing
    // While playing, N1Click opens no box, so the count stays at one box per case, which is seven.
    EXPECT_EQ(dialogs.inputs.size(), std::size(cases));
}

// Play starts over when less than a second of frames is left; stop also stops the follower.
TEST_F(MainFormTest, PlayStopAndTheFollower)
{
    Tf_main& f = *form;
    StartUp(f);
    f.LoadMovie(WriteMovie("m.swf", 30));  // 12 frames per second
    // The movie has 30 frames at 12 frames per second, so one second is 12 frames. From 30 there
    // are 0 left and from 25 there are 5 left, so play rewinds to 0. From 18 exactly 12 are left,
    // so play starts there.
    struct Case { int from; int expected; } cases[] = {{30, 0}, {25, 0}, {18, 18}, {5, 5}};
    for (const auto& c : cases) {
        f.tb->SetPosition(c.from);
        // PopupMenu1Popup recomputes which items are enabled, so it is called before each check on
        // the menu.
        f.PopupMenu1Popup(f.PopupMenu1);
        EXPECT_TRUE(f.N2->Enabled() && f.N1->Enabled() && !f.N3->Enabled());
        f.N2Click(f.N2);
        EXPECT_EQ(f.tb->Position(), c.expected) << c.from;
        EXPECT_TRUE(f.ShockwaveFlash1->IsPlaying());
        // While playing, the trackbar is locked and Timer3, the follower, runs.
        EXPECT_FALSE(f.tb->Enabled());
        EXPECT_TRUE(f.Timer3->Enabled());
        f.PopupMenu1Popup(f.PopupMenu1);
        // While playing, only stop, full screen and decompression stay available.
        EXPECT_TRUE(!f.N2->Enabled() && !f.N1->Enabled() && f.N3->Enabled() && f.N4->Enabled() && f.s1->Enabled());
        f.N3Click(f.N3);
        EXPECT_FALSE(f.ShockwaveFlash1->IsPlaying());
        EXPECT_TRUE(f.tb->Enabled());
        EXPECT_FALSE(f.Timer3->Enabled());
    }

    // The follower moves the label with the movie and rewinds it near the end.
    f.tb->SetPosition(1);
    f.N2Click(f.N2);
    // 500 ms at 12 frames per second is about six frames. Timer3Timer copies the movie's frame to
    // the trackbar and the frame label.
    f.ShockwaveFlash1->Player().AdvanceTime(500);  // about six frames on
    f.Timer3Timer(f.Timer3);
    const int followed = f.tb->Position();
    EXPECT_GT(followed, 1);
    EXPECT_EQ(f.lbl10->Caption(), "第" + std::to_string(followed) + "帧");
    EXPECT_TRUE(f.Timer3->Enabled());
    // Another 1500 ms takes the movie to about frame 25. That is 5 frames from the end, under one
    // second's 12, so the next tick stops the movie and resets the controls.
    f.ShockwaveFlash1->Player().AdvanceTime(1500);
    f.Timer3Timer(f.Timer3);
    EXPECT_FALSE(f.ShockwaveFlash1->IsPlaying());
    EXPECT_EQ(f.tb->Position(), 0);
    EXPECT_TRUE(f.tb->Enabled());
    EXPECT_FALSE(f.Timer3->Enabled());

    // A movie that plays by itself is caught by the watchdog.
    f.ShockwaveFlash1->Play();
    // Timer4Timer finds the movie playing even though play was never chosen from the menu. It then
    // locks the trackbar and starts the follower, as N2Click does, and Timer4 itself keeps
    // running.
    f.Timer4Timer(f.Timer4);
    EXPECT_FALSE(f.tb->Enabled());
    EXPECT_TRUE(f.Timer3->Enabled());
    EXPECT_TRUE(f.Timer4->Enabled());
    f.N3Click(f.N3);
}

// A movie advanced by hand stays on its frame through the message loop until it is told to
// play on; given back to the control's clock it plays on by itself.
TEST_F(MainFormTest, AMovieAdvancedByHandMovesOnlyWhenTold)
{
    Tf_main& f = *form;
    StartUp(f);
    f.LoadMovie(WriteMovie("m.swf", 30));  // 12 frames per second
    // When advanced by hand, the player's clock does not move the movie. The 250 ms pumped below
    // would otherwise be about three frames.
    f.ShockwaveFlash1->SetAdvancedByHand(true);
    f.ShockwaveFlash1->Play();
    const int from = f.ShockwaveFlash1->CurrentFrame();
    uitest::PumpFor(250);
    EXPECT_EQ(f.ShockwaveFlash1->CurrentFrame(), from);
    EXPECT_TRUE(f.ShockwaveFlash1->IsPlaying());
    // AdvanceFrame moves exactly one frame per call.
    f.ShockwaveFlash1->Player().AdvanceFrame();
    EXPECT_EQ(f.ShockwaveFlash1->CurrentFrame(), from + 1);

    f.ShockwaveFlash1->SetAdvancedByHand(false);
    // Given back to its clock, the movie must move past the hand-advanced frame within 60 seconds
    // of pumping.
    EXPECT_TRUE(uitest::PumpUntil([&] { return f.ShockwaveFlash1->CurrentFrame() > from + 1; }, 60000));
    f.ShockwaveFlash1->StopPlay();
}

TEST_F(MainFormTest, PlayWithoutAMovieFailsOnTheMissingFrameRate)
{
    StartUp(*form);
    // N2Click throws when no movie is loaded.
    EXPECT_THROW(form->N2Click(form->N2), platform::Exception);
}

TEST_F(MainFormTest, RangeFromThePlayerAndRangeEditsLeavingFocus)
{
    Tf_main& f = *form;
    StartUp(f);
    f.e_min->SetText("5");
    // lbl4Click copies the trackbar position into e_min and lbl3Click copies it into e_max. With
    // no movie loaded, neither changes anything.
    f.lbl4Click(f.lbl4);  // no movie: nothing
    EXPECT_EQ(f.e_min->Text(), "5");
    f.LoadMovie(WriteMovie("m.swf", 10));
    f.tb->SetPosition(4);
    f.lbl4Click(f.lbl4);
    f.tb->SetPosition(8);
    f.lbl3Click(f.lbl3);
    EXPECT_EQ(f.e_min->Text(), "4");
    EXPECT_EQ(f.e_max->Text(), "8");

    struct Case { const char* text; const char* after; } cases[] = {
        {"", "0"}, {"  ", "0"}, {"abc", "0"}, {"1.5", "0"}, {"7", "7"}, {" 3 ", " 3 "}};
    for (const auto& c : cases) {
        f.e_min->SetText(c.text);
        f.e_minExit(f.e_min);
        EXPECT_EQ(f.e_min->Text(), c.after) << "'" << c.text << "'";
        f.e_max->SetText(c.text);
        f.e_maxExit(f.e_max);
        EXPECT_EQ(f.e_max->Text(), c.after) << "'" << c.text << "'";
    }
}

// However long a frame takes to draw, painting the window returns at once: the picture is
// painted off the window's thread and shown when it is done.
TEST_F(MainFormTest, ThePreviewIsPaintedOffTheWindowsThread)
{
    StartUp(*form);
    const std::string movie = dir / "bomb.swf";
    swftest::HeavyBlurMovie().Save(movie);
    form->Show();
    LoadThroughButton(movie);
    ASSERT_EQ(form->FMovieFile, movie);
    // QWidget::repaint paints before it returns. A picture still pending afterwards shows that the
    // paint did not wait for the slow frame.
    form->ShockwaveFlash1->Widget()->repaint();
    EXPECT_TRUE(form->ShockwaveFlash1->PreviewPending()) << "the paint waited for the picture";
    // Up to 120 seconds of message pumping are allowed for the picture painted off the window's
    // thread to arrive.
    EXPECT_TRUE(uitest::PumpUntil([&] { return !form->ShockwaveFlash1->PreviewPending(); }, 120000));
    form->Close();
}

// A movie-wide button: red up, green over, blue down. The window passes the left button and
// keys to the movie, while its right press still opens the menu and a double-click still
// goes full screen; a conversion takes no input.
TEST_F(MainFormTest, ThePreviewPassesClicksToTheMovieAndKeepsItsMenuAndFullScreen)
{
    swftest::MovieBuilder m;
    // The three rectangles fill the same 11000x8000 twips as the default movie frame. Button 3
    // shows shape 1 (red) up, which is also its hit area, shape 2 (green) over and shape 4 (blue)
    // down.
    m.Add(swftest::RectangleShape(1, 0, 0, 11000, 8000, {255, 0, 0, 255}));
    m.Add(swftest::RectangleShape(2, 0, 0, 11000, 8000, {0, 255, 0, 255}));
    m.Add(swftest::RectangleShape(4, 0, 0, 11000, 8000, {0, 0, 255, 255}));
    m.Add(swftest::DefineButton2(3, {{swftest::ButtonRecord::Up | swftest::ButtonRecord::HitTest, 1, 1, {}},
                                     {swftest::ButtonRecord::Over, 2, 1, {}},
                                     {swftest::ButtonRecord::Down, 4, 1, {}}}));
    m.Add(swftest::PlaceObject(3, 1, {})).Add(swftest::ShowFrame());
    const std::string path = dir / "button.swf";
    m.Save(path);
    Tf_main& f = *form;
    StartUp(f);
    // FormResize installs the message hook that sends the movie control's mouse to the window.
    f.FormResize(&f);
    LoadThroughButton(path);
    QWidget* w = f.ShockwaveFlash1->Widget();
    // All events go to the widget's centre, which lies on the movie-wide button.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    auto centre = [&] {
        platform::TBitmap shot;
        f.ShockwaveFlash1->Player().PaintTo(shot);
        // Each bitmap pixel takes three bytes stored blue, green, red. The lambda reassembles them
        // as 0xRRGGBB.
        const uint8_t* p = shot.ScanLine(shot.Height() / 2) + (shot.Width() / 2) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        // A release event reports no buttons still held, while a press reports the pressed button.
        QMouseEvent e(type, at, w->mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    EXPECT_EQ(centre(), 0xFF0000u);
    send(QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(centre(), 0x00FF00u) << "the mouse over the button";
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(centre(), 0x0000FFu) << "pressed";
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(centre(), 0x00FF00u) << "released";

    send(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(f.PopupMenu1->IsOpen());
    // The movie never sees the right press, so the button stays in its over state.
    EXPECT_EQ(centre(), 0x00FF00u) << "the right button is the menu's";
    f.PopupMenu1->CloseMenu();
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(f.BorderStyle(), TBorderStyle::bsNone) << "a double-click still goes full screen";
    // The second N4Click leaves full screen again.
    f.N4Click(f.N4);

    // A seek replays the movie without the clicks; a run takes none.
    f.ShockwaveFlash1->GotoFrame(1);
    EXPECT_EQ(centre(), 0xFF0000u);
    // With input disabled, a left press does not reach the button and red stays.
    f.ShockwaveFlash1->SetInputEnabled(false);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(centre(), 0xFF0000u);
    // UnlockAfterRun turns input back on, so the next press shows the button's down state.
    f.UnlockAfterRun();
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(centre(), 0x0000FFu);
}

TEST(FlashKeys, QtKeysMapToTheReferencePlayersCodes)
{
    // Letters and digits map to their uppercase ASCII codes, Return to 13, the arrows to the 37–40
    // range, Space to 32, F1 to 112 and comma to 188. A key with no mapping, such as Launch0,
    // gives 0.
    const struct { int qt, code; } cases[] = {
        {Qt::Key_A, 65}, {Qt::Key_Z, 90}, {Qt::Key_5, 53}, {Qt::Key_Return, 13}, {Qt::Key_Left, 37},
        {Qt::Key_Down, 40}, {Qt::Key_Space, 32}, {Qt::Key_F1, 112}, {Qt::Key_Comma, 188}, {Qt::Key_Launch0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlashKeyCode(c.qt), c.code) << c.qt;
}
