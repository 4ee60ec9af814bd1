#pragma once
// The application object: one Qt application per process, the window message loop and
// one pass of it, the application-wide message hook and the error box that catches
// whatever a handler lets escape.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QWidget;
class QEvent;
class QSocketNotifier;
class QTranslator;

namespace ui {

class TForm;
void CatchEndSignals();

// The two window messages the hook passes on, with their Windows codes.
enum : uint32_t { WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204 };

struct TMsg {
    void* hwnd = nullptr;  // the control's Handle() the message is for
    uint32_t message = 0;
    int x = 0, y = 0;      // screen position of the mouse
};
using TMessageEvent = std::function<void(TMsg& msg, bool& handled)>;
using TNotifyProc = std::function<void()>;

class TApplication {
public:
    TApplication();
    ~TApplication();

    // Creates the Qt application on first call; later calls do nothing. Without arguments
    // the program's name stands in for the command line.
    void Initialize(int argc = 0, char** argv = nullptr);
    bool Initialized() const { return qapp_ != nullptr; }
    // Ends the Qt application; every window must be gone by then.
    void Finalize();

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // One pass of the message loop: handles every event waiting now, then returns.
    void ProcessMessages();
    // Shows the main form and runs the loop until the main form closes.
    int Run(TForm& mainForm);
    void Terminate();
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }

    // Sees every right-button press and left double-click of any control before it does;
    // setting handled keeps the message from the control.
    TMessageEvent OnMessage;
    // Offers one message to OnMessage; true when handled.
    bool DispatchMessage(TMsg& msg);

    // The default error box: the message, the application title, an error icon.
    void ShowException(const std::string& message);

    // Ends the session as the user's close would, for a signal (its number) or a caller:
    // dialogs and boxes open now are cancelled, none opened later waits for an answer,
    // OnEnd runs and the main form closes. Only the first request counts.
    void RequestEnd(int signal = 0);
    // True once the session is ending: long work stops and drops what it has not finished.
    bool Ending() const { return ending_; }
    // The signal that ended the session; 0 when none did.
    int EndSignal() const { return endSignal_; }
    TNotifyProc OnEnd;

    // Every event, before its first receiver: the message hook and forms' key preview.
    bool FilterEvent(QWidget* receiver, QEvent* e);

private:
    friend void CatchEndSignals();
    void WatchEndSignals();
    int argc_ = 1;
    std::vector<char*> argv_;
    std::string argv0_ = "QzSwfConverter";
    std::unique_ptr<QApplication> qapp_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    bool ending_ = false;
    int endSignal_ = 0;
    std::unique_ptr<QSocketNotifier> endNotifier_;
    std::unique_ptr<QTranslator> qtTranslator_;
};

TApplication& Application();

// From now on SIGTERM and SIGINT end the session through TApplication::RequestEnd once the
// message loop sees them, instead of killing the process at once; a second one kills it.
// Call before anything that must be tidied away exists.
void CatchEndSignals();

}  // namespace ui
