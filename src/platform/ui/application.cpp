#include "platform/ui/application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDialog>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

// The signal handler only writes to this pipe; the message loop reads it.
int g_endPipe[2] = {-1, -1};
volatile sig_atomic_t g_endSignal = 0;

extern "C" void OnEndSignal(int signal)
{
    if (g_endSignal != 0) {
        // Asked twice: the user means it.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_endSignal = signal;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!::write(g_endPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void CatchEndSignals()
{
    if (g_endPipe[0] < 0 && ::pipe2(g_endPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    Application().WatchEndSignals();
}

void TApplication::WatchEndSignals()
{
    if (!qapp_ || endNotifier_ || g_endPipe[0] < 0)
        return;
    endNotifier_ = std::make_unique<QSocketNotifier>(g_endPipe[0], QSocketNotifier::Read);
    QObject::connect(endNotifier_.get(), &QSocketNotifier::activated, [this] {
        unsigned char bytes[16];
        while (::read(g_endPipe[0], bytes, sizeof bytes) > 0) {
        }
        Invoke([this] { RequestEnd(g_endSignal); });
    });
}

void TApplication::RequestEnd(int signal)
{
    if (ending_)
        return;
    ending_ = true;
    endSignal_ = signal;
    // From now on no dialog waits for an answer.
    static TCancellingDialogs cancelling;
    SetDialogDriver(&cancelling);
    // Each dialog open now returns as cancelled; a nested one goes first.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
    if (OnEnd)
        OnEnd();
    if (mainForm_)
        mainForm_->Close();
}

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
    // Qt's own dialogs (files, input, the standard buttons) speak the program's language.
    qtTranslator_ = std::make_unique<QTranslator>();
    if (qtTranslator_->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator_.get());
    WatchEndSignals();
}

void TApplication::Finalize()
{
    OnMessage = nullptr;
    OnEnd = nullptr;
    mainForm_ = nullptr;
    endNotifier_.reset();
    if (qtTranslator_)
        QCoreApplication::removeTranslator(qtTranslator_.get());
    qtTranslator_.reset();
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
    // Told to end before the window was shown: there is nothing to close.
    if (ending_)
        return 0;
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
