// The pages of the right-hand page control: settings, screen recording, the two
// watermarks and the help text.
#include "app/main_form.h"

namespace app {

using namespace ui;

namespace {

// The twelve position captions shared by both watermark groups. PlanWatermarks passes a group's
// ItemIndex into this list straight to WatermarkPlacement and compares it with wpNone, so the
// order here has to match the numbering the placement code uses.
const std::vector<std::string> kPositionItems = {"左上", "左中", "左下", "中上", "中间", "中下",
                                                 "右上", "右中", "右下", "随机", "指定", "无"};

// Every spin edit on these pages comes from here with the same height of 22. The range is set
// before the starting value, and the owner and parent given are passed through to Create.
TSpinEdit* MakeSpin(TComponent* owner, const std::string& name, TWinControl* parent, int minValue, int maxValue,
                    int value, int x, int y, int width)
{
    TSpinEdit* e = Create<TSpinEdit>(owner, name, parent);
    e->SetRange(minValue, maxValue);
    e->SetValue(value);
    e->SetBounds(x, y, width, 22);
    return e;
}

}  // namespace

// Builds the settings page. ConvertMovie and ConvertFrames read the range, step, size, format and
// quality controls made here at the start of each run.
void Tf_main::CreateSettingsPage()
{
    ts1 = Create<TTabSheet>(this, "ts1", pgc1);
    ts1->SetCaption("参数设置");

    // A blue, underlined copy of the form's font marks the two range captions as clickable.
    // lbl4Click and lbl3Click take the shown frame into e_min and e_max.
    platform::TFont link = Font();
    link.Color = platform::RGB(0, 0, 255);
    link.Style = platform::fsUnderline;
    lbl4 = Create<TLabel>(this, "lbl4", ts1);
    lbl4->SetCaption("起始帧");
    lbl4->SetHint("点击设置起始帧");
    lbl4->SetShowHint(true);
    lbl4->SetFont(link);
    lbl4->SetCursor(TCursor::crHandPoint);
    lbl4->SetBounds(8, 12, 50, 20);
    // The large maximum holds only until LoadMovie sets both maxima to the movie's frame count.
    // ConvertMovie then raises values below 1, lowers values above the maximum, and swaps a
    // reversed pair.
    e_min = MakeSpin(this, "e_min", ts1, 1, 999999999, 1, 64, 10, 100);
    e_min->Tag = 1;
    lbl3 = Create<TLabel>(this, "lbl3", ts1);
    lbl3->SetCaption("截止帧");
    lbl3->SetFont(link);
    lbl3->SetCursor(TCursor::crHandPoint);
    lbl3->SetBounds(8, 40, 50, 20);
    e_max = MakeSpin(this, "e_max", ts1, 1, 999999999, 1, 64, 38, 100);
    e_max->Tag = 1;

    // The step: ConvertFrames advances by it and multiplies the frame period by it to get each
    // output frame's delay. At 25 fps the period is 40 ms, so a step of 3 captures frames 1, 4, 7…
    // with a 120 ms delay.
    SpinEdit1 = MakeSpin(this, "SpinEdit1", ts1, 1, 1000, 1, 8, 66, 56);
    lbl2 = Create<TLabel>(this, "lbl2", ts1);
    lbl2->SetCaption("帧合为1帧");
    lbl2->SetBounds(68, 68, 80, 20);

    ckt1 = Create<TCheckBox>(this, "ckt1", ts1);
    ckt1->SetCaption("透明");
    ckt1->Tag = 99;
    ckt1->SetBounds(8, 94, 60, 20);
    CheckBox2 = Create<TCheckBox>(this, "CheckBox2", ts1);
    CheckBox2->SetCaption("透明时清除前图像背景");
    CheckBox2->SetChecked(true);
    CheckBox2->SetBounds(8, 116, 200, 20);

    // The item order is what ConvertFrames tests. 0 keeps the current size; 1 is the original
    // size; 2 scales the movie's sides by e_size/100, so 640×480 at 50 gives 320×240; 3 uses e_w
    // and e_h. LoadMovie rewrites this caption with the original size.
    rb_size = Create<TRadioGroup>(this, "rb_size", ts1);
    rb_size->SetCaption("大小");
    rb_size->SetBounds(4, 140, 210, 112);
    rb_size->SetItems({"现大小", "原尺寸", "指定大小(%)", "指定宽高"});
    rb_size->SetItemIndex(1);
    // The numbers for the last two choices sit on those choices' rows.
    e_size = MakeSpin(this, "e_size", ts1, 1, 500, 50, 120, 196, 56);
    e_w = MakeSpin(this, "e_w", ts1, 10, 5000, 480, 100, 220, 54);
    e_h = MakeSpin(this, "e_h", ts1, 10, 5000, 240, 158, 220, 54);

    // Item indices must line up with the ofGif…ofPng constants that AskOutputTarget and
    // ConvertMovie switch on. Index 3 is the sound choice, which ConvertMovie sends to
    // ConvertMovieSounds instead of ConvertFrames.
    rg = Create<TRadioGroup>(this, "rg", ts1);
    rg->SetCaption("输出格式");
    rg->Tag = 99;
    rg->SetBounds(4, 258, 210, 84);
    rg->SetColumns(3);
    rg->SetItems({"gif", "bmp", "jpg", "音频", "pdf", "tif", "png"});
    rg->SetItemIndex(0);

    // Passed as JpegQuality, range 0 to 100. A maximum length of 3 keeps typed text within three
    // digits, such as 100.
    se_jpg = MakeSpin(this, "se_jpg", ts1, 0, 100, 100, 8, 350, 56);
    se_jpg->SetMaxLength(3);
    lbl7 = Create<TLabel>(this, "lbl7", ts1);
    lbl7->SetCaption("jpeg压缩因子");
    lbl7->SetBounds(68, 352, 100, 20);
}

// The recording page. b_pmlx is one of the controls that LockControlsForRun disables for the
// length of a conversion.
void Tf_main::CreateRecordingPage()
{
    ts2 = Create<TTabSheet>(this, "ts2", pgc1);
    ts2->SetCaption("屏幕录像");
    pnl1 = Create<TPanel>(this, "pnl1", ts2);
    pnl1->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
    pnl1->SetHeight(76);
    pnl1->SetAlign(TAlign::alTop);
    lbl5 = Create<TLabel>(this, "lbl5", pnl1);
    lbl5->SetCaption("捕作间隔");
    lbl5->SetBounds(8, 12, 60, 20);
    se_time = MakeSpin(this, "se_time", pnl1, 1, 60000, 200, 70, 10, 70);
    lbl6 = Create<TLabel>(this, "lbl6", pnl1);
    lbl6->SetCaption("毫秒");
    lbl6->SetBounds(146, 12, 40, 20);
    b_pmlx = Create<TSpeedButton>(this, "b_pmlx", pnl1);
    b_pmlx->SetFlat(true);
    b_pmlx->SetCaption("开始录制");
    b_pmlx->SetBounds(8, 40, 120, 28);
    TntMemo1 = Create<TMemo>(this, "TntMemo1", ts2);
    TntMemo1->Tag = 1;
    TntMemo1->SetReadOnly(true);
    TntMemo1->SetAlign(TAlign::alClient);
    TntMemo1->SetLines({"有些swf文档，直接转换为gif，", "转换后只有很少的几帧，而播放看", "画面却要多很多，这时候，就需要",
                        "利用屏幕录像功能."});
}

// PlanWatermarks reads this page only when chk1 is checked and the trimmed path has PathKind 1.
// e_bl goes to PictureBitmap as the scale, e_x and e_y to the placement, and e_t and e_a to
// Prepared.
void Tf_main::CreatePictureWatermarkPage()
{
    TabSheet1 = Create<TTabSheet>(this, "TabSheet1", pgc1);
    TabSheet1->SetCaption("图片水印");
    // Labels are named from labelCount_, which both watermark pages share and never reset. The
    // text page's labels therefore continue the picture page's numbering, so no two labels get the
    // same name.
    auto label = [this](const std::string& caption, int x, int y) {
        TLabel* l = Create<TLabel>(this, "Label" + std::to_string(++labelCount_), TabSheet1);
        l->SetCaption(caption);
        l->SetTop(y);
        l->SetLeft(x);
    };
    chk1 = Create<TCheckBox>(this, "chk1", TabSheet1);
    chk1->SetCaption("图片水印");
    chk1->Tag = 99;
    chk1->SetBounds(8, 8, 100, 20);
    rg2 = Create<TRadioGroup>(this, "rg2", TabSheet1);
    rg2->SetCaption("图片水印位置");
    rg2->Tag = 99;
    rg2->SetBounds(4, 32, 210, 96);
    rg2->SetColumns(4);
    rg2->SetItems(kPositionItems);
    rg2->SetItemIndex(4);
    label("x坐标", 8, 140);
    e_x = MakeSpin(this, "e_x", TabSheet1, -99999, 99999, 10, 72, 136, 80);
    label("y坐标", 8, 166);
    e_y = MakeSpin(this, "e_y", TabSheet1, -99999, 99999, 10, 72, 162, 80);
    label("缩放比例", 8, 192);
    e_bl = MakeSpin(this, "e_bl", TabSheet1, 1, 300, 100, 72, 188, 80);
    label("%", 156, 192);
    label("透明度", 8, 218);
    e_t = MakeSpin(this, "e_t", TabSheet1, 0, 100, 100, 72, 214, 80);
    label("%", 156, 218);
    label("旋转角度", 8, 244);
    e_a = MakeSpin(this, "e_a", TabSheet1, -360, 360, 0, 72, 240, 80);
    label("图片路径", 8, 272);
    RzButtonEdit1 = Create<TButtonEdit>(this, "RzButtonEdit1", TabSheet1);
    RzButtonEdit1->SetBounds(8, 292, 206, 24);
}

// Mirrors the picture page without a scale edit. RzButtonEdit2's font is read back from the font
// ini in FormShow and written to it in FormClose.
void Tf_main::CreateTextWatermarkPage()
{
    TabSheet2 = Create<TTabSheet>(this, "TabSheet2", pgc1);
    TabSheet2->SetCaption("文字水印");
    auto label = [this](const std::string& caption, int x, int y) {
        TLabel* l = Create<TLabel>(this, "Label" + std::to_string(++labelCount_), TabSheet2);
        l->SetCaption(caption);
        l->SetTop(y);
        l->SetLeft(x);
    };
    CheckBox1 = Create<TCheckBox>(this, "CheckBox1", TabSheet2);
    CheckBox1->SetCaption("文字水印");
    CheckBox1->Tag = 99;
    CheckBox1->SetBounds(8, 8, 100, 20);
    rg3 = Create<TRadioGroup>(this, "rg3", TabSheet2);
    rg3->SetCaption("文字水印位置");
    rg3->Tag = 99;
    rg3->SetBounds(4, 32, 210, 96);
    rg3->SetColumns(4);
    rg3->SetItems(kPositionItems);
    rg3->SetItemIndex(4);
    label("x坐标", 8, 140);
    e_x1 = MakeSpin(this, "e_x1", TabSheet2, -99999, 99999, 10, 72, 136, 80);
    label("y坐标", 8, 166);
    e_y1 = MakeSpin(this, "e_y1", TabSheet2, -99999, 99999, 10, 72, 162, 80);
    label("透明度", 8, 192);
    e_t1 = MakeSpin(this, "e_t1", TabSheet2, 0, 100, 100, 72, 188, 80);
    label("%", 156, 192);
    label("旋转角度", 8, 218);
    e_a1 = MakeSpin(this, "e_a1", TabSheet2, -360, 360, 0, 72, 214, 80);
    label("文字内容", 8, 246);
    RzButtonEdit2 = Create<TButtonEdit>(this, "RzButtonEdit2", TabSheet2);
    RzButtonEdit2->SetBounds(8, 266, 206, 24);
}

void Tf_main::CreateHelpPage()
{
    ts3 = Create<TTabSheet>(this, "ts3", pgc1);
    ts3->SetCaption("使用说明");
    TntMemo2 = Create<TMemo>(this, "TntMemo2", ts3);
    TntMemo2->Tag = 1;
    TntMemo2->SetReadOnly(true);
    TntMemo2->SetScrollBars(TScrollStyle::ssVertical);
    TntMemo2->SetAlign(TAlign::alClient);
    TntMemo2->SetLines({"1.选择swf文件", "2.设置起始帧，截止帧，合并帧", "数，大小，输出格式等参数",
                        "3.点[输出]按钮，进行转换", "4.对于采用了影片剪辑等技术的", "swf文件，帧数很少，动画播放时",
                        "间却很多，对于这种swf动画的转", "换，要利用屏幕录像功能来实现,", "具体见[屏幕录像]页",
                        "5.如果生成的gif文件太大，转换", "的过程中资源就会不够，报错。", "这时，就要修改合并帧数或大小",
                        "，以减小生成gif的大小", "6.在右键菜单中，点[屏幕录像]", "，选择输出文件后，就开始录像",
                        "。停止录像，再点[屏幕录像]菜", "单。"});
}

}  // namespace app
