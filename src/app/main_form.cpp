/*
 * Builds the main window and holds the helpers its handlers share. The constructor sets the form's
 * own properties and makes the page list before any control exists. It then creates the controls
 * in dependency order and wires their handlers last, because WireEvents dereferences every control
 * pointer. The other helpers cover three things: FrameRateText turns the header's 8.8 frame rate
 * into exact decimal text, MovieFrameRate reads that text back from lbl8's Hint, and
 * TakeStoppedScriptsNotice reports stopped scripts once through the FScriptsNoticed flag.
 */
#include "app/main_form.h"

#include <cstdint>

#include "flash/flash_player.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace app {

using namespace ui;

// Only the low 8 bits of frameRateFrac are used. For example, frac 128 gives 128 * 390625 =
// 50000000, which is trimmed to "5", so 12 and 128 become "12.5". Frac 248 gives 96875000, so 29
// and 248 become "29.96875".
std::string FrameRateText(int frameRateInt, int frameRateFrac)
{
    std::string text = platform::IntToStr(frameRateInt) + ".";
    // A zero fraction is handled first, because trimming would remove every digit and leave
    // nothing for back() to read.
    if (frameRateFrac == 0)
        return text + "0";
    // frac / 256 has at most eight decimals: frac * 10^8 / 256 = frac * 390625.
    std::string digits = platform::IntToStr(int64_t(frameRateFrac & 0xFF) * 390625);
    // Small fractions give fewer than eight digits and need leading zeros. For example, frac 1
    // gives 390625, which is padded to "00390625".
    digits.insert(0, 8 - digits.size(), '0');
    // With a nonzero fraction at least one digit is nonzero, so this loop stops before the string
    // is empty.
    while (digits.back() == '0')
        digits.pop_back();
    return text + digits;
}

Tf_main::Tf_main(TComponent* owner) : TForm(owner)
{
    SetName("f_main");
    SetPosition(TPosition::poScreenCenter);
    SetKeyPreview(true);
    platform::TFont font;
    font.Name = "宋体";
    font.Charset = 134;
    font.SetHeight(-13);
    SetFont(font);
    SetCaption(BaseCaption());
    SetClientSize(978, 620);
    // The page list exists before any control is built, so handlers never find it missing.
    ImagePackMView1 = std::make_unique<pagewriters::TImagePackMView>();
    // A long PDF or TIFF write keeps the window answering, the stop button among it.
    ImagePackMView1->MultiIO().ProcessMessages = [] { Application().ProcessMessages(); };

    // The later builders parent their controls on panels and page controls made earlier:
    // PageControl1 and Panel1 come from CreateTopLevel. WireEvents runs last because it reads
    // every control pointer.
    CreateTopLevel();
    CreateSinglePage();
    CreateBatchPage();
    CreateSidePanel();
    CreateComponents();
    WireEvents();
}

Tf_main::~Tf_main()
{
    // The controls go before the fields their handlers use.
    DestroyComponents();
}

// BaseCaption is the caption used while no movie is loaded; for example "Zezadivuzere转换器 V1.0".
std::string Tf_main::BaseCaption() { return std::string(kAppTitle) + " " + kVersionLabel; }

bool Tf_main::TakeStoppedScriptsNotice()
{
    // This returns true at most once while FScriptsNoticed stays set, even if the player keeps
    // reporting stopped scripts. The caller must reset the flag before another movie can be
    // reported.
    if (FScriptsNoticed || !ShockwaveFlash1->Player().ScriptsStopped())
        return false;
    FScriptsNoticed = true;
    return true;
}

double Tf_main::MovieFrameRate() const
{
    // lbl8's Hint holds the rate as text. If that text does not parse as a number, including when
    // the Hint is blank, the method raises EConvertError instead of returning a value.
    const auto rate = platform::TryStrToFloat(platform::Trim(lbl8->Hint()));
    if (!rate)
        throw platform::EConvertError("'" + lbl8->Hint() + "' is not a valid floating point value");
    // The player plays a movie whose header says 0 at a rate of its own; frames and their
    // delays follow what it plays.
    return *rate == 0 ? flash::TFlashPlayer::kZeroRateFramesPerSecond : *rate;
}

void Tf_main::WireEvents()
{
    // Every handler captures this, so the controls must not outlive the form. The destructor
    // removes them first.
    OnShow = [this](TComponent* s) { FormShow(s); };
    OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
    OnResize = [this](TComponent* s) { FormResize(s); };
    OnKeyUp = [this](TComponent* s, int& k, TShiftState sh) { FormKeyUp(s, k, sh); };
    Timer1->OnTimer = [this](TComponent* s) { Timer1Timer(s); };
    Button4->OnClick = [this](TComponent* s) { Button4Click(s); };
    // The handler can set allow to false to veto the page change.
    PageControl1->OnChanging = [this](TComponent* s, bool& allow) { PageControl1Changing(s, allow); };

    Button1->OnClick = [this](TComponent* s) { Button1Click(s); };
    tb->OnChange = [this](TComponent* s) { tbChange(s); };
    PopupMenu1->OnPopup = [this](TComponent* s) { PopupMenu1Popup(s); };
    N1->OnClick = [this](TComponent* s) { N1Click(s); };
    N2->OnClick = [this](TComponent* s) { N2Click(s); };
    N3->OnClick = [this](TComponent* s) { N3Click(s); };
    N4->OnClick = [this](TComponent* s) { N4Click(s); };
    Timer3->OnTimer = [this](TComponent* s) { Timer3Timer(s); };
    Timer4->OnTimer = [this](TComponent* s) { Timer4Timer(s); };
    lbl4->OnClick = [this](TComponent* s) { lbl4Click(s); };
    lbl3->OnClick = [this](TComponent* s) { lbl3Click(s); };
    e_min->OnExit = [this](TComponent* s) { e_minExit(s); };
    e_max->OnExit = [this](TComponent* s) { e_maxExit(s); };
    s1->OnClick = [this](TComponent* s) { s1Click(s); };

    RzButtonEdit1->OnButtonClick = [this](TComponent* s) { RzButtonEdit1ButtonClick(s); };
    // Double-clicking the edit runs the same handler as its button, because the function object is
    // copied here. RzButtonEdit2 below works the same way.
    RzButtonEdit1->OnDblClick = RzButtonEdit1->OnButtonClick;
    RzButtonEdit2->OnButtonClick = [this](TComponent* s) { RzButtonEdit2ButtonClick(s); };
    RzButtonEdit2->OnDblClick = RzButtonEdit2->OnButtonClick;

    Button2->OnClick = [this](TComponent* s) { Button2Click(s); };

    SpeedButton1->OnClick = [this](TComponent* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](TComponent* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](TComponent* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](TComponent* s) { SpeedButton4Click(s); };
    ListBox1->OnDblClick = [this](TComponent* s) { ListBox1DblClick(s); };
    RzButtonEdit3->OnButtonClick = [this](TComponent* s) { RzButtonEdit3ButtonClick(s); };

    b_pmlx->OnClick = [this](TComponent* s) { b_pmlxClick(s); };
    tmr1->OnTimer = [this](TComponent* s) { tmr1Timer(s); };

    Button7->OnClick = [this](TComponent* s) { Button7Click(s); };
}

}  // namespace app
