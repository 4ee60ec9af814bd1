#pragma once
// Controls that hold lists of text: radio group, combo box, list box and memo.
#include <string>
#include <vector>

#include "platform/ui/control.h"

class QButtonGroup;

namespace ui {

// Items are placed top to bottom, column after column; the item order is the index order.
class TRadioGroup : public TControl {
public:
    TRadioGroup(TComponent* owner, TWinControl* parent);
    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return items_; }
    void SetColumns(int columns);
    int ItemIndex() const;
    // -1 checks none.
    void SetItemIndex(int index);
    // A choice of item as the user makes it: the index changes and OnClick runs.
    void SelectByUser(int index);

protected:
    void ApplyCaption() override;

private:
    void PlaceButtons();
    std::vector<std::string> items_;
    QButtonGroup* group_ = nullptr;
    int columns_ = 1;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TControl {
public:
    TComboBox(TComponent* owner, TWinControl* parent, TComboBoxStyle style = TComboBoxStyle::csDropDown);
    TComboBoxStyle Style() const { return style_; }
    void SetItems(const std::vector<std::string>& items);
    int ItemCount() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::string Text() const;
    void SetText(const std::string& text);
    TNotifyEvent OnChange;

private:
    TComboBoxStyle style_;
};

class TListBox : public TControl {
public:
    TListBox(TComponent* owner, TWinControl* parent);
    int Count() const;
    std::string Item(int index) const;
    void Add(const std::string& item);
    void Delete(int index);
    void Clear();
    // Case-insensitive (ASCII) search of a whole line; -1 when absent.
    int IndexOfText(const std::string& text) const;
    void SetMultiSelect(bool on);
    // The current item (the focused one), -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const;
    void DeleteSelected();
    // Updates suspended between the two calls are shown at once afterwards.
    void BeginUpdate();
    void EndUpdate();
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TControl {
public:
    TMemo(TComponent* owner, TWinControl* parent);
    int LineCount() const;
    std::string Line(int index) const;
    void AddLine(const std::string& line);
    void SetLines(const std::vector<std::string>& lines);
    void Clear();
    std::string Text() const;
    void SetReadOnly(bool readOnly);
    void SetScrollBars(TScrollStyle style);
};

}  // namespace ui
