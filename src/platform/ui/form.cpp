/*
 * Turns a top-level Qt window into a form. FormWidget forwards show, close and resize events to
 * TForm, which lays out its children and fires OnShow, OnClose and OnResize. Closing runs DoClose
 * whichever way it starts, and DoClose can veto, end a modal loop and notify the closed hook.
 * Changing window flags sets changingFlags_ so that re-showing the window does not fire OnShow
 * again, and RunModalLoop uses modalLoop_ and modalResult_ together with SetModalResult and
 * DoClose to finish.
 */
#include "platform/ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVariant>
#include <QWidget>

#include "platform/ui/dialog_driver.h"
#include "platform/ui/qt_bridge.h"
#include "platform/ui/screen.h"

namespace ui {

namespace {

// The window property that leads from a form's widget to the form.
constexpr const char* kFormProperty = "qzForm";
// Null until SetFormClosedHook is called; called after every accepted close.
TFormClosedHook formClosed = nullptr;

class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm* form) : QWidget(nullptr, Qt::Window), form_(form) {}

protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        // Spontaneous shows come from the window system (such as restoring a minimised window) and
        // do not count as the form being shown.
        if (!e->spontaneous())
            form_->WidgetShown();
    }
    // The form decides: rejecting the event keeps the window open.
    void closeEvent(QCloseEvent* e) override { e->setAccepted(form_->WidgetCloseRequested()); }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        form_->WidgetResized();
    }

private:
    TForm* form_;
};

}  // namespace

int VirtualKeyOf(int qtKey)
{
    // Letters, digits and function keys map by offset, e.g. Qt::Key_F3 gives 0x70 + 2 = 0x72; a
    // key with no mapping returns 0.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    default: return 0;
    }
}

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr)
{
    // A form starts hidden; it has no parent, so SetWidget applies no visibility.
    visible_ = false;
    auto* w = new FormWidget(this);
    SetWidget(w);
    WatchClientResize(w);
    // Stores the form's address on the window so OfWidget can find the form from any window.
    w->setProperty(kFormProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

TForm::~TForm() { DestroyComponents(); }

TForm* TForm::OfWidget(const QWidget* window)
{
    // A window without the property gives 0 and so nullptr.
    return window ? reinterpret_cast<TForm*>(window->property(kFormProperty).value<quintptr>()) : nullptr;
}

void SetFormClosedHook(TFormClosedHook hook) { formClosed = hook; }

bool TForm::PreviewKeyUp(int qtKey, int qtModifiers)
{
    // Keys with no mapping never reach OnKeyUp.
    int key = VirtualKeyOf(qtKey);
    if (key == 0)
        return false;
    TShiftState shift = 0;
    if (qtModifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (qtModifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (qtModifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    Invoke([&] { OnKeyUp(this, key, shift); });
    // key is captured by reference, so this is true only when the handler call leaves key at 0.
    return key == 0;
}

int TForm::Left() const { return Widget() ? Widget()->frameGeometry().x() : 0; }
int TForm::Top() const { return Widget() ? Widget()->frameGeometry().y() : 0; }
int TForm::Width() const { return Widget() ? Widget()->frameGeometry().width() : 0; }
int TForm::Height() const { return Widget() ? Widget()->frameGeometry().height() : 0; }

void TForm::SetGeometry(int left, int top, int width, int height)
{
    QWidget* w = Widget();
    if (!w)
        return;
    // Width and height include the window frame, as the position does.
    const int dw = w->frameGeometry().width() - w->width();
    const int dh = w->frameGeometry().height() - w->height();
    w->move(left, top);
    w->resize(std::max(1, width - dw), std::max(1, height - dh));
    AlignControls();
}

void TForm::SetClientSize(int width, int height)
{
    if (Widget())
        Widget()->resize(std::max(1, width), std::max(1, height));
    AlignControls();
}

void TForm::ApplyCaption()
{
    if (Widget())
        Widget()->setWindowTitle(QStr(Caption()));
}

void TForm::SetVisible(bool visible)
{
    visible_ = visible;
    QWidget* w = Widget();
    if (!w)
        return;
    if (visible) {
        // Centring happens only on the first show, using the client size, e.g. work area width
        // 1920 and width 800 put x at 560.
        if (!shownOnce_ && position_ == TPosition::poScreenCenter) {
            const platform::TRect wa = WorkAreaRect();
            w->move(wa.Left + (wa.Width() - w->width()) / 2, wa.Top + (wa.Height() - w->height()) / 2);
        }
        shownOnce_ = true;
        w->show();
        w->raise();
        w->activateWindow();
    } else {
        w->hide();
    }
}

void TForm::WidgetShown()
{
    // A show that came from Qt also sets the recorded flag.
    visible_ = true;
    AlignControls();
    if (!changingFlags_)
        Fire(OnShow, this);
}

void TForm::WidgetResized()
{
    AlignControls();
    if (!changingFlags_)
        Fire(OnResize, this);
}

void TForm::ApplyWindowFlags()
{
    QWidget* w = Widget();
    Qt::WindowFlags f = Qt::Window;
    if (borderStyle_ == TBorderStyle::bsNone)
        f |= Qt::FramelessWindowHint;
    else if (borderStyle_ == TBorderStyle::bsDialog)
        f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (formStyle_ == TFormStyle::fsStayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    // Unchanged flags return early, avoiding the hide and show that setWindowFlags causes.
    if (w->windowFlags() == f)
        return;
    // Qt hides a window whose flags change; bring it back without a second OnShow.
    const bool wasVisible = w->isVisible();
    changingFlags_ = true;
    w->setWindowFlags(f);
    if (wasVisible)
        w->show();
    changingFlags_ = false;
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    ApplyWindowFlags();
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates s = Widget() ? Widget()->windowState() : Qt::WindowNoState;
    if (s & Qt::WindowMinimized)
        return TWindowState::wsMinimized;
    if (s & Qt::WindowMaximized)
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    QWidget* w = Widget();
    if (!w)
        return;
    switch (state) {
    case TWindowState::wsNormal: w->setWindowState(Qt::WindowNoState); break;
    case TWindowState::wsMinimized: w->setWindowState(Qt::WindowMinimized); break;
    case TWindowState::wsMaximized: w->setWindowState(Qt::WindowMaximized); break;
    }
}

void TForm::SetActiveControl(TControl* control)
{
    activeControl_ = control;
    if (control)
        control->SetFocus();
    else if (Widget()) {
        // With no control, focus moves off the focused child and onto the form window itself.
        if (QWidget* f = Widget()->focusWidget())
            f->clearFocus();
        Widget()->setFocus(Qt::OtherFocusReason);
    }
}

bool TForm::DoClose()
{
    // Closing again from inside OnClose is refused.
    if (closing_)
        return false;
    closing_ = true;
    // Without a handler, or unless it changes the action, the close goes ahead.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        Invoke([&] { OnClose(this, action); });
    closing_ = false;
    // caNone vetoes the close: the window stays and no modal loop ends.
    if (action == TCloseAction::caNone)
        return false;
    if (modalLoop_) {
        // Closing a modal form without a result counts as cancel.
        if (modalResult_ == mrNone)
            modalResult_ = mrCancel;
        modalLoop_->quit();
    }
    if (formClosed)
        formClosed(*this);
    return true;
}

bool TForm::WidgetCloseRequested()
{
    const bool accept = DoClose();
    // On acceptance Qt hides the window itself, so only the flag needs clearing.
    if (accept)
        visible_ = false;
    return accept;
}

void TForm::Close()
{
    if (DoClose())
        SetVisible(false);
}

int TForm::ShowModal() { return DialogDriver().ShowModal(*this); }

int TForm::RunModalLoop()
{
    modalResult_ = mrNone;
    QWidget* w = Widget();
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    modalLoop_ = &loop;
    SetVisible(true);
    // A result set while showing (e.g. by OnShow) skips the loop, since quitting before exec would
    // not stop it.
    if (modalResult_ == mrNone)
        loop.exec();
    modalLoop_ = nullptr;
    SetVisible(false);
    // The form is hidden before modality is cleared, so it leaves as it came, modal.
    w->setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    // Any result other than mrNone ends a running modal loop.
    if (result != mrNone && modalLoop_)
        modalLoop_->quit();
}

}  // namespace ui
