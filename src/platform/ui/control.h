#pragma once
// Visual controls: a control owns one Qt widget and places it on its parent. Containers
// (TWinControl) lay out their children the way the original forms expect: aligned
// children fill the top, bottom, left, right and then the rest of the client area in
// that order; the others keep the position they were given.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/ui/component.h"

class QWidget;
class QObject;
class QEvent;

namespace ui {

class TWinControl;

using TNotifyEvent = std::function<void(TComponent* sender)>;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TCursor { crDefault, crHandPoint };
enum class TAlignment { taLeftJustify, taCenter, taRightJustify };

// Runs fn; an exception it lets escape goes to the error hook (the application's error box)
// instead of ending the program. Every handler the window layer calls from a Qt event goes
// through here.
void Invoke(const std::function<void()>& fn);
// The application sets the hook when it starts; controls know nothing above them.
using THandlerErrorHook = void (*)(const std::string& message);
void SetHandlerErrorHook(THandlerErrorHook hook);
// Invokes a notify handler when one is assigned.
void Fire(const TNotifyEvent& handler, TComponent* sender);

class TControl : public TComponent {
public:
    TControl(TComponent* owner, TWinControl* parent);
    ~TControl() override;

    QWidget* Widget() const { return widget_; }
    // The window handle the message hook compares and message boxes are owned by.
    void* Handle() const { return widget_.data(); }
    TWinControl* Parent() const { return parent_; }

    virtual int Left() const;
    virtual int Top() const;
    virtual int Width() const;
    virtual int Height() const;
    // The bounds the control asks for; an aligned control keeps the asked height (top and
    // bottom) or width (left and right) however often its parent squeezes it.
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);

    virtual std::string Caption() const { return caption_; }
    virtual void SetCaption(const std::string& caption);

    // The control's font, or its parent's while it has none of its own.
    platform::TFont Font() const;
    void SetFont(const platform::TFont& font);
    bool HasOwnFont() const { return font_.has_value(); }

    void SetCursor(TCursor cursor);
    virtual void SetFocus();
    bool Focused() const;
    bool CanFocus() const;

    // A click as the user makes it: the handler runs and its errors go to the error box.
    virtual void Click();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    // Takes the control's widget (owned from now on) and hooks its events. A widget whose
    // visibility its container manages (a page of a page control) keeps it.
    void SetWidget(QWidget* widget, bool applyVisibility = true);
    // Where a new child of parent puts its widget.
    static QWidget* ParentWidgetOf(TWinControl* parent);
    // Labels and panels have no click signal: a left release over them is the click.
    void SetClickOnMouseRelease(bool on) { clickOnRelease_ = on; }
    // The widget whose mouse events count (a list's viewport, for instance).
    void HookMouseOf(QWidget* widget);
    // Watches events of a widget of this control; the hook goes before the control does.
    void AddHook(QObject* watched, std::function<bool(QObject*, QEvent*)> handler);
    // Focus, mouse and other events of the widget; true eats the event.
    virtual bool WidgetEvent(QObject* watched, QEvent* event);
    // Applies bounds to the widget without recording them as asked for.
    virtual void SetGeometry(int left, int top, int width, int height);
    virtual void ApplyCaption() {}
    void RealignParent();

private:
    TWinControl* parent_;
    QPointer<QWidget> widget_;
    TAlign align_ = TAlign::alNone;
    bool visible_ = true;
    bool enabled_ = true;
    bool showHint_ = false;
    bool clickOnRelease_ = false;
    int askedWidth_ = 0;
    int askedHeight_ = 0;
    std::string hint_;
    std::string caption_;
    std::optional<platform::TFont> font_;
    std::vector<QPointer<QObject>> hooks_;
    friend class TWinControl;
    friend class TForm;
};

struct TPadding {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;
    ~TWinControl() override;

    const std::vector<TControl*>& Controls() const { return controls_; }
    int ControlCount() const { return static_cast<int>(controls_.size()); }

    // The widget children are placed on, and the part of it aligned children share.
    virtual QWidget* ClientWidget() const { return Widget(); }
    virtual platform::TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }

    // Places the aligned children again; runs on every resize of the client area.
    virtual void AlignControls();
    void SetPadding(const TPadding& padding);
    const TPadding& Padding() const { return padding_; }

protected:
    void SetGeometry(int left, int top, int width, int height) override;
    // Qt resizes some client widgets itself (pages, splitter panes, scroll viewports): follow it.
    void WatchClientResize(QWidget* widget);

private:
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
    TPadding padding_;
    bool aligning_ = false;
    friend class TControl;
};

}  // namespace ui
