/*
 * Wraps Qt widgets as the basic controls. Each constructor creates its widget under the parent's
 * widget, connects its signals to the control's Click or OnChange, and hands it to SetWidget.
 * Getters and setters then read and write the widget directly rather than keeping copies; the
 * exceptions are the label's auto-size flag and the edit's password character. Captions reach the
 * widgets through ApplyCaption overrides. A button with a ModalResult closes the form it sits on.
 */
#include "platform/ui/standard_controls.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include "platform/ui/form.h"
#include "platform/ui/qt_bridge.h"

namespace ui {

// The walk starts with the control itself, so a form passed in is its own result.
TForm* ParentFormOf(const TControl* control)
{
    for (const TControl* c = control; c; c = c->Parent())
        if (auto* f = dynamic_cast<const TForm*>(c))
            return const_cast<TForm*>(f);
    return nullptr;
}

// ---- TLabel

TLabel::TLabel(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QLabel(ParentWidgetOf(parent));
    w->setTextFormat(Qt::PlainText);
    w->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetWidget(w);
    SetClickOnMouseRelease(true);
}

void TLabel::SetAlignment(TAlignment alignment)
{
    // Vertical centring is kept for every horizontal choice.
    Qt::Alignment a = Qt::AlignVCenter;
    switch (alignment) {
    case TAlignment::taLeftJustify: a |= Qt::AlignLeft; break;
    case TAlignment::taCenter: a |= Qt::AlignHCenter; break;
    case TAlignment::taRightJustify: a |= Qt::AlignRight; break;
    }
    static_cast<QLabel*>(Widget())->setAlignment(a);
}

void TLabel::SetAutoSize(bool on)
{
    autoSize_ = on;
    FitText();
}

void TLabel::ApplyCaption()
{
    static_cast<QLabel*>(Widget())->setText(QStr(Caption()));
    FitText();
}

void TLabel::FitText()
{
    // Auto-size does nothing for labels aligned to the client area, the top or the bottom, whose
    // size comes from the alignment.
    if (!autoSize_ || Align() == TAlign::alClient || Align() == TAlign::alTop || Align() == TAlign::alBottom)
        return;
    const QSize hint = Widget()->sizeHint();
    // Only an unaligned label takes the text's height; left- or right-aligned labels change only
    // their width.
    SetBounds(Left(), Top(), hint.width(), Align() == TAlign::alNone ? hint.height() : Height());
}

// ---- TButton

TButton::TButton(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QPushButton(ParentWidgetOf(parent));
    // Not auto-default, so a button that takes focus does not become the form's default button.
    w->setAutoDefault(false);
    QObject::connect(w, &QPushButton::clicked, w, [this] { Click(); });
    SetWidget(w);
}

void TButton::Click()
{
    // OnClick runs first and may still change ModalResult; the form is told only if the value is
    // then non-zero.
    Fire(OnClick, this);
    if (ModalResult != 0)
        if (TForm* f = ParentFormOf(this))
            f->SetModalResult(ModalResult);
}

void TButton::ApplyCaption() { static_cast<QPushButton*>(Widget())->setText(QStr(Caption())); }

// ---- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QToolButton(ParentWidgetOf(parent));
    w->setAutoRaise(true);
    w->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // NoFocus keeps keyboard focus where it was when a speed button is clicked.
    w->setFocusPolicy(Qt::NoFocus);
    QObject::connect(w, &QToolButton::clicked, w, [this] { Click(); });
    SetWidget(w);
}

void TSpeedButton::SetGlyph(TGlyph glyph)
{
    auto* w = static_cast<QToolButton*>(Widget());
    // None clears the icon and returns before the icon size is set; each other glyph maps to a
    // standard style icon shown at 24x24.
    QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
    switch (glyph) {
    case TGlyph::None: w->setIcon(QIcon()); return;
    case TGlyph::AddFile: sp = QStyle::SP_FileIcon; break;
    case TGlyph::RemoveFile: sp = QStyle::SP_DialogDiscardButton; break;
    case TGlyph::AddFolder: sp = QStyle::SP_DirOpenIcon; break;
    case TGlyph::ClearList: sp = QStyle::SP_TrashIcon; break;
    }
    w->setIcon(w->style()->standardIcon(sp));
    w->setIconSize(QSize(24, 24));
}

void TSpeedButton::SetFlat(bool flat) { static_cast<QToolButton*>(Widget())->setAutoRaise(flat); }

void TSpeedButton::ApplyCaption()
{
    auto* w = static_cast<QToolButton*>(Widget());
    w->setText(QStr(Caption()));
    // An empty caption switches the button to icon-only, so no empty text space sits beside the
    // icon.
    w->setToolButtonStyle(Caption().empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// ---- TEdit

TEdit::TEdit(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QLineEdit(ParentWidgetOf(parent));
    QObject::connect(w, &QLineEdit::textChanged, w, [this] { Fire(OnChange, this); });
    SetWidget(w);
}

std::string TEdit::Text() const { return StdStr(static_cast<QLineEdit*>(Widget())->text()); }

void TEdit::SetText(const std::string& text) { static_cast<QLineEdit*>(Widget())->setText(QStr(text)); }

void TEdit::SetPasswordChar(char c)
{
    passwordChar_ = c;
    // Qt's password echo masks with its own character: any non-zero char only turns masking on and
    // is stored for PasswordChar.
    static_cast<QLineEdit*>(Widget())->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetMaxLength(int length)
{
    // A length of 0 or less sets 32767.
    static_cast<QLineEdit*>(Widget())->setMaxLength(length > 0 ? length : 32767);
}

void TEdit::SetReadOnly(bool readOnly) { static_cast<QLineEdit*>(Widget())->setReadOnly(readOnly); }

// ---- TButtonEdit

namespace {
QIcon EllipsisIcon()
{
    // Three 2x2 dark squares at x 2, 7 and 12 near the bottom of a transparent 16x16 pixmap form
    // an ellipsis.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    for (int i = 0; i < 3; ++i)
        p.drawRect(2 + i * 5, 11, 2, 2);
    return QIcon(pm);
}
}  // namespace

TButtonEdit::TButtonEdit(TComponent* owner, TWinControl* parent) : TEdit(owner, parent)
{
    auto* w = static_cast<QLineEdit*>(Widget());
    // The icon sits at the line edit's trailing end as an action, and triggering it goes through
    // ButtonClick.
    QAction* a = w->addAction(EllipsisIcon(), QLineEdit::TrailingPosition);
    QObject::connect(a, &QAction::triggered, w, [this] { ButtonClick(); });
}

void TButtonEdit::ButtonClick() { Fire(OnButtonClick, this); }

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QCheckBox(ParentWidgetOf(parent));
    // Qt's clicked signal is not emitted by setChecked, so SetChecked does not run Click.
    QObject::connect(w, &QCheckBox::clicked, w, [this] { Click(); });
    SetWidget(w);
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->isChecked(); }
void TCheckBox::SetChecked(bool checked) { static_cast<QCheckBox*>(Widget())->setChecked(checked); }
void TCheckBox::ApplyCaption() { static_cast<QCheckBox*>(Widget())->setText(QStr(Caption())); }

// ---- TRadioButton

TRadioButton::TRadioButton(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QRadioButton(ParentWidgetOf(parent));
    // As for the check box, clicked comes from activation, not from SetChecked.
    QObject::connect(w, &QRadioButton::clicked, w, [this] { Click(); });
    SetWidget(w);
}

bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Widget())->isChecked(); }

void TRadioButton::SetChecked(bool checked)
{
    auto* w = static_cast<QRadioButton*>(Widget());
    // Qt never unchecks an exclusive button by itself being set false.
    w->setAutoExclusive(checked);
    w->setChecked(checked);
    // Exclusivity is turned back on afterwards, so the button again excludes its siblings on the
    // same parent.
    w->setAutoExclusive(true);
}

void TRadioButton::ApplyCaption() { static_cast<QRadioButton*>(Widget())->setText(QStr(Caption())); }

}  // namespace ui
