/*
 * Drives the wait window through utility's Show, SetWaitText2 and Close calls with a
 * TQtWaitWindowView registered as the view, and through the view's own Create and Destroy. It
 * checks the form's height for each layout, the captions, the elapsed-time label, the stop
 * handshake between the close and Timer1, and the progress bar's percent label.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "app/wait_window_form.h"
#include "utility/wait_window.h"

using namespace app;

TEST(WaitWindowForm, ShowsTwoLinesAndTheTimeUsed)
{
    TQtWaitWindowView view;
    // The view is registered before ShowWaitWindow so the form comes from it, and it is
    // unregistered at the end so no later call reaches it after it is gone.
    utility::SetWaitWindowView(&view);
    utility::ShowWaitWindow("正在检索,请稍等....../m/", "已检索到0个文件", false, nullptr, false, true);
    Tf_qzprogress* f = view.Form();
    ASSERT_NE(f, nullptr);
    // The test gives the ticks, so none comes late or early under load.
    f->Timer1->SetTickedByHand(true);
    EXPECT_EQ(f->Width(), 482);
    EXPECT_EQ(f->Height(), 82) << "first line, second line, time line; no bar";
    EXPECT_FALSE(f->pbm->Visible());
    EXPECT_FALSE(f->pbd->Visible());
    EXPECT_EQ(f->Label1->Caption(), "正在检索,请稍等....../m/");
    EXPECT_EQ(f->Label3->Caption(), "已用时:0秒 ");
    EXPECT_FALSE(f->Enabled()) << "the window takes no input";

    utility::SetWaitText2("已检索到3个文件", true);
    EXPECT_EQ(f->Label2->Caption(), "已检索到3个文件");

    // Three seconds later a tick shows the time used.
    f->StartTick = TickCount32() - 3000;
    f->Timer1Timer(f->Timer1);
    EXPECT_EQ(f->Label3->Caption(), "已用:3秒 ");
    EXPECT_TRUE(f->Timer1->Enabled());

    // The close waits in a message pump until the next tick acknowledges the stop.
    int ticksAfterTheStop = 0;
    // A zero-interval timer fires on each pass of the pump CloseWaitWindow runs. It acts only
    // while Tag is nonzero and Timer1 is enabled, so it counts each tick given after the stop.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        Tf_qzprogress* g = view.Form();
        if (g && g->Timer1->Tag != 0 && g->Timer1->Enabled()) {
            ++ticksAfterTheStop;
            g->Timer1->Tick();
            EXPECT_EQ(g->Timer1->Tag, 2);
            EXPECT_FALSE(g->Timer1->Enabled());
            g->Timer1->SetEnabled(false);  // a close that still waits fails here instead of hanging
        }
    });
    tick.start(0);
    utility::CloseWaitWindow();
    tick.stop();
    EXPECT_EQ(view.Form(), nullptr);
    EXPECT_EQ(ticksAfterTheStop, 1) << "the stop is acknowledged by the next tick";
    utility::SetWaitWindowView(nullptr);
}

TEST(WaitWindowForm, WithoutTheSecondLineItIs49PixelsHigh)
{
    TQtWaitWindowView view;
    view.Create(nullptr, false);
    EXPECT_EQ(view.Form()->Height(), 49);
    EXPECT_FALSE(view.Form()->Label2->Visible());
    view.Destroy();
}

TEST(WaitWindowForm, PercentBarLabel)
{
    TQtWaitWindowView view;
    view.Create(nullptr, true);
    TQZProgressBar* bar = view.Form()->pbm;
    bar->Model().SetMinValue(10);
    bar->Model().SetMaxValue(20);
    bar->SetPositionValue(15);
    // 15 is halfway through the range 10 to 20: (15 - 10) / (20 - 10) = 50 %.
    EXPECT_EQ(bar->PartsComplete(), 50);
    EXPECT_EQ(bar->LabelText(), "50%");
    bar->SetTitle("扫描");
    EXPECT_EQ(bar->LabelText(), "扫描:50%");
    view.Destroy();
}
