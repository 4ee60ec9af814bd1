/*
 * Builds the spin edit on a QAbstractSpinBox subclass that keeps no number of its own: the line
 * edit's text is the only state. Value parses that text, and SetValue writes a clamped number back
 * as text. Arrow steps go through the owner's Increment and SetValue. Every text change fires
 * OnChange, those made by SetValue included.
 */
#include "platform/ui/spin_edit.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

#include "platform/delphi_math.h"
#include "platform/ui/qt_bridge.h"

namespace ui {

namespace {

class SpinBoxWidget : public QAbstractSpinBox {
public:
    SpinBoxWidget(QWidget* parent, TSpinEdit* owner) : QAbstractSpinBox(parent), owner_(owner)
    {
        setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
        setKeyboardTracking(true);
    }
    QLineEdit* Edit() const { return lineEdit(); }

    void stepBy(int steps) override
    {
        // The step is computed in 64 bits and clamped to int, so stepping past the int limits
        // saturates instead of overflowing; the range clamp follows in SetValue.
        const int64_t v = int64_t(owner_->Value()) + int64_t(steps) * owner_->Increment;
        owner_->SetValue(static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max())));
    }
    QValidator::State validate(QString& input, int&) const override
    {
        // Typing allows a sign and digits only; code may still set any text.
        static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]*$"));
        return re.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
    }
    void fixup(QString&) const override {}

protected:
    // Both arrows stay enabled at every value, because the range is enforced by SetValue, not by
    // Qt.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    TSpinEdit* owner_;
};

SpinBoxWidget* Box(QWidget* w) { return static_cast<SpinBoxWidget*>(w); }

}  // namespace

TSpinEdit::TSpinEdit(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new SpinBoxWidget(ParentWidgetOf(parent), this);
    QObject::connect(w->Edit(), &QLineEdit::textChanged, w, [this] { Fire(OnChange, this); });
    SetWidget(w);
    SetText("0");
}

std::string TSpinEdit::Text() const { return StdStr(Box(Widget())->Edit()->text()); }

void TSpinEdit::SetText(const std::string& text) { Box(Widget())->Edit()->setText(QStr(text)); }

int TSpinEdit::Value() const
{
    // Text that is not an integer, or that lies outside int, reads as the minimum.
    const auto v = platform::TryStrToInt(platform::Trim(Text()));
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return min_;
    return static_cast<int>(*v);
}

int TSpinEdit::CheckValue(int value) const
{
    // The default range 0..0 falls in this case, so a new spin edit limits nothing until a range
    // is set.
    if (max_ == min_)
        return value;
    return std::max(min_, std::min(max_, value));
}

void TSpinEdit::SetValue(int value) { SetText(platform::IntToStr(CheckValue(value))); }

// A length of 0 or less sets 32767.
void TSpinEdit::SetMaxLength(int length) { Box(Widget())->Edit()->setMaxLength(length > 0 ? length : 32767); }

bool TSpinEdit::WidgetEvent(QObject* watched, QEvent* event)
{
    const bool eaten = TControl::WidgetEvent(watched, event);
    // The base handler runs first, so OnExit sees the text as typed. Only then is an integer
    // outside the range clamped: range 1..10 with "25" becomes "10". A non-number reads as the
    // minimum, which CheckValue leaves as it is, so such text stays as typed.
    if (event->type() == QEvent::FocusOut && CheckValue(Value()) != Value())
        SetValue(Value());
    return eaten;
}

}  // namespace ui
