#include <gtest/gtest.h>

#include <chrono>

#include "app/wait_window_form.h"
#include "utility/wait_window.h"

using namespace app;

TEST(WaitWindowForm, ShowsTwoLinesAndTheTimeUsed)
{
    TQtWaitWindowView view;
    utility::SetWaitWindowView(&view);
    utility::ShowWaitWindow("正在检索,请稍等....../m/", "已检索到0个文件", false, nullptr, false, true);
    Tf_qzprogress* f = view.Form();
    ASSERT_NE(f, nullptr);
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

    const auto start = std::chrono::steady_clock::now();
    utility::CloseWaitWindow();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(view.Form(), nullptr);
    EXPECT_LT(waited, std::chrono::milliseconds(2500)) << "the stop is acknowledged by the next tick";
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
    EXPECT_EQ(bar->PartsComplete(), 50);
    EXPECT_EQ(bar->LabelText(), "50%");
    bar->SetTitle("扫描");
    EXPECT_EQ(bar->LabelText(), "扫描:50%");
    view.Destroy();
}
