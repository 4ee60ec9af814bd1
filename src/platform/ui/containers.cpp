/*
 * Wraps Qt widgets as the window layer's container controls; each constructor builds its widget
 * under the parent's client widget and hands it to SetWidget. The page control keeps a QTabBar, a
 * QStackedWidget and its pages_ list in step by index, and switching_ marks changes made by code
 * so TabChanged asks nobody. The optional multi-line strip draws the tabs itself but reads texts
 * and the current index from the hidden tab bar and sets its index on a click. The splitter holds
 * a requested position until its widget is shown and sized, then turns it into pane sizes.
 */
#include "platform/ui/containers.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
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
    // Caption and alignment are read from the panel on every paint, so setting either only needs a
    // repaint.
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
        // The text is kept 4 pixels in from each side of the contents rect, so it does not touch
        // the bevel.
        p.drawText(contentsRect().adjusted(4, 0, -4, 0), flags, text);
    }

private:
    const TPanel* panel_;
};


// Tabs in as many rows as their captions need, as a multi-line page control shows them:
// rows are filled in order, each stretched to the strip's width, and the row that holds
// the current tab lies next to the pages. The hidden tab bar stays the model: its texts,
// its current index and the switch a click asks of it.
class TabRows : public QWidget {
public:
    TabRows(QTabBar* model, QWidget* parent) : QWidget(parent), model_(model)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Height-for-width lets the layout give the strip as many tab rows as its current width
        // needs.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        QObject::connect(model_, &QTabBar::currentChanged, this, [this] { update(); });
    }

    bool hasHeightForWidth() const override { return true; }
    // The height is the row count times one tab height: three rows of 24 pixels give 72; no tabs
    // give 0.
    int heightForWidth(int width) const override { return static_cast<int>(Rows(width).size()) * TabHeight(); }
    QSize sizeHint() const override
    {
        // Before the strip has a width, 200 stands in so the hint still counts some rows.
        const int w = width() > 0 ? width() : 200;
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

    // Where each tab lies at the strip's present width.
    std::vector<QRect> Layout() const
    {
        std::vector<std::vector<int>> rows = Rows(width());
        // The current tab's row goes last, next to the pages; the rows above keep their order.
        const int current = model_->currentIndex();
        for (size_t r = 0; r < rows.size(); ++r) {
            if (std::find(rows[r].begin(), rows[r].end(), current) != rows[r].end()) {
                // The rotation moves the rows after the current one to the front. With rows A, B,
                // C and the current tab in B, the order becomes C, A, B.
                std::rotate(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(r) + 1, rows.end());
                break;
            }
        }
        std::vector<QRect> rects(static_cast<size_t>(model_->count()));
        const int h = TabHeight();
        for (size_t r = 0; r < rows.size(); ++r) {
            int used = 0;
            for (int i : rows[r])
                used += TabWidth(i);
            // Example: at width 300, tabs of 80 and 90 use 170, leaving 130 extra.
            const int extra = std::max(0, width() - used);
            int x = 0;
            for (size_t k = 0; k < rows[r].size(); ++k) {
                const int i = rows[r][k];
                // The room left over is shared out, the remainder to the first tabs.
                const int n = static_cast<int>(rows[r].size());
                // With 131 extra over 2 tabs, the first tab gets 66 and the second 65.
                const int share = extra / n + (static_cast<int>(k) < extra % n ? 1 : 0);
                const int w = TabWidth(i) + share;
                // Rects are stored by tab index rather than row position, so painting and
                // hit-testing look them up by index.
                rects[static_cast<size_t>(i)] = QRect(x, static_cast<int>(r) * h, w, h);
                x += w;
            }
        }
        return rects;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const std::vector<QRect> rects = Layout();
        const int current = model_->currentIndex();
        // The current tab last: a style may let it overlap its neighbours.
        std::vector<int> order;
        for (int i = 0; i < model_->count(); ++i)
            if (i != current)
                order.push_back(i);
        if (current >= 0)
            order.push_back(current);
        for (int i : order) {
            QStyleOptionTab opt;
            opt.initFrom(this);
            opt.shape = QTabBar::RoundedNorth;
            opt.text = model_->tabText(i);
            opt.rect = rects[static_cast<size_t>(i)];
            // Every tab is drawn as a middle tab, whatever its place in its row.
            opt.position = QStyleOptionTab::Middle;
            if (i == current)
                opt.state |= QStyle::State_Selected;
            else
                opt.state &= ~QStyle::State_Selected;
            style()->drawControl(QStyle::CE_TabBarTab, &opt, &painter, this);
        }
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const std::vector<QRect> rects = Layout();
        for (size_t i = 0; i < rects.size(); ++i)
            if (rects[i].contains(e->position().toPoint()))
                model_->setCurrentIndex(static_cast<int>(i));
    }

    // A new width can change the number of rows, so the layout must ask for the height again.
    void resizeEvent(QResizeEvent*) override { updateGeometry(); }

private:
    // A caption with a little room on either side.
    static constexpr int kPadding = 6;

    int TabWidth(int index) const { return fontMetrics().horizontalAdvance(model_->tabText(index)) + 2 * kPadding; }
    int TabHeight() const { return model_->sizeHint().height(); }

    std::vector<std::vector<int>> Rows(int width) const
    {
        std::vector<std::vector<int>> rows;
        int x = 0;
        for (int i = 0; i < model_->count(); ++i) {
            const int w = TabWidth(i);
            // A tab that does not fit starts a new row, but no row is left empty. At width 100,
            // tabs of 60, 60 and 120 give the rows [0], [1] and [2].
            if (rows.empty() || (x + w > width && !rows.back().empty())) {
                rows.emplace_back();
                x = 0;
            }
            rows.back().push_back(i);
            x += w;
        }
        return rows;
    }

    QTabBar* model_;
};

}  // namespace

// ---- TPanel

TPanel::TPanel(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    auto* w = new PanelWidget(ParentWidgetOf(parent), this);
    SetWidget(w);
    WatchClientResize(w);
    // A new panel starts with a raised outer bevel and no inner one.
    SetBevels(TBevelCut::bvRaised, TBevelCut::bvNone);
}

void TPanel::SetBevels(TBevelCut outer, TBevelCut inner)
{
    auto* f = static_cast<QFrame*>(Widget());
    // The number of bevels becomes the line width: both bevels give 2 pixels, one gives 1.
    const int count = (outer != TBevelCut::bvNone) + (inner != TBevelCut::bvNone);
    if (count == 0) {
        f->setFrameStyle(QFrame::NoFrame);
    } else {
        // A Qt frame has only one shade. The outer bevel decides it, and the inner one only when
        // the outer is none: an outer bvRaised with an inner bvLowered draws Raised at width 2.
        const TBevelCut first = outer != TBevelCut::bvNone ? outer : inner;
        f->setFrameStyle(QFrame::Panel | (first == TBevelCut::bvLowered ? QFrame::Sunken : QFrame::Raised));
        f->setLineWidth(count);
    }
    // The frame width has changed, so the children are aligned again.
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
    // The top leaves one line of title text plus 4 pixels. The sides and bottom leave 6 pixels,
    // all inside the padding.
    const int top = w->fontMetrics().height() + 4;
    return {Padding().Left + 6, Padding().Top + top, w->width() - 6 - Padding().Right,
            w->height() - 6 - Padding().Bottom};
}

void TGroupBox::ApplyCaption() { static_cast<QGroupBox*>(Widget())->setTitle(QStr(Caption())); }

// ---- TScrollBox

TScrollBox::TScrollBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    area_ = new QScrollArea(ParentWidgetOf(parent));
    // The content keeps the size AlignControls gives it instead of following the viewport, so
    // scroll bars appear when it is larger.
    area_->setWidgetResizable(false);
    content_ = new QWidget;
    area_->setWidget(content_);
    SetWidget(area_);
    // The visible area is the viewport, so its resizes are the ones that matter for alignment.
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
    // A stretch of 1 gives the stack all the height the tab strip does not take.
    layout->addWidget(stack_, 1);
    // This also fires for changes code makes; switching_ tells TabChanged to ignore those.
    QObject::connect(tabs_, &QTabBar::currentChanged, w, [this](int i) { TabChanged(i); });
    SetWidget(w);
}

QWidget* TPageControl::ClientWidget() const { return stack_; }

void TPageControl::AddPage(TTabSheet* page, QWidget* widget)
{
    // Adding the first tab makes the bar's index 0 and emits currentChanged. switching_ hides that
    // from TabChanged, and the explicit SetActivePageIndex below then sets the bar and the stack
    // together.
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
    // A page not found in pages_ gives -1, and then there is no tab text to change.
    if (i >= 0)
        tabs_->setTabText(i, QStr(page->Caption()));
    // A longer or shorter caption can change how many rows the strip needs.
    if (rows_) {
        rows_->updateGeometry();
        rows_->update();
    }
}

void TPageControl::SetMultiLine(bool multiLine)
{
    // Asking for the mode already in force does nothing.
    if (multiLine == (rows_ != nullptr))
        return;
    auto* layout = static_cast<QVBoxLayout*>(Widget()->layout());
    if (multiLine) {
        // The strip goes above the hidden tab bar and takes its place in the layout; the bar stays
        // as the strip's model.
        rows_ = new TabRows(tabs_, Widget());
        rows_->setFont(tabs_->font());
        layout->insertWidget(0, rows_);
        tabs_->hide();
    } else {
        delete rows_;
        rows_ = nullptr;
        tabs_->show();
    }
}

platform::TRect TPageControl::TabStripRect() const
{
    // Both strips are children of the control's widget, so their geometry is already in the
    // control's coordinates. The right and bottom edges are left plus width and top plus height.
    const QWidget* strip = rows_ ? static_cast<QWidget*>(rows_) : tabs_;
    const QRect r = strip->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

platform::TRect TPageControl::TabRect(int index) const
{
    if (index < 0 || index >= PageCount())
        return {};
    QRect r;
    if (rows_)
        r = static_cast<const TabRows*>(rows_)->Layout()[static_cast<size_t>(index)].translated(rows_->pos());
    else
        r = tabs_->tabRect(index).translated(tabs_->pos());
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The stack changes only once a switch is accepted, so it is the source of the active page, not
// the tab bar.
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
    // With switching_ set, TabChanged returns at once, so neither OnChanging nor OnChange fires.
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
    // This goes through TabChanged. If OnChanging refuses, the stack keeps its page, and the
    // comparison reports that.
    tabs_->setCurrentIndex(index);
    return ActivePageIndex() == index;
}

void TPageControl::TabChanged(int index)
{
    // Changes made by code, and any that already match the shown page, are ignored.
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
    // OnChange fires after the stack has moved, so handlers see the new ActivePage.
    Fire(OnChange, this);
}

// ---- TTabSheet

TTabSheet::TTabSheet(TComponent* owner, TPageControl* pageControl)
    : TWinControl(owner, pageControl), pageControl_(pageControl)
{
    auto* w = new QWidget;
    // The page registers with the control first, which appends its widget to the stack and its
    // caption to the tab bar.
    pageControl_->AddPage(this, w);
    SetWidget(w, false);
    WatchClientResize(w);
}

int TTabSheet::PageIndex() const
{
    const auto& pages = pageControl_->pages_;
    const auto it = std::find(pages.begin(), pages.end(), this);
    // The index is the page's position in pages_, found by a linear search; -1 means the page is
    // not there.
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

// Visibility requests are ignored, since only the stack chooses which page shows.
void TTabSheet::SetVisible(bool) {}

void TTabSheet::ApplyCaption() { pageControl_->SetCaptionOf(this); }

// ---- TSplitter

TSplitter::TSplitter(TComponent* owner, TWinControl* parent, TOrientation orientation)
    : TWinControl(owner, parent)
{
    splitter_ = new QSplitter(orientation == TOrientation::Vertical ? Qt::Vertical : Qt::Horizontal,
                              ParentWidgetOf(parent));
    // Dragging the bar cannot shrink either pane to nothing.
    splitter_->setChildrenCollapsible(false);
    SetWidget(splitter_);
    // Both panes are owned by the splitter and placed on it, and they are created in order, so the
    // first pane is index 0 in the QSplitter.
    first_ = InsertComponent(std::make_unique<TSplitterPane>(this, this));
    second_ = InsertComponent(std::make_unique<TSplitterPane>(this, this));
    // On resize, growth is shared 7:3; 100 extra pixels give 70 to the first pane and 30 to the
    // second.
    splitter_->setStretchFactor(0, 7);
    splitter_->setStretchFactor(1, 3);
    AddHook(splitter_, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            ApplyPendingPosition();
        // The hook returns false, so the splitter still handles the event itself.
        return false;
    });
}

int TSplitter::Position() const
{
    // A position not yet applied is reported as it was asked.
    if (pendingPosition_ >= 0)
        return pendingPosition_;
    const QList<int> sizes = splitter_->sizes();
    return sizes.isEmpty() ? 0 : sizes.front();
}

void TSplitter::SetPosition(int position)
{
    // A negative position is clamped to 0.
    pendingPosition_ = std::max(0, position);
    ApplyPendingPosition();
}

void TSplitter::ApplyPendingPosition()
{
    const int total = splitter_->orientation() == Qt::Vertical ? splitter_->height() : splitter_->width();
    // Until the splitter is visible and larger than its handle, the request stays pending for the
    // Resize/Show hook.
    if (pendingPosition_ < 0 || total <= splitter_->handleWidth() || !splitter_->isVisible())
        return;
    const int room = total - splitter_->handleWidth();
    // Example: with height 400 and a 5-pixel handle, room is 395, and a position of 150 asks for
    // sizes 150 and 245; a larger position is capped at 395.
    const int first = std::min(pendingPosition_, room);
    // Once cleared, Position reads the real sizes, and later resizes no longer reapply the old
    // request.
    pendingPosition_ = -1;
    splitter_->setSizes({first, room - first});
}

TSplitterPane::TSplitterPane(TComponent* owner, TSplitter* splitter) : TWinControl(owner, splitter)
{
    auto* w = new QWidget;
    // Each pane's widget is appended to the QSplitter in the order the panes are built.
    static_cast<QSplitter*>(splitter->Widget())->addWidget(w);
    SetWidget(w);
    WatchClientResize(w);
}

}  // namespace ui
