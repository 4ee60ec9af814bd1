#include "platform/ui/application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/dialog_driver.h"
#include "platform/ui/form.h"
#include "platform/ui/qt_bridge.h"

namespace ui {

namespace {

// One place sees every event before its first receiver does, once per event (Qt's own
// propagation to parents happens inside): the message hook and key preview live here,
// and an error that slipped past a handler's own catch still ends in the error box.
class QzApplication : public QApplication {
public:
    QzApplication(int& argc, char** argv, TApplication* owner) : QApplication(argc, argv), owner_(owner) {}

    bool notify(QObject* receiver, QEvent* e) override
    {
        try {
            if (receiver->isWidgetType() && owner_->FilterEvent(static_cast<QWidget*>(receiver), e))
                return true;
            return QApplication::notify(receiver, e);
        } catch (const std::exception& ex) {
            owner_->ShowException(ex.what());
        } catch (...) {
            owner_->ShowException("未知错误");
        }
        return false;
    }

private:
    TApplication* owner_;
};

}  // namespace

// The application hears of forms closing and of errors that escaped a handler through
// hooks the lower layers offer, so that they never call up to it.
TApplication::TApplication()
{
    SetFormClosedHook([](TForm& form) {
        if (Application().MainForm() == &form)
            Application().Terminate();
    });
    SetHandlerErrorHook([](const std::string& message) { Application().ShowException(message); });
}

TApplication::~TApplication() = default;

TApplication& Application()
{
    static TApplication app;
    return app;
}

void TApplication::Initialize(int argc, char** argv)
{
    if (qapp_ || QCoreApplication::instance())
        return;
    if (argc > 0 && argv) {
        argv_.assign(argv, argv + argc);
        argc_ = argc;
    } else {
        argv_ = {argv0_.data()};
        argc_ = 1;
    }
    argv_.push_back(nullptr);
    qapp_ = std::make_unique<QzApplication>(argc_, argv_.data(), this);
    // The main form ends the program when it closes, not the last window to go.
    qapp_->setQuitOnLastWindowClosed(false);
}

void TApplication::Finalize()
{
    OnMessage = nullptr;
    mainForm_ = nullptr;
    qapp_.reset();
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    if (qapp_)
        qapp_->setApplicationDisplayName(QStr(title));
}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TApplication::Run(TForm& mainForm)
{
    mainForm_ = &mainForm;
    mainForm.Show();
    return qapp_ ? qapp_->exec() : 0;
}

void TApplication::Terminate()
{
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

bool TApplication::DispatchMessage(TMsg& msg)
{
    if (!OnMessage)
        return false;
    bool handled = false;
    Invoke([&] { OnMessage(msg, handled); });
    return handled;
}

bool TApplication::FilterEvent(QWidget* receiver, QEvent* e)
{
    if (e->type() == QEvent::KeyRelease) {
        TForm* form = TForm::OfWidget(receiver->window());
        if (!form || !form->KeyPreview())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        return form->PreviewKeyUp(k->key(), static_cast<int>(k->modifiers()));
    }
    if (!OnMessage)
        return false;
    uint32_t code = 0;
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
        code = WM_RBUTTONDOWN;
    else if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        code = WM_LBUTTONDBLCLK;
    else
        return false;
    const QPoint p = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
    TMsg msg{receiver, code, p.x(), p.y()};
    return DispatchMessage(msg);
}

void TApplication::ShowException(const std::string& message)
{
    QWidget* owner = QApplication::activeWindow();
    if (!owner && mainForm_)
        owner = mainForm_->Widget();
    DialogDriver().MessageBox(message, title_, kMbOk | kMbIconError, owner);
}

}  // namespace ui
