// The main window's controls, its show, start-up, close, page switching, message hook
// and full screen, and its settings across two instances.
#include <QApplication>
#include <QMouseEvent>
#include <filesystem>

#include "app/font_text.h"
#include "app/qt_user_dialogs.h"
#include "main_form_fixture.h"
#include "platform/ui/qt_bridge.h"
#include "platform/ui/qt_test_environment.h"
#include "platform/ui/screen.h"
#include "utility/folder_helpers.h"
#include "utility/utility_unit.h"

using namespace app;
using namespace ui;
using apptest::MainFormTest;

// The item orders carry meaning (format index, watermark position, size choice) and the
// tags decide what the settings keep.
// At the form's designed size every caption of the right-hand pages shows in full: no tab
// lies outside the strip, so none needs the scroll arrows.
TEST_F(MainFormTest, TheRightHandTabsAllShowAtTheDesignedSize)
{
    // The panel keeps its designed width however wide the screen lets the window be.
    form->Show();
    // Processing pending messages first lets the shown window finish its layout before anything is
    // measured.
    ui::Application().ProcessMessages();
    ASSERT_EQ(form->Panel1->Width(), 228);
    const platform::TRect strip = form->pgc1->TabStripRect();
    // The tab strip must fit in the page control's width. Each tab below must lie inside the strip
    // and be at least as wide as its caption in the control's font.
    EXPECT_LE(strip.Right, form->pgc1->Width());
    const QFontMetrics metrics(form->pgc1->Widget()->font());
    for (int i = 0; i < form->pgc1->PageCount(); ++i) {
        const platform::TRect tab = form->pgc1->TabRect(i);
        const std::string caption = form->pgc1->Pages(i)->Caption();
        EXPECT_TRUE(tab.Left >= strip.Left && tab.Top >= strip.Top && tab.Right <= strip.Right &&
                    tab.Bottom <= strip.Bottom)
            << caption << " at " << tab.Left << "," << tab.Top << " " << tab.Width() << "x" << tab.Height()
            << " in a strip of " << strip.Width() << "x" << strip.Height();
        EXPECT_GE(tab.Width(), metrics.horizontalAdvance(QString::fromStdString(caption))) << caption;
        // Each tab is checked against every tab before it, so each pair is tested once.
        for (int k = 0; k < i; ++k) {
            const platform::TRect other = form->pgc1->TabRect(k);
            // Rectangles that only share an edge count as apart.
            const bool apart = tab.Left >= other.Right || tab.Right <= other.Left || tab.Top >= other.Bottom ||
                               tab.Bottom <= other.Top;
            EXPECT_TRUE(apart) << caption << " overlaps " << form->pgc1->Pages(k)->Caption();
        }
    }
    // A click on a tab shows its page; the current tab's row lies next to the pages.
    const platform::TRect text = form->pgc1->TabRect(3);
    // The point lies 5 pixels inside tab 3. childAt finds the child widget under it, and the press
    // is sent in that child's coordinates.
    const QPoint at(text.Left + 5, text.Top + 5);
    QWidget* under = form->pgc1->Widget()->childAt(at);
    ASSERT_NE(under, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(under->mapFrom(form->pgc1->Widget(), at)), QPointF(),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &press);
    // The tab at index 3 shows TabSheet2, so page order does not follow the sheets' names.
    EXPECT_EQ(form->pgc1->ActivePage(), form->TabSheet2);
    EXPECT_EQ(form->pgc1->TabRect(3).Bottom, form->pgc1->TabStripRect().Bottom);
    form->Close();
}

TEST_F(MainFormTest, ControlsHaveTheirDesignedValues)
{
    Tf_main& f = *form;
    EXPECT_EQ(f.Name(), "f_main");
    EXPECT_EQ(f.rg->Items(), (std::vector<std::string>{"gif", "bmp", "jpg", "音频", "pdf", "tif", "png"}));
    EXPECT_EQ(f.rb_size->Items(), (std::vector<std::string>{"现大小", "原尺寸", "指定大小(%)", "指定宽高"}));
    const std::vector<std::string> positions = {"左上", "左中", "左下", "中上", "中间", "中下",
                                                "右上", "右中", "右下", "随机", "指定", "无"};
    EXPECT_EQ(f.rg2->Items(), positions);
    EXPECT_EQ(f.rg3->Items(), positions);
    // The picture dialog offers every picture format the program reads.
    for (const char* mask : {"*.bmp", "*.gif", "*.png", "*.jpg", "*.jpeg", "*.tif", "*.tiff"})
        EXPECT_NE(f.OpenPictureDialog1->Filter.find(mask), std::string::npos) << mask;
    // Each radio group is checked for its designed index and Tag. The settings test shows that a
    // control with Tag 1 is neither saved nor restored.
    struct Group { TRadioGroup* g; int index; int tag; } groups[] = {
        {f.rg, 0, 99}, {f.rb_size, 1, 0}, {f.rg2, 4, 99}, {f.rg3, 4, 99}};
    for (const auto& g : groups) {
        EXPECT_EQ(g.g->ItemIndex(), g.index) << g.g->Name();
        EXPECT_EQ(g.g->Tag, g.tag) << g.g->Name();
    }
    // Each row gives a spin edit's minimum, maximum, start value and Tag. e_min and e_max carry
    // Tag 1, like the trackbar and the memos checked below.
    struct Spin { TSpinEdit* e; int min, max, value, tag; } spins[] = {
        {f.e_min, 1, 999999999, 1, 1}, {f.e_max, 1, 999999999, 1, 1}, {f.SpinEdit1, 1, 1000, 1, 0},
        {f.e_size, 1, 500, 50, 0},     {f.e_w, 10, 5000, 480, 0},      {f.e_h, 10, 5000, 240, 0},
        {f.se_jpg, 0, 100, 100, 0},    {f.se_time, 1, 60000, 200, 0},  {f.e_x, -99999, 99999, 10, 0},
        {f.e_y, -99999, 99999, 10, 0}, {f.e_bl, 1, 300, 100, 0},       {f.e_t, 0, 100, 100, 0},
        {f.e_a, -360, 360, 0, 0},      {f.e_x1, -99999, 99999, 10, 0}, {f.e_y1, -99999, 99999, 10, 0},
        {f.e_t1, 0, 100, 100, 0},      {f.e_a1, -360, 360, 0, 0},
    };
    for (const auto& s : spins) {
        EXPECT_EQ(s.e->MinValue(), s.min) << s.e->Name();
        EXPECT_EQ(s.e->MaxValue(), s.max) << s.e->Name();
        EXPECT_EQ(s.e->Value(), s.value) << s.e->Name();
        EXPECT_EQ(s.e->Tag, s.tag) << s.e->Name();
    }
    EXPECT_EQ(f.tb->Tag, 1);
    EXPECT_EQ(f.TntMemo1->Tag, 1);
    EXPECT_EQ(f.TntMemo2->Tag, 1);
    EXPECT_EQ(f.TntMemo2->LineCount(), 17);
    EXPECT_EQ(f.ShockwaveFlash1->Tag, 99);
    EXPECT_EQ(f.tmr1->Tag, 1);
    EXPECT_FALSE(f.tb->Enabled());
    EXPECT_TRUE(f.CheckBox2->Checked());
    EXPECT_FALSE(f.ckt1->Checked());
    EXPECT_TRUE(f.RadioButton2->Checked());
    // Timer4 runs from creation. Timer1 stays off until FormShow turns it on, and Timer3 until
    // play starts.
    EXPECT_TRUE(f.Timer4->Enabled());
    EXPECT_FALSE(f.Timer1->Enabled());
    EXPECT_FALSE(f.Timer3->Enabled());
    std::vector<std::string> menu;
    // Each menu entry is recorded as "name:caption", with separators as "-".
    for (TMenuItem* i : f.PopupMenu1->Items())
        menu.push_back(i->Name() + ":" + i->Caption());
    EXPECT_EQ(menu, (std::vector<std::string>{"N2:播放", "N3:停止", "N1:跳转到某帧", "N5:-", "N4:全屏", "N7:-",
                                              "s1:swf压缩格式文件解压缩"}));
    std::vector<std::string> pages;
    for (int i = 0; i < f.pgc1->PageCount(); ++i)
        pages.push_back(f.pgc1->Pages(i)->Caption());
    EXPECT_EQ(pages, (std::vector<std::string>{"参数设置", "屏幕录像", "图片水印", "文字水印", "使用说明"}));
    EXPECT_EQ(f.PageControl1->Pages(0)->Caption(), "单个转换");
    EXPECT_EQ(f.PageControl1->Pages(1)->Caption(), "批量转换");
    EXPECT_EQ(f.OpenDialog1->Filter, "*.swf|*.swf");
}

// Shown for real: the deferred start-up runs from its timer, fills the work area, shows the
// single page, and only then lets the pages switch.
TEST_F(MainFormTest, ShowRunsTheDeferredStartUpAndPagesSwitchOnlyWhenIdle)
{
    Tf_main& f = *form;
    // Both page controls are moved off page 0 before the show, so the start-up's reset to page 0
    // can be seen.
    f.PageControl1->SetActivePageIndex(1);
    f.pgc1->SetActivePageIndex(3);
    f.Show();
    EXPECT_FALSE(f.FIdle);
    // Until the deferred start-up has set FIdle, a user's page choice is refused and the page
    // stays at 1.
    EXPECT_FALSE(f.PageControl1->SelectPageByUser(0));  // before start-up
    EXPECT_EQ(f.PageControl1->ActivePageIndex(), 1);
    // The start-up runs from Timer1, so messages are pumped until it sets FIdle.
    ASSERT_TRUE(uitest::PumpUntil([&] { return f.FIdle; }));
    EXPECT_EQ(f.PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(f.pgc1->ActivePageIndex(), 0);
    EXPECT_EQ(f.Caption(), "Zezadivuzere转换器 V1.0");
    EXPECT_EQ(Application().Title(), "Zezadivuzere转换器");
    EXPECT_EQ(f.Panel2->Hint(), f.Panel2->Caption());
    EXPECT_FALSE(f.Panel2->Caption().empty());
    const platform::TRect wa = WorkAreaRect();
    // The start-up sizes the window to the whole work area.
    EXPECT_EQ(f.Width(), wa.Width());
    EXPECT_EQ(f.Height(), wa.Height());

    EXPECT_TRUE(f.PageControl1->SelectPageByUser(1));
    // FIdle is cleared by hand to stand for a running conversion. While it is false, page switches
    // are refused; once it is set again they work.
    f.FIdle = false;  // a run is under way
    EXPECT_FALSE(f.PageControl1->SelectPageByUser(0));
    EXPECT_EQ(f.PageControl1->ActivePageIndex(), 1);
    f.FIdle = true;
    EXPECT_TRUE(f.PageControl1->SelectPageByUser(0));
    f.Hide();
}

// Every saved kind of control comes back in a new window; Tag-1 controls neither go to the
// file nor come back.
TEST_F(MainFormTest, SettingsSurviveIntoASecondWindow)
{
    Tf_main& a = *form;
    StartUp(a);
    a.SpinEdit1->SetText("7");
    a.se_time->SetText("450");
    a.e_bl->SetText("250");
    a.RzButtonEdit3->SetText("/home/u/输出");
    a.RzButtonEdit1->SetText("/pics/logo.png");
    a.RzButtonEdit2->SetText("水印文字");
    a.ckt1->SetChecked(true);
    a.CheckBox2->SetChecked(false);
    a.chk1->SetChecked(true);
    a.RadioButton1->SetChecked(true);
    a.rg->SetItemIndex(6);
    a.rb_size->SetItemIndex(3);
    a.rg2->SetItemIndex(10);
    a.rg3->SetItemIndex(9);
    a.RzSplitter1->SetPosition(300);
    a.N2->SetChecked(true);
    a.e_min->SetText("33");
    a.e_max->SetText("44");
    a.tb->SetMax(100);
    a.tb->SetPosition(50);
    // The whole font, with name, size, colour and bold style, must come back equal in the second
    // window.
    platform::TFont font = a.RzButtonEdit2->Font();
    font.Name = "隶书";
    font.SetSize(28);
    font.Color = 0x0000FF;
    font.Style = platform::fsBold;
    a.RzButtonEdit2->SetFont(font);
    TCloseAction action = TCloseAction::caHide;
    // Closing the window writes the settings.
    a.FormClose(&a, action);

    // The file is read from the "config" folder inside the temporary folder, which the fixture
    // sets as XDG_CONFIG_HOME, under the program title's folder and file name.
    const std::string ini = Ini(utility::ProgramTitle() + ".ini");
    EXPECT_NE(ini.find("[f_main]\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nSpinEdit1=7\r\n"), std::string::npos);
    // The caption of SpeedButton3 is stored even though the test never touched that button.
    EXPECT_NE(ini.find("\r\nSpeedButton3=添加目录内所有swf文件\r\n"), std::string::npos);
    // A checked menu item is stored as 1 under the menu's name, an underscore and the item's name.
    EXPECT_NE(ini.find("\r\nPopupMenu1_N2=1\r\n"), std::string::npos);
    // Controls with Tag 1, and Timer1, get no line in the file.
    for (const char* skipped : {"\r\ntb=", "\r\ne_min=", "\r\ne_max=", "\r\nTntMemo1=", "\r\nTimer1="})
        EXPECT_EQ(ini.find(skipped), std::string::npos) << skipped;

    // The first window is destroyed before the second is built. The second window's values must
    // therefore come from the file alone.
    form.reset();
    Tf_main b;
    StartUp(b);
    EXPECT_EQ(b.SpinEdit1->Text(), "7");
    EXPECT_EQ(b.se_time->Text(), "450");
    EXPECT_EQ(b.e_bl->Text(), "250");
    EXPECT_EQ(b.RzButtonEdit3->Text(), "/home/u/输出");
    EXPECT_EQ(b.RzButtonEdit1->Text(), "/pics/logo.png");
    EXPECT_EQ(b.RzButtonEdit2->Text(), "水印文字");
    EXPECT_TRUE(b.ckt1->Checked());
    EXPECT_FALSE(b.CheckBox2->Checked());
    EXPECT_TRUE(b.chk1->Checked());
    EXPECT_TRUE(b.RadioButton1->Checked());
    EXPECT_FALSE(b.RadioButton2->Checked());
    EXPECT_EQ(b.rg->ItemIndex(), 6);
    EXPECT_EQ(b.rb_size->ItemIndex(), 3);
    EXPECT_EQ(b.rg2->ItemIndex(), 10);
    EXPECT_EQ(b.rg3->ItemIndex(), 9);
    EXPECT_EQ(b.RzSplitter1->Position(), 300);
    EXPECT_TRUE(b.N2->Checked());
    EXPECT_EQ(b.RzButtonEdit2->Font(), font);
    // Tag 1: the form's values
    EXPECT_EQ(b.e_min->Text(), "1");
    // e_min and e_max show their designed value of 1, not the 33 and 44 typed before the close.
    EXPECT_EQ(b.e_max->Text(), "1");
    EXPECT_EQ(b.tb->Position(), 0);
    // b lives on the stack, outside the fixture's form, and its watchdog timer is stopped before
    // it is destroyed.
    b.Timer4->SetEnabled(false);
}

TEST_F(MainFormTest, ACorruptFontEntryCountsAsNone)
{
    std::filesystem::create_directories(dir.Path() / "config" / utility::ProgramTitle());
    // The font entry under [word] cannot be read as a font.
    testsupport::WriteFileText(dir.Path() / "config" / utility::ProgramTitle() / "QzZelkano.ini",
                               "[word]\r\nfont=0000000GFFFFFFF40009006008600004XXXX\r\n");
    const platform::TFont before = form->RzButtonEdit2->Font();
    form->FormShow(form.get());
    // FormShow keeps the designed font and still turns on Timer1 for the start-up.
    EXPECT_EQ(form->RzButtonEdit2->Font(), before);
    EXPECT_TRUE(form->Timer1->Enabled());  // the start-up still comes
}

// The font cannot be written (the settings folder is blocked by a file): the user is told,
// and closing still removes the recording folder.
TEST_F(MainFormTest, AFailedFontWriteIsShownAndClosingGoesOn)
{
    // A plain file named "config" sits where the settings folder must be created, so writing the
    // font fails.
    testsupport::WriteFileText(dir.Path() / "config", "not a folder");
    const std::filesystem::path rec = dir.Path() / "QzZelkano_rec";
    std::filesystem::create_directories(rec);
    testsupport::WriteFileText(rec / "1.bmp", "x");
    // The recording folder path ends with "/". It holds one file, so removing it must also remove
    // its contents.
    form->FRecordFolder = rec.string() + "/";
    TCloseAction action = TCloseAction::caHide;
    form->FormClose(form.get(), action);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Exactly one message is shown for the failed write, and it carries the error icon.
    EXPECT_EQ(dialogs.messages[0].flags & kMbIconError, kMbIconError);
    EXPECT_FALSE(std::filesystem::exists(rec));
    // FormClose leaves the close action as it was given.
    EXPECT_EQ(action, TCloseAction::caHide);
}

// The right press on the movie opens the program's menu; the double-click enters full
// screen only from normal mode; nothing else is taken.
TEST_F(MainFormTest, MessageHookRoutesTheMovieControlsMouse)
{
    Tf_main& f = *form;
    StartUp(f);
    // Each step gives the target window, the message, whether AppMessage reports it handled,
    // whether the menu is then open, and the border style afterwards. The same double-click on the
    // movie enters full screen once. A second double-click, already in full screen, is not handled
    // and changes nothing.
    struct Step { void* hwnd; uint32_t message; bool handled; bool menuOpen; TBorderStyle border; } steps[] = {
        {f.ShockwaveFlash1->Handle(), WM_RBUTTONDOWN, true, true, TBorderStyle::bsSizeable},
        {f.Panel1->Handle(), WM_RBUTTONDOWN, false, false, TBorderStyle::bsSizeable},
        {f.Panel1->Handle(), WM_LBUTTONDBLCLK, false, false, TBorderStyle::bsSizeable},
        {f.ShockwaveFlash1->Handle(), WM_LBUTTONDBLCLK, true, false, TBorderStyle::bsNone},
        {f.ShockwaveFlash1->Handle(), WM_LBUTTONDBLCLK, false, false, TBorderStyle::bsNone},
    };
    for (const auto& s : steps) {
        f.PopupMenu1->CloseMenu();
        // Both message parameters are zero, because only the window and the message kind decide
        // the route.
        TMsg msg{s.hwnd, s.message, 0, 0};
        bool handled = false;
        f.AppMessage(msg, handled);
        EXPECT_EQ(handled, s.handled) << s.message;
        EXPECT_EQ(f.PopupMenu1->IsOpen(), s.menuOpen) << s.message;
        EXPECT_EQ(f.BorderStyle(), s.border) << s.message;
    }
    f.PopupMenu1->CloseMenu();
}

// The whole path: a resize installs the hook, a real right press on the movie opens the menu.
TEST_F(MainFormTest, ARealRightPressOnTheMovieOpensTheMenu)
{
    Tf_main& f = *form;
    StartUp(f);
    f.FormResize(&f);
    QWidget* w = f.ShockwaveFlash1->Widget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    EXPECT_TRUE(f.PopupMenu1->IsOpen());
    f.PopupMenu1->CloseMenu();
}

TEST_F(MainFormTest, FullScreenHidesThePanelsAndEscBringsThemBack)
{
    Tf_main& f = *form;
    StartUp(f);
    int key = VK_ESCAPE;
    // In normal mode Esc is left unconsumed, so the key keeps its value.
    f.FormKeyUp(&f, key, 0);  // normal mode: Esc does nothing
    EXPECT_EQ(key, VK_ESCAPE);
    EXPECT_EQ(f.BorderStyle(), TBorderStyle::bsSizeable);

    f.N4Click(f.N4);
    EXPECT_EQ(f.BorderStyle(), TBorderStyle::bsNone);
    EXPECT_EQ(f.FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_FALSE(f.Panel1->Visible());
    EXPECT_FALSE(f.Panel2->Visible());
    EXPECT_FALSE(f.pnl3->Visible());
    EXPECT_EQ(f.N4->Caption(), "退出全屏");
    const platform::TRect wa = WorkAreaRect();
    // In full screen the movie control spans the scroll box's client width.
    EXPECT_EQ(f.ShockwaveFlash1->Width(), f.ScrollBox1->ClientWidth());

    // In full screen, Esc is consumed by setting the key to 0, and the window, its style and all
    // three panels are restored.
    f.FormKeyUp(&f, key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.BorderStyle(), TBorderStyle::bsSizeable);
    EXPECT_EQ(f.FormStyle(), TFormStyle::fsNormal);
    EXPECT_TRUE(f.Panel1->Visible() && f.Panel2->Visible() && f.pnl3->Visible());
    EXPECT_EQ(f.N4->Caption(), "全屏");
    // Leaving full screen gives the window back the work area's width.
    EXPECT_EQ(f.Width(), wa.Width());
}

TEST_F(MainFormTest, WatermarkEditButtonsOpenTheirDialogs)
{
    Tf_main& f = *form;
    // One dialog answer holds two files, and the edit takes the first of them. The second click
    // finds no answer queued and changes nothing.
    dialogs.fileAnswers.push_back({"/pics/a.png", "/pics/b.png"});
    f.RzButtonEdit1->ButtonClick();
    EXPECT_EQ(f.RzButtonEdit1->Text(), "/pics/a.png");
    f.RzButtonEdit1->ButtonClick();  // cancelled
    EXPECT_EQ(f.RzButtonEdit1->Text(), "/pics/a.png");
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    // The picture dialog allows more than one file to be chosen.
    EXPECT_TRUE(dialogs.fileRequests[0].multiSelect);

    platform::TFont chosen;
    chosen.Name = "黑体";
    chosen.SetSize(20);
    chosen.Color = 0x00FF00;
    // Two font answers are queued: the chosen font, then a cancel.
    dialogs.fontAnswers.push_back(chosen);
    dialogs.fontAnswers.push_back(std::nullopt);
    const platform::TFont start = f.RzButtonEdit2->Font();
    f.RzButtonEdit2->OnDblClick(f.RzButtonEdit2);
    EXPECT_EQ(f.RzButtonEdit2->Font(), chosen);
    // The font dialog opens on the edit's current font.
    EXPECT_EQ(dialogs.fontRequests.at(0), start);
    f.RzButtonEdit2->ButtonClick();
    // The button click gets the cancel, so the font chosen by the double-click stays.
    EXPECT_EQ(f.RzButtonEdit2->Font(), chosen);
}

// The utility unit's messages reach the window's dialogs topmost, captioned "提示".
TEST_F(MainFormTest, UtilityMessagesGoThroughTheWindowsDialogs)
{
    app::TQtUserDialogs qtDialogs;
    // TQtUserDialogs passes the utility unit's messages, file choices and folder choices on to the
    // scripted dialog driver.
    utility::SetUserDialogs(&qtDialogs);
    utility::MsgBox("转换成功!");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "转换成功!");
    EXPECT_EQ(dialogs.messages[0].caption, "提示");
    EXPECT_EQ(dialogs.messages[0].flags & kMbTopmost, kMbTopmost);
    dialogs.fileAnswers.push_back({"/out/x.swf"});
    std::string name;
    EXPECT_TRUE(utility::UserDialogs().ChooseSaveFile("*.swf|*.swf", "swf", name));
    EXPECT_EQ(name, "/out/x.swf");
    EXPECT_TRUE(dialogs.fileRequests.back().save);
    // The save choice shows a save dialog with no overwrite prompt.
    EXPECT_FALSE(dialogs.fileRequests.back().overwritePrompt);
    dialogs.folderAnswers.push_back("");
    // An empty folder answer makes BrowseForFolder return an empty path. The folder dialog's
    // caption is the prompt that was passed.
    EXPECT_EQ(utility::BrowseForFolder("请选择输出目录", "", nullptr, false), "");
    EXPECT_EQ(dialogs.folderCaptions.back(), "请选择输出目录");
}

// The decompression command: an uncompressed movie is refused before any save dialog;
// a compressed one is written where the save dialog says.
TEST_F(MainFormTest, DecompressionCommandFromTheContextMenu)
{
    app::TQtUserDialogs qtDialogs;
    utility::SetUserDialogs(&qtDialogs);
    const std::string plain = WriteMovie("plain.swf", 2);
    swftest::MovieBuilder c;
    c.signature = "CWS";
    c.Add(swftest::ShowFrame());
    const std::string packed = dir / "packed.swf";
    c.Save(packed);
    const std::string out = dir / "out.swf";
    dialogs.fileAnswers.push_back({plain});
    // The uncompressed movie is refused with a message before any save dialog opens.
    form->s1->Click();
    dialogs.fileAnswers.push_back({packed});
    dialogs.fileAnswers.push_back({out});
    // For the compressed movie, an open dialog and then a save dialog are answered. That makes
    // three file dialogs in all, which is counted below.
    form->s1->Click();
    ASSERT_GE(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "文件不是压缩的swf文件");
    // The written file starts with 'F', the uncompressed signature.
    EXPECT_EQ(testsupport::ReadFileBytes(out).at(0), 'F');
    EXPECT_EQ(dialogs.fileRequests.size(), 3u);
}
