#include "platform/ui/containers.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/qt_bridge.h"

namespace ui {

namespace {

// A panel shows its caption in the middle of its client area, like the original's panels.
class PanelWidget : public QFrame {
public:
    PanelWidget(QWidget* parent, const TPanel* panel) : QFrame(parent), panel_(panel) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        const QString text = QStr(panel_->Caption());
        if (text.isEmpty())
            return;
        QPainter p(this);
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        switch (panel_->Alignment()) {
        case TAlignment::taLeftJustify: flags |= Qt::AlignLeft; break;
        case TAlignment::taCenter: flags |= Qt::AlignHCenter; break;
        case TAlignment::taRightJustify: flags |= Qt::AlignRight; break;
        }
        p.drawText(contentsRect().adjusted(4, 0, -4, 0), flags, text);
    }

private:
    const TPanel* panel_;
};

}  // namespace

// ---- TPanel

TPanel::TPanel(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    auto* w = new PanelWidget(ParentWidgetOf(parent), this);
    SetWidget(w);
    WatchClientResize(w);
    SetBevels(TBevelCut::bvRaised, TBevelCut::bvNone);
}

void TPanel::SetBevels(TBevelCut outer, TBevelCut inner)
{
    auto* f = static_cast<QFrame*>(Widget());
    const int count = (outer != TBevelCut::bvNone) + (inner != TBevelCut::bvNone);
    if (count == 0) {
        f->setFrameStyle(QFrame::NoFrame);
    } else {
        const TBevelCut first = outer != TBevelCut::bvNone ? outer : inner;
        f->setFrameStyle(QFrame::Panel | (first == TBevelCut::bvLowered ? QFrame::Sunken : QFrame::Raised));
        f->setLineWidth(count);
    }
    AlignControls();
}

void TPanel::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    Widget()->update();
}

void TPanel::ApplyCaption() { Widget()->update(); }

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    auto* w = new QGroupBox(ParentWidgetOf(parent));
    SetWidget(w);
    WatchClientResize(w);
}

platform::TRect TGroupBox::ClientRect() const
{
    const QWidget* w = Widget();
    const int top = w->fontMetrics().height() + 4;
    return {Padding().Left + 6, Padding().Top + top, w->width() - 6 - Padding().Right,
            w->height() - 6 - Padding().Bottom};
}

void TGroupBox::ApplyCaption() { static_cast<QGroupBox*>(Widget())->setTitle(QStr(Caption())); }

// ---- TScrollBox

TScrollBox::TScrollBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    area_ = new QScrollArea(ParentWidgetOf(parent));
    area_->setWidgetResizable(false);
    content_ = new QWidget;
    area_->setWidget(content_);
    SetWidget(area_);
    WatchClientResize(area_->viewport());
}

platform::TRect TScrollBox::ClientRect() const
{
    const QSize v = area_->viewport()->size();
    return {0, 0, v.width(), v.height()};
}

void TScrollBox::AlignControls()
{
    // The content is the visible area, or larger where an unaligned child reaches past it.
    QSize need = area_->viewport()->size();
    for (TControl* c : Controls())
        if (c->Align() == TAlign::alNone && c->Visible())
            need = need.expandedTo(QSize(c->Left() + c->Width(), c->Top() + c->Height()));
    if (content_->size() != need)
        content_->resize(need);
    TWinControl::AlignControls();
}

// ---- TPageControl

TPageControl::TPageControl(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    auto* w = new QWidget(ParentWidgetOf(parent));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new QTabBar(w);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    stack_ = new QStackedWidget(w);
    stack_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    layout->addWidget(tabs_);
    layout->addWidget(stack_, 1);
    QObject::connect(tabs_, &QTabBar::currentChanged, w, [this](int i) { TabChanged(i); });
    SetWidget(w);
}

QWidget* TPageControl::ClientWidget() const { return stack_; }

void TPageControl::AddPage(TTabSheet* page, QWidget* widget)
{
    switching_ = true;
    pages_.push_back(page);
    stack_->addWidget(widget);
    tabs_->addTab(QStr(page->Caption()));
    switching_ = false;
    if (pages_.size() == 1)
        SetActivePageIndex(0);
}

void TPageControl::SetCaptionOf(TTabSheet* page)
{
    const int i = page->PageIndex();
    if (i >= 0)
        tabs_->setTabText(i, QStr(page->Caption()));
}

int TPageControl::ActivePageIndex() const { return stack_->currentIndex(); }

TTabSheet* TPageControl::ActivePage() const
{
    const int i = ActivePageIndex();
    return i >= 0 && i < PageCount() ? pages_[static_cast<size_t>(i)] : nullptr;
}

void TPageControl::SetActivePageIndex(int index)
{
    if (index < 0 || index >= PageCount())
        return;
    switching_ = true;
    tabs_->setCurrentIndex(index);
    stack_->setCurrentIndex(index);
    switching_ = false;
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    if (page)
        SetActivePageIndex(page->PageIndex());
}

bool TPageControl::SelectPageByUser(int index)
{
    if (index < 0 || index >= PageCount())
        return false;
    tabs_->setCurrentIndex(index);
    return ActivePageIndex() == index;
}

void TPageControl::TabChanged(int index)
{
    if (switching_ || index == stack_->currentIndex())
        return;
    bool allow = true;
    if (OnChanging)
        Invoke([&] { OnChanging(this, allow); });
    if (!allow) {
        // Put the tab back where the page still is.
        switching_ = true;
        tabs_->setCurrentIndex(stack_->currentIndex());
        switching_ = false;
        return;
    }
    stack_->setCurrentIndex(index);
    Fire(OnChange, this);
}

// ---- TTabSheet

TTabSheet::TTabSheet(TComponent* owner, TPageControl* pageControl)
    : TWinControl(owner, pageControl), pageControl_(pageControl)
{
    auto* w = new QWidget;
    pageControl_->AddPage(this, w);
    SetWidget(w, false);
    WatchClientResize(w);
}

int TTabSheet::PageIndex() const
{
    const auto& pages = pageControl_->pages_;
    const auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetVisible(bool) {}

void TTabSheet::ApplyCaption() { pageControl_->SetCaptionOf(this); }

// ---- TSplitter

TSplitter::TSplitter(TComponent* owner, TWinControl* parent, TOrientation orientation)
    : TWinControl(owner, parent)
{
    splitter_ = new QSplitter(orientation == TOrientation::Vertical ? Qt::Vertical : Qt::Horizontal,
                              ParentWidgetOf(parent));
    splitter_->setChildrenCollapsible(false);
    SetWidget(splitter_);
    first_ = InsertComponent(std::make_unique<TSplitterPane>(this, this));
    second_ = InsertComponent(std::make_unique<TSplitterPane>(this, this));
    splitter_->setStretchFactor(0, 7);
    splitter_->setStretchFactor(1, 3);
    AddHook(splitter_, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            ApplyPendingPosition();
        return false;
    });
}

int TSplitter::Position() const
{
    if (pendingPosition_ >= 0)
        return pendingPosition_;
    const QList<int> sizes = splitter_->sizes();
    return sizes.isEmpty() ? 0 : sizes.front();
}

void TSplitter::SetPosition(int position)
{
    pendingPosition_ = std::max(0, position);
    ApplyPendingPosition();
}

void TSplitter::ApplyPendingPosition()
{
    const int total = splitter_->orientation() == Qt::Vertical ? splitter_->height() : splitter_->width();
    if (pendingPosition_ < 0 || total <= splitter_->handleWidth() || !splitter_->isVisible())
        return;
    const int room = total - splitter_->handleWidth();
    const int first = std::min(pendingPosition_, room);
    pendingPosition_ = -1;
    splitter_->setSizes({first, room - first});
}

TSplitterPane::TSplitterPane(TComponent* owner, TSplitter* splitter) : TWinControl(owner, splitter)
{
    auto* w = new QWidget;
    static_cast<QSplitter*>(splitter->Widget())->addWidget(w);
    SetWidget(w);
    WatchClientResize(w);
}

}  // namespace ui
