#pragma once
// The integer spin edit. Its text may hold anything typed or set; Value reads it as a
// number (the minimum when it is none) and SetValue keeps numbers within the range.
// Leaving the edit puts an integer outside the range back inside it, after OnExit ran.
#include <string>

#include "platform/ui/control.h"

namespace ui {

class TSpinEdit : public TControl {
public:
    TSpinEdit(TComponent* owner, TWinControl* parent);

    std::string Text() const;
    void SetText(const std::string& text);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    void SetMinValue(int v) { min_ = v; }
    void SetMaxValue(int v) { max_ = v; }
    void SetRange(int minValue, int maxValue)
    {
        min_ = minValue;
        max_ = maxValue;
    }
    int Increment = 1;

    int Value() const;
    void SetValue(int value);
    // The value within the range; a range whose ends are equal does not limit.
    int CheckValue(int value) const;
    void SetMaxLength(int length);

    TNotifyEvent OnChange;

protected:
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    int min_ = 0;
    int max_ = 0;
};

}  // namespace ui
