#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/ui/application.h"
#include "platform/ui/containers.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/range_controls.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/standard_controls.h"
#include "platform/ui/timer.h"
#include "qt_test_environment.h"

using namespace ui;
using uitest::ScriptedDialogsScope;

namespace {

struct Box {
    int l, t, w, h;
    friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "(" << b.l << "," << b.t << " " << b.w << "x" << b.h << ")";
}
Box BoxOf(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button)
{
    const QPointF local(3, 3);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// Aligned children share the client area top, bottom, left, right, then the rest, keep the
// size they asked for across any squeeze, and give up their space when hidden.
TEST(WindowLayout, AlignedChildrenFillTheClientAreaInOrder)
{
    TForm form(nullptr);
    form.SetClientSize(400, 300);
    auto* client = Create<TPanel>(&form, "client", &form);
    client->SetAlign(TAlign::alClient);
    auto* top = Create<TPanel>(&form, "top", &form);
    top->SetHeight(40);
    top->SetAlign(TAlign::alTop);
    auto* bottom = Create<TPanel>(&form, "bottom", &form);
    bottom->SetHeight(30);
    bottom->SetAlign(TAlign::alBottom);
    auto* left = Create<TPanel>(&form, "left", &form);
    left->SetWidth(50);
    left->SetAlign(TAlign::alLeft);
    auto* right = Create<TPanel>(&form, "right", &form);
    right->SetWidth(60);
    right->SetAlign(TAlign::alRight);
    auto* loose = Create<TPanel>(&form, "loose", client);
    loose->SetBounds(5, 6, 20, 10);

    struct Expect { TControl* c; Box box; } expected[] = {
        {top, {0, 0, 400, 40}}, {bottom, {0, 270, 400, 30}}, {left, {0, 40, 50, 230}},
        {right, {340, 40, 60, 230}}, {client, {50, 40, 290, 230}}, {loose, {5, 6, 20, 10}},
    };
    for (const auto& e : expected)
        EXPECT_EQ(BoxOf(e.c), e.box) << e.c->Name();

    form.SetClientSize(20, 20);  // squeezed below what the bars ask for
    form.SetClientSize(500, 200);
    EXPECT_EQ(BoxOf(top), (Box{0, 0, 500, 40}));
    EXPECT_EQ(BoxOf(bottom), (Box{0, 170, 500, 30}));
    EXPECT_EQ(BoxOf(client), (Box{50, 40, 390, 130}));

    top->Hide();
    right->Hide();
    EXPECT_EQ(BoxOf(client), (Box{50, 0, 450, 170}));
}

// The trackbar's change handler is the movie seek: it must run once per real change only.
TEST(WindowControls, TrackBarChangesOnlyOnRealChange)
{
    TForm form(nullptr);
    auto* tb = Create<TTrackBar>(&form, "tb", &form);
    tb->SetMax(10);
    int changes = 0;
    tb->OnChange = [&](TComponent*) { ++changes; };
    struct Step { const char* what; std::function<void()> act; int position; int changes; } steps[] = {
        {"to 5", [&] { tb->SetPosition(5); }, 5, 1},
        {"5 again", [&] { tb->SetPosition(5); }, 5, 1},
        {"past the end", [&] { tb->SetPosition(99); }, 10, 2},
        {"past the end again, clamped to where it is", [&] { tb->SetPosition(12); }, 10, 2},
        {"below zero", [&] { tb->SetPosition(-3); }, 0, 3},
        {"maximum above the position", [&] { tb->SetMax(4); }, 0, 3},
        {"the user drags the slider", [&] { static_cast<QSlider*>(tb->Widget())->setValue(3); }, 3, 4},
        {"maximum below the position", [&] { tb->SetMax(2); }, 2, 5},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(tb->Position(), s.position) << s.what;
        EXPECT_EQ(changes, s.changes) << s.what;
    }
}

TEST(WindowControls, SpinEditReadsTextAndKeepsItsRange)
{
    TForm form(nullptr);
    auto* e = Create<TSpinEdit>(&form, "e", &form);
    e->SetRange(1, 100);
    struct Case { const char* text; int value; } cases[] = {
        {"12", 12}, {" 7 ", 7}, {"abc", 1}, {"", 1}, {"0", 0}, {"250", 250}, {"-4", -4}, {"99999999999", 1},
    };
    for (const auto& c : cases) {
        e->SetText(c.text);
        EXPECT_EQ(e->Value(), c.value) << "'" << c.text << "'";
    }
    struct SetCase { int value; const char* text; } sets[] = {{50, "50"}, {0, "1"}, {101, "100"}};
    for (const auto& s : sets) {
        e->SetValue(s.value);
        EXPECT_EQ(e->Text(), s.text) << s.value;
    }
    e->SetRange(0, 0);  // equal ends do not limit
    e->SetValue(-77);
    EXPECT_EQ(e->Text(), "-77");
}

// Leaving the edit runs OnExit first, then puts an out-of-range number back in range;
// text that is no number stays as it is.
TEST(WindowControls, SpinEditCorrectsOutOfRangeNumbersOnExit)
{
    TForm form(nullptr);
    auto* e = Create<TSpinEdit>(&form, "e", &form);
    e->SetRange(1, 10);
    std::string seenByExit;
    e->OnExit = [&](TComponent*) { seenByExit = e->Text(); };
    struct Case { const char* text; const char* after; } cases[] = {{"0", "1"}, {"55", "10"}, {"abc", "abc"}, {"5", "5"}};
    for (const auto& c : cases) {
        e->SetText(c.text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e->Widget(), &out);
        EXPECT_EQ(seenByExit, c.text) << c.text;
        EXPECT_EQ(e->Text(), c.after) << c.text;
    }
}

TEST(WindowControls, PageControlLetsOnChangingRefuseUserSwitchesOnly)
{
    TForm form(nullptr);
    auto* pc = Create<TPageControl>(&form, "pc", &form);
    auto* a = Create<TTabSheet>(&form, "a", pc);
    a->SetCaption("单个转换");
    Create<TTabSheet>(&form, "b", pc)->SetCaption("批量转换");
    bool allow = false;
    int asked = 0, changed = 0;
    pc->OnChanging = [&](TComponent*, bool& ok) {
        ++asked;
        ok = allow;
    };
    pc->OnChange = [&](TComponent*) { ++changed; };

    EXPECT_FALSE(pc->SelectPageByUser(1));
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    allow = true;
    EXPECT_TRUE(pc->SelectPageByUser(1));
    EXPECT_EQ(pc->ActivePage()->Name(), "b");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(changed, 1);

    allow = false;
    pc->SetActivePage(a);  // code switches without asking
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    EXPECT_EQ(asked, 2);
}

// A handler's exception reaches the error box, with the application's title, and the
// program goes on; a second click works again.
TEST(WindowApplication, HandlerErrorsGoToTheErrorBox)
{
    ScriptedDialogsScope scope;
    Application().SetTitle("标题");
    TForm form(nullptr);
    auto* b = Create<TButton>(&form, "b", &form);
    int clicks = 0;
    b->OnClick = [&](TComponent*) {
        if (++clicks == 1)
            throw std::runtime_error("读取出错!/x.swf");
    };
    static_cast<QPushButton*>(b->Widget())->click();
    static_cast<QPushButton*>(b->Widget())->click();
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(scope.dialogs.messages.size(), 1u);
    EXPECT_EQ(scope.dialogs.messages[0].text, "读取出错!/x.swf");
    EXPECT_EQ(scope.dialogs.messages[0].caption, "标题");
    EXPECT_EQ(scope.dialogs.messages[0].flags & kMbIconError, kMbIconError);
}

// The hook sees right presses and left double-clicks of any control, with the control's
// handle; marking one handled keeps it from the control.
// The go-to-frame input box and the file dialogs are Qt's own: their labels and buttons
// come from Qt's Chinese translations.
TEST(WindowApplication, QtsOwnDialogsSpeakChinese)
{
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog, true);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    const auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text().toStdString(), "查找范围：");
    const auto* fileButtons = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(fileButtons, nullptr);
    EXPECT_EQ(fileButtons->button(QDialogButtonBox::Open)->text().toStdString(), "打开(&O)");
    EXPECT_EQ(fileButtons->button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");

    QInputDialog input;
    input.show();
    const auto* inputButtons = input.findChild<QDialogButtonBox*>();
    ASSERT_NE(inputButtons, nullptr);
    EXPECT_EQ(inputButtons->button(QDialogButtonBox::Ok)->text().toStdString(), "确定");
    EXPECT_EQ(inputButtons->button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
    input.hide();
}

TEST(WindowApplication, MessageHookSeesRightPressAndDoubleClick)
{
    TForm form(nullptr);
    auto* panel = Create<TPanel>(&form, "p", &form);
    std::vector<TMsg> seen;
    bool handle = false;
    Application().OnMessage = [&](TMsg& m, bool& handled) {
        seen.push_back(m);
        handled = handle;
    };
    int dblClicks = 0;
    panel->OnDblClick = [&](TComponent*) { ++dblClicks; };

    SendMouse(panel->Widget(), QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(panel->Widget(), QEvent::MouseButtonPress, Qt::RightButton);
    SendMouse(panel->Widget(), QEvent::MouseButtonDblClick, Qt::LeftButton);
    handle = true;
    SendMouse(panel->Widget(), QEvent::MouseButtonDblClick, Qt::LeftButton);
    Application().OnMessage = nullptr;

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_RBUTTONDOWN);
    EXPECT_EQ(seen[0].hwnd, panel->Handle());
    EXPECT_EQ(seen[1].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(seen[2].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(dblClicks, 1);  // the handled one never reached the panel
}

// With key preview the form hears a key released in any of its controls, once; clearing
// the key keeps it from the control.
TEST(WindowApplication, KeyPreviewHearsKeysOfEveryControlOnce)
{
    TForm form(nullptr);
    form.SetKeyPreview(true);
    auto* edit = Create<TEdit>(&form, "e", &form);
    form.Show();
    edit->SetFocus();
    std::vector<int> keys;
    form.OnKeyUp = [&](TComponent*, int& key, TShiftState) {
        keys.push_back(key);
        if (key == VK_ESCAPE)
            key = 0;
    };
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : edit->Widget();
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_A}) {
        QKeyEvent e(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    EXPECT_EQ(keys, (std::vector<int>{VK_ESCAPE, 'A'}));
    form.Hide();
}

TEST(WindowForms, CloseAsksOnCloseAndMayBeRefused)
{
    TForm form(nullptr);
    form.Show();
    TCloseAction answer = TCloseAction::caNone;
    int asked = 0;
    form.OnClose = [&](TComponent*, TCloseAction& a) {
        ++asked;
        a = answer;
    };
    form.Close();
    EXPECT_TRUE(form.Visible());
    answer = TCloseAction::caHide;
    form.Close();
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Widget()->isVisible());
    EXPECT_EQ(asked, 2);
}

TEST(WindowForms, ModalResultOfAButtonEndsTheModalLoop)
{
    TForm dialog(nullptr);
    auto* ok = Create<TBitBtn>(&dialog, "BitBtn1", &dialog);
    ok->ModalResult = mrOk;
    QTimer::singleShot(20, [&] { ok->Click(); });
    EXPECT_EQ(dialog.RunModalLoop(), mrOk);
    EXPECT_FALSE(dialog.Visible());
}

// A "-" caption makes a separator: a thin line with no caption of its own, whatever the style
// draws for separators that carry text.
TEST(WindowMenus, ADashCaptionShowsAsALineOnly)
{
    TForm form(nullptr);
    auto* menu = Create<TPopupMenu>(&form, "PopupMenu1");
    TMenuItem* items[3];
    const char* captions[] = {"播放", "-", "全屏"};
    for (int i = 0; i < 3; ++i) {
        items[i] = Create<TMenuItem>(&form, "N" + std::to_string(i), menu);
        items[i]->SetCaption(captions[i]);
    }
    menu->Popup(10, 10);
    ASSERT_TRUE(uitest::PumpUntil([&] { return menu->IsOpen(); }));
    const QList<QAction*> actions = menu->Menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[1]->text().isEmpty());
    EXPECT_EQ(items[1]->Caption(), "-");
    const int itemHeight = menu->Menu()->actionGeometry(actions[0]).height();
    const int lineHeight = menu->Menu()->actionGeometry(actions[1]).height();
    EXPECT_LT(lineHeight, itemHeight / 2 + 1) << "a separator is a line, not a row of text";
    menu->CloseMenu();

    // A separator that gets a caption becomes an ordinary item again.
    items[1]->SetCaption("停止");
    EXPECT_FALSE(actions[1]->isSeparator());
    EXPECT_EQ(actions[1]->text().toStdString(), "停止");
}

// The main form's close ends the application's loop; another form's close does not.
TEST(WindowForms, OnlyTheMainFormsCloseEndsTheLoop)
{
    TForm main(nullptr);
    TForm other(nullptr);
    int closed = 0;
    // Timers that die with the test, so none fires into a later one.
    auto after = [](int ms, const std::function<void()>& fn) {
        auto t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        QObject::connect(t.get(), &QTimer::timeout, fn);
        t->start(ms);
        return t;
    };
    auto closeOther = after(20, [&] {
        other.Show();
        other.Close();
        ++closed;
    });
    auto closeMain = after(60, [&] {
        main.Close();
        ++closed;
    });
    // A loop the main form's close failed to end stops here instead of hanging the run.
    bool timedOut = false;
    auto guard = after(5000, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    Application().Run(main);
    Application().SetMainForm(nullptr);
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(main.Visible());
}

// A timer ticked by hand keeps its state but leaves the ticking to Tick; given back to the
// message loop it ticks from there again.
TEST(WindowTimers, ATimerTickedByHandTicksOnlyWhenTold)
{
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TComponent*) { ++ticks; };
    timer.SetTickedByHand(true);
    timer.SetInterval(1);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    uitest::PumpFor(30);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1);
    timer.Tick();
    EXPECT_EQ(ticks, 1);

    timer.SetTickedByHand(false);
    EXPECT_TRUE(uitest::PumpUntil([&] { return ticks > 1; }, 60000));
    timer.SetEnabled(false);
}
