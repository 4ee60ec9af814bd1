#pragma once
// Labels, buttons, edits, check boxes and radio buttons.
#include <string>

#include "platform/ui/control.h"

namespace ui {

class TForm;
// The form a control sits on, or nullptr.
TForm* ParentFormOf(const TControl* control);

class TLabel : public TControl {
public:
    TLabel(TComponent* owner, TWinControl* parent);
    void SetAlignment(TAlignment alignment);
    // An auto-sized label takes the width (and height) of its text.
    void SetAutoSize(bool on);

protected:
    void ApplyCaption() override;

private:
    void FitText();
    bool autoSize_ = true;
};

class TButton : public TControl {
public:
    TButton(TComponent* owner, TWinControl* parent);
    // A non-zero modal result ends the modal loop of the button's form with that value.
    int ModalResult = 0;
    void Click() override;

protected:
    void ApplyCaption() override;
};

// The bitmap button of the about box: a button with an icon.
class TBitBtn : public TButton {
public:
    using TButton::TButton;
};

enum class TGlyph { None, AddFile, RemoveFile, AddFolder, ClearList };

class TSpeedButton : public TControl {
public:
    TSpeedButton(TComponent* owner, TWinControl* parent);
    void SetGlyph(TGlyph glyph);
    void SetFlat(bool flat);

protected:
    void ApplyCaption() override;
};

class TEdit : public TControl {
public:
    TEdit(TComponent* owner, TWinControl* parent);
    std::string Text() const;
    void SetText(const std::string& text);
    // 0: the text shows; anything else hides it behind that character.
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char c);
    void SetMaxLength(int length);
    void SetReadOnly(bool readOnly);

    TNotifyEvent OnChange;

private:
    char passwordChar_ = 0;
};

// An edit with a small button at its right end.
class TButtonEdit : public TEdit {
public:
    TButtonEdit(TComponent* owner, TWinControl* parent);
    // A press of the button as the user makes it.
    void ButtonClick();
    TNotifyEvent OnButtonClick;
};

class TCheckBox : public TControl {
public:
    TCheckBox(TComponent* owner, TWinControl* parent);
    bool Checked() const;
    void SetChecked(bool checked);

protected:
    void ApplyCaption() override;
};

// Radio buttons on the same parent exclude each other.
class TRadioButton : public TControl {
public:
    TRadioButton(TComponent* owner, TWinControl* parent);
    bool Checked() const;
    void SetChecked(bool checked);

protected:
    void ApplyCaption() override;
};

}  // namespace ui
