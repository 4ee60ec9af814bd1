/*
 * Wraps Qt widgets as the list controls. Each constructor creates its widget under the parent's
 * widget and hands it to SetWidget, and every later call casts Widget() back to that type. The
 * radio group keeps its item texts itself and lays out its buttons by hand, doing it again on
 * resize and font change. The combo box, list box and memo keep their contents only in the Qt
 * widget, so their reads query it directly. Qt signals reach the On... handlers through Fire.
 */
#include "platform/ui/list_controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <algorithm>

#include "platform/delphi_math.h"
#include "platform/ui/qt_bridge.h"

namespace ui {

// ---- TRadioGroup

TRadioGroup::TRadioGroup(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QGroupBox(ParentWidgetOf(parent));
    group_ = new QButtonGroup(w);
    group_->setExclusive(true);
    // idClicked comes from a user click and from click() in SelectByUser, but not from setChecked,
    // so SetItemIndex never runs OnClick.
    QObject::connect(group_, &QButtonGroup::idClicked, w, [this](int) { Fire(OnClick, this); });
    AddHook(w, [this](QObject*, QEvent* e) {
        // The buttons are placed by hand rather than by a layout, so they must be placed again
        // when the box size or the title's font height changes; returning false lets the group box
        // handle the event as well.
        if (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)
            PlaceButtons();
        return false;
    });
    SetWidget(w);
}

void TRadioGroup::ApplyCaption() { static_cast<QGroupBox*>(Widget())->setTitle(QStr(Caption())); }

void TRadioGroup::SetItems(const std::vector<std::string>& items)
{
    // Old buttons are removed and deleted before the new ones are made, so button ids 0..n-1
    // always match the item indexes.
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    items_ = items;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto* b = new QRadioButton(QStr(items_[i]), Widget());
        group_->addButton(b, static_cast<int>(i));
        // Children added to a group box that is already visible stay hidden unless shown.
        b->show();
    }
    PlaceButtons();
}

void TRadioGroup::SetColumns(int columns)
{
    columns_ = std::max(1, columns);
    PlaceButtons();
}

void TRadioGroup::PlaceButtons()
{
    const int n = static_cast<int>(items_.size());
    if (n == 0)
        return;
    QWidget* w = Widget();
    // Rows start below the group box title: one font line plus 2 pixels.
    const int top = w->fontMetrics().height() + 2;
    const int left = 8;
    const int clientW = std::max(1, w->width() - left - 4);
    const int clientH = std::max(1, w->height() - top - 4);
    // Division rounded up: 5 items in 2 columns give 3 per column, so item 3 lands in column 1,
    // row 0, and the last column holds 2.
    const int perColumn = (n + columns_ - 1) / columns_;
    const int colW = clientW / columns_;
    const int rowH = clientH / perColumn;
    for (int i = 0; i < n; ++i) {
        QAbstractButton* b = group_->button(i);
        const int col = i / perColumn, row = i % perColumn;
        // A button is never taller than its row, and in a taller row it is centred vertically.
        const int h = std::min(rowH, b->sizeHint().height());
        b->setGeometry(left + col * colW, top + row * rowH + (rowH - h) / 2, colW, h);
    }
}

// checkedId is -1 when no button is checked.
int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(items_.size())) {
        group_->button(index)->setChecked(true);
        return;
    }
    // Qt ignores unchecking the checked button of an exclusive group, so exclusivity is lifted
    // just long enough to clear it; any out-of-range index therefore checks none.
    if (QAbstractButton* b = group_->checkedButton()) {
        group_->setExclusive(false);
        b->setChecked(false);
        group_->setExclusive(true);
    }
}

void TRadioGroup::SelectByUser(int index)
{
    // An index with no button does nothing; click() checks the button and emits the click that
    // runs OnClick.
    if (QAbstractButton* b = group_->button(index))
        b->click();
}

// ---- TComboBox

TComboBox::TComboBox(TComponent* owner, TWinControl* parent, TComboBoxStyle style)
    : TControl(owner, parent), style_(style)
{
    auto* w = new QComboBox(ParentWidgetOf(parent));
    // Only csDropDown lets the user type; csDropDownList only picks from the items.
    w->setEditable(style == TComboBoxStyle::csDropDown);
    // OnChange follows the shown text, so it runs for typing as well as for a new selection.
    QObject::connect(w, &QComboBox::currentTextChanged, w, [this] { Fire(OnChange, this); });
    SetWidget(w);
}

void TComboBox::SetItems(const std::vector<std::string>& items)
{
    auto* w = static_cast<QComboBox*>(Widget());
    // clear() wipes the edit text too, so the text is saved first and put back for csDropDown; a
    // list-style combo ends with nothing selected instead.
    const QString text = w->currentText();
    w->clear();
    for (const auto& s : items)
        w->addItem(QStr(s));
    if (style_ == TComboBoxStyle::csDropDown)
        w->setEditText(text);
    else
        w->setCurrentIndex(-1);
}

int TComboBox::ItemCount() const { return static_cast<QComboBox*>(Widget())->count(); }
int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Widget())->currentIndex(); }

void TComboBox::SetItemIndex(int index)
{
    auto* w = static_cast<QComboBox*>(Widget());
    // An out-of-range index becomes -1, which shows no selection.
    w->setCurrentIndex(index >= 0 && index < w->count() ? index : -1);
}

std::string TComboBox::Text() const { return StdStr(static_cast<QComboBox*>(Widget())->currentText()); }

void TComboBox::SetText(const std::string& text)
{
    auto* w = static_cast<QComboBox*>(Widget());
    // findText gives -1 for a text not in the list, which clears the selection.
    if (w->isEditable())
        w->setEditText(QStr(text));
    else
        w->setCurrentIndex(w->findText(QStr(text)));
}

// ---- TListBox

namespace {
QListWidget* List(QWidget* w) { return static_cast<QListWidget*>(w); }
}  // namespace

TListBox::TListBox(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QListWidget(ParentWidgetOf(parent));
    SetWidget(w);
    // A list widget's mouse events arrive at its viewport, not at the widget, so the hook goes
    // there.
    HookMouseOf(w->viewport());
}

int TListBox::Count() const { return List(Widget())->count(); }

std::string TListBox::Item(int index) const
{
    const QListWidgetItem* it = List(Widget())->item(index);
    // item() is null for an index out of range, which reads as an empty string.
    return it ? StdStr(it->text()) : std::string();
}

void TListBox::Add(const std::string& item) { List(Widget())->addItem(QStr(item)); }

// takeItem hands the item to the caller and returns null for a bad index; deleting null does
// nothing.
void TListBox::Delete(int index) { delete List(Widget())->takeItem(index); }

void TListBox::Clear() { List(Widget())->clear(); }

int TListBox::IndexOfText(const std::string& text) const
{
    // The first match is returned, so among duplicate lines the lowest index wins.
    for (int i = 0; i < Count(); ++i)
        if (platform::SameTextAscii(Item(i), text))
            return i;
    return -1;
}

void TListBox::SetMultiSelect(bool on)
{
    List(Widget())->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int TListBox::ItemIndex() const { return List(Widget())->currentRow(); }
void TListBox::SetItemIndex(int index) { List(Widget())->setCurrentRow(index); }

bool TListBox::Selected(int index) const
{
    const QListWidgetItem* it = List(Widget())->item(index);
    return it && it->isSelected();
}

void TListBox::SetSelected(int index, bool selected)
{
    if (QListWidgetItem* it = List(Widget())->item(index))
        it->setSelected(selected);
}

int TListBox::SelCount() const { return static_cast<int>(List(Widget())->selectedItems().size()); }

void TListBox::DeleteSelected()
{
    // Walking from the end means each deletion only shifts rows already visited: with rows 2 and 4
    // selected, 4 goes first and row 2 is still at index 2.
    for (int i = Count() - 1; i >= 0; --i)
        if (Selected(i))
            Delete(i);
}

void TListBox::BeginUpdate() { Widget()->setUpdatesEnabled(false); }
void TListBox::EndUpdate() { Widget()->setUpdatesEnabled(true); }

// ---- TMemo

namespace {
QPlainTextEdit* Edit(QWidget* w) { return static_cast<QPlainTextEdit*>(w); }
}  // namespace

TMemo::TMemo(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QPlainTextEdit(ParentWidgetOf(parent));
    SetWidget(w);
    // Starting with no horizontal bar means lines wrap from the first.
    SetScrollBars(TScrollStyle::ssNone);
}

int TMemo::LineCount() const
{
    const QString t = Edit(Widget())->toPlainText();
    // A text document always has at least one block, so empty text is counted here as zero lines
    // instead of one.
    return t.isEmpty() ? 0 : Edit(Widget())->document()->blockCount();
}

std::string TMemo::Line(int index) const
{
    const QTextBlock b = Edit(Widget())->document()->findBlockByNumber(index);
    // An out-of-range index gives an invalid block and so an empty string.
    return b.isValid() ? StdStr(b.text()) : std::string();
}

void TMemo::AddLine(const std::string& line) { Edit(Widget())->appendPlainText(QStr(line)); }

void TMemo::SetLines(const std::vector<std::string>& lines)
{
    Clear();
    for (const auto& l : lines)
        AddLine(l);
}

void TMemo::Clear() { Edit(Widget())->clear(); }

std::string TMemo::Text() const { return StdStr(Edit(Widget())->toPlainText()); }

void TMemo::SetReadOnly(bool readOnly) { Edit(Widget())->setReadOnly(readOnly); }

void TMemo::SetScrollBars(TScrollStyle style)
{
    auto* w = Edit(Widget());
    const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    w->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Without ssVertical or ssBoth the vertical bar still appears once the text overflows; it is
    // never forced off.
    w->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // Without a horizontal bar long lines wrap, as in the original memos.
    w->setLineWrapMode(h ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

}  // namespace ui
