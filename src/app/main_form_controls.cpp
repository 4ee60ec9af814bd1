// The main window's frame: status line, right-hand panel with its buttons, the trackbar
// under the movie, the single and batch pages, and the components without a window.
#include "app/main_form.h"
#include "imaging/picture_formats.h"

namespace app {

using namespace ui;

void Tf_main::CreateTopLevel()
{
    // Panel2 takes the bottom, Panel1 the right, and pnl2 fills the rest with the trackbar strip
    // under the page control.
    Panel2 = Create<TPanel>(this, "Panel2", this);
    Panel2->SetHeight(41);
    Panel2->SetAlign(TAlign::alBottom);
    Panel2->SetAlignment(TAlignment::taLeftJustify);
    Panel2->SetShowHint(true);
    // The progress bar fills the status panel while shown. Scans and runs show it and hide it
    // again.
    RzProgressBar1 = Create<TProgressBar>(this, "RzProgressBar1", Panel2);
    RzProgressBar1->SetAlign(TAlign::alClient);
    RzProgressBar1->Hide();

    Panel1 = Create<TPanel>(this, "Panel1", this);
    Panel1->SetWidth(228);
    Panel1->SetAlign(TAlign::alRight);
    Panel1->SetBevels(TBevelCut::bvLowered, TBevelCut::bvRaised);

    pnl2 = Create<TPanel>(this, "pnl2", this);
    pnl2->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
    pnl2->SetAlign(TAlign::alClient);

    pnl3 = Create<TPanel>(this, "pnl3", pnl2);
    pnl3->SetHeight(62);
    pnl3->SetAlign(TAlign::alBottom);
    tb = Create<TTrackBar>(this, "tb", pnl3);
    tb->Tag = 1;
    tb->SetHeight(36);
    tb->SetAlign(TAlign::alTop);
    tb->SetMin(0);
    // The trackbar stays disabled until a movie load hands it back.
    tb->SetEnabled(false);
    pnl4 = Create<TPanel>(this, "pnl4", pnl3);
    pnl4->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
    pnl4->SetHeight(24);
    pnl4->SetAlign(TAlign::alBottom);
    lbl10 = Create<TLabel>(this, "lbl10", pnl4);
    lbl10->SetAutoSize(false);
    lbl10->SetWidth(140);
    lbl10->SetAlign(TAlign::alLeft);
    lbl9 = Create<TLabel>(this, "lbl9", pnl4);
    lbl9->SetAutoSize(false);
    lbl9->SetWidth(140);
    lbl9->SetAlign(TAlign::alRight);
    lbl9->SetAlignment(TAlignment::taRightJustify);
    // lbl8's Hint also holds the frame rate that MovieFrameRate reads.
    lbl8 = Create<TLabel>(this, "lbl8", pnl4);
    lbl8->SetAutoSize(false);
    lbl8->SetAlign(TAlign::alClient);
    lbl8->SetAlignment(TAlignment::taCenter);

    PageControl1 = Create<TPageControl>(this, "PageControl1", pnl2);
    PageControl1->SetAlign(TAlign::alClient);
}

void Tf_main::CreateSinglePage()
{
    TabSheet3 = Create<TTabSheet>(this, "TabSheet3", PageControl1);
    TabSheet3->SetCaption("单个转换");
    ScrollBox1 = Create<TScrollBox>(this, "ScrollBox1", TabSheet3);
    ScrollBox1->SetAlign(TAlign::alClient);
    // The movie control fills the scroll box of the single-conversion page, which a batch run
    // switches to.
    ShockwaveFlash1 = Create<TShockwaveFlash>(this, "ShockwaveFlash1", ScrollBox1);
    ShockwaveFlash1->Tag = 99;
    ShockwaveFlash1->SetAlign(TAlign::alClient);
}

void Tf_main::CreateBatchPage()
{
    TabSheet4 = Create<TTabSheet>(this, "TabSheet4", PageControl1);
    TabSheet4->SetCaption("批量转换");

    RzPanel1 = Create<TPanel>(this, "RzPanel1", TabSheet4);
    RzPanel1->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
    RzPanel1->SetHeight(41);
    RzPanel1->SetAlign(TAlign::alTop);
    // Each table entry stores the created button through a pointer to its field. x steps by 38 for
    // 34-wide buttons, giving positions 6, 44, 82 and 120 with 4 px gaps.
    struct Speed { TSpeedButton** field; const char* name; const char* hint; TGlyph glyph; };
    const Speed speeds[] = {
        {&SpeedButton1, "SpeedButton1", "添加swf文件", TGlyph::AddFile},
        {&SpeedButton2, "SpeedButton2", "去除swf文件", TGlyph::RemoveFile},
        {&SpeedButton3, "SpeedButton3", "添加目录内所有swf文件", TGlyph::AddFolder},
        {&SpeedButton4, "SpeedButton4", "清空列表", TGlyph::ClearList},
    };
    int x = 6;
    for (const Speed& s : speeds) {
        TSpeedButton* b = Create<TSpeedButton>(this, s.name, RzPanel1);
        b->SetFlat(true);
        b->SetGlyph(s.glyph);
        b->SetHint(s.hint);
        b->SetShowHint(true);
        b->SetBounds(x, 4, 34, 34);
        x += 38;
        *s.field = b;
    }

    RzPanel2 = Create<TPanel>(this, "RzPanel2", TabSheet4);
    RzPanel2->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
    RzPanel2->SetHeight(32);
    RzPanel2->SetAlign(TAlign::alBottom);
    RadioButton1 = Create<TRadioButton>(this, "RadioButton1", RzPanel2);
    RadioButton1->SetCaption("输出到原目录");
    RadioButton1->SetBounds(8, 6, 110, 20);
    RadioButton2 = Create<TRadioButton>(this, "RadioButton2", RzPanel2);
    RadioButton2->SetCaption("输出到");
    RadioButton2->SetBounds(124, 6, 66, 20);
    // "输出到" is checked by default, so a batch writes into RzButtonEdit3's folder, which
    // ConvertBatch creates when missing.
    RadioButton2->SetChecked(true);
    RzButtonEdit3 = Create<TButtonEdit>(this, "RzButtonEdit3", RzPanel2);
    RzButtonEdit3->SetBounds(192, 4, 440, 24);

    // RzGroupBox1 with the movie list goes in the splitter's upper-left pane. RzGroupBox2 with the
    // log memo goes in the lower-right pane.
    RzSplitter1 = Create<TSplitter>(this, "RzSplitter1", TabSheet4, TSplitter::TOrientation::Vertical);
    RzSplitter1->SetAlign(TAlign::alClient);
    RzSplitter1->SetPosition(261);
    RzGroupBox1 = Create<TGroupBox>(this, "RzGroupBox1", RzSplitter1->UpperLeft());
    RzGroupBox1->SetCaption("列表");
    RzGroupBox1->SetAlign(TAlign::alClient);
    ListBox1 = Create<TListBox>(this, "ListBox1", RzGroupBox1);
    ListBox1->SetMultiSelect(true);
    ListBox1->SetAlign(TAlign::alClient);
    RzGroupBox2 = Create<TGroupBox>(this, "RzGroupBox2", RzSplitter1->LowerRight());
    RzGroupBox2->SetCaption("日志");
    RzGroupBox2->SetAlign(TAlign::alClient);
    Memo1 = Create<TMemo>(this, "Memo1", RzGroupBox2);
    Memo1->SetScrollBars(TScrollStyle::ssBoth);
    Memo1->SetAlign(TAlign::alClient);
}

void Tf_main::CreateSidePanel()
{
    // The four buttons sit above the settings pages.
    Panel1->SetPadding({2, 80, 2, 2});
    // Two rows of 30-pixel buttons sit at y 8 and 44. The second row ends at 74, inside the
    // 80-pixel top padding reserved above pgc1.
    struct Btn { TButton** field; const char* name; const char* caption; int x, y, w; };
    const Btn buttons[] = {
        {&Button7, "Button7", "关于...", 152, 8, 68},
        {&Button1, "Button1", "选择swf文件", 8, 8, 138},
        {&Button2, "Button2", "输出", 8, 44, 104},
        {&Button4, "Button4", "退出", 116, 44, 104},
    };
    for (const Btn& b : buttons) {
        TButton* button = Create<TButton>(this, b.name, Panel1);
        button->SetCaption(b.caption);
        button->SetBounds(b.x, b.y, b.w, 30);
        *b.field = button;
    }
    pgc1 = Create<TPageControl>(this, "pgc1", Panel1);
    pgc1->SetAlign(TAlign::alClient);
    // Five captions do not fit one row of the panel's width.
    pgc1->SetMultiLine(true);
    // The pages are created in tab order, so index 0 is the settings page.
    CreateSettingsPage();
    CreateRecordingPage();
    CreatePictureWatermarkPage();
    CreateTextWatermarkPage();
    CreateHelpPage();
    pgc1->SetActivePageIndex(0);
}

void Tf_main::CreateComponents()
{
    OpenDialog1 = Create<TOpenDialog>(this, "OpenDialog1");
    // The open dialog offers only .swf files. The picture dialog's filter comes from the
    // registered picture formats.
    OpenDialog1->Filter = "*.swf|*.swf";
    OpenDialog1->DefaultExt = "swf";
    SaveDialog1 = Create<TSaveDialog>(this, "SaveDialog1");
    SaveDialog1->OverwritePrompt = false;
    OpenPictureDialog1 = Create<TOpenPictureDialog>(this, "OpenPictureDialog1");
    OpenPictureDialog1->MultiSelect = true;
    OpenPictureDialog1->Filter = imaging::PictureFormats().GraphicFilter();
    dlgFont1 = Create<TFontDialog>(this, "dlgFont1");

    PopupMenu1 = Create<TPopupMenu>(this, "PopupMenu1");
    struct Item { TMenuItem** field; const char* name; const char* caption; };
    // The menu shows items in table order. Entries captioned "-" separate the play commands,
    // fullscreen and the decompression command.
    const Item items[] = {
        {&N2, "N2", "播放"}, {&N3, "N3", "停止"}, {&N1, "N1", "跳转到某帧"}, {&N5, "N5", "-"},
        {&N4, "N4", "全屏"}, {&N7, "N7", "-"}, {&s1, "s1", "swf压缩格式文件解压缩"},
    };
    for (const Item& i : items) {
        TMenuItem* item = Create<TMenuItem>(this, i.name, PopupMenu1);
        item->SetCaption(i.caption);
        *i.field = item;
    }

    // Timer1, Timer3 and tmr1 start disabled. Timer4 runs every second from start-up.
    Timer1 = Create<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1);
    Timer3 = Create<TTimer>(this, "Timer3");
    Timer3->SetEnabled(false);
    Timer3->SetInterval(1000);
    Timer4 = Create<TTimer>(this, "Timer4");
    Timer4->SetInterval(1000);
    Timer4->SetEnabled(true);
    tmr1 = Create<TTimer>(this, "tmr1");
    tmr1->SetEnabled(false);
    // A tmr1 Tag of 1 is the value a batch run sets to end a recording's snapshots, so the timer
    // starts in that state.
    tmr1->Tag = 1;
}

}  // namespace app
