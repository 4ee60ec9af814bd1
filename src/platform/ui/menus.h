#pragma once
// The popup menu and its items. Items are components of the form (they have names the
// settings use) and belong to one menu; a caption of "-" makes a separator.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"

class QMenu;
class QAction;

namespace ui {

class TMenuItem;

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    const std::vector<TMenuItem*>& Items() const { return items_; }
    // OnPopup runs, then the menu opens at the screen position without waiting for a choice.
    void Popup(int x, int y);
    bool IsOpen() const;
    void CloseMenu();
    QMenu* Menu() const { return menu_.get(); }
    TNotifyEvent OnPopup;

private:
    std::unique_ptr<QMenu> menu_;
    std::vector<TMenuItem*> items_;
    friend class TMenuItem;
};

class TMenuItem : public TComponent {
public:
    TMenuItem(TComponent* owner, TPopupMenu* menu);
    ~TMenuItem() override;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const;
    void SetChecked(bool checked);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    // A choice of the item as the user makes it (nothing when disabled).
    void Click();
    TNotifyEvent OnClick;

private:
    TPopupMenu* menu_;
    QAction* action_;
    std::string caption_;
    friend class TPopupMenu;
};

}  // namespace ui
