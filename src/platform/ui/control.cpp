/*
 * Wraps each control around one Qt widget and keeps the control's recorded state (bounds asked
 * for, alignment, visibility, enabled, hint, font) beside the widget's actual state, pushing
 * changes to the widget only when one is attached. An event hook on the widget turns Qt focus and
 * mouse events into the OnEnter, OnExit, OnClick and OnDblClick handlers, and each handler runs
 * through Invoke so its exceptions reach the error hook. A TWinControl keeps a list of child
 * controls that register themselves on construction. Any change that affects layout calls the
 * parent's AlignControls, which fits aligned children into its client rectangle.
 */
#include "platform/ui/control.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

#include "platform/ui/qt_bridge.h"

namespace ui {

namespace {

// Null until SetHandlerErrorHook is called; while it is null, handler errors are caught and
// dropped.
THandlerErrorHook handlerError = nullptr;

void ReportHandlerError(const std::string& message)
{
    if (handlerError)
        handlerError(message);
}

}  // namespace

void SetHandlerErrorHook(THandlerErrorHook hook) { handlerError = hook; }

void Invoke(const std::function<void()>& fn)
{
    // Nothing is rethrown: a std::exception forwards its what() text, and anything else forwards a
    // fixed message.
    try {
        fn();
    } catch (const std::exception& e) {
        ReportHandlerError(e.what());
    } catch (...) {
        ReportHandlerError("未知错误");
    }
}

void Fire(const TNotifyEvent& handler, TComponent* sender)
{
    // An empty handler is skipped; capturing by reference is fine because Invoke runs the lambda
    // before returning.
    if (handler)
        Invoke([&] { handler(sender); });
}

TControl::TControl(TComponent* owner, TWinControl* parent) : TComponent(owner), parent_(parent)
{
    // Joining the parent's list here is paired with leaving it in the destructor, so the list
    // never holds a destroyed control.
    if (parent_)
        parent_->InsertControl(this);
}

TControl::~TControl()
{
    // Leave the parent first so a realign during teardown cannot reach this control.
    if (parent_)
        parent_->RemoveControl(this);
    if (widget_) {
        // Nothing of a half-destroyed control may run while Qt tears the widget down.
        QWidget* w = widget_.data();
        for (QObject* o : w->findChildren<QObject*>())
            o->blockSignals(true);
        // Hooks go before the widget so their filters cannot call WidgetEvent on this
        // half-destroyed control; QPointer yields null for a hook already gone, and deleting null
        // does nothing.
        for (const QPointer<QObject>& h : hooks_)
            delete h.data();
        w->blockSignals(true);
        delete w;
    }
}

QWidget* TControl::ParentWidgetOf(TWinControl* parent) { return parent ? parent->ClientWidget() : nullptr; }

void TControl::SetWidget(QWidget* widget, bool applyVisibility)
{
    widget_ = widget;
    // The asked size starts as the widget's current size, so aligning before any SetBounds uses
    // the widget's own size.
    askedWidth_ = widget->width();
    askedHeight_ = widget->height();
    AddHook(widget, [this](QObject* o, QEvent* e) { return WidgetEvent(o, e); });
    // Without a parent (a form), neither visibility nor realignment is applied here.
    if (parent_) {
        if (applyVisibility)
            widget->setVisible(visible_);
        RealignParent();
    }
}

void TControl::HookMouseOf(QWidget* widget)
{
    // Same handler as the main widget, so clicks and double clicks on this sub-widget fire the
    // control's handlers.
    AddHook(widget, [this](QObject* o, QEvent* e) { return WidgetEvent(o, e); });
}

void TControl::AddHook(QObject* watched, std::function<bool(QObject*, QEvent*)> handler)
{
    auto* hook = new EventHook(watched, std::move(handler));
    watched->installEventFilter(hook);
    // Kept as QPointer so the destructor deletes only hooks that still exist.
    hooks_.emplace_back(hook);
}

bool TControl::WidgetEvent(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        Fire(OnEnter, this);
        break;
    case QEvent::FocusOut: {
        // Leaving the window or opening a menu is not leaving the control.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        // Only a real focus move fires OnExit; switching to another window or opening a popup does
        // not.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            Fire(OnExit, this);
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Fire(OnDblClick, this);
        break;
    case QEvent::MouseButtonRelease:
        // The release must fall inside the widget's rectangle, so pressing and dragging off before
        // releasing gives no click; a disabled control never clicks.
        if (clickOnRelease_ && enabled_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            widget_ && widget_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            Fire(OnClick, this);
        break;
    default:
        break;
    }
    // Always false: the widget still receives every event.
    return false;
}

// Each of these reports 0 while no widget is attached.
int TControl::Left() const { return widget_ ? widget_->x() : 0; }
int TControl::Top() const { return widget_ ? widget_->y() : 0; }
int TControl::Width() const { return widget_ ? widget_->width() : 0; }
int TControl::Height() const { return widget_ ? widget_->height() : 0; }

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes clamp to 0, e.g. SetBounds(10, 10, -5, 20) records 0 by 20.
    askedWidth_ = std::max(0, width);
    askedHeight_ = std::max(0, height);
    SetGeometry(left, top, askedWidth_, askedHeight_);
    // The parent may then override these bounds if the control is aligned.
    RealignParent();
}

void TControl::SetGeometry(int left, int top, int width, int height)
{
    if (widget_)
        widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void TControl::RealignParent()
{
    if (parent_)
        parent_->AlignControls();
}

void TControl::SetAlign(TAlign align)
{
    align_ = align;
    RealignParent();
}

void TControl::SetVisible(bool visible)
{
    // Hidden children are skipped by AlignControls, so the parent re-lays its other children.
    visible_ = visible;
    if (widget_)
        widget_->setVisible(visible);
    RealignParent();
}

void TControl::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (widget_)
        widget_->setEnabled(enabled);
}

void TControl::SetHint(const std::string& hint)
{
    hint_ = hint;
    // The hint is kept even while hidden; SetShowHint(true) applies it later.
    if (widget_ && showHint_)
        widget_->setToolTip(QStr(hint));
}

void TControl::SetShowHint(bool show)
{
    showHint_ = show;
    if (widget_)
        widget_->setToolTip(show ? QStr(hint_) : QString());
}

void TControl::SetCaption(const std::string& caption)
{
    caption_ = caption;
    ApplyCaption();
}

platform::TFont TControl::Font() const
{
    // With no font of its own the control inherits up the parent chain, ending at a default TFont.
    if (font_)
        return *font_;
    if (parent_)
        return parent_->Font();
    return platform::TFont{};
}

void TControl::SetFont(const platform::TFont& font)
{
    font_ = font;
    if (!widget_)
        return;
    widget_->setFont(ToQFont(font));
    // The font colour goes to the window, text and button text roles, so labels, edits and buttons
    // all take it.
    QPalette p = widget_->palette();
    const QColor c = ToQColor(font.Color);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    widget_->setPalette(p);
}

void TControl::SetCursor(TCursor cursor)
{
    if (!widget_)
        return;
    // Any cursor other than crHandPoint falls back to the inherited cursor.
    if (cursor == TCursor::crHandPoint)
        widget_->setCursor(Qt::PointingHandCursor);
    else
        widget_->unsetCursor();
}

void TControl::SetFocus()
{
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const { return widget_ && widget_->hasFocus(); }

bool TControl::CanFocus() const
{
    // Uses the recorded visible_ and enabled_ flags, not the widget's actual on-screen state.
    return widget_ && visible_ && enabled_ && widget_->focusPolicy() != Qt::NoFocus;
}

void TControl::Click() { Fire(OnClick, this); }

// ---- TWinControl

TWinControl::~TWinControl()
{
    // What this control owns goes while it can still be told; children it does not own
    // lose their widgets with ours and must not call back.
    DestroyComponents();
    // Children that outlive this container get a null parent, so their destructors skip
    // RemoveControl on it.
    for (TControl* c : controls_)
        c->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl* control) { controls_.push_back(control); }

void TWinControl::RemoveControl(TControl* control)
{
    // Erase-remove drops every entry of the control, including duplicates.
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

platform::TRect TWinControl::ClientRect() const
{
    QWidget* c = ClientWidget();
    if (!c)
        return {};
    const QRect r = c->contentsRect();
    // Padding shrinks the contents rectangle, e.g. contents (0,0,200,100) with padding 5 on each
    // side gives Left 5, Top 5, Right 195, Bottom 95.
    return {r.left() + padding_.Left, r.top() + padding_.Top, r.left() + r.width() - padding_.Right,
            r.top() + r.height() - padding_.Bottom};
}

void TWinControl::SetPadding(const TPadding& padding)
{
    padding_ = padding;
    AlignControls();
}

void TWinControl::SetGeometry(int left, int top, int width, int height)
{
    TControl::SetGeometry(left, top, width, height);
    // A container that is resized re-lays its own children.
    AlignControls();
}

void TWinControl::WatchClientResize(QWidget* widget)
{
    AddHook(widget, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize)
            AlignControls();
        // The resize is not eaten, so the widget still handles it.
        return false;
    });
}

void TWinControl::AlignControls()
{
    // Re-entry while children are being placed is ignored, as is a container with no client
    // widget.
    if (aligning_ || !ClientWidget())
        return;
    aligning_ = true;
    const platform::TRect r = ClientRect();
    int x = r.Left, y = r.Top, right = r.Right, bottom = r.Bottom;
    // Passes run in this fixed order, so the order of controls_ matters only within one alignment;
    // e.g. client 200 by 100, a top child asking 30 and a left child asking 50 give top
    // (0,0,200,30), left (0,30,50,70), and the client child (50,30,150,70).
    for (TAlign a : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (TControl* c : controls_) {
            if (c->align_ != a || !c->visible_ || !c->widget_)
                continue;
            // The remaining area never goes negative once the edges meet.
            const int w = std::max(0, right - x), h = std::max(0, bottom - y);
            switch (a) {
            case TAlign::alTop: {
                // The asked height is kept but capped by the space left, e.g. asking 150 with 100
                // left gives 100.
                const int ch = std::min(c->askedHeight_, h);
                c->SetGeometry(x, y, w, ch);
                y += ch;
                break;
            }
            case TAlign::alBottom: {
                const int ch = std::min(c->askedHeight_, h);
                c->SetGeometry(x, bottom - ch, w, ch);
                bottom -= ch;
                break;
            }
            case TAlign::alLeft: {
                const int cw = std::min(c->askedWidth_, w);
                c->SetGeometry(x, y, cw, h);
                x += cw;
                break;
            }
            case TAlign::alRight: {
                const int cw = std::min(c->askedWidth_, w);
                c->SetGeometry(right - cw, y, cw, h);
                right -= cw;
                break;
            }
            // alClient does not shrink the remaining area, so several client children overlap in
            // the same rectangle.
            case TAlign::alClient:
                c->SetGeometry(x, y, w, h);
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
    aligning_ = false;
}

}  // namespace ui
