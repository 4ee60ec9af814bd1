#pragma once
// Containers: panel, group box, scroll box, page control with its tab sheets, and the
// two-pane splitter.
#include <vector>

#include "platform/ui/control.h"

class QTabBar;
class QStackedWidget;
class QScrollArea;
class QSplitter;

namespace ui {

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    TPanel(TComponent* owner, TWinControl* parent);
    void SetBevels(TBevelCut outer, TBevelCut inner);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);

protected:
    void ApplyCaption() override;

private:
    TAlignment alignment_ = TAlignment::taCenter;
};

class TGroupBox : public TWinControl {
public:
    TGroupBox(TComponent* owner, TWinControl* parent);
    platform::TRect ClientRect() const override;

protected:
    void ApplyCaption() override;
};

// Aligned children fill the visible area; others may reach past it and scroll.
class TScrollBox : public TWinControl {
public:
    TScrollBox(TComponent* owner, TWinControl* parent);
    QWidget* ClientWidget() const override { return content_; }
    platform::TRect ClientRect() const override;
    void AlignControls() override;

private:
    QScrollArea* area_ = nullptr;
    QWidget* content_ = nullptr;
};

class TTabSheet;
using TTabChangingEvent = std::function<void(TComponent* sender, bool& allowChange)>;

class TPageControl : public TWinControl {
public:
    TPageControl(TComponent* owner, TWinControl* parent);
    QWidget* ClientWidget() const override;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
    int ActivePageIndex() const;
    TTabSheet* ActivePage() const;
    // Switching by code asks nobody.
    void SetActivePageIndex(int index);
    void SetActivePage(TTabSheet* page);
    // A switch as the user makes it with the tabs: OnChanging may refuse it. True when it happened.
    bool SelectPageByUser(int index);
    // Tabs in as many rows as their captions need instead of one row with scroll arrows.
    void SetMultiLine(bool multiLine);
    bool MultiLine() const { return rows_ != nullptr; }
    // The strip that holds the tabs, and where a tab lies, in the control's own coordinates.
    platform::TRect TabStripRect() const;
    platform::TRect TabRect(int index) const;

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

private:
    void AddPage(TTabSheet* page, QWidget* widget);
    void TabChanged(int index);
    void SetCaptionOf(TTabSheet* page);

    QTabBar* tabs_ = nullptr;
    QWidget* rows_ = nullptr;  // the multi-line strip, when there is one
    QStackedWidget* stack_ = nullptr;
    std::vector<TTabSheet*> pages_;
    bool switching_ = false;
    friend class TTabSheet;
};

class TTabSheet : public TWinControl {
public:
    TTabSheet(TComponent* owner, TPageControl* pageControl);
    TPageControl* PageControl() const { return pageControl_; }
    int PageIndex() const;
    // The page control decides which page shows.
    void SetVisible(bool visible) override;

protected:
    void ApplyCaption() override;

private:
    TPageControl* pageControl_;
};

class TSplitterPane;

// Upper and lower (or left and right) panes with a movable bar; Position is the size
// of the first pane in pixels.
class TSplitter : public TWinControl {
public:
    enum class TOrientation { Horizontal, Vertical };
    TSplitter(TComponent* owner, TWinControl* parent, TOrientation orientation = TOrientation::Vertical);
    TSplitterPane* UpperLeft() const { return first_; }
    TSplitterPane* LowerRight() const { return second_; }
    int Position() const;
    void SetPosition(int position);

private:
    void ApplyPendingPosition();
    QSplitter* splitter_ = nullptr;
    TSplitterPane* first_ = nullptr;
    TSplitterPane* second_ = nullptr;
    int pendingPosition_ = -1;
};

class TSplitterPane : public TWinControl {
public:
    TSplitterPane(TComponent* owner, TSplitter* splitter);
};

}  // namespace ui
