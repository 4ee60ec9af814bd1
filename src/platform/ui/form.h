#pragma once
// A top-level window. Forms show and hide, close through their OnClose handler (the main
// form's close ends the message loop), switch between a sizeable border and no border
// at all, stay on top when asked, preview the keys of every control on them, and run
// modally with a modal result.
#include <cstdint>
#include <functional>

#include "platform/ui/control.h"

class QEventLoop;
class QWidget;

namespace ui {

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { poDesigned, poScreenCenter };

// Windows virtual-key codes of the keys handlers look at.
enum : int { VK_RETURN = 13, VK_ESCAPE = 27 };
enum TShiftStateBits : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = uint8_t;

using TCloseEvent = std::function<void(TComponent* sender, TCloseAction& action)>;
using TKeyEvent = std::function<void(TComponent* sender, int& key, TShiftState shift)>;

enum : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetClientSize(int width, int height);

    void SetVisible(bool visible) override;

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }

    // With key preview the form's key handlers see the keys of every control on it first.
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }

    TControl* ActiveControl() const { return activeControl_; }
    // Focuses the control; nullptr takes the focus back to the form itself.
    void SetActiveControl(TControl* control);

    // Asks OnClose; unless it answers caNone the form hides and the closed hook hears of it
    // (the main form's close ends the loop).
    void Close();

    // Shows the form modally through the dialog driver and returns its modal result.
    int ShowModal();
    // The modal loop itself (the Qt driver runs it).
    int RunModalLoop();
    int ModalResult() const { return modalResult_; }
    // A non-zero result ends the modal loop.
    void SetModalResult(int result);

    TNotifyEvent OnShow;
    TNotifyEvent OnResize;
    TCloseEvent OnClose;
    TKeyEvent OnKeyUp;

    // Called by the form's widget.
    void WidgetShown();
    bool WidgetCloseRequested();
    void WidgetResized();
    bool PreviewKeyUp(int qtKey, int qtModifiers);
    // The form a top-level widget shows; null for any other widget.
    static TForm* OfWidget(const QWidget* window);

protected:
    void SetGeometry(int left, int top, int width, int height) override;
    void ApplyCaption() override;

private:
    void ApplyWindowFlags();
    bool DoClose();

    TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TPosition position_ = TPosition::poDesigned;
    bool keyPreview_ = false;
    bool shownOnce_ = false;
    bool changingFlags_ = false;
    bool closing_ = false;
    TControl* activeControl_ = nullptr;
    int modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
};

// Told of every form that closed; the application sets it when it starts, to end the
// message loop with the main form. Forms know nothing above them.
using TFormClosedHook = void (*)(TForm& form);
void SetFormClosedHook(TFormClosedHook hook);

// Windows virtual-key code of a Qt key, 0 for keys the program never asks about.
int VirtualKeyOf(int qtKey);

}  // namespace ui
