/*
 * Builds popup menus on QMenu and QAction. The menu owns its QMenu and a list of its items, and
 * each item adds one QAction to that QMenu and registers itself in the list. Whichever of menu and
 * item is destroyed first unhooks itself from the other, and a triggered action runs the item's
 * OnClick.
 */
#include "platform/ui/menus.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "platform/ui/qt_bridge.h"

namespace ui {

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), menu_(std::make_unique<QMenu>()) {}

TPopupMenu::~TPopupMenu()
{
    // Items owned by the form may outlive the menu; they must not touch it any more.
    for (TMenuItem* item : items_)
        item->menu_ = nullptr;
    menu_->blockSignals(true);
}

void TPopupMenu::Popup(int x, int y)
{
    Fire(OnPopup, this);
    menu_->popup(QPoint(x, y));
}

bool TPopupMenu::IsOpen() const { return menu_->isVisible(); }
void TPopupMenu::CloseMenu() { menu_->hide(); }

TMenuItem::TMenuItem(TComponent* owner, TPopupMenu* menu)
    : TComponent(owner), menu_(menu), action_(new QAction(menu->Menu()))
{
    menu_->Menu()->addAction(action_);
    menu_->items_.push_back(this);
    QObject::connect(action_, &QAction::triggered, action_, [this] { Fire(OnClick, this); });
}

TMenuItem::~TMenuItem()
{
    // With no menu left, the action went with its parent QMenu, so there is nothing to delete.
    if (!menu_)
        return;
    auto& items = menu_->items_;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
    action_->blockSignals(true);
    delete action_;
}

void TMenuItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    // Qt styles draw a separator's text as a section title, so a separator carries none.
    const bool separator = caption == "-";
    action_->setSeparator(separator);
    action_->setText(separator ? QString() : QStr(caption));
}

bool TMenuItem::Checked() const { return action_->isChecked(); }

void TMenuItem::SetChecked(bool checked)
{
    // Checking makes the action checkable for good; unchecking an item that was never checked
    // leaves it a plain item.
    action_->setCheckable(checked || action_->isCheckable());
    action_->setChecked(checked);
}

bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
bool TMenuItem::Visible() const { return action_->isVisible(); }
void TMenuItem::SetVisible(bool visible) { action_->setVisible(visible); }

void TMenuItem::Click()
{
    // OnClick runs directly, without triggering the action.
    if (action_->isEnabled())
        Fire(OnClick, this);
}

}  // namespace ui
