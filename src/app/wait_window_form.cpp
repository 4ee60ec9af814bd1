/*
 * Builds the wait window and its view. Tf_qzprogress stacks its labels and two percent bars
 * top-aligned and runs a one-second timer. Each tick shows the time used and, when the main bar is
 * visible and past zero, an estimate of the time left. TQtWaitWindowView owns the form: Create
 * hides both bars and sizes the form, and Destroy runs FormDestroy before freeing it. Timer1->Tag
 * carries the stop handshake: 0 while running, 1 once a stop is asked for, and 2 once a tick has
 * seen the request.
 */
#include "app/wait_window_form.h"

#include <QWidget>
#include <chrono>

#include "platform/delphi_math.h"
#include "platform/ui/application.h"

namespace app {

using namespace ui;

uint32_t TickCount32()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncating to 32 bits wraps every 2^32 ms, but the unsigned difference of two such ticks is
    // still right across one wrap.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TQZProgressBar::TQZProgressBar(TComponent* owner, TWinControl* parent) : TProgressBar(owner, parent)
{
    SetTotalParts(100);
    SetPartsComplete(0);
    SetCaption("0%");
}

// Each setter updates the model first, then Sync copies the model's bar position and label text
// into the widget.
void TQZProgressBar::SetPositionValue(double v)
{
    model_.SetPositionValue(v);
    Sync();
}

void TQZProgressBar::SetTitle(const std::string& t)
{
    model_.SetTitle(t);
    Sync();
}

void TQZProgressBar::Sync()
{
    SetPartsComplete(model_.BarPosition());
    SetCaption(model_.LabelText());
}

namespace {

platform::TFont SongTi()
{
    platform::TFont f;
    f.Name = "宋体";
    f.SetHeight(-13);
    f.Charset = 134;
    return f;
}

}  // namespace

Tf_qzprogress::Tf_qzprogress(TComponent* owner) : TForm(owner)
{
    SetName("f_qzprogress");
    SetBorderStyle(TBorderStyle::bsNone);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetPosition(TPosition::poScreenCenter);
    SetFont(SongTi());
    SetClientSize(482, 116);
    Widget()->setAutoFillBackground(true);
    QPalette pal = Widget()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Widget()->setPalette(pal);

    // All controls are top-aligned, so they stack in creation order: Label1, pbm, pbd, Label2,
    // Label3.
    Label1 = Create<TLabel>(this, "Label1", this);
    Label1->SetAutoSize(false);
    Label1->SetHeight(33);
    Label1->SetAlign(TAlign::alTop);
    Label1->SetCaption("正在处理,请稍等......");
    pbm = Create<TQZProgressBar>(this, "pbm", this);
    pbm->SetHeight(17);
    pbm->SetAlign(TAlign::alTop);
    pbd = Create<TQZProgressBar>(this, "pbd", this);
    pbd->SetHeight(17);
    pbd->SetAlign(TAlign::alTop);
    Label2 = Create<TLabel>(this, "Label2", this);
    Label2->SetAutoSize(false);
    Label2->SetHeight(33);
    Label2->SetAlign(TAlign::alTop);
    Label2->SetAlignment(TAlignment::taCenter);
    Label2->SetCaption("正在处理,请稍等......");
    Label2->Hide();
    Label3 = Create<TLabel>(this, "Label3", this);
    Label3->SetAutoSize(false);
    Label3->SetHeight(13);
    Label3->SetAlign(TAlign::alTop);
    Label3->SetAlignment(TAlignment::taRightJustify);
    Label3->SetCaption("已用时:0秒 ");

    Timer1 = Create<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);
    Timer1->OnTimer = [this](TComponent* s) { Timer1Timer(s); };
    OnShow = [this](TComponent* s) { FormShow(s); };
    OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
}

Tf_qzprogress::~Tf_qzprogress() = default;

void Tf_qzprogress::FormShow(TComponent*)
{
    StartTick = TickCount32();
    // Off and on again, so the first tick comes one period after the window appears.
    Timer1->SetEnabled(false);
    Timer1->SetEnabled(true);
}

void Tf_qzprogress::Timer1Timer(TComponent*)
{
    // The timer turns itself off for the length of the tick, so no tick starts again before this
    // one has finished.
    Timer1->SetEnabled(false);
    // A stop asked for before this tick is acknowledged with 2, and the timer stays off.
    if (Timer1->Tag != 0) {
        Timer1->Tag = 2;
        return;
    }
    const uint32_t elapsed = TickCount32() - StartTick;
    std::string text = "已用:" + utility::FormatDuration(elapsed) + " ";
    utility::TQZProgressBar& m = pbm->Model();
    if (pbm->Visible() && m.PositionValue() > 0) {
        // The time left scales the time used by the share still to go. For example, 30000 ms at
        // position 25 of 100 gives 30000/25*75 = 90000 ms.
        const int64_t rest = platform::Round(elapsed / m.PositionValue() * (m.MaxValue() - m.PositionValue()));
        text += "剩余:" + utility::FormatDuration(rest) + " ";
    }
    Label3->SetCaption(text);
    // A stop asked for while the caption was being set is acknowledged here, and the timer is not
    // re-armed.
    if (Timer1->Tag != 0)
        Timer1->Tag = 2;
    else
        Timer1->SetEnabled(true);
}

void Tf_qzprogress::FormClose(TComponent*, TCloseAction&)
{
    if (Timer1->Enabled())
        Timer1->SetEnabled(false);
    // Marks the stop, so a tick already under way does not turn the timer back on.
    Timer1->Tag = 1;
}

void Tf_qzprogress::FormDestroy()
{
    // A tag already at 1 or 2 is kept, so an acknowledgement is not undone.
    if (Timer1->Tag == 0)
        Timer1->Tag = 1;
    // The next tick acknowledges the stop; it comes within one period.
    while (Timer1->Enabled())
        Application().ProcessMessages();
    try {
        // The owner recorded by Create or SetOwnerEnabled is enabled and raised again, and is then
        // forgotten.
        if (SavedOwner)
            if (auto* w = static_cast<QWidget*>(SavedOwner)) {
                w->setEnabled(true);
                w->raise();
            }
    } catch (...) {
    }
    SavedOwner = nullptr;
}

TQtWaitWindowView::TQtWaitWindowView() = default;

TQtWaitWindowView::~TQtWaitWindowView()
{
    // Goes through Destroy, so FormDestroy's handshake also runs when the view is simply deleted.
    if (form_)
        Destroy();
}

void TQtWaitWindowView::Create(utility::TWindowHandle owner, bool showText2)
{
    form_ = std::make_unique<Tf_qzprogress>(nullptr);
    form_->Tag = 99;
    form_->pbm->Hide();
    form_->pbd->Hide();
    form_->Label2->SetVisible(showText2);
    // Takes away the hidden bars' height: 116 - 17 - 17 = 82, and 82 - 33 = 49 when the second
    // text line is hidden as well.
    int height = 116 - form_->pbm->Height() - form_->pbd->Height();
    if (!showText2)
        height -= form_->Label2->Height();
    form_->SetClientSize(482, height);
    // The window takes no input: it only reports.
    form_->SetEnabled(false);
    form_->SavedOwner = owner;
}

void TQtWaitWindowView::SetTransparent(bool transparent)
{
    // White as a see-through colour has no counterpart; a transparent window shows its text only.
    if (form_)
        form_->Widget()->setAttribute(Qt::WA_TranslucentBackground, transparent);
}

void TQtWaitWindowView::SetText1(const std::string& text)
{
    if (form_)
        form_->Label1->SetCaption(text);
}

void TQtWaitWindowView::SetText2(const std::string& text)
{
    if (form_)
        form_->Label2->SetCaption(text);
}

void TQtWaitWindowView::BringToFront(bool repaint)
{
    if (!form_)
        return;
    if (!form_->Visible())
        form_->Show();
    form_->Widget()->raise();
    if (repaint)
        form_->Widget()->repaint();
}

void TQtWaitWindowView::SetOwnerEnabled(utility::TWindowHandle owner, bool enabled)
{
    if (form_)
        form_->SavedOwner = owner;
    // The owner is recorded only while a form exists, but it is enabled or disabled whenever it is
    // non-null.
    if (auto* w = static_cast<QWidget*>(owner))
        w->setEnabled(enabled);
}

void TQtWaitWindowView::Destroy()
{
    if (!form_)
        return;
    // FormDestroy waits for the timer and gives the owner back before the form and its controls
    // are freed.
    form_->FormDestroy();
    form_.reset();
}

}  // namespace app
